#include "engine/modules/PitchShifter.h"

#include <algorithm>

void PitchShifter::prepare (double newSampleRate, int newChannels)
{
    sampleRate = newSampleRate;
    channels = std::min (newChannels, 2);
    window = std::max (kMinWindow, (int) (kWindowSeconds * sampleRate));
    lineLength = 2 * window + kLineMargin;
    lines.assign ((size_t) std::max (channels, 0), std::vector<float> ((size_t) lineLength, 0.0f));
    clear();
}

void PitchShifter::clear() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);

    writePosition = 0;
    delay = 0.0;
    ratio = 1.0;
}

void PitchShifter::process (float* const*, int, int, int) noexcept
{
    // The read heads are not built yet: the signal passes unchanged.
}
