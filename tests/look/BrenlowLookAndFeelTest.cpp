/*
 * Renders controls into images with the look under test and compares single pixels, ink bounds,
 * fonts and scheme colours with values worked out in the tests. A typical test loops over a table
 * of cases, draws each one with renderWith or renderComponent, rebuilds the expected shading from
 * the same gradient and overlay arithmetic, and hands a list of probes to expectProbes. Tests on
 * the fixture share the process-wide default look and theme colours, which its TearDown must
 * reset. The plain TEST cases build their own look and install no default, so they suit checks
 * that do not depend on the default faces.
 */
#include "look/Alt3dLookAndFeel.h"
#include "look/BrenlowLookAndFeel.h"
#include "look/EmbeddedTypefaces.h"
#include "look/StyleProperties.h"

#include "look/LookTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace
{
using Argb = juce::uint32;
using LookTestSupport::colourNear;
using LookTestSupport::countPixelsDifferentFrom;
using LookTestSupport::renderComponent;
using LookTestSupport::renderWith;
using LookTestSupport::samePixels;

constexpr float pi = juce::MathConstants<float>::pi;
// These four colours are literals rather than values read from the palette, so a changed factory
// entry makes tests fail instead of moving the expectations along with it.
constexpr Argb accentArgb = 0xfffd3d01;
constexpr Argb inkArgb = 0xff12151b;
constexpr Argb bayGreyArgb = 0xff3d3d3d;
constexpr Argb steelArgb = 0xff9d9e9b;
const juce::Colour grey (0xff808080); // an opaque background that shows both light and dark overlays

// The product look, installed as the process default so that text is drawn with its own faces.
// Skins rewrite the process-wide theme colours, so every test returns to the factory look, and
// clears the last skin's colours that removing a skin keeps, so that tests sharing the process
// see the start values.
class BrenlowLookTest : public ::testing::Test
{
protected:
    // Installing the look as default matters for measuring as well as drawing: a juce::Font made
    // in a test finds its typeface through the default look, so string widths come from the same
    // faces as the rendered text.
    void SetUp() override { EmbeddedTypefaces::installDefaultLook (&look); }

    void TearDown() override
    {
        // The default is cleared first, while the look is still alive, because the fixture's
        // member is destroyed after TearDown and must not remain the process default. The theme is
        // overwritten last, so that nothing the skin removal leaves behind survives.
        EmbeddedTypefaces::installDefaultLook (nullptr);
        look.applySkinColours (nullptr);
        themeColours() = ThemeColours();
    }

    // Lives from before SetUp until after TearDown, so the installed pointer stays valid for the
    // whole test. The test framework makes a new fixture object for each test, so scheme changes
    // made on this look do not carry over.
    BrenlowLookAndFeel look { factoryPalette() };
};

/** Gives the tests the look's embedded faces. */
struct ExposedLook : BrenlowLookAndFeel
{
    // The using-declaration below makes the inherited faces accessible, so a test can compare
    // against them and also empty them to force the fallback path.
    ExposedLook()
        : BrenlowLookAndFeel (factoryPalette())
    {
    }

    using BrenlowLookAndFeel::typefaces;
};

juce::Colour lerp (Argb from, Argb to, float t)
{
    // At t = 0 or below the result is from, and at t = 1 or above it is to, because
    // interpolatedWith stops at both ends. Callers can therefore pass positions slightly outside a
    // gradient.
    return juce::Colour (from).interpolatedWith (juce::Colour (to), t);
}

/** Smallest rectangle holding every pixel that differs from background. */
juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Colour background = juce::Colours::transparentBlack,
                                juce::Rectangle<int> area = {})
{
    // An empty area means the whole image, so a caller that computes an area must make sure it has
    // a positive size, or the search widens to everything.
    if (area.isEmpty())
        area = image.getBounds();

    // The bounds start inside out, with left at the right edge and right at the left edge, so the
    // first differing pixel sets all four sides. If none is found, right stays at or below left
    // and the result is an empty rectangle.
    int left = area.getRight(), top = area.getBottom(), right = area.getX(), bottom = area.getY();

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) != background)
            {
                left = juce::jmin (left, x);
                top = juce::jmin (top, y);
                // Right and bottom are exclusive, hence the added 1: a single differing pixel at
                // (3, 4) gives left 3, top 4, right 4 and bottom 5, which is a 1 x 1 rectangle.
                right = juce::jmax (right, x + 1);
                bottom = juce::jmax (bottom, y + 1);
            }

    return right > left ? juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom) : juce::Rectangle<int>();
}

/** The most opaque pixel of image (the first one found). */
juce::Colour mostOpaquePixel (const juce::Image& image)
{
    // Starting from a fully transparent colour means that a blank image returns alpha 0, so a test
    // that expects visible text fails on it instead of passing by accident.
    juce::Colour best (0u);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt (x, y);

    return best;
}

/** True for a pixel of the factory orange accent, at any alpha. */
bool isAccentLike (juce::Colour p)
{
    // The accent itself is 253, 61, 1, well within these limits. Steel has a red of 157 and ink a
    // red of 18, so neither counts, and the test for alpha keeps out pixels that nothing was drawn
    // on.
    return p.getAlpha() > 0 && p.getRed() > 180 && p.getGreen() < 110 && p.getBlue() < 60;
}

/** Number of pixels of image (within area, or all of it) for which predicate holds. */
template <typename Predicate>
int countPixels (const juce::Image& image, Predicate&& predicate, juce::Rectangle<int> area = {})
{
    if (area.isEmpty())
        area = image.getBounds();

    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (predicate (image.getPixelAt (x, y)))
                ++count;

    return count;
}

/** A pixel to check and the colour it must have. */
struct Probe
{
    const char* what;
    // Whole pixel coordinates. The centre of pixel x lies at x + 0.5, which is why the shading
    // formulas in the tests add 0.5 before they measure a distance or a gradient position.
    int x, y;
    juce::Colour expected;
    // Handed to colourNear. Flat opaque fills use small values, while gradients and translucent
    // pixels get larger ones for sampling and 8-bit rounding.
    int tolerance;
};

// Uses EXPECT rather than ASSERT, so one wrong pixel does not hide the others; the label and the
// probe's own text identify the case in the failure message.
void expectProbes (const juce::Image& image, const std::vector<Probe>& probes, const std::string& label)
{
    for (const auto& p : probes)
        EXPECT_TRUE (colourNear (image.getPixelAt (p.x, p.y), p.expected, p.tolerance))
            << label << ": " << p.what << " at (" << p.x << ", " << p.y << ")";
}

//==============================================================================
// Colour scheme.

