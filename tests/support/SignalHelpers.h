#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Small signal helpers for the tests: fill buffers with known signals and measure them. */
namespace testsignals
{
/** Fills every channel with a sine of the given frequency and amplitude, starting at phase 0. */
void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude);

/** Fills every channel with white noise in -amplitude..amplitude from a seeded generator. */
void fillNoise (juce::AudioBuffer<float>& buffer, float amplitude, juce::int64 seed = 1234);

/** Largest absolute sample over all channels, from start for numSamples (all when negative). */
float peak (const juce::AudioBuffer<float>& buffer, int start = 0, int numSamples = -1);

/** Root mean square of one channel over a range (all samples when numSamples is negative). */
float rms (const juce::AudioBuffer<float>& buffer, int channel, int start = 0, int numSamples = -1);

/** Largest absolute difference between two buffers over their common channels and samples. */
float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);
} // namespace testsignals
