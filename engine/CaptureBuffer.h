#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class InputHistory;

/** The frames a looping player takes from the input history when a gesture starts: one buffer per
    channel, sized once by prepare (the only allocation). Shared by the stutter and divide players.
    Audio thread, apart from prepare.

    A capture started by beginCapture costs the same whatever its length. Its frames stay where
    they are in the history's ring and are read there (through a Reader) until the history is about
    to overwrite them: before that, keepAhead copies them into the buffers, oldest first, as many
    per block as the history takes in (the ring overwrites its oldest frames first, so the copy
    always stays ahead of the writer). A frame reads the same from either place, so the loop sounds
    as if the whole capture had been copied at its start. */
class CaptureBuffer
{
public:
    static constexpr int kMinCapacity = 256;
    static constexpr int kMaxChannels = 2;

    /** Reads the frames of one channel of the capture during one block (after keepAhead, before
        the next push into the history): the copied ones from the buffer, the rest from the ring. */
    struct Reader
    {
        float operator[] (int frame) const noexcept
        {
            if (frame < numCopied)
                return copied[frame];

            auto index = ringStart + frame;

            if (index >= ringLength)
                index -= ringLength;

            return ring[index];
        }

        const float* copied = nullptr;
        int numCopied = 0;
        const float* ring = nullptr;
        int ringLength = 0;
        int ringStart = 0;
    };

    /** Sizes one buffer of capacity frames (at least kMinCapacity) for each of channels (1..2)
        channels and drops any capture. A rate of 0 or less (or not a number) means 44.1 kHz.
        maxBlockSize is the most samples the history may take in between two calls of keepAhead
        (the host's largest block); the history's own largest push counts as well. */
    void prepare (double sampleRate, int channels, int capacity, int maxBlockSize = 0);

    /** As prepare, but keeps the frames in storageOwner's buffers (prepared before, whose
        capacity and channels this one takes) instead of buffers of its own. For a capture that is
        always taken at the same moment as the owner's: a capture ends at the buffers' end, so the
        same history frame lies at the same place in both, and the longer capture holds the other.
        A player that is stopped must not call keepAhead on an older capture. */
    void prepareShared (double sampleRate, CaptureBuffer& storageOwner, int maxBlockSize = 0);

    /** Copies the newest frames of the history, as many as wanted but at least minFrames when the
        history holds that many, and never more than it holds or the buffers hold. Returns the
        number copied; 0 (and the buffers untouched) while the history is empty. */
    int captureNewest (const InputHistory& history, int wantedFrames, int minFrames) noexcept;

    /** Takes the same frames as captureNewest but copies only those the next push could overwrite;
        keepAhead copies the rest as the history moves on. The history must outlive the capture.
        Returns the number of frames taken; 0 (and the capture held so far kept) while the history
        is empty. */
    int beginCapture (const InputHistory& history, int wantedFrames, int minFrames) noexcept;

    /** Copies the frames of the capture that the next push into the history could overwrite, so
        the capture survives it; at most the samples pushed since the last call plus the growth of
        the largest push. Call once per block, before reading. Nothing without a capture. */
    void keepAhead() noexcept;

    /** Drops the capture (its frames read 0 afterwards); the buffers are kept. */
    void release() noexcept;

    /** The reader of a channel of the capture; a channel past the prepared ones reads the last. */
    Reader getReader (int channel) const noexcept;

    /** A time in ms, clamped to minMs..maxMs (not a number counts as minMs), in whole frames at the
        prepared rate. */
    int msToFrames (float ms, float minMs, float maxMs) const noexcept;

    /** The copied frames of a channel (all of a capture by captureNewest, the first getCopied() of
        one begun by beginCapture); a channel past the prepared ones reads the last. Only valid
        after prepare. */
    const float* getChannel (int channel) const noexcept;

    int getCapacity() const noexcept { return capacity; }
    int getNumChannels() const noexcept { return channels; }
    /** Frames of the current capture, and how many of them are in the buffers so far. */
    int getFrames() const noexcept { return frames; }
    int getCopied() const noexcept { return copied; }

private:
    void copyUpTo (int end) noexcept;
    /** Where the capture's first frame of a channel lies. */
    float* frameStart (int channel) noexcept;
    const float* frameStart (int channel) const noexcept;

    std::vector<std::vector<float>> buffers;
    /** The buffers the frames are kept in, when not these own ones (see prepareShared). */
    CaptureBuffer* storage = nullptr;
    /** Index in the buffers of the capture's first frame: the capture ends at the buffers' end. */
    int start = 0;
    const InputHistory* history = nullptr;
    /** History position of the capture's first frame, and the history's count when it was taken. */
    juce::uint64 origin = 0;
    juce::uint64 takenAt = 0;
    double sampleRate = 44100.0;
    int capacity = 0;
    int channels = 0;
    int maxBlock = 0;
    int frames = 0;
    int copied = 0;
    int ringLength = 0;
};
