#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Builds the 72 host parameters, in the order of the host's parameter indices. The IDs are the
    product's stable names for automation, the state tree and the gesture values. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** Number of host parameters createParameterLayout builds. */
inline constexpr int kNumParameters = 72;
