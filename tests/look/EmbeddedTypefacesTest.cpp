#include "look/EmbeddedTypefaces.h"

#include "engine/Resources.h"
#include "look/LookTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr const char* kFaces[] = { EmbeddedTypefaces::semiBoldResource, EmbeddedTypefaces::boldResource,
                                   EmbeddedTypefaces::monoResource, EmbeddedTypefaces::italicResource };

// A private-use character: no font has it, so every face draws its missing-glyph box for it.
constexpr juce::juce_wchar kNoFontHasThis = 0xe000;

/** The framework's own face of an embedded font, without any fallback. */
juce::Typeface::Ptr rawFace (const char* resourceName)
{
    int size = 0;
    const auto* data = Resources::getNamed (resourceName, size);
    return data == nullptr ? nullptr : juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
}

juce::String text (juce::juce_wchar c)
{
    return juce::String::charToString (c);
}

/** Where a one-line text is drawn in the images below. */
struct Canvas
{
    int width = 0, height = 0;
    float fontHeight = 0.0f, x = 0.0f, baseline = 0.0f;
};

constexpr Canvas kTextCanvas { 420, 40, 15.0f, 3.5f, 27.0f };
constexpr Canvas kLargeTextCanvas { 900, 70, 31.5f, 6.0f, 50.0f };
constexpr Canvas kGlyphCanvas { 200, 200, 120.0f, 30.0f, 140.0f };

/** White text on transparent black, laid out by hand: the framework's text drawing calls keep
    arrangements by font name, style and size, not typeface, so two faces with one name would
    share them. Its glyph images are kept the same way, so that cache is emptied first. */
juce::Image render (juce::Typeface::Ptr face, const juce::String& s, const Canvas& canvas)
{
    juce::Typeface::clearTypefaceCache();

    return LookTestSupport::renderWith (canvas.width, canvas.height,
                                        [&] (juce::Graphics& g)
                                        {
                                            juce::GlyphArrangement glyphs;
                                            glyphs.addLineOfText (juce::Font (face).withHeight (canvas.fontHeight), s,
                                                                  canvas.x, canvas.baseline);
                                            g.setColour (juce::Colours::white);
                                            glyphs.draw (g);
                                        });
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++count;

    return count;
}

/** The pixels at least half covered. */
struct Ink
{
    juce::Rectangle<int> bounds;
    int pixels = 0;

    bool at (const juce::Image& image, int x, int y) const { return image.getPixelAt (x, y).getAlpha() >= 128; }
};

Ink measureInk (const juce::Image& image)
{
    Ink ink;
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (ink.at (image, x, y))
            {
                ++ink.pixels;
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }

    if (right >= 0)
        ink.bounds = juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);

    return ink;
}

float advance (juce::Typeface::Ptr face, const juce::String& s, float height)
{
    return juce::Font (face).withHeight (height).getStringWidthFloat (s);
}

float capHeightPixels (juce::Typeface::Ptr face)
{
    return static_cast<float> (measureInk (render (face, "H", kGlyphCanvas)).bounds.getHeight());
}

std::string describe (const char* face, juce::juce_wchar c)
{
    return std::string (face) + " U+" + juce::String::toHexString (static_cast<int> (c)).toUpperCase().toStdString();
}
} // namespace

// ---- the resource ----

TEST (EmbeddedTypefaces, EveryEmbeddedFontMakesATypefaceAndAnythingElseGivesNull)
{
    struct Case
    {
        const char* resource;
        bool exists, isFont;
    };

    const Case cases[] = {
        { EmbeddedTypefaces::semiBoldResource, true, true },
        { EmbeddedTypefaces::boldResource, true, true },
        { EmbeddedTypefaces::monoResource, true, true },
        { EmbeddedTypefaces::italicResource, true, true },
        { nullptr, false, false },
        { "", false, false },
        { "nosuchfont_ttf", false, false },
        { "bg_advanced_dark_png", true, false }, // an image
        { "fluofull_quillskin", true, false },   // a text file
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.resource == nullptr ? "null" : c.resource);

        int size = 0;
        ASSERT_EQ (Resources::getNamed (c.resource, size) != nullptr, c.exists);

        const auto face = EmbeddedTypefaces::create (c.resource);
        EXPECT_EQ (face != nullptr, c.isFont);

        if (face != nullptr)
        {
            const auto raw = rawFace (c.resource);
            EXPECT_EQ (face->getName(), raw->getName());
            EXPECT_EQ (face->getStyle(), raw->getStyle());
            EXPECT_FLOAT_EQ (face->getAscent(), raw->getAscent());
        }
    }
}

