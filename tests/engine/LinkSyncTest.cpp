#include "engine/LinkSync.h"

#include <ableton/Link.hpp>
#include <gtest/gtest.h>

#include <limits>

// Link stays disabled in these tests except for a moment in the enable test, so nothing here
// depends on other Link peers on the network: the session state works locally while disabled.

TEST (LinkSync, ConstructsAndStopsCleanly)
{
    for (int round = 0; round < 3; ++round)
    {
        LinkSync link;
        EXPECT_FALSE (link.isEnabled());
        EXPECT_EQ (link.getNumPeers(), 0u);
        EXPECT_DOUBLE_EQ (link.getSessionTempo(), LinkSync::kInitialTempo);
        EXPECT_DOUBLE_EQ (link.getTimelineAtOutput().tempo, 120.0);
    }
}

TEST (LinkSync, PrepareKeepsOnlyPositiveValues)
{
    struct Step
    {
        double sampleRate;
        int blockSize;
        long long expectedLatencyMicros;
    };

    const Step steps[] = {
        { 48000.0, 480, 10000 },
        { 0.0, 0, 10000 },
        { -44100.0, -512, 10000 },
        { std::numeric_limits<double>::quiet_NaN(), 0, 10000 },
        { 96000.0, 0, 5000 }, // the block size stays 480
        { 0.0, 960, 10000 },  // the rate stays 96000
        { 44100.0, 1, 22 },   // 22.68 microseconds, truncated
        { 44100.0, 441000, 10000000 },
    };

    LinkSync link;
    EXPECT_EQ (link.getOutputLatencyMicros(), 11609); // 512 samples at 44100 Hz before any prepare

    for (const auto& s : steps)
    {
        link.prepare (s.sampleRate, s.blockSize);
        EXPECT_EQ (link.getOutputLatencyMicros(), s.expectedLatencyMicros) << s.sampleRate << " Hz, " << s.blockSize;
    }
}

TEST (LinkSync, TimelineIsReadOneBlockAhead)
{
    LinkSync link;
    const ableton::Link::Clock clock;
    const auto beatsPerMicro = LinkSync::kInitialTempo / 60.0e6;

    link.prepare (48000.0, 1); // 20 microseconds ahead
    const auto before = clock.micros();
    const auto near = link.getTimelineAtOutput();
    link.prepare (48000.0, 48000); // one second ahead
    const auto far = link.getTimelineAtOutput();
    const auto after = clock.micros();

    // The two reads are apart by the difference in lead plus however long the calls took.
    const auto leadDifference = 1000000.0 - 20.0;
    const auto elapsed = (double) (after - before).count();
    const auto tolerance = 1.0e-5; // Link keeps beats in millionths
    EXPECT_GE (far.beat - near.beat, leadDifference * beatsPerMicro - tolerance);
    EXPECT_LE (far.beat - near.beat, (leadDifference + elapsed) * beatsPerMicro + tolerance);
}

TEST (LinkSync, EnablingTwiceIsHarmless)
{
    LinkSync link;

    link.setEnabled (true);
    link.setEnabled (true);
    EXPECT_TRUE (link.isEnabled());

    link.setEnabled (false);
    link.setEnabled (false);
    EXPECT_FALSE (link.isEnabled());

    link.setEnabled (true);
    link.setEnabled (false);
    EXPECT_FALSE (link.isEnabled());
}

TEST (LinkSync, TempoIsLimitedToLinksRange)
{
    // Link's network thread echoes every commit back into the session state a little later, so
    // each case commits once on a fresh object: two quick commits could briefly read the older.
    struct Case
    {
        double first, second; // second is not proposed when 0
        double expected;
    };

    constexpr auto kNaN = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        { 1500.0, 0.0, 999.0 },
        { 10.0, 0.0, 20.0 },
        { 140.0, 0.0, 140.0 },
        { 999.0, 0.0, 999.0 },
        { 20.0, 0.0, 20.0 },
        { 87.25, 0.0, 87.25 },
        { 0.0, 0.0, 20.0 },
        { -120.0, 0.0, 20.0 },
        { std::numeric_limits<double>::infinity(), 0.0, 999.0 },
        { kNaN, 0.0, LinkSync::kInitialTempo }, // not a number: ignored
        { 140.0, kNaN, 140.0 },
    };

    for (const auto& c : cases)
    {
        LinkSync link;
        link.setTempo (c.first);
        if (c.second != 0.0)
            link.setTempo (c.second);

        EXPECT_DOUBLE_EQ (link.getSessionTempo(), c.expected) << "proposed " << c.first << ", " << c.second;
        EXPECT_DOUBLE_EQ (link.getTimelineAtOutput().tempo, c.expected) << "proposed " << c.first << ", " << c.second;
    }
}