TEST_F (BrenlowLookTest, ColourSchemeFollowsThePaletteThroughSkinOperations)
{
    constexpr Argb skinAccent = 0xff00ff88;
    struct Row
    {
        const char* name;
        int id;
        Argb factory;
        // Differs from factory in three rows: the toggled button, the combo text and the menu
        // highlight. The highlight keeps its alpha of 0x4c and takes on the new red, green and
        // blue.
        Argb skinned;
    };
    const Row rows[] = {
        { "window background", juce::ResizableWindow::backgroundColourId, 0xff3d3d3d, 0xff3d3d3d },
        { "slider text", juce::Slider::textBoxTextColourId, 0xff9d9e9b, 0xff9d9e9b },
        { "slider text outline", juce::Slider::textBoxOutlineColourId, 0x00000000, 0x00000000 },
        { "slider text background", juce::Slider::textBoxBackgroundColourId, 0x00000000, 0x00000000 },
        { "label text", juce::Label::textColourId, 0xff9d9e9b, 0xff9d9e9b },
        { "button", juce::TextButton::buttonColourId, 0xff3d3d3d, 0xff3d3d3d },
        { "button text off", juce::TextButton::textColourOffId, 0xff9d9e9b, 0xff9d9e9b },
        { "button on", juce::TextButton::buttonOnColourId, accentArgb, skinAccent },
        { "button text on", juce::TextButton::textColourOnId, 0xff12151b, 0xff12151b },
        { "toggle text", juce::ToggleButton::textColourId, 0xff9d9e9b, 0xff9d9e9b },
        { "combo background", juce::ComboBox::backgroundColourId, 0xff3d3d3d, 0xff3d3d3d },
        { "combo text", juce::ComboBox::textColourId, accentArgb, skinAccent },
        { "combo outline", juce::ComboBox::outlineColourId, 0xff000000, 0xff000000 },
        { "combo arrow", juce::ComboBox::arrowColourId, 0xff9d9e9b, 0xff9d9e9b },
        { "menu background", juce::PopupMenu::backgroundColourId, 0xff3d3d3d, 0xff3d3d3d },
        { "menu text", juce::PopupMenu::textColourId, 0xff9d9e9b, 0xff9d9e9b },
        { "menu highlight", juce::PopupMenu::highlightedBackgroundColourId, 0x4cfd3d01, 0x4c00ff88 },
        { "menu highlighted text", juce::PopupMenu::highlightedTextColourId, 0xff9d9e9b, 0xff9d9e9b },
        { "tooltip background", juce::TooltipWindow::backgroundColourId, 0xff3d3d3d, 0xff3d3d3d },
        { "tooltip text", juce::TooltipWindow::textColourId, 0xff9d9e9b, 0xff9d9e9b },
    };
    // The count is fixed at compile time, so a row cannot be dropped or added without also
    // changing this number.
    static_assert (std::size (rows) == 20, "every colour id of the scheme has a row");

    // Reads the colours through findColour on the look itself, so it sees what has been written
    // into that look's scheme and not merely what the shared theme holds at that moment.
    const auto expectScheme = [&rows] (const BrenlowLookAndFeel& l, bool skinned, const char* stage)
    {
        for (const auto& row : rows)
            EXPECT_EQ (l.findColour (row.id).getARGB(), skinned ? row.skinned : row.factory)
                << stage << ": " << row.name;
    };

    // The first entry is the accent, the one skin colour that appears in the expected scheme. The
    // other four match no expected value, so if one of them leaked into, say, the window
    // background, a row would fail.
    const SkinColours skin { juce::Colour (skinAccent), juce::Colour (0xff202122), juce::Colour (0xff303132),
                             juce::Colour (0xff404142), juce::Colour (0xff505152) };
    // A second look on the same shared theme. It separates what is process-wide (the skin) from
    // what belongs to one look (its scheme): here each look changes its colours only when one of
    // its own methods is called.
    BrenlowLookAndFeel other { factoryPalette() };

    expectScheme (look, false, "new look");

    look.applySkinColours (&skin);
    expectScheme (look, true, "skin applied");

    // With the skin still on, the same call has different results: the look that never took the
    // skin stays on factory colours, while the skinned look keeps the skin accent. The call must
    // therefore not reset a look that is wearing the current skin.
    other.applyFactoryAccent();
    expectScheme (other, false, "another look's factory accent while the skin is on");
    look.applyFactoryAccent();
    expectScheme (look, true, "the factory accent leaves the skinned look alone");

    // Another look removes the skin from the shared theme; this look keeps its scheme until it
    // is given the factory accent, which must re-apply the scheme.
    other.applySkinColours (nullptr);
    expectScheme (look, true, "skin removed elsewhere");
    look.applyFactoryAccent();
    expectScheme (look, false, "factory accent after the skin was removed");

    // Applies and removes the skin on the same look, the direct route back: here the removal
    // itself must restore the scheme, with no applyFactoryAccent call afterwards.
    look.applySkinColours (&skin);
    look.applySkinColours (nullptr);
    expectScheme (look, false, "skin removed");
}

//==============================================================================
// Fonts.

TEST (BrenlowFonts, EveryFontResolvesToItsEmbeddedFace)
{
    enum class Face
    {
        semiBold,
        bold,
        mono,
        italic
    };
    struct Case
    {
        const char* name;
        juce::Font font;
        Face expected;
    };
    // The table fixes the precedence. A monospaced name wins over any style, so Courier New in
    // bold italic is still mono; otherwise italic wins over bold, and bold over the semi-bold
    // default. Names and style names match regardless of case, as "Share Tech MONO" and "medium
    // italic" show.
    const Case cases[] = {
        { "default", juce::Font (12.0f), Face::semiBold },
        { "default bold", juce::Font (12.0f, juce::Font::bold), Face::bold },
        { "default italic", juce::Font (12.0f, juce::Font::italic), Face::italic },
        { "bold italic", juce::Font (12.0f, juce::Font::bold | juce::Font::italic), Face::italic },
        { "serif bold", juce::Font (juce::Font::getDefaultSerifFontName(), 12.0f, juce::Font::bold), Face::bold },
        { "Courier New", juce::Font ("Courier New", 12.0f, juce::Font::plain), Face::mono },
        { "Courier New bold italic", juce::Font ("Courier New", 12.0f, juce::Font::bold | juce::Font::italic),
          Face::mono },
        { "lower-case courier", juce::Font ("courier", 12.0f, juce::Font::bold), Face::mono },
        { "framework monospaced default", juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, 0),
          Face::mono },
        { "a name ending in MONO", juce::Font ("Share Tech MONO", 12.0f, juce::Font::plain), Face::mono },
        { "lower-case italic style name", juce::Font ("Zilla Slab", "medium italic", 12.0f), Face::italic },
        { "plain style name", juce::Font ("Chakra Petch", "Regular", 12.0f), Face::semiBold },
    };

    ExposedLook l;
    // These must stop the test: if a face had failed to load, the comparison below could match one
    // null pointer with another and pass without proving anything.
    ASSERT_NE (l.typefaces.semiBold, nullptr);
    ASSERT_NE (l.typefaces.bold, nullptr);
    ASSERT_NE (l.typefaces.mono, nullptr);
    ASSERT_NE (l.typefaces.italic, nullptr);

    const auto faceOf = [&l] (Face f)
    {
        switch (f)
        {
            case Face::semiBold:
                return l.typefaces.semiBold;
            case Face::bold:
                return l.typefaces.bold;
            case Face::mono:
                return l.typefaces.mono;
            // Breaks out to the return after the switch, so the function has a value on each path
            // while the switch still lists the enumerators one by one.
            case Face::italic:
                break;
        }
        return l.typefaces.italic;
    };

    ExposedLook withoutFaces;
    // Emptied after construction, so this look has the same palette and code as the other one but
    // no face to offer. It drives the fallback check at the end of the loop.
    withoutFaces.typefaces = {};
    juce::LookAndFeel_V4 framework;

    for (const auto& c : cases)
    {
        // Compares the typeface objects, not their names: the look must hand out the very face it
        // holds.
        EXPECT_EQ (l.getTypefaceForFont (c.font).get(), faceOf (c.expected).get()) << c.name;

        // A missing embedded face falls back to the framework's choice for the font.
        const auto fallback = withoutFaces.getTypefaceForFont (c.font);
        // The name comparison that follows dereferences this pointer. Names are compared there,
        // and not objects, because the two looks may each obtain their own typeface instance for
        // the same font.
        ASSERT_NE (fallback, nullptr) << c.name;
        EXPECT_EQ (fallback->getName(), framework.getTypefaceForFont (c.font)->getName()) << c.name;
    }
}

