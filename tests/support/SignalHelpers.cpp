/*
 * Fills test buffers sample by sample with a sine or seeded noise, and measures them by peak, RMS
 * or largest difference. The functions share no state and never resize a buffer, so a test sizes
 * its own and may call them in any order.
 */
#include "support/SignalHelpers.h"

#include <cmath>

namespace testsignals
{
void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude)
{
    // The phase is worked out afresh from s in double, so no rounding error builds up along a long
    // buffer.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int s = 0; s < buffer.getNumSamples(); ++s)
            buffer.setSample (c, s, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * s / sampleRate));
}

void fillNoise (juce::AudioBuffer<float>& buffer, float amplitude, juce::int64 seed)
{
    // One generator runs on through all channels, so each gets its own stretch of noise, while the
    // same seed and buffer size repeat it exactly.
    juce::Random random (seed);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int s = 0; s < buffer.getNumSamples(); ++s)
            buffer.setSample (c, s, amplitude * (random.nextFloat() * 2.0f - 1.0f));
}

float peak (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    // With 512 samples and start at 100, a negative numSamples measures the remaining 412.
    const auto count = numSamples < 0 ? buffer.getNumSamples() - start : numSamples;
    float result = 0.0f;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        result = std::fmax (result, buffer.getMagnitude (c, start, count));

    return result;
}

float rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int numSamples)
{
    const auto count = numSamples < 0 ? buffer.getNumSamples() - start : numSamples;
    return buffer.getRMSLevel (channel, start, count);
}

float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Stays 0 when the buffers have no channel or sample in common.
    float result = 0.0f;
    const auto channels = juce::jmin (a.getNumChannels(), b.getNumChannels());
    const auto samples = juce::jmin (a.getNumSamples(), b.getNumSamples());

    for (int c = 0; c < channels; ++c)
        for (int s = 0; s < samples; ++s)
            result = std::fmax (result, std::abs (a.getSample (c, s) - b.getSample (c, s)));

    return result;
}
} // namespace testsignals
