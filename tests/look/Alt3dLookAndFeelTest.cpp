/*
 * Checks the look by drawing widgets off-screen and comparing the pixels with a reference image
 * built from SpriteSet, or by probing single pixels whose colour can be worked out; title-button
 * layout and combo text are checked through bounds and findColour instead. The usual path is a
 * table row, a look built from factoryPalette(), optional calls to applySkinColours and
 * setDarkMode, one drawing call and the comparison. The fixture resets the theme around each test,
 * and some tables reset it again before a row builds its look. A second SpriteSet, tinted through
 * the same applyColours call, supplies the expected sprites, so these tests prove which sprite is
 * chosen and how it is placed, not the tint arithmetic itself.
 */
#include "look/Alt3dLookAndFeel.h"
#include "look/StyleProperties.h"

#include "look/LookTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

namespace
{
using Argb = juce::uint32;
using LookTestSupport::colourNear;
using LookTestSupport::countPixelsDifferentFrom;
using LookTestSupport::renderComponent;
using LookTestSupport::renderWith;
using LookTestSupport::samePixels;

// One step in red and in green away from 0xfffc3c01, the tint that a freshly built look is
// expected to have on its accent pad. The two must not be merged:
// SkinThenNoSkinReTintsAndRestoresTheSprites tells them apart.
constexpr Argb factoryAccentArgb = 0xfffd3d01;
constexpr Argb factoryChassisArgb = 0xff929390;
// Expected window body in dark mode, with or without a skin; a skin's chassis then colours the
// title strip alone.
constexpr Argb darkChassisArgb = 0xff000000;
// Expected combo text in light mode, whatever accent or skin is in use.
constexpr Argb tealArgb = 0xff3f6f68;

// A skin whose five colours all differ from the factory ones; its accent (hue about 168 degrees)
// asks for the green fader caps.
const SkinColours testSkin { juce::Colour (0xff20c0a0), juce::Colour (0xff506070), juce::Colour (0xff203040),
                             juce::Colour (0xff4080ff), juce::Colour (0xffa0a040) };

// Returns a copy of testSkin with another accent, so the fader tests vary the hue while the other
// four colours stay put. applySkinColours takes a pointer, so callers keep the result in a local
// variable.
SkinColours skinWithAccent (Argb accent)
{
    auto skin = testSkin;
    skin.accent = juce::Colour (accent);
    return skin;
}

// Every test starts from the factory theme and puts it back: the theme is shared by the process.
class Alt3dLookTest : public ::testing::Test
{
protected:
    void SetUp() override { themeColours() = ThemeColours(); }
    void TearDown() override { themeColours() = ThemeColours(); }
};

//==============================================================================
// Buttons.

constexpr int buttonWidth = 80;
// The reference and the button under test share this size, because they are compared pixel by
// pixel.
constexpr int buttonHeight = 30;

/** What the look should draw for a button: a sprite nine-sliced over the bounds grown by 4, then
    the overlays over the bounds reduced by 0.5. */
struct KeyDrawing
{
    // Not owned. It points into a SpriteSet or a table row of the calling test, which has to
    // outlive the drawing.
    const juce::Image* sprite;
    // Radius of the overlays only; the sprite brings its own corners.
    float corner;
    juce::Colour dimOverlay; // transparent for none
    float whiteOverlayAlpha; // 0 for none
};

// Builds the expected button picture without going through the look's button code. For 80 by 30
// the sprite fills (-4, -4, 88, 38), so its outer 4 pixels fall outside the image, and the
// overlays fill (0.5, 0.5, 79, 29). Changing one of these numbers in the look means changing it
// here too.
juce::Image drawKeyReference (const KeyDrawing& d)
{
    return renderWith (buttonWidth, buttonHeight,
                       [&] (juce::Graphics& g)
                       {
                           const juce::Rectangle<float> bounds (0.0f, 0.0f, buttonWidth, buttonHeight);
                           SpriteDrawing::drawNineSlice (g, *d.sprite, bounds.expanded (4.0f), 28, 14.0f);
                           const auto overlay = bounds.reduced (0.5f);

                           // The dim colour goes on before the white. Both are translucent, so the
                           // order shows in the result when a row has both, as "dim pressed" does.
                           if (! d.dimOverlay.isTransparent())
                           {
                               g.setColour (d.dimOverlay);
                               g.fillRoundedRectangle (overlay, d.corner);
                           }

                           if (d.whiteOverlayAlpha > 0.0f)
                           {
                               g.setColour (juce::Colours::white.withAlpha (d.whiteOverlayAlpha));
                               g.fillRoundedRectangle (overlay, d.corner);
                           }
                       });
}

// Calls the look directly, with highlighted and down as plain arguments, so the button's own mouse
// state need not be set. Toggle state and style properties do come from the button and have to be
// set before the call. The red background colour appears in no reference, so a look that painted
// with it would fail the comparison.
juce::Image drawButtonWithLook (Alt3dLookAndFeel& look, juce::Button& button, bool highlighted = false,
                                bool down = false)
{
    button.setSize (buttonWidth, buttonHeight);
    return renderWith (buttonWidth, buttonHeight,
                       [&] (juce::Graphics& g)
                       { look.drawButtonBackground (g, button, juce::Colours::red, highlighted, down); });
}

// Which style properties a test button gets. moduleAndHeader exists to show which of the two wins
// when both are set.
enum class Flag
{
    none,
    dim,
    module,
    header,
    moduleAndHeader
};

// A null styleValue leaves the style property unset, which is not the same as setting it to an
// empty string. Flags that are not asked for are left unset too, and nothing is cleared, so a
// button should be used for one case only.
void setFlags (juce::Button& button, Flag flag, const char* styleValue)
{
    if (styleValue != nullptr)
        button.getProperties().set (StyleProperties::style, styleValue);
    if (flag == Flag::dim)
        button.getProperties().set (StyleProperties::dim, true);
    if (flag == Flag::module || flag == Flag::moduleAndHeader)
        button.getProperties().set (StyleProperties::moduleButton, true);
    if (flag == Flag::header || flag == Flag::moduleAndHeader)
        button.getProperties().set (StyleProperties::headerButton, true);
}

TEST_F (Alt3dLookTest, EachButtonKindDrawsItsSpriteAndOverlays)
{
    struct Case
    {
        const char* name;
        const char* styleValue;
        Flag flag;
        bool on, dark, skin, highlighted, down;
        // A pointer to member lets the table name a sprite before the row's SpriteSet exists. It
        // is resolved later against a set that may have been tinted, so one entry serves rows with
        // and without a skin.
        juce::Image SpriteSet::*sprite;
        float corner;
        // Only says whether the overlay is there; its colour follows the accent in force for the
        // row.
        bool dimOverlay;
        float whiteOverlayAlpha;
    };

    // The rows also fix the order of precedence. A button that is on takes accentKey whatever its
    // kind, yet a dim one keeps its overlay. The pressed rows pass both highlighted and down and
    // expect white at 0.1, so the pressed overlay replaces the 0.05 highlight and does not add to
    // it. A dark module key falls back to pad only while no skin is applied.
    const Case cases[] = {
        { "plain", nullptr, Flag::none, false, false, false, false, false, &SpriteSet::key, 2.0f, false, 0.0f },
        { "plain on", nullptr, Flag::none, true, false, false, false, false, &SpriteSet::accentKey, 2.0f, false, 0.0f },
        { "trigger off", "trigger", Flag::none, false, false, false, false, false, &SpriteSet::trigger, 5.0f, false,
          0.0f },
        { "trigger on", "trigger", Flag::none, true, false, false, false, false, &SpriteSet::accentKey, 5.0f, false,
          0.0f },
        { "style other than exactly trigger is plain", "Trigger", Flag::none, false, false, false, false, false,
          &SpriteSet::key, 2.0f, false, 0.0f },
        { "trigger down", "trigger", Flag::none, false, false, false, true, true, &SpriteSet::trigger, 5.0f, false,
          0.1f },
        { "plain highlighted", nullptr, Flag::none, false, false, false, true, false, &SpriteSet::key, 2.0f, false,
          0.05f },
        { "dim", nullptr, Flag::dim, false, false, false, false, false, &SpriteSet::keyLit, 2.0f, true, 0.0f },
        { "dim on keeps the overlay", nullptr, Flag::dim, true, false, false, false, false, &SpriteSet::accentKey, 2.0f,
          true, 0.0f },
        { "dim pressed", nullptr, Flag::dim, false, false, false, true, true, &SpriteSet::keyLit, 2.0f, true, 0.1f },
        { "module light", nullptr, Flag::module, false, false, false, false, false, &SpriteSet::modulesKey, 2.0f, false,
          0.0f },
        { "module dark without skin", nullptr, Flag::module, false, true, false, false, false, &SpriteSet::pad, 2.0f,
          false, 0.0f },
        { "module dark with skin", nullptr, Flag::module, false, true, true, false, false, &SpriteSet::modulesKey, 2.0f,
          false, 0.0f },
        { "module on", nullptr, Flag::module, true, true, false, false, false, &SpriteSet::accentKey, 2.0f, false,
          0.0f },
        { "header", nullptr, Flag::header, false, false, false, false, false, &SpriteSet::bayKey, 2.0f, false, 0.0f },
        { "header with skin", nullptr, Flag::header, false, true, true, false, false, &SpriteSet::bayKey, 2.0f, false,
          0.0f },
        { "module wins over header", nullptr, Flag::moduleAndHeader, false, false, false, false, false,
          &SpriteSet::modulesKey, 2.0f, false, 0.0f },
    };

    for (const auto& c : cases)
    {
        // SetUp runs once per test, not once per row, so the shared theme is put back here before
        // the next look is built.
        themeColours() = ThemeColours();
        Alt3dLookAndFeel look (factoryPalette());
        // Gets the same applyColours call as the look's skin below. Without a skin it stays as
        // loaded.
        SpriteSet expected;
        auto dimColour = juce::Colour (factoryAccentArgb);

        if (c.skin)
        {
            look.applySkinColours (&testSkin);
            expected.applyColours (&testSkin, testSkin.accent);
            dimColour = testSkin.accent;
        }

        // Called for light rows as well, so that no row depends on the mode a look starts in.
        look.setDarkMode (c.dark);

        juce::TextButton button;
        setFlags (button, c.flag, c.styleValue);
        button.setToggleState (c.on, juce::dontSendNotification);

        const auto drawn = drawButtonWithLook (look, button, c.highlighted, c.down);
        // The overlay is the accent at 45 percent opacity. Transparent black is how KeyDrawing
        // spells "no overlay".
        const auto overlay = c.dimOverlay ? dimColour.withAlpha (0.45f) : juce::Colours::transparentBlack;
        const auto reference = drawKeyReference ({ &(expected.*(c.sprite)), c.corner, overlay, c.whiteOverlayAlpha });

        EXPECT_TRUE (samePixels (drawn, reference)) << c.name;
        // Two blank images would also count as equal, so this makes sure that something was drawn.
        EXPECT_GT (countPixelsDifferentFrom (drawn, juce::Colours::transparentBlack), 0) << c.name;

        // The plain key with the same overlays must look different, or the case proves nothing.
        if (c.sprite != &SpriteSet::key)
        {
            const auto plain = drawKeyReference ({ &expected.key, c.corner, overlay, c.whiteOverlayAlpha });
            EXPECT_FALSE (samePixels (drawn, plain)) << c.name;
        }
    }
}

//==============================================================================
// Faders.

juce::Image drawFader (Alt3dLookAndFeel& look, float pos)
{
    // The slider only accompanies the call: its value is not set, because pos is already an x
    // coordinate in pixels on a track from 10 to 190. The height of 40 puts the centre row at 20,
    // which capMismatch and the fill test rely on.
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setSize (200, 40);
    return renderWith (
        200, 40,
        [&] (juce::Graphics& g)
        { look.drawLinearSlider (g, 10, 0, 180, 40, pos, 10.0f, 190.0f, juce::Slider::LinearHorizontal, slider); });
}

/** Pixels where the sprite, drawn as the cap at pos, is fully opaque and the fader differs from it
    (first), and the number of such opaque pixels (second). */
std::pair<int, int> capMismatch (const juce::Image& fader, const juce::Image& cap, float pos)
{
    // The cap is scaled to 34 pixels high with its proportions kept: an image of 100 by 200 would
    // come out 17 wide. It is centred on pos and on row 20, so it spans rows 3 to 36.
    const auto capWidth = static_cast<float> (cap.getWidth()) * 34.0f / static_cast<float> (cap.getHeight());
    // Drawn on its own, so that the alpha of this image tells where the cap covers the fader
    // completely.
    const auto alone = renderWith (fader.getWidth(), fader.getHeight(),
                                   [&] (juce::Graphics& g) {
                                       g.drawImage (cap, { pos - capWidth / 2.0f, 20.0f - 17.0f, capWidth, 34.0f },
                                                    juce::RectanglePlacement::centred);
                                   });

    int opaque = 0, different = 0;

    for (int y = 0; y < fader.getHeight(); ++y)
        for (int x = 0; x < fader.getWidth(); ++x)
        {
            const auto p = alone.getPixelAt (x, y);

            // Where the cap is translucent the track shines through, so those pixels differ even
            // under the right cap and cannot be compared.
            if (p.getAlpha() != 0xff)
                continue;

            ++opaque;
            if (fader.getPixelAt (x, y) != p)
                ++different;
        }

    return { different, opaque };
}

TEST_F (Alt3dLookTest, FaderCapFollowsTheSkinAccentHueAndTheMode)
{
    // removed means applied first and then taken off with a null pointer, which must leave no
    // trace of the green cap.
    enum class Skin
    {
        none,
        applied,
        removed
    };

    struct Case
    {
        const char* name;
        Skin skin;
        // Rows without a skin put 0 here. A skin is still built from it, but it is not handed to
        // the look.
        Argb accent;
        bool dark;
        juce::Image SpriteSet::*cap;
    };

    // Green caps are expected strictly between hue 60 and hue 200. The rows sit close to both
    // limits: 0xfffbff00 has a hue of 60 * (2 - 251 / 255), about 60.9, and 0xff00abff has 240 -
    // 60 * 171 / 255, about 199.8, while 0xffffff00 and 0xff00aaff lie on 60 and 200 and stay
    // plain. The mode then picks the light or the dark cap of the pair.
    const Case cases[] = {
        { "no skin, light", Skin::none, 0, false, &SpriteSet::faderCapLight },
        { "no skin, dark", Skin::none, 0, true, &SpriteSet::faderCapDark },
        { "hue 60 is plain", Skin::applied, 0xffffff00, false, &SpriteSet::faderCapLight },
        { "hue just above 60 is green", Skin::applied, 0xfffbff00, false, &SpriteSet::faderCapLightGreen },
        { "hue just above 60 is green, dark", Skin::applied, 0xfffbff00, true, &SpriteSet::faderCapDarkGreen },
        { "hue 130 is green", Skin::applied, 0xff00ff2a, true, &SpriteSet::faderCapDarkGreen },
        { "hue just below 200 is green", Skin::applied, 0xff00abff, false, &SpriteSet::faderCapLightGreen },
        { "hue 200 is plain", Skin::applied, 0xff00aaff, true, &SpriteSet::faderCapDark },
        { "red accent is plain", Skin::applied, 0xffff2000, false, &SpriteSet::faderCapLight },
        { "green skin removed is plain", Skin::removed, 0xff00ff2a, false, &SpriteSet::faderCapLight },
    };

    // Left untinted for the skinned rows as well: a skin swaps one cap image for another and does
    // not recolour it.
    const SpriteSet sprites;
    // Each row is compared with all four caps, so it passes only if the expected cap matches and
    // the other three do not.
    juce::Image SpriteSet::*const allCaps[] = { &SpriteSet::faderCapLight, &SpriteSet::faderCapDark,
                                                &SpriteSet::faderCapLightGreen, &SpriteSet::faderCapDarkGreen };
    constexpr float pos = 90.0f;

    for (const auto& c : cases)
    {
        themeColours() = ThemeColours();
        Alt3dLookAndFeel look (factoryPalette());
        const auto skin = skinWithAccent (c.accent);

        if (c.skin != Skin::none)
            look.applySkinColours (&skin);
        // Runs after the call above, so a removed row goes through both steps.
        if (c.skin == Skin::removed)
            look.applySkinColours (nullptr);

        // The mode comes after the skin here, so the cap has to follow a mode change made while a
        // skin is already active.
        look.setDarkMode (c.dark);
        const auto fader = drawFader (look, pos);

        for (const auto cap : allCaps)
        {
            const auto [different, opaque] = capMismatch (fader, sprites.*cap, pos);
            // A cap with no opaque pixels would give 0 differences out of 0 and pass for nothing.
            // Being an ASSERT, it ends the whole test and not just this row.
            ASSERT_GT (opaque, 200) << c.name;

            if (cap == c.cap)
                EXPECT_EQ (different, 0) << c.name << " (hue " << skin.accent.getHue() * 360.0f << ")";
            else
                EXPECT_GT (different, 0) << c.name << ": matches another cap too";
        }
    }
}

// The track runs from 10 to 190 and the cap is centred at 150. Column 40 is therefore well inside
// the filled part, and column 175 is clear of the cap as long as that is less than 50 pixels wide.
TEST_F (Alt3dLookTest, FaderFillRunsFromTheTrackStartToThePosition)
{
    Alt3dLookAndFeel look (factoryPalette());
    const auto fader = drawFader (look, 150.0f);

    // Left of the cap, on the centre row: the factory accent fill (both gradient ends are the
    // accent). Right of the cap: the dark track.
    EXPECT_TRUE (colourNear (fader.getPixelAt (40, 20), juce::Colour (factoryAccentArgb)));
    EXPECT_TRUE (colourNear (fader.getPixelAt (175, 20), juce::Colour (0xff13161b), 3));
}

//==============================================================================
// Knobs.

constexpr int knobSize = 200;

// Calls the look directly and passes the position as a proportion, so the slider's range and value
// play no part. The slider does matter for its properties, which the caller sets beforehand to
// pick the knob variant.
juce::Image drawKnob (Alt3dLookAndFeel& look, juce::Slider& slider)
{
    slider.setSize (knobSize, knobSize);
    // Half-way between -2.4 and 2.4 rad: the pointer is straight up, so the knob's lower half shows
    // the sprite alone.
    return renderWith (knobSize, knobSize,
                       [&] (juce::Graphics& g)
                       { look.drawRotarySlider (g, 0, 0, knobSize, knobSize, 0.5f, -2.4f, 2.4f, slider); });
}

/** Pixels of the knob's lower half where the sprite, drawn alone into a centred square of the
    given side, is fully opaque but the knob differs from it; and the number of such pixels. */
std::pair<int, int> knobMismatch (const juce::Image& knob, const juce::Image& sprite, float side)
{
    // Works like capMismatch: the sprite is drawn alone, and its fully opaque pixels mark where
    // the knob must show exactly the same colour.
    const auto centre = static_cast<float> (knobSize) / 2.0f;
    const auto alone =
        renderWith (knobSize, knobSize,
                    [&] (juce::Graphics& g) {
                        g.drawImage (sprite, juce::Rectangle<float> (side, side).withCentre ({ centre, centre }));
                    });

    int opaque = 0, different = 0;

    // Starts at row 102, just under the centre, because the pointer lies above it and would count
    // as a difference there.
    for (int y = knobSize / 2 + 2; y < knobSize; ++y)
        for (int x = 0; x < knobSize; ++x)
        {
            const auto p = alone.getPixelAt (x, y);

            if (p.getAlpha() != 0xff)
                continue;

            ++opaque;
            if (knob.getPixelAt (x, y) != p)
                ++different;
        }

    return { different, opaque };
}

TEST_F (Alt3dLookTest, RotaryVariantsDrawTheirSpriteAndPointer)
{
    // The knob takes 92 percent of the component: a diameter of 184 and a radius of 92 pixels. The
    // sprite sides and probe radii in the table are fractions of these two.
    constexpr float diameter = 0.92f * knobSize;
    constexpr float radius = diameter / 2.0f;

    struct Case
    {
        const char* name;
        bool moduleKnob, flatBody, dark;
        juce::Image SpriteSet::*sprite;
        // Comes to 171.12 for module knobs, about 141.0 for flat bodies and about 170.64 for the
        // other two. A wrong side shifts the scaled pixels and makes the comparison fail even with
        // the right sprite.
        float spriteSide;        // px
        float accentProbeRadius; // px above the centre where the pointer or dot is pure accent
    };

    // Three sprites serve four kinds of knob: needle is shared by module and flat knobs at
    // different sizes, so spriteSide is what separates those rows. The mode matters only when
    // neither property is set, where it chooses between knob and knobPhoto.
    const Case cases[] = {
        { "module knob", true, false, false, &SpriteSet::needle, 0.93f * diameter, 0.5f * radius },
        { "module knob, dark", true, false, true, &SpriteSet::needle, 0.93f * diameter, 0.5f * radius },
        { "module knob wins over flat body", true, true, false, &SpriteSet::needle, 0.93f * diameter, 0.5f * radius },
        { "flat body", false, true, false, &SpriteSet::needle, 0.97f * 0.79f * diameter, 0.3f * radius },
        { "flat body, dark", false, true, true, &SpriteSet::needle, 0.97f * 0.79f * diameter, 0.3f * radius },
        { "body, light", false, false, false, &SpriteSet::knob, 0.79f * diameter / 0.8518519f, 0.51f * radius },
        { "photo body, dark", false, false, true, &SpriteSet::knobPhoto, 0.79f * diameter / 0.8518519f,
          0.51f * radius },
    };

    const SpriteSet sprites;
    // The other two bodies are drawn at the row's own size, so a mismatch comes from the picture
    // and not from the scale.
    juce::Image SpriteSet::*const allBodies[] = { &SpriteSet::needle, &SpriteSet::knob, &SpriteSet::knobPhoto };

    for (const auto& c : cases)
    {
        Alt3dLookAndFeel look (factoryPalette());
        look.setDarkMode (c.dark);

        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        // Both properties are written even when false, so a property that is present but false has
        // to count as off.
        slider.getProperties().set (StyleProperties::moduleKnob, c.moduleKnob);
        slider.getProperties().set (StyleProperties::flatBody, c.flatBody);
        const auto knob = drawKnob (look, slider);

        for (const auto body : allBodies)
        {
            const auto [different, opaque] = knobMismatch (knob, sprites.*body, c.spriteSide);
            // Keeps an empty or nearly empty sprite from matching simply because nothing was
            // compared.
            ASSERT_GT (opaque, 1000) << c.name;

            if (body == c.sprite)
                EXPECT_EQ (different, 0) << c.name;
            else
                EXPECT_GT (different, 0) << c.name << ": matches another sprite too";
        }

        // The pointer (or the value dot) is drawn in palette entry 1 straight above the centre.
        const auto probeY = juce::roundToInt (knobSize / 2.0f - c.accentProbeRadius - 0.5f);
        // The extra 0.5 in probeY turns a distance into a pixel row, since the centre of row n
        // lies at n + 0.5. For a flat body the dot is 0.3 * 92 = 27.6 above the centre, and 100 -
        // 27.6 - 0.5 = 71.9 gives row 72, whose centre is 27.5 above it.
        EXPECT_TRUE (colourNear (knob.getPixelAt (knobSize / 2, probeY), juce::Colour (factoryAccentArgb))) << c.name;
    }
}

//==============================================================================
// Switch toggles.

TEST_F (Alt3dLookTest, ToggleDrawsTheSwitchSpriteAndTheLitBarAndThumbWhenOn)
{
    constexpr int width = 100, height = 24;
    // The vertical centre, 12. The height is even, so the integer division loses nothing.
    constexpr float cy = height / 2;
    constexpr float ledGlowRight = 13.0f;

    struct Case
    {
        const char* name;
        bool on, led;
        const char* text;
        float x;      // left of the switch
        // Without an LED this is 0 + 21 + 6 = 27. With one, the switch starts at 14.5 and the sum
        // of 41.5 is rounded up to 42.
        int textLeft; // first column of the text area: 6 px right of the 21-px switch
    };
    const Case cases[] = {
        { "off", false, false, "", 0.0f, 27 },
        { "on, with text", true, false, "LIMIT", 0.0f, 27 },
        { "off with LED", false, true, "", 14.5f, 42 },
        { "on with LED and text", true, true, "LIMIT", 14.5f, 42 },
    };

    const SpriteSet sprites;

    for (const auto& c : cases)
    {
        Alt3dLookAndFeel look (factoryPalette());
        juce::ToggleButton toggle (c.text);
        toggle.getProperties().set (StyleProperties::led, c.led);
        toggle.setToggleState (c.on, juce::dontSendNotification);

        const auto drawn = renderComponent (toggle, look, width, height);

        // The sprite is 27 pixels wide for a 21-pixel switch, leaving a margin of 3 on either
        // side. Without an LED it therefore starts at x = -3, and its left margin is cut off by
        // the component's edge.
        const juce::Rectangle<float> spriteArea (c.x - 3.0f, cy - 8.5f, 27.0f, 17.0f);
        const auto reference = renderWith (width, height,
                                           [&] (juce::Graphics& g)
                                           { g.drawImage (c.on ? sprites.switchOn : sprites.switchOff, spriteArea); });

        // The bar and the thumb have fractional edges, so their outermost pixels blend with the
        // sprite beneath. The checks below allow for that in two ways: a tolerance of one pixel
        // around them, and solid colour only in fully covered columns.
        const juce::Rectangle<float> bar (c.x + 2.0f, cy - 3.0f, 6.7562f, 6.0f);
        const juce::Rectangle<float> thumb (c.x + 10.7562f, cy - 3.9281f, 9.7314f, 7.8562f);
        // Clipped to the image, because the sprite sticks out on the left when there is no LED;
        // columns 0 to 23 and rows 3 to 20 remain in that case.
        const auto spritePixels = spriteArea.getSmallestIntegerContainer().getIntersection ({ width, height });

        // Over the sprite, only the bar and the thumb of an "on" switch may change pixels.
        int changed = 0;
        for (int y = spritePixels.getY(); y < spritePixels.getBottom(); ++y)
            for (int x = spritePixels.getX(); x < spritePixels.getRight(); ++x)
            {
                // Tests the centre of the pixel against the two areas, each grown by a pixel to
                // take in their antialiased edges.
                const auto inOverlay = bar.expanded (1.0f).contains ((float) x + 0.5f, (float) y + 0.5f) ||
                                       thumb.expanded (1.0f).contains ((float) x + 0.5f, (float) y + 0.5f);

                // The LED's glow (13 px wide from the bounds' left) reaches over the sprite's shadow margin.
                const auto inLedGlow = c.led && (float) x < ledGlowRight;

                // An "off" switch gets no allowance for the bar and thumb, so drawing either of
                // them there counts as a change. With an LED the sprite area begins at column 11,
                // and the glow excuses columns 11 and 12.
                if ((! c.on || ! inOverlay) && ! inLedGlow && drawn.getPixelAt (x, y) != reference.getPixelAt (x, y))
                    ++changed;
            }

        EXPECT_EQ (changed, 0) << c.name;

        if (c.on)
        {
            // Every pixel column that the bar or the thumb covers fully, on the centre row.
            struct Overlay
            {
                juce::Rectangle<float> area;
                Argb colour;
            };
            // Rounds the left edge up and the right edge down to skip partly covered columns. With
            // the switch at 0 the bar runs from 2 to 8.7562, which leaves columns 2 to 7, and the
            // thumb from 10.7562 to 20.4876, which leaves 11 to 19. Row 12 lies well inside both
            // vertically.
            for (const auto& o : { Overlay { bar, factoryAccentArgb }, Overlay { thumb, 0xff717274 } })
                for (auto x = (int) std::ceil (o.area.getX()); x < (int) std::floor (o.area.getRight()); ++x)
                    EXPECT_TRUE (colourNear (drawn.getPixelAt (x, (int) cy), juce::Colour (o.colour), 1))
                        << c.name << ", column " << x;
        }

        // Between the sprite's right edge and the text area nothing is drawn; the text, when there
        // is some, starts in its area in the toggle text colour.
        const auto spriteRight = juce::roundToInt (spriteArea.getRight());
        // Without an LED the sprite ends at 24 and the text starts at 27, so the gap is columns 24
        // to 26.
        const juce::Rectangle<int> gap (spriteRight, 0, c.textLeft - spriteRight, height);
        const juce::Rectangle<int> textArea (c.textLeft, 0, width - c.textLeft, height);
        EXPECT_EQ (countPixelsDifferentFrom (drawn, juce::Colours::transparentBlack, 0, gap), 0) << c.name;

        // With no text the whole area has to stay clear, and there is no colour left to check.
        if (*c.text == 0)
        {
            EXPECT_EQ (countPixelsDifferentFrom (drawn, juce::Colours::transparentBlack, 0, textArea), 0) << c.name;
            continue;
        }

        EXPECT_GT (countPixelsDifferentFrom (drawn, juce::Colours::transparentBlack, 0, textArea), 20) << c.name;
        // Glyph edges are antialiased and mostly translucent, so the most opaque pixel comes
        // closest to the real text colour. The tolerance of 6 below allows for a pixel that is
        // still not quite solid.
        auto strongest = juce::Colours::transparentBlack;
        for (int y = 0; y < height; ++y)
            for (int x = textArea.getX(); x < width; ++x)
                if (drawn.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                    strongest = drawn.getPixelAt (x, y);
        EXPECT_TRUE (colourNear (strongest, juce::Colour (0xff9d9e9b), 6)) << c.name;
    }
}

//==============================================================================
// Colour operations.

TEST_F (Alt3dLookTest, ComboTextColourFollowsTheModeAndTheAccent)
{
    enum class Action
    {
        construct,
        light,
        dark,
        factoryAccent,
        skin,
        noSkin
    };

    struct Step
    {
        const char* name;
        Action action;
        Argb expected;
    };

    // One look goes through all the steps in turn, so an expectation depends on the steps before
    // it: "dark mode with a skin" relies on the skin set three steps earlier. Adding or moving a
    // step can change what later ones should expect.
    const Step steps[] = {
        { "constructed: the base scheme's accent", Action::construct, factoryAccentArgb },
        { "light mode: teal", Action::light, tealArgb },
        { "dark mode: accent", Action::dark, factoryAccentArgb },
        { "factory accent in dark mode", Action::factoryAccent, factoryAccentArgb },
        { "skin in dark mode: the skin accent", Action::skin, testSkin.accent.getARGB() },
        { "light mode with a skin: teal", Action::light, tealArgb },
        { "factory accent while a skin is active keeps teal", Action::factoryAccent, tealArgb },
        { "dark mode with a skin: the skin accent", Action::dark, testSkin.accent.getARGB() },
        { "skin removed in dark mode: the factory accent", Action::noSkin, factoryAccentArgb },
        { "light mode again", Action::light, tealArgb },
        { "skin in light mode: teal", Action::skin, tealArgb },
        { "factory accent in light mode after a skin is removed", Action::noSkin, tealArgb },
    };

    Alt3dLookAndFeel look (factoryPalette());

    for (const auto& step : steps)
    {
        switch (step.action)
        {
            case Action::construct:
                break;
            case Action::light:
                look.setDarkMode (false);
                break;
            case Action::dark:
                look.setDarkMode (true);
                break;
            case Action::factoryAccent:
                // Must not override a skin: the dark step that follows this call still expects the
                // skin's accent.
                look.applyFactoryAccent();
                break;
            case Action::skin:
                look.applySkinColours (&testSkin);
                break;
            case Action::noSkin:
                // Removes the skin first, because the factory accent has no effect while one is
                // active.
                look.applySkinColours (nullptr);
                look.applyFactoryAccent();
                break;
        }

        // Reads the look's own colour table, so no combo box is needed.
        EXPECT_EQ (look.findColour (juce::ComboBox::textColourId).getARGB(), step.expected) << step.name;
    }

    // The last mode change in the table was to light; the skin steps after it must not have
    // altered the mode.
    EXPECT_FALSE (look.isDarkMode());
}

TEST_F (Alt3dLookTest, SkinThenNoSkinReTintsAndRestoresTheSprites)
{
    Alt3dLookAndFeel look (factoryPalette());
    // Stays untouched as the picture of a look without a skin, both before a skin is applied and
    // after it is removed.
    const SpriteSet loaded;
    SpriteSet skinned;
    // Tinted once up front with the arguments the skin phase stands for, so the look's sprites can
    // be compared with it directly.
    skinned.applyColours (&testSkin, testSkin.accent);

    enum class Action
    {
        none,
        skin,
        factoryAccent,
        noSkin
    };

    struct Phase
    {
        const char* name;
        Action action;
        // Points at one of the two sets above. Its address is also compared further down to tell
        // whether a skin is active in the phase.
        const SpriteSet* expected;
        juce::Colour accent;
    };

    // The phases run in order on one look. The accent pad starts with the slightly different start
    // tint and moves to the factory accent at the first applyFactoryAccent. After "no skin" it is
    // the factory accent again, not the start tint.
    const Phase phases[] = {
        { "constructed: the start tint", Action::none, &loaded, juce::Colour (0xfffc3c01) },
        { "factory accent", Action::factoryAccent, &loaded, juce::Colour (factoryAccentArgb) },
        { "skin", Action::skin, &skinned, testSkin.accent },
        // The factory accent while the skin is active changes nothing.
        { "factory accent under the skin", Action::factoryAccent, &skinned, testSkin.accent },
        { "no skin", Action::noSkin, &loaded, juce::Colour (factoryAccentArgb) },
    };

    for (const auto& phase : phases)
    {
        switch (phase.action)
        {
            case Action::none:
                break;
            case Action::factoryAccent:
                look.applyFactoryAccent();
                break;
            case Action::skin:
                look.applySkinColours (&testSkin);
                break;
            case Action::noSkin:
                // Unlike the combo test, this removes the skin without calling applyFactoryAccent,
                // so removal alone has to bring back both the sprites and the factory accent.
                look.applySkinColours (nullptr);
                break;
        }

        const auto& e = *phase.expected;
        EXPECT_TRUE (samePixels (look.getPadSprite (false), e.pad)) << phase.name;
        EXPECT_TRUE (samePixels (look.getPadSprite (true), e.padSelected)) << phase.name;
        // The expected accent pad is tinted from padOriginal and not from pad, which the skin
        // recolours.
        EXPECT_TRUE (samePixels (look.getAccentPadSprite(), Alt3dLookAndFeel::tintSprite (e.padOriginal, phase.accent)))
            << phase.name;

        // The lit, module, bay and accent keys are seen through the buttons that draw them.
        struct KeyCase
        {
            Flag flag;
            bool on;
            // A juce::Image is a reference-counted handle, so holding it by value does not copy
            // the pixels. The row has to live as long as the reference drawing that points at it.
            juce::Image sprite;
            bool dimOverlay;
        };
        // The mode is not set in this test, and the module row expects modulesKey in all phases,
        // so a new look has to start in light mode; in dark mode without a skin that button would
        // take pad. The last row is the accent key: key tinted with the phase's accent, which
        // makes the start tint visible on a button too.
        const KeyCase keys[] = {
            { Flag::dim, false, e.keyLit, true },
            { Flag::module, false, e.modulesKey, false },
            { Flag::header, false, e.bayKey, false },
            { Flag::none, true, Alt3dLookAndFeel::tintSprite (e.key, phase.accent), false },
        };
        // The dim overlay is palette entry 1: the factory accent whenever no skin is active.
        const auto overlayAccent = phase.expected == &skinned ? testSkin.accent : juce::Colour (factoryAccentArgb);

        for (const auto& k : keys)
        {
            // A new button for each row, as setFlags does not clear properties left by an earlier
            // one.
            juce::TextButton button;
            setFlags (button, k.flag, nullptr);
            button.setToggleState (k.on, juce::dontSendNotification);
            const auto overlay = k.dimOverlay ? overlayAccent.withAlpha (0.45f) : juce::Colours::transparentBlack;
            const auto reference = drawKeyReference ({ &k.sprite, 2.0f, overlay, 0.0f });
            EXPECT_TRUE (samePixels (drawButtonWithLook (look, button), reference))
                << phase.name << ", flag " << static_cast<int> (k.flag) << (k.on ? ", on" : "");
        }
    }

    // Without a skin the pads are the loaded images themselves, not tinted copies.
    EXPECT_FALSE (samePixels (skinned.pad, loaded.pad));
    // If the skin left this key as loaded, the phases with and without a skin would expect the
    // same picture and could not be told apart.
    EXPECT_FALSE (samePixels (skinned.modulesKey, loaded.modulesKey));
}

//==============================================================================
// Window frame.

TEST_F (Alt3dLookTest, WindowBackgroundAndTitleStripColours)
{
    constexpr int width = 300, height = 200;
    const juce::BorderSize<int> border (3);
    // Comes to 29, so the strip covers rows 0 to 28 and the body starts at row 29.
    constexpr int stripHeight = 3 + 26; // border top + the framework's title-bar height

    enum class Skin
    {
        none,
        applied,
        removed
    };

    struct Case
    {
        const char* name;
        bool documentWindow, dark;
        Skin skin;
        // The strip keeps the chassis colour in both modes, while the body turns black in dark
        // mode. In light mode the two are the same and no edge is visible.
        Argb strip, body;
    };

    const auto skinChassis = testSkin.chassis.getARGB();
    const Case cases[] = {
        { "light", true, false, Skin::none, factoryChassisArgb, factoryChassisArgb },
        { "dark", true, true, Skin::none, factoryChassisArgb, darkChassisArgb },
        { "light with skin", true, false, Skin::applied, skinChassis, skinChassis },
        { "dark with skin", true, true, Skin::applied, skinChassis, darkChassisArgb },
        { "skin removed", true, true, Skin::removed, factoryChassisArgb, darkChassisArgb },
        // A window without a title bar has only the border's strip.
        { "plain window, dark", false, true, Skin::applied, skinChassis, darkChassisArgb },
    };

    for (const auto& c : cases)
    {
        themeColours() = ThemeColours();
        Alt3dLookAndFeel look (factoryPalette());
        // Here the mode is set before the skin, the other way round from the button and fader
        // tests, so a skin also has to work on a look that is already dark.
        look.setDarkMode (c.dark);

        if (c.skin != Skin::none)
            look.applySkinColours (&testSkin);
        if (c.skin == Skin::removed)
            look.applySkinColours (nullptr);

        std::unique_ptr<juce::ResizableWindow> window;
        // Passing false keeps the window off the desktop, so the test needs no display. The red is
        // the window's own background colour, which must not show up in the drawing.
        if (c.documentWindow)
            window = std::make_unique<juce::DocumentWindow> ("frame", juce::Colours::red,
                                                             juce::DocumentWindow::allButtons, false);
        else
            window = std::make_unique<juce::ResizableWindow> ("frame", false);
        window->setSize (width, height);

        const auto drawn = renderWith (width, height,
                                       [&] (juce::Graphics& g)
                                       { look.fillResizableWindowBackground (g, width, height, border, *window); });

        // Without a title bar the strip is just the border's 3 rows.
        const auto stripBottom = c.documentWindow ? stripHeight : border.getTop();

        EXPECT_TRUE (colourNear (drawn.getPixelAt (width / 2, 0), juce::Colour (c.strip), 0)) << c.name;
        // The last row of the strip; together with the first row of the body below, it pins the
        // edge to the exact pixel.
        EXPECT_TRUE (colourNear (drawn.getPixelAt (width / 2, stripBottom - 1), juce::Colour (c.strip), 0)) << c.name;
        EXPECT_TRUE (colourNear (drawn.getPixelAt (width / 2, stripBottom), juce::Colour (c.body), 0)) << c.name;
        EXPECT_TRUE (colourNear (drawn.getPixelAt (width / 2, height / 2), juce::Colour (c.body), 0)) << c.name;
        // Column 2 lies within the 3-pixel border, so the body colour has to reach across the side
        // border too.
        EXPECT_TRUE (colourNear (drawn.getPixelAt (2, height / 2), juce::Colour (c.body), 0)) << c.name;

        // All four corners are rounded by 10 pixels: the outermost pixels stay (nearly) clear. A
        // strip only 3 pixels high cannot round by more than half its height, so it may leave a
        // sliver in its top corners.
        for (const auto& corner : { juce::Point<int> (0, 0), juce::Point<int> (width - 1, 0),
                                    juce::Point<int> (0, height - 1), juce::Point<int> (width - 1, height - 1) })
            EXPECT_LE (drawn.getPixelAt (corner.x, corner.y).getAlpha(), c.documentWindow ? 0 : 8) << c.name;
    }
}

TEST_F (Alt3dLookTest, WindowBorderAndTitleBarDrawNothing)
{
    constexpr int width = 300, height = 200;
    Alt3dLookAndFeel look (factoryPalette());
    look.applySkinColours (&testSkin);
    juce::DocumentWindow window ("frame", juce::Colours::red, juce::DocumentWindow::allButtons, false);
    window.setSize (width, height);

    // An opaque, unusual colour shows up anything painted over it, dark or light.
    const auto background = juce::Colour (0xff102030);
    const juce::Image icon (juce::Image::ARGB, 16, 16, true);
    const auto drawn = renderWith (
        width, height,
        [&] (juce::Graphics& g)
        {
            look.drawResizableWindowBorder (g, width, height, juce::BorderSize<int> (4), window);
            // Called once as an active window with an icon and once as an inactive one without, so
            // neither path may paint.
            look.drawDocumentWindowTitleBar (window, g, width, 26, 40, 200, &icon, true);
            look.drawDocumentWindowTitleBar (window, g, width, 26, 40, 200, nullptr, false);
        },
        background);

    EXPECT_EQ (countPixelsDifferentFrom (drawn, background), 0);
}

TEST_F (Alt3dLookTest, TitleButtonsSitOnTheRightFromTheCloseButton)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> titleBar;
        bool minimise, maximise, close, onLeft;
        juce::Rectangle<int> expectedMinimise, expectedMaximise, expectedClose;
    };

