/*
 * Presses and releases pads of a gesture grid, and paints lone pads into images, to check what
 * reaches the engine and what reaches the pixels. The mouse tests send an event straight to a pad,
 * run one audio block so that the engine takes it from its ring, and then read the active gesture
 * and that block's log. Engine results asserted before runBlock() would still be those of the
 * block before. The paint tests set flags or write the gesture's slot, take a snapshot and compare
 * it with an idle pad, with theme colours or with sprites drawn by hand.
 */
#include "editor/views/GesturePad.h"

#include "editor/views/GestureGridTestRig.h"
#include "look/Alt3dLookAndFeel.h"
#include "look/BrenlowLookAndFeel.h"
#include "look/ThemeColours.h"
#include "look/ThemePalette.h"

#include <gtest/gtest.h>

using namespace EditorTestSupport;

namespace
{
constexpr int kLeft = juce::ModifierKeys::leftButtonModifier;
constexpr int kMiddle = juce::ModifierKeys::middleButtonModifier;
constexpr int kRight = juce::ModifierKeys::rightButtonModifier;

// Only the first half of a click, so that a test can run blocks while the button is held. The
// event goes directly to mouseDown(), at the centre of the pad's own bounds.
void press (juce::Component& pad, int button)
{
    const auto centre = pad.getLocalBounds().toFloat().getCentre();
    pad.mouseDown (mouseEventAt (pad, centre, buttonDown (button)));
}

// The event names the button being let go as still down, because JUCE hands mouseUp() the
// modifiers from just before the release. That is how a pad can tell a right release from a left
// one.
void release (juce::Component& pad, int button)
{
    const auto centre = pad.getLocalBounds().toFloat().getCentre();
    pad.mouseUp (mouseEventAt (pad, centre, buttonDown (button)));
}
} // namespace

