#pragma once

#include <array>

/** A bit crusher: quantises the signal to a number of levels and holds each quantised value for
    a number of samples, mixed with the dry signal. A voice has two, the crush module and the one
    the destroy macro drives. Audio thread. */
class BitCrusher
{
public:
    static constexpr float kMinBits = 1.0f;
    static constexpr float kMaxBits = 16.0f;
    static constexpr int kMinHold = 1;
    /** Longest hold, samples: the crush rate's upper end (the destroy macro reaches 21). */
    static constexpr int kMaxHold = 50;

    /** Stores the channel count (1..2) and clears. Allocates nothing. */
    void prepare (int channels) noexcept;

    /** Countdown and held values 0. */
    void clear() noexcept;

    /** bits 1..16 (need not be whole; 2^(bits - 1) levels each side of zero), hold in samples
        (truncated, 1..kMaxHold), mix 0..1; each clamped, a value that is not a number taken as
        the lowest of its range. Once per sub-block. */
    void configure (float bits, float hold, float mix) noexcept;

    /** Crushes numSamples samples from startSample on, in place: a new quantised value every hold
        samples (the countdown runs on across calls), held in between. */
    void process (float* const* buffers, int numChannels, int startSample, int numSamples) noexcept;

    float getLevels() const noexcept { return levels; }
    int getHold() const noexcept { return hold; }
    float getMix() const noexcept { return mix; }

private:
    int channels = 2;
    int hold = 1;
    int countdown = 0;
    float levels = 128.0f;
    float mix = 1.0f;
    std::array<float, 2> held {};
};
