/*
 * Draws parts of a popup menu into off-screen images and checks the pixels that come back, so
 * colours, margins and opacities are pinned down without showing a menu. The fixture owns the look
 * and installs it as the default around each test; the tests then call its drawing methods
 * directly inside a render callback. Item checks take one corner pixel as the background, treat
 * whatever differs from it as text, and measure the extent and strength of that ink.
 */
#include "look/ContextMenuLookAndFeel.h"
#include "look/EmbeddedTypefaces.h"

#include "look/LookTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Argb = juce::uint32;
using LookTestSupport::colourNear;
using LookTestSupport::countPixelsDifferentFrom;
using LookTestSupport::renderWith;

constexpr Argb textArgb = 0xff9d9e9b;   // text and button text of the style table
constexpr Argb listArgb = 0xff3d3d3d;   // context-menu background
constexpr Argb accentArgb = 0xfffd3d01; // factory accent

// The menu look, installed as the process default so that text is drawn with its own faces.
class ContextMenuLookTest : public ::testing::Test
{
protected:
    void SetUp() override { EmbeddedTypefaces::installDefaultLook (&look); }
    // GoogleTest calls this before destroying the fixture, so the default is withdrawn while the
    // look member still exists.
    void TearDown() override { EmbeddedTypefaces::installDefaultLook (nullptr); }

    ContextMenuLookAndFeel look;
};

juce::Colour mostOpaquePixel (const juce::Image& image, juce::Rectangle<int> area)
{
    // Starting from alpha 0 with a strict comparison means a fully transparent or empty area
    // returns transparent black, and the first pixel in row order wins a tie.
    juce::Colour best (0u);

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt (x, y);

    return best;
}

/** Smallest rectangle holding every pixel with some alpha. */
juce::Rectangle<int> inkBounds (const juce::Image& image)
{
    // The bounds start inside out so that the first inked pixel sets all four. Right and bottom
    // are exclusive: a lone pixel at (12, 5) gives 12 to 13 by 5 to 6, a 1 by 1 rectangle.
    int left = image.getWidth(), top = image.getHeight(), right = 0, bottom = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                left = juce::jmin (left, x);
                top = juce::jmin (top, y);
                right = juce::jmax (right, x + 1);
                bottom = juce::jmax (bottom, y + 1);
            }

    // With no ink, right is still 0 and cannot exceed left, so the result is an empty rectangle,
    // which callers test with isEmpty().
    return right > left ? juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom) : juce::Rectangle<int>();
}

TEST_F (ContextMenuLookTest, BuiltFromTheFactoryPalette)
{
    EXPECT_EQ (look.getPalette(), factoryPalette());
    // Alpha 0x4c is 76 of 255, about 30 percent. The item test below expects the drawn highlight
    // at 18 percent, so the two values must not be merged.
    EXPECT_EQ (look.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(), 0x4cfd3d01u);
}

TEST_F (ContextMenuLookTest, BackgroundIsTheListColourWithADarkBorder)
{
    constexpr int width = 120, height = 80;
    const auto image =
        renderWith (width, height, [this] (juce::Graphics& g) { look.drawPopupMenuBackground (g, width, height); });
    // Black at 0.6 over an opaque grey stays opaque and keeps 40 percent of each channel: 61
    // becomes about 24.
    const auto border = juce::Colour (listArgb).overlaidWith (juce::Colours::black.withAlpha (0.6f));

    struct Probe
    {
        const char* what;
        int x, y;
        juce::Colour expected;
    };
    // The probe at (1, 1) lies diagonally next to the corner, so it fails if the top or left
    // border grows beyond one pixel.
    const Probe probes[] = {
        { "middle", 60, 40, juce::Colour (listArgb) },
        { "inside the border", 1, 1, juce::Colour (listArgb) },
        { "top border", 60, 0, border },
        { "left border", 0, 40, border },
        { "bottom border", 60, height - 1, border },
        { "right border", width - 1, 40, border },
    };

    for (const auto& p : probes)
        EXPECT_TRUE (colourNear (image.getPixelAt (p.x, p.y), p.expected, 2)) << p.what;
}

