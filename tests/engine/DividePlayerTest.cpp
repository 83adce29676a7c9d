/*
 * Checks a looping player that captures the newest frames of an input history and reads them back
 * at a variable rate, with a crossfade where the loop wraps. Fixture fills a history with sines
 * and prepares a player; each test then captures and renders. ReferenceDivide copies the same
 * frames from the history and steps through them one output sample at a time, so the rendered
 * audio and the read position can be compared with it. The last test drives the player through an
 * EngineVoice instead, to follow a smoothing change from the gesture values to the crossfade.
 */
#include "engine/modules/DividePlayer.h"
#include "engine/EngineVoice.h"
#include "engine/InputHistory.h"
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
constexpr double kHalfPi = 1.5707963267948966;
constexpr int kBlock = 512;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

/** History content: a sine per channel, the right one at another frequency and level, so a
    channel mix-up shows. */
float historyValue (int channel, juce::uint64 position, double sampleRate, double frequency)
{
    // The phase comes from the absolute position, not from a running sum, so the block size of the
    // pushes has no effect on the content.
    const auto phase = kTwoPi * frequency * (double) position / sampleRate;
    return channel == 0 ? (float) std::sin (phase) : 0.5f * (float) std::cos (1.5 * phase);
}

/** Pushes numSamples samples of historyValue into a history, in blocks. */
void pushSine (InputHistory& history, int numSamples, double sampleRate, double frequency)
{
    testsignals::pushIntoHistory (
        history, numSamples,
        [&] (int channel, juce::uint64 position) { return historyValue (channel, position, sampleRate, frequency); },
        kBlock);
}

using Signal = testsignals::StereoSignal;

/** The divide player written out plainly: the capture read with linear interpolation, the wrap
    zone crossfaded with cos/sin, and the position brought back by whole cycles of L - X. */
struct ReferenceDivide
{
    // Copies the L newest frames of each channel, oldest first. L must not exceed what the history
    // has written and still holds: total - L is unsigned and would wrap round. The callers take L
    // from the player after its capture, or use a length well below what they pushed.
    ReferenceDivide (const InputHistory& history, int channels, int L, int X, double rateValue)
        : length (L)
        , crossfade (X)
        , rate (rateValue)
    {
        const auto total = history.getTotalWritten();

        for (int c = 0; c < channels; ++c)
        {
            capture.emplace_back();

            for (int k = 0; k < L; ++k)
                capture.back().push_back (history.readSample (c, total - (juce::uint64) L + (juce::uint64) k));
        }
    }

    // Reads between two frames in double precision. The second index stops at the last frame, so a
    // position between L - 1 and L holds that frame's value instead of reading past the end.
    double lerp (int channel, double q) const
    {
        // A channel past the last one captured reads the last, so a mono reference can stand for
        // both outputs.
        const auto& frames = capture[(size_t) std::min (channel, (int) capture.size() - 1)];
        const auto i = std::clamp ((int) q, 0, length - 1);
        const auto f = q - i;
        return (1.0 - f) * frames[(size_t) i] + f * frames[(size_t) std::min (i + 1, length - 1)];
    }

    double value (int channel) const
    {
        // The wrap zone is the last X frames. There the tail fades out while the start of the
        // capture fades in, o frames from its beginning. With L = 1000 and X = 250 the zone starts
        // at 750; at position 875, o is 125 and the angle a quarter of pi, so frames 875 and 125
        // are each weighted by about 0.707. With X = 0 there is no zone, and o / crossfade is not
        // evaluated.
        if (crossfade > 0 && position >= length - crossfade)
        {
            const auto o = position - (length - crossfade);
            const auto a = o / crossfade * kHalfPi;
            return std::cos (a) * lerp (channel, position) + std::sin (a) * lerp (channel, o);
        }

        return lerp (channel, position);
    }

