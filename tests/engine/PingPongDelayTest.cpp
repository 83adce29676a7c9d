/*
 * Tests the stereo echo line on its own and then as a voice drives it. The first tests send a
 * single impulse through a freshly prepared delay and check where the echoes land, on which side,
 * how loud and how filtered. Others push settings and signals beyond their limits and look for
 * clamping and finite output. The last two start a voice from a set of gesture values and read
 * back the settings it wrote into its delay. A delay must be prepared before its line length is
 * read, and a voice's values must be set before it starts.
 */
#include "engine/modules/PingPongDelay.h"

#include "engine/EngineVoice.h"
#include "engine/TransportState.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double kSampleRates[] = { 44100.0, 48000.0, 96000.0 };
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

/** Two channels of n samples with the pointer arrays process takes. */
struct Stereo
{
    explicit Stereo (int n)
        : left ((size_t) n, 0.0f)
        , right ((size_t) n, 0.0f)
    {
    }

    // Refills the pointer array on every call, so the pointers follow the vectors even after the
    // object was copied. The result points into this object and must not outlive it.
    const float* const* read() { return (pointers = { left.data(), right.data() }).data(); }
    float* const* write() { return (pointers = { left.data(), right.data() }).data(); }

    std::vector<float> left, right;
    std::array<float*, 2> pointers {};
};

/** A delay with no low-pass and full mix, fed an impulse of 1 on the left at sample 0. */
struct ImpulseRun
{
    // Does the whole run in the constructor, so a test can inspect the output at once. Delay and
    // feedback go in unchecked, which lets the clamping test pass absurd values.
    ImpulseRun (double rate, int channels, int delaySamples, float feedback, bool pingPong, int n,
                float coefficient = 1.0f)
        : send (n)
        , out (n)
    {
        // Settings follow prepare, and the audio comes last, so the run starts on a line already
        // sized for its rate.
        delay.prepare (rate, channels);
        delay.delay = delaySamples;
        delay.feedback = feedback;
        delay.lowPassCoefficient = coefficient;
        delay.mix = 1.0f;
        delay.pingPong = pingPong;
        send.left[0] = 1.0f;
        send.right[0] = 0.0f;

        // Odd pieces, so that the echoes cross the pieces' borders.
        for (int done = 0; done < n; done += 37)
            delay.process (send.read(), out.write(), channels, done, std::min (37, n - done));
    }

    PingPongDelay delay;
    Stereo send, out;
};

/** A voice whose gesture has only the delay on, at a tempo. */
struct DelayVoice
{
    // Leaves the voice ready but not started, so that a test can still overwrite single values.
    // The transport gets its rate and tempo here because start reads note lengths from it.
    explicit DelayVoice (double rate, double bpm = 120.0)
    {
        transport.setSampleRate (rate);
        transport.setBpm (bpm);
        voice.prepare (nullptr, rate, 512, 2);

        for (size_t i = 0; i < values.size(); ++i)
            values[i] = gestureParamTable[i].defaultValue;

        // Must follow the defaults, which would otherwise overwrite the switches, and precede the
        // delay switch, which this loop may clear.
        for (const auto index : EngineVoice::kModuleSwitches)
            values[(size_t) index] = 0.0f;

        values[gv::delayOn] = 1.0f;
    }

    // Kept apart from the constructor: a value changed after this call would miss the settings
    // that the tests read back.
    void start() { voice.start (values.data(), transport, -1, transport.samplesOfDivision (1, 0), 1.0f); }

    TransportState transport;
    EngineVoice voice;
    std::array<float, kNumGestureValues> values {};
};
} // namespace

//==============================================================================
TEST (PingPongDelay, LinesHoldFourSecondsAndEchoesComeAtTheDelay)
{
    for (const auto rate : kSampleRates)
    {
        SCOPED_TRACE (rate);
        const auto delaySamples = (int) (0.01 * rate); // 10 ms
        ImpulseRun run (rate, 2, delaySamples, 0.0f, false, 3 * delaySamples);

        // Four seconds at the current rate, for example 192000 samples at 48 kHz.
        EXPECT_EQ (run.delay.getLineLength(), (int) (4.0 * rate));

        // The dry impulse itself is not added: only its echo, exactly one delay later.
        for (int i = 0; i < 3 * delaySamples; ++i)
        {
            // Exact comparison is possible since coefficient 1, full mix and zero feedback leave
            // the impulse at precisely 1.
            ASSERT_EQ (run.out.left[(size_t) i], i == delaySamples ? 1.0f : 0.0f) << i;
            ASSERT_EQ (run.out.right[(size_t) i], 0.0f) << i;
        }
    }
}

