#include "engine/modules/VoiceFilter.h"

#include <algorithm>

void VoiceFilter::prepare (double newSampleRate, int newChannels) noexcept
{
    sampleRate = newSampleRate;
    channels = std::clamp (newChannels, 1, 2);
    clear();
}

void VoiceFilter::clear() noexcept
{
    state1 = {};
    state2 = {};
    smoothedCutoff = -1.0f;
}

void VoiceFilter::process (float* const*, int, int, int, double, double) noexcept
{
    // The filter is not built yet: the signal passes unchanged.
}