//==============================================================================
TEST (GesturePadMouse, LeftAndMiddlePressPlayWhileHeldAndRightPressOnlySelects)
{
    struct Case
    {
        const char* name;
        int button;
        bool plays;
    };

    const Case cases[] = {
        { "left", kLeft, true },
        { "middle", kMiddle, true },
        { "right", kRight, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new rig for each case: the count of menus and the selection would otherwise carry over
        // from the case before.
        GestureGridRig rig;
        constexpr int pad = 5;
        auto& engine = rig.processor.gestureEngine;

        press (rig.grid.getPad (pad), c.button);
        // Checked before any block has run, so the press itself must make the selection, without
        // help from the audio side.
        EXPECT_EQ (rig.selected(), pad);
        rig.runBlock();
        // -1 means that no gesture is active. Pad 5 can be confused neither with that nor with a
        // default of 0.
        EXPECT_EQ (engine.getActiveGesture(), c.plays ? pad : -1);
        EXPECT_EQ (engine.getLastBlockLog().starts, c.plays ? 1 : 0);
        EXPECT_EQ (rig.presenter.menus.size(), c.plays ? 0u : 1u);

        // The release ends a held gesture; a right release sends nothing at all.
        release (rig.grid.getPad (pad), c.button);
        // The log covers one block, so the start counted above is gone from it: a held pad now
        // shows 0 starts and 1 stop.
        rig.runBlock();
        EXPECT_EQ (engine.getActiveGesture(), -1);
        EXPECT_EQ (engine.getLastBlockLog().stops, c.plays ? 1 : 0);
        EXPECT_EQ (engine.getLastBlockLog().starts, 0);
    }
}

TEST (GesturePadMouse, ClickPushesOnePressThenOneRelease)
{
    GestureGridRig rig;
    auto& engine = rig.processor.gestureEngine;

    // Both events wait in the ring for the same block: a press, then its release.
    click (rig.grid.getPad (9));
    rig.runBlock();
    EXPECT_EQ (rig.selected(), 9);
    // One start and one stop would fit either order of handling. With the start handled last, pad
    // 9 would still be active, which the -1 below rules out.
    EXPECT_EQ (engine.getLastBlockLog().starts, 1);
    EXPECT_EQ (engine.getLastBlockLog().stops, 1);
    EXPECT_EQ (engine.getActiveGesture(), -1);
}

TEST (GesturePadMouse, RightReleaseDoesNotEndAHeldGesture)
{
    GestureGridRig rig;
    auto& pad = rig.grid.getPad (3);

    press (pad, kLeft);
    rig.runBlock();
    ASSERT_EQ (rig.processor.gestureEngine.getActiveGesture(), 3);

    release (pad, kRight);
    rig.runBlock();
    EXPECT_EQ (rig.processor.gestureEngine.getActiveGesture(), 3);
}

//==============================================================================
/** A lone pad painted with the product look (flat faces, the embedded typefaces). */
struct PaintedPad
{
    // The default height of 120 is what the row numbers in the paint tests are worked out from.
    explicit PaintedPad (int width, int height = 120)
    {
        pad.setLookAndFeel (&look);
        pad.setSize (width, height);
    }

    // Runs before the members are destroyed, so the pad lets go of the look while both still
    // exist.
    ~PaintedPad() { pad.setLookAndFeel (nullptr); }

    // The order of these members matters: the pad is built from the rig's processor and uses the
    // look, so both come first and outlive it. The pad shows gesture 0, whose slot the text tests
    // write.
    GestureGridRig rig;
    BrenlowLookAndFeel look { factoryPalette() };
    GesturePad pad { rig.processor, 0, nullptr };
};

TEST (GesturePadPaint, FlagsLightTheFaceAndQueuedDrawsAnOutline)
{
    struct Case
    {
        const char* name;
        bool playing, selected, queued;
    };

    const Case cases[] = {
        { "idle", false, false, false },
        { "playing", true, false, false },
        { "selected", false, true, false },
        { "queued", false, false, true },
        { "queued and playing", true, false, true },
    };

    // Inside the face, clear of the text block and the key letter; and the face's top edge.
    const juce::Point<int> facePoint { 8, 110 };
    constexpr int kEdgeRow = 1;

    // Unlit faces are compared with this untouched pad instead of a fixed colour, so the test
    // holds whatever the palette's plain face is.
    PaintedPad idle (120);
    const auto idleImage = snapshot (idle.pad);
    const auto accentFill = themeColours().accentFill;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PaintedPad painted (120);
        painted.pad.setPlaying (c.playing);
        painted.pad.setSelected (c.selected);
        painted.pad.setQueued (c.queued);
        const auto image = snapshot (painted.pad);

        // Playing and selected share one fill. Queued alone does not light the face, but it can
        // come on top of a lit one.
        const auto lit = c.playing || c.selected;
        const auto face = image.getPixelAt (facePoint.x, facePoint.y);

        if (lit)
        {
            EXPECT_EQ (face, accentFill);
        }
        else
        {
            EXPECT_EQ (face, idleImage.getPixelAt (facePoint.x, facePoint.y));
        }

        // Counts the pixels of the edge row that differ from the face expected without an outline,
        // so a lit face does not count as a difference. Columns 10 to 109 leave out the corners.
        int edgeDifferences = 0;

        for (int x = 10; x < 110; ++x)
            if (image.getPixelAt (x, kEdgeRow) != (lit ? accentFill : idleImage.getPixelAt (x, kEdgeRow)))
                ++edgeDifferences;

        if (c.queued)
        {
            // A period of 7 px puts about 57 dash pixels in the 100 columns, so 20 leaves ample
            // room for how the dashes fall.
            EXPECT_GT (edgeDifferences, 20); // dashes of 4 px with gaps of 3 px
        }
        else
        {
            EXPECT_EQ (edgeDifferences, 0);
        }
    }
}

TEST (GesturePadPaint, SpriteLookDrawsItsPadSpritesOverhangingTheBounds)
{
    GestureGridRig rig;
    Alt3dLookAndFeel look (factoryPalette());
    // An invalid sprite would draw nothing into the expected image, and the comparison below would
    // then prove little.
    ASSERT_TRUE (look.getPadSprite (false).isValid());
    ASSERT_TRUE (look.getAccentPadSprite().isValid());

    constexpr int kSize = 120;
    GesturePad pad (rig.processor, 0, nullptr);
    pad.setLookAndFeel (&look);
    pad.setSize (kSize, kSize);

    // The sprites fill the face grown by 4 px: 3 px beyond the bounds on every side.
    const juce::Rectangle<float> spriteArea (-3.0f, -3.0f, kSize + 6.0f, kSize + 6.0f);
    // Builds the reference picture the way the pad should: the plain sprite first, and for a lit
    // pad the accent sprite over it, not in its place. The area is 126 px a side, so the outer 3
    // px are clipped by the image.
    const auto expectedFace = [&] (bool lit)
    {
        juce::Image image (juce::Image::ARGB, kSize, kSize, true);
        juce::Graphics g (image);
        g.drawImage (look.getPadSprite (false), spriteArea, juce::RectanglePlacement::stretchToFit);

        if (lit)
            g.drawImage (look.getAccentPadSprite(), spriteArea, juce::RectanglePlacement::stretchToFit);

        return image;
    };

    // Corners and edges of the face, clear of the text block and the key letter.
    const juce::Point<int> points[] = { { 2, 2 }, { 8, 110 }, { 117, 117 }, { 60, 112 }, { 1, 60 } };

    for (const auto lit : { false, true })
    {
        SCOPED_TRACE (lit ? "lit" : "plain");
        pad.setSelected (lit);
        const auto image = snapshot (pad);
        const auto expected = expectedFace (lit);

        for (const auto& p : points)
            EXPECT_EQ (image.getPixelAt (p.x, p.y), expected.getPixelAt (p.x, p.y)) << p.toString();
    }

    pad.setLookAndFeel (nullptr);
}

