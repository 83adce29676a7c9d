/*
 * Drives one EngineVoice directly through start, render, release and reset, and checks its level,
 * players, parameters and output samples against worked figures. The fixtures hold the shared
 * state: a transport that gives the length of a bar, a history that the stutter and divide players
 * capture from, and an array of gesture values. Order matters, because start derives the module
 * switches, loop lengths and level rate: the values and the history must be in place before the
 * start that should see them. Several live changes show only at the next sub-block, which is why
 * many checks render one extra sample first.
 */
#include "support/GestureValues.h"
#include "engine/EngineVoice.h"
#include "engine/InputHistory.h"
#include "engine/TransportState.h"
#include "support/PlayerTestHelpers.h"
#include "support/SignalHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
// At 44.1 kHz an 8 ms ramp lasts 352.8 samples, so the list includes a rate whose fades end
// between two samples; the other two give whole numbers, 384 and 768.
constexpr double kSampleRates[] = { 44100.0, 48000.0, 96000.0 };
// The block size the voice is prepared for and the default piece of the render helpers, so those
// stay within the prepared size. One test below exceeds it on purpose.
constexpr int kMaxBlock = 512;
// The level from 0 to 1 is mapped onto a quarter turn: the sine of that angle is the gain of the
// voice, the cosine the gain of what was in the output before. The squares of the two gains add up
// to 1.
constexpr double kHalfPi = 1.5707963267948966;

/** The default gesture with every module off, the stutter included. */

/** History sample: the absolute position on channel 0, its negative on channel 1. */
float rampValue (int channel, juce::uint64 position)
{
    // A float holds whole numbers exactly up to 16777216. The longest ramp pushed here is five
    // bars at 96 kHz, 960000 samples, so a captured sample still names its exact position and can
    // be compared for equality.
    return channel == 0 ? (float) position : -(float) position;
}

/** Multichannel buffer that hands out the pointer arrays render takes. */
struct Buffer
{
    // The pointers refer to the storage of the channel vectors, so the channels must keep their
    // size after construction. A plain copy of the struct would still point into the storage of
    // its source.
    Buffer (int numChannels, int numSamples, float fill = 0.0f)
        : data ((size_t) numChannels, std::vector<float> ((size_t) numSamples, fill))
    {
        // Runs after data has its final size. Pointers collected while channels were still being
        // added or resized could be left dangling.
        for (auto& channel : data)
            pointers.push_back (channel.data());
    }

    float* const* out() { return pointers.data(); }
    const float* const* in() const { return pointers.data(); }
    // No bounds check: the caller keeps both indices inside the size given at construction.
    float& at (int channel, int sample) { return data[(size_t) channel][(size_t) sample]; }

    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

/** A voice with an input history and a transport at 120 BPM. */
struct Rig
{
    // Without history the voice gets a null pointer, while the history member is still sized, so
    // pushRamp stays usable either way.
    explicit Rig (double rate, bool withHistory = true, int maxBlock = kMaxBlock)
        : sampleRate (rate)
    {
        // Must come before the first bar(), because the length of a bar in samples follows from
        // the rate set here.
        transport.setSampleRate (rate);
        history.resize (2, (int) (EngineVoice::kCaptureSeconds * rate));
        voice.prepare (withHistory ? &history : nullptr, rate, maxBlock, 2);
    }

    // A straight whole note stands for the bar: at 120 BPM it lasts 2 seconds, so 96000 samples at
    // 48 kHz and 88200 at 44.1 kHz.
    juce::int64 bar() const { return transport.samplesOfDivision (1, 0); }

    // Call it before start: the stutter takes its audio from what the history holds at that
    // moment. Sample n of the ramp has the value n on channel 0, which lets a test read the
    // captured position off the output.
    void pushRamp (int numSamples) { testsignals::pushIntoHistory (history, numSamples, rampValue, kMaxBlock); }

    // The default length of -1 means Hold, for which progress runs over one bar. The bar passed
    // along is the rig's own; a test that needs another one calls the voice directly.
    void start (juce::int64 lengthSamples = -1, float repeatScale = 1.0f)
    {
        voice.start (values.data(), transport, lengthSamples, bar(), repeatScale);
    }

    /** Renders samples start..start+n of the buffers in sub-blocks of at most `piece` samples. */
    void render (Buffer& out, const Buffer& in, int startSample, int n, int piece = kMaxBlock)
    {
        // The last piece is cut to what remains: 1000 samples in pieces of 128 give seven full
        // calls and one of 104. With n at 0 or below the voice is not called at all, and a piece
        // of 0 would loop forever.
        for (int done = 0; done < n; done += piece)
            voice.render (out.out(), in.in(), (int) out.data.size(), startSample + done, std::min (piece, n - done));
    }

    /** Renders n samples of silence into a scratch buffer, in sub-blocks of `piece`. */
    void renderSilence (juce::int64 n, int piece = kMaxBlock)
    {
        // The scratch buffers are only one piece long and every call writes at sample 0, so long
        // runs cost little memory. The output is thrown away; what counts is the state the voice
        // is left in.
        Buffer out (2, piece), in (2, piece);

        for (juce::int64 done = 0; done < n; done += piece)
            voice.render (out.out(), in.in(), 2, 0, (int) std::min<juce::int64> (piece, n - done));
    }

    double sampleRate;
    // Declared before the voice, so it is destroyed after it; the voice has been given the address
    // of this history.
    InputHistory history;
    TransportState transport;
    EngineVoice voice;
    Values values = quietGesture();
};

/** Samples of an 8 ms level ramp, rounded up: the level moves 1 / (8 ms of samples) per sample. */
int rampSamples (double rate, double ms)
{
    // The small subtraction absorbs rounding: a product a hair above 384 would otherwise become
    // 385. At 44.1 kHz, 8 ms is 352.8 samples and gives 353.
    return (int) std::ceil (ms * 0.001 * rate - 1.0e-9);
}
} // namespace

