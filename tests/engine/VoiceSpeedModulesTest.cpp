// The flanger, the tape stop and the ring modulator work a chunk of samples at a time (their
// oscillators, delays and speed curves ahead of the signal). Each test here runs a module beside a
// plain copy of it that takes the exact formula on every sample, over long runs of noise in blocks
// of changing sizes with settings that change between blocks, and requires the difference to stay
// 90 dB below the signal.

#include "engine/modules/Flanger.h"
#include "engine/modules/RingModulator.h"
#include "engine/modules/TapeStop.h"
#include "support/ModuleComparison.h"
#include "support/ReferenceModules.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using namespace modulecomparison;

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kHalfPi = 0.5 * kPi;
constexpr double kSeconds = 15.0;
/** Blocks run 1..kMaxBlock samples: single samples, calls that end inside a chunk, and calls
    longer than any chunk. */
constexpr int kMaxBlock = 600;

//==================================================================================================
/** The flanger with a sine of the phase and a wrapped read position on every sample. */
struct ExactFlanger
{
    void prepare (double rate)
    {
        lineLength = Flanger::kLineMargin + (int) std::ceil (Flanger::maxDelayFramesFor (rate));
        maxDelayFrames = (double) (lineLength - Flanger::kLineMargin);
        lines.assign (2, std::vector<float> ((size_t) lineLength, 0.0f));
    }

    void process (float* const* buffers, int startSample, int numSamples)
    {
        const auto swing = std::clamp ((double) depth, 0.0, maxDelayFrames);
        const auto middle = std::clamp ((double) centre, Flanger::kMinDelayFrames, maxDelayFrames);

        for (int i = 0; i < numSamples; ++i)
        {
            for (int c = 0; c < 2; ++c)
            {
                auto& line = lines[(size_t) c];
                auto& x = buffers[c][startSample + i];
                const auto lfo = std::sin (phase + (c == 1 && stereo ? kHalfPi : 0.0));
                const auto d = std::clamp (lfo * swing + middle, Flanger::kMinDelayFrames, maxDelayFrames);
                const auto r = std::fmod ((double) writePosition - d + (double) lineLength, (double) lineLength);
                const auto i0 = (int) r;
                const auto f = (float) (r - (double) i0);
                const auto y = (1.0f - f) * line[(size_t) i0] + f * line[(size_t) ((i0 + 1) % lineLength)];
                line[(size_t) writePosition] = x + y * feedback;
                x = (1.0f - mix) * x + mix * y;
            }

            writePosition = (writePosition + 1) % lineLength;
            phase = std::fmod (phase + phaseIncrement, kTwoPi);
        }
    }

    bool stereo = true;
    double phaseIncrement = 0.0;
    float depth = 0.0f, centre = 0.0f, feedback = 0.0f, mix = 0.0f;
    int lineLength = 0, writePosition = 0;
    double maxDelayFrames = 0.0, phase = 0.0;
    std::vector<std::vector<float>> lines;
};

/** Runs the flanger against the exact one at a sample rate, with new settings now and then: the
    LFO from 0.01 Hz to the Nyquist rate, the depth over its whole range and beyond it (so the
    delay is held at both ends of the line), feedback and mix anywhere, stereo on or off. */
double flangerDifferenceDb (double rate, double seconds)
{
    const auto input = Stereo::halfScaleNoise ((int) (seconds * rate), 31);
    Flanger module;
    ExactFlanger exact;
    module.prepare (rate, 2);
    exact.prepare (rate);

    return compare (
        input, 32, kMaxBlock,
        [&] (juce::Random& random, int done)
        {
            if (done > 0 && random.nextInt (12) != 0)
                return;

            const auto hz =
                random.nextInt (8) == 0 ? 0.5 * rate * random.nextDouble() : 0.01 + 20.0 * random.nextDouble();
            module.phaseIncrement = exact.phaseIncrement = kTwoPi * hz / rate;
            const auto depthMs = 1.2 * Flanger::kMaxDepthMs * random.nextDouble();
            module.depth = exact.depth = (float) (depthMs * 0.001 * rate);
            module.centre = exact.centre = module.depth + (float) Flanger::kCentreOffsetFrames;
            module.feedback = exact.feedback = Flanger::kMaxFeedback * random.nextFloat();
            module.mix = exact.mix = random.nextFloat();
            module.stereo = exact.stereo = random.nextInt (4) != 0;
        },
        [&] (int which, float* const* buffers, int start, int count)
        {
            if (which == 0)
                module.process (buffers, 2, start, count);
            else
                exact.process (buffers, start, count);
        });
}

