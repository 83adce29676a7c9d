// The drive, the crushers, the gate, the delay and the players' crossfades are written for speed:
// a polynomial tanh, multiplications in place of divisions, counters in place of remainders, loops
// without branches. Each test here runs a module beside a plain copy of it as it was written
// before, over more than ten seconds of noise whose level rises and falls, in blocks of changing
// sizes with settings that change between blocks, and requires the difference to stay 90 dB
// below the signal at 44.1, 48 and 96 kHz.

#include "engine/CaptureBuffer.h"
#include "engine/InputHistory.h"
#include "engine/SlicePlayer.h"
#include "engine/modules/BitCrusher.h"
#include "engine/modules/DividePlayer.h"
#include "engine/modules/DriveShaper.h"
#include "engine/modules/PingPongDelay.h"
#include "engine/modules/StepGate.h"
#include "support/ModuleComparison.h"
#include "support/ReferenceModules.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
using namespace modulecomparison;
using referencemodules::ReferenceCrusher;
using referencemodules::ReferenceDrive;
using referencemodules::ReferenceGate;

constexpr double kSeconds = 12.0;
/** Blocks run 1..kMaxBlock samples, so both short calls and calls longer than any internal
    stretch of the modules are covered. */
constexpr int kMaxBlock = 700;

//==================================================================================================
TEST (ShaperSpeedModules, DriveFollowsTheExactTanh)
{
    for (const auto rate : kSampleRates)
    {
        const auto input = Stereo::sweptNoise ((int) (kSeconds * rate), rate, 31);

        for (const auto channels : { 1, 2 })
        {
            DriveShaper module;
            ReferenceDrive reference;
            module.prepare (rate, channels);

            const auto db = compare (
                input, 32, kMaxBlock,
                [&] (juce::Random& random, int done)
                {
                    // Now and then a new amount over the whole range, a new mix and a tone from
                    // 20 Hz to wide open.
                    if (done > 0 && random.nextInt (12) != 0)
                        return;

                    const auto amount = random.nextFloat();
                    module.preGain = reference.preGain =
                        DriveShaper::kMinPreGain + DriveShaper::kPreGainRange * amount * amount;
                    module.makeUpGain = reference.makeUpGain = DriveShaper::makeUpGainFor (amount);
                    module.mix = reference.mix = random.nextFloat();
                    const auto toneHz = 20.0 * std::pow (1000.0, random.nextDouble());
                    module.toneCoefficient = reference.toneCoefficient =
                        (float) std::min (1.0, 1.0 - std::exp (-juce::MathConstants<double>::twoPi * toneHz / rate));
                },
                [&] (int which, float* const* buffers, int start, int count)
                {
                    if (which == 0)
                        module.process (buffers, channels, start, count);
                    else
                        reference.process (buffers, channels, start, count);
                });

            expectWithinBound (channels == 1 ? "DriveShaper mono" : "DriveShaper", rate, db);
        }
    }
}

/** The saturation alone, sample by sample against std::tanh over the whole float range that
    matters, relative to each value: a drive at unit gain, no tone filter, fully wet. */