//==============================================================================
TEST (EngineVoice, QuietGesturePassesTheInputThroughTheLevelRamp)
{
    struct Case
    {
        double sampleRate;
        float smoothingMs;
        double rampLength; // samples from level 0 to 1
    };

    // The rows with 0.2 and 80 ms show the clamp: they expect the ramps of 1 ms and 50 ms, 48 and
    // 2400 samples at 48 kHz.
    const Case cases[] = {
        { 44100.0, 8.0f, 352.8 },   { 48000.0, 8.0f, 384.0 }, { 96000.0, 8.0f, 768.0 },   { 48000.0, 1.0f, 48.0 },
        { 48000.0, 50.0f, 2400.0 }, { 48000.0, 0.2f, 48.0 },  { 48000.0, 80.0f, 2400.0 }, { 96000.0, 50.0f, 4800.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, " << c.smoothingMs << " ms");
        Rig rig (c.sampleRate);
        // No module is on, so nothing of this ramp may be heard. Its values run up to 999, so a
        // leak would stand far above signals that peak around 0.5.
        rig.pushRamp (1000);
        rig.values[gv::stutterSmoothing] = c.smoothingMs;
        rig.start (4 * rig.bar());
        // The step is the inverse of the unrounded ramp length, 1 / 352.8 at 44.1 kHz, not of a
        // whole number of samples.
        EXPECT_NEAR (rig.voice.getLevelStep(), 1.0 / c.rampLength, 1.0e-9);

        // The extra 1000 samples cover the stretch after the ramp, where the output must equal the
        // input.
        const auto total = (int) c.rampLength + 1000;
        juce::AudioBuffer<float> input (2, total), previous (2, total);
        testsignals::fillNoise (input, 0.5f);
        // The output buffer starts with a sine instead of zeros because the voice mixes over what
        // it finds there. Only with something underneath can the falling cosine gain be checked.
        testsignals::fillSine (previous, 441.0, c.sampleRate, 0.5f);
        Buffer in (2, total), out (2, total);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
            {
                in.at (ch, i) = input.getSample (ch, i);
                out.at (ch, i) = previous.getSample (ch, i);
            }

        // Pieces of 64 split the ramp over many calls, so the level has to carry on from one
        // sub-block to the next without a step.
        rig.render (out, in, 0, total, 64);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
            {
                // The level moves before it is applied, hence i + 1: with a ramp of 384 samples
                // the first sample already has level 1/384, and sample 191 has level 0.5, where
                // both gains are about 0.707.
                const auto level = std::min (1.0, (i + 1) / c.rampLength);
                const auto expected = previous.getSample (ch, i) * std::cos (level * kHalfPi) +
                                      input.getSample (ch, i) * std::sin (level * kHalfPi);
                ASSERT_NEAR (out.at (ch, i), expected, 2.0e-4) << "channel " << ch << " sample " << i;
            }

        // Compared exactly: adding float steps such as 1 / 352.8 would miss 1 by a little or pass
        // it, so the level has to stop at its target.
        EXPECT_EQ (rig.voice.getLevel(), 1.0f);
        EXPECT_EQ (rig.voice.getElapsed(), total);
    }
}

TEST (EngineVoice, ReleaseFadesOverTheSmoothingTimeThenStopsTheLoop)
{
    for (const auto rate : kSampleRates)
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        Rig rig (rate);
        rig.pushRamp ((int) (3 * rig.bar()));
        rig.values[gv::stutterOn] = 1.0f;
        rig.values[gv::stutterSmoothing] = 8.0f;
        rig.start (4 * rig.bar());
        // 2000 samples exceed the longest fade here, 768 samples at 96 kHz, so the release starts
        // from a full level.
        rig.renderSilence (2000);
        ASSERT_EQ (rig.voice.getLevel(), 1.0f);
        ASSERT_TRUE (rig.voice.getSlicePlayer().isActive());
        rig.renderSilence (1);
        EXPECT_GT (rig.voice.progress.load(), 0.0f);

        rig.voice.release();
        const auto fade = rampSamples (rate, 8.0);

        // Runs one sample short of the fade. At 44.1 kHz that is 352 samples, which leaves a level
        // of about 0.0023, still audible, so the loop must go on playing. Progress, in contrast,
        // drops to 0 with the first sub-block after the release.
        for (int i = 1; i < fade; ++i)
        {
            rig.renderSilence (1);
            ASSERT_GT (rig.voice.getLevel(), EngineVoice::kSilentLevel) << "sample " << i;
            ASSERT_TRUE (rig.voice.getSlicePlayer().isActive()) << "sample " << i;
            ASSERT_EQ (rig.voice.progress.load(), 0.0f);
        }

        // This sample ends the fade. The level is compared with the silence threshold and not with
        // 0, since repeated float steps may leave a small rest. With neither delay nor reverb on
        // there is no tail, so the voice stops sounding at once.
        rig.renderSilence (1);
        EXPECT_LE (rig.voice.getLevel(), EngineVoice::kSilentLevel);
        EXPECT_FALSE (rig.voice.getSlicePlayer().isActive());
        EXPECT_EQ (rig.voice.progress.load(), 0.0f);
        EXPECT_FALSE (rig.voice.isSounding());
    }
}

TEST (EngineVoice, LoopStopsOnTheFirstSubBlockThatEndsSilent)
{
    // 8 ms at 48 kHz fades over 384 samples: twelve sub-blocks of 32.
    Rig rig (48000.0);
    rig.pushRamp ((int) (3 * rig.bar()));
    rig.values[gv::stutterOn] = 1.0f;
    rig.values[gv::stutterSmoothing] = 8.0f;
    rig.start (4 * rig.bar());
    rig.renderSilence (1024);
    rig.voice.release();

    // Eleven blocks make 352 of the 384 samples and leave the level near 0.083. The twelfth
    // reaches silence at its end, and the loop must stop in that same call, not in the one after
    // it.
    for (int block = 1; block <= 11; ++block)
    {
        rig.renderSilence (32, 32);
        ASSERT_TRUE (rig.voice.getSlicePlayer().isActive()) << "block " << block;
    }

    rig.renderSilence (32, 32);
    EXPECT_FALSE (rig.voice.getSlicePlayer().isActive());
    EXPECT_EQ (rig.voice.progress.load(), 0.0f);
}