    // A place no layout would produce. Buttons that are not passed in have to be found there
    // afterwards.
    const juce::Rectangle<int> untouched (-100, -100, 1, 1);
    // Buttons are squares as high as the bar, and the rightmost one ends 4 pixels before the bar's
    // right edge: 1 + 300 - 26 - 4 = 271, or 10 + 200 - 20 - 4 = 186 for the smaller bar. The
    // others follow leftwards without gaps in the order close, maximise, minimise. A missing
    // button leaves no hole; without close, maximise moves to 271.
    const Case cases[] = {
        { "all three",
          { 1, 1, 300, 26 },
          true,
          true,
          true,
          false,
          { 219, 1, 26, 26 },
          { 245, 1, 26, 26 },
          { 271, 1, 26, 26 } },
        { "on-left flag ignored",
          { 1, 1, 300, 26 },
          true,
          true,
          true,
          true,
          { 219, 1, 26, 26 },
          { 245, 1, 26, 26 },
          { 271, 1, 26, 26 } },
        { "no maximise",
          { 1, 1, 300, 26 },
          true,
          false,
          true,
          false,
          { 245, 1, 26, 26 },
          untouched,
          { 271, 1, 26, 26 } },
        { "no close", { 1, 1, 300, 26 }, true, true, false, true, { 245, 1, 26, 26 }, { 271, 1, 26, 26 }, untouched },
        { "close only, other bar",
          { 10, 5, 200, 20 },
          false,
          false,
          true,
          false,
          untouched,
          untouched,
          { 186, 5, 20, 20 } },
    };

