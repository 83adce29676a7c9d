#pragma once

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
/** The editor's dark background at twice the design size (2792 x 1500): graphite with a fine
    horizontal grain, lighter at the top and darker in the corners. */
juce::Image paintAdvancedBackground();

/** Width and height of the picture of the "Fluo Full" skin. */
constexpr int kFluoPictureWidth = 1400;
constexpr int kFluoPictureHeight = 900;

/** The picture of the "Fluo Full" skin (opaque RGB, 1400 x 900): a dark graphite field crossed by
    fluorescent green wave lines in a soft green haze, drawn at 55 % over the grey chassis and the
    bays. */
juce::Image paintFluoPicture();
} // namespace artwork
