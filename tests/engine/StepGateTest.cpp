/*
 * Checks the gain curve of StepGate by sending a constant 1 through it, so that the output samples
 * are the gain itself. Half of the tests drive a gate directly: prepare, set its public fields,
 * then process a buffer in place with the elapsed sample count. The others go through Rig, where
 * the gesture values are edited first, start hands them to an EngineVoice and render collects what
 * its chain puts out. Curves with smoothing are compared with expectedGain, a model in double
 * precision, and output of the voice is compared once its level ramp has passed.
 */
#include "engine/modules/StepGate.h"
#include "engine/EngineVoice.h"
#include "engine/TransportState.h"

#include "support/PlayerTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double kSampleRates[] = { 44100.0, 48000.0, 96000.0 };
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Bit s, counted from the lowest, is step s: a 1 opens the gate. This value is 85, so steps 0, 2,
// 4 and 6 are open and 1, 3, 5 and 7 are closed.
constexpr int kDefaultPattern = 0b01010101;

using Signal = testsignals::StereoSignal;

/** The gain a gate must produce over numSamples samples of a constant input, built step by step
    from the one-pole step response: an open step rises as 1 - (1 - g0)(1 - a)^k, a closed one
    falls as floor + (g0 - floor)(1 - r)^k, g0 being the gain the step started from. */
std::vector<double> expectedGain (int numSamples, juce::int64 elapsed, int step, int pattern, double floorLevel,
                                  double attack, double release)
{
    std::vector<double> gain ((size_t) numSamples);
    // The gate starts fully open, so a pattern that begins with a closed step falls from 1 rather
    // than starting at the floor.
    double g0 = 1.0;
    int k = 0;
    // Taken from elapsed, not from 0, so that sample 0 is not seen as a change of step. The look
    // back at gain[i - 1] below relies on this.
    auto current = (elapsed / step) % 8;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto s = ((elapsed + i) / step) % 8;

        if (s != current)
        {
            g0 = gain[(size_t) i - 1];
            current = s;
            k = 0;
        }

        // Counted before use, because the gate moves on the first sample of a step already. With a
        // release of 0.5 and a floor of 0 a closed step that starts from 1 gives 0.5, 0.25, 0.125.
        // With a coefficient of 1, k = 0 would give pow (0, 0) = 1 and delay the switch by a
        // sample.
        ++k;
        const auto open = (pattern >> s) & 1;
        gain[(size_t) i] = open ? 1.0 - (1.0 - g0) * std::pow (1.0 - attack, k)
                                : floorLevel + (g0 - floorLevel) * std::pow (1.0 - release, k);
    }

    return gain;
}

/** One-pole coefficient of a time constant in ms. */
double coefficient (double ms, double sampleRate)
{
    // The time constant in samples. A constant of one sample or less switches at once: 0.01 ms is
    // 0.96 samples even at 96 kHz, so the coefficient is 1. At 48 kHz, 2 ms is 96 samples and
    // gives about 0.0104.
    const auto t = ms * 0.001 * sampleRate;
    return t <= 1.0 ? 1.0 : 1.0 - std::exp (-1.0 / t);
}

using Values = std::array<float, kNumGestureValues>;

/** The default gesture with only the gate on, hard switching, full depth, the shortest level ramp. */
Values gateGesture()
{
    Values values {};

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = gestureParamTable[i].defaultValue;

    // Switches the modules off before gateOn is set below; the other way round this loop could
    // undo it.
    for (const auto index : EngineVoice::kModuleSwitches)
        values[(size_t) index] = 0.0f;

    values[gv::gateOn] = 1.0f;
    values[gv::gateDepth] = 100.0f;
    values[gv::gateAttack] = 0.01f;
    values[gv::gateRelease] = 0.01f;
    values[gv::gatePattern] = (float) kDefaultPattern;
    values[gv::stutterSmoothing] = 1.0f;
    return values;
}

/** A voice at 120 BPM that renders a constant 1 through its chain. */
struct Rig
{
    // The transport keeps its default tempo of 120 BPM. Its rate must be the one the voice is
    // prepared with, or step lengths and smoothing times would not agree.
    explicit Rig (double rate)
        : sampleRate (rate)
    {
        transport.setSampleRate (rate);
        voice.prepare (nullptr, rate, 512, 2);
    }