// With feedback 0.5 and a delay of 100, the echoes at samples 100, 200, 300 and 400 measure 1,
// 0.5, 0.25 and 0.125. Ping-pong plays them left, right, left, right; the other cases keep them on
// the left.
TEST (PingPongDelay, PingPongAlternatesChannelsAndMonoIgnoresIt)
{
    struct Case
    {
        const char* name;
        int channels;
        bool pingPong;
        std::array<int, 4> echoChannel; // channel of echoes 1..4 (0 left, 1 right)
    };

    const Case cases[] = {
        { "stereo ping-pong", 2, true, { 0, 1, 0, 1 } },
        { "stereo straight", 2, false, { 0, 0, 0, 0 } },
        { "mono ping-pong", 1, true, { 0, 0, 0, 0 } },
        { "mono straight", 1, false, { 0, 0, 0, 0 } },
    };

    constexpr int delaySamples = 100;
    constexpr float feedback = 0.5f;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Five delays long, so that the fourth echo at sample 400 falls inside the run.
        ImpulseRun run (48000.0, c.channels, delaySamples, feedback, c.pingPong, 5 * delaySamples);
        const std::vector<float>* channels[] = { &run.out.left, &run.out.right };

        for (int echo = 1; echo <= 4; ++echo)
        {
            const auto at = (size_t) (echo * delaySamples);
            const auto side = (size_t) c.echoChannel[(size_t) echo - 1];
            // The first echo has not passed the feedback yet, hence the exponent echo - 1.
            EXPECT_FLOAT_EQ ((*channels[side])[at], std::pow (feedback, (float) echo - 1.0f)) << "echo " << echo;
            EXPECT_EQ ((*channels[1 - side])[at], 0.0f) << "echo " << echo;
        }

        // Nothing between the echoes, and the mono voice never writes its right channel.
        for (size_t i = 0; i < run.out.left.size(); ++i)
        {
            if (i % delaySamples != 0)
            {
                ASSERT_EQ (run.out.left[i] + run.out.right[i], 0.0f) << i;
            }
        }

        if (c.channels == 1)
        {
            // The right buffer was filled with zeros at construction, so a non-zero sample here
            // would mean a write to a channel that mono does not have.
            for (const auto sample : run.out.right)
                ASSERT_EQ (sample, 0.0f);
        }
    }
}

TEST (PingPongDelay, EachEchoIsLowPassedOnceMore)
{
    // A one-pole low-pass of coefficient k turns an impulse into k (1 - k)^n; twice, into
    // k^2 (n + 1) (1 - k)^n. The first echo is read straight from the line, unfiltered.
    constexpr int delaySamples = 400;
    constexpr float feedback = 0.8f;
    // Small enough for a long tail, yet 0.9 ^ 100 is below 0.00003, so a tail has practically died
    // away within the 400 samples before the next echo.
    constexpr float k = 0.1f;
    ImpulseRun run (48000.0, 2, delaySamples, feedback, true, 4 * delaySamples, k);

    EXPECT_FLOAT_EQ (run.out.left[delaySamples], 1.0f);
    // Silence right after the first echo shows that the filter sits in the feedback path: a
    // filtered impulse would still have 0.1 x 0.9 = 0.09 here.
    EXPECT_EQ (run.out.left[delaySamples + 1], 0.0f);

    for (int n = 0; n < 100; ++n)
    {
        // Second echo, one filter pass: it starts at 0.8 x 0.1 = 0.08. The third, after two
        // passes, starts at 0.64 x 0.01 = 0.0064 and rises at first, because n + 1 grows faster
        // than 0.9 ^ n falls.
        const auto second = feedback * k * std::pow (1.0 - k, n);
        const auto third = feedback * feedback * k * k * (n + 1) * std::pow (1.0 - k, n);
        ASSERT_NEAR (run.out.right[(size_t) (2 * delaySamples + n)], second, 1.0e-6) << n;
        ASSERT_NEAR (run.out.left[(size_t) (3 * delaySamples + n)], third, 1.0e-6) << n;
    }
}

