#include "engine/TransportState.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr auto kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr auto kInfinity = std::numeric_limits<double>::infinity();

TransportState makeTransport (double bpm, double sampleRate, double ppq = 0.0, bool playing = true)
{
    TransportState transport;
    transport.bpm = bpm;
    transport.sampleRate = sampleRate;
    transport.ppqPosition = ppq;
    transport.isPlaying = playing;
    return transport;
}
} // namespace

TEST (TransportState, StartsAt120BpmIn44100HzStoppedInFourFour)
{
    const TransportState transport;
    EXPECT_EQ (transport.bpm, 120.0);
    EXPECT_EQ (transport.sampleRate, 44100.0);
    EXPECT_EQ (transport.ppqPosition, 0.0);
    EXPECT_FALSE (transport.isPlaying);
    EXPECT_EQ (transport.timeSigNumerator, 4);
    EXPECT_EQ (transport.timeSigDenominator, 4);
    EXPECT_EQ (transport.beatsPerBar(), 4.0);
}

TEST (TransportState, SamplesOfDivision)
{
    struct Case
    {
        double bpm, sampleRate;
        int denominator, type;
        int expected;
    };

    const Case cases[] = {
        { 120.0, 48000.0, 8, 0, 12000 },
        { 120.0, 48000.0, 8, 1, 18000 },
        { 120.0, 48000.0, 8, 2, 8000 },
        { 120.0, 48000.0, 16, 2, 4000 },
        { 120.0, 48000.0, 1, 0, 96000 },
        { 120.0, 48000.0, 4, 1, 36000 },
        { 120.0, 48000.0, 64, 0, 1500 },
        { 120.0, 48000.0, 64, 2, 1000 },
        { 120.0, 48000.0, 8, 7, 12000 }, // an unknown type counts as straight
        { 120.0, 44100.0, 16, 0, 5513 }, // 5512.5 rounds up
        { 120.0, 44100.0, 64, 0, 1378 }, // 1378.125 rounds down
        { 90.0, 96000.0, 4, 2, 42667 },  // 42666.67
        { 120.0, 48000.0, 0, 0, 0 },     // no such note value
        { 120.0, 48000.0, -4, 0, 0 },
        // A host tempo far below the parameter range: counts stop at kMaxSamples instead of
        // overflowing, while a count that fits is left alone.
        { 0.001, 48000.0, 1, 0, TransportState::kMaxSamples },
        { 0.001, 48000.0, 4, 1, TransportState::kMaxSamples },
        { 0.001, 48000.0, 64, 2, 120000000 },
        { 1.0e-300, 48000.0, 4, 0, TransportState::kMaxSamples },
    };

    for (const auto& c : cases)
    {
        const auto transport = makeTransport (c.bpm, c.sampleRate);
        EXPECT_EQ (transport.samplesOfDivision (c.denominator, c.type), c.expected)
            << c.bpm << " BPM, " << c.sampleRate << " Hz, 1/" << c.denominator << " type " << c.type;
    }
}

TEST (TransportState, SamplesToNextGrid)
{
    struct Case
    {
        double bpm, sampleRate, ppq;
        bool playing;
        double grid;
        int expected;
    };

    const Case cases[] = {
        { 120.0, 48000.0, 3.5, true, 1.0, 12000 },
        { 120.0, 48000.0, 3.9999995, true, 1.0, 0 }, // a hair before the line counts as on it
        { 120.0, 48000.0, 4.0, true, 1.0, 0 },
        { 120.0, 48000.0, 4.0000005, true, 1.0, 0 },   // a hair past it too
        { 120.0, 48000.0, 4.00001, true, 1.0, 24000 }, // the next line is 0.99999 beats away
        { 120.0, 48000.0, 3.5, false, 1.0, 0 },        // stopped
        { 120.0, 48000.0, 5.0, true, 4.0, 72000 },     // bar lines count from position 0
        { 120.0, 48000.0, 0.1, true, 0.25, 3600 },
        { 120.0, 48000.0, -0.5, true, 1.0, 12000 },
        { 120.0, 44100.0, 0.3, true, 0.5, 4410 },
        { 120.0, 48000.0, 0.0, true, 1.0, 0 },
        { 120.0, 48000.0, 3.5, true, 0.0, 0 },
        { 120.0, 48000.0, 3.5, true, -1.0, 0 },
        { 120.0, 48000.0, 3.5, true, kNaN, 0 },
        { 120.0, 48000.0, 3.5, true, kInfinity, 0 },
        { 120.0, 48000.0, kNaN, true, 1.0, 0 },
        // Far below the parameter range: clamped instead of overflowing.
        { 0.001, 48000.0, 0.5, true, 1.0, TransportState::kMaxSamples },
        { 0.001, 48000.0, 0.5, true, 4.0, TransportState::kMaxSamples },
        { 0.001, 48000.0, 0.99, true, 1.0, 28800000 },
    };

    for (const auto& c : cases)
    {
        const auto transport = makeTransport (c.bpm, c.sampleRate, c.ppq, c.playing);
        EXPECT_EQ (transport.samplesToNextGrid (c.grid), c.expected)
            << c.bpm << " BPM, " << c.sampleRate << " Hz, position " << c.ppq << (c.playing ? "" : " stopped")
            << ", grid " << c.grid;
    }
}

