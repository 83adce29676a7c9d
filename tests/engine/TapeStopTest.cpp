/*
 * Checks a tape slowdown in which input is written at full speed while a read head falls behind at
 * a speed of 1 - progress^exponent, with a gain of speed^0.4. A ramp input turns output into the
 * position of the read head, and a constant input leaves the gain alone. The direct tests prepare
 * a TapeStop, set its exponent and call process with the progress of the first sample and its
 * change per sample; both heads run on between calls until rewindReadHead or clear moves them. The
 * last tests reach the same module through the gesture values of an EngineVoice.
 */
#include "engine/modules/TapeStop.h"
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
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
/** Ramp inputs step by a power of two, so every sample and every interpolation is exact in float. */
constexpr double kRampStep = 1.0 / 1024.0;

using Signal = testsignals::StereoSignal;

/** Left: the sample's index times the ramp step; right: its negative. */
Signal ramp (int numSamples)
{
    Signal signal (numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        signal.left[(size_t) i] = (float) (i * kRampStep);
        // The opposite sign shows up channels that are swapped or mixed.
        signal.right[(size_t) i] = -signal.left[(size_t) i];
    }

    return signal;
}

using Values = std::array<float, kNumGestureValues>;

// Switches off the listed modules and then turns the tape on, so that the loop cannot undo it. The
// curve is in percent: 0 gives an exponent of 1 and 100 gives 4.
Values tapeGesture (float curve)
{
    Values values {};

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = gestureParamTable[i].defaultValue;

    for (const auto index : EngineVoice::kModuleSwitches)
        values[(size_t) index] = 0.0f;

    values[gv::tapeOn] = 1.0f;
    values[gv::tapeCurve] = curve;
    values[gv::stutterSmoothing] = 1.0f;
    return values;
}
} // namespace

//==============================================================================
TEST (TapeStop, PrepareSizesEightSecondLines)
{
    struct Case
    {
        double sampleRate;
        int lineLength;
    };

    // Eight times the rate, for example 8 * 44100 = 352800. Both heads start at 0, on the same
    // frame.
    for (const auto& c : { Case { 44100.0, 352800 }, Case { 48000.0, 384000 }, Case { 96000.0, 768000 } })
    {
        TapeStop tape;
        tape.prepare (c.sampleRate, 2);
        EXPECT_EQ (tape.getLineLength(), c.lineLength);
        EXPECT_EQ (tape.getWritePosition(), 0.0);
        EXPECT_EQ (tape.getReadPosition(), 0.0);
    }
}

