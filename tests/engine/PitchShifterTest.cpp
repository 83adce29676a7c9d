/*
 * Feeds generated signals through PitchShifter, which reads a delay line with two crossfaded
 * heads, and compares samples, frequencies and state with values worked out in the tests. The
 * PitchShifter tests call prepare(), set targetRatio and glideCoefficient directly where they need
 * them, and process the signal in place. The PitchShifterSettings tests go through EngineVoice
 * instead: a gesture from pitchGesture() enters start(), and the target and coefficient that reach
 * the voice's shifter are read back. Frequency checks rest on dominantFrequency(), which scans
 * with powerAt(). Several tests repeat over kSampleRates, because the window and the glide
 * coefficient depend on the rate.
 */
#include "engine/modules/PitchShifter.h"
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
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

using Signal = testsignals::StereoSignal;

// Both channels get identical samples of amplitude 1 starting at phase 0, so a test can compare
// left with right exactly and expect an rms of 0.707.
Signal sine (int numSamples, double frequency, double sampleRate)
{
    Signal signal (numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        signal.left[(size_t) i] = (float) std::sin (kTwoPi * frequency * i / sampleRate);
        signal.right[(size_t) i] = signal.left[(size_t) i];
    }

    return signal;
}

/** Power of one frequency in a run of samples (Goertzel). */
double powerAt (const std::vector<double>& samples, double frequency, double sampleRate)
{
    // The recurrence needs one cosine per frequency instead of one per sample, which keeps a scan
    // over many frequencies affordable. The result is not divided by the run's length, so powers
    // compare only between runs of equal length.
    const auto coefficient = 2.0 * std::cos (kTwoPi * frequency / sampleRate);
    double s1 = 0.0, s2 = 0.0;

    for (const auto x : samples)
    {
        const auto s = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }

    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

/** The strongest frequency between lo and hi Hz in a Hann-windowed run of samples: a 5 Hz scan,
    then a 0.1 Hz one around the best. */
double dominantFrequency (const std::vector<float>& samples, int start, int count, double sampleRate, double lo,
                          double hi)
{
    // The Hann weights fade both ends to 0, so a sine that does not fit the run a whole number of
    // times spreads little power to distant frequencies. Dividing by count - 1 puts the last
    // weight at 0 as well, and needs a count above 1.
    std::vector<double> windowed ((size_t) count);

    for (int i = 0; i < count; ++i)
        windowed[(size_t) i] =
            (double) samples[(size_t) (start + i)] * (0.5 - 0.5 * std::cos (kTwoPi * i / (count - 1)));

    auto best = lo;
    // A power is never near -1, so the first frequency scanned always replaces this start value.
    auto bestPower = -1.0;

    const auto scan = [&] (double from, double to, double step)
    {
        for (auto f = from; f <= to; f += step)
        {
            const auto power = powerAt (windowed, f, sampleRate);

            if (power > bestPower)
            {
                bestPower = power;
                best = f;
            }
        }
    };

    // The sine test passes a quarter of a second, for which the main lobe of a Hann window reaches
    // 2 / 0.25 = 8 Hz to either side of a line. A 5 Hz grid therefore cannot step over the peak; a
    // much shorter step would only cost time, a much longer one could miss it.
    scan (lo, hi, 5.0);
    // The limits are passed by value, so the range stays put while best moves. bestPower carries
    // over from the coarse scan, so the result changes only for a stronger frequency.
    scan (best - 5.0, best + 5.0, 0.1);
    return best;
}

using Values = std::array<float, kNumGestureValues>;

/** The default gesture with only the pitch on. */
Values pitchGesture()
{
    Values values {};

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = gestureParamTable[i].defaultValue;

    // The order matters: defaults first, then the listed module switches off, and the pitch on
    // last, so that neither loop can overwrite it.
    for (const auto index : EngineVoice::kModuleSwitches)
        values[(size_t) index] = 0.0f;

    values[gv::pitchOn] = 1.0f;
    return values;
}
} // namespace

