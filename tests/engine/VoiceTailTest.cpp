#include "engine/EngineVoice.h"
#include "engine/GestureEngine.h"

#include "engine/GestureBank.h"
#include "engine/InputHistory.h"
#include "engine/TransportState.h"

#include "support/ParameterStateHost.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double kSampleRates[] = { 44100.0, 48000.0, 96000.0 };
constexpr int kBlock = 512;
constexpr int kChannels = 2;
constexpr double kToneHz = 440.0;
constexpr float kToneLevel = 0.5f;
/** "1/4": one beat, half a second at 120 BPM. */
constexpr int kQuarterLengthIndex = 2;
constexpr double kBeatSeconds = 0.5;

using Values = std::array<float, kNumGestureValues>;

/** Every module off, the stutter included: the gesture passes the input through its level. */
Values quietGesture()
{
    Values values {};

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = gestureParamTable[i].defaultValue;

    for (const auto index : EngineVoice::kModuleSwitches)
        values[(size_t) index] = 0.0f;

    values[gv::stutterSmoothing] = 2.0f;
    return values;
}

/** Eighth-note echoes with a long feedback, so the tail rings for seconds. */
Values withDelay (Values values)
{
    values[gv::delayOn] = 1.0f;
    values[gv::delayDivision] = 3.0f; // 1/8
    values[gv::delayFeedback] = 90.0f;
    values[gv::delayFilterFreq] = 18000.0f;
    values[gv::delayMix] = 50.0f;
    values[gv::delayPingpong] = 1.0f;
    return values;
}

Values withReverb (Values values)
{
    values[gv::reverbOn] = 1.0f;
    values[gv::reverbSize] = 90.0f;
    values[gv::reverbDamp] = 20.0f;
    values[gv::reverbMix] = 60.0f;
    return values;
}

float tone (double rate, juce::int64 sample)
{
    return kToneLevel * (float) std::sin (juce::MathConstants<double>::twoPi * kToneHz * (double) sample / rate);
}

double rmsOf (const std::vector<float>& signal, size_t from, size_t to)
{
    double sum = 0.0;

    for (auto i = from; i < to; ++i)
        sum += (double) signal[i] * (double) signal[i];

    return std::sqrt (sum / (double) std::max<size_t> (1, to - from));
}

float largestStep (const std::vector<float>& signal, size_t from, size_t to)
{
    float step = 0.0f;

    for (auto i = std::max<size_t> (from, 1); i < to; ++i)
        step = std::max (step, std::abs (signal[i] - signal[i - 1]));

    return step;
}

/** A gesture engine driven block by block as the processor drives it, transport stopped at 120
    BPM, gestures of length "1/4" pressed on the GUI ring at block starts. The input is a tone
    over [toneStart, toneEnd) and silence elsewhere; the output is recorded. */
struct EngineRun
{
    struct Press
    {
        juce::int64 sample; // a multiple of the block size
        int pad;
    };

    EngineRun (double rate, const std::vector<Press>& presses, juce::int64 toneFrom, juce::int64 toneTo,
               juce::int64 numSamples)
        : sampleRate (rate)
        , pads (presses)
        , toneStart (toneFrom)
        , toneEnd (toneTo)
        , total (numSamples)
    {
        transport.setSampleRate (rate);
        history.resize (kChannels, (int) (EngineVoice::kCaptureSeconds * rate));
        engine.prepare (rate, kBlock, kChannels, history);
        context.gestureLength = kQuarterLengthIndex;

        for (int pad = 0; pad < kNumPads; ++pad)
            setPad (pad, quietGesture());
    }

    void setPad (int pad, const Values& values)
    {
        for (size_t i = 0; i < values.size(); ++i)
            bank.slots[(size_t) pad][i].store (values[i]);
    }

