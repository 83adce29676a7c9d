#include "engine/modules/TapeStop.h"

#include <algorithm>

void TapeStop::prepare (double newSampleRate, int newChannels)
{
    sampleRate = newSampleRate;
    channels = std::min (newChannels, 2);
    lineLength = (int) (kLineSeconds * sampleRate);
    lines.assign ((size_t) std::max (channels, 0), std::vector<float> ((size_t) std::max (lineLength, 0), 0.0f));
    clear();
}

void TapeStop::clear() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);

    writePosition = 0.0;
    readPosition = 0.0;
}

void TapeStop::process (float* const*, int, int, int, double, double) noexcept
{
    // The slowing read head is not built yet: the signal passes unchanged.
}