//==============================================================================
TEST (PitchShifter, WindowIs35MillisecondsAndTheLineTwoWindowsAndAMargin)
{
    struct Case
    {
        double sampleRate;
        int window, lineLength;
    };

    // The window is 0.035 x sampleRate brought down to a whole number, but at least 256, and the
    // line is 2 x window + 64. At 44100 Hz that is 1543.5, so 1543, and 3086 + 64 = 3150. At 2000
    // Hz the product is only 70, so the minimum of 256 applies and the line is 576; a rate of 0
    // ends at the same minimum.
    const Case cases[] = { { 44100.0, 1543, 3150 }, { 48000.0, 1680, 3424 }, { 96000.0, 3360, 6784 },
                           { 8000.0, 280, 624 },    { 2000.0, 256, 576 },    { 0.0, 256, 576 } };

    for (const auto& c : cases)
    {
        PitchShifter shifter;
        shifter.prepare (c.sampleRate, 2);
        EXPECT_EQ (shifter.getWindow(), c.window) << c.sampleRate << " Hz";
        EXPECT_EQ (shifter.getLineLength(), c.lineLength) << c.sampleRate << " Hz";
    }

    PitchShifter shifter;
    // Five channels are asked for and two are kept.
    shifter.prepare (48000.0, 5);
    EXPECT_EQ (shifter.getNumChannels(), 2);
}

TEST (PitchShifter, AtRatioOneTheOutputIsTheInputHalfAWindowLate)
{
    for (const auto sampleRate : kSampleRates)
    {
        SCOPED_TRACE (testing::Message() << sampleRate << " Hz");
        PitchShifter shifter;
        shifter.prepare (sampleRate, 2);

        // Integer division: at 44100 Hz this is 1543 / 2 = 771. The impulse has to arrive on that
        // exact sample, so the second head must sit at a whole delay.
        const auto half = shifter.getWindow() / 2;
        // Three windows leave room for an impulse that wrongly came back on a later sweep to show
        // up.
        const auto numSamples = 3 * shifter.getWindow();
        Signal signal (numSamples);
        // The channels get impulses of different place, size and sign, so a mix-up between them
        // would be seen.
        signal.left[0] = 1.0f;
        signal.right[10] = -0.5f;
        shifter.process (signal.data(), 2, 0, numSamples);

        // The first head sits at delay 0 with a window of 0; the second, half a window behind,
        // carries everything.
        EXPECT_EQ (shifter.getDelay(), 0.0);
        // The heads' weights are divided by their sum plus 0.000001, which keeps the division
        // defined. With an even window w2 is 1, with 1543 a hair less, so the gain is about
        // 0.999999 rather than 1.
        const auto w2 = std::sin (kPi * half / shifter.getWindow());
        const auto gain = (float) (w2 / (w2 + 0.000001));

        for (int i = 0; i < numSamples; ++i)
        {
            ASSERT_NEAR (signal.left[(size_t) i], i == half ? gain : 0.0f, 1.0e-6) << "sample " << i;
            ASSERT_NEAR (signal.right[(size_t) i], i == half + 10 ? -0.5f * gain : 0.0f, 1.0e-6) << "sample " << i;
        }
    }
}

