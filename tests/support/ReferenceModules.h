/*
 * Seven audio processes, each a plain loop that works out its coefficients or positions afresh as
 * it goes: filter, drive, crusher, gate, delay, output mix and tape stop. Limits and constants
 * come from the engine's own module classes, so both sides share them. What must survive from one
 * block to the next sits in public fields, which a caller sets directly between process calls; the
 * mix keeps its ramps in the smoothers passed in. The delay and the tape stop need prepare before
 * process, since it allocates their lines. The structs hold state for two channels, so numChannels
 * must not exceed two.
 */
#pragma once

// Plain copies of modules as they were written before their speed work: one formula per sample,
// no stretches worked out ahead. The tests run the modules beside them to bound the difference;
// the benchmarks time them as the "before" cases.

#include "engine/modules/BitCrusher.h"
#include "engine/modules/PingPongDelay.h"
#include "engine/modules/StepGate.h"
#include "engine/modules/TapeStop.h"
#include "engine/modules/VoiceFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace referencemodules
{
//==================================================================================================
/** The filter with a power of two and a tangent on every sample and a float glide. */
struct ReferenceFilter
{
    // progress is the position at the block's first sample and progressStep its rise per sample,
    // so the sweep runs on smoothly inside a block.
    void process (float* const* buffers, int numChannels, int startSample, int numSamples, double progress,
                  double progressStep)
    {
        constexpr double kPi = 3.14159265358979323846;
        const auto limit = VoiceFilter::kMaxCutoffRatio * sampleRate;
        const auto k = VoiceFilter::kMaxDamping - VoiceFilter::kDampingRange * (double) resonance;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto p = std::clamp (progress + (double) i * progressStep, 0.0, 1.0);
            // The sweep counts in octaves: cutoff 1200 with sweep 2 at progress 0.5 gives 1200 *
            // 2^1 = 2400 Hz, before the limits. The upper limit scales with the sample rate
            // because the tangent below grows without bound as the cutoff nears half that rate.
            const auto target = (float) std::clamp ((double) cutoff * std::exp2 (p * (double) sweep),
                                                    (double) VoiceFilter::kMinCutoffHz, limit);
            // A negative value means no cutoff has been set yet, so the first sample jumps to its
            // target instead of gliding up from nowhere.
            smoothed = smoothed < 0.0f ? target : smoothed + (target - smoothed) * VoiceFilter::kCutoffGlidePerSample;

            // The tangent makes the digital cutoff land on the wanted frequency; 1200 Hz at 48000
            // Hz gives g of about 0.0787. The glide moves the cutoff, so the four coefficients are
            // renewed per sample and shared by the channels.
            const auto g = std::tan (kPi / sampleRate * (double) smoothed);
            const auto a1 = 1.0 / (1.0 + g * (g + k));
            const auto a2 = g * a1;
            const auto a3 = g * a2;

            for (int c = 0; c < numChannels; ++c)
            {
                auto& x = buffers[c][startSample + i];
                auto& s1 = state1[(size_t) c];
                auto& s2 = state2[(size_t) c];
                const auto t3 = (double) x - (double) s2;
                const auto t1 = a1 * (double) s1 + a2 * t3;
                const auto t2 = (double) s2 + a2 * (double) s1 + a3 * t3;
                // t1 and t2 must both be ready before this, as they need the old states.
                s1 = (float) (2.0 * t1 - (double) s1);
                s2 = (float) (2.0 * t2 - (double) s2);
                // x still holds the input while the right side is evaluated, which the high pass
                // relies on: it is the input less the damped band (t1) and the low (t2).
                x = type == VoiceFilter::lowPass    ? (float) t2
                    : type == VoiceFilter::highPass ? (float) ((double) x - k * t1 - t2)
                                                    : (float) t1;
            }
        }
    }

    double sampleRate = 48000.0;
    int type = VoiceFilter::lowPass;
    float cutoff = 1200.0f, resonance = 0.3f, sweep = 0.0f;
    float smoothed = -1.0f;
    std::array<float, 2> state1 {}, state2 {};
};

