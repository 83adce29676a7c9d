/*
 * Drives a MidiClockFollower by hand with elapsed samples and with clock, transport and song
 * position messages, then checks its tempo, position and flags. Time exists only as the samples
 * passed to advance, so no result depends on real timing. The usual path is prepare, then advance
 * before onClock, so that the interval a tick closes already holds the samples leading up to it.
 * Several tests begin from a follower locked to 120 BPM and disturb it with a gap, a stop, a jump
 * or a new tick spacing.
 */
#include "engine/MidiClockFollower.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr double kRate = 48000.0;

/** Lets `interval` samples pass, then a clock tick arrives. */
void tick (MidiClockFollower& follower, int interval)
{
    follower.advance (interval);
    follower.onClock();
}

void ticks (MidiClockFollower& follower, int count, int interval)
{
    for (int i = 0; i < count; ++i)
        tick (follower, interval);
}

// Samples per minute divided by samples per beat. With 24 ticks to the beat, a spacing of 1000
// samples at 48000 Hz gives 2880000 / 24000 = 120 BPM.
double bpmOfInterval (double sampleRate, double meanInterval)
{
    return sampleRate * 60.0 / (meanInterval * MidiClockFollower::kTicksPerBeat);
}

/** A follower at 48 kHz locked to 120 BPM (ticks 1000 samples apart, the ring full). */
MidiClockFollower lockedFollower()
{
    MidiClockFollower follower;
    follower.prepare (kRate);
    follower.onStart();
    // One tick more than the ring holds, because the first tick only opens the measurement and
    // closes no interval.
    ticks (follower, MidiClockFollower::kIntervalRing + 1, 1000);
    return follower;
}
} // namespace

TEST (MidiClockFollower, TempoComesFromTickIntervalsInsideTheWindow)
{
    struct Case
    {
        double sampleRate;
        int interval;
        bool valid;
        double bpm;
    };

    // The window is 20 to 400 BPM expressed in samples. At 44100 Hz its ends fall between whole
    // samples, at 275.625 and 5512.5, so 276 and 5512 pass while 275 and 5513 do not. Rejected
    // rows expect 120, the tempo held before any interval has counted.
    const Case cases[] = {
        { 48000.0, 1000, true, 120.0 },  { 48000.0, 2000, true, 60.0 },
        { 48000.0, 300, true, 400.0 }, // the window's fast end
        { 48000.0, 6000, true, 20.0 }, // and its slow end
        { 48000.0, 299, false, 120.0 },  { 48000.0, 6001, false, 120.0 },
        { 48000.0, 250, false, 120.0 }, // 480 BPM
        { 48000.0, 0, false, 120.0 },   // duplicated ticks
        { 44100.0, 1225, true, 90.0 },   { 44100.0, 276, true, bpmOfInterval (44100.0, 276.0) },
        { 44100.0, 275, false, 120.0 },  { 44100.0, 5512, true, bpmOfInterval (44100.0, 5512.0) },
        { 44100.0, 5513, false, 120.0 },
    };

    constexpr int kTicks = 60;

    for (const auto& c : cases)
    {
        MidiClockFollower follower;
        follower.prepare (c.sampleRate);
        ticks (follower, kTicks, c.interval);

        EXPECT_EQ (follower.valid, c.valid) << c.interval << " samples at " << c.sampleRate << " Hz";
        // No start message is sent in this test: accepted ticks alone set running.
        EXPECT_EQ (follower.running, c.valid) << c.interval << " samples at " << c.sampleRate << " Hz";
        EXPECT_NEAR (follower.bpm, c.bpm, 1.0e-9) << c.interval << " samples at " << c.sampleRate << " Hz";
        // Ticks move the position whether or not their interval counts.
        EXPECT_EQ (follower.tickCount, kTicks);
        EXPECT_DOUBLE_EQ (follower.positionBeats, kTicks / 24.0);
    }
}

