#pragma once

#include <vector>

/** The pitch module of a voice: transposes with two read heads that sweep a 35 ms window of a
    delay line and crossfade with sine windows; the ratio glides toward its target with a one-pole
    smoother. Audio thread, apart from prepare. */
class PitchShifter
{
public:
    static constexpr double kWindowSeconds = 0.035;
    static constexpr int kMinWindow = 256;
    /** Frames of the line beyond two windows, so the interpolating taps never wrap onto the writer. */
    static constexpr int kLineMargin = 64;

    /** Sizes the delay lines (the only allocation), then clears. */
    void prepare (double sampleRate, int channels);

    /** Lines zeroed, write position 0, head delay 0, current ratio 1. */
    void clear() noexcept;

    /** Current ratio back to 1, so a new gesture does not glide from an older pitch. */
    void resetRatio() noexcept { ratio = 1.0; }

    /** Transposes numSamples samples from startSample on, in place. */
    void process (float* const* buffers, int numChannels, int startSample, int numSamples) noexcept;

    int getWindow() const noexcept { return window; }
    int getLineLength() const noexcept { return lineLength; }
    double getRatio() const noexcept { return ratio; }

    /** Frequency ratio the current ratio glides to. */
    double targetRatio = 1.0;
    /** One-pole coefficient of the glide, per sample. */
    double glideCoefficient = 1.0;

private:
    double sampleRate = 48000.0;
    int channels = 2;
    int window = 1680;
    int lineLength = 3424;
    int writePosition = 0;
    double delay = 0.0;
    double ratio = 1.0;
    std::vector<std::vector<float>> lines;
};