//==================================================================================================
/** The drive with std::tanh on every sample. */
struct ReferenceDrive
{
    void process (float* const* buffers, int numChannels, int startSample, int numSamples) noexcept
    {
        const auto dry = 1.0f - mix;

        for (int c = 0; c < numChannels; ++c)
        {
            auto& s = state[(size_t) c];

            for (int i = 0; i < numSamples; ++i)
            {
                auto& x = buffers[c][startSample + i];
                const auto y = std::tanh (x * preGain) * makeUpGain;
                // One-pole low pass after the shaper; a coefficient of 1 lets the shaped sample
                // through unchanged. The state runs on even when mix is 0.
                s += (y - s) * toneCoefficient;
                x = dry * x + mix * s;
            }
        }
    }

    float preGain = 1.0f, makeUpGain = 1.0f, mix = 1.0f, toneCoefficient = 1.0f;
    std::array<float, 2> state {};
};

//==================================================================================================
/** The crusher with std::round and a division for every held value, sample by sample. */
struct ReferenceCrusher
{
    // Copies the values the module has derived, so both sides crush with the same numbers. The
    // countdown and held samples stay as they are.
    void configure (const BitCrusher& module)
    {
        levels = module.getLevels();
        hold = module.getHold();
        mix = module.getMix();
    }

    void process (float* const* buffers, int numChannels, int startSample, int numSamples) noexcept
    {
        const auto dry = 1.0f - mix;

        for (int i = 0; i < numSamples; ++i)
        {
            // With hold 3 the countdown goes 3, 2, 1, 0, so samples 0, 3 and 6 are taken and the
            // others repeat them. It carries over between blocks, which keeps the grid independent
            // of block size.
            if (countdown <= 0)
            {
                countdown = hold;

                // With 128 levels, 0.3 becomes 38.4, rounds to 38 and is held as 0.296875.
                for (int c = 0; c < numChannels; ++c)
                    held[(size_t) c] = std::round (levels * buffers[c][startSample + i]) / levels;
            }

            --countdown;

            for (int c = 0; c < numChannels; ++c)
            {
                auto& x = buffers[c][startSample + i];
                x = mix * held[(size_t) c] + dry * x;
            }
        }
    }

    float levels = 128.0f, mix = 1.0f;
    int hold = 1, countdown = 0;
    std::array<float, 2> held {};
};

//==================================================================================================
/** The gate with the step divided out of the sample count and the gain's recursion on every
    sample, settled or not. */
struct ReferenceGate
{
    void process (float* const* buffers, int numChannels, int startSample, int numSamples, juce::int64 elapsed) noexcept
    {
        // Keeps the division below valid when step is zero or negative.
        const auto stepSamples = (juce::int64) std::max (1, step);

        for (int i = 0; i < numSamples; ++i)
        {
            // The step follows from elapsed alone: at elapsed 250 with steps of 100 samples the
            // quotient is 2, which then wraps at kNumSteps. Bit s of pattern opens the step, the
            // lowest bit being the first.
            const auto s = (int) (((elapsed + i) / stepSamples) % StepGate::kNumSteps);
            const auto goal = (pattern >> s) & 1 ? 1.0f : floorLevel;
            gain += (goal - gain) * (goal > gain ? attackCoefficient : releaseCoefficient);

            for (int c = 0; c < numChannels; ++c)
                buffers[c][startSample + i] *= gain;
        }
    }

    int step = 1, pattern = StepGate::kPatternMask;
    float floorLevel = 0.0f, attackCoefficient = 1.0f, releaseCoefficient = 1.0f, gain = 1.0f;
};

//==================================================================================================
/** The delay a sample at a time, the wrap checked on every sample. */
struct ReferenceDelay
{
    void prepare (double sampleRate, int numChannels)
    {
        channels = numChannels;
        lineLength = (int) (PingPongDelay::kLineSeconds * sampleRate);

        for (auto& line : lines)
            line.assign ((size_t) lineLength, 0.0f);
    }

    // Adds the echoes to out. send and out must not share memory, because the echo is added to out
    // before send is read for the same sample.
    void process (const float* const* send, float* const* out, int numChannels, int startSample,
                  int numSamples) noexcept
    {
        const auto stereo = std::min (channels, numChannels) > 1;
        const auto crossFeed = stereo && pingPong;
        auto* left = lines[0].data();
        auto* right = stereo ? lines[1].data() : left;

        for (int i = startSample; i < startSample + numSamples; ++i)
        {
            // One wrap is enough as long as delay lies between 1 and lineLength. The read comes
            // before the write, so a delay of lineLength still finds the oldest sample.
            auto read = writePosition - delay;

            if (read < 0)
                read += lineLength;

            const auto yLeft = left[read];
            const auto yRight = stereo ? right[read] : yLeft;
            out[0][i] += yLeft * mix;

            if (stereo)
                out[1][i] += yRight * mix;

            // Crossing the feedback makes echoes change sides: with a delay of 100, an impulse
            // sent left is heard left at 100, right at 200 and left at 300, losing level by
            // feedback each time.
            lpLeft += ((crossFeed ? yRight : yLeft) - lpLeft) * lowPassCoefficient;
            lpRight += ((crossFeed ? yLeft : yRight) - lpRight) * lowPassCoefficient;
            left[writePosition] = send[0][i] + lpLeft * feedback;

            if (stereo)
                right[writePosition] = send[1][i] + lpRight * feedback;

            if (++writePosition >= lineLength)
                writePosition = 0;
        }
    }

