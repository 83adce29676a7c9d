// The players take their capture from the input history in constant time and copy it out a block
// at a time while the history moves on. These tests play captures while the history keeps taking
// in blocks, as it does in the processor, and compare every sample with the players as they were
// when a start copied the whole capture at once (the copy made with readSample, the loops run on
// that copy), and count the frames copied per block.

#include "engine/CaptureBuffer.h"
#include "engine/EngineVoice.h"
#include "engine/InputHistory.h"
#include "engine/SlicePlayer.h"
#include "engine/TransportState.h"
#include "engine/modules/DividePlayer.h"

#include "support/GestureValues.h"
#include "support/PlayerTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <vector>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr double kSlowBpm = 40.0;
constexpr int kStereo = 2;

/** Every sample of every channel differs, and is exact in float up to 2^24. */
float rampValue (int channel, juce::uint64 position)
{
    return channel == 0 ? (float) position : -(float) position - 0.5f;
}

/** The history and the block loop of the processor: each block is pushed whole, then rendered;
    a capture may start anywhere inside a block. */
struct Feed
{
    Feed (int channels, int ringLength) { history.resize (channels, ringLength); }

    /** Pushes the next n ramp samples (a mono history takes channel 0's). */
    void push (int n) { fill (n, n); }

    /** Pushes total samples in blocks of blockSize. */
    void fill (int total, int blockSize) { testsignals::pushIntoHistory (history, total, rampValue, blockSize); }

    InputHistory history;
};

/** What a start copied: the newest frames of the history, one by one through readSample. */
std::vector<std::vector<float>> copyNewest (const InputHistory& history, int channels, int frames)
{
    const auto first = history.getTotalWritten() - (juce::uint64) frames;
    std::vector<std::vector<float>> copy ((size_t) channels, std::vector<float> ((size_t) frames));

    for (int c = 0; c < channels; ++c)
        for (int k = 0; k < frames; ++k)
            copy[(size_t) c][(size_t) k] = history.readSample (c, first + (juce::uint64) k);

    return copy;
}

/** The stutter loop as it played from a full copy. */
struct CopiedSlice
{
    void setRepeatLength (int newLength)
    {
        newLength = std::clamp (newLength, std::min (captured, SlicePlayer::kMinLoop), captured);

        if (newLength == loopLength)
            return;

        loopLength = newLength;
        crossfade = std::min (loopLength / 4, smoothing);

        if (position >= (double) loopLength)
            position = std::fmod (position, (double) loopLength);
    }

    void render (float* const* signal, int numChannels, int startSample, int numSamples)
    {
        const auto length = (double) loopLength;
        const auto fade = (double) crossfade;
        const auto fadeStart = length - fade;
        const auto loopOffset = captured - loopLength;
        const auto lastFrame = captured - 1;

        auto frameAt = [&] (const std::vector<float>& channelFrames, double p)
        { return channelFrames[(size_t) std::clamp (loopOffset + (int) std::max (p, 0.0), 0, lastFrame)]; };

        for (int i = startSample; i < startSample + numSamples; ++i)
        {
            const auto inFade = crossfade > 0 && position >= fadeStart;
            const auto playPosition = reverse ? length - 1.0 - position : position;

            for (int c = 0; c < numChannels; ++c)
            {
                const auto& frames = copy[(size_t) std::min (c, (int) copy.size() - 1)];

                if (inFade)
                {
                    const auto o = position - fadeStart;
                    const auto angle = o / fade * juce::MathConstants<double>::halfPi;
                    const auto tail = frameAt (frames, playPosition);
                    const auto head = frameAt (frames, reverse ? length - 1.0 - o : o);
                    signal[c][i] = (float) (std::sin (angle) * head + std::cos (angle) * tail);
                }
                else
                {
                    signal[c][i] = frameAt (frames, playPosition);
                }
            }

            position += 1.0;

            if (position >= length)
                position = fade;
        }
    }

    std::vector<std::vector<float>> copy;
    int captured = 0, loopLength = 0, crossfade = 0, smoothing = 0;
    bool reverse = false;
    double position = 0.0;
};