    Alt3dLookAndFeel look (factoryPalette());
    juce::DocumentWindow window ("frame", juce::Colours::red, juce::DocumentWindow::allButtons, false);

    for (const auto& c : cases)
    {
        // The caller owns the buttons that createDocumentWindowButton returns. All three are made
        // for each row, but those the row leaves out are passed as null.
        const std::unique_ptr<juce::Button> minimise (
            look.createDocumentWindowButton (juce::DocumentWindow::minimiseButton));
        const std::unique_ptr<juce::Button> maximise (
            look.createDocumentWindowButton (juce::DocumentWindow::maximiseButton));
        const std::unique_ptr<juce::Button> close (look.createDocumentWindowButton (juce::DocumentWindow::closeButton));

        for (auto* b : { minimise.get(), maximise.get(), close.get() })
            b->setBounds (untouched);

        look.positionDocumentWindowButtons (window, c.titleBar.getX(), c.titleBar.getY(), c.titleBar.getWidth(),
                                            c.titleBar.getHeight(), c.minimise ? minimise.get() : nullptr,
                                            c.maximise ? maximise.get() : nullptr, c.close ? close.get() : nullptr,
                                            c.onLeft);

        EXPECT_EQ (minimise->getBounds(), c.expectedMinimise) << c.name;
        EXPECT_EQ (maximise->getBounds(), c.expectedMaximise) << c.name;
        EXPECT_EQ (close->getBounds(), c.expectedClose) << c.name;
    }
}