TEST (TapeStop, SpeedFallsAsOneMinusProgressToTheExponent)
{
    struct Case
    {
        double progress, exponent, speed;
    };

    // Progress is limited to 0..1 and the exponent to 1..4, so an exponent of 10 acts as 4: 1 -
    // 0.5^4 = 0.9375. Not a number counts as the lower limit, which means full speed for the
    // progress and a linear fall for the exponent.
    const Case cases[] = {
        { 0.0, 1.0, 1.0 },
        { 0.5, 1.0, 0.5 },
        { 1.0, 1.0, 0.0 },
        { 0.25, 1.0, 0.75 },
        { 0.5, 2.5, 1.0 - std::pow (0.5, 2.5) },
        { 0.5, 4.0, 0.9375 },
        { 0.9, 4.0, 1.0 - 0.6561 },
        { 1.0, 4.0, 0.0 },
        { 2.0, 1.0, 0.0 },
        { -1.0, 2.0, 1.0 },
        { kNaN, 2.0, 1.0 },
        { 0.5, kNaN, 0.5 },
        { 0.5, 10.0, 0.9375 },
        { 0.5, 0.0, 0.5 },
        { kInfinity, 3.0, 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (TapeStop::speedAt (c.progress, c.exponent), c.speed)
            << "progress " << c.progress << " exponent " << c.exponent;

    // A larger curve keeps the speed up longer.
    for (const auto p : { 0.2, 0.5, 0.8 })
        EXPECT_LT (TapeStop::speedAt (p, 1.0), TapeStop::speedAt (p, 2.5)) << "progress " << p;
}

TEST (TapeStop, ReadHeadFollowsTheSlowdownCurveOverAGesture)
{
    for (const auto sampleRate : kSampleRates)
    {
        for (const auto exponent : { 1.0, 2.5, 4.0 })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, exponent " << exponent);
            TapeStop tape;
            tape.prepare (sampleRate, 2);
            tape.exponent = exponent;
            tape.rewindReadHead();

            // Half a second of gesture, in uneven sub-blocks.
            const auto length = (int) (0.5 * sampleRate);
            auto signal = ramp (length);
            const int pieces[] = { 512, 1, 100, 333 };
            int piece = 0;

            for (int done = 0; done < length;)
            {
                const auto n = std::min (pieces[piece++ % 4], length - done);
                // Passing done / length with a step of 1 / length puts sample i at progress i /
                // length however the gesture is cut up. A progress that started from 0 in each
                // call would bring the tape back to full speed.
                tape.process (signal.data(), 2, done, n, (double) done / length, 1.0 / length);
                done += n;
            }

            // The head sits at the sum of the speeds so far; on a ramp the interpolated line reads
            // back exactly that position.
            double read = 0.0;

            for (int i = 0; i < length; ++i)
            {
                const auto speed = 1.0 - std::pow ((double) i / length, exponent);
                // With an exponent of 1 at 48 kHz, sample 12000 has a speed of 0.5 and a gain of
                // about 0.758. The head has come 9000.25 frames by then, so the output is about
                // 6.66.
                const auto expected = std::pow (speed, 0.4) * read * kRampStep;
                ASSERT_NEAR (signal.left[(size_t) i], expected, 1.0e-5 + 1.0e-6 * std::abs (expected))
                    << "sample " << i;
                ASSERT_EQ (signal.right[(size_t) i], -signal.left[(size_t) i]) << "sample " << i;
                // Added after the comparison, because a sample is read before the head moves:
                // sample 0 plays frame 0.
                read += speed;
            }

            // Over the whole gesture the tape plays the integral of 1 - p^e: e / (e + 1) of it.
            EXPECT_NEAR (tape.getReadPosition(), length * exponent / (exponent + 1.0), 2.0);
            // The writer moves one frame per sample whatever the speed is, so the gap between the
            // heads is the input not yet played.
            EXPECT_EQ (tape.getWritePosition(), (double) length);
        }
    }
}

TEST (TapeStop, RewoundHeadPlaysTheInputAtOnce)
{
    TapeStop tape;
    tape.prepare (48000.0, 2);
    tape.exponent = 1.0;

    auto first = ramp (4800);
    // A step of 0 holds the progress, and so the speed, at 0.5: 4800 samples move the head 2400
    // frames and leave it 2400 behind.
    tape.process (first.data(), 2, 0, 4800, 0.5, 0.0);
    EXPECT_DOUBLE_EQ (tape.getReadPosition(), 2400.0);

    // Moves the read head up to the writer and leaves the writer where it is. Without this the
    // second buffer would come out as the rest of the first.
    tape.rewindReadHead();
    EXPECT_EQ (tape.getReadPosition(), tape.getWritePosition());

    auto second = ramp (256);
    // A copy, because process overwrites the buffer it reads.
    const auto input = second.left;
    tape.process (second.data(), 2, 0, 256, 0.0, 0.0);
    // Exact, since speed and gain are both 1. It also shows that a sample is written to the line
    // before it is read, as the heads stand on the same frame.
    EXPECT_EQ (second.left, input);

    tape.clear();
    EXPECT_EQ (tape.getWritePosition(), 0.0);
    EXPECT_EQ (tape.getReadPosition(), 0.0);
}

TEST (TapeStop, HeadTooFarBehindTheWriterIsSilent)
{
    // At a steady speed s the head falls 1 - s frames behind per sample; it plays while it is less
    // than the line length minus 2 behind.
    struct Case
    {
        double sampleRate, progress;
    };

    for (const auto& c : { Case { 44100.0, 0.5 }, Case { 48000.0, 0.75 }, Case { 96000.0, 0.5 } })
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, progress " << c.progress);
        TapeStop tape;
        tape.prepare (c.sampleRate, 2);
        tape.exponent = 1.0;

        const auto speed = 1.0 - c.progress;
        const auto gain = (float) std::pow (speed, 0.4);
        // At 44.1 kHz and half speed this is 352798 / 0.5 - 1 = 705595. The lag there is 352797.5
        // frames, still below 352798, and the next sample reaches the limit. Rounding up before
        // taking 1 off keeps the limit itself out when the division has no remainder.
        const auto lastPlayed =
            (juce::int64) std::ceil ((tape.getLineLength() - 2.0) / (1.0 - speed)) - 1; // last n with lag < L - 2
        const auto total = lastPlayed + 1000;

        constexpr int kPiece = 4096;
        Signal signal (kPiece);

        for (juce::int64 done = 0; done < total; done += kPiece)
        {
            // Runs 1000 samples past the last one played, so the silence has to last and not just
            // begin.
            const auto n = (int) std::min<juce::int64> (kPiece, total - done);
            // Filled again for each call, since the buffer holds the output of the previous one.
            std::fill (signal.left.begin(), signal.left.end(), 1.0f);
            std::fill (signal.right.begin(), signal.right.end(), 1.0f);
            // The buffer offset stays at 0 while the heads go on inside the tape. The step of 0
            // keeps the speed steady, so the lag grows evenly.
            tape.process (signal.data(), 2, 0, n, c.progress, 0.0);

            for (int i = 0; i < n; ++i)
            {
                const auto index = done + i;
                ASSERT_FLOAT_EQ (signal.left[(size_t) i], index <= lastPlayed ? gain : 0.0f) << "sample " << index;
            }
        }
    }
}

