#include "engine/modules/DriveShaper.h"

#include <algorithm>

void DriveShaper::prepare (double newSampleRate, int newChannels) noexcept
{
    sampleRate = newSampleRate;
    channels = std::clamp (newChannels, 1, 2);
    clear();
}

void DriveShaper::process (float* const*, int, int, int) noexcept
{
    // The saturator is not built yet: the signal passes unchanged.
}
