/*
 * Copies the tail of the input history into flat per-channel arrays, so a player can loop over
 * frames that later input does not change. The length is settled first, from what was written,
 * what the history keeps and what fits here, and then each channel is read from the same absolute
 * position.
 */
#include "engine/CaptureBuffer.h"

#include "engine/ClampFinite.h"
#include "engine/InputHistory.h"

#include <algorithm>

namespace
{
constexpr double kDefaultSampleRate = 44100.0;
constexpr double kMsToSeconds = 0.001;
constexpr int kMaxChannels = 2;
} // namespace

void CaptureBuffer::prepare (double newSampleRate, int newChannels, int newCapacity)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : kDefaultSampleRate;
    capacity = std::max (kMinCapacity, newCapacity);
    channels = std::clamp (newChannels, 1, kMaxChannels);
    buffers.assign ((size_t) channels, std::vector<float> ((size_t) capacity, 0.0f));
}

int CaptureBuffer::captureNewest (const InputHistory& history, int wantedFrames, int minFrames) noexcept
{
    const auto total = history.getTotalWritten();

    if (total == 0 || capacity == 0)
        return 0;

    // The minimum is taken in 64 bits, so a long-running total is cut to the capacity before it is
    // narrowed to int.
    const auto available =
        (int) std::min<juce::uint64> (total, (juce::uint64) std::min (history.getLength(), capacity));

    if (available <= 0)
        return 0;

    // Capping minFrames at available keeps the lower bound from passing the upper, which
    // std::clamp requires: with 100 available, 50 wanted and a minimum of 256, it returns 100.
    const auto frames = std::clamp (wantedFrames, std::min (available, minFrames), available);
    const auto first = total - (juce::uint64) frames;

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* buffer = buffers[(size_t) ch].data();

        for (int k = 0; k < frames; ++k)
            buffer[k] = history.readSample (ch, first + (juce::uint64) k);
    }

    return frames;
}

int CaptureBuffer::msToFrames (float ms, float minMs, float maxMs) const noexcept
{
    return (int) ((double) clampFinite (ms, minMs, maxMs) * kMsToSeconds * sampleRate);
}

const float* CaptureBuffer::getChannel (int channel) const noexcept
{
    return buffers[(size_t) std::clamp (channel, 0, channels - 1)].data();
}
