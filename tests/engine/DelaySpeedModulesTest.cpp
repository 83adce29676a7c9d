// The delay, the gate's gain and the processor's output mix are written for speed: the delay in
// stretches where no position wraps with its low-pass four samples at a time, the gate's settled
// gain held without the recursion, the mix a channel at a time. Each test here runs the code beside
// a plain copy of it as it was written before, over more than ten seconds of noise whose level
// rises and falls, in blocks of changing sizes with settings that change between blocks, and
// requires the difference to stay 90 dB below the signal at 44.1, 48 and 96 kHz.

#include "engine/OutputMix.h"
#include "engine/modules/PingPongDelay.h"
#include "engine/modules/StepGate.h"
#include "support/ModuleComparison.h"

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
using namespace modulecomparison;

constexpr double kSeconds = 12.0;
/** Blocks run 1..kMaxBlock samples, so both short calls and calls longer than any internal
    stretch are covered. */
constexpr int kMaxBlock = 700;

//==================================================================================================
/** The delay as it was: a sample at a time, the wrap checked on every sample. */
struct ReferenceDelay
{
    void prepare (double sampleRate, int numChannels)
    {
        channels = numChannels;
        lineLength = (int) (PingPongDelay::kLineSeconds * sampleRate);

        for (auto& line : lines)
            line.assign ((size_t) lineLength, 0.0f);
    }

    void process (const float* const* send, float* const* out, int numChannels, int startSample, int numSamples)
    {
        const auto stereo = std::min (channels, numChannels) > 1;
        const auto crossFeed = stereo && pingPong;
        auto* left = lines[0].data();
        auto* right = stereo ? lines[1].data() : left;

        for (int i = startSample; i < startSample + numSamples; ++i)
        {
            auto read = writePosition - delay;

            if (read < 0)
                read += lineLength;

            const auto yLeft = left[read];
            const auto yRight = stereo ? right[read] : yLeft;
            out[0][i] += yLeft * mix;

            if (stereo)
                out[1][i] += yRight * mix;

            lpLeft += ((crossFeed ? yRight : yLeft) - lpLeft) * coefficient;
            lpRight += ((crossFeed ? yLeft : yRight) - lpRight) * coefficient;
            left[writePosition] = send[0][i] + lpLeft * feedback;

            if (stereo)
                right[writePosition] = send[1][i] + lpRight * feedback;

            if (++writePosition >= lineLength)
                writePosition = 0;
        }
    }

    int channels = 2, lineLength = 0, writePosition = 0, delay = 1;
    float feedback = 0.0f, coefficient = 1.0f, mix = 1.0f, lpLeft = 0.0f, lpRight = 0.0f;
    bool pingPong = true;
    std::array<std::vector<float>, 2> lines;
};

TEST (DelaySpeedModules, DelayFollowsTheSampleAtATimeLine)
{
    for (const auto rate : kSampleRates)
    {
        auto send = Stereo::sweptNoise ((int) (kSeconds * rate), rate, 71);

        for (const auto channels : { 1, 2 })
        {
            PingPongDelay module;
            ReferenceDelay reference;
            module.prepare (rate, channels);
            reference.prepare (rate, channels);
            const auto lineLength = module.getLineLength();
            ASSERT_EQ (lineLength, reference.lineLength);

            const auto db = compare (
                Stereo (send.size()), 72 + channels, kMaxBlock,
                [&] (juce::Random& random, int done)
                {
                    // Now and then new settings: delays from one sample (shorter than any block) to
                    // the whole line (reads just behind the writer), feedback up to the most, any
                    // low-pass.
                    if (done != 0 && random.nextInt (12) != 0)
                        return;

                    const auto range = random.nextInt (3);
                    const auto delay = range == 0   ? 1 + random.nextInt (40)
                                       : range == 1 ? 1 + random.nextInt ((int) (0.5 * rate))
                                                    : lineLength - 1 - random.nextInt (40);
                    module.delay = reference.delay = delay;
                    module.feedback = reference.feedback = PingPongDelay::kMaxFeedback * random.nextFloat();
                    module.lowPassCoefficient = reference.coefficient =
                        random.nextInt (8) == 0 ? 1.0f : std::pow (random.nextFloat(), 2.0f);
                    module.mix = reference.mix = random.nextFloat();
                    module.pingPong = reference.pingPong = random.nextBool();
                },
                [&] (int which, float* const* out, int start, int count)
                {
                    if (which == 0)
                        module.process (send.read(), out, channels, start, count);
                    else
                        reference.process (send.read(), out, channels, start, count);
                },
                channels);

            expectWithinBound (channels == 1 ? "PingPongDelay mono" : "PingPongDelay stereo", rate, db);
        }
    }
}
//==================================================================================================
/** The output mix as it was: both smoothers and every channel on each sample in turn. */
void referenceMix (float* const* wet, const float* const* dry, int numChannels, int numSamples,
                   juce::LinearSmoothedValue<float>& dryWet, juce::LinearSmoothedValue<float>& gain)
{
    for (int s = 0; s < numSamples; ++s)
    {
        const auto w = dryWet.getNextValue();
        const auto g = gain.getNextValue();

        for (int c = 0; c < numChannels; ++c)
            wet[c][s] = ((1.0f - w) * dry[c][s] + w * wet[c][s]) * g;
    }
}

