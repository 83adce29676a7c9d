#pragma once

#include <array>

/** The filter module of a voice: a trapezoidal state-variable filter (low-pass, high-pass or
    band-pass) whose cutoff sweeps over the gesture and glides over jumps between sub-blocks.
    Audio thread, apart from prepare. */
class VoiceFilter
{
public:
    enum Type : int
    {
        lowPass = 0,
        highPass = 1,
        bandPass = 2 ///< any other value too
    };

    /** Lowest cutoff the filter runs at, Hz. */
    static constexpr float kMinCutoffHz = 20.0f;
    /** Highest cutoff as a fraction of the sample rate, safely below Nyquist. */
    static constexpr double kMaxCutoffRatio = 0.45;
    /** Damping at resonance 0 and its reduction at resonance 1 (k = 2 - 1.9 x resonance). */
    static constexpr double kMaxDamping = 2.0;
    static constexpr double kDampingRange = 1.9;
    /** Share of the way to the target cutoff that the smoothed cutoff moves per sample. */
    static constexpr float kCutoffGlidePerSample = 0.002f;

    /** Stores the sample rate and the channel count (1..2) and clears. Allocates nothing. */
    void prepare (double sampleRate, int channels) noexcept;

    /** States 0; the smoothed cutoff is unset, so the next sample takes the target directly. */
    void clear() noexcept;

    /** Filters numSamples samples from startSample on, in place; progress is the gesture's progress
        at startSample and progressStep its increase per sample (1 / the gesture's length). The
        swept cutoff is held to kMinCutoffHz..kMaxCutoffRatio x the sample rate and a resonance
        outside 0..1 is clamped, so no setting can make the filter unstable; a setting that is not
        a number acts as the lowest value of its range. */
    void process (float* const* buffers, int numChannels, int startSample, int numSamples, double progress,
                  double progressStep) noexcept;

    /** The cutoff the last sample ran at, Hz; negative while unset. */
    float getSmoothedCutoff() const noexcept { return (float) smoothedCutoff; }

    int type = lowPass;
    /** Cutoff at the gesture's start, Hz. */
    float cutoff = 1200.0f;
    /** 0..1. */
    float resonance = 0.3f;
    /** Octaves the cutoff moves from the gesture's start to its end. */
    float sweep = 0.0f;

private:
    double sampleRate = 48000.0;
    int channels = 2;
    /** Negative while unset. */
    double smoothedCutoff = -1.0;
    /** The two channels' states, side by side. */
    std::array<double, 2> state1 {};
    std::array<double, 2> state2 {};
    /** The smoothed cutoff and the damping the last coefficients were made for (negative: none
        yet) and those coefficients, reused while both hold. */
    double coefficientCutoff = -1.0;
    double coefficientDamping = -1.0;
    float coefficientDecay = 0.0f;
    float coefficientGain = 0.0f;
    float coefficientLowGain = 0.0f;
};