TEST (EngineVoice, DelayOrReverbKeepsTheVoiceSoundingForTheTail)
{
    struct Case
    {
        // Index into the gesture values of the switch to turn on.
        int switchIndex; // -1: neither
        juce::int64 expectedTail;
    };

    for (const auto rate : kSampleRates)
    {
        // Four seconds, 192000 samples at 48 kHz. The tail length depends on the rate alone; the
        // switches decide whether a start loads it into the countdown or leaves that at 0.
        const auto tailLength = (juce::int64) (4.0 * rate);
        const Case cases[] = { { gv::delayOn, tailLength }, { gv::reverbOn, tailLength }, { -1, 0 } };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, switch " << c.switchIndex);
            Rig rig (rate);
            // A short fade keeps the loop that renders sample by sample below short.
            rig.values[gv::stutterSmoothing] = 1.0f;

            if (c.switchIndex >= 0)
                rig.values[(size_t) c.switchIndex] = 1.0f;

            rig.start (rig.bar());
            EXPECT_EQ (rig.voice.getTailLength(), tailLength);
            EXPECT_EQ (rig.voice.getTail(), c.expectedTail);
            rig.renderSilence (1000);
            rig.voice.release();

            // One sample per call finds the exact sub-block in which the level falls silent;
            // larger pieces would blur the count that follows.
            while (rig.voice.getLevel() > EngineVoice::kSilentLevel)
                rig.renderSilence (1, 1);

            // The sub-block that found the level silent counts as the tail's first sample.
            juce::int64 sounding = 1;

            while (rig.voice.isSounding())
            {
                rig.renderSilence (1, 1);
                ++sounding;
                // Ends the test if the countdown never runs out, which would otherwise hang the
                // loop.
                ASSERT_LE (sounding, tailLength + 1);
            }

            // Without a tail the loop above does not run and the count stays 1. With 192000
            // samples it runs 191999 times, the first sample having been counted already.
            EXPECT_EQ (sounding, std::max<juce::int64> (1, c.expectedTail));
            EXPECT_EQ (rig.voice.getTail(), 0);
        }
    }
}

TEST (EngineVoice, ProgressIsElapsedOverTheLengthAndHoldCountsBars)
{
    struct Case
    {
        juce::int64 lengthSamples; // -1 Hold, 0 and below: one bar
        juce::int64 rendered;
        float expected;
    };

    // One bar is 96000 samples at 120 BPM and 48 kHz.
    const Case cases[] = {
        { -1, 0, 0.0f },       { -1, 24000, 0.25f },   { -1, 48000, 0.5f }, { -1, 96000, 1.0f },   { -1, 200000, 1.0f },
        { 10000, 5000, 0.5f }, { 10000, 10000, 1.0f }, { 0, 72000, 0.75f }, { 4800, 1200, 0.25f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "length " << c.lengthSamples << " rendered " << c.rendered);
        Rig rig (48000.0);
        ASSERT_EQ (rig.bar(), 96000);
        rig.start (c.lengthSamples);
        // With 0 samples the helper makes no render call, so that row checks the state straight
        // after the start.
        rig.renderSilence (c.rendered);
        EXPECT_EQ (rig.voice.getElapsed(), c.rendered);

        // Progress is published at the top of each sub-block.
        rig.renderSilence (1);
        // The extra sample does not count towards its own figure: the value stored is the elapsed
        // time before that sub-block, exactly c.rendered over the length.
        EXPECT_FLOAT_EQ (rig.voice.progress.load(), c.expected);

        // Progress returns to 0 with the next sub-block although the level has only begun to fall.
        rig.voice.release();
        rig.renderSilence (1);
        EXPECT_EQ (rig.voice.progress.load(), 0.0f);
    }
}

TEST (EngineVoice, LengthFallsBackToTheBarAndIsAtLeastOne)
{
    struct Case
    {
        juce::int64 lengthSamples, samplesPerBar, expected;
    };

    // A positive length is taken as it is, otherwise the bar is used, and a bar of 0 or less
    // becomes 1. The length is the divisor of the progress, so it must not reach 0.
    const Case cases[] = { { 5000, 96000, 5000 }, { -1, 96000, 96000 }, { 0, 1234, 1234 }, { -1, 0, 1 }, { 0, -5, 1 } };

    for (const auto& c : cases)
    {
        Rig rig (48000.0);
        rig.voice.start (rig.values.data(), rig.transport, c.lengthSamples, c.samplesPerBar, 1.0f);
        EXPECT_EQ (rig.voice.getLength(), c.expected) << "length " << c.lengthSamples << " bar " << c.samplesPerBar;
    }
}

TEST (EngineVoice, EveryStartTakesTheNextRandomSeed)
{
    // The sequence is fixed: it begins at seed 1 and moves on once for each start, so the same
    // number of starts gives the same random motion on each run.
    const juce::uint32 expected[] = { 1218345140u, 3465167659u, 1417022882u, 3663845401u, 1615700624u };
    Rig rig (48000.0);
    rig.values[gv::motionTarget] = (float) motion::targetVolume;
    rig.values[gv::motionShape] = (float) motion::shapeRandom;
    // At 100 percent the volume equals the curve itself, so it can be compared with the random
    // level directly.
    rig.values[gv::motionAmount] = 100.0f;
    EXPECT_EQ (rig.voice.getRandomSeed(), 1u);

    std::vector<float> volumes;

    for (const auto seed : expected)
    {
        rig.start (rig.bar());
        EXPECT_EQ (rig.voice.getRandomSeed(), seed);

        // The Random curve at progress 0 is the seed's first level.
        EXPECT_FLOAT_EQ (rig.voice.getVolume(), (float) motion::randomLevel (0, seed));
        volumes.push_back (rig.voice.getVolume());
    }

    EXPECT_NE (volumes[0], volumes[1]);

    // A reset leaves the sequence running.
    rig.voice.reset();
    rig.start (rig.bar());
    // The sixth value of the sequence. Had the reset gone back to seed 1, this start would give
    // 1218345140 again.
    EXPECT_EQ (rig.voice.getRandomSeed(), 3862523143u);
}