// ---- characters the font has, and those no font has ----

// Text the font can draw itself comes out exactly as the framework's face of that font draws it:
// same positions, same width, same pixels. A character no font has (a private-use one, a
// Cyrillic letter) keeps the font's missing-glyph box and its width, as before.
TEST (EmbeddedTypefaces, OwnCharactersMeasureAndDrawExactlyAsTheFontsOwnFace)
{
    const juce::String samples[] = {
        "Quillmoor 1.2.3 - AV To WAVE fx [x] {y} 0% 100%",
        juce::String::fromUTF8 (
            "Caf\xc3\xa9 \xc3\x89t\xc3\xa9 \xc2\xb0 \xe2\x80\x94 \xc2\xb7 \xe2\x80\xa6 \xc3\xa0\xc3\xbc"),
        "Long preset name that runs on",
        text (kNoFontHasThis) + "ab" + juce::String::fromUTF8 ("\xd0\x96") + "cd",
    };

    for (const auto* resource : kFaces)
    {
        const auto face = EmbeddedTypefaces::create (resource);
        const auto raw = rawFace (resource);
        ASSERT_NE (face, nullptr) << resource;

        for (const auto& sample : samples)
        {
            SCOPED_TRACE (std::string (resource) + ": " + sample.toStdString());

            EXPECT_EQ (face->getStringWidth (sample), raw->getStringWidth (sample));

            juce::Array<int> glyphs, rawGlyphs;
            juce::Array<float> offsets, rawOffsets;
            face->getGlyphPositions (sample, glyphs, offsets);
            raw->getGlyphPositions (sample, rawGlyphs, rawOffsets);
            EXPECT_EQ (glyphs, rawGlyphs);
            EXPECT_EQ (offsets, rawOffsets);

            for (const auto& canvas : { kTextCanvas, kLargeTextCanvas })
            {
                const auto image = render (face, sample, canvas);
                EXPECT_GT (measureInk (image).pixels, 50);
                EXPECT_TRUE (LookTestSupport::samePixels (image, render (raw, sample, canvas)))
                    << differingPixels (image, render (raw, sample, canvas)) << " pixels differ at height "
                    << canvas.fontHeight;
            }
        }
    }
}

// ---- characters the interface draws ----

// Every character the views draw shows real ink in every face, never the missing-glyph box, and
// moves the pen on.
TEST (EmbeddedTypefaces, EveryInterfaceCharacterDrawsInkThatIsNotTheMissingGlyphBox)
{
    const juce::juce_wchar interfaceCharacters[] = {
        0x2605, // black star, the favourite mark
        0x25cf, // black circle, the chosen entry in a menu
        0x00b7, // middle dot
        0x2026, // ellipsis
        0x2014, // em dash
        0x00b0, // degree sign
        0x00e9, // e acute
        0x00c9, // E acute
        0x2606, // white star
        0x25cb, // white circle
        '.',    // the framework shortens text with three of these
    };

    for (const auto* resource : kFaces)
    {
        const auto face = EmbeddedTypefaces::create (resource);
        const auto raw = rawFace (resource);
        ASSERT_NE (face, nullptr) << resource;

        const auto missingBox = render (raw, text (kNoFontHasThis), kGlyphCanvas);
        ASSERT_GT (measureInk (missingBox).pixels, 0) << resource << ": the missing-glyph box must show";

        for (const auto c : interfaceCharacters)
        {
            SCOPED_TRACE (describe (resource, c));

            const auto image = render (face, text (c), kGlyphCanvas);
            EXPECT_GT (measureInk (image).pixels, 60);
            EXPECT_GT (differingPixels (image, missingBox), measureInk (missingBox).pixels / 4);
            EXPECT_GT (advance (face, text (c), kGlyphCanvas.fontHeight), 0.1f * kGlyphCanvas.fontHeight);
        }
    }
}