TEST (BrenlowFonts, ControlFontsScaleWithTheControl)
{
    struct Case
    {
        const char* name;
        bool comboBox;
        int height;
        float expectedHeight;
    };
    // Button text is 0.44 of the height, kept between 10.5 and 13: 28 px gives 12.32, 10 px would
    // give 4.4 and is raised to 10.5, and 40 px would give 17.6 and is cut to 13. Combo text is
    // 0.62 of the height with an upper limit of 11.5: 18 px gives 11.16, 30 px would give 18.6,
    // and 10 px stays at 6.2.
    const Case cases[] = {
        { "small button: lower bound", false, 10, 10.5f },
        { "button 25 px", false, 25, 11.0f },
        { "button 28 px", false, 28, 12.32f },
        { "tall button: upper bound", false, 40, 13.0f },
        { "small combo box", true, 10, 6.2f },
        { "combo box 18 px", true, 18, 11.16f },
        { "tall combo box: upper bound", true, 30, 11.5f },
    };

    BrenlowLookAndFeel l { factoryPalette() };

    for (const auto& c : cases)
    {
        juce::Font font;

        if (c.comboBox)
        {
            juce::ComboBox box;
            // The combo box font is derived from the component's own height, so the box needs a
            // size first. The button version receives the height as an argument, and its button is
            // left without a size.
            box.setSize (120, c.height);
            font = l.getComboBoxFont (box);
            EXPECT_EQ (font.getTypefaceName(), "Courier New") << c.name;
        }
        else
        {
            juce::TextButton button;
            font = l.getTextButtonFont (button, c.height);
        }

        EXPECT_NEAR (font.getHeight(), c.expectedHeight, 1.0e-4f) << c.name;
        EXPECT_TRUE (font.isBold()) << c.name;
        EXPECT_FALSE (font.isItalic()) << c.name;
    }

    juce::Label label;
    // An italic font of unusual height shows that a label's font is passed through unchanged, with
    // none of the scaling or bold style that the other controls get.
    label.setFont (juce::Font (17.0f, juce::Font::italic));
    EXPECT_EQ (l.getLabelFont (label), label.getFont());
}

TEST (BrenlowComboBox, TextLabelTakesTheBoxTextColourAndArea)
{
    BrenlowLookAndFeel l { factoryPalette() };
    juce::ComboBox box;
    box.setSize (140, 24);
    // A colour set on the box itself must win over the scheme's accent, and the red label
    // background set below must be replaced by a transparent one so that the panel shows through.
    box.setColour (juce::ComboBox::textColourId, juce::Colour (0xff00ff88));
    juce::Label label;
    label.setColour (juce::Label::backgroundColourId, juce::Colours::red);

    l.positionComboBoxText (box, label);

    // For a box of 140 x 24 the label starts 8 px in and is 22 px narrower than the box, ending at
    // x = 126, which leaves 14 px on the right for the arrow. One pixel is kept free above and
    // below for the outline.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (8, 1, 118, 22));
    EXPECT_EQ (label.findColour (juce::Label::textColourId).getARGB(), 0xff00ff88u);
    EXPECT_EQ (label.findColour (juce::Label::backgroundColourId).getARGB(), 0x00000000u);
    EXPECT_EQ (label.getJustificationType(), juce::Justification::centredLeft);
    EXPECT_EQ (label.getFont().getTypefaceName(), "Courier New");
    // 0.62 of 24 px would be 14.88, so the upper limit applies here too.
    EXPECT_NEAR (label.getFont().getHeight(), 11.5f, 1.0e-4f);
}

//==============================================================================
// Text buttons.

TEST_F (BrenlowLookTest, ButtonBackgroundFollowsStyleAndState)
{
    constexpr int width = 80, height = 30;
    const float dimTop = 0.35f, dimBottom = 0.18f;
    const auto accent = juce::Colour (accentArgb);

    struct Case
    {
        const char* name;
        const char* style; // nullptr: no style property
        bool on, dim, highlighted, down;
        juce::Colour top, bottom;
        bool triggerGradient; // the idle trigger's middle stop at 0.55 (the trigger top colour)
        float highlightAlpha;
        bool triggerLines; // 2-px highlight and 3-px dark base line
    };
    const auto brighter = [] (Argb c, float amount) { return juce::Colour (c).brighter (amount); };
    // Brightening is 0.06 when highlighted and 0.12 when down, and down wins when both are set. A
    // toggled button is flat accent whatever else applies, so it overrides both the dim fill and
    // the trigger's three-stop gradient, and its highlight rises from 0.18 to 0.35. The style
    // string is case-sensitive: "Trigger" draws a plain button.
    const Case cases[] = {
        { "plain", nullptr, false, false, false, false, juce::Colour (bayGreyArgb), juce::Colour (inkArgb), false,
          0.18f, false },
        { "plain highlighted", nullptr, false, false, true, false, brighter (bayGreyArgb, 0.06f),
          brighter (inkArgb, 0.06f), false, 0.18f, false },
        { "plain down", nullptr, false, false, true, true, brighter (bayGreyArgb, 0.12f), brighter (inkArgb, 0.12f),
          false, 0.18f, false },
        { "plain on", nullptr, true, false, false, false, accent, accent, false, 0.35f, false },
        { "dim", nullptr, false, true, false, false, accent.withAlpha (dimTop), accent.withAlpha (dimBottom), false,
          0.18f, false },
        { "dim and on", nullptr, true, true, false, false, accent, accent, false, 0.35f, false },
        { "capitalised style is plain", "Trigger", false, false, false, false, juce::Colour (bayGreyArgb),
          juce::Colour (inkArgb), false, 0.18f, false },
        { "trigger idle", "trigger", false, false, false, false, juce::Colour (bayGreyArgb), juce::Colour (inkArgb),
          true, 0.18f, true },
        { "trigger down", "trigger", false, false, false, true, brighter (bayGreyArgb, 0.12f),
          brighter (inkArgb, 0.12f), true, 0.18f, true },
        { "trigger on: flat fill", "trigger", true, false, false, false, accent, accent, false, 0.35f, true },
    };

    for (const auto& c : cases)
    {
        juce::TextButton button ("X");
        button.setSize (width, height);
        button.setToggleState (c.on, juce::dontSendNotification);
        if (c.style != nullptr)
            button.getProperties().set (StyleProperties::style, c.style);
        if (c.dim)
            button.getProperties().set (StyleProperties::dim, true);

        // The opaque grey matters because the dim fill is translucent and is checked as blended
        // over it. Green is passed as the button colour, yet no expected value contains it, so the
        // test also shows that the look picks its own fill.
        const auto image = renderWith (
            width, height,
            [&] (juce::Graphics& g)
            { look.drawButtonBackground (g, button, juce::Colours::green, c.highlighted, c.down); },
            grey);

        // The gradient runs over the body, which is the bounds pulled in by half a pixel.
        const auto fillAt = [&c] (int row)
        {
            // Row centres lie at row + 0.5 and the body starts at 0.5, so the halves cancel and
            // the body is height - 1 = 29 px long. Row 12 is at 12 / 29 = 0.41.
            const float t = (float) row / (float) (height - 1);
            if (! c.triggerGradient)
                return c.top.interpolatedWith (c.bottom, t);
            // Up to 0.55 the trigger keeps its top colour, and the remaining 0.45 runs to the
            // bottom colour. Row 12 at 0.41 is still the top colour; row 20 at 0.69 is (0.69 -
            // 0.55) / 0.45, about 0.31 of the way down.
            return t <= 0.55f ? c.top : c.top.interpolatedWith (c.bottom, (t - 0.55f) / 0.45f);
        };
        // Blends in drawing order, background then fill then line. An empty overlay is a
        // transparent colour and leaves the fill as it is.
        const auto on = [&fillAt] (int row, juce::Colour overlay)
        { return grey.overlaidWith (fillAt (row)).overlaidWith (overlay); };
        const auto white = [] (float a) { return juce::Colours::white.withAlpha (a); };
        const auto black = [] (float a) { return juce::Colours::black.withAlpha (a); };
        const int mid = width / 2;

        std::vector<Probe> probes = {
            { "body", mid, 5, on (5, {}), 3 },
            { "body", mid, 12, on (12, {}), 3 },
            { "body", mid, 20, on (20, {}), 3 },
            { "body", mid, 25, on (25, {}), 3 },
            { "highlight line", mid, 1, on (1, white (c.highlightAlpha)), 3 },
            { "outline", 0, height / 2, juce::Colours::black, 2 },
        };

        if (c.triggerLines)
        {
            // The 2-px line covers row 1 fully and row 2 by half, so row 2 is expected at half the
            // alpha: 0.09 for an idle trigger and 0.175 for a toggled one.
            probes.push_back (
                { "lower half of the 2-px highlight", mid, 2, on (2, white (c.highlightAlpha * 0.5f)), 3 });
            probes.push_back ({ "base line", mid, height - 3, on (height - 3, black (0.35f)), 3 });
            probes.push_back ({ "base line", mid, height - 2, on (height - 2, black (0.35f)), 3 });
        }
        else
        {
            // The same three rows are probed for the other styles, where they must show bare fill.
            // This catches trigger lines drawn on a button that is not a trigger.
            probes.push_back ({ "below the 1-px highlight", mid, 2, on (2, {}), 3 });
            probes.push_back ({ "no base line", mid, height - 3, on (height - 3, {}), 3 });
            probes.push_back ({ "no base line", mid, height - 2, on (height - 2, {}), 3 });
        }

        expectProbes (image, probes, c.name);
    }
}

