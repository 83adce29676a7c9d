// A voice keeps the stutter's and the divide's captures in one storage: both take the newest frames
// of the history at the same start, so the shorter lies at the end of the longer. These tests play
// such a pair against two players with storages of their own, on the same history, and want every
// sample the same, also for the longest captures the engine takes and for a player left stopped
// with an older capture while the other one captures anew.

#include "engine/EngineVoice.h"
#include "engine/InputHistory.h"
#include "engine/SlicePlayer.h"
#include "engine/TransportState.h"
#include "engine/modules/DividePlayer.h"
#include "engine/modules/PingPongDelay.h"
#include "engine/modules/TapeStop.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kStereo = 2;
constexpr int kBlock = 128;
constexpr float kSmoothingMs = 5.0f;

/** One start of the pair: the frames each player takes (0: that player is stopped instead), the
    stutter's loop, and a later loop it grows to (0: none). */
struct Start
{
    int sliceFrames;
    int loop;
    int loopLater;
    int divideFrames;
    double rate;
    /** Samples the history takes in after the start, while both play. */
    int playedSamples;
};

struct Case
{
    const char* name;
    int ringLength;
    /** Samples in the history before the first start. */
    int prefill;
    std::vector<Start> starts;
};

/** A pair of players as a voice holds them (the divide in the stutter's storage) and a pair with a
    storage each, fed from one history. */
struct Pairs
{
    explicit Pairs (int ringLength)
    {
        history.resize (kStereo, ringLength);
        const auto capacity = ringLength + 1;
        shared.slice.prepare (kSampleRate, kStereo, capacity, kBlock);
        shared.divide.prepare (kSampleRate, kStereo, capacity, kBlock, &shared.slice.getCaptureBuffer());
        separate.slice.prepare (kSampleRate, kStereo, capacity, kBlock);
        separate.divide.prepare (kSampleRate, kStereo, capacity, kBlock);
    }

    struct Pair
    {
        SlicePlayer slice;
        DividePlayer divide;
    };

    void push (int n)
    {
        for (int s = 0; s < n; ++s)
            for (int c = 0; c < kStereo; ++c)
                block[(size_t) c][(size_t) s] = random.nextFloat() * 2.0f - 1.0f;

        const float* channels[] = { block[0].data(), block[1].data() };
        history.push (channels, kStereo, n);
    }

    void start (const Start& s)
    {
        for (auto* pair : { &shared, &separate })
        {
            if (s.sliceFrames > 0)
                pair->slice.capture (history, s.sliceFrames, s.loop, kSmoothingMs, false);
            else
                pair->slice.stop();

            if (s.divideFrames > 0)
                pair->divide.capture (history, s.divideFrames, kSmoothingMs, s.rate);
            else
                pair->divide.stop();
        }
    }

    /** Renders one block of each player of both pairs; the number of samples that differ. */
    int renderAndCompare (int n)
    {
        auto differences = 0;

        for (int player = 0; player < 2; ++player)
        {
            for (auto* pair : { &shared, &separate })
            {
                auto& out = pair == &shared ? sharedOut : separateOut;

                for (auto& channel : out)
                    std::fill (channel.begin(), channel.end(), 0.0f);

                float* channels[] = { out[0].data(), out[1].data() };

                if (player == 0)
                    pair->slice.render (channels, kStereo, 0, n);
                else
                    pair->divide.render (channels, kStereo, 0, n);
            }

            for (int c = 0; c < kStereo; ++c)
                for (int s = 0; s < n; ++s)
                    differences += sharedOut[(size_t) c][(size_t) s] != separateOut[(size_t) c][(size_t) s] ? 1 : 0;
        }

        return differences;
    }

    InputHistory history;
    Pair shared, separate;
    juce::Random random { 12 };
    std::array<std::vector<float>, kStereo> block { std::vector<float> (kBlock), std::vector<float> (kBlock) };
    std::array<std::vector<float>, kStereo> sharedOut { std::vector<float> (kBlock), std::vector<float> (kBlock) };
    std::array<std::vector<float>, kStereo> separateOut { std::vector<float> (kBlock), std::vector<float> (kBlock) };
};

/** The longest captures: the stutter at 1/1 dotted with the Repeat macro's largest factor (24
    beats) at 40 BPM, longer than the history, and the divide at 4 bars; played until the history
    has overwritten all of them. */
Case longestCase()
{
    TransportState transport;
    transport.setSampleRate (kSampleRate);
    transport.setBpm (40.0);
    const auto bar = transport.samplesOfDivision (1, 0);
    const auto longestLoop = 4 * transport.samplesOfDivision (1, 1);
    const auto ring = (int) (EngineVoice::kCaptureSeconds * kSampleRate);

    return { "longest stutter and divide at 40 BPM",
             ring,
             ring + 999,
             { { std::max (longestLoop, bar), bar, longestLoop, 4 * bar, 0.5, ring + bar } } };
}