TEST (DelaySpeedModules, OutputMixFollowsTheSampleAtATimeMix)
{
    for (const auto rate : kSampleRates)
    {
        const auto dry = Stereo::sweptNoise ((int) (kSeconds * rate), rate, 81);
        const auto wet = Stereo::sweptNoise ((int) (kSeconds * rate), rate, 82);

        for (const auto channels : { 1, 2 })
        {
            std::array<juce::LinearSmoothedValue<float>, 2> dryWet, gain;

            for (int which = 0; which < 2; ++which)
            {
                dryWet[(size_t) which].reset (rate, 0.02);
                gain[(size_t) which].reset (rate, 0.05);
            }

            const auto db = compare (
                wet, 83 + channels, kMaxBlock,
                [&] (juce::Random& random, int)
                {
                    // Targets change now and then, often while a ramp is still on its way, and are
                    // otherwise set again unchanged, as the processor does every block.
                    const auto move = random.nextInt (6) == 0;
                    const auto w = move ? random.nextFloat() : dryWet[0].getTargetValue();
                    const auto g = move ? 2.0f * random.nextFloat() : gain[0].getTargetValue();

                    for (size_t which = 0; which < 2; ++which)
                    {
                        dryWet[which].setTargetValue (w);
                        gain[which].setTargetValue (g);
                    }
                },
                [&] (int which, float* const* buffers, int start, int count)
                {
                    float* wets[] = { buffers[0] + start, buffers[1] + start };
                    const float* drys[] = { dry.left.data() + start, dry.right.data() + start };

                    if (which == 0)
                        outputMix::apply (wets, drys, channels, count, dryWet[0], gain[0]);
                    else
                        referenceMix (wets, drys, channels, count, dryWet[1], gain[1]);
                },
                channels);

            expectWithinBound (channels == 1 ? "Output mix mono" : "Output mix stereo", rate, db);
        }
    }
}
//==================================================================================================
/** The gate's gain as it was: the recursion on every sample, settled or not. */
struct ReferenceGate
{
    void process (float* const* buffers, int numChannels, int startSample, int numSamples, juce::int64 elapsed)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto s = (int) (((elapsed + i) / std::max (1, step)) % StepGate::kNumSteps);
            const auto goal = (pattern >> s) & 1 ? 1.0f : floorLevel;
            gain += (goal - gain) * (goal > gain ? attack : release);

            for (int c = 0; c < numChannels; ++c)
                buffers[c][startSample + i] *= gain;
        }
    }

    int step = 1, pattern = StepGate::kPatternMask;
    float floorLevel = 0.0f, attack = 1.0f, release = 1.0f, gain = 1.0f;
};

TEST (DelaySpeedModules, GateHoldsTheSettledGainExactly)
{
    for (const auto rate : kSampleRates)
    {
        const auto input = Stereo::sweptNoise ((int) (kSeconds * rate), rate, 91);

        for (const auto channels : { 1, 2 })
        {
            StepGate module;
            ReferenceGate reference;
            module.prepare (rate);
            juce::int64 elapsed = 0;

            const auto db = compare (
                input, 92 + channels, kMaxBlock,
                [&] (juce::Random& random, int done)
                {
                    // Steps long enough for the gain to settle on its goal and stay there for many
                    // chunks (patterns mostly open, floors up to fully open), fast and slow
                    // coefficients, and now and then short steps that never let it settle.
                    if (done != 0 && random.nextInt (15) != 0)
                        return;

                    if (random.nextBool())
                        elapsed = 0;

                    module.step = reference.step =
                        random.nextInt (5) == 0 ? 1 + random.nextInt (64) : (int) (rate * (0.05 + random.nextDouble()));
                    module.pattern = reference.pattern =
                        random.nextBool() ? StepGate::kPatternMask : random.nextInt (StepGate::kPatternMask + 1);
                    module.floorLevel = reference.floorLevel = random.nextInt (4) == 0 ? 1.0f : random.nextFloat();
                    module.attackCoefficient = reference.attack = random.nextInt (4) == 0 ? 1.0f : random.nextFloat();
                    module.releaseCoefficient = reference.release = std::pow (random.nextFloat(), 2.0f);
                },
                [&] (int which, float* const* buffers, int start, int count)
                {
                    if (which == 0)
                    {
                        module.process (buffers, channels, start, count, elapsed);
                        return;
                    }

                    reference.process (buffers, channels, start, count, elapsed);
                    elapsed += count;
                    ASSERT_EQ (module.getGain(), reference.gain) << "at sample " << start + count;
                },
                channels);

            if (HasFatalFailure())
                return;

            expectWithinBound (channels == 1 ? "StepGate mono" : "StepGate stereo", rate, db);
        }
    }
}
} // namespace