    int channels = 2, lineLength = 0, writePosition = 0, delay = 1;
    float feedback = 0.0f, lowPassCoefficient = 1.0f, mix = 1.0f, lpLeft = 0.0f, lpRight = 0.0f;
    bool pingPong = true;
    std::array<std::vector<float>, 2> lines;
};

//==================================================================================================
/** The output mix with both smoothers and every channel on each sample in turn. */
inline void referenceMix (float* const* wet, const float* const* dry, int numChannels, int numSamples,
                          juce::LinearSmoothedValue<float>& dryWet, juce::LinearSmoothedValue<float>& gain) noexcept
{
    for (int s = 0; s < numSamples; ++s)
    {
        // Each smoother advances once per sample, outside the channel loop; otherwise the ramps
        // would run faster with more channels and the channels would differ.
        const auto w = dryWet.getNextValue();
        const auto g = gain.getNextValue();

        for (int c = 0; c < numChannels; ++c)
            wet[c][s] = ((1.0f - w) * dry[c][s] + w * wet[c][s]) * g;
    }
}
//==================================================================================================
/** The tape stop computed with two powers and two remainders on every sample. */
struct ReferenceTapeStop
{
    void prepare (double rate)
    {
        lineLength = (int) (TapeStop::kLineSeconds * rate);
        lines.assign (2, std::vector<float> ((size_t) lineLength, 0.0f));
    }

    // Handles exactly two channels, in place.
    void process (float* const* buffers, int startSample, int numSamples, double progress, double progressStep)
    {
        const auto length = (double) lineLength;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto n = startSample + i;
            // Both positions count up without wrapping, so their difference is the true lag; the
            // remainder is taken just for indexing. Writing comes before reading because at full
            // speed the read head sits on the sample just written.
            const auto writeIndex = (size_t) std::fmod (writePosition, length);

            for (int c = 0; c < 2; ++c)
                lines[(size_t) c][writeIndex] = buffers[c][n];

            const auto p = std::clamp (progress + (double) i * progressStep, 0.0, 1.0);
            // With exponent 2.5, progress 0.5 gives a speed of about 0.82; at progress 1 the tape
            // stands still.
            const auto speed = std::max (0.0, 1.0 - std::pow (p, exponent));

            // Reads only while the lag leaves kReadMargin samples before the write head laps the
            // read head. Speed never exceeds 1, so the lag cannot shrink, and once this fails the
            // output stays silent until the positions are set anew.
            if (length - TapeStop::kReadMargin > writePosition - readPosition)
            {
                const auto gain = (float) std::pow (speed, TapeStop::kGainPower);
                const auto readAt = std::fmod (readPosition, length);
                const auto whole = std::clamp ((int) readAt, 0, lineLength - 1);
                const auto fraction = (float) (readAt - (double) whole);
                // The neighbour of the line's last sample is its first. At readAt 10.25 the result
                // is three quarters of sample 10 and one quarter of sample 11.
                const auto next = (size_t) (whole + 1 < lineLength ? whole + 1 : 0);

                for (int c = 0; c < 2; ++c)
                {
                    const auto& line = lines[(size_t) c];
                    const auto a = line[(size_t) whole];
                    buffers[c][n] = gain * (a + fraction * (line[next] - a));
                }
            }
            else
            {
                for (int c = 0; c < 2; ++c)
                    buffers[c][n] = 0.0f;
            }

            writePosition += 1.0;
            readPosition += speed;
        }
    }

    double exponent = 2.5;
    int lineLength = 0;
    double writePosition = 0.0, readPosition = 0.0;
    std::vector<std::vector<float>> lines;
};
} // namespace referencemodules
