#include "engine/modules/BitCrusher.h"

#include "engine/ClampFinite.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
/** Beyond this magnitude every float is a whole number. */
constexpr float kWhole = 8388608.0f;
/** 2^23: adding it to a magnitude below 2^23 rounds it to a whole number (halves to even). */
constexpr float kRoundingShift = kWhole;

/** v rounded with halves away from zero, for |v| < 2^23 (beyond that v itself is whole, see
    roundHalfAway). */
inline float roundSmallHalfAway (float v) noexcept
{
    const auto a = std::fabs (v);
    const auto nearest = (a + kRoundingShift) - kRoundingShift;
    // a - nearest is exact; at a half rounded down to even the away-from-zero value is one up.
    return std::copysign (nearest + (a - nearest == 0.5f ? 1.0f : 0.0f), v);
}

/** std::round without a call: halves away from zero, not a number and infinities unchanged. */
inline float roundHalfAway (float v) noexcept
{
    return std::fabs (v) < kWhole ? roundSmallHalfAway (v) : v;
}

/** Samples rounded together in a pass of their own. */
constexpr int kChunk = 64;
} // namespace

void BitCrusher::prepare (int newChannels) noexcept
{
    channels = std::clamp (newChannels, 1, 2);
    clear();
}

void BitCrusher::clear() noexcept
{
    countdown = 0;
    held = {};
}

void BitCrusher::configure (float bits, float newHold, float newMix) noexcept
{
    // One bit is the sign, so b bits give 2^(b - 1) steps each side of zero.
    levels = std::exp2 (clampFinite (bits, kMinBits, kMaxBits) - 1.0f);
    // Clamped before the truncation, which is undefined for values beyond int.
    hold = (int) clampFinite (newHold, (float) kMinHold, (float) kMaxHold);
    mix = clampFinite (newMix, 0.0f, 1.0f);
}

void BitCrusher::process (float* const* buffers, int numChannels, int startSample, int numSamples) noexcept
{
    const auto numProcessed = std::min (channels, numChannels);

    if (buffers == nullptr || numProcessed <= 0 || numSamples <= 0)
        return;

    const auto dry = 1.0f - mix;
    const auto wet = mix;
    const auto scale = levels;
    const auto step = 1.0f / levels;

    // A hold of one takes a new value every sample (once an earlier, longer hold has run out):
    // one pass over each channel, and nothing held beyond it.
    if (hold == 1 && countdown <= 0)
    {
        std::array<float, kChunk> rounded;

        for (int c = 0; c < numProcessed; ++c)
        {
            for (int done = 0; done < numSamples; done += kChunk)
            {
                auto* const x = buffers[c] + startSample + done;
                const auto count = std::min (kChunk, numSamples - done);

                // The rounding in a pass of its own, which vectorises.
                for (int i = 0; i < count; ++i)
                    rounded[(size_t) i] = roundSmallHalfAway (scale * x[i]);

                for (int i = 0; i < count; ++i)
                {
                    const auto v = scale * x[i];
                    const auto whole = std::fabs (v) < kWhole ? rounded[(size_t) i] : v;
                    x[i] = wet * (whole * step) + dry * x[i];
                }
            }
        }

        return;
    }

    for (int i = 0; i < numSamples;)
    {
        if (countdown <= 0)
        {
            countdown = hold;

            for (int c = 0; c < numProcessed; ++c)
                held[(size_t) c] = roundHalfAway (scale * buffers[c][startSample + i]) * step;
        }

        // The held values stand until the countdown runs out: one pass over each channel's run.
        const auto run = std::min (countdown, numSamples - i);

        for (int c = 0; c < numProcessed; ++c)
        {
            auto* const x = buffers[c] + startSample + i;
            const auto h = wet * held[(size_t) c];

            for (int n = 0; n < run; ++n)
                x[n] = h + dry * x[n];
        }

        countdown -= run;
        i += run;
    }
}
