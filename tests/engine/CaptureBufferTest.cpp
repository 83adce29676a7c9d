/*
 * Fills an InputHistory with a ramp whose values are the frame numbers, so that a captured sample
 * tells which frame it came from. The tests copy the newest frames at once, or begin a capture
 * that is completed in steps, and compare counts and samples with that ramp. The others pass
 * out-of-range values to prepare and msToFrames and check the results. No state is shared between
 * tests.
 */
#include "engine/CaptureBuffer.h"
#include "engine/InputHistory.h"

#include "support/PlayerTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Pushes frames 0, 1, 2, ... (left) and their negatives (right) into a stereo history.
void pushCount (InputHistory& history, int frames)
{
    // Whole numbers up to 2^24 are exact in a float, so the tests can compare with EXPECT_EQ
    // without a tolerance.
    testsignals::pushIntoHistory (history, frames, [] (int channel, juce::uint64 position)
                                  { return channel == 0 ? (float) position : -(float) position; });
}

TEST (CaptureBuffer, CapturesTheNewestFramesWithinTheHistoryAndTheCapacity)
{
    struct Case
    {
        const char* name;
        int historyLength, pushed, capacity, wanted, minimum;
        // The first value is pushed minus the frames copied: 800 pushed and 10 wanted, raised to
        // 32, start at 768.
        int expectedFrames, expectedFirstValue;
    };
    const Case cases[] = {
        { "empty history copies nothing", 1000, 0, 512, 100, 32, 0, 0 },
        { "as many as wanted", 1000, 800, 512, 100, 32, 100, 700 },
        { "short request raised to the minimum", 1000, 800, 512, 10, 32, 32, 768 },
        { "minimum limited to what was written", 1000, 20, 512, 10, 32, 20, 0 },
        { "never more than the buffers hold", 1000, 800, 300, 600, 32, 300, 500 },
        { "never more than the history holds", 200, 800, 512, 600, 32, 200, 600 },
    };

    for (const auto& c : cases)
    {
        InputHistory history;
        history.resize (2, c.historyLength);
        pushCount (history, c.pushed);

        CaptureBuffer buffer;
        buffer.prepare (48000.0, 2, c.capacity);
        const auto frames = buffer.captureNewest (history, c.wanted, c.minimum);

        // Must be fatal, because the count is used as an index below.
        ASSERT_EQ (frames, c.expectedFrames) << c.name;

        if (frames > 0)
        {
            // The first copied frame, the last one (the newest written), and the right channel.
            EXPECT_EQ (buffer.getChannel (0)[0], (float) c.expectedFirstValue) << c.name;
            EXPECT_EQ (buffer.getChannel (0)[frames - 1], (float) (c.pushed - 1)) << c.name;
            EXPECT_EQ (buffer.getChannel (1)[frames - 1], -(float) (c.pushed - 1)) << c.name;
        }
    }
}

TEST (CaptureBuffer, ABegunCaptureReadsTheNewestFramesAndSurvivesARestartedHistory)
{
    constexpr int kRing = 1000;
    constexpr int kBlock = 600; // more than the 512 pushCount pushes at a time
    InputHistory history;
    history.resize (2, kRing);
    pushCount (history, 2500);

    CaptureBuffer buffer;
    buffer.prepare (48000.0, 2, kRing + 1, kBlock);
    // After 2500 frames the ring holds 1500 to 2499. The capture takes all 1000, but copies only
    // the oldest 600 at first, since new input overwrites those first.
    ASSERT_EQ (buffer.beginCapture (history, kRing, 32), kRing);
    EXPECT_EQ (buffer.getCopied(), kBlock) << "what the next block would overwrite";

    auto expectFrames = [&] (int copiedFrames)
    {
        const auto left = buffer.getReader (0);
        const auto right = buffer.getReader (1);

        for (int k = 0; k < kRing; ++k)
        {
            // Frames past copiedFrames must read as silence; the negated 0.0f on the right still
            // compares equal to zero.
            const auto expected = k < copiedFrames ? (float) (1500 + k) : 0.0f;
            ASSERT_EQ (left[k], expected) << "frame " << k;
            ASSERT_EQ (right[k], -expected) << "frame " << k;
        }
    };
    // All 1000 frames read correctly with only 600 copied, so the reader takes the other 400 from
    // the history's ring.
    expectFrames (kRing);

    // Started again (as by a prepare) under the capture: the frames not copied yet are gone, and
    // nothing is read from the new ring.
    history.resize (2, kRing / 2);
    pushCount (history, 10);
    buffer.keepAhead();
    // The count still reaches the full length although 400 frames were lost; those read as zero.
    EXPECT_EQ (buffer.getCopied(), kRing);
    expectFrames (kBlock);

    // An empty history keeps the capture held so far.
    InputHistory empty;
    empty.resize (2, kRing);
    // The return value tells that nothing was taken, while getFrames still reports the older
    // capture.
    EXPECT_EQ (buffer.beginCapture (empty, kRing, 32), 0);
    EXPECT_EQ (buffer.getFrames(), kRing);
}

TEST (CaptureBuffer, PreparesWithinItsLimits)
{
    CaptureBuffer buffer;
    buffer.prepare (0.0, 7, 10);

    EXPECT_EQ (buffer.getCapacity(), CaptureBuffer::kMinCapacity);
    EXPECT_EQ (buffer.getNumChannels(), 2);
    EXPECT_EQ (buffer.getChannel (5), buffer.getChannel (1)) << "a channel past the last reads the last";
    EXPECT_EQ (buffer.getChannel (-1), buffer.getChannel (0));
    EXPECT_EQ (buffer.msToFrames (10.0f, 1.0f, 50.0f), 441) << "a rate of 0 means 44.1 kHz";
}

TEST (CaptureBuffer, TimesInMsBecomeWholeFramesWithinTheirRange)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<float>::infinity();

    struct Case
    {
        float ms;
        int expectedFrames;
    };
    // At 48 kHz the range of 1 to 50 ms is 48 to 2400 frames. NaN must land on the lower limit:
    // its comparisons are all false, so a plain clamp could let it through to an undefined
    // conversion to int.
    const Case cases[] = {
        { 10.0f, 480 }, { 0.5f, 48 }, { -3.0f, 48 }, { 50.0f, 2400 }, { 200.0f, 2400 },
        { nan, 48 },    { infinity, 2400 }, { -infinity, 48 },
    };

    CaptureBuffer buffer;
    buffer.prepare (48000.0, 1, 1024);

    for (const auto& c : cases)
        EXPECT_EQ (buffer.msToFrames (c.ms, 1.0f, 50.0f), c.expectedFrames) << c.ms << " ms";
}
} // namespace