TEST (ShaperSpeedModules, DriveTanhKeepsItsRelativePrecision)
{
    DriveShaper drive;
    drive.prepare (48000.0, 1);
    std::vector<float> x;

    for (auto v = 1.0e-6f; v < 30.0f; v *= 1.0001f)
    {
        x.push_back (v);
        x.push_back (-v);
    }

    auto y = x;
    auto* channel = y.data();
    drive.process (&channel, 1, 0, (int) y.size());

    double worst = 0.0;

    for (size_t i = 0; i < x.size(); ++i)
        worst = std::max (worst, std::abs ((double) y[i] / std::tanh ((double) x[i]) - 1.0));

    // A few of a float's last bits (one is 6e-8 near 1).
    EXPECT_LT (worst, 3.0e-7);
}
//==================================================================================================
TEST (ShaperSpeedModules, CrusherFollowsTheExactRounding)
{
    for (const auto rate : kSampleRates)
    {
        const auto input = Stereo::sweptNoise ((int) (kSeconds * rate), rate, 41);

        for (const auto channels : { 1, 2 })
        {
            BitCrusher module;
            ReferenceCrusher reference;
            module.prepare (channels);

            const auto db = compare (
                input, 42, kMaxBlock,
                [&] (juce::Random& random, int done)
                {
                    // Now and then new settings: any bits, whole or not; a hold of 1 half of the
                    // time (the pass of its own), else up to the longest; any mix.
                    if (done > 0 && random.nextInt (6) != 0)
                        return;

                    const auto bits = random.nextBool() ? (float) (1 + random.nextInt (16))
                                                        : BitCrusher::kMinBits + 15.0f * random.nextFloat();
                    const auto hold =
                        random.nextBool() ? 1.0f : 1.0f + (float) BitCrusher::kMaxHold * random.nextFloat();
                    module.configure (bits, hold, random.nextFloat());
                    reference.configure (module);
                },
                [&] (int which, float* const* buffers, int start, int count)
                {
                    if (which == 0)
                        module.process (buffers, channels, start, count);
                    else
                        reference.process (buffers, channels, start, count);
                });

            expectWithinBound (channels == 1 ? "BitCrusher mono" : "BitCrusher", rate, db);
        }
    }
}

/** Exactly std::round, halves and huge values included, through a crusher of one level that
    holds every sample, fully wet. */
TEST (ShaperSpeedModules, CrusherRoundsHalvesAwayFromZero)
{
    const float values[] = { 0.5f,   -0.5f,    1.5f, -2.5f, 0.49999997f, 2.5000002f, 4194303.5f,  8388607.0f,
                             1.0e9f, -3.0e20f, 0.0f, -0.0f, 1.0e-30f,    4194304.5f, -4194302.5f, 12582912.0f };

    for (const auto v : values)
    {
        BitCrusher crusher;
        crusher.prepare (1);
        crusher.configure (1.0f, 1.0f, 1.0f);
        float sample = v;
        auto* channel = &sample;
        crusher.process (&channel, 1, 0, 1);
        EXPECT_EQ (sample, std::round (v)) << v;
    }
}

//==================================================================================================
TEST (ShaperSpeedModules, GateFollowsTheDividedStep)
{
    for (const auto rate : kSampleRates)
    {
        const auto input = Stereo::sweptNoise ((int) (kSeconds * rate), rate, 51);
        StepGate module;
        ReferenceGate reference;
        module.prepare (rate);
        juce::int64 elapsed = 0;

        const auto db = compare (
            input, 52, kMaxBlock,
            [&] (juce::Random& random, int done)
            {
                // Now and then a new gesture (the count starts again) and new settings: steps from
                // one sample to a quarter of a second, any pattern, floor and coefficients.
                if (done > 0 && random.nextInt (10) != 0)
                    return;

                if (random.nextBool())
                    elapsed = random.nextInt (1000);

                module.step = reference.step = 1 + random.nextInt (random.nextBool() ? 40 : (int) (rate / 4));
                module.pattern = reference.pattern = random.nextInt (StepGate::kPatternMask + 1);
                module.floorLevel = reference.floorLevel = random.nextFloat();
                module.attackCoefficient = reference.attackCoefficient = std::pow (random.nextFloat(), 3.0f);
                module.releaseCoefficient = reference.releaseCoefficient = std::pow (random.nextFloat(), 3.0f);
            },
            [&] (int which, float* const* buffers, int start, int count)
            {
                if (which == 0)
                {
                    module.process (buffers, 2, start, count, elapsed);
                }
                else
                {
                    reference.process (buffers, 2, start, count, elapsed);
                    elapsed += count;
                }
            });

        expectWithinBound ("StepGate", rate, db);
        EXPECT_FLOAT_EQ (module.getGain(), reference.gain);
    }
}
} // namespace