TEST (EngineVoice, EmptySubBlockChangesNothing)
{
    Rig rig (48000.0);
    rig.pushRamp ((int) (3 * rig.bar()));
    rig.values[gv::stutterOn] = 1.0f;
    rig.start (rig.bar());
    // Different fills for input and output make any stray write visible when the whole output is
    // compared below.
    Buffer in (2, 256, 0.5f), out (2, 256, 0.25f);
    rig.render (out, in, 0, 100);

    const auto level = rig.voice.getLevel();
    const auto progress = rig.voice.progress.load();
    const auto position = rig.voice.getSlicePlayer().getPosition();
    const auto before = out.data;

    for (const auto n : { 0, -1, -512 })
    {
        // Calls the voice directly, since the loop in Rig::render would skip counts of 0 and below
        // before they reached it.
        rig.voice.render (out.out(), in.in(), 2, 100, n);
        EXPECT_EQ (rig.voice.getElapsed(), 100);
        EXPECT_EQ (rig.voice.getLevel(), level);
        EXPECT_EQ (rig.voice.progress.load(), progress);
        EXPECT_EQ (rig.voice.getSlicePlayer().getPosition(), position);
        EXPECT_EQ (out.data, before);
    }
}

TEST (EngineVoice, RestartWhileFadingRisesFromTheCurrentLevel)
{
    Rig rig (48000.0);
    rig.values[gv::stutterSmoothing] = 8.0f;
    rig.start (rig.bar());
    rig.renderSilence (1000);
    rig.voice.release();
    rig.renderSilence (100, 1);
    const auto fading = rig.voice.getLevel();
    // 100 of 384 fade steps have been taken, which leaves a level of about 0.74.
    ASSERT_NEAR (fading, 1.0f - 100.0f / 384.0f, 1.0e-5f);

    rig.values[gv::stutterSmoothing] = 16.0f;
    rig.start (rig.bar());
    // The start leaves the level where it is and only turns the target back to 1. Beginning again
    // from 0 would cause an audible jump.
    EXPECT_EQ (rig.voice.getLevel(), fading);
    EXPECT_EQ (rig.voice.getTargetLevel(), 1.0f);

    rig.renderSilence (1, 1);
    // The ramp already uses the new smoothing time: 16 ms at 48 kHz is 768 samples, so one sample
    // adds 1/768.
    EXPECT_NEAR (rig.voice.getLevel(), fading + 1.0f / 768.0f, 1.0e-6f);
}

TEST (EngineVoice, ModuleFlagsComeFromTheSwitchesAtStart)
{
    const std::array<EngineVoice::Module, EngineVoice::numModules> modules {
        EngineVoice::moduleStutter,  EngineVoice::moduleDivide,        EngineVoice::moduleGate,
        EngineVoice::modulePitch,    EngineVoice::moduleFilter,        EngineVoice::moduleFlanger,
        EngineVoice::moduleDrive,    EngineVoice::moduleRingModulator, EngineVoice::moduleCrush,
        EngineVoice::moduleTapeStop, EngineVoice::moduleDelay,         EngineVoice::moduleReverb,
    };
    // Paired with the modules above by position. The indices are written out as numbers, so moving
    // a switch within the gesture values makes this test fail.
    const std::array<int, EngineVoice::numModules> switches { 0, 35, 5, 16, 11, 39, 45, 49, 25, 29, 19, 31 };

    for (size_t m = 0; m < modules.size(); ++m)
    {
        // The threshold is strict: exactly 0.5 is still off, 0.51 is on.
        for (const auto stored : { 0.5f, 0.51f, 1.0f })
        {
            SCOPED_TRACE (testing::Message() << "switch " << switches[m] << " = " << stored);
            Rig rig (48000.0);
            rig.values[(size_t) switches[m]] = stored;
            rig.start (rig.bar());

            // Every module is checked, not only the one switched, so a switch wired to two modules
            // is caught as well.
            for (size_t other = 0; other < modules.size(); ++other)
                EXPECT_EQ (rig.voice.isModuleOn (modules[other]), other == m && stored > 0.5f) << "module " << other;

            EXPECT_EQ (rig.voice.isGateOn(), rig.voice.isModuleOn (EngineVoice::moduleGate));
            EXPECT_EQ (rig.voice.isDelayOn(), rig.voice.isModuleOn (EngineVoice::moduleDelay));
        }
    }
}

TEST (EngineVoice, LiveParametersKeepTheSwitchesUntilTheNextStart)
{
    Rig rig (48000.0);
    rig.start (rig.bar());

    auto live = rig.values;

    // Turns every switch on in a copy. The voice must ignore these twelve values for now and take
    // over the rest of the array.
    for (const auto index : EngineVoice::kModuleSwitches)
        live[(size_t) index] = 1.0f;

    live[gv::pitchSemitones] = 7.0f;
    live[gv::motionTarget] = (float) motion::targetPitch;
    live[gv::motionAmount] = 100.0f;
    rig.voice.updateLiveParameters (live.data());

    for (int m = 0; m < EngineVoice::numModules; ++m)
        EXPECT_FALSE (rig.voice.isModuleOn ((EngineVoice::Module) m)) << "module " << m;

    for (int i = 0; i < kNumGestureValues; ++i)
    {
        const auto isSwitch = std::find (EngineVoice::kModuleSwitches.begin(), EngineVoice::kModuleSwitches.end(), i) !=
                              EngineVoice::kModuleSwitches.end();
        // The switches still read 0, their value in the quiet gesture the voice was started with.
        EXPECT_EQ (rig.voice.getValue (i), isSwitch ? 0.0f : live[(size_t) i]) << "value " << i;
    }

    // Other values take effect at the next sub-block: the pitch motion starts at -12 semitones.
    rig.renderSilence (1);
    // The pitch motion is at progress 0 here and its amount is 1, so the offset is the full -12;
    // the 7 semitones stored above are not part of this factor.
    EXPECT_FLOAT_EQ (rig.voice.getMotionFactors().pitchSemitones, -12.0f);

    rig.voice.start (live.data(), rig.transport, rig.bar(), rig.bar(), 1.0f);
    EXPECT_TRUE (rig.voice.isModuleOn (EngineVoice::modulePitch));
}

