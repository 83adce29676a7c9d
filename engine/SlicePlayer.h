#pragma once

#include "engine/CaptureBuffer.h"

#include <juce_core/juce_core.h>

class InputHistory;

/** The stutter module of a voice: takes the most recent input from the history when a gesture
    starts (copied a block at a time as the history moves on, see CaptureBuffer), then replays the
    last part of it as a loop, forwards or backwards, joining the loop's end to its start with an
    equal-power crossfade. While it holds a loop it replaces the voice's signal. Audio thread,
    apart from prepare. */
class SlicePlayer
{
public:
    static constexpr int kMinCapacity = CaptureBuffer::kMinCapacity;
    static constexpr int kMinLoop = 32;

    /** Sizes one buffer of capacity frames (at least 256) per channel (1..2), the only
        allocation; the player is inactive with nothing captured. A rate of 0 or less means 44.1 kHz.
        maxBlockSize: the most samples the history takes in between two renders (see
        CaptureBuffer::prepare). */
    void prepare (double sampleRate, int channels, int capacity, int maxBlockSize = 0);

    /** Inactive; captured, loop length and position 0. */
    void reset() noexcept;

    /** Takes the newest max (captureLength, repeatLength) samples of the history (fewer when it
        holds fewer) and starts looping the last repeatLength of them (at least 32 frames when the
        capture has them) from the loop's start, with a crossfade of up to smoothingMs (1..50 ms)
        and at most a quarter of the loop. Does nothing when the history is empty. The history must
        outlive the loop, and between two renders take in no more than the prepared block. */
    void capture (const InputHistory& history, int captureLength, int repeatLength, float smoothingMs,
                  bool reverse) noexcept;

    /** Inactive; the capture and the lengths are kept. */
    void stop() noexcept { active = false; }

    /** Changes the loop to the last frames of the same capture (clamped as in capture) while
        active; the play position wraps into a shorter loop. Nothing when the length is unchanged. */
    void setRepeatLength (int frames) noexcept;

    /** Smoothing time in ms (1..50); the crossfade follows it, within a quarter of the loop. */
    void setSmoothing (float ms) noexcept;

    /** Overwrites numSamples samples of numChannels channels from startSample on with the loop,
        while active; otherwise leaves the signal unchanged. Channels beyond the capture's read its
        last channel. */
    void render (float* const* signal, int numChannels, int startSample, int numSamples) noexcept;

    bool isActive() const noexcept { return active; }
    /** Frames taken at the last capture. */
    int getCaptured() const noexcept { return captured; }
    int getLoopLength() const noexcept { return loopLength; }
    int getCrossfade() const noexcept { return crossfade; }
    /** Smoothing time in frames, the upper bound of the crossfade. */
    int getSmoothing() const noexcept { return smoothing; }
    double getPosition() const noexcept { return position; }
    int getCapacity() const noexcept { return buffer.getCapacity(); }
    int getNumChannels() const noexcept { return buffer.getNumChannels(); }
    /** Frames of the capture copied out of the history so far. */
    int getCopied() const noexcept { return buffer.getCopied(); }
    /** The capture's buffer, whose storage a player capturing at the same moments may share. */
    CaptureBuffer& getCaptureBuffer() noexcept { return buffer; }

    /** Set by the voice from "stutter.reverse" at every modulation update. */
    bool reverse = false;

private:
    int smoothingFrames (float ms) const noexcept;

    CaptureBuffer buffer;
    bool active = false;
    int captured = 0;
    int loopLength = 0;
    int crossfade = 0;
    int smoothing = 0;
    double position = 0.0;
};
