/*
 * Checks a player that captures the newest frames of an input history and loops the last part of
 * them. The history is filled with a ramp whose values state their own position, so an expected
 * output is computed from the total written, the loop length and an offset. A Fixture fills the
 * history and prepares the player; a test then captures, renders and reads back lengths, position
 * and crossfade. Rendering moves the play position, so later checks depend on how many samples
 * came before. referenceSample restates the whole loop, crossfade included, without the player.
 */
#include "engine/SlicePlayer.h"
#include "engine/InputHistory.h"
#include "engine/TransportState.h"

#include "support/PlayerTestHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr double kSampleRates[] = { 44100.0, 48000.0, 96000.0 };
constexpr double kCaptureSeconds = 12.0;
constexpr int kBlock = 512;

/** Value of a ramp history: channel 0 holds the sample's absolute position, channel 1 its negative
    minus a half, so every sample of every channel is unique and exact in float. */
float rampValue (int channel, juce::uint64 position)
{
    // Half steps are exact in float below 2^23 = 8388608. The longest history here, three bars at
    // 96 kHz, ends at 576000, so comparisons may be exact.
    return channel == 0 ? (float) position : -(float) position - 0.5f;
}

/** Pushes numSamples ramp samples into a history, in blocks. */
void pushRamp (InputHistory& history, int numSamples)
{
    testsignals::pushIntoHistory (history, numSamples, rampValue, kBlock);
}

int captureCapacity (double sampleRate)
{
    // At 48000 Hz this is 576001 frames, one more than a default Fixture history holds, so the
    // capacity limits a capture only where a test prepares the player again with less.
    return 1 + (int) (kCaptureSeconds * sampleRate);
}

using Signal = testsignals::StereoSignal;

/** Renders numSamples samples one call at a time in the given sub-block sizes (cycled). */
Signal renderInPieces (SlicePlayer& player, int numSamples, const std::vector<int>& pieces)
{
    // The sizes must be positive and the list not empty: the remainder below needs a size to
    // divide by, and a list of zeros would never finish. The last piece is trimmed to what is
    // left.
    Signal signal (numSamples);
    size_t piece = 0;

    for (int done = 0; done < numSamples;)
    {
        const auto n = std::min (pieces[piece++ % pieces.size()], numSamples - done);
        player.render (signal.data(), 2, done, n);
        done += n;
    }

    return signal;
}

/** The loop frame of a capture at a play position, straight from the definition: loop frame k is
    capture frame M - L + k, and capture frame j is history position total - M + j. */
float loopFrame (int channel, juce::uint64 total, int loopLength, double p)
{
    // M cancels out: total - M + (M - L + k) = total - L + k. With 20000 samples written and a
    // loop of 800, frame 0 is history position 19200. p has to be a whole number of at least 0, as
    // the cast drops the rest.
    return rampValue (channel, total - (juce::uint64) loopLength + (juce::uint64) p);
}

/** What the n-th rendered sample of a loop must be: the first L positions once, then the cycle of
    positions X..L-1, with the end of each pass faded into the loop's head. */
float referenceSample (int channel, juce::uint64 total, int L, int X, bool reverse, juce::int64 n)
{
    // With L = 800 and X = 200, samples 0 to 799 play positions 0 to 799, sample 800 goes to 200
    // and sample 1400 to 200 again, a cycle of 600. The first 200 positions are skipped because
    // the fade at the end of the pass has already played them. X must be less than L.
    const auto position = n < L ? (double) n : (double) (X + (n - L) % (L - X));
    const auto mirror = [&] (double p) { return reverse ? L - 1.0 - p : p; };

    if (X > 0 && position >= L - X)
    {
        // o counts from 0 to X - 1 and a runs from 0 to just short of a quarter turn. At position
        // 600 of an 800-frame loop the sine is 0 and only the tail sounds; at 700 both weights are
        // 0.7071. The squares of the weights add up to 1, an equal-power fade.
        const auto o = position - (L - X);
        const auto a = o / X * juce::MathConstants<double>::halfPi;
        return (float) (std::sin (a) * loopFrame (channel, total, L, mirror (o)) +
                        std::cos (a) * loopFrame (channel, total, L, mirror (position)));
    }

    return loopFrame (channel, total, L, mirror (position));
}