TEST (EngineVoice, SetMotionReplacesTheMotionValues)
{
    Rig rig (48000.0);
    rig.start (1000);
    rig.voice.setMotion ((float) motion::targetVolume, (float) motion::shapeLine, (float) motion::directionDown,
                         100.0f);
    EXPECT_EQ (rig.voice.getValue (gv::motionTarget), (float) motion::targetVolume);
    EXPECT_EQ (rig.voice.getValue (gv::motionShape), (float) motion::shapeLine);
    EXPECT_EQ (rig.voice.getValue (gv::motionDirection), (float) motion::directionDown);
    EXPECT_EQ (rig.voice.getValue (gv::motionAmount), 100.0f);

    rig.renderSilence (250);
    // Publishes the progress of the 250 samples before it: 250 / 1000 = 0.25. A falling line at
    // full amount then gives a volume of 1 - 0.25 = 0.75.
    rig.renderSilence (1);
    EXPECT_FLOAT_EQ (rig.voice.getVolume(), 0.75f);
}

TEST (EngineVoice, MacrosAreClampedFactors)
{
    struct Case
    {
        float repeat, movement, space, destroy;
        float expectedMovement, expectedSpace, expectedDestroy;
    };

    // Movement and space are the stored value over 50, limited to 0 to 2, so the middle position
    // is neutral. Destroy is the value over 100, limited to 0 to 1. In the third row 150 gives 3
    // and is cut to 2, -10 is raised to 0, and 150 gives 1.5 and is cut to 1.
    const Case cases[] = {
        { 50.0f, 50.0f, 50.0f, 0.0f, 1.0f, 1.0f, 0.0f },
        { 50.0f, 100.0f, 25.0f, 50.0f, 2.0f, 0.5f, 0.5f },
        { 50.0f, 150.0f, -10.0f, 150.0f, 2.0f, 0.0f, 1.0f },
        { 50.0f, 0.0f, 100.0f, 0.6f, 0.0f, 2.0f, 0.006f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "macros " << c.movement << " " << c.space << " " << c.destroy);
        Rig rig (48000.0);
        rig.values[gv::macroRepeat] = c.repeat;
        rig.values[gv::macroMovement] = c.movement;
        rig.values[gv::macroSpace] = c.space;
        rig.values[gv::macroDestroy] = c.destroy;
        rig.start (rig.bar());
        EXPECT_FLOAT_EQ (rig.voice.getMovement(), c.expectedMovement);
        EXPECT_FLOAT_EQ (rig.voice.getSpace(), c.expectedSpace);
        EXPECT_FLOAT_EQ (rig.voice.getDestroy(), c.expectedDestroy);

        // setMacros takes factors instead of percentages and has to clamp them itself: the third
        // row passes 3, -0.2 and 1.5.
        rig.voice.setMacros (c.movement / 50.0f, c.space / 50.0f, c.destroy / 100.0f);
        EXPECT_FLOAT_EQ (rig.voice.getMovement(), c.expectedMovement);
        EXPECT_FLOAT_EQ (rig.voice.getSpace(), c.expectedSpace);
        EXPECT_FLOAT_EQ (rig.voice.getDestroy(), c.expectedDestroy);
    }
}

TEST (EngineVoice, MovementMacroScalesTheMotionAmount)
{
    struct Case
    {
        float movementMacro;
        double expectedAmount;
    };

    // The motion amount is 50 percent times the macro over 50: 0.5 * 2 = 1 for a macro of 100, and
    // 0.5 * 0.5 = 0.25 for one of 25.
    const Case cases[] = { { 100.0f, 1.0 }, { 50.0f, 0.5 }, { 0.0f, 0.0 }, { 25.0f, 0.25 } };

    for (const auto& c : cases)
    {
        Rig rig (48000.0);
        rig.values[gv::motionTarget] = (float) motion::targetPitch;
        rig.values[gv::motionAmount] = 50.0f;
        rig.values[gv::macroMovement] = c.movementMacro;
        rig.start (rig.bar());
        EXPECT_DOUBLE_EQ (rig.voice.getMotionFactors().amount, c.expectedAmount) << "movement " << c.movementMacro;
        EXPECT_FLOAT_EQ (rig.voice.getMotionFactors().pitchSemitones, (float) (-12.0 * c.expectedAmount));

        // The live macro reaches the motion at the next sub-block.
        rig.voice.setMacros (2.0f, 1.0f, 0.0f);
        rig.renderSilence (1);
        EXPECT_DOUBLE_EQ (rig.voice.getMotionFactors().amount, 1.0);
    }
}