// The symbols no embedded font has are drawn from code: shaped as the symbol, standing on the
// baseline and about as tall as a capital (the circle centred on half of it).
TEST (EmbeddedTypefaces, SymbolsNoFontHasAreDrawnShapedAndPlacedLikeTheFacesGlyphs)
{
    enum class Shape
    {
        filledStar,
        outlinedStar,
        filledCircle,
        ring
    };

    struct Case
    {
        juce::juce_wchar character;
        Shape shape;
        float minimumFill, maximumFill; // inked part of the ink's bounds
        float minimumHeightInCaps, maximumHeightInCaps;
    };

    // A regular pentagram covers 0.33 of its bounds and a disc pi / 4 of its square.
    const Case cases[] = {
        { 0x2605, Shape::filledStar, 0.28f, 0.38f, 0.95f, 1.15f },
        { 0x2606, Shape::outlinedStar, 0.15f, 0.33f, 0.95f, 1.15f },
        { 0x25cf, Shape::filledCircle, 0.74f, 0.83f, 0.65f, 0.9f },
        { 0x25cb, Shape::ring, 0.25f, 0.65f, 0.65f, 0.9f },
    };

    for (const auto* resource : kFaces)
    {
        const auto face = EmbeddedTypefaces::create (resource);
        const auto raw = rawFace (resource);
        ASSERT_NE (face, nullptr) << resource;
        const auto cap = capHeightPixels (face);
        const auto baseline = static_cast<int> (kGlyphCanvas.baseline);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (describe (resource, c.character));

            // The font really lacks it: its own face draws the missing-glyph box.
            ASSERT_TRUE (LookTestSupport::samePixels (render (raw, text (c.character), kGlyphCanvas),
                                                      render (raw, text (kNoFontHasThis), kGlyphCanvas)));

            const auto image = render (face, text (c.character), kGlyphCanvas);
            const auto ink = measureInk (image);
            ASSERT_FALSE (ink.bounds.isEmpty());

            const auto fill =
                static_cast<float> (ink.pixels) / static_cast<float> (ink.bounds.getWidth() * ink.bounds.getHeight());
            EXPECT_GE (fill, c.minimumFill);
            EXPECT_LE (fill, c.maximumFill);

            // The monospaced face's fixed advance is narrower than a star: there symbols shrink to
            // fit it.
            const auto heightInCaps = static_cast<float> (ink.bounds.getHeight()) / cap;
            const auto shrinkAllowed = juce::String (resource) == EmbeddedTypefaces::monoResource ? 0.6f : 1.0f;
            EXPECT_GE (heightInCaps, c.minimumHeightInCaps * shrinkAllowed);
            EXPECT_LE (heightInCaps, c.maximumHeightInCaps);

            const auto centre = ink.bounds.getCentre();
            const bool isStar = c.shape == Shape::filledStar || c.shape == Shape::outlinedStar;
            const bool isFilled = c.shape == Shape::filledStar || c.shape == Shape::filledCircle;

            // Filled shapes have a solid middle, outlined ones a hole.
            EXPECT_EQ (
                ink.at (image, centre.x, isStar ? ink.bounds.getY() + ink.bounds.getHeight() * 11 / 20 : centre.y),
                isFilled);

            if (isStar)
            {
                // A point at the top middle, empty top corners, and near the bottom two separate
                // points, one under each side, with nothing between them.
                EXPECT_TRUE (ink.at (image, centre.x, ink.bounds.getY() + 2));
                EXPECT_FALSE (ink.at (image, ink.bounds.getX() + 2, ink.bounds.getY() + 2));
                EXPECT_FALSE (ink.at (image, ink.bounds.getRight() - 3, ink.bounds.getY() + 2));

                const auto y = ink.bounds.getBottom() - 1 - std::max (2, ink.bounds.getHeight() / 20);
                std::vector<juce::Range<int>> runs;

                for (int x = ink.bounds.getX(); x < ink.bounds.getRight(); ++x)
                    if (ink.at (image, x, y))
                    {
                        if (runs.empty() || runs.back().getEnd() != x)
                            runs.push_back ({ x, x + 1 });
                        else
                            runs.back().setEnd (x + 1);
                    }

                const auto third = ink.bounds.getWidth() / 3;
                ASSERT_EQ (runs.size(), 2u);
                EXPECT_LT (runs[0].getEnd(), ink.bounds.getX() + third);
                EXPECT_GT (runs[1].getStart(), ink.bounds.getRight() - third);
                EXPECT_NEAR (ink.bounds.getBottom(), baseline, 2);
            }
            else
            {
                EXPECT_NEAR (ink.bounds.getWidth(), ink.bounds.getHeight(), 2);
                EXPECT_NEAR (static_cast<float> (centre.y), static_cast<float> (baseline) - cap * 0.5f, 2.5f);
            }

            // Blank space either side, inside the advance.
            const auto pen = kGlyphCanvas.x + advance (face, text (c.character), kGlyphCanvas.fontHeight);
            EXPECT_GT (static_cast<float> (ink.bounds.getX()), kGlyphCanvas.x);
            EXPECT_LT (static_cast<float> (ink.bounds.getRight()), pen);
        }
    }
}