TEST (PingPongDelay, SettingsThatReachTheLineAreClamped)
{
    struct Case
    {
        int delay;
        float feedback;
        // The upper limit depends on the sample rate, so rows that hit it carry a marker: 31999
        // samples at 8 kHz, 191999 at 48 kHz.
        int expectedDelay; // -1: line length - 1
        float expectedFeedback;
    };

    // Delay is held to 1..line length - 1, feedback to 0..0.95. Infinity counts as too large and
    // gives 0.95, whereas NaN falls to 0.
    const Case cases[] = {
        { 0, 0.5f, 1, 0.5f },
        { -1000, 0.5f, 1, 0.5f },
        { std::numeric_limits<int>::min(), 0.5f, 1, 0.5f },
        { 1 << 30, 0.5f, -1, 0.5f },
        { std::numeric_limits<int>::max(), 0.5f, -1, 0.5f },
        { 300, 1.0f, 300, 0.95f },
        { 300, 40.0f, 300, 0.95f },
        { 300, kInf, 300, 0.95f },
        { 300, -0.5f, 300, 0.0f },
        { 300, kNaN, 300, 0.0f },
    };

    for (const auto rate : { 8000.0, 48000.0 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, delay " << c.delay << ", feedback " << c.feedback);
            PingPongDelay delay;
            delay.prepare (rate, 1);
            const auto lineLength = delay.getLineLength();
            const auto expectedDelay = c.expectedDelay < 0 ? lineLength - 1 : c.expectedDelay;
            delay.delay = c.delay;
            EXPECT_EQ (delay.getEffectiveDelay(), expectedDelay);

            // Repeats the check with audio, to prove that processing obeys the same limits as the
            // getter. The extra sample makes index 3 x expectedDelay the last one, 900 of 901 for
            // a delay of 300.
            ImpulseRun run (rate, 1, c.delay, c.feedback, false, 3 * expectedDelay + 1);
            EXPECT_FLOAT_EQ (run.out.left[(size_t) expectedDelay], 1.0f);
            // The ratio of echoes reveals the feedback in effect: a request for 40 must show up as
            // 0.95, and then 0.9025 one echo later.
            EXPECT_FLOAT_EQ (run.out.left[(size_t) (2 * expectedDelay)], c.expectedFeedback);
            EXPECT_FLOAT_EQ (run.out.left[(size_t) (3 * expectedDelay)], c.expectedFeedback * c.expectedFeedback);
        }
    }
}

TEST (PingPongDelay, AbsurdSettingsAndSignalsGiveFiniteOutput)
{
    struct Case
    {
        float feedback, coefficient, mix, signal;
    };

    // Four rows spoil the settings, two the signal. At feedback 0.95 a constant input builds up to
    // at most 1 / (1 - 0.95) = 20 times its level, so 1e30 stays near 2e31, inside float range.
    const Case cases[] = {
        { kNaN, kNaN, kNaN, 0.5f }, { 1.0e30f, 1.0e30f, 1.0e30f, 0.5f }, { -1.0e30f, -1.0e30f, -1.0e30f, 0.5f },
        { kInf, kInf, kInf, 0.5f }, { 0.95f, 1.0f, 1.0f, 1.0e30f },      { 0.95f, 0.5f, 1.0f, -1.0e30f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.feedback << " " << c.coefficient << " " << c.mix << " " << c.signal);
        PingPongDelay delay;
        delay.prepare (8000.0, 2);
        // A short delay gives many round trips, about 570 in 4000 samples, so that growth or a
        // stray NaN has time to spread.
        delay.delay = 7;
        delay.feedback = c.feedback;
        delay.lowPassCoefficient = c.coefficient;
        delay.mix = c.mix;

        constexpr int n = 4000;
        Stereo send (n), out (n);
        std::fill (send.left.begin(), send.left.end(), c.signal);
        std::fill (send.right.begin(), send.right.end(), -c.signal);
        delay.process (send.read(), out.write(), 2, 0, n);

        for (int i = 0; i < n; ++i)
            ASSERT_TRUE (std::isfinite (out.left[(size_t) i]) && std::isfinite (out.right[(size_t) i])) << i;
    }
}