TEST (PitchShifter, ShiftsTheDominantFrequencyOfASineBySemitones)
{
    // Each head replays the input in sweeps of one window, stepping the phase of a sine of f Hz by
    // delta = frac (f x window / sampleRate) cycles per sweep. The output's lines therefore lie on
    // a grid of the sweep rate |1 - ratio| x sampleRate / window, offset from f x ratio by delta
    // steps (downward when raising the pitch, upward when lowering it). A sine with delta 0 (an
    // even multiple of sampleRate / window, so the two heads also agree) comes out as one line at
    // exactly f x ratio; any other sine's strongest line is the grid line next to it.
    struct Case
    {
        double semitones;
        double inputHz; // 0: 16 x sampleRate / window
    };

    const Case cases[] = { { 12.0, 0.0 },  { -12.0, 0.0 },  { 7.0, 0.0 },    { -5.0, 0.0 },
                           { 24.0, 0.0 },  { -24.0, 0.0 },  { 12.0, 440.0 }, { -12.0, 440.0 },
                           { 7.0, 440.0 }, { -5.0, 660.0 }, { 24.0, 300.0 }, { -24.0, 880.0 } };
    constexpr int kAlignedMultiple = 16;

    for (const auto sampleRate : kSampleRates)
    {
        for (const auto& c : cases)
        {
            PitchShifter shifter;
            shifter.prepare (sampleRate, 2);
            const auto ratio = PitchShifter::ratioOfSemitones (c.semitones);
            shifter.targetRatio = ratio;
            // A coefficient of 1 brings the ratio to its target on the first sample, so the
            // stretch measured below has one constant pitch.
            shifter.glideCoefficient = 1.0;

            const auto window = (double) shifter.getWindow();
            const auto aligned = c.inputHz <= 0.0;
            // At 48000 Hz the window is 1680 samples, so the aligned input is 16 x 48000 / 1680 =
            // 457.14 Hz, exactly 16 cycles per window.
            const auto inputHz = aligned ? kAlignedMultiple * sampleRate / window : c.inputHz;
            SCOPED_TRACE (testing::Message()
                          << sampleRate << " Hz, " << c.semitones << " semitones on " << inputHz << " Hz");

            const auto numSamples = (int) (0.6 * sampleRate);
            auto signal = sine (numSamples, inputHz, sampleRate);
            shifter.process (signal.data(), 2, 0, numSamples);
            EXPECT_EQ (signal.left, signal.right);

            const auto nominal = inputHz * ratio;
            // The measured stretch runs from 0.3 to 0.55 s, well after the 35 ms window has filled
            // with signal and before the buffer ends.
            const auto start = (int) (0.3 * sampleRate);
            const auto count = (int) (0.25 * sampleRate);
            // The search spans an octave to either side of the expected pitch. For +12 semitones
            // its lower edge is the input frequency itself, so a sine that came out unshifted
            // would be found there and fail.
            const auto measured =
                dominantFrequency (signal.left, start, count, sampleRate, 0.5 * nominal, 2.0 * nominal);

            const auto sweepRate = std::abs (1.0 - ratio) * sampleRate / window;
            const auto cycles = inputHz * window / sampleRate;
            // The small term stops an aligned input whose product rounds to just below 16 from
            // yielding a delta near 1 instead of 0.
            const auto delta = cycles - std::floor (cycles + 1.0e-9);
            // For 440 Hz raised by 12 semitones at 48000 Hz: the sweep rate is 28.57 Hz, the
            // cycles are 15.4, delta is 0.4, and the grid passes through 880 - 0.4 x 28.57 =
            // 868.57 Hz. Lowered by 12 semitones, the sweep rate is 14.29 Hz and the grid passes
            // through 220 + 5.71 = 225.71 Hz.
            const auto gridStart = nominal + (ratio > 1.0 ? -delta : delta) * sweepRate;
            const auto steps = std::round ((measured - gridStart) / sweepRate);
            EXPECT_NEAR (measured, gridStart + steps * sweepRate, 0.5) << "off the grid";
            // The check above accepts a grid line at any distance, so this one also demands less
            // than one step from the expected pitch.
            EXPECT_LT (std::abs (measured - nominal), sweepRate) << "not the grid line next to the pitch";

            if (aligned)
            {
                EXPECT_NEAR (measured, nominal, nominal * 0.002);

                // The crossfaded heads keep the level of the sine (0.707 rms).
                double sum = 0.0;
                for (int i = start; i < start + count; ++i)
                    sum += (double) signal.left[(size_t) i] * signal.left[(size_t) i];
                EXPECT_NEAR (std::sqrt (sum / count), std::sqrt (0.5), 0.05);
            }
        }
    }
}

TEST (PitchShifter, RatioGlidesTowardTheTarget)
{
    struct Case
    {
        double target, coefficient;
        int samples;
    };

    const Case cases[] = {
        { 2.0, 1.0, 1 }, { 2.0, 0.01, 100 }, { 0.5, 0.001, 1000 }, { 0.5, 0.0005, 50 }, { 1.5, 0.1, 10 }
    };

    for (const auto& c : cases)
    {
        PitchShifter shifter;
        shifter.prepare (48000.0, 1);
        shifter.targetRatio = c.target;
        shifter.glideCoefficient = c.coefficient;
        Signal signal (c.samples);
        shifter.process (signal.data(), 1, 0, c.samples);
        // This is the closed form of moving the ratio from 1 toward the target by the same
        // fraction on each sample. For target 1.5, coefficient 0.1 and 10 samples: 0.9^10 =
        // 0.3487, so 1.5 - 0.5 x 0.3487 = 1.3257. A ratio updated once per call instead would miss
        // it.
        EXPECT_NEAR (shifter.getRatio(), c.target + (1.0 - c.target) * std::pow (1.0 - c.coefficient, c.samples),
                     1.0e-9)
            << "target " << c.target << " coefficient " << c.coefficient;

        // The reset brings back exactly 1, although targetRatio still holds the case's target.
        shifter.resetRatio();
        EXPECT_EQ (shifter.getRatio(), 1.0);
    }
}

