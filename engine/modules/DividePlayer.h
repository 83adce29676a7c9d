#pragma once

#include "engine/CaptureBuffer.h"

class InputHistory;

/** The divide module of a voice: takes the last bars before the gesture from the input history
    (copied a block at a time as the history moves on, see CaptureBuffer) and replays them at half
    speed, a third of the speed or double speed, joining the capture's end to its start with an
    equal-power crossfade. While it holds a capture it replaces the voice's signal. Audio thread,
    apart from prepare. */
class DividePlayer
{
public:
    static constexpr int kMinCapacity = CaptureBuffer::kMinCapacity;
    /** Captures shorter than this are only taken when the history holds less. */
    static constexpr int kMinCapture = 64;
    static constexpr float kMinSmoothingMs = 1.0f;
    static constexpr float kMaxSmoothingMs = 80.0f;
    /** Read rate range, in capture frames per output sample. */
    static constexpr double kMinRate = 0.2;
    static constexpr double kMaxRate = 4.0;
    /** The wrap crossfade is at most this fraction of the capture (length / 4). */
    static constexpr int kCrossfadeDivisor = 4;

    /** Sizes the capture buffers (the only allocation) and makes the player inactive.
        maxBlockSize: the most samples the history takes in between two renders (see
        CaptureBuffer::prepare). With sharedStorage, the capture is kept in that buffer's storage
        instead (see CaptureBuffer::prepareShared; channels and capacity are then its own). */
    void prepare (double sampleRate, int channels, int capacity, int maxBlockSize = 0,
                  CaptureBuffer* sharedStorage = nullptr);

    /** Inactive; length and read position 0. */
    void reset() noexcept;

    /** Takes the newest captureLength samples of the history (fewer when it holds fewer, and at
        least 64 when it holds that many) and starts playing them from their first frame at rate
        (clamped to 0.2..4) with a wrap crossfade of smoothingMs (1..80 ms, at most a quarter of the
        capture). Does nothing when the history is empty. The history must outlive the capture,
        and between two renders take in no more than the prepared block. */
    void capture (const InputHistory& history, int captureLength, float smoothingMs, double rate) noexcept;

    /** Inactive; the capture is kept. */
    void stop() noexcept { active = false; }

    /** Read rate in capture frames per output sample, clamped to 0.2..4 (a value that is not a
        number counts as 0.2). Takes effect at the next sample. */
    void setRate (double newRate) noexcept;

    /** Wrap crossfade from a smoothing time in ms (clamped to 1..80), at most a quarter of the
        capture; nothing while no capture is held. */
    void setSmoothing (float smoothingMs) noexcept;

    /** Replaces numSamples samples of the voice signal from startSample on with the capture read
        at the rate (linear interpolation); leaves the signal alone while inactive. Channels past
        the capture's take its last channel. */
    void render (float* const* signal, int numChannels, int startSample, int numSamples) noexcept;

    bool isActive() const noexcept { return active; }
    int getLength() const noexcept { return length; }
    int getCrossfade() const noexcept { return crossfade; }
    double getRate() const noexcept { return rate; }
    double getReadPosition() const noexcept { return readPosition; }
    int getCapacity() const noexcept { return buffer.getCapacity(); }
    int getNumChannels() const noexcept { return buffer.getNumChannels(); }
    /** Frames of the capture copied out of the history so far. */
    int getCopied() const noexcept { return buffer.getCopied(); }

private:
    int smoothingFrames (float smoothingMs) const noexcept;
    float readFrame (const CaptureBuffer::Reader& frames, double position) const noexcept;

    CaptureBuffer buffer;
    bool active = false;
    int length = 0;
    int crossfade = 0;
    double readPosition = 0.0;
    double rate = 0.5;
};
