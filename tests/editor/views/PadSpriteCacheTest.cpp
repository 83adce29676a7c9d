// The pads of a grid draw their sprites from one shared drawing at their size: what they show must
// be exactly what a pad drawing the sprites itself shows, in every state, after a resize and after
// the sprites were retinted.

#include "editor/views/PadSpriteCache.h"
#include "editor/views/GestureGridView.h"

#include "editor/EditorTestSupport.h"
#include "look/Alt3dLookAndFeel.h"
#include "look/SkinColours.h"
#include "look/ThemePalette.h"

#include <gtest/gtest.h>

using EditorTestSupport::differingPixels;
using EditorTestSupport::snapshot;

namespace
{
/** A grid with the sprite look, and the same look for a pad drawn on its own. */
struct SpriteGrid
{
    SpriteGrid()
    {
        grid.setLookAndFeel (&look);
        grid.setSize (498, 498);
    }

    ~SpriteGrid()
    {
        grid.setLookAndFeel (nullptr);
        look.applySkinColours (nullptr);
    }

    /** Pad i of the grid beside a pad on its own of the same size and flags: their faces. */
    std::pair<juce::Image, juce::Image> faces (int i, bool playing, bool selected, bool queued)
    {
        auto& inGrid = grid.getPad (i);
        inGrid.setPlaying (playing);
        inGrid.setSelected (selected);
        inGrid.setQueued (queued);

        GesturePad alone (processor, i, nullptr);
        alone.setLookAndFeel (&look);
        alone.setSize (inGrid.getWidth(), inGrid.getHeight());
        alone.setPlaying (playing);
        alone.setSelected (selected);
        alone.setQueued (queued);
        auto expected = snapshot (alone);
        alone.setLookAndFeel (nullptr);

        return { snapshot (inGrid), expected };
    }

    /** Paints every pad of the grid once. */
    void paintAllPads()
    {
        for (int i = 0; i < kNumPads; ++i)
            snapshot (grid.getPad (i));
    }

    QuillmoorProcessor processor;
    Alt3dLookAndFeel look { factoryPalette() };
    GestureGridView grid { processor };
};
} // namespace

TEST (PadSpriteCache, GridPadsShowWhatAPadDrawingItsOwnSpritesShows)
{
    struct Case
    {
        const char* name;
        int gridSide; // the grid is resized before the case
        bool retint;  // the pads' sprites are retinted before the case
        bool playing, selected, queued;
    };

    const Case cases[] = {
        { "idle", 498, false, false, false, false },
        { "selected", 498, false, false, true, false },
        { "playing", 498, false, true, false, false },
        { "queued", 498, false, false, false, true },
        { "idle after a resize", 300, false, false, false, false },
        { "playing after a resize", 300, false, true, false, false },
        { "idle after a retint", 300, true, false, false, false },
        { "selected after a retint", 300, true, false, true, false },
    };

    SpriteGrid rig;
    ASSERT_TRUE (rig.look.getPadSprite (false).isValid());
    ASSERT_TRUE (rig.look.getAccentPadSprite().isValid());

    const SkinColours retinted { juce::Colour (0xffff4080), juce::Colour (0xff202020), juce::Colour (0xff303030),
                                 juce::Colour (0xff40c0ff), juce::Colour (0xff808080) };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        if (rig.grid.getWidth() != c.gridSide)
            rig.grid.setSize (c.gridSide, c.gridSide);

        if (c.retint)
            rig.look.applySkinColours (&retinted);

        for (const int pad : { 0, 6, 15 })
        {
            const auto [shown, expected] = rig.faces (pad, c.playing, c.selected, c.queued);
            EXPECT_EQ (differingPixels (shown, expected), 0) << "pad " << pad;
        }
    }
}

TEST (PadSpriteCache, TheGridResamplesEachSpriteOncePerSizeAndTint)
{
    SpriteGrid rig;
    auto& cache = rig.grid.getSpriteCache();

    // One lit pad: the face and the accent sprite are both in use.
    rig.grid.getPad (3).setSelected (true);
    rig.paintAllPads();
    rig.paintAllPads();
    EXPECT_EQ (cache.getNumDrawings(), 2);

    rig.grid.setSize (300, 300);
    rig.paintAllPads();
    EXPECT_EQ (cache.getNumDrawings(), 4);

    const SkinColours retinted { juce::Colour (0xffff4080), juce::Colour (0xff202020), juce::Colour (0xff303030),
                                 juce::Colour (0xff40c0ff), juce::Colour (0xff808080) };
    rig.look.applySkinColours (&retinted);
    rig.paintAllPads();
    rig.paintAllPads();
    EXPECT_EQ (cache.getNumDrawings(), 6);
}
