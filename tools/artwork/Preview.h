#pragma once

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
/** A contact sheet of the sprites read back from the images folder, drawn the way the product's
    sprite look draws them: knobs with their value dot or needle at their drawn sizes, fader caps
    on their tracks, pads plain, lit and tinted, keys and the trigger nine-sliced and tinted, the
    switches; on the light chassis, the black chassis and a bay. scale 2 shows a 2x display. */
juce::Image paintPreview (const juce::File& imagesFolder, float scale);

/** The "Fluo Full" picture decoded from its JPEG file and laid at 55 % over the grey chassis and
    four bays of the editor's normal view (half size). */
juce::Image paintSkinPreview (const juce::MemoryBlock& jpeg);
} // namespace artwork