TEST (TransportState, SamplesPerBeatFollowsTempoAndRate)
{
    EXPECT_DOUBLE_EQ (makeTransport (120.0, 48000.0).samplesPerBeat(), 24000.0);
    EXPECT_DOUBLE_EQ (makeTransport (120.0, 44100.0).samplesPerBeat(), 22050.0);
    EXPECT_DOUBLE_EQ (makeTransport (60.0, 96000.0).samplesPerBeat(), 96000.0);
}

TEST (TransportState, TimeSignatureKeepsWhatTheHostLeavesOut)
{
    struct Step
    {
        int numerator, denominator;
        int expectedNumerator, expectedDenominator;
        double expectedBeatsPerBar;
    };

    const Step steps[] = {
        { 0, 0, 4, 4, 4.0 },    // a host that reports none keeps 4/4
        { 6, 8, 6, 8, 3.0 },    // a 6/8 bar has three beats
        { 0, 0, 6, 8, 3.0 },    // and the last one reported stays
        { 3, 0, 3, 8, 1.5 },    // each part is kept on its own
        { 0, 4, 3, 4, 3.0 },    // either part
        { -2, -8, 3, 4, 3.0 },  // negative parts are no time signature either
        { 7, 16, 7, 16, 1.75 }, // any positive pair is taken
    };

    TransportState transport;

    for (const auto& s : steps)
    {
        transport.updateFromHost (120.0, 0.0, true, s.numerator, s.denominator);
        EXPECT_EQ (transport.timeSigNumerator, s.expectedNumerator) << s.numerator << "/" << s.denominator;
        EXPECT_EQ (transport.timeSigDenominator, s.expectedDenominator) << s.numerator << "/" << s.denominator;
        EXPECT_DOUBLE_EQ (transport.beatsPerBar(), s.expectedBeatsPerBar) << s.numerator << "/" << s.denominator;
    }
}

TEST (TransportState, UpdateFromHostKeepsTempoButAlwaysTakesPositionAndPlayState)
{
    struct Step
    {
        double bpm, ppq;
        bool playing;
        double expectedBpm;
    };

    const Step steps[] = {
        { 98.0, 12.5, true, 98.0 },     // a host tempo is taken
        { 0.0, 13.0, true, 98.0 },      // no tempo from the host keeps the previous one
        { -30.0, -2.25, false, 98.0 },  // a negative position is stored unchanged
        { kNaN, 0.0, true, 98.0 },      // nor is a tempo that is not a number taken
        { 0.001, 1.0e6, false, 0.001 }, // any positive tempo is taken
    };

    TransportState transport;

    for (const auto& s : steps)
    {
        transport.updateFromHost (s.bpm, s.ppq, s.playing, 0, 0);
        EXPECT_EQ (transport.bpm, s.expectedBpm) << "host tempo " << s.bpm;
        EXPECT_EQ (transport.ppqPosition, s.ppq) << "host tempo " << s.bpm;
        EXPECT_EQ (transport.isPlaying, s.playing) << "host tempo " << s.bpm;
    }
}

TEST (TransportState, SettersIgnoreValuesThatAreNotPositive)
{
    TransportState transport;

    for (const auto value : { 0.0, -1.0, kNaN })
    {
        transport.setBpm (value);
        transport.setSampleRate (value);
    }

    EXPECT_EQ (transport.bpm, 120.0);
    EXPECT_EQ (transport.sampleRate, 44100.0);

    transport.setBpm (87.5);
    transport.setSampleRate (96000.0);
    EXPECT_EQ (transport.bpm, 87.5);
    EXPECT_EQ (transport.sampleRate, 96000.0);
}

TEST (TransportState, InternalClockAdvancesByBlocks)
{
    struct Case
    {
        double startPpq;
        int blockSize, blocks;
        double expectedPpq;
    };

    const Case cases[] = {
        { 0.0, 512, 1, 512.0 / 24000.0 },
        { 0.0, 480, 100, 2.0 },   // one second at 120 BPM
        { 10.0, 24000, 1, 11.0 }, // continues from wherever the last source left it
        { -1.0, 12000, 3, 0.5 },
        { 3.0, 0, 5, 3.0 }, // empty blocks set playing but do not move
        { 3.0, -256, 5, 3.0 },
    };

    for (const auto& c : cases)
    {
        auto transport = makeTransport (120.0, 48000.0, c.startPpq, false);

        for (int b = 0; b < c.blocks; ++b)
            transport.advanceInternalClock (c.blockSize);

        EXPECT_TRUE (transport.isPlaying);
        EXPECT_NEAR (transport.ppqPosition, c.expectedPpq, 1.0e-12)
            << c.blocks << " blocks of " << c.blockSize << " from " << c.startPpq;
    }
}

TEST (TransportState, InternalClockFollowsTheTempoOfEachBlock)
{
    TransportState transport;
    transport.setSampleRate (48000.0);

    transport.setBpm (120.0);
    transport.advanceInternalClock (24000); // one beat
    transport.setBpm (60.0);
    transport.advanceInternalClock (24000); // half a beat
    transport.setBpm (0.0);                 // ignored: stays at 60
    transport.advanceInternalClock (48000); // one beat

    EXPECT_NEAR (transport.ppqPosition, 2.5, 1.0e-12);
}
