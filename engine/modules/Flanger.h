#pragma once

#include <vector>

/** The flanger module of a voice: a short delay line swept by a sine LFO (a quarter cycle apart
    on the two channels when stereo), with feedback and a dry/wet mix. Audio thread, apart from
    prepare. */
class Flanger
{
public:
    static constexpr double kLineSeconds = 0.025;
    /** Frames of the line beyond its 25 ms, for the interpolating read. */
    static constexpr int kLineMargin = 4;

    /** Sizes the lines (the only allocation), then clears. */
    void prepare (double sampleRate, int channels);

    /** Lines zeroed, write position 0, LFO phase 0. */
    void clear() noexcept;

    /** Flanges numSamples samples from startSample on, in place. */
    void process (float* const* buffers, int numChannels, int startSample, int numSamples) noexcept;

    int getLineLength() const noexcept { return lineLength; }

    bool stereo = true;
    /** LFO phase step, radians per sample. */
    double phaseIncrement = 0.0;
    /** LFO swing and centre of the delay, frames. */
    float depth = 0.0f;
    float centre = 0.0f;
    float feedback = 0.3f;
    float mix = 0.5f;

private:
    double sampleRate = 48000.0;
    int channels = 2;
    int lineLength = 0;
    int writePosition = 0;
    double phase = 0.0;
    std::vector<std::vector<float>> lines;
};
