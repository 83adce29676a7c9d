#pragma once

/** The last stage of the audio block: a sample-by-sample peak limiter with a tanh knee that keeps
    the output below full scale. No look-ahead: the gain follows the peak with a 1 ms attack and
    an 80 ms release, and the knee catches what the gain has not yet removed.

    prepare() runs on the host's preparing thread, process() on the audio thread.
*/
class SafetyLimiter
{
public:
    /** Level above which the gain is reduced and the knee starts (-0.2 dBFS). */
    static constexpr float kCeiling = 0.977f;
    /** Scale of the tanh knee; the output never exceeds kCeiling + kKneeWidth (-0.1 dBFS). */
    static constexpr float kKneeWidth = 0.0116f;
    static constexpr double kAttackSeconds = 0.001;
    static constexpr double kReleaseSeconds = 0.08;

    /** Sets the coefficients for the sample rate and the gain back to 1. */
    void prepare (double sampleRate) noexcept;

    /** Limits numChannels channels of numSamples samples in place. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    float getGain() const noexcept { return gain; }
    float getAttackCoefficient() const noexcept { return attack; }
    float getReleaseCoefficient() const noexcept { return release; }

    /** One-pole coefficient 1 - e^(-1/t) for a time constant of t samples (1 when t <= 1 or not a
        number). */
    static float onePoleCoefficient (double timeConstantSamples) noexcept;

private:
    /** Frames worked on at a time, in arrays on the stack. */
    static constexpr int kChunkSamples = 128;

    void processChunk (float* const* channels, int numChannels, int offset, int numSamples) noexcept;
    static float applyKnee (float y) noexcept;

    float gain = 1.0f;
    float attack = 1.0f;
    float release = 1.0f;
};
