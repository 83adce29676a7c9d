#include "engine/modules/RingModulator.h"

#include "engine/ClampFinite.h"

#include <juce_core/juce_core.h>

#include <algorithm>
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

    // One step of the rotation: the sine of the next phase is s cos(step) + c sin(step).
    const auto stepSin = std::sin (increment);
    const auto stepCos = std::cos (increment);
    auto* const x0 = buffers[0] + startSample;
    auto* const x1 = numProcessed > 1 ? buffers[1] + startSample : nullptr;

    for (int done = 0; done < numSamples; done += kCarrierResyncFrames)
    {
        const auto end = std::min (numSamples, done + kCarrierResyncFrames);
        // The second channel's carrier, sin (phase + pi / 2), is the cosine.
        auto carrierSin = std::sin (phase);
        auto carrierCos = std::cos (phase);

        for (int i = done; i < end; ++i)
        {
            x0[i] = dry * x0[i] + wet * x0[i] * (float) carrierSin;

            if (x1 != nullptr)
                x1[i] = dry * x1[i] + wet * x1[i] * (float) carrierCos;

            phase += increment;

            if (phase > kTwoPi)
                phase -= kTwoPi;

            const auto nextSin = carrierSin * stepCos + carrierCos * stepSin;
            carrierCos = carrierCos * stepCos - carrierSin * stepSin;
            carrierSin = nextSin;
        }
    }
}
