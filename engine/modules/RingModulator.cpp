/*
 * Multiplies up to two channels by one running sine and blends the product with the input. The
 * settings are read once per call, while the phase is advanced per frame and kept between calls,
 * so consecutive blocks join without a jump in the carrier.
 */
#include "engine/modules/RingModulator.h"

#include "engine/ClampFinite.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kDefaultSampleRate = 48000.0;
constexpr double kTwoPi = juce::MathConstants<double>::twoPi;
constexpr double kQuarterCycle = juce::MathConstants<double>::halfPi;
/** A carrier at the Nyquist rate; anything faster is meaningless and would defeat the phase wrap. */
constexpr double kMaxPhaseIncrement = juce::MathConstants<double>::pi;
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

    for (int i = 0; i < numSamples; ++i)
    {
        auto& x0 = buffers[0][startSample + i];
        // With mix 0.6 the input is scaled by 0.4 + 0.6 sin: 1 at the carrier's peak, -0.2 at its
        // trough.
        x0 = dry * x0 + wet * x0 * (float) std::sin (phase);

        if (numProcessed > 1)
        {
            auto& x1 = buffers[1][startSample + i];
            x1 = dry * x1 + wet * x1 * (float) std::sin (phase + kQuarterCycle);
        }

        phase += increment;

        // One subtraction is enough, because the clamped increment adds at most pi to a phase of
        // at most 2 pi.
        if (phase > kTwoPi)
            phase -= kTwoPi;
    }
}