/** The divide loop as it played from a full copy. */
struct CopiedDivide
{
    float readFrame (const std::vector<float>& frames, double p) const
    {
        const auto i = std::clamp ((int) p, 0, length - 1);
        const auto f = (float) (p - (double) i);
        return (1.0f - f) * frames[(size_t) i] + f * frames[(size_t) std::min (i + 1, length - 1)];
    }

    void render (float* const* signal, int numChannels, int startSample, int numSamples)
    {
        const auto end = (double) length;
        const auto fadeStart = (double) (length - crossfade);

        for (int i = startSample; i < startSample + numSamples; ++i)
        {
            for (int c = 0; c < numChannels; ++c)
            {
                const auto& frames = copy[(size_t) std::min (c, (int) copy.size() - 1)];

                if (crossfade > 0 && readPosition >= fadeStart)
                {
                    const auto offset = readPosition - fadeStart;
                    const auto angle = offset / (double) crossfade * juce::MathConstants<double>::halfPi;
                    signal[c][i] = (float) std::cos (angle) * readFrame (frames, readPosition) +
                                   (float) std::sin (angle) * readFrame (frames, offset);
                }
                else
                {
                    signal[c][i] = readFrame (frames, readPosition);
                }
            }

            readPosition += rate;

            if (readPosition >= end)
            {
                readPosition = (double) crossfade + std::fmod (readPosition - end, fadeStart);

                if (! (readPosition < end))
                    readPosition = (double) crossfade;
            }
        }
    }

    std::vector<std::vector<float>> copy;
    int length = 0, crossfade = 0;
    double rate = 0.5, readPosition = 0.0;
};

/** One run of a player while the history moves on. */
struct Run
{
    const char* name;
    int ringLength;      // of the history
    int prefill;         // samples in the history before the block the capture starts in
    int blockSize;       // pushed, then rendered, per block
    int startOffset;     // of the capture inside its block
    int captureLength;   // asked for
    int repeatLength;    // the stutter's loop; the divide ignores it
    int repeatLater;     // the stutter's loop after a third of the run (0: unchanged)
    double rate;         // the divide's
    bool reverse;        // the stutter's
    int playerChannels;  // 1 or 2
    int historyChannels; // 1 or 2
    int renderedSamples; // after the capture
};

struct Outcome
{
    int mismatches = 0;
    int firstMismatch = -1;
    int copiedByTheStart = 0;
    int mostCopiedInOneCall = 0;
    int copiedAtEnd = 0;
    int frames = 0;
};

/** Plays the run through a player (SlicePlayer or DividePlayer) and its copied twin, counting
    the samples in which they differ and the most frames the player copied in one call. */
template <typename Player>
Outcome play (const Run& run)
{
    constexpr bool isSlice = std::is_same_v<Player, SlicePlayer>;
    constexpr float kSmoothingMs = 20.0f;

    Feed feed (run.historyChannels, run.ringLength);
    feed.fill (run.prefill, run.blockSize);

    Player player;
    const auto capacity = 1 + run.ringLength;
    player.prepare (kSampleRate, run.playerChannels, capacity, run.blockSize);

    std::conditional_t<isSlice, CopiedSlice, CopiedDivide> copied;
    Outcome outcome;

    std::vector<float> left ((size_t) run.blockSize), right ((size_t) run.blockSize);
    std::vector<float> copiedLeft ((size_t) run.blockSize), copiedRight ((size_t) run.blockSize);
    float* signal[] = { left.data(), right.data() };
    float* copiedSignal[] = { copiedLeft.data(), copiedRight.data() };

    auto lastCopied = 0;
    auto noteCopied = [&]
    {
        outcome.mostCopiedInOneCall = std::max (outcome.mostCopiedInOneCall, player.getCopied() - lastCopied);
        lastCopied = player.getCopied();
    };

    auto renderBoth = [&] (int from, int n, int renderedBefore)
    {
        player.render (signal, kStereo, from, n);
        copied.render (copiedSignal, kStereo, from, n);
        noteCopied();

        for (int i = from; i < from + n; ++i)
        {
            if (left[(size_t) i] != copiedLeft[(size_t) i] || right[(size_t) i] != copiedRight[(size_t) i])
            {
                if (outcome.mismatches++ == 0)
                    outcome.firstMismatch = renderedBefore + i - from;
            }
        }
    };

    // The block the capture starts in: pushed, played up to the start, then the capture.
    feed.push (run.blockSize);

    if constexpr (isSlice)
    {
        player.capture (feed.history, run.captureLength, run.repeatLength, kSmoothingMs, run.reverse);
        copied.captured = player.getCaptured();
        copied.loopLength = player.getLoopLength();
        copied.crossfade = player.getCrossfade();
        copied.smoothing = player.getSmoothing();
        copied.reverse = run.reverse;
        copied.copy = copyNewest (feed.history, run.playerChannels, player.getCaptured());
    }
    else
    {
        player.capture (feed.history, run.captureLength, kSmoothingMs, run.rate);
        copied.length = player.getLength();
        copied.crossfade = player.getCrossfade();
        copied.rate = player.getRate();
        copied.copy = copyNewest (feed.history, run.playerChannels, player.getLength());
    }

    noteCopied();
    outcome.copiedByTheStart = player.getCopied();
    outcome.frames = (int) copied.copy.front().size();

    int rendered = 0;
    auto repeatChanged = false;
    const auto firstPart = std::min (run.blockSize - run.startOffset, run.renderedSamples);
    renderBoth (run.startOffset, firstPart, rendered);
    rendered += firstPart;

    while (rendered < run.renderedSamples)
    {
        if constexpr (isSlice)
        {
            if (run.repeatLater > 0 && ! repeatChanged && rendered >= run.renderedSamples / 3)
            {
                repeatChanged = true;
                player.setRepeatLength (run.repeatLater);
                copied.setRepeatLength (run.repeatLater);
            }
        }

        const auto n = std::min (run.blockSize, run.renderedSamples - rendered);
        feed.push (n);
        renderBoth (0, n, rendered);
        rendered += n;
    }

    outcome.copiedAtEnd = player.getCopied();
    return outcome;
}

