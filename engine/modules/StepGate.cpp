#include "engine/modules/StepGate.h"

#include <algorithm>
#include <array>

namespace
{
/** A coefficient in 0..1; one that is not a number (or negative) switches at once. */
float safeCoefficient (float coefficient) noexcept
{
    return coefficient >= 0.0f ? std::min (coefficient, 1.0f) : 1.0f;
}

/** Samples whose gains are worked out together, ahead of the scaling. */
constexpr int kChunk = 64;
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

    // The step and the samples left in it, counted on from here instead of divided out per sample.
    auto stepIndex = (int) ((position / stepSamples) % kNumSteps);
    auto left = stepSamples - position % stepSamples;
    std::array<float, kChunk> gains;

    for (int done = 0; done < numSamples; done += kChunk)
    {
        const auto count = std::min (kChunk, numSamples - done);
        // Whether the gain held still over the whole chunk.
        auto steady = true;

        for (int i = 0; i < count;)
        {
            const auto run = (int) std::min<juce::int64> (left, count - i);
            const auto goal = (pattern >> stepIndex) & 1 ? 1.0f : closed;
            // The gain moves toward the goal without passing it, so one coefficient serves the
            // whole run (at the goal itself either one leaves the gain where it is).
            const auto coefficient = goal > gain ? rise : fall;
            auto n = i;

            for (; n < i + run; ++n)
            {
                const auto next = gain + (goal - gain) * coefficient;

                // A step that no longer moves the gain never will: the rest of the run holds it.
                if (next == gain)
                    break;

                gain = next;
                gains[(size_t) n] = gain;
            }

            steady = steady && n == i;
            std::fill (gains.begin() + n, gains.begin() + i + run, gain);
            i += run;
            left -= run;

            if (left == 0)
            {
                left = stepSamples;
                stepIndex = (stepIndex + 1) % kNumSteps;
            }
        }

        // An open gate that has settled leaves the signal as it is.
        if (steady && gain == 1.0f)
            continue;

        for (int c = 0; c < numChannels; ++c)
        {
            auto* const x = buffers[c] + startSample + done;

            if (steady)
            {
                for (int i = 0; i < count; ++i)
                    x[i] *= gain;
            }
            else
            {
                for (int i = 0; i < count; ++i)
                    x[i] *= gains[(size_t) i];
            }
        }
    }
}
