#pragma once

#include <juce_core/juce_core.h>

/** The gate module of a voice: chops the signal with an 8-step pattern locked to the gesture's
    start, opening and closing each step through one-pole attack and release smoothing. The voice
    writes the settings once per sub-block. Audio thread, apart from prepare. */
class StepGate
{
public:
    static constexpr int kNumSteps = 8;
    /** The pattern's bits: bit s opens step s. */
    static constexpr int kPatternMask = (1 << kNumSteps) - 1;

    /** Stores the sample rate and opens the gate (gain 1). Allocates nothing. */
    void prepare (double sampleRate) noexcept;

    /** Gain back to 1. */
    void clear() noexcept { gain = 1.0f; }

    /** Gates numSamples samples from startSample on, in place; elapsed is the voice's sample count
        since its gesture started, so the pattern restarts with every gesture. Step s of sample n is
        ((elapsed + n) / step) mod 8; the gain moves toward 1 on an open step and toward the floor
        on a closed one, at the attack coefficient while it rises and the release while it falls. */
    void process (float* const* buffers, int numChannels, int startSample, int numSamples,
                  juce::int64 elapsed) noexcept;

    float getGain() const noexcept { return gain; }
    double getSampleRate() const noexcept { return sampleRate; }

    /** Samples per step (values below 1 count as 1). */
    int step = 1;
    /** Bit s (0..7) set: step s is open; higher bits are ignored. */
    int pattern = kPatternMask;
    /** Gain of a closed step, 0..1. */
    float floorLevel = 0.0f;
    /** One-pole coefficients (0..1, 1 switches at once) used while the gain rises and falls. */
    float attackCoefficient = 1.0f;
    float releaseCoefficient = 1.0f;

private:
    double sampleRate = 48000.0;
    float gain = 1.0f;
};