struct Fixture
{
    explicit Fixture (double rate, int historySamples, int historyLength = -1)
        : sampleRate (rate)
    {
        // A negative historyLength stands for the full 12 seconds. historySamples may exceed the
        // length: the total goes on counting, so ramp positions stay absolute while the oldest
        // samples drop out.
        history.resize (2, historyLength < 0 ? (int) (kCaptureSeconds * rate) : historyLength);
        pushRamp (history, historySamples);
        player.prepare (rate, 2, captureCapacity (rate));
    }

    juce::uint64 total() const { return history.getTotalWritten(); }

    double sampleRate;
    InputHistory history;
    SlicePlayer player;
};
} // namespace

TEST (SlicePlayer, PrepareClampsItsArguments)
{
    SlicePlayer player;
    player.prepare (0.0, 5, 10);
    EXPECT_EQ (player.getCapacity(), SlicePlayer::kMinCapacity);
    EXPECT_EQ (player.getNumChannels(), 2);
    EXPECT_FALSE (player.isActive());

    // A rate of 0 counts as 44.1 kHz: 1 ms of smoothing is 44 frames.
    player.setSmoothing (1.0f);
    EXPECT_EQ (player.getSmoothing(), 44);

    player.prepare (48000.0, 0, 1000);
    EXPECT_EQ (player.getNumChannels(), 1);
    EXPECT_EQ (player.getCapacity(), 1000);
}

TEST (SlicePlayer, ShortHistoryIsTakenWhole)
{
    struct Case
    {
        int captureLength, repeatLength;
    };

    // Ten samples are fewer than the minimum of 32, so each request ends at 10. The 8 ms of
    // smoothing would be 384 frames, but a quarter of the loop, 10 / 4, leaves 2.
    const Case cases[] = { { 0, 0 }, { 1000, 5 }, { 5, 1000 }, { 100000, 100000 }, { 10, 10 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "capture " << c.captureLength << " repeat " << c.repeatLength);
        Fixture f (48000.0, 10);
        f.player.capture (f.history, c.captureLength, c.repeatLength, 8.0f, false);
        EXPECT_TRUE (f.player.isActive());
        EXPECT_EQ (f.player.getCaptured(), 10);
        EXPECT_EQ (f.player.getLoopLength(), 10);
        EXPECT_EQ (f.player.getCrossfade(), 2);
    }
}

TEST (SlicePlayer, CaptureAndLoopLengthsAreClamped)
{
    struct Case
    {
        int historySamples, historyLength, capacity, captureLength, repeatLength;
        int expectedCaptured, expectedLoop;
    };

    const Case cases[] = {
        { 48000, -1, -1, 48000, 5, 48000, 32 },     // the loop takes at least 32 frames
        { 48000, -1, -1, 0, 5, 32, 32 },            // and so does the capture
        { 48000, -1, -1, 1000, 4000, 4000, 4000 },  // the capture covers the loop
        { 5000, 1000, -1, 3000, 500, 1000, 500 },   // no more than the history holds
        { 5000, -1, 256, 3000, 500, 256, 256 },     // nor the capacity
        { 40000, -1, -1, 100000, 500, 40000, 500 }, // nor what it has received
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "history " << c.historySamples << " capture " << c.captureLength
                                         << " repeat " << c.repeatLength);
        Fixture f (48000.0, c.historySamples, c.historyLength);

        if (c.capacity > 0)
            f.player.prepare (48000.0, 2, c.capacity);

        f.player.capture (f.history, c.captureLength, c.repeatLength, 8.0f, false);
        EXPECT_EQ (f.player.getCaptured(), c.expectedCaptured);
        EXPECT_EQ (f.player.getLoopLength(), c.expectedLoop);

        // The loop is the newest frames of the capture.
        Signal signal (1);
        f.player.render (signal.data(), 2, 0, 1);
        // The first frame is the oldest of the loop: 5000 written and a loop of 500 give position
        // 4500.
        EXPECT_EQ (signal.left[0], rampValue (0, f.total() - (juce::uint64) c.expectedLoop));
        EXPECT_EQ (signal.right[0], rampValue (1, f.total() - (juce::uint64) c.expectedLoop));
    }
}