TEST (TapeStop, AbsurdArgumentsGiveFiniteOutputAndHeadsOnTheLine)
{
    struct Case
    {
        double exponent, progress, step;
    };

    const Case cases[] = { { kNaN, 0.0, 0.001 },       { 100.0, 0.2, 0.001 },   { -3.0, 0.2, 0.001 },
                           { 2.5, kNaN, 0.001 },       { 2.5, kInfinity, 0.0 }, { 2.5, -kInfinity, 0.0 },
                           { 2.5, 0.0, kNaN },         { 2.5, 0.0, kInfinity }, { 2.5, 0.0, -kInfinity },
                           { kInfinity, 0.5, 1.0e300 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "exponent " << c.exponent << " progress " << c.progress << " step "
                                         << c.step);
        TapeStop tape;
        // The line holds 64000 frames here, so the 20000 samples below cannot bring the head to
        // the silent range.
        tape.prepare (8000.0, 2);
        tape.exponent = c.exponent;

        Signal signal (20000, 0.5f);
        tape.process (signal.data(), 2, 0, 20000, c.progress, c.step);

        // The gain is at most 1 and the line holds nothing above 0.5, so a larger output would
        // mean a wrong gain or a read off the written part.
        for (size_t i = 0; i < signal.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (signal.left[i]) && std::abs (signal.left[i]) <= 0.5f) << "sample " << i;

        EXPECT_EQ (tape.getWritePosition(), 20000.0);
        EXPECT_GE (tape.getReadPosition(), 0.0);
        // The speed stays within 0..1, so the head can neither run backwards nor pass the writer.
        EXPECT_LE (tape.getReadPosition(), tape.getWritePosition());
    }
}