    void advance()
    {
        // The position goes back by L - X, not by L, because the fade has already played the first
        // X frames: with L = 1000 and X = 250, position 1000 returns to 250, where the incoming
        // copy had got to.
        position += rate;

        // One step can cross several short cycles, hence a loop: with L = 1, X = 0 and rate 4,
        // position 4 needs four subtractions to reach 0. It ends because X is at most L / 4, which
        // keeps L - X positive.
        while (position >= length)
            position -= length - crossfade;
    }

    std::vector<std::vector<float>> capture;
    int length, crossfade;
    double rate;
    double position = 0.0;
};

int captureCapacity (double sampleRate)
{
    // One frame more than the default history length in Fixture, so by default the player's
    // capacity does not cut a capture short.
    return 1 + (int) (EngineVoice::kCaptureSeconds * sampleRate);
}

struct Fixture
{
    // A negative historyLength or capacity selects the default for the rate. The player is
    // prepared but holds nothing until a test calls capture.
    Fixture (double rate, int historySamples, int historyLength = -1, int capacity = -1, double frequency = 1000.0)
        : sampleRate (rate)
    {
        history.resize (2, historyLength < 0 ? (int) (EngineVoice::kCaptureSeconds * rate) : historyLength);
        pushSine (history, historySamples, rate, frequency);
        player.prepare (rate, 2, capacity < 0 ? captureCapacity (rate) : capacity);
    }

    double sampleRate;
    InputHistory history;
    DividePlayer player;
};

/** Zero crossings of a run of samples, counted as sign changes. */
int zeroCrossings (const std::vector<float>& samples, int start, int count)
{
    int crossings = 0;

    // Compares neighbours inside the run, so count samples give count - 1 pairs. Zero counts as
    // positive, so a sample of exactly 0 between two signs adds one crossing, not two.
    for (int i = start + 1; i < start + count; ++i)
        if ((samples[(size_t) i - 1] < 0.0f) != (samples[(size_t) i] < 0.0f))
            ++crossings;

    return crossings;
}
} // namespace

//==============================================================================
TEST (DividePlayer, PrepareClampsItsArguments)
{
    DividePlayer player;
    player.prepare (0.0, 5, 10);
    EXPECT_EQ (player.getCapacity(), DividePlayer::kMinCapacity);
    EXPECT_EQ (player.getNumChannels(), 2);
    EXPECT_FALSE (player.isActive());
    EXPECT_EQ (player.getLength(), 0);

    // Preparing again replaces the earlier limits, and here the channel count is raised from 0 to
    // 1.
    player.prepare (48000.0, 0, 1000);
    EXPECT_EQ (player.getNumChannels(), 1);
    EXPECT_EQ (player.getCapacity(), 1000);
}