TEST (SlicePlayer, EmptyHistoryOrNoCapacityChangesNothing)
{
    InputHistory empty;
    empty.resize (2, 48000);

    Fixture f (48000.0, 20000);
    f.player.capture (f.history, 4000, 1000, 8.0f, false);
    Signal first (10);
    f.player.render (first.data(), 2, 0, 10);

    // An empty history must be turned down before any field changes: lengths, position and
    // direction stay, although the call asks for 20 ms and reverse.
    f.player.capture (empty, 8000, 2000, 20.0f, true);
    EXPECT_TRUE (f.player.isActive());
    EXPECT_EQ (f.player.getCaptured(), 4000);
    EXPECT_EQ (f.player.getLoopLength(), 1000);
    EXPECT_EQ (f.player.getPosition(), 10.0);
    EXPECT_FALSE (f.player.reverse);

    SlicePlayer unprepared;
    unprepared.capture (f.history, 4000, 1000, 8.0f, false);
    EXPECT_FALSE (unprepared.isActive());
    EXPECT_EQ (unprepared.getCaptured(), 0);
}

TEST (SlicePlayer, InactivePlayerLeavesTheSignal)
{
    Fixture f (48000.0, 20000);
    Signal signal (64, 0.25f);
    f.player.render (signal.data(), 2, 0, 64);
    EXPECT_EQ (signal.left, std::vector<float> (64, 0.25f));

    f.player.capture (f.history, 4000, 1000, 8.0f, false);
    f.player.stop();
    f.player.render (signal.data(), 2, 0, 64);
    EXPECT_EQ (signal.right, std::vector<float> (64, 0.25f));
    // stop keeps the capture and its lengths; reset is what drops them.
    EXPECT_EQ (f.player.getCaptured(), 4000);

    f.player.reset();
    EXPECT_EQ (f.player.getCaptured(), 0);
    EXPECT_EQ (f.player.getLoopLength(), 0);
}

