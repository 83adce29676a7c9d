#pragma once

#include <vector>

class InputHistory;

/** The frames a looping player copies out of the input history when a gesture starts: one buffer
    per channel, sized once by prepare (the only allocation), filled with the newest frames of the
    history by captureNewest. Shared by the stutter and divide players. Audio thread, apart from
    prepare. */
class CaptureBuffer
{
public:
    static constexpr int kMinCapacity = 256;

    /** Sizes one buffer of capacity frames (at least kMinCapacity) for each of channels (1..2)
        channels. A rate of 0 or less (or not a number) means 44.1 kHz. */
    void prepare (double sampleRate, int channels, int capacity);

    /** Copies the newest frames of the history, as many as wanted but at least minFrames when the
        history holds that many, and never more than it holds or the buffers hold. Returns the
        number copied; 0 (and the buffers untouched) while the history is empty. */
    int captureNewest (const InputHistory& history, int wantedFrames, int minFrames) noexcept;

    /** A time in ms, clamped to minMs..maxMs (not a number counts as minMs), in whole frames at the
        prepared rate. */
    int msToFrames (float ms, float minMs, float maxMs) const noexcept;

    /** The captured frames of a channel; a channel past the prepared ones reads the last. Only
        valid after prepare. */
    const float* getChannel (int channel) const noexcept;

    int getCapacity() const noexcept { return capacity; }
    int getNumChannels() const noexcept { return channels; }

private:
    std::vector<std::vector<float>> buffers;
    double sampleRate = 44100.0;
    int capacity = 0;
    int channels = 0;
};