// Goes through a real DocumentWindow instead of calling the look by hand, to show that the window
// picks up both the look's buttons and its layout.
TEST_F (Alt3dLookTest, DocumentWindowTakesItsTitleButtonsFromTheLook)
{
    Alt3dLookAndFeel look (factoryPalette());
    juce::DocumentWindow window ("frame", juce::Colours::red,
                                 juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);
    // Changing the look makes the window create its title buttons anew, so button pointers fetched
    // before this call would be stale.
    window.setLookAndFeel (&look);
    window.setSize (400, 300);

    // Border 1 and title bar 26: the bar spans (1, 1, 398, 26).
    ASSERT_NE (window.getCloseButton(), nullptr);
    ASSERT_NE (window.getMinimiseButton(), nullptr);
    // The window was not asked for a maximise button, so there is none and the minimise button
    // sits right beside close.
    EXPECT_EQ (window.getMaximiseButton(), nullptr);
    EXPECT_TRUE (window.getCloseButton()->getName().isEmpty());
    // The same rule as in the layout test: 1 + 398 - 26 - 4 = 369, with minimise 26 further left
    // at 343.
    EXPECT_EQ (window.getCloseButton()->getBounds(), juce::Rectangle<int> (369, 1, 26, 26));
    EXPECT_EQ (window.getMinimiseButton()->getBounds(), juce::Rectangle<int> (343, 1, 26, 26));

    // Detaches the window while the look is still alive.
    window.setLookAndFeel (nullptr);
}