/** Runs that wrap the ring, at small sizes, from a capture started at every phase of the ring and
    at several phases of its block. */
std::vector<Run> ringPhaseRuns (bool forSlice)
{
    constexpr int kRing = 1000;
    std::vector<Run> runs;

    for (int phase = 0; phase < kRing; ++phase)
    {
        // The capture block ends `phase` samples past a wrap of the ring, so its first frame
        // falls at every index of the ring in turn; the history has wrapped at least twice.
        const auto blockSize = 64 + phase % 3;
        const auto prefill = 2 * kRing + phase - blockSize;
        const auto startOffset = (phase * 7) % blockSize;
        runs.push_back ({ "whole ring", kRing, prefill, blockSize, startOffset, kRing, forSlice ? kRing : 0, 0, 0.5,
                          phase % 2 == 1, 2, 2, 3 * kRing });
    }

    return runs;
}

const Run kSliceRuns[] = {
    { "whole ring, short loop at its end", 1000, 2500, 64, 10, 1000, 100, 0, 0.0, false, 2, 2, 4000 },
    { "whole ring, loop grows into the oldest frames", 1000, 2500, 64, 10, 1000, 100, 1000, 0.0, false, 2, 2, 4000 },
    { "whole ring, reverse, loop grows", 1000, 2777, 37, 36, 1000, 300, 999, 0.0, true, 2, 2, 4000 },
    { "most of the ring, blocks of 1", 1000, 1500, 1, 0, 990, 990, 0, 0.0, false, 2, 2, 3000 },
    { "history not yet full", 1000, 300, 128, 50, 1000, 1000, 0, 0.0, false, 2, 2, 3000 },
    { "mono player, stereo history", 1000, 2500, 64, 3, 1000, 400, 1000, 0.0, false, 1, 2, 4000 },
    { "stereo player, mono history", 1000, 2500, 64, 3, 1000, 400, 1000, 0.0, false, 2, 1, 4000 },
    { "blocks of the ring's length", 1000, 2000, 1000, 999, 1000, 500, 1000, 0.0, false, 2, 2, 5000 },
};

