#pragma once

#include <array>
#include <vector>

/** The delay send of a voice: reads the voice's send signal and adds its echoes to the output,
    the echoes of each channel feeding the other when ping-pong is on, each pass through a one-pole
    low-pass. The dry signal is not touched. Audio thread, apart from prepare. */
class PingPongDelay
{
public:
    static constexpr double kLineSeconds = 4.0;

    /** Sizes the lines to 4 seconds (the only allocation), then clears. */
    void prepare (double sampleRate, int channels);

    /** Lines zeroed, write position 0, low-pass states 0. */
    void clear() noexcept;

    /** Feeds send[c][startSample ..] into the lines and adds the echoes into out[c][startSample ..]. */
    void process (const float* const* send, float* const* out, int numChannels, int startSample,
                  int numSamples) noexcept;

    int getLineLength() const noexcept { return lineLength; }

    /** Delay time, samples (1..line length - 1). */
    int delay = 1;
    /** 0..0.95. */
    float feedback = 0.4f;
    /** One-pole coefficient of the low-pass in the feedback path. */
    float lowPassCoefficient = 1.0f;
    float mix = 0.35f;
    bool pingPong = true;

private:
    double sampleRate = 48000.0;
    int channels = 2;
    int lineLength = 0;
    int writePosition = 0;
    std::array<float, 2> lowPassState {};
    std::vector<std::vector<float>> lines;
};
