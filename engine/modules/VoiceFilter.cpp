/*
 * Runs a two-state filter per channel, with the cutoff recomputed for every sample. Each frame
 * derives a target from the gesture's progress, glides the smoothed cutoff toward it and turns
 * that into coefficients shared by the channels. The states and the smoothed cutoff persist
 * between calls, so clear is needed to start afresh.
 */
#include "engine/modules/VoiceFilter.h"

#include "engine/ClampFinite.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kDefaultSampleRate = 48000.0;
} // namespace

void VoiceFilter::prepare (double newSampleRate, int newChannels) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : kDefaultSampleRate;
    channels = std::clamp (newChannels, 1, 2);
    clear();
}

void VoiceFilter::clear() noexcept
{
    state1 = {};
    state2 = {};
    smoothedCutoff = -1.0f;
}

void VoiceFilter::process (float* const* buffers, int numChannels, int startSample, int numSamples, double progress,
                           double progressStep) noexcept
{
    const auto numProcessed = std::min (channels, numChannels);

    if (buffers == nullptr || numProcessed <= 0 || numSamples <= 0)
        return;

    // At 48000 Hz the limit is 21600 Hz, which keeps the tangent's argument at 0.45 pi, below its
    // pole at pi / 2.
    const auto limit = kMaxCutoffRatio * sampleRate;
    const auto k = kMaxDamping - kDampingRange * clampFinite ((double) resonance, 0.0, 1.0);
    const auto piOverRate = juce::MathConstants<double>::pi / sampleRate;

    for (int i = 0; i < numSamples; ++i)
    {
        // The sweep is in octaves: cutoff 1200 with sweep 2 gives 2400 Hz at progress 0.5.
        const auto p = clampFinite (progress + (double) i * progressStep, 0.0, 1.0);
        // A sweep or cutoff that is not a number gives a product that is not one, taken as the floor.
        const auto target =
            (float) clampFinite ((double) cutoff * std::exp2 (p * (double) sweep), (double) kMinCutoffHz, limit);
        // Targets are at least 20 Hz, so a negative value can only mean unset. From 1000 toward
        // 2000 Hz the first step is 2 Hz.
        smoothedCutoff =
            smoothedCutoff < 0.0f ? target : smoothedCutoff + (target - smoothedCutoff) * kCutoffGlidePerSample;

        const auto g = std::tan (piOverRate * (double) smoothedCutoff);
        const auto a1 = 1.0 / (1.0 + g * (g + k));
        const auto a2 = g * a1;
        const auto a3 = g * a2;

        for (int c = 0; c < numProcessed; ++c)
        {
            auto& x = buffers[c][startSample + i];
            auto& s1 = state1[(size_t) c];
            auto& s2 = state2[(size_t) c];

            const auto t3 = (double) x - (double) s2;
            const auto t1 = a1 * (double) s1 + a2 * t3;
            const auto t2 = (double) s2 + a2 * (double) s1 + a3 * t3;
            // Both outputs are computed from the old states before either is replaced.
            s1 = (float) (2.0 * t1 - (double) s1);
            s2 = (float) (2.0 * t2 - (double) s2);

            // t1 is the band-pass and t2 the low-pass output; the high-pass is what remains of the
            // input, so x must still hold it here.
            switch (type)
            {
                case lowPass:
                    x = (float) t2;
                    break;
                case highPass:
                    x = (float) ((double) x - k * t1 - t2);
                    break;
                default:
                    x = (float) t1;
                    break;
            }
        }
    }
}