TEST_F (BrenlowLookTest, ButtonTextColourAndAlphaFollowState)
{
    struct Case
    {
        const char* name;
        const char* style;
        bool star, on, enabled;
        Argb colour;
        int alpha;
    };
    // Disabled text is drawn at half alpha, 127.5 of 255, hence 128 with a tolerance of 1. The
    // star follows the same rule as letters, and the toggled rows show that ink replaces steel on
    // the accent fill.
    const Case cases[] = {
        { "plain", nullptr, false, false, true, steelArgb, 255 },
        { "plain disabled", nullptr, false, false, false, steelArgb, 128 },
        { "toggled", nullptr, false, true, true, inkArgb, 255 },
        { "toggled disabled", nullptr, false, true, false, inkArgb, 128 },
        { "trigger disabled", "trigger", false, false, false, steelArgb, 128 },
        { "star disabled", nullptr, true, false, false, steelArgb, 128 },
    };

    for (const auto& c : cases)
    {
        // The alpha check needs at least one pixel that is wholly covered by a letter, since an
        // antialiased edge alone would read too low. These broad capitals provide it.
        juce::TextButton button ("MWMW");
        button.setSize (100, 30);
        button.setToggleState (c.on, juce::dontSendNotification);
        button.setEnabled (c.enabled);
        if (c.style != nullptr)
            button.getProperties().set (StyleProperties::style, c.style);
        if (c.star)
            button.getProperties().set (StyleProperties::star, true);

        const auto image =
            renderWith (100, 30, [&] (juce::Graphics& g) { look.drawButtonText (g, button, false, false); });
        const auto strongest = mostOpaquePixel (image);

        EXPECT_NEAR (strongest.getAlpha(), c.alpha, 1) << c.name;
        // Alpha was checked separately, so it is forced to full here and the text colour is
        // compared on its own. One colour entry then serves both the enabled and the disabled
        // rows.
        EXPECT_TRUE (colourNear (strongest.withAlpha ((juce::uint8) 255), juce::Colour (c.colour), 3)) << c.name;
    }
}

TEST_F (BrenlowLookTest, StarButtonDrawsFivePointsAndNoText)
{
    constexpr int size = 60;
    // For 60 px this gives an outer radius of 18 and an inner radius of 7.56 around (30, 30).
    constexpr float centre = size * 0.5f, outer = 0.3f * size, inner = 0.42f * outer;
    juce::TextButton button ("Favourite");
    button.setSize (size, size);
    button.getProperties().set (StyleProperties::star, true);

    const auto image =
        renderWith (size, size, [&] (juce::Graphics& g) { look.drawButtonText (g, button, false, false); });

    // Angles run clockwise from straight up, so x uses the sine and y subtracts the cosine: an
    // angle of -90 degrees points left.
    const auto alphaAt = [&image] (float angle, float radius)
    {
        return image.getPixelAt ((int) (centre + std::sin (angle) * radius), (int) (centre - std::cos (angle) * radius))
            .getAlpha();
    };

    for (int k = 0; k < 5; ++k)
    {
        // The first tip points left of the centre; the tips lie 72 degrees apart.
        const float tip = ((float) (2 * k) / 5.0f - 0.5f) * pi;
        // Each notch lies 36 degrees after its tip: tips are at -90, -18, 54, 126 and 198 degrees,
        // and the first notch is at -54.
        const float notch = ((float) (2 * k + 1) / 5.0f - 0.5f) * pi;
        // The three radii tell a star from a disc or a pentagon. At 10.8 px a tip is filled
        // although that is beyond the inner radius, at 13.5 px the direction of a notch is empty,
        // and at about 4.5 px it is filled again.
        EXPECT_GE (alphaAt (tip, 0.6f * outer), 200) << "tip " << k;
        EXPECT_EQ (alphaAt (notch, 0.75f * outer), 0) << "between tips " << k << " and " << k + 1;
        EXPECT_GE (alphaAt (notch, 0.6f * inner), 200) << "inside notch " << k;
    }

    // Nothing outside the star: the button's text is not drawn.
    int outside = 0;
    // The 1.5 px beyond the outer radius leave room for the antialiased tips, so a pixel counted
    // here must come from something other than the star.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (std::hypot ((float) x + 0.5f - centre, (float) y + 0.5f - centre) > outer + 1.5f &&
                image.getPixelAt (x, y).getAlpha() > 0)
                ++outside;

    EXPECT_EQ (outside, 0);
}