// A character the font lacks but another embedded font has is drawn with that font's glyph,
// brought to this face's cap height (and slant), and in the monospaced face centred in its cell.
TEST (EmbeddedTypefaces, CharactersAnotherFontHasAreBorrowedAtThisFacesSize)
{
    struct Case
    {
        const char* face;
        juce::juce_wchar character;
        const char* lender;
    };

    const Case cases[] = {
        { EmbeddedTypefaces::monoResource, 0x2190, EmbeddedTypefaces::semiBoldResource },   // leftwards arrow
        { EmbeddedTypefaces::monoResource, 0x25b2, EmbeddedTypefaces::semiBoldResource },   // up triangle
        { EmbeddedTypefaces::monoResource, 0x25a0, EmbeddedTypefaces::semiBoldResource },   // black square
        { EmbeddedTypefaces::italicResource, 0x25a0, EmbeddedTypefaces::semiBoldResource }, // black square
        { EmbeddedTypefaces::italicResource, 0x03a9, EmbeddedTypefaces::semiBoldResource }, // omega
        { EmbeddedTypefaces::semiBoldResource, 0x2713, EmbeddedTypefaces::italicResource }, // check mark
        { EmbeddedTypefaces::boldResource, 0x266a, EmbeddedTypefaces::monoResource },       // eighth note
        { EmbeddedTypefaces::italicResource, 0x266a, EmbeddedTypefaces::monoResource },     // eighth note
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (describe (c.face, c.character));

        const auto face = EmbeddedTypefaces::create (c.face);
        const auto lender = rawFace (c.lender);
        ASSERT_NE (face, nullptr);

        const auto ownBox = render (rawFace (c.face), text (kNoFontHasThis), kGlyphCanvas);
        ASSERT_TRUE (LookTestSupport::samePixels (render (rawFace (c.face), text (c.character), kGlyphCanvas), ownBox))
            << "the font must lack the character";
        const auto lenderInk = measureInk (render (lender, text (c.character), kGlyphCanvas));
        ASSERT_GT (lenderInk.pixels, 100) << "the lender must have the character";

        const auto image = render (face, text (c.character), kGlyphCanvas);
        const auto ink = measureInk (image);
        EXPECT_GT (differingPixels (image, ownBox), measureInk (ownBox).pixels / 4);

        // As tall against this face's capitals as against the lender's, and as high above the
        // baseline; the monospaced face shrinks what would not fit its fixed advance.
        const auto baseline = static_cast<float> (kGlyphCanvas.baseline);
        const auto cap = capHeightPixels (face), lenderCap = capHeightPixels (lender);
        const auto height = static_cast<float> (ink.bounds.getHeight()) / cap;
        const auto lenderHeight = static_cast<float> (lenderInk.bounds.getHeight()) / lenderCap;
        const auto lift = (baseline - static_cast<float> (ink.bounds.getBottom())) / cap;
        const auto lenderLift = (baseline - static_cast<float> (lenderInk.bounds.getBottom())) / lenderCap;
        const auto width = advance (face, text (c.character), kGlyphCanvas.fontHeight);
        const auto pixel = 1.0f / cap;

        // Within its advance, but for the lean of a slanted face's top corner.
        const auto overhang = juce::String (c.face) == EmbeddedTypefaces::italicResource ? 0.15f * cap : 1.0f;
        EXPECT_GT (width, 0.2f * kGlyphCanvas.fontHeight);
        EXPECT_GE (static_cast<float> (ink.bounds.getX()), kGlyphCanvas.x - 1.0f);
        EXPECT_LE (static_cast<float> (ink.bounds.getRight()), kGlyphCanvas.x + width + overhang);

        if (juce::String (c.face) == EmbeddedTypefaces::monoResource)
        {
            EXPECT_FLOAT_EQ (width, advance (face, "0", kGlyphCanvas.fontHeight));
            EXPECT_NEAR (ink.bounds.toFloat().getCentreX(), kGlyphCanvas.x + width * 0.5f, 1.5f);
            EXPECT_LE (height, lenderHeight * 1.03f + 2.0f * pixel);
            EXPECT_GE (height, lenderHeight * 0.6f);
        }
        else
        {
            EXPECT_NEAR (height, lenderHeight, 0.03f * lenderHeight + 2.0f * pixel);
            EXPECT_NEAR (lift, lenderLift, 2.0f * pixel);
        }
    }
}

