#pragma once

#include "engine/modules/LaneOscillator.h"

#include <array>

#include <vector>

/** The flanger module of a voice: a short delay line swept by a sine LFO (a quarter cycle apart
    on the two channels when stereo), with feedback and a dry/wet mix. Audio thread, apart from
    prepare. */
class Flanger
{
public:
    /** The depth range the voice's settings give, ms: the LFO's swing each side of the centre. */
    static constexpr double kMinDepthMs = 0.1;
    static constexpr double kMaxDepthMs = 20.0;
    /** The centre of the sweep lies this many frames beyond the depth, so the delay never falls
        below it. */
    static constexpr double kCentreOffsetFrames = 2.0;
    /** Shortest delay the read takes, frames: below one frame the interpolation would reach the
        sample being written. */
    static constexpr double kMinDelayFrames = 1.0;
    /** Frames of the line beyond the longest delay, for the interpolating read. */
    static constexpr int kLineMargin = 4;
    static constexpr float kMaxFeedback = 0.95f;

    /** Longest delay the settings can ask for at a sample rate, frames: the centre plus the depth
        at the largest depth. */
    static double maxDelayFramesFor (double sampleRate) noexcept;

    /** Sizes the lines to hold the longest delay at the sample rate (the only allocation), then
        clears. */
    void prepare (double sampleRate, int channels);

    /** Lines zeroed, write position 0, LFO phase 0. */
    void clear() noexcept;

    /** Flanges numSamples samples from startSample on, in place. The delay is held to
        kMinDelayFrames..the line's longest delay whatever the depth and centre, so the read never
        passes the write head. */
    void process (float* const* buffers, int numChannels, int startSample, int numSamples) noexcept;

    int getLineLength() const noexcept { return lineLength; }
    /** Longest delay the read takes, frames. */
    double getMaxDelayFrames() const noexcept { return maxDelayFrames; }
    /** LFO phase, radians 0..2 pi. */
    double getPhase() const noexcept { return phase; }

    bool stereo = true;
    /** LFO phase step, radians per sample (0..pi). */
    double phaseIncrement = 0.0;
    /** LFO swing and centre of the delay, frames. */
    float depth = 0.0f;
    float centre = 0.0f;
    /** 0..kMaxFeedback. */
    float feedback = 0.3f;
    /** 0..1. */
    float mix = 0.5f;

private:
    LaneOscillator oscillator;

    double sampleRate = 48000.0;
    int channels = 2;
    int lineLength = 0;
    double maxDelayFrames = 0.0;
    int writePosition = 0;
    double phase = 0.0;
    std::vector<std::vector<float>> lines;
};
