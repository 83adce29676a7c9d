#include "engine/modules/Flanger.h"

#include <algorithm>

void Flanger::prepare (double newSampleRate, int newChannels)
{
    sampleRate = newSampleRate;
    channels = std::clamp (newChannels, 1, 2);
    lineLength = kLineMargin + (int) (kLineSeconds * sampleRate);
    lines.assign ((size_t) channels, std::vector<float> ((size_t) std::max (lineLength, 0), 0.0f));
    clear();
}

void Flanger::clear() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);

    writePosition = 0;
    phase = 0.0;
}

void Flanger::process (float* const*, int, int, int) noexcept
{
    // The swept line is not built yet: the signal passes unchanged.
}