TEST_F (BrenlowLookTest, TriggerTextIsLetterSpacedAndCentred)
{
    constexpr int width = 240, height = 40;
    const juce::String text ("TRIGGER");
    juce::TextButton button (text);
    button.setSize (width, height);
    button.getProperties().set (StyleProperties::style, StyleProperties::triggerStyle);

    const auto image =
        renderWith (width, height, [&] (juce::Graphics& g) { look.drawButtonText (g, button, false, false); });
    const auto drawn = inkBounds (image);

    // Measures with the same face that drew the letters, thanks to the fixture's default look, so
    // the expected width stays right if the embedded font changes.
    const juce::Font font (16.0f, juce::Font::bold);
    const float gap = 0.34f * 16.0f;
    // Seven letters have six gaps and none after the last. A trailing gap in the total would move
    // the word left by half a gap, about 2.7 px.
    float total = gap * (float) (text.length() - 1);
    for (int i = 0; i < text.length(); ++i)
        total += font.getStringWidthFloat (juce::String::charToString (text[i]));

    const float left = ((float) width - total) * 0.5f;
    // Centres a letter height of 0.62 x 16 = 9.92 px in the 40-px button: (9.92 + 40) / 2 = 24.96,
    // rounded to 25. The bottom of the ink bounds is exclusive, so letters standing on that line
    // also give 25.
    const int baseline = juce::roundToInt ((0.62f * 16.0f + (float) height) * 0.5f);

    ASSERT_FALSE (drawn.isEmpty());
    EXPECT_NEAR (drawn.getX(), left, 3.0f);
    EXPECT_NEAR (drawn.getRight(), left + total, 3.0f);
    EXPECT_NEAR (drawn.getBottom(), baseline, 1.0f) << "letters sit on the baseline";
    // Six gaps of 5.44 px make the word far wider than its plain width.
    EXPECT_GT ((float) drawn.getWidth(), font.getStringWidthFloat (text) + 25.0f);
}

//==============================================================================
// Switch toggles.

TEST_F (BrenlowLookTest, ToggleDrawsSwitchLedAndText)
{
    struct Case
    {
        const char* name;
        bool led, on;
    };
    const Case cases[] = {
        { "switch off", false, false },
        { "switch on", false, true },
        { "LED off", true, false },
        { "LED on", true, true },
    };
    constexpr int width = 140, height = 20, cy = height / 2;

    for (const auto& c : cases)
    {
        juce::ToggleButton button ("Limit");
        button.setToggleState (c.on, juce::dontSendNotification);
        if (c.led)
            button.getProperties().set (StyleProperties::led, true);

        const auto image = renderComponent (button, look, width, height, grey);
        // An LED pushes the switch 14.5 px to the right, and both thumb columns move with it: 15
        // and 5 without the LED, 29 and 19 with it.
        const float x = c.led ? 14.5f : 0.0f;
        const int onThumb = (int) (x + 15.0f), offThumb = (int) (x + 5.0f);

        // Track: bay grey to ink over 11 px from cy - 5.5; off thumb: steel to bay grey over 7 px.
        const auto trackAt = [] (int row) { return lerp (bayGreyArgb, inkArgb, ((float) row + 0.5f - 4.5f) / 11.0f); };
        const auto offThumbAt = [] (int row)
        { return lerp (steelArgb, bayGreyArgb, ((float) row + 0.5f - 6.5f) / 7.0f); };

        std::vector<Probe> probes;
        if (c.on)
        {
            // The thumb is probed on one side and the bare track on the other. A thumb drawn on
            // the wrong side therefore fails twice, and the toggled thumb must be flat accent, not
            // the grey gradient of the off state.
            probes.push_back ({ "thumb on the right", onThumb, cy, juce::Colour (accentArgb), 1 });
            probes.push_back ({ "track on the left", offThumb, 7, trackAt (7), 3 });
        }
        else
        {
            // The thumb's gradient is steep (96 levels over 7 px), so allow for where it is sampled.
            probes.push_back ({ "thumb on the left", offThumb, 7, offThumbAt (7), 8 });
            probes.push_back ({ "thumb on the left", offThumb, 12, offThumbAt (12), 8 });
            probes.push_back ({ "track on the right", onThumb, cy, trackAt (cy), 3 });
        }

        if (c.led)
        {
            probes.push_back ({ "LED dot", 6, 9, c.on ? juce::Colour (accentArgb) : juce::Colour (inkArgb), 1 });
            // The glow is translucent accent, so it is expected blended over the grey background.
            // With the switch off the same pixel must remain untouched grey.
            probes.push_back (
                { "LED glow", 11, 9, c.on ? grey.overlaidWith (juce::Colour (accentArgb).withAlpha (0.4f)) : grey, 3 });
        }

        expectProbes (image, probes, c.name);

        // The text starts 6 px right of the track, whose right edge it rounds.
        const int trackEnd = (int) std::ceil (x + 21.5f);
        // Gives 27 without the LED and 42 with it. The range of up to 2 px accepted below allows
        // for the empty space at the left of the first letter.
        const int textLeft = juce::roundToInt (x + 21.0f) + 6;
        const auto text = inkBounds (image, grey, { trackEnd, 0, width - trackEnd, height });
        ASSERT_FALSE (text.isEmpty()) << c.name;
        EXPECT_GE (text.getX(), textLeft) << c.name;
        EXPECT_LE (text.getX(), textLeft + 2) << c.name;
    }
}

//==============================================================================
// Display panel and combo box.

TEST_F (BrenlowLookTest, DisplayPanelShadesFromTheTopAndHasEdges)
{
    // A panel at (10, 4), 100 x 24: pulled in by half a pixel, its shading reaches the ink entry
    // at 0.75 of the height (17.25 px) below the top middle, and a 6-px shadow falls from the top.
    const auto image = renderWith (120, 32,
                                   [this] (juce::Graphics& g) {
                                       look.drawLcdPanel (g, { 10.0f, 4.0f, 100.0f, 24.0f });
                                   });
    const float top = 4.5f, cx = 60.0f, reach = 0.75f * 23.0f;

    // The mix becomes pure ink at 17.25 x 0.75, about 12.9 px from the top middle. Pixel (60, 6)
    // is about 2.06 px away, so it is 0.16 of the way to ink, and the shadow above it has 0.55 x
    // (1 - 2 / 6) = 0.37 alpha. From 6 px down the shadow is clamped to zero.
    const auto shadedAt = [&] (int x, int y)
    {
        const float distance = std::hypot ((float) x + 0.5f - cx, (float) y + 0.5f - top);
        const auto base = lerp (bayGreyArgb, inkArgb, juce::jmin (1.0f, distance / reach / 0.75f));
        const float shadow = juce::jmax (0.0f, 0.55f * (1.0f - ((float) y + 0.5f - top) / 6.0f));
        return base.overlaidWith (juce::Colours::black.withAlpha (shadow));
    };

    // Rows 26 and 27 together fix the edge light to one row: it brightens the black outline at the
    // very bottom, and the row above must still be ink.
    const std::vector<Probe> probes = {
        { "under the top shadow", 60, 6, shadedAt (60, 6), 4 },
        { "shaded body", 60, 12, shadedAt (60, 12), 4 },
        { "shaded body, off centre", 40, 14, shadedAt (40, 14), 4 },
        { "ink below the reach", 60, 24, juce::Colour (inkArgb), 1 },
        { "top outline", 60, 4, juce::Colours::black, 2 },
        { "left outline", 10, 16, juce::Colours::black, 2 },
        { "bottom edge light over the outline", 60, 27,
          juce::Colours::black.overlaidWith (juce::Colours::white.withAlpha (0.09f)), 2 },
        { "no edge light above the bottom row", 60, 26, juce::Colour (inkArgb), 1 },
        { "outside", 5, 16, juce::Colours::transparentBlack, 0 },
        { "outside", 60, 29, juce::Colours::transparentBlack, 0 },
    };
    expectProbes (image, probes, "display panel");
}