TEST (SlicePlayer, CrossfadeFollowsSmoothingWithinAQuarterOfTheLoop)
{
    struct Case
    {
        double sampleRate;
        float smoothingMs;
        int loopLength;
        int expectedSmoothing, expectedCrossfade;
    };

    // Smoothing is held between 1 and 50 ms and truncated to frames: 8 ms at 44100 Hz is 352.8, so
    // 352, and 200 ms at 48000 Hz becomes 2400. The crossfade is the smaller of that and a quarter
    // of the loop, so 33 / 4 gives 8.
    const Case cases[] = {
        { 48000.0, 50.0f, 1000, 2400, 250 }, { 44100.0, 1.0f, 1000, 44, 44 },
        { 96000.0, 1.0f, 1000, 96, 96 },     { 48000.0, 8.0f, 100000, 384, 384 },
        { 44100.0, 8.0f, 100000, 352, 352 }, { 96000.0, 50.0f, 100000, 4800, 4800 },
        { 48000.0, 0.0f, 1000, 48, 48 },     { 48000.0, 200.0f, 100000, 2400, 2400 },
        { 44100.0, 50.0f, 33, 2205, 8 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, " << c.smoothingMs << " ms, loop " << c.loopLength);
        Fixture f (c.sampleRate, 200000);
        f.player.capture (f.history, c.loopLength, c.loopLength, c.smoothingMs, false);
        EXPECT_EQ (f.player.getSmoothing(), c.expectedSmoothing);
        EXPECT_EQ (f.player.getCrossfade(), c.expectedCrossfade);

        // setSmoothing gives the same figure after a capture with other smoothing.
        f.player.capture (f.history, c.loopLength, c.loopLength, 25.0f, false);
        f.player.setSmoothing (c.smoothingMs);
        EXPECT_EQ (f.player.getSmoothing(), c.expectedSmoothing);
        EXPECT_EQ (f.player.getCrossfade(), c.expectedCrossfade);
    }
}

TEST (SlicePlayer, SmoothingWithoutALoopLeavesTheCrossfade)
{
    SlicePlayer player;
    player.prepare (48000.0, 2, 1000);
    player.setSmoothing (8.0f);
    EXPECT_EQ (player.getSmoothing(), 384);
    EXPECT_EQ (player.getCrossfade(), 0);
}

TEST (SlicePlayer, LoopIsTheLastNoteOfTheBarAndGrowsIntoEarlierAudio)
{
    for (const auto rate : kSampleRates)
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        TransportState transport;
        transport.setSampleRate (rate);
        const auto bar = transport.samplesOfDivision (1, 0);
        const auto eighth = transport.samplesOfDivision (8, 0);
        ASSERT_EQ (bar, (int) (2.0 * rate));
        ASSERT_EQ (eighth, (int) (0.25 * rate));

        Fixture f (rate, 3 * bar);
        f.player.capture (f.history, bar, eighth, 8.0f, false);
        ASSERT_EQ (f.player.getCaptured(), bar);
        ASSERT_EQ (f.player.getLoopLength(), eighth);

        const auto total = f.total();
        constexpr int kPlayed = 10;
        Signal signal (kPlayed + 1);
        f.player.render (signal.data(), 2, 0, kPlayed);

        for (int i = 0; i < kPlayed; ++i)
            EXPECT_EQ (signal.left[(size_t) i], rampValue (0, total - (juce::uint64) eighth + (juce::uint64) i));

        // Raising the repeat to the whole bar keeps the position and reads further back.
        f.player.setRepeatLength (bar);
        EXPECT_EQ (f.player.getLoopLength(), bar);
        EXPECT_EQ (f.player.getPosition(), (double) kPlayed);
        f.player.render (signal.data(), 2, kPlayed, 1);
        // At 48000 Hz position 10 would have read total - 24000 + 10 before and reads total -
        // 96000 + 10 now, since the loop grows backwards from the same end.
        EXPECT_EQ (signal.left[kPlayed], rampValue (0, total - (juce::uint64) bar + kPlayed));
        EXPECT_EQ (signal.right[kPlayed], rampValue (1, total - (juce::uint64) bar + kPlayed));
    }
}

TEST (SlicePlayer, SetRepeatLength)
{
    Fixture f (48000.0, 20000);
    // 50 ms would be 2400 frames, so a quarter of the loop, 250, applies. The fade starts at 750,
    // so the 700 samples rendered next end in the plain part of the first pass.
    f.player.capture (f.history, 8000, 1000, 50.0f, false);
    Signal signal (700);
    f.player.render (signal.data(), 2, 0, 700);
    ASSERT_EQ (f.player.getPosition(), 700.0);

    // The current length changes nothing, the position included.
    f.player.setRepeatLength (1000);
    EXPECT_EQ (f.player.getLoopLength(), 1000);
    EXPECT_EQ (f.player.getPosition(), 700.0);
    EXPECT_EQ (f.player.getCrossfade(), 250);

    // A shorter loop wraps the position into itself and shortens the crossfade.
    f.player.setRepeatLength (500);
    EXPECT_EQ (f.player.getLoopLength(), 500);
    // 700 modulo the new length of 500.
    EXPECT_EQ (f.player.getPosition(), 200.0);
    EXPECT_EQ (f.player.getCrossfade(), 125);

    // Clamped into the capture, at least 32 frames.
    f.player.setRepeatLength (10);
    EXPECT_EQ (f.player.getLoopLength(), 32);
    f.player.setRepeatLength (100000);
    EXPECT_EQ (f.player.getLoopLength(), 8000);

    // Nothing while inactive.
    f.player.stop();
    f.player.setRepeatLength (2000);
    EXPECT_EQ (f.player.getLoopLength(), 8000);
}