TEST (MidiClockFollower, TempoMovesGraduallyAsNewIntervalsReplaceTheOldest)
{
    auto follower = lockedFollower();
    ASSERT_EQ (follower.intervalCount, MidiClockFollower::kIntervalRing);
    ASSERT_DOUBLE_EQ (follower.bpm, 120.0);

    // With k intervals of 800 samples in the ring and the rest still 1000, the tempo follows the
    // mean interval. An even mix would average 900 samples, or 133.3 BPM, and a ring holding only
    // new intervals gives 150.
    for (int k = 1; k <= MidiClockFollower::kIntervalRing; ++k)
    {
        tick (follower, 800);
        const auto mean =
            (1000.0 * (MidiClockFollower::kIntervalRing - k) + 800.0 * k) / MidiClockFollower::kIntervalRing;
        EXPECT_NEAR (follower.bpm, bpmOfInterval (kRate, mean), 1.0e-9) << k << " ticks at 800";
    }

    EXPECT_NEAR (follower.bpm, 150.0, 1.0e-9);
}

TEST (MidiClockFollower, AverageBeforeTheRingIsFull)
{
    MidiClockFollower follower;
    follower.prepare (kRate);

    // The first tick only starts the measurement.
    tick (follower, 1000);
    EXPECT_FALSE (follower.valid);

    // The running means are 1000, 900, 1000 and 900 samples, so 120, 133.3, 120 and 133.3 BPM.
    // Averaging tempos instead of intervals would give 135 after the second one, the middle of 120
    // and 150, and fail.
    const int intervals[] = { 1000, 800, 1200, 600 };
    double sum = 0.0;
    for (int i = 0; i < (int) std::size (intervals); ++i)
    {
        tick (follower, intervals[i]);
        sum += intervals[i];
        EXPECT_NEAR (follower.bpm, bpmOfInterval (kRate, sum / (i + 1)), 1.0e-9) << "interval " << i;
    }
}

TEST (MidiClockFollower, SongPositionSetsTheBeatAndTickCount)
{
    struct Case
    {
        int midiBeats;
        double beats;
        juce::int64 tickCount;
    };

    // One song position unit is a quarter of a beat, or six ticks, so 32 gives 8 beats and 192
    // ticks. The last row multiplies the largest int by six, which only a 64-bit tick count can
    // hold.
    const Case cases[] = {
        { 0, 0.0, 0 },
        { 1, 0.25, 6 },
        { 32, 8.0, 192 },
        { 16383, 4095.75, 98298 }, // the largest a song position message carries
        { std::numeric_limits<int>::max(), 536870911.75, 12884901882LL },
    };

    for (const auto& c : cases)
    {
        auto follower = lockedFollower();
        // Half a tick has passed when the jump arrives. If these 500 samples stayed in the count,
        // the tick 100 samples later would close an interval of 600, which is 200 BPM and inside
        // the window, and the average would move.
        follower.advance (500);
        follower.onSongPosition (c.midiBeats);

        EXPECT_DOUBLE_EQ (follower.positionBeats, c.beats) << c.midiBeats;
        EXPECT_EQ (follower.tickCount, c.tickCount) << c.midiBeats;
        EXPECT_DOUBLE_EQ (follower.getPositionBeats(), c.beats) << c.midiBeats; // no time since

        // The next tick moves on by one tick and does not close an interval across the jump.
        tick (follower, 100);
        EXPECT_DOUBLE_EQ (follower.positionBeats, (double) (c.tickCount + 1) / 24.0) << c.midiBeats;
        EXPECT_DOUBLE_EQ (follower.bpm, 120.0) << c.midiBeats;
        EXPECT_TRUE (follower.valid) << c.midiBeats;
    }
}

TEST (MidiClockFollower, SongPosition32ThenATick)
{
    MidiClockFollower follower;
    follower.prepare (kRate);
    follower.onSongPosition (32);
    tick (follower, 1000);
    EXPECT_DOUBLE_EQ (follower.positionBeats, 8.0 + 1.0 / 24.0);
    EXPECT_EQ (follower.tickCount, 193);
}

