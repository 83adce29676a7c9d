/*
 * Takes the newest frames of an input history and moves them into per-channel buffers, either at
 * once or bit by bit before the ring overwrites them. A capture is described by its origin in the
 * history, its length and the count copied so far; frames below that count are read from the
 * buffers, the rest from the ring. Preparation comes first, then a capture, then one keepAhead per
 * block before reading.
 */
#include "engine/CaptureBuffer.h"

#include "engine/ClampFinite.h"
#include "engine/InputHistory.h"

#include <algorithm>

namespace
{
constexpr double kDefaultSampleRate = 44100.0;
constexpr double kMsToSeconds = 0.001;
} // namespace

void CaptureBuffer::prepare (double newSampleRate, int newChannels, int newCapacity, int maxBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : kDefaultSampleRate;
    capacity = std::max (kMinCapacity, newCapacity);
    channels = std::clamp (newChannels, 1, kMaxChannels);
    maxBlock = std::max (0, maxBlockSize);
    storage = nullptr;

    // One channel at a time: a whole temporary channel would stay behind in the heap's free memory.
    buffers.resize ((size_t) channels);

    for (auto& buffer : buffers)
        buffer.assign ((size_t) capacity, 0.0f);

    release();
}

void CaptureBuffer::prepareShared (double newSampleRate, CaptureBuffer& storageOwner, int maxBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : kDefaultSampleRate;
    capacity = storageOwner.capacity;
    channels = storageOwner.channels;
    maxBlock = std::max (0, maxBlockSize);
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<std::vector<float>>().swap (buffers);
    // If the owner itself borrows buffers, point at their holder, because frameStart follows only
    // one link.
    storage = storageOwner.storage != nullptr ? storageOwner.storage : &storageOwner;
    release();
}

float* CaptureBuffer::frameStart (int channel) noexcept
{
    auto& kept = storage != nullptr ? storage->buffers : buffers;
    return kept[(size_t) std::clamp (channel, 0, channels - 1)].data() + start;
}

const float* CaptureBuffer::frameStart (int channel) const noexcept
{
    const auto& kept = storage != nullptr ? storage->buffers : buffers;
    return kept[(size_t) std::clamp (channel, 0, channels - 1)].data() + start;
}

int CaptureBuffer::captureNewest (const InputHistory& source, int wantedFrames, int minFrames) noexcept
{
    const auto taken = beginCapture (source, wantedFrames, minFrames);

    if (taken > 0)
    {
        // The copy reads from the history, so the pointer is cleared only afterwards; from then on
        // readers use the buffers alone.
        copyUpTo (frames);
        history = nullptr;
    }

    return taken;
}

int CaptureBuffer::beginCapture (const InputHistory& source, int wantedFrames, int minFrames) noexcept
{
    const auto total = source.getTotalWritten();

    if (total == 0 || capacity == 0)
        return 0;

    // The minimum is taken in 64 bits, so a total beyond the int range is cut down before the
    // cast.
    const auto available = (int) std::min<juce::uint64> (total, (juce::uint64) std::min (source.getLength(), capacity));

    if (available <= 0)
        return 0;

    history = &source;
    // The lower bound is capped at available, since std::clamp needs its bounds in order. With 200
    // available and a minimum of 256, 200 frames are taken.
    frames = std::clamp (wantedFrames, std::min (available, minFrames), available);
    copied = 0;
    // With capacity 1000 and 300 frames, the capture fills indices 700 to 999.
    start = capacity - frames;
    origin = total - (juce::uint64) frames;
    takenAt = total;
    ringLength = source.getLength();

    // Copies right away what the very next push could overwrite.
    keepAhead();
    return frames;
}

void CaptureBuffer::keepAhead() noexcept
{
    if (history == nullptr || copied >= frames)
        return;

    const auto written = history->getTotalWritten();

    if (written < takenAt || history->getLength() != ringLength)
    {
        // The history was started again under the capture: the frames not copied yet are gone.
        for (int ch = 0; ch < channels; ++ch)
            std::fill (frameStart (ch) + copied, frameStart (ch) + frames, 0.0f);

        // Counting the silence as copied stops further reads from the restarted ring.
        copied = frames;
        return;
    }

    // Once the next push has brought up to `lead` samples, the ring holds the positions from
    // written + lead - ringLength on; every frame before that must be in the buffers by then.
    const auto lead = (juce::uint64) std::max (maxBlock, history->getLargestPush());
    const auto keptFrom = written + lead;
    const auto firstKept = origin + (juce::uint64) ringLength;
    // Compared before subtracting because the values are unsigned and would wrap. With ring 1000,
    // origin 4200 and lead 100, 5000 written needs no copy (5100 against 5200), while 5200 written
    // needs the first 100 frames.
    const auto mustCopy = keptFrom > firstKept ? keptFrom - firstKept : 0;

    copyUpTo ((int) std::min<juce::uint64> (mustCopy, (juce::uint64) frames));
}

void CaptureBuffer::copyUpTo (int end) noexcept
{
    if (end <= copied)
        return;

    // A frame overwritten before it was copied means more came in between two calls than the
    // lead allows for.
    jassert (history->getTotalWritten() - (origin + (juce::uint64) copied) <= (juce::uint64) ringLength);

    // Only the frames from copied to end are read, so repeated calls never copy a frame twice.
    for (int ch = 0; ch < channels; ++ch)
        history->read (ch, origin + (juce::uint64) copied, end - copied, frameStart (ch) + copied);

    copied = end;
}

void CaptureBuffer::release() noexcept
{
    history = nullptr;
    origin = 0;
    takenAt = 0;
    frames = 0;
    copied = 0;
    start = 0;
    ringLength = 0;
}

CaptureBuffer::Reader CaptureBuffer::getReader (int channel) const noexcept
{
    const auto c = std::clamp (channel, 0, channels - 1);
    Reader reader;
    reader.copied = frameStart (c);
    reader.numCopied = copied;

    // The ring is used only while part of the capture is still uncopied.
    const auto* ring = history != nullptr && copied < frames && ringLength > 0 ? history->getRing (c) : nullptr;

    if (ring == nullptr)
    {
        // Everything there is lies in the buffers.
        reader.numCopied = capacity - start;
        return reader;
    }

    reader.ring = ring;
    reader.ringLength = ringLength;
    // Origin 4700 in a ring of 1000 starts at 700; frame 400 gives 1100, which the reader wraps to
    // 100. One subtraction is enough, as a capture is never longer than the ring.
    reader.ringStart = (int) (origin % (juce::uint64) ringLength);
    return reader;
}

int CaptureBuffer::msToFrames (float ms, float minMs, float maxMs) const noexcept
{
    // The cast drops the fraction: 12.3 ms at 48000 Hz is 590.4, so 590 frames.
    return (int) ((double) clampFinite (ms, minMs, maxMs) * kMsToSeconds * sampleRate);
}

const float* CaptureBuffer::getChannel (int channel) const noexcept
{
    return frameStart (channel);
}
