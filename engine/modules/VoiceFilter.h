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

    /** Stores the sample rate and the channel count (1..2) and clears. Allocates nothing. */
    void prepare (double sampleRate, int channels) noexcept;

    /** States 0; the smoothed cutoff is unset, so the next sample takes the target directly. */
    void clear() noexcept;

    /** Filters numSamples samples from startSample on, in place; progress is the gesture's progress
        at startSample and progressStep its increase per sample (1 / the gesture's length). */
    void process (float* const* buffers, int numChannels, int startSample, int numSamples, double progress,
                  double progressStep) noexcept;

    float getSmoothedCutoff() const noexcept { return smoothedCutoff; }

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
    float smoothedCutoff = -1.0f;
    std::array<float, 2> state1 {};
    std::array<float, 2> state2 {};
};