    void run()
    {
        juce::AudioBuffer<float> output (kChannels, kBlock), dry (kChannels, kBlock);
        juce::MidiBuffer midi;

        for (juce::int64 done = 0; done < total; done += kBlock)
        {
            for (const auto& press : pads)
                if (press.sample == done)
                    engine.pushGuiTrigger (press.pad, true);

            for (int i = 0; i < kBlock; ++i)
            {
                const auto at = done + i;
                const auto x = at >= toneStart && at < toneEnd ? tone (sampleRate, at) : 0.0f;

                for (int c = 0; c < kChannels; ++c)
                    dry.setSample (c, i, x);
            }

            for (int c = 0; c < kChannels; ++c)
                output.copyFrom (c, 0, dry, c, 0, kBlock);

            transport.updateFromHost (120.0, 0.0, false, 4, 4);
            history.push (dry.getArrayOfReadPointers(), kChannels, kBlock);
            engine.process (output.getArrayOfWritePointers(), dry.getArrayOfReadPointers(), kChannels, kBlock, midi,
                            transport, bank, context);

            if (engine.getLastBlockLog().starts > 0)
                voiceOfStart.push_back (engine.currentVoice.load());

            sounding.push_back (engine.anyVoiceSounding.load());

            for (int i = 0; i < kBlock; ++i)
            {
                left.push_back (output.getSample (0, i));
                right.push_back (output.getSample (1, i));
            }
        }
    }

    double sampleRate = 48000.0;
    std::vector<Press> pads;
    juce::int64 toneStart = 0, toneEnd = 0, total = 0;
    ParameterStateHost holder;
    GestureBank bank { holder.parameters };
    InputHistory history;
    TransportState transport;
    GestureEngine engine;
    EngineBlockContext context;

    std::vector<int> voiceOfStart; // the voice each start went to, in order
    std::vector<bool> sounding;    // anyVoiceSounding after each block
    std::vector<float> left, right;
};

juce::int64 blockAligned (double seconds, double rate)
{
    return (juce::int64) (seconds * rate / kBlock) * kBlock;
}

/** A lone voice at 120 BPM with a gesture of "Hold" length, rendered in pieces of 256. */
struct VoiceRun
{
    explicit VoiceRun (double rate)
        : sampleRate (rate)
    {
        transport.setSampleRate (rate);
        voice.prepare (nullptr, rate, kBlock, kChannels);
    }

    void start (const Values& values)
    {
        voice.start (values.data(), transport, -1, transport.samplesOfDivision (1, 0), 1.0f);
    }

    /** Renders n samples, the tone as input when withTone, recording the output. */
    void render (juce::int64 n, bool withTone, int piece = 256)
    {
        std::vector<float> inLeft ((size_t) piece), outLeft ((size_t) piece), outRight ((size_t) piece);

        for (juce::int64 done = 0; done < n; done += piece)
        {
            const auto count = (int) std::min<juce::int64> (piece, n - done);

            for (int i = 0; i < count; ++i)
                inLeft[(size_t) i] = withTone ? tone (sampleRate, rendered + i) : 0.0f;

            std::fill (outLeft.begin(), outLeft.end(), 0.0f);
            std::fill (outRight.begin(), outRight.end(), 0.0f);
            const float* in[] = { inLeft.data(), inLeft.data() };
            float* out[] = { outLeft.data(), outRight.data() };
            voice.render (out, in, kChannels, 0, count);
            left.insert (left.end(), outLeft.begin(), outLeft.begin() + count);
            right.insert (right.end(), outRight.begin(), outRight.begin() + count);
            rendered += count;
        }
    }

    double sampleRate;
    TransportState transport;
    EngineVoice voice;
    juce::int64 rendered = 0;
    std::vector<float> left, right;
};
} // namespace

