/*
 * Saturates audio in place: each sample is multiplied by the pre-gain, bent by tanh, scaled by the
 * make-up gain, smoothed by a one-pole low-pass and blended with its dry value. The settings are
 * read once at the start of process, so a change applies from the next call. Filter memory is kept
 * per channel between calls, which keeps consecutive blocks continuous. The make-up table is not
 * consulted while processing; its result has to be stored in makeUpGain beforehand.
 */
#include "engine/modules/DriveShaper.h"

#include "engine/ClampFinite.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr double kDefaultSampleRate = 48000.0;

/** The make-up gain kMakeUpGains[k] at the drive amount kMakeUpAmounts[k], linear in between. */
constexpr std::array<float, 17> kMakeUpAmounts { 0.0f,  0.05f, 0.10f, 0.15f, 0.20f, 0.25f, 0.30f, 0.35f, 0.40f,
                                                 0.45f, 0.50f, 0.55f, 0.60f, 0.70f, 0.80f, 0.90f, 1.0f };
constexpr std::array<float, 17> kMakeUpGains { 1.0f,     0.92324f, 0.76101f, 0.60963f, 0.50145f, 0.43055f,
                                               0.38433f, 0.35325f, 0.33143f, 0.31544f, 0.3033f,  0.2938f,
                                               0.28622f, 0.27499f, 0.26726f, 0.26178f, 0.25782f };
} // namespace

float DriveShaper::makeUpGainFor (float amount) noexcept
{
    const auto a = clampFinite (amount, 0.0f, 1.0f);
    const auto last = kMakeUpAmounts.size() - 1;
    // The loop stops at k = 15 at the latest, so k + 1 stays a valid index. An amount of 0.12
    // stops at k = 2, between 0.10 and 0.15, and gives 0.76101 - 0.15138 * 0.4, about 0.7005.
    size_t k = 0;

    // The first segment whose upper end is at or above a; a fixed count of steps.
    while (k + 1 < last && a > kMakeUpAmounts[k + 1])
        ++k;

    const auto x0 = kMakeUpAmounts[k];
    const auto x1 = kMakeUpAmounts[k + 1];
    return kMakeUpGains[k] + (kMakeUpGains[k + 1] - kMakeUpGains[k]) * (a - x0) / (x1 - x0);
}

void DriveShaper::prepare (double newSampleRate, int newChannels) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : kDefaultSampleRate;
    channels = std::clamp (newChannels, 1, 2);
    clear();
}

void DriveShaper::process (float* const* buffers, int numChannels, int startSample, int numSamples) noexcept
{
    const auto numProcessed = std::min (channels, numChannels);

    if (buffers == nullptr || numProcessed <= 0 || numSamples <= 0)
        return;

    const auto gain = clampFinite (preGain, kMinPreGain, kMaxPreGain);
    const auto makeUp = clampFinite (makeUpGain, 0.0f, 1.0f);
    const auto wet = clampFinite (mix, 0.0f, 1.0f);
    const auto dry = 1.0f - wet;
    const auto coefficient = clampFinite (toneCoefficient, 0.0f, 1.0f);

    for (int c = 0; c < numProcessed; ++c)
    {
        auto& s = state[(size_t) c];

        for (int i = 0; i < numSamples; ++i)
        {
            auto& x = buffers[c][startSample + i];
            const auto y = std::tanh (x * gain) * makeUp;
            // Moves the state part of the way to the shaped sample: from 0 towards 0.8 with
            // coefficient 0.25 it reaches 0.2. A coefficient of 1 passes y through, and 0 freezes
            // the state.
            s += (y - s) * coefficient;
            x = dry * x + wet * s;
        }
    }
}