const Run kDivideRuns[] = {
    { "whole ring, double speed", 1000, 2500, 64, 10, 1000, 0, 0, 2.0, false, 2, 2, 4000 },
    { "whole ring, a third of the speed", 1000, 2500, 64, 10, 1000, 0, 0, 1.0 / 3.0, false, 2, 2, 4000 },
    { "most of the ring, blocks of 1", 1000, 1500, 1, 0, 990, 0, 0, 4.0, false, 2, 2, 3000 },
    { "history not yet full", 1000, 300, 128, 50, 1000, 0, 0, 0.5, false, 2, 2, 3000 },
    { "mono player, stereo history", 1000, 2500, 64, 3, 1000, 0, 0, 0.5, false, 1, 2, 4000 },
    { "stereo player, mono history", 1000, 2500, 64, 3, 1000, 0, 0, 0.5, false, 2, 1, 4000 },
    { "blocks of the ring's length", 1000, 2000, 1000, 999, 1000, 0, 0, 2.0, false, 2, 2, 5000 },
};

/** The longest captures there are: four bars at 40 BPM for the divide (more than the 12 seconds
    the history holds) and a stutter of 1/1 at 40 BPM, at 128-sample blocks, played until the
    history has overwritten all of them. */
std::vector<Run> longRuns (bool forSlice)
{
    TransportState transport;
    transport.setSampleRate (kSampleRate);
    transport.setBpm (kSlowBpm);
    const auto bar = transport.samplesOfDivision (1, 0);
    const auto ring = (int) (EngineVoice::kCaptureSeconds * kSampleRate);
    const auto prefill = ring + 12345;

    if (forSlice)
        return { { "stutter 1/1 at 40 BPM", ring, prefill, 128, 77, bar, bar, 0, 0.0, false, 2, 2, ring + bar },
                 { "stutter 1/1 at 40 BPM, reverse", ring, prefill, 128, 0, bar, bar, 0, 0.0, true, 2, 2,
                   ring + bar } };

    return { { "divide 4 bars at 40 BPM, half speed", ring, prefill, 128, 77, 4 * bar, 0, 0, 0.5, false, 2, 2,
               ring + bar },
             { "divide 4 bars at 40 BPM, double speed", ring, prefill, 128, 127, 4 * bar, 0, 0, 2.0, false, 2, 2,
               ring + bar } };
}

template <typename Player>
void expectSameAsCopied (const Run& run)
{
    SCOPED_TRACE (testing::Message() << run.name << ": ring " << run.ringLength << ", prefill " << run.prefill
                                     << ", block " << run.blockSize << ", start at " << run.startOffset);
    const auto outcome = play<Player> (run);
    EXPECT_EQ (outcome.mismatches, 0) << "first at sample " << outcome.firstMismatch;
    EXPECT_LE (outcome.mostCopiedInOneCall, run.blockSize) << "frames copied in one call";
}
} // namespace

TEST (CaptureStreaming, SlicePlayerSoundsAsFromAFullCopyAtEveryPhaseOfTheRing)
{
    for (const auto& run : ringPhaseRuns (true))
        expectSameAsCopied<SlicePlayer> (run);
}

TEST (CaptureStreaming, DividePlayerSoundsAsFromAFullCopyAtEveryPhaseOfTheRing)
{
    for (const auto& run : ringPhaseRuns (false))
        expectSameAsCopied<DividePlayer> (run);
}

TEST (CaptureStreaming, SlicePlayerSoundsAsFromAFullCopy)
{
    for (const auto& run : kSliceRuns)
        expectSameAsCopied<SlicePlayer> (run);

    for (const auto& run : longRuns (true))
        expectSameAsCopied<SlicePlayer> (run);
}

TEST (CaptureStreaming, DividePlayerSoundsAsFromAFullCopy)
{
    for (const auto& run : kDivideRuns)
        expectSameAsCopied<DividePlayer> (run);

    for (const auto& run : longRuns (false))
        expectSameAsCopied<DividePlayer> (run);
}

TEST (CaptureStreaming, CopyWorkPerBlockIsBoundedByTheBlockWhateverTheCaptureLength)
{
    auto runs = longRuns (true);
    const auto divideRuns = longRuns (false);
    runs.insert (runs.end(), divideRuns.begin(), divideRuns.end());

    for (auto run : runs)
    {
        for (const auto blockSize : { 32, 128, 512 })
        {
            run.blockSize = blockSize;
            run.startOffset = blockSize / 2;
            SCOPED_TRACE (testing::Message() << run.name << ", block " << blockSize);
            const auto outcome = run.repeatLength > 0 ? play<SlicePlayer> (run) : play<DividePlayer> (run);

            ASSERT_GT (outcome.frames, 100 * blockSize) << "a capture far longer than a block";
            EXPECT_LE (outcome.copiedByTheStart, blockSize);
            EXPECT_LE (outcome.mostCopiedInOneCall, blockSize);
            // Played until the history overwrote all of it: by then every frame was copied.
            EXPECT_EQ (outcome.copiedAtEnd, outcome.frames);
        }
    }
}

