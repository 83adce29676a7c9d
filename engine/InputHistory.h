#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <vector>

/** The last 12 seconds of the plug-in's input, per channel, in a ring. Samples are addressed by
    an absolute position that counts every sample pushed since the last resize, so readers never
    need to know where the ring wraps.

    resize() runs on the host's preparing thread, push() on the audio thread, readSample(), read()
    and getRing() on the audio thread (voices). A reader on the message thread (the visualiser)
    goes through readOnMessageThread(), which keeps it out of the way of a resize; the audio thread
    never takes that lock, since prepareToPlay never overlaps a block.
*/
class InputHistory
{
public:
    /** Every channel becomes length zeros; the write position and the count go back to 0. */
    void resize (int numChannels, int length);

    /** Appends one block. History channel c takes source channel min (c, numSourceChannels - 1),
        so a mono input fills every channel. A block longer than the ring keeps its last samples. */
    void push (const float* const* source, int numSourceChannels, int numSamples) noexcept;

    /** The sample at an absolute position, or 0 when it is not (or no longer) held. The channel is
        clamped to the channel range. */
    float readSample (int channel, juce::uint64 position) const noexcept;

    /** Copies count samples of a channel from the absolute position first on into dest, each as
        readSample gives it (0 where not held), a run of the ring at a time. */
    void read (int channel, juce::uint64 first, int count, float* dest) const noexcept;

    /** The ring of a channel (clamped to the channel range), for a reader that indexes it in place
        between two pushes: the sample at position p lies at index p % getLength() while it is held.
        nullptr while the history has no channels or no length. */
    const float* getRing (int channel) const noexcept;

    /** The most samples a single push has brought since the last resize. */
    int getLargestPush() const noexcept { return largestPush; }

    int getNumChannels() const noexcept { return numChannels; }
    int getLength() const noexcept { return length; }
    juce::uint64 getTotalWritten() const noexcept { return totalWritten.load (std::memory_order_acquire); }

    /** Calls reader (const InputHistory&) while no resize can run; for message-thread readers. */
    template <typename Reader>
    void readOnMessageThread (Reader&& reader) const
    {
        const std::lock_guard<std::mutex> lock (resizeMutex);
        reader (*this);
    }

private:
    std::vector<std::vector<float>> channels;
    int numChannels = 0;
    int length = 0;
    int writeIndex = 0;
    int largestPush = 0;
    std::atomic<juce::uint64> totalWritten { 0 };
    mutable std::mutex resizeMutex;
};
