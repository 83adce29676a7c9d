#pragma once

#include "engine/modules/LaneOscillator.h"

#include <array>

/** The ring modulator module of a voice: multiplies the signal with a sine carrier (a quarter
    cycle later on the second channel), mixed with the dry signal. The carrier runs on across
    sub-blocks and gestures. Audio thread. */
class RingModulator
{
public:
    /** Stores the sample rate and the channel count (1..2); carrier phase 0. Allocates nothing. */
    void prepare (double sampleRate, int channels) noexcept;

    /** Carrier phase 0. */
    void clear() noexcept { phase = 0.0; }

    /** Modulates numSamples samples from startSample on, in place. An increment outside 0..pi
        (the Nyquist rate) is clamped, and a mix outside 0..1 too. */
    void process (float* const* buffers, int numChannels, int startSample, int numSamples) noexcept;

    /** Carrier phase, radians 0..2 pi. */
    double getPhase() const noexcept { return phase; }

    /** Carrier phase step, radians per sample. */
    double phaseIncrement = 0.0;
    /** 0..1. */
    float mix = 0.6f;

private:
    LaneOscillator oscillator;

    double sampleRate = 48000.0;
    int channels = 2;
    double phase = 0.0;
};