TEST (SlicePlayer, ReverseStartsAtTheLastFrameOfTheCapture)
{
    for (const auto rate : kSampleRates)
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        Fixture f (rate, 30000);
        f.player.capture (f.history, 10000, 2000, 8.0f, true);
        ASSERT_TRUE (f.player.reverse);
        Signal signal (3);
        f.player.render (signal.data(), 2, 0, 3);

        for (int i = 0; i < 3; ++i)
        {
            // Reverse plays loop frame L - 1 - p, and the loop's last frame is the newest sample,
            // total - 1.
            EXPECT_EQ (signal.left[(size_t) i], rampValue (0, f.total() - 1 - (juce::uint64) i));
            EXPECT_EQ (signal.right[(size_t) i], rampValue (1, f.total() - 1 - (juce::uint64) i));
        }
    }
}

TEST (SlicePlayer, LoopMatchesTheReferenceAndCyclesSeamlessly)
{
    constexpr int kLoop = 800;
    constexpr int kCrossfade = kLoop / 4;
    constexpr int kRendered = 5000;
    // The sizes add up to 920, which is no multiple of the 600-sample cycle, so call boundaries
    // fall on changing places of the loop.
    const std::vector<int> pieces { 1, 7, 64, 333, 512, 3 };

    for (const auto reverse : { false, true })
    {
        SCOPED_TRACE (reverse ? "reverse" : "forward");
        Fixture f (48000.0, 20000);
        f.player.capture (f.history, 5000, kLoop, 50.0f, reverse);
        ASSERT_EQ (f.player.getCrossfade(), kCrossfade);

        const auto signal = renderInPieces (f.player, kRendered, pieces);

        for (juce::int64 n = 0; n < kRendered; ++n)
        {
            // Near 20000 neighbouring floats are about 0.002 apart, so the weighted sums may
            // differ by a few of those steps.
            ASSERT_NEAR (signal.left[(size_t) n], referenceSample (0, f.total(), kLoop, kCrossfade, reverse, n), 1.0e-2)
                << "sample " << n;
            ASSERT_NEAR (signal.right[(size_t) n], referenceSample (1, f.total(), kLoop, kCrossfade, reverse, n),
                         1.0e-2)
                << "sample " << n;
        }

        // After the first pass the output repeats every L - X samples.
        for (int n = kLoop; n + (kLoop - kCrossfade) < kRendered; ++n)
            ASSERT_EQ (signal.left[(size_t) n], signal.left[(size_t) (n + kLoop - kCrossfade)]) << "sample " << n;

        // The pass runs into the crossfade without a step: its first sample is still the tail.
        const auto step = reverse ? -1.0f : 1.0f;
        // Position 600, where the head's weight is 0. A step of 1, or -1 in reverse, shows that
        // the tail goes on unchanged.
        const auto fadeStart = (size_t) (kLoop - kCrossfade);
        EXPECT_EQ (signal.left[fadeStart] - signal.left[fadeStart - 1], step);
    }
}

TEST (SlicePlayer, MonoCaptureFeedsEveryChannel)
{
    Fixture f (48000.0, 20000);
    // Prepares again for one channel, so only channel 0 is captured and render has to copy it to
    // the second output.
    f.player.prepare (48000.0, 1, captureCapacity (48000.0));
    f.player.capture (f.history, 2000, 1000, 8.0f, false);
    Signal signal (4);
    f.player.render (signal.data(), 2, 0, 4);

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (signal.left[(size_t) i], rampValue (0, f.total() - 1000 + (juce::uint64) i));
        EXPECT_EQ (signal.right[(size_t) i], signal.left[(size_t) i]);
    }
}