TEST (PitchShifter, SemitonesBecomeARatioWithinThreeOctaves)
{
    struct Case
    {
        double semitones, ratio;
    };

    // The ratio is 2^(semitones / 12) with the semitones limited to -36 to 36, which gives 0.125
    // to 8. Infinities end at those limits, and a value that is not a number counts as no shift.
    const Case cases[] = { { 0.0, 1.0 },          { 12.0, 2.0 },         { -12.0, 0.5 },     { 36.0, 8.0 },
                           { -36.0, 0.125 },      { 1000.0, 8.0 },       { -1000.0, 0.125 }, { kInfinity, 8.0 },
                           { -kInfinity, 0.125 }, { (double) kNaN, 1.0 } };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (PitchShifter::ratioOfSemitones (c.semitones), c.ratio) << c.semitones << " semitones";
}

TEST (PitchShifter, AbsurdSettingsKeepTheHeadsInTheWindowAndTheOutputFinite)
{
    struct Case
    {
        double target, glide;
        double expectedRatio; // once the glide has arrived
    };

    // The shifter limits the target itself, since callers can set it without ratioOfSemitones().
    // Zero and negative targets end at 0.125, and NaN at 1. A glide of -1 jumps like 7 does;
    // limiting it to 0 would leave the ratio stuck at 1.
    const Case cases[] = {
        { std::pow (2.0, 1000.0 / 12.0), 1.0, 8.0 }, // 1000 semitones
        { 1.0e300, 1.0, 8.0 },
        { kInfinity, 1.0, 8.0 },
        { -kInfinity, 1.0, 0.125 },
        { (double) kNaN, 1.0, 1.0 },
        { 0.0, 1.0, 0.125 },
        { -3.0, 1.0, 0.125 },
        { 1.0e-300, 1.0, 0.125 },
        { 4.0, (double) kNaN, 4.0 }, // a glide that is not a number jumps
        { 4.0, 7.0, 4.0 },
        { 4.0, -1.0, 4.0 },
    };

    for (const auto sampleRate : kSampleRates)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, target " << c.target << " glide " << c.glide);
            PitchShifter shifter;
            shifter.prepare (sampleRate, 2);
            shifter.targetRatio = c.target;
            shifter.glideCoefficient = c.glide;

            // A second of a full-scale sine in one call, then sample by sample.
            const auto numSamples = (int) sampleRate;
            // The 3000 extra samples are for the loop that advances one sample at a time.
            auto signal = sine (numSamples + 3000, 997.0, sampleRate);
            shifter.process (signal.data(), 2, 0, numSamples);
            EXPECT_DOUBLE_EQ (shifter.getRatio(), c.expectedRatio);

            for (int i = numSamples; i < numSamples + 3000; ++i)
            {
                // Single-sample calls expose the delay after each step. At ratio 8 it moves 7
                // samples per sample, so at 48000 Hz it crosses the 1680-sample window in 240
                // steps and wraps about 12 times here.
                shifter.process (signal.data(), 2, i, 1);
                ASSERT_GE (shifter.getDelay(), 0.0) << "sample " << i;
                // The limit is strict: a delay that reaches the window must already have wrapped.
                ASSERT_LT (shifter.getDelay(), (double) shifter.getWindow()) << "sample " << i;
            }

            // Each output is a window-weighted mean of two interpolated samples of the input.
            for (size_t i = 0; i < signal.left.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (signal.left[i])) << "sample " << i;
                // No tolerance is needed: the weights are divided by slightly more than their sum,
                // so the mean cannot exceed the largest input.
                ASSERT_LE (std::abs (signal.left[i]), 1.0f) << "sample " << i;
            }
        }
    }
}

TEST (PitchShifter, ChannelsBeyondThePreparedOnesAreLeftAlone)
{
    PitchShifter shifter;
    shifter.prepare (48000.0, 1);
    Signal signal (100, 0.5f);
    // The shifter is prepared for one channel but handed two; the right one must keep its 0.5
    // throughout.
    shifter.process (signal.data(), 2, 0, 100);
    EXPECT_EQ (signal.right, std::vector<float> (100, 0.5f));
    EXPECT_EQ (signal.left[0], 0.0f); // the line was silent half a window ago

    // Unprepared: nothing to read, nothing touched.
    PitchShifter unprepared;
    Signal untouched (10, 0.25f);
    unprepared.process (untouched.data(), 2, 0, 10);
    EXPECT_EQ (untouched.left, std::vector<float> (10, 0.25f));
}

