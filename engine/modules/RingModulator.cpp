#include "engine/modules/RingModulator.h"

#include <algorithm>

void RingModulator::prepare (double newSampleRate, int newChannels) noexcept
{
    sampleRate = newSampleRate;
    channels = std::clamp (newChannels, 1, 2);
    phase = 0.0;
}

void RingModulator::process (float* const*, int, int, int) noexcept
{
    // The carrier is not built yet: the signal passes unchanged.
}