TEST (DividePlayer, CaptureTakesTheNewestSamplesWithAClampedCrossfade)
{
    struct Case
    {
        int historySamples, historyLength, capacity, captureLength;
        float smoothingMs;
        int expectedLength;
        double expectedCrossfadeMs; // before the L / 4 limit; the expectation takes the smaller
    };

    // The length is the request raised to 64, then cut to what was written, what the ring holds
    // and what the player holds. The 30-frame history therefore ends below 64.
    const Case cases[] = {
        { 30, -1, -1, 48000, 15.0f, 30, 15.0 },        // a short history is taken whole
        { 100000, -1, -1, 10, 15.0f, 64, 15.0 },       // at least 64 frames
        { 100000, -1, -1, 0, 15.0f, 64, 15.0 },        //
        { 100000, -1, -1, 1000, 80.0f, 1000, 80.0 },   // 80 ms on 1000 frames: L / 4 = 250
        { 100000, -1, -1, 48000, 15.0f, 48000, 15.0 }, //
        { 100000, -1, -1, 48000, 0.0f, 48000, 1.0 },   // smoothing below 1 ms counts as 1
        { 100000, -1, -1, 48000, kNaN, 48000, 1.0 },   //
        { 100000, -1, -1, 48000, 200.0f, 48000, 80.0 },
        { 5000, 1000, -1, 4000, 15.0f, 1000, 15.0 }, // the history's ring holds only 1000
        { 5000, -1, 300, 4000, 15.0f, 300, 15.0 },   // the player holds only 300
    };

    for (const auto rate : kSampleRates)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, history " << c.historySamples << ", capture "
                                             << c.captureLength << ", smoothing " << c.smoothingMs);
            Fixture fixture (rate, c.historySamples, c.historyLength, c.capacity);
            fixture.player.capture (fixture.history, c.captureLength, c.smoothingMs, 1.0);

            // At 48 kHz, 15 ms is 720 frames and stands on a 48000-frame capture, where L / 4 is
            // 12000. On the 30-frame capture the limit is 7.
            const auto expectedCrossfade =
                std::min (c.expectedLength / 4, (int) (c.expectedCrossfadeMs * 0.001 * rate));
            ASSERT_TRUE (fixture.player.isActive());
            EXPECT_EQ (fixture.player.getLength(), c.expectedLength);
            EXPECT_EQ (fixture.player.getCrossfade(), expectedCrossfade);
            EXPECT_EQ (fixture.player.getReadPosition(), 0.0);

            // At rate 1 the first frames played are the newest L samples of the history, oldest first.
            Signal signal (16);
            // Sixteen samples at rate 1 stay clear of each case's wrap zone, so no fade is mixed
            // in. The earliest zone is that of the 30-frame capture, starting at 30 - 7 = 23.
            fixture.player.render (signal.data(), 2, 0, 16);
            const auto first = fixture.history.getTotalWritten() - (juce::uint64) c.expectedLength;

            for (int k = 0; k < 16; ++k)
            {
                EXPECT_FLOAT_EQ (signal.left[(size_t) k], fixture.history.readSample (0, first + (juce::uint64) k));
                EXPECT_FLOAT_EQ (signal.right[(size_t) k], fixture.history.readSample (1, first + (juce::uint64) k));
            }
        }
    }
}

TEST (DividePlayer, EmptyHistoryLeavesThePlayerAsItWas)
{
    Fixture fixture (48000.0, 0);
    fixture.player.capture (fixture.history, 1000, 15.0f, 0.5);
    EXPECT_FALSE (fixture.player.isActive());
    EXPECT_EQ (fixture.player.getLength(), 0);

    // The nonzero fill shows whether an inactive player leaves the buffer alone: writing silence
    // would change it as well.
    Signal untouched (64, 0.25f);
    fixture.player.render (untouched.data(), 2, 0, 64);
    EXPECT_EQ (untouched.left, std::vector<float> (64, 0.25f));

    Fixture full (48000.0, 5000);
    full.player.capture (full.history, 2000, 15.0f, 2.0);
    // The empty history must not disturb what is held: length and rate stay those of the first
    // capture, and the 0.5 passed here is ignored.
    full.player.capture (fixture.history, 1000, 15.0f, 0.5);
    EXPECT_TRUE (full.player.isActive());
    EXPECT_EQ (full.player.getLength(), 2000);
    EXPECT_DOUBLE_EQ (full.player.getRate(), 2.0);

    // Stop keeps the capture; reset drops it.
    full.player.stop();
    EXPECT_FALSE (full.player.isActive());
    EXPECT_EQ (full.player.getLength(), 2000);
    full.player.render (untouched.data(), 2, 0, 64);
    EXPECT_EQ (untouched.left, std::vector<float> (64, 0.25f));
    full.player.reset();
    EXPECT_EQ (full.player.getLength(), 0);
}

TEST (DividePlayer, RateIsClampedAndNeverNotANumber)
{
    struct Case
    {
        double rate, expected;
    };

    // The rate is held to 0.2..4.0, and NaN takes the lower end. A rate of zero or below would
    // stop the read position or move it backwards.
    const Case cases[] = { { 0.5, 0.5 },
                           { 1.0 / 3.0, 1.0 / 3.0 },
                           { 2.0, 2.0 },
                           { 0.1, 0.2 },
                           { -1.0, 0.2 },
                           { 10.0, 4.0 },
                           { std::numeric_limits<double>::infinity(), 4.0 },
                           { std::numeric_limits<double>::quiet_NaN(), 0.2 } };

    for (const auto& c : cases)
    {
        Fixture fixture (48000.0, 5000);
        fixture.player.capture (fixture.history, 2000, 15.0f, c.rate);
        EXPECT_DOUBLE_EQ (fixture.player.getRate(), c.expected) << "capture at " << c.rate;
        // Moves the rate away from the value capture has set, so the next check can only pass if
        // setRate itself applies the clamp.
        fixture.player.setRate (1.0);
        fixture.player.setRate (c.rate);
        EXPECT_DOUBLE_EQ (fixture.player.getRate(), c.expected) << "set to " << c.rate;
    }
}

