/*
 * Feeds InputHistory blocks whose sample values encode their channel and position, then checks
 * which positions still read back and which read 0. Positions count samples written since the last
 * resize, so the tests keep a running total and hand it to Block as the first position of the next
 * push. Expected results come from Block::valueAt, from small worked tables, or from
 * ReferenceHistory, which never discards anything. The later tests compare the bulk copy and the
 * raw ring with readSample, and read through readOnMessageThread, once while another thread
 * resizes and pushes.
 */
#include "engine/InputHistory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>
#include <vector>

namespace
{
/** A block of source channels; sample values are never 0, so a read of 0 means "not held". */
struct Block
{
    Block (int numChannels, int numSamples, juce::uint64 firstPosition)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            auto& channel = data.emplace_back();
            for (int s = 0; s < numSamples; ++s)
                channel.push_back (valueAt (c, firstPosition + (juce::uint64) s));
        }

        // Pointers are taken only after every channel is filled, because push_back may move a
        // channel's samples while it grows.
        for (auto& channel : data)
            pointers.push_back (channel.data());
    }

    /** A sample value that says which channel and position it came from. */
    static float valueAt (int channel, juce::uint64 position)
    {
        // Gives 1 to 100000 plus a quarter per channel: channel 1 at position 3 is 4.25. Floats
        // hold these exactly, so the tests can compare with plain equality.
        return (float) (position % 100000 + 1) + (float) channel * 0.25f;
    }

    void pushTo (InputHistory& history) const
    {
        // Without channels there is no front() to ask for a length, so the count falls back to 0.
        history.push (pointers.data(), (int) data.size(), data.empty() ? 0 : (int) data.front().size());
    }

    std::vector<std::vector<float>> data;
    // Points into data, so it is valid only while this object lives with data unchanged; a copied
    // Block would still point at the original's samples.
    std::vector<const float*> pointers;
};

/** Plain model of the history: everything ever pushed, and the window of it that is held. */
struct ReferenceHistory
{
    ReferenceHistory (int numChannels, int ringLength)
        : channels ((size_t) numChannels)
        , length (ringLength)
    {
    }

    void push (const Block& block)
    {
        const auto sourceChannels = (int) block.data.size();
        for (int c = 0; c < (int) channels.size(); ++c)
        {
            // Missing source channels repeat the last one: with 2 sources, model channel 2 takes
            // source 1. At least one source channel is required, or the index would be -1.
            const auto& source = block.data[(size_t) std::min (c, sourceChannels - 1)];
            channels[(size_t) c].insert (channels[(size_t) c].end(), source.begin(), source.end());
        }
    }

    float read (int channel, juce::uint64 position) const
    {
        const auto total = (juce::uint64) channels.front().size();
        // The first test keeps the unsigned subtraction from wrapping. With 1500 written and
        // length 1000, position 500 is exactly 1000 back and held, while 499 is 1001 back and
        // reads 0.
        if (position >= total || total - position > (juce::uint64) length)
            return 0.0f;

        return channels[(size_t) std::clamp (channel, 0, (int) channels.size() - 1)][(size_t) position];
    }

    // Grows with every push and is indexed by absolute position, so the model needs no wrapping of
    // its own.
    std::vector<std::vector<float>> channels;
    int length;
};
} // namespace

TEST (InputHistory, ReadsNothingBeforeAndRightAfterResize)
{
    InputHistory history;
    EXPECT_EQ (history.getLength(), 0);
    EXPECT_EQ (history.getTotalWritten(), 0u);

    const Block block (2, 64, 0);
    block.pushTo (history); // nowhere to go yet
    EXPECT_EQ (history.getTotalWritten(), 0u);

    // The largest position is included because adding anything to it would wrap around to a small,
    // plausible one.
    for (const auto position : { juce::uint64 { 0 }, juce::uint64 { 10 }, std::numeric_limits<juce::uint64>::max() })
        EXPECT_EQ (history.readSample (0, position), 0.0f);

    history.resize (2, 1000);
    EXPECT_EQ (history.getNumChannels(), 2);
    EXPECT_EQ (history.getLength(), 1000);
    EXPECT_EQ (history.getTotalWritten(), 0u);

    for (int c = 0; c < 2; ++c)
        for (juce::uint64 p = 0; p < 1001; ++p)
            ASSERT_EQ (history.readSample (c, p), 0.0f) << "channel " << c << " position " << p;

    // A resize forgets what was held.
    block.pushTo (history);
    // Proves the sample was held before the second resize; otherwise the 0 read afterwards would
    // show nothing.
    ASSERT_NE (history.readSample (0, 0), 0.0f);
    history.resize (2, 1000);
    EXPECT_EQ (history.getTotalWritten(), 0u);
    EXPECT_EQ (history.readSample (0, 0), 0.0f);
}