TEST (EngineVoice, VolumeTargetScalesTheOutput)
{
    struct Case
    {
        int direction;
        float amountPercent;
        double volumeAtStart, volumeAtEnd; // linear in progress between them
    };

    // The amount sets how far the curve pulls the volume away from 1: volume = 1 - amount * (1 -
    // curve). Upwards at 50 percent it therefore starts at 0.5, and an amount of 0 leaves it at 1.
    const Case cases[] = {
        { motion::directionUp, 100.0f, 0.0, 1.0 }, { motion::directionDown, 100.0f, 1.0, 0.0 },
        { motion::directionUp, 50.0f, 0.5, 1.0 },  { motion::directionDown, 25.0f, 1.0, 0.75 },
        { motion::directionUp, 0.0f, 1.0, 1.0 },
    };

    constexpr int kLength = 4800;
    constexpr int kBlock = 480;
    constexpr float kInput = 0.5f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "direction " << c.direction << " amount " << c.amountPercent);
        Rig rig (48000.0);
        rig.values[gv::stutterSmoothing] = 1.0f; // the level is up after 48 samples
        rig.values[gv::motionTarget] = (float) motion::targetVolume;
        rig.values[gv::motionAmount] = c.amountPercent;
        rig.values[gv::motionDirection] = (float) c.direction;
        rig.start (kLength);

        Buffer in (2, kLength, kInput), out (2, kLength);
        rig.render (out, in, 0, kLength, kBlock);

        // The volume is set at the top of each sub-block from its progress.
        for (int block = 1; block < kLength / kBlock; ++block)
        {
            // Within a block the volume is constant. In block 3 progress is 1440 / 4800 = 0.3, so
            // a full upward motion gives 0.5 * 0.3 = 0.15 for all 480 samples.
            const auto p = (double) (block * kBlock) / kLength;
            const auto volume = c.volumeAtStart + (c.volumeAtEnd - c.volumeAtStart) * p;

            for (int i = block * kBlock; i < (block + 1) * kBlock; ++i)
            {
                ASSERT_NEAR (out.at (0, i), kInput * volume, 1.0e-6) << "sample " << i;
                ASSERT_NEAR (out.at (1, i), kInput * volume, 1.0e-6) << "sample " << i;
            }
        }
    }
}

TEST (EngineVoice, StutterCapturesTheScaledRepeatAndAtLeastABar)
{
    struct Case
    {
        float division, type, repeatScale;
        double scale; // the scale after its clamp
    };

    // The repeat scale is limited to 0.25 to 4. The last two rows use a division and a type
    // outside their choices, which fall back to the nearest valid one.
    const Case cases[] = {
        { 3.0f, 0.0f, 1.0f, 1.0 }, { 3.0f, 0.0f, 2.0f, 2.0 }, { 3.0f, 0.0f, 0.1f, 0.25 }, { 3.0f, 0.0f, 10.0f, 4.0 },
        { 3.0f, 1.0f, 1.0f, 1.0 }, { 3.0f, 2.0f, 1.0f, 1.0 }, { 9.0f, 5.0f, 1.0f, 1.0 },  { -1.0f, 0.0f, 1.0f, 1.0 },
    };

    for (const auto rate : kSampleRates)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, division " << c.division << " type " << c.type
                                             << " scale " << c.repeatScale);
            Rig rig (rate);
            rig.pushRamp ((int) (5 * rig.bar()));
            rig.values[gv::stutterOn] = 1.0f;
            rig.values[gv::stutterDivision] = c.division;
            rig.values[gv::stutterDivisionType] = c.type;
            rig.values[gv::stutterSmoothing] = 8.0f;
            rig.start (rig.bar(), c.repeatScale);

            // A division index n stands for a note of 1 / 2^n, limited to 0 to 6: index 3 is an
            // eighth, 9 becomes a 64th and -1 a whole note.
            const auto denominator = c.division < 0.0f ? 1 : (c.division > 6.0f ? 64 : 8);
            const auto type = c.type > 2.0f ? 2 : (int) c.type;
            const auto note = rig.transport.samplesOfDivision (denominator, type);
            // The scaled length is cut to whole samples, not rounded, and the voice has to do the
            // same to match.
            const auto expectedLoop = (int) (note * c.scale);
            const auto& slice = rig.voice.getSlicePlayer();
            ASSERT_TRUE (slice.isActive());
            EXPECT_EQ (slice.getLoopLength(), expectedLoop);
            // The capture covers at least a bar even for a short loop: an eighth at 48 kHz loops
            // 12000 samples but captures 96000.
            EXPECT_EQ (slice.getCaptured(), std::max<juce::int64> (expectedLoop, rig.bar()));
            // The crossfade is the smoothing time, but at most a quarter of the loop: 8 ms is 384
            // samples at 48 kHz, while a loop of 1500 samples would be held to 375.
            EXPECT_EQ (slice.getCrossfade(), std::min (expectedLoop / 4, (int) (8.0 * 0.001 * rate)));
        }
    }

    // Hand-checked figures at 48 kHz and 120 BPM: an eighth is 12000 samples, dotted 18000.
    Rig rig (48000.0);
    rig.pushRamp (200000);
    rig.values[gv::stutterOn] = 1.0f;
    rig.values[gv::stutterDivisionType] = 1.0f;
    rig.start (rig.bar(), 1.0f);
    EXPECT_EQ (rig.voice.getSlicePlayer().getLoopLength(), 18000);
    EXPECT_EQ (rig.voice.getSlicePlayer().getCaptured(), 96000);
}

TEST (EngineVoice, StutterLoopFeedsTheChain)
{
    for (const auto rate : kSampleRates)
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        Rig rig (rate);
        rig.pushRamp ((int) (2 * rig.bar()));
        // Read before the start, this is the position right after the newest sample, which the
        // loop's origin is counted back from.
        const auto total = rig.history.getTotalWritten();
        rig.values[gv::stutterOn] = 1.0f;
        rig.values[gv::stutterSmoothing] = 1.0f;
        rig.start (4 * rig.bar());
        const auto loop = rig.voice.getSlicePlayer().getLoopLength();

        // Short enough to stay well inside the first pass of the loop, before its end and
        // crossfade change the samples.
        constexpr int kRendered = 1000;
        Buffer in (2, kRendered, 0.25f), out (2, kRendered);
        rig.render (out, in, 0, kRendered, 128);

        // Once the level is up, the output is the loop's start: the audio one loop before the start.
        for (int i = rampSamples (rate, 1.0); i < kRendered; ++i)
        {
            // At 48 kHz the history ends at 192000 and the loop is 12000 long, so output sample
            // 100 must be 180100. Exact equality also proves that at full level neither the live
            // input nor the earlier output is mixed in.
            ASSERT_EQ (out.at (0, i), rampValue (0, total - (juce::uint64) loop + (juce::uint64) i)) << "sample " << i;
            ASSERT_EQ (out.at (1, i), rampValue (1, total - (juce::uint64) loop + (juce::uint64) i)) << "sample " << i;
        }
    }
}