TEST (DividePlayer, SmoothingSetsTheCrossfadeOfTheHeldCapture)
{
    struct Case
    {
        float smoothingMs;
        int expected; // at 48 kHz on a 1000-frame capture
    };

    const Case cases[] = { { 80.0f, 250 }, { 1.0f, 48 }, { 0.5f, 48 }, { 3.0f, 144 }, { kNaN, 48 }, { 500.0f, 250 } };

    for (const auto& c : cases)
    {
        Fixture fixture (48000.0, 5000);
        // Without a capture there is no length to limit the crossfade by, so it stays 0 whatever
        // the smoothing.
        fixture.player.setSmoothing (c.smoothingMs);
        EXPECT_EQ (fixture.player.getCrossfade(), 0) << "nothing held";

        fixture.player.capture (fixture.history, 1000, 15.0f, 0.5);
        // The capture itself leaves 250, because its 15 ms is 720 frames and L / 4 is smaller. The
        // cases expecting 48 or 144 therefore show that the held loop takes the new value.
        fixture.player.setSmoothing (c.smoothingMs);
        EXPECT_EQ (fixture.player.getCrossfade(), c.expected) << "smoothing " << c.smoothingMs;
    }
}

//==============================================================================
TEST (DividePlayer, RendersTheCaptureAtTheDivideRates)
{
    struct Case
    {
        double rate;
        int captureLength;
        float smoothingMs;
    };

    const Case cases[] = {
        { 0.5, 4800, 15.0f }, { 1.0 / 3.0, 4800, 15.0f }, { 2.0, 4800, 15.0f }, { 0.5, 3000, 80.0f },
        { 2.0, 999, 1.0f },   { 1.0 / 3.0, 777, 5.0f },   { 4.0, 500, 80.0f },  { 0.2, 300, 2.0f },
    };
    // Cycled through until the signal is full. The mix of long, short and single-sample calls
    // shows whether the read position carries over exactly from one render to the next.
    const std::vector<int> pieces { 512, 100, 1, 37 };

    for (const auto sampleRate : kSampleRates)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, rate " << c.rate << ", capture " << c.captureLength
                                             << ", smoothing " << c.smoothingMs);
            Fixture fixture (sampleRate, 20000, -1, -1, 450.0);
            fixture.player.capture (fixture.history, c.captureLength, c.smoothingMs, c.rate);
            const auto L = fixture.player.getLength();
            const auto X = fixture.player.getCrossfade();
            // Length and crossfade come from the player, so this test judges the playback alone;
            // how they are chosen is checked in the capture test.
            ReferenceDivide reference (fixture.history, 2, L, X, c.rate);

            // Three passes of the loop, rendered in uneven sub-blocks.
            const auto numSamples = (int) (3.0 * L / c.rate);
            Signal signal (numSamples);
            size_t piece = 0;

            for (int done = 0; done < numSamples;)
            {
                const auto n = std::min (pieces[piece++ % pieces.size()], numSamples - done);
                // The start offset moves on with each piece, while the player continues from its
                // own read position.
                fixture.player.render (signal.data(), 2, done, n);
                done += n;
            }

            double worst = 0.0;

            for (int i = 0; i < numSamples; ++i)
            {
                // The reference is read before it advances: output sample i belongs to the
                // position after i steps. When the loop ends, both sides have taken numSamples
                // steps and their positions can be compared.
                worst = std::max (worst, std::abs (signal.left[(size_t) i] - reference.value (0)));
                worst = std::max (worst, std::abs (signal.right[(size_t) i] - reference.value (1)));
                reference.advance();
            }

            EXPECT_LT (worst, 1.0e-5);
            EXPECT_NEAR (fixture.player.getReadPosition(), reference.position, 1.0e-6);

            // After the first pass the loop repeats every (L - X) / rate output samples.
            const auto period = (double) (L - X) / c.rate;

            // Samples can be matched one to one only when the period is a whole number. At 48 kHz,
            // L = 4800, X = 720 and rate 0.5 give 4080 / 0.5 = 8160 samples.
            if (period == std::floor (period))
            {
                const auto p = (int) period;
                // The first pass starts at frame 0 and later ones resume at X, so the opening
                // frames are heard unfaded only once. Comparing from here on leaves that opening
                // out.
                const auto firstPass = (int) std::ceil (L / c.rate);

                for (int i = firstPass; i + p < numSamples; i += 7)
                    ASSERT_NEAR (signal.left[(size_t) (i + p)], signal.left[(size_t) i], 1.0e-5) << "sample " << i;
            }
        }
    }
}

