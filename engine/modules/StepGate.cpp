#include "engine/modules/StepGate.h"

#include <algorithm>

namespace
{
/** A coefficient in 0..1; one that is not a number (or negative) switches at once. */
float safeCoefficient (float coefficient) noexcept
{
    return coefficient >= 0.0f ? std::min (coefficient, 1.0f) : 1.0f;
}
} // namespace

void StepGate::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    gain = 1.0f;
}

void StepGate::process (float* const* buffers, int numChannels, int startSample, int numSamples,
                        juce::int64 elapsed) noexcept
{
    if (buffers == nullptr)
        return;

    const auto stepSamples = (juce::int64) std::max (1, step);
    // A floor that is not a number closes the step fully.
    const auto closed = floorLevel >= 0.0f ? std::min (floorLevel, 1.0f) : 0.0f;
    const auto rise = safeCoefficient (attackCoefficient);
    const auto fall = safeCoefficient (releaseCoefficient);
    const auto position = std::max<juce::int64> (0, elapsed);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto s = (int) (((position + i) / stepSamples) % kNumSteps);
        const auto goal = (pattern >> s) & 1 ? 1.0f : closed;
        gain += (goal - gain) * (goal > gain ? rise : fall);

        for (int c = 0; c < numChannels; ++c)
            buffers[c][startSample + i] *= gain;
    }
}