    // Reads the values as they stand at the call, so a test edits them before it starts the voice.
    void start (juce::int64 length) { voice.start (values.data(), transport, length, bar(), 1.0f); }

    juce::int64 bar() const { return transport.samplesOfDivision (1, 0); }

    /** Renders numSamples of a constant 1 in sub-blocks of `piece`; returns the left output. */
    std::vector<float> render (int numSamples, int piece = 512)
    {
        Signal out (numSamples), in (numSamples, 1.0f);

        // The last piece is cut to what is left: 12000 samples in pieces of 512 make 23 full ones
        // and one of 224.
        for (int done = 0; done < numSamples; done += piece)
            voice.render (out.data(), in.data(), 2, done, std::min (piece, numSamples - done));

        // A constant input is the same on both sides, so the gate must be too. This lets the
        // callers look at the left channel alone.
        EXPECT_EQ (out.left, out.right);
        return out.left;
    }

    double sampleRate;
    TransportState transport;
    EngineVoice voice;
    Values values = gateGesture();
};

/** Samples of the voice's level ramp at 1 ms, after which the output is the chain's alone. */
int rampSamples (double sampleRate)
{
    // The extra sample keeps the comparison clear of the end of the ramp: 46 samples at 44.1 kHz,
    // 49 at 48 kHz and 97 at 96 kHz.
    return (int) std::ceil (0.001 * sampleRate) + 1;
}
} // namespace

//==============================================================================
TEST (StepGate, PatternStepsInTimeWithTheOnePoles)
{
    struct Case
    {
        int step, pattern;
        float floorLevel, attack, release;
        juce::int64 elapsed;
    };

    // In the third row the first closed step starts close to 1 and lasts 100 samples, so it ends
    // at 0.25 + 0.75 * 0.998^100, about 0.864. The next open step must rise from there, which
    // checks that the gain carries over from step to step.
    const Case cases[] = {
        { 100, kDefaultPattern, 0.0f, 1.0f, 1.0f, 0 },     // hard switching: runs of 1 and 0
        { 100, kDefaultPattern, 0.0f, 0.05f, 0.01f, 0 },   //
        { 100, kDefaultPattern, 0.25f, 0.3f, 0.002f, 0 },  // the release never reaches the floor
        { 37, 0b10011100, 0.1f, 0.5f, 0.5f, 0 },           //
        { 64, kDefaultPattern, 0.0f, 1.0f, 1.0f, 3 * 64 }, // starts in step 3 (closed)
        { 64, kDefaultPattern, 0.0f, 1.0f, 1.0f, 8 * 64 }, // the pattern restarts every 8 steps
        { 50, 0, 0.5f, 1.0f, 0.1f, 0 },                    // all closed
        { 50, 255, 0.0f, 1.0f, 1.0f, 0 },                  // all open
    };
    // Uneven sub-blocks, so that steps change inside them. With steps of 100 the third one covers
    // samples 64 to 263 and holds the changes at 100 and 200. The result must not depend on where
    // the cuts fall.
    const int pieces[] = { 1, 63, 200, 17 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "step " << c.step << " pattern " << c.pattern << " floor " << c.floorLevel
                                         << " attack " << c.attack << " release " << c.release << " elapsed "
                                         << c.elapsed);
        StepGate gate;
        gate.prepare (48000.0);
        gate.step = c.step;
        gate.pattern = c.pattern;
        gate.floorLevel = c.floorLevel;
        gate.attackCoefficient = c.attack;
        gate.releaseCoefficient = c.release;

        // Three passes through the eight steps, so the pattern wraps twice.
        const auto numSamples = 3 * 8 * c.step;
        Signal signal (numSamples, 1.0f);
        int piece = 0;

        for (int done = 0; done < numSamples;)
        {
            const auto n = std::min (pieces[piece++ % 4], numSamples - done);
            // The gate is told the elapsed count at the start of the sub-block, so done is added
            // to both the buffer offset and the count. Without it the pattern would start over in
            // each sub-block.
            gate.process (signal.data(), 2, done, n, c.elapsed + done);
            done += n;
        }

        const auto expected =
            expectedGain (numSamples, c.elapsed, c.step, c.pattern, c.floorLevel, c.attack, c.release);

        for (int i = 0; i < numSamples; ++i)
        {
            ASSERT_NEAR (signal.left[(size_t) i], expected[(size_t) i], 1.0e-5) << "sample " << i;
            ASSERT_EQ (signal.left[(size_t) i], signal.right[(size_t) i]) << "sample " << i;
        }

        // After a call the gate reports the gain of the last sample it wrote, which is where the
        // next call goes on from.
        EXPECT_NEAR (gate.getGain(), expected.back(), 1.0e-5);
    }
}