TEST_F (ContextMenuLookTest, ItemsDrawTextShortcutHighlightAndSeparator)
{
    struct Case
    {
        const char* name;
        int width;
        bool active, highlighted, ticked, subMenu;
        const char* text;
        const char* shortcut;
        juce::Colour background; // at a corner of the item, away from any text
        // The expected values fit two factors that multiply: 0.4 for inactive and 0.75 for a
        // shortcut. 255 becomes 102 or 191, and about 77 when both apply.
        int textAlpha;           // of the most opaque text pixel; 0: no text drawn at all
        bool textOnTheRight;     // the only text is the right-justified shortcut
    };
    const auto accentBehind = juce::Colour (accentArgb).withAlpha (0.18f);
    const auto none = juce::Colours::transparentBlack;
    // Two 12 px margins use up a 24 px item entirely and would leave a negative width at 12 px, so
    // both narrow cases expect no text.
    const Case cases[] = {
        { "plain", 200, true, false, false, false, "Copy", "", none, 255, false },
        { "highlighted", 200, true, true, false, false, "Copy", "", accentBehind, 255, false },
        { "inactive", 200, false, false, false, false, "Paste", "", none, 102, false },
        { "inactive highlighted: no highlight", 200, false, true, false, false, "Paste", "", none, 102, false },
        { "ticked, with a sub-menu: neither drawn", 200, true, false, true, true, "Bank", "", none, 255, false },
        { "shortcut", 200, true, false, false, false, "", "Ctrl+C", none, 191, true },
        { "inactive shortcut", 200, false, false, false, false, "", "Ctrl+V", none, 77, true },
        { "24 px wide: no text area", 24, true, false, false, false, "Copy", "Ctrl+C", none, 0, false },
        { "12 px wide", 12, true, false, false, false, "Copy", "Ctrl+C", none, 0, false },
    };
    constexpr int height = 24;

    for (const auto& c : cases)
    {
        const auto image =
            renderWith (c.width, height,
                        [&] (juce::Graphics& g)
                        {
                            // The first false marks an ordinary item rather than a separator. The
                            // null pointers pass no icon and no text colour override, so the
                            // colour has to come from the look.
                            look.drawPopupMenuItem (g, { 0, 0, c.width, height }, false, c.active, c.highlighted,
                                                    c.ticked, c.subMenu, c.text, c.shortcut, nullptr, nullptr);
                        });

        // Translucent colours read back rounded through premultiplication.
        const auto background = image.getPixelAt (c.width - 1, 0);
        EXPECT_TRUE (colourNear (background, c.background, 6)) << c.name;
        EXPECT_EQ (image.getPixelAt (0, height - 1), background) << c.name << ": one flat background";

        // Text lies only inside the 12-px margins, over the item's own background.
        juce::Image text (juce::Image::ARGB, c.width, height, true);
        // The copy starts cleared, so background pixels stay at alpha 0 and inkBounds sees just
        // the text, even over a translucent highlight.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (image.getPixelAt (x, y) != background)
                    text.setPixelAt (x, y, image.getPixelAt (x, y));

        const auto drawn = inkBounds (text);

        if (c.textAlpha == 0)
        {
            EXPECT_TRUE (drawn.isEmpty()) << c.name;
            continue;
        }

        // ASSERT leaves the whole test, so the remaining cases are not run after a failure here;
        // the EXPECT checks let the loop go on.
        ASSERT_FALSE (drawn.isEmpty()) << c.name;
        EXPECT_GE (drawn.getX(), 12) << c.name;
        EXPECT_LE (drawn.getRight(), c.width - 12) << c.name;
        // The 2 px of slack allows for blank space at the edge of a glyph. At width 200, a
        // shortcut must end between 186 and 188, and other text must start between 12 and 14.
        if (c.textOnTheRight)
            EXPECT_GE (drawn.getRight(), c.width - 14) << c.name;
        else
            EXPECT_LE (drawn.getX(), 14) << c.name;

        // Over a highlight, pixels blend text with accent, so strength and colour are compared
        // just where the background is clear.
        if (c.background.isTransparent())
        {
            const auto strongest = mostOpaquePixel (image, image.getBounds());
            EXPECT_NEAR (strongest.getAlpha(), c.textAlpha, 1) << c.name;
            // Alpha was checked above, so it is forced to 255 here to compare the colour channels
            // alone.
            EXPECT_TRUE (colourNear (strongest.withAlpha ((juce::uint8) 255), juce::Colour (textArgb), 3)) << c.name;
        }
    }
}

TEST_F (ContextMenuLookTest, SeparatorIsAFaintLineAcrossTheMiddle)
{
    constexpr int width = 200, height = 9;
    const auto image = renderWith (width, height,
                                   [this] (juce::Graphics& g)
                                   {
                                       // Active, highlighted, a text and a shortcut are all passed
                                       // on purpose: the separator flag has to override them.
                                       look.drawPopupMenuItem (g, { 0, 0, width, height }, true, true, true, false,
                                                               false, "ignored", "Ctrl+X", nullptr, nullptr);
                                   });
    const auto line = juce::Colour (textArgb).withAlpha (0.2f);

    // Exactly the row at half the height, from 8 px in on each side; nothing else. A colour read
    // back at alpha 51 is rounded through premultiplication, hence the tolerance.
    EXPECT_EQ (countPixelsDifferentFrom (image, line, 6, { 8, height / 2, width - 16, 1 }), 0);
    // The line runs from x = 8 to 191 on row 4, which is 184 pixels. An equal total over the image
    // leaves no room for a highlight or text elsewhere.
    EXPECT_EQ (countPixelsDifferentFrom (image, juce::Colours::transparentBlack), width - 16);
}
} // namespace