TEST (EngineVoice, LiveSmoothingAndReverseReachTheLoopAtTheNextSubBlock)
{
    Rig rig (48000.0);
    rig.pushRamp ((int) (3 * rig.bar()));
    rig.values[gv::stutterOn] = 1.0f;
    rig.values[gv::stutterSmoothing] = 8.0f;
    rig.start (rig.bar());
    const auto& slice = rig.voice.getSlicePlayer();
    ASSERT_EQ (slice.getLoopLength(), 12000);
    EXPECT_EQ (slice.getCrossfade(), 384);
    EXPECT_FALSE (slice.reverse);

    auto live = rig.values;
    live[gv::stutterSmoothing] = 1.0f;
    live[gv::stutterReverse] = 1.0f;
    rig.voice.updateLiveParameters (live.data());
    // The update only stores the new values; the slice player keeps its crossfade until the next
    // sub-block hands them over.
    EXPECT_EQ (slice.getCrossfade(), 384);

    rig.renderSilence (1);
    EXPECT_EQ (slice.getCrossfade(), 48);
    EXPECT_TRUE (slice.reverse);

    // The level ramp keeps the rate fixed at the start.
    EXPECT_FLOAT_EQ (rig.voice.getLevelStep(), 1.0f / 384.0f);
}

TEST (EngineVoice, WithoutHistoryTheChainWorksOnTheLiveInput)
{
    Rig rig (48000.0, false);
    rig.values[gv::stutterOn] = 1.0f;
    rig.values[gv::divideOn] = 1.0f;
    rig.values[gv::stutterSmoothing] = 1.0f;
    rig.start (rig.bar());
    // Both modules are switched on, but with no history there is nothing to capture, so neither
    // player starts and the input passes through instead of silence.
    EXPECT_FALSE (rig.voice.getSlicePlayer().isActive());
    EXPECT_FALSE (rig.voice.getDividePlayer().isActive());

    Buffer in (2, 256, 0.25f), out (2, 256);
    rig.render (out, in, 0, 256);
    EXPECT_FLOAT_EQ (out.at (0, 255), 0.25f);
    EXPECT_FLOAT_EQ (out.at (1, 255), 0.25f);
}

TEST (EngineVoice, LiveRepeatLengthAndDivideRateOnlyWhilePlaying)
{
    Rig rig (48000.0);
    rig.pushRamp ((int) (5 * rig.bar()));
    rig.values[gv::stutterOn] = 1.0f;
    rig.values[gv::divideOn] = 1.0f;
    rig.values[gv::divideFactor] = 1.0f;
    rig.start (rig.bar());
    EXPECT_DOUBLE_EQ (rig.voice.getDividePlayer().getRate(), 1.0 / 3.0);

    rig.voice.setRepeatLength (5000);
    EXPECT_EQ (rig.voice.getSlicePlayer().getLoopLength(), 5000);

    struct RateCase
    {
        float rate;
        double expected;
    };

    // Rates are limited to 0.2 to 4. The last entry matters beyond this loop: its 0.5 is the rate
    // expected to survive the release below.
    for (const auto& c :
         { RateCase { 3.0f, 3.0 }, RateCase { 10.0f, 4.0 }, RateCase { 0.1f, 0.2 }, RateCase { 0.5f, 0.5 } })
    {
        rig.voice.setDivideRate (c.rate);
        EXPECT_DOUBLE_EQ (rig.voice.getDividePlayer().getRate(), c.expected) << "rate " << c.rate;
    }

    // From the release on, even before a sample of the fade is rendered, both setters are ignored,
    // so the loop keeps the length and rate it fades out with.
    rig.voice.release();
    rig.voice.setRepeatLength (7000);
    rig.voice.setDivideRate (2.0f);
    EXPECT_EQ (rig.voice.getSlicePlayer().getLoopLength(), 5000);
    EXPECT_DOUBLE_EQ (rig.voice.getDividePlayer().getRate(), 0.5);
}

TEST (EngineVoice, DivideCapturesWholeBars)
{
    struct Case
    {
        float bars, factor, smoothingMs;
        int expectedBars;
        double expectedRate;
    };

    // The bars index selects 1, 2 or 4 bars and the factor index a rate of 1/2, 1/3 or 2. The last
    // row lies outside both lists and takes the nearest entry.
    const Case cases[] = {
        { 0.0f, 0.0f, 15.0f, 1, 0.5 },
        { 1.0f, 1.0f, 15.0f, 2, 1.0 / 3.0 },
        { 2.0f, 2.0f, 80.0f, 4, 2.0 },
        { 7.0f, -3.0f, 200.0f, 4, 0.5 },
    };

    for (const auto rate : kSampleRates)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, bars " << c.bars << " factor " << c.factor);
            Rig rig (rate);
            rig.pushRamp ((int) (5 * rig.bar()));
            rig.values[gv::divideOn] = 1.0f;
            rig.values[gv::divideBars] = c.bars;
            rig.values[gv::divideFactor] = c.factor;
            rig.values[gv::divideSmoothing] = c.smoothingMs;
            rig.start (rig.bar());

            const auto& divide = rig.voice.getDividePlayer();
            const auto length = (int) rig.bar() * c.expectedBars;
            EXPECT_TRUE (divide.isActive());
            EXPECT_EQ (divide.getLength(), length);
            // The smoothing is capped at 80 ms. A quarter of the length is far longer in these
            // rows, 24000 samples for one bar at 48 kHz against 720 for 15 ms, so the smoothing
            // time decides.
            EXPECT_EQ (divide.getCrossfade(),
                       std::min (length / 4, (int) ((double) std::min (c.smoothingMs, 80.0f) * 0.001 * rate)));
            EXPECT_DOUBLE_EQ (divide.getRate(), c.expectedRate);
        }
    }
}