std::vector<Case> cases()
{
    constexpr int kRing = 4000;

    return {
        { "stutter longer than divide", kRing, 2 * kRing + 77, { { kRing, 300, kRing, kRing / 2, 2.0, 3 * kRing } } },
        { "divide longer than stutter",
          kRing,
          2 * kRing + 5,
          { { kRing / 3, 200, kRing / 3, kRing, 0.5, 3 * kRing } } },
        { "same length", kRing, kRing + 1, { { kRing, kRing, 0, kRing, 1.0 / 3.0, 2 * kRing } } },
        { "history not yet full", kRing, 1000, { { kRing, 500, kRing, kRing, 2.0, 2 * kRing } } },
        { "a player stopped with an older capture while the other captures",
          kRing,
          2 * kRing,
          { { kRing, 400, 0, kRing / 2, 2.0, kRing / 2 },
            { kRing / 2, 300, kRing, 0, 1.0, 2 * kRing },
            { 0, 0, 0, kRing, 0.5, 2 * kRing },
            { kRing / 4, 100, kRing, kRing / 8, 4.0, 2 * kRing } } },
        longestCase(),
    };
}
} // namespace

TEST (CaptureStorage, SharedStoragePlaysAsStoragesOfTheirOwn)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        Pairs pairs (c.ringLength);

        for (int done = 0; done < c.prefill; done += kBlock)
            pairs.push (std::min (kBlock, c.prefill - done));

        auto differences = 0;
        auto startIndex = 0;

        for (const auto& s : c.starts)
        {
            SCOPED_TRACE (testing::Message() << "start " << startIndex++);
            pairs.start (s);
            ASSERT_EQ (pairs.shared.slice.getCaptured(), pairs.separate.slice.getCaptured());
            ASSERT_EQ (pairs.shared.divide.getLength(), pairs.separate.divide.getLength());

            auto grown = false;

            for (int played = 0; played < s.playedSamples; played += kBlock)
            {
                if (s.loopLater > 0 && ! grown && played >= s.playedSamples / 2)
                {
                    grown = true;
                    pairs.shared.slice.setRepeatLength (s.loopLater);
                    pairs.separate.slice.setRepeatLength (s.loopLater);
                }

                pairs.push (kBlock);
                differences += pairs.renderAndCompare (kBlock);
            }

            if (s.sliceFrames > 0)
            {
                EXPECT_EQ (pairs.shared.slice.getCopied(), pairs.separate.slice.getCopied());
            }
        }

        EXPECT_EQ (differences, 0);
    }
}

TEST (CaptureStorage, LongestStutterTakesTheWholeHistory)
{
    // The reason the storage is as long as the history: at 40 BPM the longest stutter loop is
    // longer than the history, so the capture is all of it.
    const auto c = longestCase();
    Pairs pairs (c.ringLength);

    for (int done = 0; done < c.prefill; done += kBlock)
        pairs.push (kBlock);

    pairs.start (c.starts.front());
    EXPECT_EQ (pairs.shared.slice.getCaptured(), c.ringLength);
    pairs.shared.slice.setRepeatLength (c.starts.front().loopLater);
    EXPECT_EQ (pairs.shared.slice.getLoopLength(), c.ringLength);
}

TEST (CaptureStorage, VoiceHoldsOneCaptureStorage)
{
    // What a prepared voice takes from the heap: one capture storage for both players, besides the
    // tape stop's and the delay's lines and the small rest.
    InputHistory history;
    history.resize (kStereo, (int) (EngineVoice::kCaptureSeconds * kSampleRate));

    const auto heapInUse = []
    {
        const auto info = mallinfo2();
        return (double) info.uordblks + (double) info.hblkhd;
    };

    const auto captureBytes = kStereo * (EngineVoice::kCaptureSeconds * kSampleRate + 1.0) * sizeof (float);
    const auto linesBytes =
        kStereo * (TapeStop::kLineSeconds + PingPongDelay::kLineSeconds) * kSampleRate * sizeof (float);
    constexpr double kRestBytes = 1.0e6;

    const auto before = heapInUse();
    auto voice = std::make_unique<EngineVoice>();
    voice->prepare (&history, kSampleRate, kBlock, kStereo);
    const auto taken = heapInUse() - before;

    // A sanitizer's allocator keeps its own books and leaves glibc's counters untouched.
    if (taken <= 0.0)
        GTEST_SKIP() << "this allocator does not report to mallinfo2";

    EXPECT_GT (taken, captureBytes + linesBytes);
    EXPECT_LT (taken, captureBytes + linesBytes + kRestBytes);
}
