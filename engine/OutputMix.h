#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The processor's last step before the limiter: the dry signal and the engine's wet signal mixed
    by the dry/wet amount, then scaled by the output gain, both smoothed per sample. */
namespace outputMix
{
/** wet[c][i] = ((1 - w) dry[c][i] + w wet[c][i]) g for the numChannels channels, w and g the
    smoothers' next values, one per sample. Worked a run of samples and a channel at a time, with
    the same arithmetic as a sample at a time. Audio thread. */
void apply (float* const* wet, const float* const* dry, int numChannels, int numSamples,
            juce::LinearSmoothedValue<float>& dryWet, juce::LinearSmoothedValue<float>& gain) noexcept;
} // namespace outputMix