TEST_F (Alt3dLookTest, FrameButtonSymbolColourAndShape)
{
    // An odd size puts the centre on a pixel centre, so the 1.4-pixel dash covers one pixel row
    // fully; r = 0.2 * 27 = 5.4.
    constexpr int size = 27;
    // The centre is at 13.5. Pixel (16, 13) lies 3 to its right on the same row, so it is on a
    // dash and off a diagonal cross; (16, 16) lies 3 right and 3 down, so it is on the cross and
    // off the dash. Both are within the 5.4 reach of the symbol.
    const juce::Point<int> onDash (16, 13), onDiagonal (16, 16);
    constexpr Argb silver = 0xffb9bec5, darkSymbol = 0xff3d3d3d;

    enum class Skin
    {
        none,
        darkChassis,
        lightChassis,
        darkRemoved,
        blueChassis
    };

    struct Case
    {
        const char* name;
        int kind;
        Skin skin;
        juce::Button::ButtonState state;
        Argb symbol;
        // Opacity depends on the button state alone: 0.7 at rest, 0.95 under the mouse and 1.0
        // when pressed.
        float alpha;
    };

    // The symbol is dark on a light chassis and silver on a dark one. The removed row has to
    // return to the dark symbol, because the factory chassis counts as light.
    const Case cases[] = {
        { "close, factory chassis", juce::DocumentWindow::closeButton, Skin::none, juce::Button::buttonNormal,
          darkSymbol, 0.7f },
        { "minimise, highlighted", juce::DocumentWindow::minimiseButton, Skin::none, juce::Button::buttonOver,
          darkSymbol, 0.95f },
        { "maximise, dark skin chassis, down", juce::DocumentWindow::maximiseButton, Skin::darkChassis,
          juce::Button::buttonDown, silver, 1.0f },
        { "close, dark skin chassis", juce::DocumentWindow::closeButton, Skin::darkChassis, juce::Button::buttonNormal,
          silver, 0.7f },
        { "close, light skin chassis", juce::DocumentWindow::closeButton, Skin::lightChassis,
          juce::Button::buttonNormal, darkSymbol, 0.7f },
        // Full brightness, but blue looks dark: the perceived brightness decides.
        { "close, blue skin chassis", juce::DocumentWindow::closeButton, Skin::blueChassis, juce::Button::buttonNormal,
          silver, 0.7f },
        { "minimise, dark skin removed", juce::DocumentWindow::minimiseButton, Skin::darkRemoved,
          juce::Button::buttonNormal, darkSymbol, 0.7f },
    };

    for (const auto& c : cases)
    {
        themeColours() = ThemeColours();
        Alt3dLookAndFeel look (factoryPalette());
        auto skin = testSkin;
        // The last value, a dark chassis, also serves the darkRemoved row, which applies it and
        // then takes it off. For Skin::none the result goes unused.
        skin.chassis = juce::Colour (c.skin == Skin::lightChassis  ? 0xffd8d8c8
                                     : c.skin == Skin::blueChassis ? 0xff0000ff
                                                                   : 0xff202830);

        if (c.skin != Skin::none)
            look.applySkinColours (&skin);
        if (c.skin == Skin::darkRemoved)
            look.applySkinColours (nullptr);

        const std::unique_ptr<juce::Button> button (look.createDocumentWindowButton (c.kind));
        ASSERT_NE (button, nullptr) << c.name;
        EXPECT_TRUE (button->getName().isEmpty()) << c.name;
        // Set before rendering, as the opacity is read from the button's state when it is painted.
        button->setState (c.state);

        const auto drawn = renderComponent (*button, look, size, size);
        const auto expected = juce::Colour (c.symbol).withAlpha (c.alpha);
        const auto cross = c.kind == juce::DocumentWindow::closeButton;
        // Each symbol is probed where it must be and where only the other one would be, so
        // swapping the two shapes fails both checks. Maximise is probed like minimise, on the
        // horizontal dash.
        const auto onSymbol = cross ? onDiagonal : onDash;
        const auto offSymbol = cross ? onDash : onDiagonal;

        EXPECT_TRUE (colourNear (drawn.getPixelAt (onSymbol.x, onSymbol.y), expected, 3)) << c.name;
        EXPECT_EQ (drawn.getPixelAt (offSymbol.x, offSymbol.y).getAlpha(), 0) << c.name;
        // Nothing but the symbol: the button has no background of its own.
        EXPECT_EQ (drawn.getPixelAt (2, 2).getAlpha(), 0) << c.name;
    }
}
} // namespace
