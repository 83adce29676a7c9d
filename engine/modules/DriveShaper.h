#pragma once

#include <array>

/** The drive module of a voice: a tanh saturator with pre-gain and make-up gain, followed by a
    one-pole tone low-pass, mixed with the dry signal. Audio thread. */
class DriveShaper
{
public:
    /** Pre-gain at full drive: 1 + 39 x amount^2. */
    static constexpr float kMinPreGain = 1.0f;
    static constexpr float kPreGainRange = 39.0f;
    static constexpr float kMaxPreGain = kMinPreGain + kPreGainRange;

    /** Make-up gain for a drive amount (0..1, clamped; not a number counts as 0): piecewise linear
        through a fixed table of 17 points, from 1 at no drive down to 0.25782 at full drive, to
        offset the rising pre-gain. Any thread. */
    static float makeUpGainFor (float amount) noexcept;

    /** Stores the sample rate and the channel count (1..2) and clears. Allocates nothing. */
    void prepare (double sampleRate, int channels) noexcept;

    /** Low-pass states 0. */
    void clear() noexcept { state = {}; }

    /** Drives numSamples samples from startSample on, in place. Each setting is clamped to the
        range given beside it. */
    void process (float* const* buffers, int numChannels, int startSample, int numSamples) noexcept;

    /** kMinPreGain..kMaxPreGain. */
    float preGain = 1.0f;
    /** 0..1. */
    float makeUpGain = 1.0f;
    /** 0..1. */
    float mix = 1.0f;
    /** One-pole coefficient of the tone low-pass, per sample, 0..1. */
    float toneCoefficient = 1.0f;

private:
    double sampleRate = 48000.0;
    int channels = 2;
    std::array<float, 2> state {};
};
