#include "engine/modules/DividePlayer.h"

#include "engine/InputHistory.h"

#include <algorithm>

namespace
{
constexpr double kDefaultSampleRate = 44100.0;
constexpr double kMsToSeconds = 0.001;
} // namespace

void DividePlayer::prepare (double newSampleRate, int newChannels, int newCapacity)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : kDefaultSampleRate;
    capacity = std::max (kMinCapacity, newCapacity);
    channels = std::clamp (newChannels, 1, 2);
    buffers.assign ((size_t) channels, std::vector<float> ((size_t) capacity, 0.0f));
    active = false;
    readPosition = 0.0;
    length = 0;
}

void DividePlayer::reset() noexcept
{
    active = false;
    length = 0;
    readPosition = 0.0;
}

void DividePlayer::capture (const InputHistory& history, int captureLength, float smoothingMs, double newRate) noexcept
{
    const auto total = history.getTotalWritten();

    if (total == 0 || capacity == 0)
        return;

    const auto available =
        (int) std::min<juce::uint64> (total, (juce::uint64) std::min (history.getLength(), capacity));

    if (available <= 0)
        return;

    const auto frames = std::clamp (captureLength, std::min (available, kMinCapture), available);
    const auto smoothingFrames =
        (int) ((double) std::clamp (smoothingMs, kMinSmoothingMs, kMaxSmoothingMs) * kMsToSeconds * sampleRate);

    length = frames;
    crossfade = std::min (frames / 4, smoothingFrames);

    const auto first = total - (juce::uint64) frames;

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* buffer = buffers[(size_t) ch].data();

        for (int k = 0; k < frames; ++k)
            buffer[k] = history.readSample (ch, first + (juce::uint64) k);
    }

    readPosition = 0.0;
    active = true;
    setRate (newRate);
}

void DividePlayer::setRate (double newRate) noexcept
{
    rate = std::clamp (newRate, kMinRate, kMaxRate);
}

void DividePlayer::render (float* const*, int, int, int) noexcept
{
    // The replay of the capture is not built yet: the signal passes unchanged.
}
