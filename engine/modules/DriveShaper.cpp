#include "engine/modules/DriveShaper.h"

#include "engine/ClampFinite.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr double kDefaultSampleRate = 48000.0;

/** The make-up gain kMakeUpGains[k] at the drive amount kMakeUpAmounts[k], linear in between. */
constexpr std::array<float, 17> kMakeUpAmounts { 0.0f,  0.05f, 0.10f, 0.15f, 0.20f, 0.25f, 0.30f, 0.35f, 0.40f,
                                                 0.45f, 0.50f, 0.55f, 0.60f, 0.70f, 0.80f, 0.90f, 1.0f };
constexpr std::array<float, 17> kMakeUpGains { 1.0f,     0.92324f, 0.76101f, 0.60963f, 0.50145f, 0.43055f,
                                               0.38433f, 0.35325f, 0.33143f, 0.31544f, 0.3033f,  0.2938f,
                                               0.28622f, 0.27499f, 0.26726f, 0.26178f, 0.25782f };

/** Samples saturated together, ahead of the low-pass. */
constexpr int kChunk = 64;

/** Beyond this the float tanh is 1. */
constexpr float kSaturated = 9.0f;
constexpr float kLog2e = 1.44269504088896341f;
/** ln 2 in two parts, the first short enough (15 bits) that k times it is exact. */
constexpr float kLn2High = 0.693145751953125f;
constexpr float kLn2Low = 1.42860682030941723e-6f;

/** 1.5 x 2^23: adding it rounds a float of magnitude below 2^22 to a whole number, which then
    sits in the low bits of the sum. */
constexpr float kRoundingShift = 12582912.0f;
constexpr std::uint32_t kRoundingShiftBits = 0x4b400000u;

/** tanh x for |x| <= kSaturated (not a number stays so) from e^(-2|x|) - 1, worked out as
    2^k (e^r - 1) + (2^k - 1) with k = round (-2|x| / ln 2), |r| <= ln 2 / 2, and e^r - 1 from
    its series (the first term left out is below 2e-10 of the result), so that the result keeps
    its relative precision near 0 as well as near 1. No branch and no call, so that a loop over
    it vectorises. */
inline float fastTanh (float x) noexcept
{
    const auto z = -2.0f * std::fabs (x);

    const auto shifted = z * kLog2e + kRoundingShift;
    const auto kf = shifted - kRoundingShift;
    std::uint32_t shiftedBits;
    std::memcpy (&shiftedBits, &shifted, sizeof (shiftedBits));
    const auto r = (z - kf * kLn2High) - kf * kLn2Low;

    constexpr float c2 = 1.0f / 2.0f, c3 = 1.0f / 6.0f, c4 = 1.0f / 24.0f, c5 = 1.0f / 120.0f, c6 = 1.0f / 720.0f,
                    c7 = 1.0f / 5040.0f, c8 = 1.0f / 40320.0f;
    const auto r2 = r * r;
    const auto em1 = r + r2 * ((c2 + r * c3) + r2 * ((c4 + r * c5) + r2 * ((c6 + r * c7) + r2 * c8)));

    // 2^k from its exponent bits; k is -26..0, so the biased exponent 101..127.
    const auto scaleBits = (shiftedBits - kRoundingShiftBits + 127u) << 23;
    float scale;
    std::memcpy (&scale, &scaleBits, sizeof (scale));

    const auto expm1 = scale * em1 + (scale - 1.0f);
    return std::copysign (-expm1 / (2.0f + expm1), x);
}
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

    const auto keep = 1.0f - coefficient;
    const auto keepSquared = keep * keep;
    const auto driveGain = makeUp * coefficient;
    // An odd chunk leaves one sample for the low-pass to take alone.
    std::array<std::array<float, kChunk + 1>, 2> driven;

    for (int done = 0; done < numSamples; done += kChunk)
    {
        const auto count = std::min (kChunk, numSamples - done);

        for (int c = 0; c < numProcessed; ++c)
        {
            const auto* const x = buffers[c] + startSample + done;
            auto* const y = driven[(size_t) c].data();

            // Two loops: with the clamp inside, the compiler leaves the tanh unvectorised.
            for (int i = 0; i < count; ++i)
                y[i] = std::min (std::max (x[i] * gain, -kSaturated), kSaturated);

            for (int i = 0; i < count; ++i)
                y[i] = fastTanh (y[i]) * driveGain;

            y[count] = 0.0f;
        }

        // The low-pass s = keep s + coefficient y, two samples a step (the second from the first's
        // state by keep^2), so that the serial chain is one multiply and one add per two samples. The
        // driven values are replaced by the low-pass states.
        for (int c = 0; c < numProcessed; ++c)
        {
            auto* const y = driven[(size_t) c].data();
            auto s = state[(size_t) c];

            for (int i = 0; i < count; i += 2)
            {
                const auto first = y[i];
                const auto pair = keep * first + y[i + 1];
                y[i] = keep * s + first;
                s = keepSquared * s + pair;
                y[i + 1] = s;
            }

            state[(size_t) c] = (count & 1) != 0 ? y[count - 1] : s;
        }

        for (int c = 0; c < numProcessed; ++c)
        {
            auto* const x = buffers[c] + startSample + done;
            const auto* const y = driven[(size_t) c].data();

            for (int i = 0; i < count; ++i)
                x[i] = dry * x[i] + wet * y[i];
        }
    }
}
