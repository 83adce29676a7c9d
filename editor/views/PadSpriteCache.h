#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The pad sprites as the gesture pads draw them, resampled once for the pads' size. Every pad of
    a grid has the same size and draws the same two sprites (its face and, lit, the accent over
    it), stretched over the same area of its bounds; resampling them for each pad at each paint
    is most of a full repaint of the editor. The cache keeps, for each sprite, the result of that
    drawing over a transparent image of the pad's bounds at the screen's pixel density, and a pad
    only blends it in. A new sprite (a skin retints them), another size or another density draws
    it again. Message thread only. */
class PadSpriteCache
{
public:
    /** Draws sprite stretched over spriteArea into g as a pad of size width x height would: from
        the drawing kept for that sprite, area, size and g's pixel density, made first when there
        is none. */
    void drawSprite (juce::Graphics& g, const juce::Image& sprite, juce::Rectangle<float> spriteArea, int width,
                     int height);

    /** How many times a sprite was resampled since the cache was made (each miss counts one). */
    int getNumDrawings() const noexcept { return drawings; }

private:
    struct Entry
    {
        juce::Image source;
        juce::Rectangle<float> area;
        int width = 0, height = 0;
        int scalePercent = 0;
        juce::Image drawn;
    };

    /** Two sprites are in use at a time: the face and the accent. */
    std::array<Entry, 2> entries;
    size_t nextToReplace = 0;
    int drawings = 0;
};
