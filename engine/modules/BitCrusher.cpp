#include "engine/modules/BitCrusher.h"

#include "engine/ClampFinite.h"

#include <algorithm>
#include <cmath>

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

    for (int i = 0; i < numSamples; ++i)
    {
        if (countdown <= 0)
        {
            countdown = hold;

            // std::round takes halves away from zero.
            for (int c = 0; c < numProcessed; ++c)
                held[(size_t) c] = std::round (levels * buffers[c][startSample + i]) / levels;
        }

        --countdown;

        for (int c = 0; c < numProcessed; ++c)
        {
            auto& x = buffers[c][startSample + i];
            x = mix * held[(size_t) c] + dry * x;
        }
    }
}
