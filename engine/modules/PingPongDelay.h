#pragma once

#include <array>
#include <vector>

/** The delay send of a voice: reads the voice's send signal and adds its echoes to an output,
    the echoes of each channel feeding the other when ping-pong is on, each pass through a one-pole
    low-pass. The dry signal is not touched: only the echoes are added.

    The line holds 4 seconds; a longer delay time (a "1/1" below 60 BPM) is clamped to the line
    length less one sample, so every read stays in the line and the cost per sample is fixed.

    Audio thread, apart from prepare (the preparing thread). */
class PingPongDelay
{
public:
    static constexpr double kLineSeconds = 4.0;
    /** Most of each echo that is fed back into the line; keeps the echoes decaying. */
    static constexpr float kMaxFeedback = 0.95f;

    /** Sizes the lines to 4 seconds of sampleRate for 1..2 channels (the only allocation), then
        clears. */
    void prepare (double sampleRate, int channels);

    /** Lines zeroed, write position 0, low-pass states 0. */
    void clear() noexcept;

    /** Feeds send[c][startSample ..] into the lines and adds the echoes, scaled by the mix, into
        out[c][startSample ..] for numSamples samples. Only the first min(prepared channels,
        numChannels) channels are used; with one, the left line alone is written and read. The
        settings are clamped here too (delay 1..line length - 1, feedback 0..0.95, coefficient and
        mix 0..1), so no value written from outside can read outside the line. */
    void process (const float* const* send, float* const* out, int numChannels, int startSample,
                  int numSamples) noexcept;

    /** Samples in each line: 4 seconds of the prepared rate. */
    int getLineLength() const noexcept { return lineLength; }

    /** The delay time, samples, as it reaches the line: 1..line length - 1. */
    int getEffectiveDelay() const noexcept;

    /** Delay time, samples (1..line length - 1). */
    int delay = 1;
    /** Part of each echo fed back, 0..0.95. */
    float feedback = 0.4f;
    /** One-pole coefficient of the low-pass in the feedback path, 0..1 (1 lets everything pass). */
    float lowPassCoefficient = 1.0f;
    /** Level of the echoes added to the output, 0..1. */
    float mix = 0.35f;
    /** Each channel's echo feeds the other line (stereo only). */
    bool pingPong = true;

private:
    double sampleRate = 48000.0;
    int channels = 2;
    int lineLength = 0;
    int writePosition = 0;
    std::array<float, 2> lowPassState {};
    std::array<std::vector<float>, 2> lines;
};