TEST_F (BrenlowLookTest, ComboBoxDrawsPanelArrowAndAccentText)
{
    juce::ComboBox box;
    box.addItem ("MOTION", 1);
    // Selects the item without notifying listeners; the selection is what gives the label text to
    // draw.
    box.setSelectedId (1, juce::dontSendNotification);

    const auto image = renderComponent (box, look, 120, 24);

    // The arrow is probed in the strip right of the label, and the panel probe beside it at x =
    // 103 checks that the arrow does not spread over its surroundings.
    const std::vector<Probe> probes = {
        { "arrow", 111, 11, juce::Colour (steelArgb), 2 },
        { "panel beside the arrow", 103, 12, juce::Colour (inkArgb), 8 },
        { "panel outline", 0, 12, juce::Colours::black, 2 },
        { "panel below the text", 60, 21, juce::Colour (inkArgb), 1 },
    };
    expectProbes (image, probes, "combo box");

    // The label draws the selected text in the accent colour.
    EXPECT_GT (countPixels (image, isAccentLike, { 8, 1, 98, 22 }), 10);
}

//==============================================================================
// Labels.

TEST_F (BrenlowLookTest, LabelTextAlphaAndEmboss)
{
    struct Case
    {
        const char* name;
        bool emboss, enabled;
        // Zero in the embossed rows is a filler: the loop reads this field for plain labels only.
        int textAlpha; // of the plain text's most opaque pixel
    };
    const Case cases[] = {
        { "plain", false, true, 255 },
        { "plain disabled", false, false, 128 },
        { "embossed", true, true, 0 },
        { "embossed disabled", true, false, 0 },
    };

    // Builds a new label on each call, so the embossed and the plain rendering differ in the one
    // property and share font, text and size.
    const auto render = [this] (bool emboss, bool enabled)
    {
        juce::Label label ({}, "Quillmoor");
        label.setFont (juce::Font (20.0f));
        label.setJustificationType (juce::Justification::centred);
        label.setEnabled (enabled);
        if (emboss)
            label.getProperties().set (StyleProperties::emboss, true);
        return renderComponent (label, look, 140, 30);
    };

    for (const auto& c : cases)
    {
        const auto image = render (c.emboss, c.enabled);
        // The reference is a plain label in the same enabled state. Its ink bounds show where the
        // text itself lies, and the emboss is measured from there.
        const auto plain = inkBounds (render (false, c.enabled));
        const auto drawn = inkBounds (image);
        ASSERT_FALSE (plain.isEmpty()) << c.name;

        if (! c.emboss)
        {
            const auto strongest = mostOpaquePixel (image);
            EXPECT_NEAR (strongest.getAlpha(), c.textAlpha, 1) << c.name;
            EXPECT_TRUE (colourNear (strongest.withAlpha ((juce::uint8) 255), juce::Colour (steelArgb), 3)) << c.name;
            EXPECT_EQ (drawn, plain) << c.name;
            continue;
        }

        // A dark copy one pixel down-right and a light copy one pixel up-left.
        EXPECT_EQ (drawn, plain.expanded (1)) << c.name;
        const float alpha = c.enabled ? 1.0f : 0.5f;
        // The column at plain.getRight() lies just outside the plain ink, so only the copy moved
        // right can reach it; the column at plain.getX() - 1 does the same for the copy moved
        // left. The upper end is inclusive because the dark copy also sits one row lower.
        for (int y = plain.getY(); y <= plain.getBottom(); ++y)
        {
            const auto dark = image.getPixelAt (plain.getRight(), y);
            const auto light = image.getPixelAt (plain.getX() - 1, y - 1);
            // Upper limits, because edge pixels may be partly covered: enabled text allows 116 for
            // the dark copy and 47 for the light one, disabled text 58 and 24.
            EXPECT_LE (dark.getAlpha(), juce::roundToInt (0.45f * alpha * 255.0f) + 1) << c.name << " row " << y;
            EXPECT_LE (light.getAlpha(), juce::roundToInt (0.18f * alpha * 255.0f) + 1) << c.name << " row " << y;
            // Pixels are stored premultiplied, so at very low alpha the colour read back is too
            // coarse to judge; the hue is checked above 20 only.
            if (dark.getAlpha() > 20)
            {
                EXPECT_TRUE (colourNear (dark.withAlpha ((juce::uint8) 255), juce::Colours::black, 8)) << c.name;
            }
            if (light.getAlpha() > 20)
            {
                EXPECT_TRUE (colourNear (light.withAlpha ((juce::uint8) 255), juce::Colours::white, 8)) << c.name;
            }
        }
    }
}

//==============================================================================
// Sliders.

TEST_F (BrenlowLookTest, RotaryShowsTrackValueArcKnobAndPointer)
{
    constexpr int size = 100;
    // The sweep runs clockwise from 216 degrees through the top to 504, which is 144 degrees on
    // the next turn. That leaves a gap of 72 degrees at the bottom. The arc radius is 46.75 px.
    constexpr float start = 1.2f * pi, end = 2.8f * pi, centre = size * 0.5f;
    constexpr float arcRadius = 0.935f * centre;

    struct Case
    {
        const char* name;
        float pos;
        bool valueArc;
    };
    // A position of 0.0009 must look like the minimum, with no trace of accent, so a tiny rounding
    // error in a slider's value leaves no speck of arc at the start.
    const Case cases[] = {
        { "at the minimum", 0.0f, false },
        { "just below the arc threshold", 0.0009f, false },
        { "half way", 0.5f, true },
    };

    for (const auto& c : cases)
    {
        juce::Slider slider;
        const auto image = renderWith (size, size,
                                       [&] (juce::Graphics& g)
                                       { look.drawRotarySlider (g, 0, 0, size, size, c.pos, start, end, slider); });
        const auto at = [] (float angle, float radius)
        {
            return std::pair<int, int> ((int) (centre + std::sin (angle) * radius),
                                        (int) (centre - std::cos (angle) * radius));
        };
        // Half way gives 1.2 pi + 0.5 x 1.6 pi = 2 pi, straight up. The arc probe at 1.6 pi then
        // lies before the value, and the track probe at 2.4 pi after it.
        const float value = start + c.pos * (end - start);

        // Counts over the whole image and at any alpha, so glow counts as well. For the two low
        // positions the total must be exactly zero, which catches stray accent that single probes
        // would miss.
        const int accentPixels = countPixels (image, isAccentLike);

        const auto trackAlone = juce::Colours::white.withAlpha (0.085f);
        const auto [trackX, trackY] = at (2.4f * pi, arcRadius);
        const auto [pointerX, pointerY] = at (value, 22.0f);
        std::vector<Probe> probes = {
            { "track beyond the value", trackX, trackY, trackAlone, 2 },
            { "pointer", pointerX, pointerY, juce::Colour (steelArgb), 2 },
            { "knob shadow below the body", 50, 90, juce::Colours::black.withAlpha (0.45f), 3 },
            { "outside the arc", 50, 99, juce::Colours::transparentBlack, 0 },
        };

        if (c.valueArc)
        {
            const auto [arcX, arcY] = at (1.6f * pi, arcRadius);
            const auto [glowX, glowY] = at (1.6f * pi, arcRadius + 3.0f);
            probes.push_back ({ "value arc", arcX, arcY, juce::Colour (accentArgb), 2 });
            // This probe is 49.75 px from the centre, 3 px outside the arc's middle line. The glow
            // varies there, so its tolerance is wider than that of the solid arc.
            probes.push_back ({ "glow outside the arc", glowX, glowY, juce::Colour (accentArgb).withAlpha (0.27f), 8 });
            EXPECT_GT (accentPixels, 100) << c.name;
        }
        else
        {
            const auto [arcX, arcY] = at (1.6f * pi, arcRadius);
            probes.push_back ({ "track where a value arc would be", arcX, arcY, trackAlone, 2 });
            EXPECT_EQ (accentPixels, 0) << c.name;
        }

        expectProbes (image, probes, c.name);

        // A 1-px light line crosses the top of the body (which starts at row 11) at row 12.
        const auto red = [&image] (int y) { return (int) image.getPixelAt (50, y).getRed(); };
        EXPECT_GE (red (12) - red (14), 10) << c.name;
        EXPECT_LE (std::abs (red (13) - red (14)), 3) << c.name;
        EXPECT_LE (std::abs (red (11) - red (14)), 40) << c.name << ": the line is inside the body";
    }
}