//==============================================================================
TEST (VoiceTail, TailOfAGestureSurvivesTheNextGesturesOnEitherVoice)
{
    enum Send
    {
        delaySend,
        reverbSend
    };

    struct Case
    {
        const char* name;
        std::vector<double> startBeats; // starts in beats; the sent gesture is the one at `sent`
        size_t sent;
        int expectedVoiceOfSent;
    };

    // The first start after prepare goes to voice 1, each later one to the other voice. The
    // gestures after the sent one pass the (silent) input, so the output after the sent gesture
    // holds its tail alone: it must equal the run in which they never start.
    const Case cases[] = {
        { "sent on voice 1, next on voice 0", { 0.0, 2.0 }, 0, 1 },
        { "sent on voice 0, next on voice 1", { 0.0, 1.5, 3.5 }, 1, 0 },
        { "next two, the second restarting the sent gesture's voice", { 0.0, 1.5, 3.0 }, 0, 1 },
    };

    for (const auto rate : kSampleRates)
    {
        for (const auto send : { delaySend, reverbSend })
        {
            for (const auto& c : cases)
            {
                SCOPED_TRACE (testing::Message()
                              << rate << " Hz, " << (send == delaySend ? "delay" : "reverb") << ", " << c.name);
                const auto beat = kBeatSeconds * rate;
                std::vector<EngineRun::Press> all, alone;

                for (size_t i = 0; i < c.startBeats.size(); ++i)
                {
                    const EngineRun::Press press { blockAligned (c.startBeats[i] * kBeatSeconds, rate), (int) i };
                    all.push_back (press);

                    if (i <= c.sent)
                        alone.push_back (press);
                }

                const auto toneStart = all[c.sent].sample;
                const auto toneEnd = toneStart + (juce::int64) beat;
                const auto firstAfter = all[c.sent + 1].sample;
                const auto total = toneEnd + (juce::int64) (3.0 * rate);

                EngineRun run (rate, all, toneStart, toneEnd, total);
                EngineRun reference (rate, alone, toneStart, toneEnd, total);
                const auto sent = send == delaySend ? withDelay (quietGesture()) : withReverb (quietGesture());

                for (auto* r : { &run, &reference })
                {
                    r->setPad ((int) c.sent, sent);
                    r->run();
                }

                ASSERT_EQ (run.voiceOfStart.size(), all.size());
                EXPECT_EQ (run.voiceOfStart[c.sent], c.expectedVoiceOfSent);

                for (const auto* channel : { &run.left, &run.right })
                {
                    const auto& expected = channel == &run.left ? reference.left : reference.right;
                    const auto from = (size_t) firstAfter;
                    const auto to = (size_t) total;

                    // Still ringing, by the same amount, over each half second after the next start.
                    for (auto window = from; window + (size_t) (0.5 * rate) <= to; window += (size_t) (0.5 * rate))
                    {
                        const auto end = window + (size_t) (0.5 * rate);
                        const auto expectedRms = rmsOf (expected, window, end);
                        ASSERT_GT (expectedRms, 1.0e-4) << "window at " << window;
                        EXPECT_NEAR (rmsOf (*channel, window, end) / expectedRms, 1.0, 0.01) << "window at " << window;
                    }

                    float worst = 0.0f;

                    for (auto i = from; i < to; ++i)
                        worst = std::max (worst, std::abs ((*channel)[i] - expected[i]));

                    EXPECT_LT (worst, 1.0e-4f);
                }
            }
        }
    }
}

TEST (VoiceTail, EngineSoundsForTheWholeFourSecondTail)
{
    for (const auto rate : kSampleRates)
    {
        for (const auto withSend : { true, false })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << (withSend ? "delay" : "no send"));
            const auto beat = (juce::int64) (kBeatSeconds * rate);
            const auto tailSamples = (juce::int64) (EngineVoice::kTailSeconds * rate);
            EngineRun run (rate, { { 0, 0 } }, 0, beat, beat + tailSamples + (juce::int64) rate);
            run.setPad (0, withSend ? withDelay (quietGesture()) : quietGesture());
            run.run();

            // The gesture ends one beat in and fades out over 2 ms; the tail follows. The engine
            // publishes once per block, and the tail counts whole sub-blocks from the one in which
            // the fade ends, so the end is known to within a block either way.
            const auto fade = (juce::int64) std::ceil (0.002 * rate);
            const auto silentFrom = withSend ? beat + fade + tailSamples : beat + fade;
            juce::int64 lastSounding = -1;

            for (size_t block = 0; block < run.sounding.size(); ++block)
                if (run.sounding[block])
                    lastSounding = (juce::int64) block;

            ASSERT_GE (lastSounding, 0);

            for (juce::int64 block = 0; block <= lastSounding; ++block)
                ASSERT_TRUE (run.sounding[(size_t) block]) << "block " << block;

            const auto silentAt = (lastSounding + 1) * kBlock; // end of the last sounding block
            EXPECT_NEAR ((double) silentAt, (double) silentFrom, 2.0 * kBlock);

            if (withSend)
            {
                EXPECT_GT (rmsOf (run.left, (size_t) (silentFrom - rate / 2), (size_t) silentFrom), 0.001);
            }
        }
    }
}