TEST (DividePlayer, OutputFrequencyIsTheCapturedFrequencyTimesTheRate)
{
    constexpr double kFrequency = 1000.0;
    const double rates[] = { 0.5, 1.0 / 3.0, 2.0 };

    for (const auto sampleRate : kSampleRates)
    {
        for (const auto rate : rates)
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, rate " << rate);
            Fixture fixture (sampleRate, (int) (2 * sampleRate), -1, -1, kFrequency);
            fixture.player.capture (fixture.history, (int) sampleRate, 15.0f, rate);

            // Measure before the first wrap zone, where the output is the capture resampled.
            const auto before = (int) ((fixture.player.getLength() - fixture.player.getCrossfade()) / rate) - 1;
            // At 48 kHz and rate 0.5, L is 48000 and X is 720, which leaves 47280 / 0.5 - 1 =
            // 94559 samples ahead of the zone.
            Signal signal (before);
            fixture.player.render (signal.data(), 2, 0, before);

            const auto seconds = (double) (before - 1) / sampleRate;
            // A sine changes sign twice per cycle, so crossings are halved. The time runs from the
            // first sample to the last, which is one interval fewer than the samples.
            const auto measured = zeroCrossings (signal.left, 0, before) / (2.0 * seconds);
            EXPECT_NEAR (measured, kFrequency * rate, kFrequency * rate * 0.005);
        }
    }
}

TEST (DividePlayer, ShortCaptureStaysInsideItsLoopAtAnyRate)
{
    struct Case
    {
        int historySamples;
        double rate;
    };

    // These histories are shorter than the 64-frame minimum, so the whole history becomes the
    // loop. Up to 3 frames L / 4 is 0 and there is no crossfade; 5 frames give 1 and 30 give 7.
    const Case cases[] = { { 1, 4.0 }, { 2, 4.0 }, { 3, 4.0 }, { 5, 4.0 }, { 7, 4.0 }, { 1, 0.2 },  { 2, 0.2 },
                           { 5, 0.2 }, { 3, 3.7 }, { 6, 2.0 }, { 9, 4.0 }, { 4, 1.0 }, { 30, 4.0 }, { 2, 1.0 / 3.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.historySamples << " samples at rate " << c.rate);
        Fixture fixture (48000.0, c.historySamples, -1, -1, 3000.0);
        fixture.player.capture (fixture.history, 48000, 50.0f, c.rate);
        const auto L = fixture.player.getLength();
        ASSERT_EQ (L, c.historySamples);

        ReferenceDivide reference (fixture.history, 2, L, fixture.player.getCrossfade(), c.rate);
        const auto [lowest, highest] = std::minmax_element (reference.capture[0].begin(), reference.capture[0].end());

        for (int i = 0; i < 2000; ++i)
        {
            Signal signal (1);
            // One sample per call exposes the read position after each step, including those that
            // wrap more than once.
            fixture.player.render (signal.data(), 2, 0, 1);
            const auto position = fixture.player.getReadPosition();
            ASSERT_GE (position, 0.0) << "sample " << i;
            ASSERT_LT (position, (double) L) << "sample " << i;
            // The crossfade may lift an equal-power sum above either frame, never past sqrt 2 of them.
            ASSERT_LE (std::abs (signal.left[0]), 1.5f * std::max (std::abs (*lowest), std::abs (*highest)));
            // The rendered sample belongs to the position before the step, but getReadPosition was
            // called after it. The value is therefore compared first, and the position once the
            // reference has advanced too.
            ASSERT_NEAR (signal.left[0], reference.value (0), 1.0e-5) << "sample " << i;
            reference.advance();
            ASSERT_NEAR (position, reference.position, 1.0e-9) << "sample " << i;
        }
    }
}