// The floor and both coefficients are left at their defaults, so this also pins those: a floor of
// 0 and switching within one sample.
TEST (StepGate, HardSwitchingGivesExactRunsOfTheStepLength)
{
    StepGate gate;
    gate.prepare (48000.0);
    gate.step = 100;
    gate.pattern = kDefaultPattern;

    Signal signal (1600, 1.0f);
    gate.process (signal.data(), 2, 0, 1600, 0);

    // Runs alternate 1 and 0, each exactly one step long: steps 1, 3, 5 and 7 (from 1) are open.
    std::vector<std::pair<float, int>> runs;

    for (const auto sample : signal.left)
    {
        // The comparison is exact, so a single sample that is neither 0 nor 1 would open a run of
        // its own and break the count. The check for empty comes first because back() needs an
        // element.
        if (runs.empty() || runs.back().first != sample)
            runs.emplace_back (sample, 0);
        // Counts the current sample, also for a run just added with length 0.
        ++runs.back().second;
    }

    // Two passes of eight steps, with no two open or closed steps next to each other.
    ASSERT_EQ (runs.size(), 16u);

    for (size_t r = 0; r < runs.size(); ++r)
    {
        EXPECT_EQ (runs[r].first, r % 2 == 0 ? 1.0f : 0.0f) << "run " << r;
        EXPECT_EQ (runs[r].second, 100) << "run " << r;
    }
}

TEST (StepGate, SettingsOutsideTheirRangesAreMadeSafe)
{
    // Holds the raw settings next to the legal ones they must act as. The model needs the legal
    // ones, since expectedGain divides by the step and does not limit its arguments.
    struct Case
    {
        int step, pattern;
        float floorLevel, attack, release;
        // What the gate must behave as.
        int expectedStep, expectedPattern;
        float expectedFloor, expectedAttack, expectedRelease;
    };

    // A floor that is not a number counts as 0 and such a coefficient as 1. In the last row the
    // floor of 3 becomes 1, so closed steps give the same gain as open ones and the curve is flat.
    const Case cases[] = {
        { 0, kDefaultPattern, 0.0f, 1.0f, 1.0f, 1, kDefaultPattern, 0.0f, 1.0f, 1.0f },           // step 0 is 1
        { -5, kDefaultPattern, 0.0f, 1.0f, 1.0f, 1, kDefaultPattern, 0.0f, 1.0f, 1.0f },          //
        { 10, 0x100 | kDefaultPattern, 0.0f, 1.0f, 1.0f, 10, kDefaultPattern, 0.0f, 1.0f, 1.0f }, // high bits
        { 10, kDefaultPattern, kNaN, kNaN, kNaN, 10, kDefaultPattern, 0.0f, 1.0f, 1.0f },         //
        { 10, kDefaultPattern, 3.0f, 7.0f, -2.0f, 10, kDefaultPattern, 1.0f, 1.0f, 1.0f },        //
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "step " << c.step << " pattern " << c.pattern << " floor " << c.floorLevel);
        StepGate gate;
        gate.prepare (48000.0);
        gate.step = c.step;
        gate.pattern = c.pattern;
        gate.floorLevel = c.floorLevel;
        gate.attackCoefficient = c.attack;
        gate.releaseCoefficient = c.release;

        // Enough for 25 passes of the pattern at a step of 1, and for two and a half at a step of
        // 10.
        constexpr int kSamples = 200;
        Signal signal (kSamples, 1.0f);
        gate.process (signal.data(), 2, 0, kSamples, 0);
        const auto expected = expectedGain (kSamples, 0, c.expectedStep, c.expectedPattern, c.expectedFloor,
                                            c.expectedAttack, c.expectedRelease);

        for (int i = 0; i < kSamples; ++i)
            ASSERT_NEAR (signal.left[(size_t) i], expected[(size_t) i], 1.0e-6) << "sample " << i;
    }
}

