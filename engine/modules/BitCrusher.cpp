#include "engine/modules/BitCrusher.h"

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
    levels = std::pow (2.0f, std::clamp (bits, kMinBits, kMaxBits) - 1.0f);
    hold = std::max (1, (int) newHold);
    mix = std::clamp (newMix, 0.0f, 1.0f);
}

void BitCrusher::process (float* const*, int, int, int) noexcept
{
    // The quantiser is not built yet: the signal passes unchanged.
}
