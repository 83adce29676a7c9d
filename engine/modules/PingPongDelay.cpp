#include "engine/modules/PingPongDelay.h"

#include <algorithm>

void PingPongDelay::prepare (double newSampleRate, int newChannels)
{
    sampleRate = newSampleRate;
    channels = std::clamp (newChannels, 1, 2);
    lineLength = (int) (kLineSeconds * sampleRate);
    lines.assign ((size_t) channels, std::vector<float> ((size_t) std::max (lineLength, 0), 0.0f));
    clear();
}

void PingPongDelay::clear() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);

    writePosition = 0;
    lowPassState = {};
}

void PingPongDelay::process (const float* const*, float* const*, int, int, int) noexcept
{
    // The echoes are not built yet: nothing is added to the output.
}