TEST (VoiceTail, RestartWithoutTheRingingSendKeepsItsTailRunning)
{
    struct Case
    {
        const char* name;
        Values ringing;   // the gesture whose tail rings at the restart
        Values restarted; // the gesture the voice restarts with
    };

    const auto quiet = quietGesture();
    const auto delayOnly = withDelay (quiet);
    const auto reverbOnly = withReverb (quiet);
    const auto both = withReverb (withDelay (quiet));

    // A restart with a send on keeps that send's content (its lines or reverb state) and feeds
    // it the new gesture's signal; the sends the new gesture leaves off run on silence. With a
    // silent input the new gesture adds nothing, so the tail goes on exactly as without it.
    const Case cases[] = {
        { "delay, restarted with no send", delayOnly, quiet },
        { "reverb, restarted with no send", reverbOnly, quiet },
        { "both, restarted with no send", both, quiet },
        { "delay, restarted with the reverb", delayOnly, reverbOnly },
        { "reverb, restarted with the delay", reverbOnly, delayOnly },
        { "delay, restarted with the delay", delayOnly, delayOnly },
        { "both, restarted with the reverb", both, reverbOnly },
    };

    for (const auto rate : kSampleRates)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << c.name);
            VoiceRun run (rate), reference (rate);

            for (auto* r : { &run, &reference })
            {
                r->start (c.ringing);
                r->render ((juce::int64) (0.5 * rate), true);
                r->voice.release();
                r->render ((juce::int64) (0.3 * rate), false);
            }

            const auto restart = (size_t) run.rendered;
            const auto remaining = reference.voice.getTail();
            ASSERT_GT (remaining, 0);
            ASSERT_EQ (reference.voice.getLevel(), 0.0f);

            run.start (c.restarted);

            for (auto* r : { &run, &reference })
                r->render ((juce::int64) (1.0 * rate), false);

            for (const auto* channel : { &run.left, &run.right })
            {
                const auto& expected = channel == &run.left ? reference.left : reference.right;

                // No step at the restart beyond the tail's own.
                const auto around = (size_t) (0.005 * rate);
                EXPECT_LE (largestStep (*channel, restart - around, restart + around),
                           largestStep (expected, restart - around, restart + around) + 1.0e-6f);

                // The level decays as before, quarter of a second by quarter of a second.
                const auto quarter = (size_t) (0.25 * rate);

                for (auto window = restart; window + quarter <= channel->size(); window += quarter)
                {
                    const auto expectedRms = rmsOf (expected, window, window + quarter);
                    ASSERT_GT (expectedRms, 1.0e-3) << "window at " << window;
                    EXPECT_NEAR (rmsOf (*channel, window, window + quarter) / expectedRms, 1.0, 0.01)
                        << "window at " << window;
                }
            }
        }
    }
}

TEST (VoiceTail, RestartedVoiceSoundsUntilTheRingingTailHasRunOut)
{
    const auto quiet = quietGesture();
    const Values ringing[] = { withDelay (quiet), withReverb (quiet) };

    for (const auto rate : kSampleRates)
    {
        for (const auto& values : ringing)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << (values[gv::delayOn] > 0.5f ? "delay" : "reverb"));
            VoiceRun run (rate);
            run.start (values);
            run.render ((juce::int64) (0.5 * rate), true);
            run.voice.release();
            run.render ((juce::int64) (0.3 * rate), false);

            const auto remaining = run.voice.getTail();
            ASSERT_GT (remaining, 0);

            // The new gesture plays briefly and fades out; the old tail's time goes on meanwhile.
            run.start (quiet);
            EXPECT_EQ (run.voice.getTail(), 0);
            constexpr juce::int64 played = 1000;
            run.render (played, false);
            run.voice.release();
            run.render (remaining - played - 1, false);
            EXPECT_TRUE (run.voice.isSounding());
            EXPECT_EQ (run.voice.getDelayRingOut() + run.voice.getReverbRingOut(), 1);

            run.render (1, false, 1);
            EXPECT_FALSE (run.voice.isSounding());

            // reset silences a ringing tail too.
            run.start (values);
            run.render (1000, true);
            run.start (quiet);
            run.render (1000, false);
            run.voice.release();
            run.render (1000, false);
            ASSERT_GT (run.voice.getDelayRingOut() + run.voice.getReverbRingOut(), 0);
            run.voice.reset();
            EXPECT_FALSE (run.voice.isSounding());
            EXPECT_EQ (run.voice.getDelayRingOut() + run.voice.getReverbRingOut(), 0);
        }
    }
}