//==============================================================================
TEST (PitchShifterSettings, SemitonesAndPitchMotionAreClampedBeforeTheShifter)
{
    struct Case
    {
        float semitones;
        int direction; // with the Pitch motion at full amount: Up starts at -12, Down at +12
        bool motion;
        double expectedRatio;
    };

    // The setting is limited to 24 semitones before the motion adds its offset, and the sum can
    // reach 36. So 24 with Down is 24 + 12 = 36, ratio 8, and 5 with Up is 5 - 12 = -7. A setting
    // that is not a number counts as 0, leaving the motion's 12 and ratio 2.
    const Case cases[] = {
        { -12.0f, 0, false, 0.5 },
        { 7.0f, 0, false, std::pow (2.0, 7.0 / 12.0) },
        { 1000.0f, 0, false, 4.0 }, // the setting reaches at most 24 semitones
        { -1000.0f, 0, false, 0.25 },
        { kNaN, 0, false, 1.0 },
        { 24.0f, motion::directionDown, true, 8.0 },
        { -24.0f, motion::directionUp, true, 0.125 },
        { 1000.0f, motion::directionDown, true, 8.0 },
        { 5.0f, motion::directionUp, true, std::pow (2.0, -7.0 / 12.0) },
        { kNaN, motion::directionDown, true, 2.0 },
    };

    TransportState transport;
    transport.setSampleRate (48000.0);
    EngineVoice voice;
    voice.prepare (nullptr, 48000.0, 512, 2);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.semitones << " semitones, motion " << c.motion << " direction "
                                         << c.direction);
        // One voice serves all cases, so the reset keeps the previous gesture from carrying over
        // into the next.
        voice.reset();

        auto values = pitchGesture();
        values[gv::pitchSemitones] = c.semitones;
        values[gv::pitchGlide] = 0.0f;
        // The amount below is 100 in every case, so with the motion off only this target keeps the
        // offset out.
        values[gv::motionTarget] = c.motion ? (float) motion::targetPitch : (float) motion::targetOff;
        values[gv::motionShape] = (float) motion::shapeLine;
        values[gv::motionDirection] = (float) c.direction;
        values[gv::motionAmount] = 100.0f;

        const auto bar = transport.samplesOfDivision (1, 0);
        voice.start (values.data(), transport, bar, bar, 1.0f);
        // Read before any rendering, while the motion is still at its starting offset.
        EXPECT_NEAR (voice.getPitchShifter().targetRatio, c.expectedRatio, 1.0e-12);

        // Rendering with it ends, and what comes out is a number.
        Signal out (4096), in = sine (4096, 440.0, 48000.0);
        voice.render (out.data(), in.data(), 2, 0, 4096);

        for (size_t i = 0; i < out.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (out.left[i]) && std::abs (out.left[i]) <= 1.0f) << "sample " << i;
    }
}

TEST (PitchShifterSettings, GlideTimeBecomesAOnePoleCoefficient)
{
    struct Case
    {
        float glideMs;
        double expectedMs; // the time the coefficient must be made from
    };

    // Times are limited to 0 to 500 ms, and a value that is not a number becomes 0.
    const Case cases[] = { { 0.0f, 0.0 },      { 80.0f, 80.0 }, { 500.0f, 500.0 }, { 0.01f, 0.01 },
                           { 5000.0f, 500.0 }, { kNaN, 0.0 },   { -5.0f, 0.0 } };

    for (const auto sampleRate : kSampleRates)
    {
        TransportState transport;
        transport.setSampleRate (sampleRate);
        EngineVoice voice;
        voice.prepare (nullptr, sampleRate, 512, 2);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, glide " << c.glideMs);

            auto values = pitchGesture();
            values[gv::pitchGlide] = c.glideMs;
            const auto bar = transport.samplesOfDivision (1, 0);
            voice.start (values.data(), transport, bar, bar, 1.0f);

            // The time in samples: 80 ms at 48000 Hz is 3840, giving 1 - exp(-1 / 3840) = 0.00026.
            // At one sample or less the ratio jumps instead: 0.01 ms is 0.48 samples at 48000 Hz,
            // where the formula would give about 0.88.
            const auto t = c.expectedMs * 0.001 * sampleRate;
            const auto expected = t <= 1.0 ? 1.0 : 1.0 - std::exp (-1.0 / t);
            EXPECT_NEAR (voice.getPitchShifter().glideCoefficient, expected, 1.0e-7);
        }
    }
}