TEST (StepGate, ClearOpensTheGate)
{
    StepGate gate;
    gate.prepare (48000.0);
    // With no open step the gain falls through the whole buffer whatever the step length is, so
    // step can stay at its default.
    gate.pattern = 0;
    gate.releaseCoefficient = 0.5f;
    Signal signal (10, 1.0f);
    gate.process (signal.data(), 2, 0, 10, 0);
    // Ten halvings from 1 leave 1/1024, so the gate is nearly shut before it is cleared.
    EXPECT_FLOAT_EQ (gate.getGain(), std::pow (0.5f, 10.0f));
    gate.clear();
    // Exactly 1, the same gain a freshly prepared gate starts from.
    EXPECT_EQ (gate.getGain(), 1.0f);
}

//==============================================================================
TEST (StepGateSettings, DivisionAndSmoothingTimesFollowTheSampleRate)
{
    struct Case
    {
        float attackMs, releaseMs;
        double expectedAttackMs, expectedReleaseMs; // what the coefficients must be made from
    };

    const Case cases[] = {
        { 0.01f, 0.01f, 0.01, 0.01 }, // coefficient 1: hard switching
        { 2.0f, 30.0f, 2.0, 30.0 },   // the defaults
        { 50.0f, 200.0f, 50.0, 200.0 }, { 0.1f, 1.0f, 0.1, 1.0 },
        { kNaN, 900.0f, 0.0, 200.0 }, // not a number switches at once; too long is the longest
    };

    for (const auto sampleRate : kSampleRates)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message()
                          << sampleRate << " Hz, attack " << c.attackMs << " release " << c.releaseMs);
            Rig rig (sampleRate);
            rig.values[gv::gateDivision] = 4.0f; // 1/16 at 120 BPM: an eighth of a second
            rig.values[gv::gateAttack] = c.attackMs;
            rig.values[gv::gateRelease] = c.releaseMs;
            rig.start (rig.bar());

            const auto step = rig.transport.samplesOfDivision (16, 0);
            // At 44.1 kHz the step is 5512.5 samples and both sides round it up to 5513.
            EXPECT_EQ (step, (int) std::lround (sampleRate / 8.0));
            // Two passes of the pattern. At 44.1 kHz the rounded steps add up to 88208 samples,
            // eight more than the bar of 88200, and the curve must hold for those too.
            const auto numSamples = 16 * step;
            const auto out = rig.render (numSamples);
            const auto expected =
                expectedGain (numSamples, 0, step, kDefaultPattern, 0.0, coefficient (c.expectedAttackMs, sampleRate),
                              coefficient (c.expectedReleaseMs, sampleRate));

            // The model runs from sample 0 although the comparison starts later, because the gain
            // at that point depends on what came before.
            for (int i = rampSamples (sampleRate); i < numSamples; ++i)
                ASSERT_NEAR (out[(size_t) i], expected[(size_t) i], 1.0e-4) << "sample " << i;
        }
    }
}

TEST (StepGateSettings, StoredPatternIsItsLowEightBits)
{
    struct Case
    {
        float stored;
        int expectedBits;
    };

    // The fraction is cut off and the low byte kept: 341 is 256 + 85 and gives 85, -1 has its low
    // eight bits set and gives 255, and 1.0e9 is a multiple of 256 and gives 0. Not a number
    // closes all steps.
    const Case cases[] = { { 85.0f, 85 },   { 85.9f, 85 },  { 341.0f, 85 }, { 0.0f, 0 },   { 255.0f, 255 },
                           { 170.0f, 170 }, { -1.0f, 255 }, { kNaN, 0 },    { 1.0e9f, 0 }, { 1.0f, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "pattern " << c.stored);
        Rig rig (48000.0);
        rig.values[gv::gateDivision] = 6.0f; // 1/64: 1500 samples
        rig.values[gv::gatePattern] = c.stored;
        rig.start (rig.bar());

        const auto out = rig.render (8 * 1500);

        // Looks at the middle of each step. Sample 750 is already past the level ramp, and with
        // hard switching the gain there is exactly 0 or 1.
        for (int s = 0; s < 8; ++s)
            EXPECT_EQ (out[(size_t) (s * 1500 + 750)], (c.expectedBits >> s) & 1 ? 1.0f : 0.0f) << "step " << s;
    }
}