TEST (TapeStop, ChannelsBeyondThePreparedOnesAreLeftAlone)
{
    TapeStop tape;
    // One channel is prepared but two are passed to process. The second has no line to play from
    // and must keep its input.
    tape.prepare (48000.0, 1);
    Signal signal (100, 0.5f);
    tape.process (signal.data(), 2, 0, 100, 0.0, 0.0);
    EXPECT_EQ (signal.left, std::vector<float> (100, 0.5f));
    EXPECT_EQ (signal.right, std::vector<float> (100, 0.5f));

    TapeStop unprepared;
    Signal untouched (10, 0.25f);
    // At a progress of 0.5 a prepared tape would change the level. Without prepare it has no line
    // at all, so the audio passes as it is.
    unprepared.process (untouched.data(), 2, 0, 10, 0.5, 0.0);
    EXPECT_EQ (untouched.left, std::vector<float> (10, 0.25f));
}

//==============================================================================
TEST (TapeStopSettings, LiveCurveReachesTheExponentAtTheNextSubBlock)
{
    struct Case
    {
        float curve;
        double exponent;
    };

    // The exponent is 1 + 3 * curve / 100, so 50 gives 2.5. A curve outside 0..100 is taken to the
    // nearer end, and one that is not a number gives 1.
    const Case cases[] = { { 0.0f, 1.0 },   { 50.0f, 2.5 },  { 100.0f, 4.0 },
                           { 150.0f, 4.0 }, { -10.0f, 1.0 }, { std::numeric_limits<float>::quiet_NaN(), 1.0 } };

    TransportState transport;
    transport.setSampleRate (48000.0);
    EngineVoice voice;
    voice.prepare (nullptr, 48000.0, 512, 2);
    const auto bar = transport.samplesOfDivision (1, 0);

    for (const auto& c : cases)
    {
        auto values = tapeGesture (50.0f);
        // Starts each case from a curve of 50, so that an exponent left over from the case before
        // cannot pass for the new one.
        voice.start (values.data(), transport, bar, bar, 1.0f);
        EXPECT_DOUBLE_EQ (voice.getTapeStop().exponent, 2.5);

        values[gv::tapeCurve] = c.curve;
        voice.updateLiveParameters (values.data());
        Signal out (64), in (64);
        // The exponent is looked at after this call, because a live change takes hold when a
        // sub-block is rendered.
        voice.render (out.data(), in.data(), 2, 0, 64);
        EXPECT_DOUBLE_EQ (voice.getTapeStop().exponent, c.exponent) << "curve " << c.curve;
    }
}

TEST (TapeStopSettings, GestureBrakesAConstantToSilenceAtItsEnd)
{
    for (const auto sampleRate : kSampleRates)
    {
        SCOPED_TRACE (testing::Message() << sampleRate << " Hz");
        TransportState transport;
        transport.setSampleRate (sampleRate);
        EngineVoice voice;
        voice.prepare (nullptr, sampleRate, 512, 2);

        // Curve 0: the speed falls linearly, so the gain of a constant is (1 - n / N)^0.4.
        const auto values = tapeGesture (0.0f);
        const auto length = (int) (0.25 * sampleRate);
        // The length spans the progress from 0 to 1. It is a quarter of a second, so the head
        // falls about an eighth behind, far from the end of the line.
        voice.start (values.data(), transport, length, transport.samplesOfDivision (1, 0), 1.0f);

        Signal out (length), in (length, 1.0f);

        // Each call goes on from the progress the last one reached; the final one is shorter when
        // 512 does not divide the length.
        for (int done = 0; done < length; done += 512)
            voice.render (out.data(), in.data(), 2, done, std::min (512, length - done));

        // Skips the 1 ms level ramp at the start, which would scale the output on top of the
        // tape's gain.
        const auto ramp = (int) std::ceil (0.001 * sampleRate) + 1;

        for (int i = ramp; i < length; ++i)
            ASSERT_NEAR (out.left[(size_t) i], std::pow (1.0 - (double) i / length, 0.4), 1.0e-5) << "sample " << i;

        // Not 0, because the last sample lies one short of the end: with 12000 samples the gain is
        // (1 / 12000)^0.4, about 0.023.
        EXPECT_LT (out.left.back(), 0.05f);
    }
}