TEST (MidiClockFollower, OneSecondWithoutATickLosesTheClock)
{
    struct Case
    {
        std::vector<int> advances;
        bool stillValid;
    };

    // Exactly 48000 samples keep the clock and one more loses it, in one piece or several. A
    // negative advance adds nothing: 47999, -100, 1, 1 counts as 48001, whereas subtracting would
    // give 47901 and keep the clock.
    const Case cases[] = {
        { { 48000 }, true },
        { { 48001 }, false },
        { { 24000, 24000 }, true },
        { { 24000, 24001 }, false },
        { { 47999, 0, 1 }, true },
        { { 47999, -100, 1, 1 }, false },
        { { std::numeric_limits<int>::max() }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::PrintToString (c.advances));
        auto follower = lockedFollower();

        double sinceTick = 0.0;
        for (const auto samples : c.advances)
            sinceTick = follower.advance (samples);

        EXPECT_EQ (follower.valid, c.stillValid);
        EXPECT_EQ (follower.running, c.stillValid);
        // Losing the clock also empties the ring, so intervals from before the gap cannot enter a
        // later average.
        EXPECT_EQ (follower.intervalCount, c.stillValid ? MidiClockFollower::kIntervalRing : 0);
        EXPECT_EQ (sinceTick, follower.samplesSinceTick);
    }
}

TEST (MidiClockFollower, AfterAGapTheAverageStartsAfresh)
{
    auto follower = lockedFollower();
    follower.advance (48001);
    ASSERT_FALSE (follower.valid);

    // The first tick after the gap only starts a new measurement, however long the gap was.
    tick (follower, 0);
    EXPECT_FALSE (follower.valid);

    tick (follower, 800);
    EXPECT_TRUE (follower.valid);
    EXPECT_TRUE (follower.running);
    EXPECT_NEAR (follower.bpm, 150.0, 1.0e-9); // the old 1000-sample intervals are gone
    EXPECT_EQ (follower.intervalCount, 1);
}

TEST (MidiClockFollower, StopHoldsOnlyUntilTheNextAcceptedTick)
{
    auto follower = lockedFollower();
    follower.onStop();
    EXPECT_FALSE (follower.running);
    EXPECT_TRUE (follower.valid);

    tick (follower, 100); // outside the window: not accepted
    EXPECT_FALSE (follower.running);

    tick (follower, 1000);
    EXPECT_TRUE (follower.running);
}

TEST (MidiClockFollower, StartThenTwoTicks)
{
    MidiClockFollower follower;
    follower.prepare (kRate);
    follower.onStart();
    // Running follows the start message at once, but valid has to wait for the second tick, since
    // a tempo needs the distance between two.
    EXPECT_TRUE (follower.running);

    tick (follower, 1000);
    EXPECT_DOUBLE_EQ (follower.getPositionBeats(), 1.0 / 24.0);
    EXPECT_FALSE (follower.valid);

    tick (follower, 1000);
    EXPECT_TRUE (follower.valid);
    EXPECT_NEAR (follower.bpm, 120.0, 1.0e-9);
    EXPECT_DOUBLE_EQ (follower.getPositionBeats(), 2.0 / 24.0);
}

TEST (MidiClockFollower, StartAndContinueKeepTheTempo)
{
    // Start goes back to the top, continue keeps the position; neither lets the next tick close
    // an interval across the pause, and both keep the measured tempo.
    struct Case
    {
        bool isStart;
        juce::int64 tickCountAfterTick;
    };

    // The locked follower has already counted kIntervalRing + 1 ticks. Start clears that count, so
    // the next tick is number 1, while continue adds one to it.
    const Case cases[] = { { true, 1 }, { false, MidiClockFollower::kIntervalRing + 2 } };

    for (const auto& c : cases)
    {
        auto follower = lockedFollower();
        follower.onStop();
        follower.advance (500);

        if (c.isStart)
            follower.onStart();
        else
            follower.onContinue();

        EXPECT_TRUE (follower.running);
        // Checked on its own because the tempo below could not reveal a leftover: the 500 samples
        // before the message plus the 500 after it would make 1000, the locked spacing, and still
        // read as 120 BPM.
        EXPECT_EQ (follower.samplesSinceTick, 0.0);

        tick (follower, 500); // an interval of 500 samples (240 BPM) if it counted
        EXPECT_EQ (follower.tickCount, c.tickCountAfterTick) << (c.isStart ? "start" : "continue");
        EXPECT_NEAR (follower.bpm, 120.0, 1.0e-9) << (c.isStart ? "start" : "continue");
        EXPECT_TRUE (follower.valid);
    }
}

