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
#include "support/ReferenceModules.h"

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
using referencemodules::ReferenceDelay;
using referencemodules::ReferenceGate;
using referencemodules::referenceMix;

constexpr double kSeconds = 12.0;
/** Blocks run 1..kMaxBlock samples, so both short calls and calls longer than any internal
    stretch are covered. */
constexpr int kMaxBlock = 700;

//==================================================================================================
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
                    module.lowPassCoefficient = reference.lowPassCoefficient =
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
                    module.attackCoefficient = reference.attackCoefficient =
                        random.nextInt (4) == 0 ? 1.0f : random.nextFloat();
                    module.releaseCoefficient = reference.releaseCoefficient = std::pow (random.nextFloat(), 2.0f);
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
