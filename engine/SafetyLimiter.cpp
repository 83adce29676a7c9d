/*
 * Each sample frame's loudest channel steers one gain shared by all channels, which keeps the
 * balance between them; whatever still exceeds the ceiling is then bent back channel by channel.
 * The gain carries over from block to block, starting at 1 after prepare.
 */
#include "engine/SafetyLimiter.h"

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
    for (int s = 0; s < numSamples; ++s)
    {
        float peak = 0.0f;

        // fmax returns the other operand for a NaN, so a NaN sample cannot enter the gain.
        for (int c = 0; c < numChannels; ++c)
            peak = std::fmax (peak, std::abs (channels[c][s]));

        // A peak of 1.954 gives a target of 0.5.
        const auto target = peak > kCeiling ? kCeiling / peak : 1.0f;
        const auto coefficient = gain > target ? attack : release;
        gain += (target - gain) * coefficient;

        for (int c = 0; c < numChannels; ++c)
        {
            auto y = channels[c][s] * gain;
            const auto magnitude = std::abs (y);

            if (magnitude > kCeiling)
                y = std::copysign (kCeiling + kKneeWidth * std::tanh ((magnitude - kCeiling) / kKneeWidth), y);

            channels[c][s] = y;
        }
    }
}