TEST (InputHistory, HoldsTheLastRingLengthOfSamples)
{
    struct Case
    {
        std::vector<int> blockSizes;
        // Absolute positions: the window held is firstHeld up to but not including total, and
        // firstHeld is total - 1000 once the ring has overflowed.
        juce::uint64 firstHeld, total;
    };

    const Case cases[] = {
        { { 100 }, 0, 100 },          // nothing lost yet
        { { 1500 }, 500, 1500 },      // a block longer than the ring keeps its last 1000
        { { 700, 800 }, 500, 1500 },  // the second block wraps
        { { 1000, 500 }, 500, 1500 }, // the first block ends on the ring's end
        { { 999, 1, 1 }, 1, 1001 },   // one sample past the ring
        { { 3500 }, 2500, 3500 },     // several rings' worth in one block
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::PrintToString (c.blockSizes));
        InputHistory history;
        history.resize (2, 1000);

        juce::uint64 position = 0;
        for (const auto size : c.blockSizes)
        {
            // The temporary Block is gone after this statement, so the reads below also depend on
            // push having copied the samples.
            Block (2, size, position).pushTo (history);
            position += (juce::uint64) size;
        }

        ASSERT_EQ (history.getTotalWritten(), c.total);

        // Position 0 has no predecessor, and the unsigned subtraction would wrap to the largest
        // position.
        if (c.firstHeld > 0)
        {
            EXPECT_EQ (history.readSample (0, c.firstHeld - 1), 0.0f);
        }

        EXPECT_EQ (history.readSample (0, c.total), 0.0f);
        // One whole ring further on falls on the same ring index as total, so this fails if only
        // the wrapped index is looked at.
        EXPECT_EQ (history.readSample (0, c.total + 1000), 0.0f);

        for (int ch = 0; ch < 2; ++ch)
            for (auto p = c.firstHeld; p < c.total; ++p)
                ASSERT_EQ (history.readSample (ch, p), Block::valueAt (ch, p)) << "channel " << ch << " position " << p;
    }
}

TEST (InputHistory, MonoInputFillsEveryChannel)
{
    InputHistory history;
    history.resize (2, 1000);
    Block (1, 300, 0).pushTo (history);

    for (juce::uint64 p = 0; p < 300; ++p)
    {
        ASSERT_EQ (history.readSample (0, p), Block::valueAt (0, p)) << "position " << p;
        // Channel 1 must equal source channel 0 exactly; a channel of its own would read 0.25
        // higher.
        ASSERT_EQ (history.readSample (1, p), Block::valueAt (0, p)) << "position " << p;
    }
}

TEST (InputHistory, ChannelsOutsideTheRangeReadTheNearestChannel)
{
    struct Case
    {
        int channel, readsChannel;
    };

    const Case cases[] = {
        { 0, 0 },
        { 1, 1 },
        { 2, 1 },
        { 5, 1 },
        { std::numeric_limits<int>::max(), 1 },
        { -1, 0 },
        { std::numeric_limits<int>::min(), 0 },
    };

    InputHistory history;
    history.resize (2, 1000);
    Block (2, 10, 0).pushTo (history);

    // At position 3 the channels hold 4 and 4.25, which is enough to tell which one an
    // out-of-range number was led to.
    for (const auto& c : cases)
        EXPECT_EQ (history.readSample (c.channel, 3), Block::valueAt (c.readsChannel, 3)) << "channel " << c.channel;
}

