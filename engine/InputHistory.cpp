/*
 * Keeps the newest input samples of each channel in rings of equal length and hands them back by
 * absolute position. A push copies the samples first and publishes the new total last; the readers
 * load that total first and work out from it which positions are still held. Ring index and total
 * start at 0 together and advance by the same amounts, so position p lies at p % length.
 */
#include "engine/InputHistory.h"

#include <algorithm>
#include <cstring>

void InputHistory::resize (int newNumChannels, int newLength)
{
    const std::lock_guard<std::mutex> lock (resizeMutex);

    numChannels = std::max (0, newNumChannels);
    length = std::max (0, newLength);
    // One channel at a time: a whole temporary channel would stay behind in the heap's free memory.
    channels.resize ((size_t) numChannels);

    for (auto& channel : channels)
        channel.assign ((size_t) length, 0.0f);

    writeIndex = 0;
    largestPush = 0;
    totalWritten.store (0, std::memory_order_release);
}

void InputHistory::push (const float* const* source, int numSourceChannels, int numSamples) noexcept
{
    if (length == 0 || numSamples <= 0 || numSourceChannels <= 0 || source == nullptr)
        return;

    // A block longer than the ring keeps only its last `length` samples.
    const auto skipped = numSamples > length ? numSamples - length : 0;
    const auto kept = numSamples - skipped;
    // With length 8 and writeIndex 6, a block of 5 puts 2 samples at index 6 and 3 at index 0; a
    // block of 10 skips 2 and starts at index 0.
    const auto start = (int) (((juce::int64) writeIndex + skipped) % length);
    const auto firstRun = std::min (kept, length - start);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto* in = source[std::min (c, numSourceChannels - 1)] + skipped;
        auto* ring = channels[(size_t) c].data();

        std::memcpy (ring + start, in, sizeof (float) * (size_t) firstRun);
        std::memcpy (ring, in + firstRun, sizeof (float) * (size_t) (kept - firstRun));
    }

    // Advances by the whole block, skipped samples included, to stay equal to the total modulo
    // length.
    writeIndex = (int) (((juce::int64) writeIndex + numSamples) % length);
    largestPush = std::max (largestPush, numSamples);
    // The release store comes after the copies, so a reader that acquires this total also sees the
    // samples it counts.
    totalWritten.store (totalWritten.load (std::memory_order_relaxed) + (juce::uint64) numSamples,
                        std::memory_order_release);
}

float InputHistory::readSample (int channel, juce::uint64 position) const noexcept
{
    const auto written = totalWritten.load (std::memory_order_acquire);

    // Testing position >= written first keeps the unsigned subtraction from wrapping.
    if (length == 0 || numChannels == 0 || position >= written || written - position > (juce::uint64) length)
        return 0.0f;

    const auto c = std::clamp (channel, 0, numChannels - 1);
    return channels[(size_t) c][(size_t) (position % (juce::uint64) length)];
}

void InputHistory::read (int channel, juce::uint64 first, int count, float* dest) const noexcept
{
    if (count <= 0 || dest == nullptr)
        return;

    const auto written = totalWritten.load (std::memory_order_acquire);

    // Positions oldest..written - 1 are held; whatever the request reaches outside them is 0.
    const auto oldest = written - std::min<juce::uint64> (written, (juce::uint64) length);
    // With length 8 and 20 written, first 10 and count 12 hold 12..19: two zeros, eight samples,
    // two zeros.
    const auto heldFirst = std::max (first, oldest);
    const auto heldLast = std::min (first + (juce::uint64) count, written);

    if (length == 0 || numChannels == 0 || heldFirst >= heldLast)
    {
        std::fill (dest, dest + count, 0.0f);
        return;
    }

    const auto offset = (int) (heldFirst - first);
    const auto held = (int) (heldLast - heldFirst);
    std::fill (dest, dest + offset, 0.0f);
    std::fill (dest + offset + held, dest + count, 0.0f);

    const auto* ring = channels[(size_t) std::clamp (channel, 0, numChannels - 1)].data();
    const auto start = (int) (heldFirst % (juce::uint64) length);
    const auto firstRun = std::min (held, length - start);

    std::memcpy (dest + offset, ring + start, sizeof (float) * (size_t) firstRun);
    std::memcpy (dest + offset + firstRun, ring, sizeof (float) * (size_t) (held - firstRun));
}

const float* InputHistory::getRing (int channel) const noexcept
{
    if (length == 0 || numChannels == 0)
        return nullptr;

    // Points into the channel's own storage, so fetch it again after a resize.
    return channels[(size_t) std::clamp (channel, 0, numChannels - 1)].data();
}