TEST (CaptureStreaming, VoiceKeepsItsLongCapturesWhileTheHistoryMovesOn)
{
    // Blocks before the start are shorter than the voice's, so only its prepared block size tells
    // the players how far ahead of the history to copy.
    constexpr int kEarlyBlock = 32;
    constexpr int kVoiceBlock = 128;
    constexpr int kDivideFourBars = 2;
    constexpr int kStutterWhole = 0;

    struct Case
    {
        const char* name;
        bool stutter, divide;
    };
    const Case cases[] = { { "stutter 1/1", true, false }, { "divide 4 bars", false, true }, { "both", true, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TransportState transport;
        transport.setSampleRate (kSampleRate);
        transport.setBpm (kSlowBpm);
        const auto bar = transport.samplesOfDivision (1, 0);
        const auto ring = (int) (EngineVoice::kCaptureSeconds * kSampleRate);

        // The live voice's history moves on after the start; the still one's never does, so it
        // plays what a full copy at the start held.
        Feed live (kStereo, ring), still (kStereo, ring);
        live.fill (ring + 1000, kEarlyBlock);
        still.fill (ring + 1000, kEarlyBlock);

        EngineVoice liveVoice, stillVoice;
        liveVoice.prepare (&live.history, kSampleRate, kVoiceBlock, kStereo);
        stillVoice.prepare (&still.history, kSampleRate, kVoiceBlock, kStereo);

        auto values = quietGesture();
        values[gv::stutterOn] = c.stutter ? 1.0f : 0.0f;
        values[gv::stutterDivision] = (float) kStutterWhole;
        values[gv::divideOn] = c.divide ? 1.0f : 0.0f;
        values[gv::divideBars] = (float) kDivideFourBars;
        liveVoice.start (values.data(), transport, -1, bar, 1.0f);
        stillVoice.start (values.data(), transport, -1, bar, 1.0f);

        std::vector<float> liveLeft (kVoiceBlock), liveRight (kVoiceBlock), stillLeft (kVoiceBlock),
            stillRight (kVoiceBlock), silence (kVoiceBlock, 0.0f);
        float* liveOut[] = { liveLeft.data(), liveRight.data() };
        float* stillOut[] = { stillLeft.data(), stillRight.data() };
        const float* in[] = { silence.data(), silence.data() };

        auto mismatches = 0;
        auto mostCopied = 0;
        auto copiedBefore = liveVoice.getDividePlayer().getCopied() + liveVoice.getSlicePlayer().getCopied();

        for (int done = 0; done < ring + bar; done += kVoiceBlock)
        {
            live.push (kVoiceBlock);
            std::fill (liveLeft.begin(), liveLeft.end(), 0.0f);
            std::fill (liveRight.begin(), liveRight.end(), 0.0f);
            std::fill (stillLeft.begin(), stillLeft.end(), 0.0f);
            std::fill (stillRight.begin(), stillRight.end(), 0.0f);
            liveVoice.render (liveOut, in, kStereo, 0, kVoiceBlock);
            stillVoice.render (stillOut, in, kStereo, 0, kVoiceBlock);

            mismatches += liveLeft != stillLeft || liveRight != stillRight ? 1 : 0;

            const auto copied = liveVoice.getDividePlayer().getCopied() + liveVoice.getSlicePlayer().getCopied();
            mostCopied = std::max (mostCopied, copied - copiedBefore);
            copiedBefore = copied;
        }

        EXPECT_EQ (mismatches, 0) << "blocks that differ";
        EXPECT_LE (mostCopied, 2 * kVoiceBlock) << "frames copied by both players in one block";
        EXPECT_GT (liveVoice.getDividePlayer().getCopied() + liveVoice.getSlicePlayer().getCopied(), 0);
        EXPECT_LE (stillVoice.getDividePlayer().getCopied() + stillVoice.getSlicePlayer().getCopied(), kVoiceBlock)
            << "a history that stands still is read in place, past the start's one block";
    }
}