TEST (InputHistory, WrapsLikeAPlainModelOverManyBlocks)
{
    constexpr int kLength = 997;
    constexpr int kChannels = 3; // one more than the source, so the last channel repeats
    constexpr int kSourceChannels = 2;
    // Sizes just below, at and just above the ring length, and exactly twice it (1994), meet the
    // ring at shifting offsets; 0 and -5 must change nothing.
    const int blockSizes[] = { 1, 13, 500, 996, 997, 998, 2500, 7, 0, 333, 1994, 64, -5, 1, 1000 };

    InputHistory history;
    history.resize (kChannels, kLength);
    ReferenceHistory reference (kChannels, kLength);
    juce::uint64 total = 0;

    for (const auto size : blockSizes)
    {
        SCOPED_TRACE (size);
        const Block block (kSourceChannels, std::max (0, size), total);
        // Passes the raw size rather than the block's own: for -5 the block is empty and push
        // itself has to refuse the count.
        history.push (block.pointers.data(), kSourceChannels, size);

        if (size > 0)
        {
            reference.push (block);
            total += (juce::uint64) size;
        }

        ASSERT_EQ (history.getTotalWritten(), total);

        // Starts five positions before the oldest one held, without going below 0. After the first
        // four blocks 1510 samples are written, so 513 is the oldest held and reading starts at
        // 508.
        const auto from = total > kLength + 5 ? total - kLength - 5 : 0;
        for (int c = -1; c <= kChannels; ++c)
            for (auto p = from; p < total + 5; ++p)
                ASSERT_EQ (history.readSample (c, p), reference.read (c, p)) << "channel " << c << " position " << p;
    }
}

// Covers both ways of having no source: valid pointers with a channel count of 0, and a null
// pointer with a plausible count.
TEST (InputHistory, NothingHappensWithoutSource)
{
    InputHistory history;
    history.resize (2, 100);
    const Block block (2, 10, 0);

    history.push (block.pointers.data(), 0, 10);
    history.push (nullptr, 2, 10);
    EXPECT_EQ (history.getTotalWritten(), 0u);
    EXPECT_EQ (history.readSample (0, 0), 0.0f);
}

TEST (InputHistory, MessageThreadReaderSeesTheHistory)
{
    InputHistory history;
    history.resize (2, 1000);
    Block (2, 1200, 0).pushTo (history);

    juce::uint64 seenTotal = 0;
    // gone starts at -1 so that the 0 expected below can only come from the callback, which must
    // have run by the time readOnMessageThread returns.
    float newest = 0.0f, oldest = 0.0f, gone = -1.0f;

    history.readOnMessageThread (
        [&] (const InputHistory& h)
        {
            seenTotal = h.getTotalWritten();
            newest = h.readSample (1, seenTotal - 1);
            oldest = h.readSample (1, seenTotal - (juce::uint64) h.getLength());
            gone = h.readSample (1, seenTotal - (juce::uint64) h.getLength() - 1);
        });

    EXPECT_EQ (seenTotal, 1200u);
    EXPECT_EQ (newest, Block::valueAt (1, 1199));
    EXPECT_EQ (oldest, Block::valueAt (1, 200));
    EXPECT_EQ (gone, 0.0f);
}