TEST (BrenlowSliders, HorizontalFaderDrawsTrackFillAndThumb)
{
    // Distinct fill entries show the fill's direction: entry 2 at the left end, entry 0 at the thumb.
    auto palette = factoryPalette();
    // With the factory palette a reversed gradient could go unnoticed. Blue at the left end and
    // green at the thumb make the direction plain.
    palette.colours[ThemePalette::textAccent] = juce::Colour (0xff00c000);
    palette.colours[ThemePalette::sliderFillStart] = juce::Colour (0xff0000c0);
    BrenlowLookAndFeel l { palette };

    struct Case
    {
        const char* name;
        float pos;
    };
    const Case cases[] = { { "value in the middle", 100.0f }, { "at the left end", 10.0f } };

    for (const auto& c : cases)
    {
        juce::Slider slider;
        const auto image = renderWith (
            200, 20,
            [&] (juce::Graphics& g)
            { l.drawLinearSlider (g, 10, 0, 180, 20, c.pos, 0.0f, 0.0f, juce::Slider::LinearHorizontal, slider); });
        // Runs from the slider's left end at x = 10 to the thumb: with the thumb at 100, column 55
        // is 45.5 / 90, about half way. At position 10 the divisor is zero, so this must not be
        // called for that case; the check on c.pos below sees to it.
        const auto fillAt = [&c] (int x)
        { return lerp (0xff0000c0, 0xff00c000, ((float) x + 0.5f - 10.0f) / (c.pos - 10.0f)); };
        const int thumb = (int) c.pos;

        // A 6-px thumb centred on 100 covers 97 to 103, so columns 104 and 95 must be empty. These
        // are checked at row 6, above the track, where thumb and background cannot be confused
        // with it.
        std::vector<Probe> probes = {
            { "track right of the thumb", 150, 10, juce::Colour (inkArgb), 0 },
            { "track right of the thumb", 150, 9, juce::Colour (inkArgb), 0 },
            { "thumb", thumb, 6, juce::Colour (steelArgb), 0 },
            { "thumb", thumb, 14, juce::Colour (steelArgb), 0 },
            { "above the thumb", thumb, 2, juce::Colours::transparentBlack, 0 },
            { "right of the 6-px thumb", thumb + 4, 6, juce::Colours::transparentBlack, 0 },
            { "left of the 6-px thumb", thumb - 5, 6, juce::Colours::transparentBlack, 0 },
            { "above the track", 150, 7, juce::Colours::transparentBlack, 0 },
        };

        if (c.pos > 20.0f)
        {
            probes.push_back ({ "fill near the left end", 13, 10, fillAt (13), 4 });
            probes.push_back ({ "fill half way", 55, 10, fillAt (55), 4 });
            probes.push_back ({ "fill near the thumb", 93, 10, fillAt (93), 4 });
        }
        else
        {
            // With the value at the left end there is no length to fill, so the track must be bare
            // ink just right of the thumb.
            probes.push_back ({ "no fill", 20, 10, juce::Colour (inkArgb), 0 });
        }

        expectProbes (image, probes, c.name);
    }
}

TEST (BrenlowSliders, OtherLinearStylesAreTheFrameworkDrawing)
{
    struct Case
    {
        const char* name;
        juce::Slider::SliderStyle style;
        int width, height;
        float pos, minPos, maxPos; // pixel positions, as the slider passes them
        bool sameAsFramework;
    };
    // The last row is a control: the horizontal style must differ from the framework. Without it,
    // a comparison that always reported equal images would let the other five rows pass.
    const Case cases[] = {
        { "vertical", juce::Slider::LinearVertical, 40, 160, 100.0f, 0.0f, 0.0f, true },
        { "vertical bar", juce::Slider::LinearBarVertical, 40, 160, 70.0f, 0.0f, 0.0f, true },
        { "horizontal bar", juce::Slider::LinearBar, 160, 30, 90.0f, 0.0f, 0.0f, true },
        { "two values vertical", juce::Slider::TwoValueVertical, 40, 160, 80.0f, 130.0f, 40.0f, true },
        { "three values horizontal", juce::Slider::ThreeValueHorizontal, 160, 40, 80.0f, 30.0f, 120.0f, true },
        { "horizontal: the product fader", juce::Slider::LinearHorizontal, 160, 30, 90.0f, 0.0f, 0.0f, false },
    };

    BrenlowLookAndFeel l { factoryPalette() };
    juce::LookAndFeel_V4 framework;

    for (const auto& c : cases)
    {
        // The framework's drawing reads the style and colours from the slider, whose look is the
        // same for both drawings.
        juce::Slider slider (c.style, juce::Slider::NoTextBox);
        slider.setSize (c.width, c.height);

        // Takes the framework's base class and relies on the virtual call, so both looks are
        // driven with identical arguments and the same slider.
        const auto draw = [&] (juce::LookAndFeel_V4& drawer)
        {
            return renderWith (
                c.width, c.height,
                [&] (juce::Graphics& g)
                { drawer.drawLinearSlider (g, 0, 0, c.width, c.height, c.pos, c.minPos, c.maxPos, c.style, slider); });
        };
        const auto ours = draw (l);
        const auto theirs = draw (framework);

        // Two blank images would also compare as equal, so the drawing must first be shown to
        // contain something.
        EXPECT_GT (countPixelsDifferentFrom (ours, juce::Colours::transparentBlack), 50) << c.name;
        EXPECT_EQ (samePixels (ours, theirs), c.sameAsFramework) << c.name;
    }
}

//==============================================================================
// LED and bay.

