/*
 * Draws a sprite through a two-entry cache of pre-scaled images. A lookup compares the sprite, its
 * area, the size and the pixel density; a miss renders into the next entry in turn, and hit or
 * miss then ends in the same blit.
 */
#include "editor/views/PadSpriteCache.h"

void PadSpriteCache::drawSprite (juce::Graphics& g, const juce::Image& sprite, juce::Rectangle<float> spriteArea,
                                 int width, int height)
{
    // Unused entries have width 0, so this check also keeps them from matching.
    if (width <= 0 || height <= 0 || ! sprite.isValid())
        return;

    const auto scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto scalePercent = juce::roundToInt (scale * 100.0f);

    const auto matches = [&] (const Entry& e)
    {
        // Images compare by their pixel data: a retinted sprite is a new image.
        return e.source == sprite && e.area == spriteArea && e.width == width && e.height == height &&
               e.scalePercent == scalePercent;
    };

    Entry* entry = nullptr;

    for (auto& candidate : entries)
        if (matches (candidate))
            entry = &candidate;

    if (entry == nullptr)
    {
        // Entries are replaced in turn, not by last use: three sprites drawn in rotation would
        // miss each time.
        entry = &entries[nextToReplace];
        nextToReplace = (nextToReplace + 1) % entries.size();

        entry->source = sprite;
        entry->area = spriteArea;
        entry->width = width;
        entry->height = height;
        entry->scalePercent = scalePercent;
        // A 40 x 30 pad at scale 1.5 gets a 60 x 45 image.
        entry->drawn = juce::Image (juce::Image::ARGB, juce::roundToInt ((float) width * scale),
                                    juce::roundToInt ((float) height * scale), true);

        juce::Graphics drawing (entry->drawn);
        drawing.addTransform (juce::AffineTransform::scale (scale));
        drawing.drawImage (sprite, spriteArea, juce::RectanglePlacement::stretchToFit);
        ++drawings;
    }

    if (scalePercent == 100)
        g.drawImageAt (entry->drawn, 0, 0);
    else
        g.drawImageTransformed (entry->drawn, juce::AffineTransform::scale (1.0f / scale));
}