TEST (EngineVoice, StartDerivesGateStepDelayTimeAndTapeCurve)
{
    struct Case
    {
        float division, curve;
        int expectedSamples; // at 48 kHz and 120 BPM
        double expectedExponent;
    };

    // Division index n gives a bar divided by 2^n, with n limited to 0 to 6. The exponent is 1 + 3
    // * curve / 100 with the curve limited to 0 to 100, so 25 gives 1.75.
    const Case cases[] = {
        { 0.0f, 0.0f, 96000, 1.0 },  { 3.0f, 50.0f, 12000, 2.5 }, { 4.0f, 100.0f, 6000, 4.0 },
        { 6.0f, 200.0f, 1500, 4.0 }, { 9.0f, -20.0f, 1500, 1.0 }, { -2.0f, 25.0f, 96000, 1.75 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "division " << c.division << " curve " << c.curve);
        Rig rig (48000.0);
        rig.values[gv::gateDivision] = c.division;
        rig.values[gv::delayDivision] = c.division;
        rig.values[gv::tapeOn] = 1.0f;
        rig.values[gv::tapeCurve] = c.curve;
        rig.start (rig.bar());
        EXPECT_EQ (rig.voice.gateStep, c.expectedSamples);
        EXPECT_EQ (rig.voice.delaySamples, c.expectedSamples);
        EXPECT_DOUBLE_EQ (rig.voice.getTapeStop().exponent, c.expectedExponent);
    }
}

TEST (EngineVoice, RendersOnlyTheFirstTwoChannels)
{
    // The voice is prepared for two channels: a single one must still work, and with four the last
    // two keep the 0.25 they were filled with.
    for (const auto numChannels : { 1, 2, 4 })
    {
        SCOPED_TRACE (testing::Message() << numChannels << " channels");
        Rig rig (48000.0);
        rig.values[gv::stutterSmoothing] = 1.0f;
        rig.start (rig.bar());
        Buffer in (numChannels, 256, 0.5f), out (numChannels, 256, 0.25f);
        rig.voice.render (out.out(), in.in(), numChannels, 0, 256);

        for (int ch = 0; ch < numChannels; ++ch)
            EXPECT_FLOAT_EQ (out.at (ch, 255), ch < 2 ? 0.5f : 0.25f) << "channel " << ch;
    }
}

TEST (EngineVoice, LongCallRendersAsConsecutiveSubBlocks)
{
    constexpr int kTotal = 3000;
    juce::AudioBuffer<float> noise (2, kTotal);
    testsignals::fillNoise (noise, 0.5f);
    Buffer in (2, kTotal);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < kTotal; ++i)
            in.at (ch, i) = noise.getSample (ch, i);

    std::array<Buffer, 2> outs { Buffer (2, kTotal), Buffer (2, kTotal) };

    for (size_t r = 0; r < outs.size(); ++r)
    {
        // A fresh rig for each way of rendering gives both runs the same starting state and random
        // seed.
        Rig rig (48000.0);
        rig.values[gv::motionTarget] = (float) motion::targetVolume;
        rig.values[gv::motionAmount] = 100.0f;
        // The volume motion spans the whole call and changes at each sub-block, so the output
        // reveals where the voice splits it: 3000 samples are five blocks of 512 and one of 440.
        rig.start (kTotal);

        if (r == 0)
            rig.voice.render (outs[0].out(), in.in(), 2, 0, kTotal);
        else
            rig.render (outs[1], in, 0, kTotal, kMaxBlock);

        EXPECT_EQ (rig.voice.getElapsed(), kTotal);
    }

    EXPECT_EQ (outs[0].data, outs[1].data);
}

TEST (EngineVoice, ResetMakesTheVoiceIdle)
{
    Rig rig (48000.0);
    rig.pushRamp ((int) (3 * rig.bar()));
    rig.values[gv::stutterOn] = 1.0f;
    rig.values[gv::reverbOn] = 1.0f;
    rig.values[gv::motionTarget] = (float) motion::targetVolume;
    rig.start (rig.bar());
    rig.renderSilence (5000);
    ASSERT_TRUE (rig.voice.isSounding());

    // Unlike a release, a reset takes effect without a fade and drops the reverb tail too, so the
    // voice is idle before another sample is rendered.
    rig.voice.reset();
    EXPECT_FALSE (rig.voice.isSounding());
    EXPECT_EQ (rig.voice.getLevel(), 0.0f);
    EXPECT_EQ (rig.voice.getTargetLevel(), 0.0f);
    EXPECT_EQ (rig.voice.getElapsed(), 0);
    EXPECT_EQ (rig.voice.getTail(), 0);
    EXPECT_EQ (rig.voice.progress.load(), 0.0f);
    // The neutral volume is 1, not 0: the reset also clears the effect of the volume motion.
    EXPECT_EQ (rig.voice.getVolume(), 1.0f);
    EXPECT_FALSE (rig.voice.isModuleOn (EngineVoice::moduleStutter));
    EXPECT_FALSE (rig.voice.isModuleOn (EngineVoice::moduleReverb));
    EXPECT_FALSE (rig.voice.getSlicePlayer().isActive());
    EXPECT_EQ (rig.voice.getSlicePlayer().getCaptured(), 0);

    // An idle voice renders nothing.
    Buffer in (2, 64, 0.5f), out (2, 64, 0.25f);
    rig.voice.render (out.out(), in.in(), 2, 0, 64);
    EXPECT_EQ (out.data[0], std::vector<float> (64, 0.25f));
    EXPECT_EQ (rig.voice.getElapsed(), 0);
}