//==============================================================================
TEST (PingPongDelay, VoiceDerivesTheSettingsWithTheSpaceMacroAndTheDelayMixMotion)
{
    struct Case
    {
        const char* name;
        // In parameter units, percent and Hz. Space 50 leaves the mix alone, 100 doubles it and 0
        // silences it, so 35% at 100 gives 0.7 and 80% would give 1.6 but is held at 1.
        float mix, space, feedback, filterHz, pingPong;
        // Target 5 is the delay mix: amount 50% at curve 0 scales by 0.5 and turns 0.6 into 0.3.
        // Going down, the curve begins at 1 and the mix stays whole. Target 6 must leave it alone.
        float motionTarget, motionAmount, motionDirection;
        float expectedMix, expectedFeedback;
        bool expectedPingPong;
    };

    // Motion on "Delay Mix", Line, Up at progress 0: the curve is 0, so the scale is 1 - amount.
    const Case cases[] = {
        { "defaults", 35.0f, 50.0f, 40.0f, 4000.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.35f, 0.4f, true },
        { "space 2 doubles the mix", 35.0f, 100.0f, 40.0f, 4000.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.7f, 0.4f, false },
        { "space 2 clamps at 1", 80.0f, 100.0f, 100.0f, 200.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.95f, true },
        { "space 0 silences", 80.0f, 0.0f, 0.0f, 18000.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, true },
        { "motion halves", 60.0f, 50.0f, 40.0f, 4000.0f, 1.0f, 5.0f, 50.0f, 0.0f, 0.3f, 0.4f, true },
        { "motion down keeps", 60.0f, 50.0f, 40.0f, 4000.0f, 1.0f, 5.0f, 100.0f, 1.0f, 0.6f, 0.4f, true },
        { "other target", 60.0f, 50.0f, 40.0f, 4000.0f, 1.0f, 6.0f, 100.0f, 0.0f, 0.6f, 0.4f, true },
        { "absurd", kNaN, 50.0f, 1.0e30f, kNaN, kNaN, 0.0f, 0.0f, 0.0f, 0.0f, 0.95f, false },
    };

    for (const auto rate : kSampleRates)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << c.name);
            DelayVoice v (rate);
            v.values[gv::delayMix] = c.mix;
            v.values[gv::macroSpace] = c.space;
            v.values[gv::delayFeedback] = c.feedback;
            v.values[gv::delayFilterFreq] = c.filterHz;
            v.values[gv::delayPingpong] = c.pingPong;
            v.values[gv::motionTarget] = c.motionTarget;
            v.values[gv::motionShape] = 0.0f;
            v.values[gv::motionDirection] = c.motionDirection;
            v.values[gv::motionAmount] = c.motionAmount;
            v.start();

            // Read straight after the start, before audio is processed, so the motion is still at
            // progress 0.
            const auto& delay = v.voice.getDelay();
            EXPECT_NEAR (delay.mix, c.expectedMix, 1.0e-6f);
            EXPECT_NEAR (delay.feedback, c.expectedFeedback, 1.0e-6f);
            EXPECT_EQ (delay.pingPong, c.expectedPingPong);

            // The one-pole coefficient is 1 - exp(-2 pi f / rate), about 0.41 for 4000 Hz at 48
            // kHz. A NaN frequency is split off because the formula would return NaN, which no
            // tolerance can match; the voice is expected to give 0.
            const auto expectedCoefficient =
                std::isnan (c.filterHz) ? 0.0
                                        : 1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * c.filterHz / rate);
            EXPECT_NEAR (delay.lowPassCoefficient, expectedCoefficient, 1.0e-6);
        }
    }
}

TEST (PingPongDelay, LongDivisionsAtSlowTemposAreClampedToTheLine)
{
    struct Case
    {
        double bpm;
        float division; // 0 "1/1" .. 6 "1/64"
        // A whole note of four beats lasts 240 / bpm seconds, and each further division halves it:
        // 40 BPM gives 6 s, 3 s for "1/2" and 6/64 s for "1/64".
        double seconds; // the note at that tempo
    };

    const Case cases[] = {
        { 120.0, 0.0f, 2.0 }, { 60.0, 0.0f, 4.0 }, { 40.0, 0.0f, 6.0 },
        { 30.0, 0.0f, 8.0 },  { 40.0, 1.0f, 3.0 }, { 40.0, 6.0f, 6.0 / 64.0 },
    };

    for (const auto rate : kSampleRates)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << c.bpm << " BPM, division " << c.division);
            DelayVoice v (rate, c.bpm);
            v.values[gv::delayDivision] = c.division;
            v.start();

            const auto lineLength = v.voice.getDelay().getLineLength();
            // At 60 BPM a whole note fills exactly the four seconds of the line and still loses
            // one sample, since the longest delay is the line length minus 1.
            const auto expected = std::min ((int) std::lround (c.seconds * rate), lineLength - 1);
            EXPECT_EQ (v.voice.getDelay().delay, expected);

            // The engine can also write a time of its own directly.
            v.voice.delaySamples = std::numeric_limits<int>::max();
            // Passes the time just written on to the delay. The field read below must already be
            // limited, not just the delay's effective value.
            v.voice.updateModulation (0.0);
            EXPECT_EQ (v.voice.getDelay().delay, lineLength - 1);
        }
    }
}
