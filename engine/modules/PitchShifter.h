#pragma once

#include <cstddef>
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
    /** The largest shift either way, in semitones: the pitch setting (+-24) plus the motion's
        (+-12). Ratios beyond it are clamped, so a head moves at most 7 frames per sample. */
    static constexpr double kMaxShiftSemitones = 36.0;
    static constexpr double kSemitonesPerOctave = 12.0;
    /** 2^(-36/12) and 2^(36/12): the ratios of the largest shifts. */
    static constexpr double kMinRatio = 0.125;
    static constexpr double kMaxRatio = 8.0;

    /** Sizes the delay lines (the only allocation), then clears. */
    void prepare (double sampleRate, int channels);

    /** Lines zeroed, write position 0, head delay 0, current ratio 1. */
    void clear() noexcept;

    /** Current ratio back to 1, so a new gesture does not glide from an older pitch. */
    void resetRatio() noexcept { ratio = 1.0; }

    /** Transposes numSamples samples from startSample on, in place, for the channels it was
        prepared with (others are left alone). The target ratio is taken within 2^(+-36/12) and
        the glide coefficient within 0..1; a value that is not a number counts as 1. */
    void process (float* const* buffers, int numChannels, int startSample, int numSamples) noexcept;

    /** The frequency ratio of a shift in semitones, clamped to +-36 (a value that is not a
        number is no shift). */
    static double ratioOfSemitones (double semitones) noexcept;

    int getWindow() const noexcept { return window; }
    int getLineLength() const noexcept { return lineLength; }
    int getNumChannels() const noexcept { return channels; }
    double getRatio() const noexcept { return ratio; }
    /** Position of the first head inside the window, 0 <= delay < window. */
    double getDelay() const noexcept { return delay; }

    /** Frequency ratio the current ratio glides to. */
    double targetRatio = 1.0;
    /** One-pole coefficient of the glide, per sample, 0..1 (1 jumps at once). */
    double glideCoefficient = 1.0;

private:
    /** A read position of the line: the two frames around it and the fraction between them. */
    struct Tap
    {
        std::size_t whole, next;
        float fraction;
    };

    /** The read position frames behind the writer at writer (0..window). */
    Tap tapAt (int writer, double frames) const noexcept;
    static float read (const std::vector<float>& line, const Tap& at) noexcept;

    double sampleRate = 48000.0;
    int channels = 2;
    int window = 1680;
    int lineLength = 3424;
    int writePosition = 0;
    double delay = 0.0;
    double ratio = 1.0;
    std::vector<std::vector<float>> lines;
};
