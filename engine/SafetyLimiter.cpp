#include "engine/SafetyLimiter.h"

#include <algorithm>
#include <array>
#include <cmath>

float SafetyLimiter::onePoleCoefficient (double timeConstantSamples) noexcept
{
    // Also catches NaN: a NaN coefficient would poison the gain, and with it the output, for good.
    if (! (timeConstantSamples > 1.0))
        return 1.0f;

    return (float) (1.0 - std::exp (-1.0 / timeConstantSamples));
}

void SafetyLimiter::prepare (double sampleRate) noexcept
{
    attack = onePoleCoefficient (kAttackSeconds * sampleRate);
    release = onePoleCoefficient (kReleaseSeconds * sampleRate);
    gain = 1.0f;
}

void SafetyLimiter::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    for (int done = 0; done < numSamples; done += kChunkSamples)
        processChunk (channels, numChannels, done, std::min (kChunkSamples, numSamples - done));
}

void SafetyLimiter::processChunk (float* const* channels, int numChannels, int offset, int numSamples) noexcept
{
    // The gain's one-pole is the only serial part. The loudest channel of each frame, and the gain
    // it asks for, are worked out beforehand for the whole chunk in loops the compiler vectorises,
    // so the division is off the gain's path; the gain then scales each channel in another such
    // loop, and only the rare samples it leaves above the ceiling take the knee.
    std::array<float, kChunkSamples> targets;
    std::fill_n (targets.begin(), numSamples, 0.0f);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* in = channels[c] + offset;

        // A comparison rather than std::fmax, which the compiler cannot vectorise; like fmax, it
        // ignores a NaN sample.
        for (int s = 0; s < numSamples; ++s)
        {
            const auto magnitude = std::abs (in[s]);
            targets[(size_t) s] = magnitude > targets[(size_t) s] ? magnitude : targets[(size_t) s];
        }
    }

    // kCeiling / max (peak, kCeiling) is kCeiling / peak above the ceiling and exactly 1 below.
    // The two steps are separate loops: in one, the compiler would move the division behind a
    // branch and give up vectorising it.
    int framesAboveCeiling = 0;

    for (int s = 0; s < numSamples; ++s)
    {
        const auto peak = targets[(size_t) s];
        framesAboveCeiling += peak > kCeiling ? 1 : 0;
        targets[(size_t) s] = std::max (peak, kCeiling);
    }

    for (int s = 0; s < numSamples; ++s)
        targets[(size_t) s] = kCeiling / targets[(size_t) s];

    // At rest (unity gain, nothing above the ceiling) the gain stays exactly 1 and every sample
    // passes as it is.
    if (framesAboveCeiling == 0 && gain == 1.0f)
        return;

    std::array<float, kChunkSamples> gains;
    auto g = gain;

    for (int s = 0; s < numSamples; ++s)
    {
        const auto target = targets[(size_t) s];
        const auto coefficient = g > target ? attack : release;
        g += (target - g) * coefficient;
        gains[(size_t) s] = g;
    }

    gain = g;

    for (int c = 0; c < numChannels; ++c)
    {
        auto* samples = channels[c] + offset;
        int samplesInKnee = 0;

        for (int s = 0; s < numSamples; ++s)
        {
            const auto y = samples[s] * gains[(size_t) s];
            samplesInKnee += std::abs (y) > kCeiling ? 1 : 0;
            samples[s] = y;
        }

        for (int s = 0; samplesInKnee > 0; ++s)
        {
            if (std::abs (samples[s]) > kCeiling)
            {
                samples[s] = applyKnee (samples[s]);
                --samplesInKnee;
            }
        }
    }
}

float SafetyLimiter::applyKnee (float y) noexcept
{
    const auto magnitude = std::abs (y);

    if (magnitude > kCeiling)
        return std::copysign (kCeiling + kKneeWidth * std::tanh ((magnitude - kCeiling) / kKneeWidth), y);

    return y;
}
