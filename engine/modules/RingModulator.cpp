#include "engine/modules/RingModulator.h"

#include "engine/ClampFinite.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr double kDefaultSampleRate = 48000.0;
constexpr double kTwoPi = juce::MathConstants<double>::twoPi;
/** A carrier at the Nyquist rate; anything faster is meaningless and would defeat the phase wrap. */
constexpr double kMaxPhaseIncrement = juce::MathConstants<double>::pi;
/** The carrier turns by rotating its sine and cosine one step per sample; every this many samples
    they are taken afresh from the phase, so rounding never builds up. */
constexpr int kCarrierResyncFrames = 256;
/** Samples whose carrier is worked out together, ahead of the signal. */
constexpr int kChunk = 64;
constexpr auto kLanes = LaneOscillator::kLanes;
static_assert (kCarrierResyncFrames % kChunk == 0 && kChunk % (int) kLanes == 0);
} // namespace

void RingModulator::prepare (double newSampleRate, int newChannels) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : kDefaultSampleRate;
    channels = std::clamp (newChannels, 1, 2);
    phase = 0.0;
}

void RingModulator::process (float* const* buffers, int numChannels, int startSample, int numSamples) noexcept
{
    const auto numProcessed = std::min (channels, numChannels);

    if (buffers == nullptr || numProcessed <= 0 || numSamples <= 0)
        return;

    const auto increment = clampFinite (phaseIncrement, 0.0, kMaxPhaseIncrement);
    const auto wet = (float) clampFinite ((double) mix, 0.0, 1.0);
    const auto dry = 1.0f - wet;

    // The carrier turns by rotation, taken afresh from the exact phase every kCarrierResyncFrames.
    oscillator.setIncrement (increment);

    auto* const x0 = buffers[0] + startSample;
    auto* const x1 = numProcessed > 1 ? buffers[1] + startSample : nullptr;
    std::array<float, kChunk> carrierSin, carrierCos;

    for (int done = 0; done < numSamples; done += kCarrierResyncFrames)
    {
        const auto resyncEnd = std::min (numSamples, done + kCarrierResyncFrames);
        // The second channel's carrier, sin (phase + pi / 2), is the cosine.
        oscillator.restart (phase);

        // Chunks and resync stretches are whole numbers of lane groups, so only the last chunk
        // of a call leaves its lanes part way through a group.
        for (int first = done; first < resyncEnd; first += kChunk)
        {
            const auto count = std::min (kChunk, resyncEnd - first);

            oscillator.fill (carrierSin.data(), carrierCos.data(), count);
            auto* const y0 = x0 + first;

            for (int i = 0; i < count; ++i)
                y0[i] = dry * y0[i] + wet * y0[i] * carrierSin[(size_t) i];

            if (x1 != nullptr)
            {
                auto* const y1 = x1 + first;

                for (int i = 0; i < count; ++i)
                    y1[i] = dry * y1[i] + wet * y1[i] * carrierCos[(size_t) i];
            }

            phase += (double) count * increment;

            if (phase > kTwoPi)
                phase = std::fmod (phase, kTwoPi);
        }
    }
}