TEST (VoiceTail, AbsurdSendValuesGiveFiniteOutput)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    for (const auto absurd : { nan, inf, -inf, 1.0e30f, -1.0e30f })
    {
        SCOPED_TRACE (absurd);
        auto values = withReverb (withDelay (quietGesture()));

        for (const auto index : { gv::delayFeedback, gv::delayFilterFreq, gv::delayMix, gv::delayPingpong,
                                  gv::reverbSize, gv::reverbDamp, gv::reverbMix, gv::macroSpace })
            values[(size_t) index] = absurd;

        // A division beyond the choices reads as the last one.
        values[gv::delayDivision] = std::isnan (absurd) ? 3.0f : absurd;

        VoiceRun run (48000.0);
        run.start (values);
        run.render (24000, true);
        run.voice.delaySamples = std::numeric_limits<int>::max();
        run.render (24000, true);
        run.voice.release();
        run.render (48000, false);

        for (size_t i = 0; i < run.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (run.left[i]) && std::isfinite (run.right[i])) << i;

        const auto& delay = run.voice.getDelay();
        EXPECT_GE (delay.delay, 1);
        EXPECT_LE (delay.delay, delay.getLineLength() - 1);
        EXPECT_GE (delay.feedback, 0.0f);
        EXPECT_LE (delay.feedback, PingPongDelay::kMaxFeedback);
        EXPECT_GE (delay.mix, 0.0f);
        EXPECT_LE (delay.mix, 1.0f);
    }
}

TEST (VoiceTail, TailFadesOutInsteadOfStoppingDead)
{
    for (const auto rate : kSampleRates)
    {
        for (const auto& values : { withDelay (quietGesture()), withReverb (quietGesture()) })
        {
            SCOPED_TRACE (rate);
            VoiceRun run (rate);
            auto loud = values;
            loud[gv::delayFeedback] = 95.0f;
            loud[gv::reverbSize] = 100.0f;
            loud[gv::reverbDamp] = 0.0f;
            run.start (loud);
            run.render ((juce::int64) (0.5 * rate), true);
            run.voice.release();

            // Render until the voice falls silent, then through the whole tail and a little more.
            while (run.voice.getLevel() > EngineVoice::kSilentLevel)
                run.render (256, false);

            const auto tailStart = (size_t) run.rendered;
            run.render ((juce::int64) (EngineVoice::kTailSeconds * rate) + 4096, false);
            ASSERT_FALSE (run.voice.isSounding());

            // Still ringing well before the end, silent at the end, with no jump larger than the
            // ringing itself makes in between.
            const auto tailEnd = tailStart + (size_t) (EngineVoice::kTailSeconds * rate);
            const auto fade = (size_t) (EngineVoice::kTailFadeSeconds * rate);
            const auto ringing = rmsOf (run.left, tailEnd - 4 * fade, tailEnd - 2 * fade);
            EXPECT_GT (ringing, 1.0e-3) << "the loud tail still rings before its end";
            EXPECT_LT (rmsOf (run.left, tailEnd + 256, run.left.size()), 1.0e-9);

            const auto lastSecond = tailEnd - (size_t) rate;

            for (const auto* channel : { &run.left, &run.right })
                EXPECT_LE (largestStep (*channel, tailEnd - 2 * fade, channel->size()),
                           largestStep (*channel, lastSecond, tailEnd - 2 * fade) * 1.05f + 1.0e-6f);
        }
    }
}