TEST (VoiceSpeedModules, FlangerFollowsTheExactDelayLine)
{
    for (const auto rate : kSampleRates)
        expectWithinBound ("Flanger", rate, flangerDifferenceDb (rate, kSeconds));
}

TEST (VoiceSpeedModules, FlangerWithALineShorterThanAChunkFollowsTheExactDelayLine)
{
    // At 1 kHz the whole line is shorter than the stretch the flanger works out ahead.
    expectWithinBound ("Flanger", 1000.0, flangerDifferenceDb (1000.0, 600.0));
}
//==================================================================================================
TEST (VoiceSpeedModules, TapeStopFollowsTheExactSpeedCurve)
{
    for (const auto rate : kSampleRates)
    {
        const auto input = Stereo::halfScaleNoise ((int) (kSeconds * 4.0 * rate), 41);
        TapeStop module;
        referencemodules::ReferenceTapeStop exact;
        module.prepare (rate, 2);
        exact.prepare (rate);
        GestureClock clock;
        auto drift = 0.0;

        const auto db = compare (
            input, 42, kMaxBlock,
            [&] (juce::Random& random, int done)
            {
                // Gestures of 5 ms to 20 s, so the head passes through the stretch where it falls
                // most of a line behind and goes silent; each with its own curve, most with the
                // head put back on the writer.
                if (! clock.advance (random, done, rate, 0.005, 20.0))
                    return;

                drift = std::max (drift, std::abs (module.getReadPosition() - exact.readPosition));
                module.exponent = exact.exponent = 1.0 + 3.0 * random.nextDouble();

                if (random.nextInt (5) != 0)
                {
                    module.rewindReadHead();
                    exact.readPosition = exact.writePosition;
                }
            },
            [&] (int which, float* const* buffers, int start, int count)
            {
                if (which == 0)
                    module.process (buffers, 2, start, count, clock.progress(), clock.step());
                else
                    exact.process (buffers, start, count, clock.progress(), clock.step());
            });

        expectWithinBound ("TapeStop", rate, db);
        EXPECT_LT (drift, 1.0e-6) << "read head at " << rate << " Hz";
    }
}

//==================================================================================================
/** The ring modulator with a sine of the phase on every sample. */
struct ExactRing
{
    void process (float* const* buffers, int startSample, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            for (int c = 0; c < 2; ++c)
            {
                auto& x = buffers[c][startSample + i];
                const auto carrier = (float) std::sin (phase + (c == 1 ? kHalfPi : 0.0));
                x = (1.0f - mix) * x + mix * x * carrier;
            }

            phase = std::fmod (phase + phaseIncrement, kTwoPi);
        }
    }

    double phaseIncrement = 0.0, phase = 0.0;
    float mix = 0.0f;
};

TEST (VoiceSpeedModules, RingModulatorFollowsTheExactCarrier)
{
    for (const auto rate : kSampleRates)
    {
        const auto input = Stereo::halfScaleNoise ((int) (kSeconds * rate), 51);
        RingModulator module;
        ExactRing exact;
        module.prepare (rate, 2);

        const auto db = compare (
            input, 52, kMaxBlock,
            [&] (juce::Random& random, int done)
            {
                // Now and then a new carrier, 0.1 Hz up to the Nyquist rate, and a new mix.
                if (done > 0 && random.nextInt (10) != 0)
                    return;

                module.phaseIncrement = exact.phaseIncrement =
                    kTwoPi * 0.1 * std::pow (5.0 * rate, random.nextDouble()) / rate;
                module.mix = exact.mix = random.nextFloat();
            },
            [&] (int which, float* const* buffers, int start, int count)
            {
                if (which == 0)
                    module.process (buffers, 2, start, count);
                else
                    exact.process (buffers, start, count);
            });

        expectWithinBound ("RingModulator", rate, db);
        EXPECT_NEAR (module.getPhase(), exact.phase, 1.0e-9) << rate << " Hz";
    }
}
} // namespace