TEST_F (BrenlowLookTest, LedDrawsDotAndGlowCentredInItsArea)
{
    // A blue that is not in the expected scheme, so the dot and glow must take their colour from
    // the argument and not from the accent.
    const juce::Colour lit (0xff20c0ff);
    struct Case
    {
        const char* name;
        juce::Rectangle<float> area;
        bool on;
        std::vector<Probe> probes;
    };
    // The LED is centred and does not scale: 4 px from the centre is glow and 7 px is empty, both
    // in the area 20 px high and in the one only 6 px high. In the low area the glow may therefore
    // reach past the edges. The dark dot is drawn in ink even though a lit colour was passed.
    const Case cases[] = {
        { "on",
          { 0.0f, 0.0f, 20.0f, 20.0f },
          true,
          { { "dot", 10, 10, lit, 1 },
            { "glow", 14, 10, lit.withAlpha (0.4f), 3 },
            { "glow", 10, 5, lit.withAlpha (0.4f), 3 },
            { "beyond the glow", 17, 10, juce::Colours::transparentBlack, 0 } } },
        { "off",
          { 0.0f, 0.0f, 20.0f, 20.0f },
          false,
          { { "dark dot", 10, 10, juce::Colour (inkArgb), 1 },
            { "no glow", 14, 10, juce::Colours::transparentBlack, 0 } } },
        { "on, centred in a wide area",
          { 4.0f, 2.0f, 10.0f, 6.0f },
          true,
          { { "dot", 9, 5, lit, 1 },
            { "glow", 13, 5, lit.withAlpha (0.4f), 3 },
            { "beyond the glow", 9, 12, juce::Colours::transparentBlack, 0 } } },
    };

    for (const auto& c : cases)
    {
        const auto image = renderWith (20, 20, [&] (juce::Graphics& g) { look.drawLed (g, c.area, c.on, lit); });
        expectProbes (image, c.probes, c.name);
    }
}

TEST_F (BrenlowLookTest, BayFillsWithItsColourUnderAShadowBand)
{
    const SkinColours skin { juce::Colour (0xff00ff88), juce::Colour (0xff5a4a3a), juce::Colour (0xff303132),
                             juce::Colour (0xff404142), juce::Colour (0xff505152) };
    struct Case
    {
        const char* name;
        bool dark;
        juce::Colour fill;
        bool skinned;
        juce::Colour expected;
    };
    // A fully transparent fill means that none was given, and the chassis colour is used, which
    // depends on dark mode and skin. Any other fill is taken as it is: the half-transparent one
    // must keep its alpha of 0x80 and not be laid over the chassis.
    const Case cases[] = {
        { "light, no fill: the chassis", false, juce::Colours::transparentBlack, false, juce::Colour (0xff929390) },
        { "dark, no fill: the dark chassis", true, juce::Colours::transparentBlack, false, juce::Colour (0xff000000) },
        { "light, no fill, skinned: the skin chassis", false, juce::Colours::transparentBlack, true,
          juce::Colour (0xff5a4a3a) },
        { "a fill wins", false, juce::Colour (0xff336699), false, juce::Colour (0xff336699) },
        { "a fill wins in dark mode", true, juce::Colour (0xff336699), false, juce::Colour (0xff336699) },
        { "a translucent fill is kept", true, juce::Colour (0x80336699), false, juce::Colour (0x80336699) },
    };
    constexpr int width = 100, height = 60;

    for (const auto& c : cases)
    {
        // Set anew for each case, so the skinned row does not affect the rows after it. Passing
        // null when no skin is on must be harmless, as the first case does that.
        look.applySkinColours (c.skinned ? &skin : nullptr);

        const auto image =
            renderWith (width, height,
                        [&] (juce::Graphics& g) {
                            look.drawBay (g, { 0.0f, 0.0f, (float) width, (float) height }, c.dark, 6.0f, c.fill);
                        });
        const auto black = [] (float a) { return juce::Colours::black.withAlpha (a); };
        // Fades from 0.55 at the top to nothing at 10 px: row 2 has 0.55 x 0.75 = 0.41 and row 6
        // has 0.55 x 0.35 = 0.19. Row 11 lies past the band and is expected as plain fill.
        const auto shadowAt = [&] (int row)
        { return c.expected.overlaidWith (black (0.55f * (1.0f - ((float) row + 0.5f) / 10.0f))); };
        // A translucent bay is read back from premultiplied pixels, where rounding is coarser, so
        // it is allowed 4 levels instead of 2.
        const int tolerance = c.expected.isOpaque() ? 2 : 4;

        const std::vector<Probe> probes = {
            { "middle", 50, 30, c.expected, tolerance },
            { "just below the shadow band", 50, 11, c.expected, tolerance },
            { "shadow band", 50, 2, shadowAt (2), 4 },
            { "shadow band", 50, 6, shadowAt (6), 4 },
            { "row above the bottom line", 50, height - 2, c.expected, tolerance },
            { "bottom line under the outline", 50, height - 1,
              c.expected.overlaidWith (juce::Colours::white.withAlpha (0.04f)).overlaidWith (black (0.6f)), 4 },
            { "left outline", 0, 30, c.expected.overlaidWith (black (0.6f)), 4 },
            { "rounded corner", 0, 0, juce::Colours::transparentBlack, 0 },
        };
        expectProbes (image, probes, c.name);
    }
}

//==============================================================================

TEST_F (BrenlowLookTest, EveryControlDrawsItsOwnLook)
{
    struct Case
    {
        const char* name;
        // A factory rather than a component, because components cannot be copied and each look
        // needs a fresh one without state from an earlier rendering.
        std::function<std::unique_ptr<juce::Component>()> make;
        int width, height;
    };
    const Case cases[] = {
        { "text button", [] { return std::make_unique<juce::TextButton> ("PLAY"); }, 80, 28 },
        { "trigger button",
          []
          {
              auto b = std::make_unique<juce::TextButton> ("TRIGGER");
              b->getProperties().set (StyleProperties::style, StyleProperties::triggerStyle);
              return b;
          },
          160, 44 },
        { "toggle button", [] { return std::make_unique<juce::ToggleButton> ("On"); }, 80, 20 },
        { "combo box",
          []
          {
              auto b = std::make_unique<juce::ComboBox>();
              b->addItem ("1/16", 1);
              b->setSelectedId (1, juce::dontSendNotification);
              return b;
          },
          100, 22 },
        { "label", [] { return std::make_unique<juce::Label> (juce::String(), "Dry/Wet"); }, 80, 20 },
        { "rotary slider",
          [] {
              return std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag,
                                                     juce::Slider::NoTextBox);
          },
          60, 60 },
        { "horizontal slider",
          [] { return std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox); }, 160,
          24 },
    };

    // The looks are created before the loop, so they outlive the components that are drawn with
    // them.
    juce::LookAndFeel_V4 framework;
    Alt3dLookAndFeel spriteLook (factoryPalette());
    Alt3dLookAndFeel darkSpriteLook (factoryPalette());
    darkSpriteLook.setDarkMode (true);

    const std::pair<const char*, juce::LookAndFeel*> looks[] = {
        { "product look", &look },
        { "sprite look", &spriteLook },
        { "sprite look, dark", &darkSpriteLook },
    };

    for (const auto& [lookName, lookToTest] : looks)
        for (const auto& c : cases)
        {
            // The same component is drawn twice, first with the look under test and then with the
            // framework's, so text, state and size are equal and any difference comes from the
            // look.
            auto component = c.make();
            const auto ours = renderComponent (*component, *lookToTest, c.width, c.height);
            const auto theirs = renderComponent (*component, framework, c.width, c.height);

            // A blank image would also differ from the framework's, so the inequality below means
            // something only once enough pixels are known to be drawn.
            EXPECT_GT (countPixelsDifferentFrom (ours, juce::Colours::transparentBlack), 20) << lookName << ", " << c.name;
            EXPECT_FALSE (samePixels (ours, theirs)) << lookName << ", " << c.name;
        }
}
} // namespace