// What a face borrows from an upright font leans as the face's own capitals lean: the italic
// face slants a borrowed square, the upright monospaced face does not.
TEST (EmbeddedTypefaces, BorrowedGlyphsLeanAsTheFacesOwnCapitals)
{
    // How far right the ink's top row lies of its bottom row, per pixel of height.
    const auto lean = [] (const juce::Image& image)
    {
        const auto ink = measureInk (image);
        const auto rowCentre = [&] (int y)
        {
            int sum = 0, count = 0;

            for (int x = ink.bounds.getX(); x < ink.bounds.getRight(); ++x)
                if (ink.at (image, x, y))
                {
                    sum += x;
                    ++count;
                }

            return count == 0 ? 0.0f : static_cast<float> (sum) / static_cast<float> (count);
        };

        const auto top = ink.bounds.getY() + 2, bottom = ink.bounds.getBottom() - 3;
        return (rowCentre (top) - rowCentre (bottom)) / static_cast<float> (bottom - top);
    };

    struct Case
    {
        const char* face;
        float minimumLean; // the italic face's own "I" leans by about the tangent of 6 degrees
    };

    const Case cases[] = { { EmbeddedTypefaces::italicResource, 0.08f }, { EmbeddedTypefaces::monoResource, -0.01f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.face);
        const auto face = EmbeddedTypefaces::create (c.face);
        const auto ownLean = lean (render (face, "I", kGlyphCanvas));
        const auto borrowedLean = lean (render (face, text (0x25a0), kGlyphCanvas));

        EXPECT_GE (ownLean, c.minimumLean);
        EXPECT_NEAR (borrowedLean, ownLean, 0.03f);
    }
}

// ---- the default look ----

namespace
{
/** A look that resolves every font to one face. */
struct OneFaceLook : juce::LookAndFeel_V4
{
    explicit OneFaceLook (juce::Typeface::Ptr f)
        : face (std::move (f))
    {
    }
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override { return face; }
    juce::Typeface::Ptr face;
};

/** Gives the framework its own look back when the test ends. */
struct DefaultLookRestorer
{
    ~DefaultLookRestorer() { EmbeddedTypefaces::installDefaultLook (nullptr); }
};
} // namespace

// Fonts resolved after the install go through the new default look, even a font of the same name
// and style that was resolved (and cached) through the framework's look before; drawing follows,
// and installing nullptr brings the framework's faces back.
TEST (EmbeddedTypefaces, InstallingTheDefaultLookMakesLaterFontsResolveThroughIt)
{
    EmbeddedTypefaces::installDefaultLook (nullptr);

    const auto testFace = EmbeddedTypefaces::create (EmbeddedTypefaces::boldResource);
    ASSERT_NE (testFace, nullptr);
    OneFaceLook look (testFace);
    const DefaultLookRestorer restorer; // before the look goes

    const auto drawnWithDefaultFont = [] (float height)
    {
        return LookTestSupport::renderWith (kTextCanvas.width, kTextCanvas.height,
                                            [height] (juce::Graphics& g)
                                            {
                                                g.setColour (juce::Colours::white);
                                                g.setFont (juce::Font (height));
                                                g.drawSingleLineText ("Quillmoor", 2, 26);
                                            });
    };
    const auto drawnWithTestFace = [&] (float height)
    {
        return LookTestSupport::renderWith (kTextCanvas.width, kTextCanvas.height,
                                            [&] (juce::Graphics& g)
                                            {
                                                g.setColour (juce::Colours::white);
                                                g.setFont (juce::Font (testFace).withHeight (height));
                                                g.drawSingleLineText ("Quillmoor", 2, 26);
                                            });
    };

    struct Step
    {
        const char* what;
        juce::LookAndFeel* install;
        bool expectTestFace;
    };

    const Step steps[] = {
        { "framework look", nullptr, false },
        { "test look", &look, true },
        { "framework look again", nullptr, false },
        { "test look again", &look, true },
    };

    const auto frameworkName = juce::Font().getTypefacePtr()->getName();
    ASSERT_NE (frameworkName, testFace->getName());

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);

        // Resolve and draw through whatever is current, so the caches hold it, then install.
        (void) juce::Font().getTypefacePtr();
        (void) juce::Font (15.0f, juce::Font::bold).getTypefacePtr();
        (void) drawnWithDefaultFont (15.0f);
        EmbeddedTypefaces::installDefaultLook (step.install);

        const auto plain = juce::Font().getTypefacePtr();
        const auto bold = juce::Font (15.0f, juce::Font::bold).getTypefacePtr();
        EXPECT_EQ (plain == testFace, step.expectTestFace);
        EXPECT_EQ (bold == testFace, step.expectTestFace);
        EXPECT_EQ (plain->getName() == frameworkName, ! step.expectTestFace);
        EXPECT_EQ (LookTestSupport::samePixels (drawnWithDefaultFont (15.0f), drawnWithTestFace (15.0f)),
                   step.expectTestFace);
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel() == &look, step.expectTestFace);
    }
}