TEST (MidiClockFollower, PositionIsInterpolatedBetweenTicksOnlyWhileValid)
{
    struct Case
    {
        bool locked;
        int samplesAfterTick;
        double expectedBeatsPastTick;
    };

    // At 120 BPM and 48 kHz a beat lasts 24000 samples, so 500 samples add about 0.0208 beats and
    // 999 stay just short of the next tick. The last row has seen a single tick and has no
    // measured tempo to interpolate with.
    const Case cases[] = {
        { true, 0, 0.0 },
        { true, 500, 500.0 / 24000.0 },
        { true, 999, 999.0 / 24000.0 },
        { false, 500, 0.0 },
    };

    for (const auto& c : cases)
    {
        MidiClockFollower follower;
        follower.prepare (kRate);
        ticks (follower, c.locked ? 10 : 1, 1000);
        const auto atTick = follower.positionBeats;

        follower.advance (c.samplesAfterTick);
        EXPECT_NEAR (follower.getPositionBeats(), atTick + c.expectedBeatsPastTick, 1.0e-12)
            << (c.locked ? "locked, " : "not locked, ") << c.samplesAfterTick << " samples";
    }
}

TEST (MidiClockFollower, PrepareStartsOverAndIgnoresImpossibleRates)
{
    auto follower = lockedFollower();
    follower.onSongPosition (-8); // ignored
    EXPECT_EQ (follower.tickCount, MidiClockFollower::kIntervalRing + 1);

    // A refused rate leaves the old one in place, yet the rest of the state is cleared all the
    // same, as the checks after these three calls show.
    follower.prepare (0.0);
    EXPECT_EQ (follower.sampleRate, kRate);
    follower.prepare (-44100.0);
    follower.prepare (std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (follower.sampleRate, kRate);

    EXPECT_EQ (follower.bpm, 120.0);
    EXPECT_FALSE (follower.valid);
    EXPECT_FALSE (follower.running);
    EXPECT_FALSE (follower.haveTick);
    EXPECT_EQ (follower.tickCount, 0);
    EXPECT_EQ (follower.positionBeats, 0.0);
    EXPECT_EQ (follower.samplesSinceTick, 0.0);
    EXPECT_EQ (follower.intervalCount, 0);
    EXPECT_EQ (follower.intervalWrite, 0);

    follower.prepare (96000.0);
    ticks (follower, 3, 2000);
    EXPECT_NEAR (follower.bpm, 120.0, 1.0e-9);
}

TEST (MidiClockFollower, HugeAdvancesStayQuiet)
{
    MidiClockFollower follower;
    follower.prepare (kRate);

    // These advances add up to about 2.1e12 samples, far past the range of an int. None of them
    // moves the position, and the next tick merely opens a measurement, so the huge total never
    // enters the tempo.
    for (int i = 0; i < 1000; ++i)
        follower.advance (std::numeric_limits<int>::max());

    EXPECT_FALSE (follower.valid);
    EXPECT_GT (follower.samplesSinceTick, 1.0e12);

    ticks (follower, 2, 1000);
    EXPECT_TRUE (follower.valid);
    EXPECT_NEAR (follower.bpm, 120.0, 1.0e-9);
    EXPECT_DOUBLE_EQ (follower.getPositionBeats(), 2.0 / 24.0);
}
