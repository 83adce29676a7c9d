#pragma once

#include <array>

/** The drive module of a voice: a tanh saturator with pre-gain and make-up gain, followed by a
    one-pole tone low-pass, mixed with the dry signal. Audio thread. */
class DriveShaper
{
public:
    /** Stores the sample rate and the channel count (1..2) and clears. Allocates nothing. */
    void prepare (double sampleRate, int channels) noexcept;

    /** Low-pass states 0. */
    void clear() noexcept { state = {}; }

    /** Drives numSamples samples from startSample on, in place. */
    void process (float* const* buffers, int numChannels, int startSample, int numSamples) noexcept;

    float preGain = 1.0f;
    float makeUpGain = 1.0f;
    float mix = 1.0f;
    /** One-pole coefficient of the tone low-pass, per sample. */
    float toneCoefficient = 1.0f;

private:
    double sampleRate = 48000.0;
    int channels = 2;
    std::array<float, 2> state {};
};