TEST (GesturePadPaint, TextShowsOnlyWhenThePadLeavesItAColumn)
{
    // Widths 18, 30 and 120 leave columns of -12, 0 and 90 px: below the limit, exactly on it, and
    // well above it.
    struct Case
    {
        int width;
        bool textShows;
    };

    // The text column is the width less 30 px.
    const Case cases[] = { { 18, false }, { 30, false }, { 120, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        PaintedPad painted (c.width);
        const auto before = snapshot (painted.pad);

        // Another summary line, and a modules line that moves the whole block up.
        auto& slot = painted.rig.processor.gestureBank.slots[0];
        // The values go straight into the slot with no message to the pad; the next snapshot
        // paints from what is stored.
        slot[gv::stutterReverse].store (1.0f);
        slot[gv::gateOn].store (1.0f);
        slot[gv::filterOn].store (1.0f);
        const auto after = snapshot (painted.pad);

        if (c.textShows)
        {
            EXPECT_GT (differingPixels (before, after), 0);
        }
        else
        {
            EXPECT_EQ (differingPixels (before, after), 0);
        }
    }
}

TEST (GesturePadPaint, ModulesLineIsDrawnInTheAccentBelowTheSummary)
{
    PaintedPad painted (200);
    auto& slot = painted.rig.processor.gestureBank.slots[0];

    // Starts from a known state, with stutter as the one module switched on, so that the defaults
    // of the gesture cannot add a modules line.
    for (const auto index : EngineVoice::kModuleSwitches)
        slot[(size_t) index].store (index == gv::stutterOn ? 1.0f : 0.0f);

    // The bracket marks the modules line in the description. Checking for it here and again below
    // makes sure that the two pictures really have two and three lines.
    ASSERT_FALSE (painted.rig.processor.gestureBank.describeGesture (0, 0).contains ("["));
    const auto twoLines = snapshot (painted.pad);

    for (const auto index : { gv::gateOn, gv::filterOn, gv::delayOn, gv::reverbOn })
        slot[(size_t) index].store (1.0f);

    ASSERT_TRUE (painted.rig.processor.gestureBank.describeGesture (0, 0).contains ("["));
    const auto threeLines = snapshot (painted.pad);

    // The 54 px block of three lines starts at (120 - 54) / 2 = 33; its third line is rows 73 to
    // 86, below the two-line block's last row (40 + 40 = 80) for most of its height.
    const auto accent = themeColours().accent;
    int accentPixels = 0;
    int pixelsBelowTwoLineBlock = 0;

    // Starts at row 81, just under the two-line block, so text that merely moved up cannot be
    // counted as the modules line.
    for (int y = 81; y < 87; ++y)
        for (int x = 16; x < 170; ++x)
        {
            const auto before = twoLines.getPixelAt (x, y);
            const auto after = threeLines.getPixelAt (x, y);

            if (before != after)
            {
                ++pixelsBelowTwoLineBlock;

                // Text antialiased over the face: nearer the accent than the face was.
                const auto distance = [] (juce::Colour a, juce::Colour b)
                {
                    // Sum of the differences in red, green and blue, without alpha: (10, 10, 10)
                    // and (20, 10, 0) are 20 apart.
                    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) +
                           std::abs (a.getBlue() - b.getBlue());
                };

                if (distance (after, accent) < distance (before, accent))
                    ++accentPixels;
            }
        }
    // Without this minimum the next check would also pass with no line drawn at all, as 0 equals
    // 0.
    EXPECT_GT (pixelsBelowTwoLineBlock, 10);
    EXPECT_EQ (accentPixels, pixelsBelowTwoLineBlock);
}