TEST (DividePlayer, ChannelsPastTheCaptureTakeItsLastChannel)
{
    InputHistory history;
    history.resize (2, 48000);
    pushSine (history, 5000, 48000.0, 700.0);

    DividePlayer player;
    // The player is prepared for one channel while the history and the output have two, so only
    // the left input is captured and both outputs must play it.
    player.prepare (48000.0, 1, 48000);
    player.capture (history, 2000, 15.0f, 0.5);

    Signal signal (3000);
    player.render (signal.data(), 2, 0, 3000);
    EXPECT_EQ (signal.left, signal.right);

    // One channel is enough, since left and right were found equal. At rate 0.5 the 3000 samples
    // reach frame 1499.5, just short of the wrap zone at 2000 - 500.
    ReferenceDivide reference (history, 1, 2000, player.getCrossfade(), 0.5);

    for (size_t i = 0; i < signal.left.size(); ++i)
    {
        ASSERT_NEAR (signal.left[i], reference.value (0), 1.0e-5) << "sample " << i;
        reference.advance();
    }
}

//==============================================================================
TEST (DividePlayerSettings, LiveSmoothingReachesTheCrossfadeAtTheNextSubBlock)
{
    struct Case
    {
        float smoothingMs;
        double expectedMs; // before the L / 4 limit
    };

    const Case cases[] = { { 80.0f, 80.0 }, { 1.0f, 1.0 }, { 0.1f, 1.0 }, { 300.0f, 80.0 }, { kNaN, 1.0 } };

    for (const auto sampleRate : kSampleRates)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, smoothing " << c.smoothingMs);
            TransportState transport;
            transport.setSampleRate (sampleRate);
            InputHistory history;
            history.resize (2, (int) (EngineVoice::kCaptureSeconds * sampleRate));
            pushSine (history, (int) (3 * sampleRate), sampleRate, 500.0);

            EngineVoice voice;
            voice.prepare (&history, sampleRate, kBlock, 2);

            std::array<float, kNumGestureValues> values {};
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = gestureParamTable[i].defaultValue;
            // The order matters: the defaults go in first, then each module is switched off, and
            // only then is divide switched on, so no other module is active beside it.
            for (const auto index : EngineVoice::kModuleSwitches)
                values[(size_t) index] = 0.0f;
            values[gv::divideOn] = 1.0f;
            values[gv::divideSmoothing] = 15.0f;

            const auto bar = transport.samplesOfDivision (1, 0);
            voice.start (values.data(), transport, bar, bar, 1.0f);
            const auto length = voice.getDividePlayer().getLength();
            EXPECT_EQ (voice.getDividePlayer().getCrossfade(), (int) (15.0 * 0.001 * sampleRate));

            values[gv::divideSmoothing] = c.smoothingMs;
            // The new smoothing is passed to the running voice without a new start, and the
            // crossfade is read after the next render. At 48 kHz, 300 ms counts as 80 ms: 3840
            // frames, or L / 4 if that is smaller.
            voice.updateLiveParameters (values.data());
            Signal out (64), in (64);
            voice.render (out.data(), in.data(), 2, 0, 64);
            EXPECT_EQ (voice.getDividePlayer().getCrossfade(),
                       std::min (length / 4, (int) (c.expectedMs * 0.001 * sampleRate)));
        }
    }
}