TEST (StepGateSettings, GateStepZeroFromTheEngineIsOneSample)
{
    Rig rig (48000.0);
    rig.start (rig.bar());
    // Written after start, so that the step derived from gateDivision cannot replace it.
    rig.voice.gateStep = 0;
    const auto out = rig.render (400);

    // With steps of one sample the default pattern opens the even samples and closes the odd ones.
    for (int i = rampSamples (48000.0); i < 400; ++i)
        ASSERT_EQ (out[(size_t) i], i % 2 == 0 ? 1.0f : 0.0f) << "sample " << i;
}

TEST (StepGateSettings, GateDepthMotionScalesTheDepth)
{
    struct Case
    {
        float depth;
        bool motion;
        float amount;
        int direction;
    };

    const Case cases[] = {
        { 100.0f, false, 0.0f, motion::directionUp },   { 50.0f, false, 0.0f, motion::directionUp },
        { 150.0f, false, 0.0f, motion::directionUp },   { 0.0f, false, 0.0f, motion::directionUp },
        { 100.0f, true, 100.0f, motion::directionUp },  { 100.0f, true, 50.0f, motion::directionUp },
        { 80.0f, true, 100.0f, motion::directionDown }, { 200.0f, true, 100.0f, motion::directionUp },
    };

    constexpr int kStep = 1500;        // 1/64 at 120 BPM and 48 kHz
    constexpr int kLength = 8 * kStep; // the gesture lasts one pattern
    // Six sub-blocks fill a step, so none of them holds both open and closed samples.
    constexpr int kPiece = 250;        // sub-blocks that divide the steps

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "depth " << c.depth << " motion " << c.motion << " amount " << c.amount
                                         << " direction " << c.direction);
        Rig rig (48000.0);
        rig.values[gv::gateDivision] = 6.0f;
        rig.values[gv::gateDepth] = c.depth;
        rig.values[gv::motionTarget] = c.motion ? (float) motion::targetGateDepth : (float) motion::targetOff;
        rig.values[gv::motionShape] = (float) motion::shapeLine;
        rig.values[gv::motionDirection] = (float) c.direction;
        rig.values[gv::motionAmount] = c.amount;
        rig.start (kLength);

        const auto out = rig.render (kLength, kPiece);

        // The settings follow the progress once per sub-block; check the last sample of every
        // sub-block of the closed steps.
        for (int blockStart = 0; blockStart < kLength; blockStart += kPiece)
        {
            // Open steps stay at 1 whatever the depth is, so they tell nothing about the floor.
            // Skipping step 0 also leaves out the level ramp.
            if (((blockStart / kStep) & 1) == 0)
                continue;

            // Progress at the first sample of the sub-block, which holds for the whole of it.
            const auto p = (double) blockStart / kLength;
            const auto m = c.direction == motion::directionDown ? 1.0 - p : p;
            const auto a = c.amount / 100.0;
            const auto scale = c.motion ? (1.0 - a) + a * m : 1.0;
            // The limit applies to the product, not to the depth before scaling. A depth of 200
            // moving up gives 2 * 0.125 = 0.25 at sample 1500, a floor of 0.75; at 7500 it gives
            // 1.25, limited to 1, a floor of 0. A depth of 80 moving down gives 0.8 * 0.875 = 0.7
            // at 1500, a floor of 0.3.
            const auto expectedFloor = 1.0 - std::clamp (c.depth / 100.0 * scale, 0.0, 1.0);
            ASSERT_NEAR (out[(size_t) (blockStart + kPiece - 1)], expectedFloor, 1.0e-6) << "block " << blockStart;
        }
    }
}