TEST (InputHistory, ResizeOnAnotherThreadDoesNotDisturbAMessageThreadReader)
{
    // The other thread plays the host: it prepares (resize) and then runs one block (push), over
    // and over with a different size each time; every block's samples are the ring length, so a
    // reader that ever saw one resize's length with another's samples would notice.
    constexpr int kRounds = 2000;
    std::atomic<bool> readerStarted { false }, done { false };
    InputHistory history;

    std::thread host (
        [&]
        {
            // Start only once the reader runs, so that the two really overlap.
            while (! readerStarted.load())
                std::this_thread::yield();

            for (int round = 0; round < kRounds; ++round)
            {
                const auto channels = 1 + round % 3;
                // Lengths run from 50 to 449 and differ from one round to the next: round 10 gives
                // 420, round 11 gives 57.
                const auto length = 50 + (round * 37) % 400;
                history.resize (channels, length);

                // Just over half the ring is filled, so nothing pushed is ever lost and each
                // position below the total must read the length. Between resize and push the total
                // is 0 and the reader has nothing to compare.
                const std::vector<float> samples ((size_t) length / 2 + 1, (float) length);
                const float* source[] = { samples.data() };
                history.push (source, 1, (int) samples.size());
            }

            done = true;
        });

    int reads = 0, mismatches = 0;
    readerStarted = true;

    // Reads at least once, even if the host thread finishes all its rounds before the first check
    // of done.
    do
    {
        history.readOnMessageThread (
            [&] (const InputHistory& h)
            {
                const auto total = h.getTotalWritten();
                const auto expected = (float) h.getLength();

                for (int c = 0; c < h.getNumChannels() + 1; ++c)
                    for (juce::uint64 p = 0; p < total; ++p)
                        if (h.readSample (c, p) != expected)
                            ++mismatches;
            });
        ++reads;
    } while (! done.load());

    // The getters below are called outside readOnMessageThread, which is sound only once the host
    // thread has ended. The last round leaves length 413 and 207 samples.
    host.join();

    EXPECT_GE (reads, 1);
    EXPECT_EQ (mismatches, 0);
    EXPECT_EQ (history.getTotalWritten(), (juce::uint64) (history.getLength() / 2 + 1));
}

TEST (InputHistory, ReadCopiesSpansAsReadSampleGivesThem)
{
    constexpr int kRing = 100;

    struct Case
    {
        const char* name;
        int pushed;        // in blocks of 7
        juce::int64 first; // relative to the count written
        int count;
    };
    const Case cases[] = {
        { "across the wrap", 250, -100, 100 },       { "the newest few", 250, -3, 3 },
        { "one past the newest", 250, -5, 6 },       { "older than held", 250, -120, 40 },
        { "from the oldest held on", 250, -100, 1 }, { "past everything held", 250, -150, 200 },
        { "ring not yet full", 40, -60, 70 },        { "nothing pushed", 0, 0, 10 },
        { "all in the future", 250, 10, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        InputHistory history;
        history.resize (2, kRing);

        for (int done = 0; done < c.pushed; done += 7)
            Block (2, std::min (7, c.pushed - done), (juce::uint64) done).pushTo (history);

        // Computed signed and held at 0, since a start may lie before the beginning: 40 written
        // with -60 gives 0, and the 70 samples read then cover 40 held and 30 not yet written.
        const auto first = (juce::uint64) std::max<juce::int64> (0, (juce::int64) history.getTotalWritten() + c.first);

        for (int channel = 0; channel < 3; ++channel)
        {
            // -1 is a value readSample cannot give here, so an element that read leaves untouched
            // fails the comparison.
            std::vector<float> span ((size_t) c.count, -1.0f);
            history.read (channel, first, c.count, span.data());

            for (int k = 0; k < c.count; ++k)
                ASSERT_EQ (span[(size_t) k], history.readSample (channel, first + (juce::uint64) k))
                    << "channel " << channel << ", frame " << k;
        }
    }
}

TEST (InputHistory, RingHoldsEachPositionAtItsIndexAndTheLargestPushIsKept)
{
    constexpr int kRing = 64;
    InputHistory history;
    history.resize (1, kRing);

    const int blocks[] = { 5, 30, 2, 100, 9 };
    juce::uint64 position = 0;

    for (const auto n : blocks)
    {
        Block (1, n, position).pushTo (history);
        position += (juce::uint64) n;
    }

    // Counts the samples offered, not those kept: 100 is more than the ring of 64, and the smaller
    // push after it does not lower the figure.
    EXPECT_EQ (history.getLargestPush(), 100);

    const auto* ring = history.getRing (3);
    ASSERT_EQ (ring, history.getRing (0)) << "a channel past the last reads the last";

    // 146 samples are written, so positions 82 to 145 are held: 82 sits at index 18, 127 at 63 and
    // 128 at 0 again.
    for (auto p = position - kRing; p < position; ++p)
        ASSERT_EQ (ring[p % kRing], history.readSample (0, p)) << "position " << p;

    history.resize (1, kRing);
    EXPECT_EQ (history.getLargestPush(), 0);

    InputHistory empty;
    EXPECT_EQ (empty.getRing (0), nullptr);
}
