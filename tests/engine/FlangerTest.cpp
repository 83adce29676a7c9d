/*
 * Checks the flanger module and the settings a voice derives for it from gesture values. Some
 * tests take settings from a started EngineVoice and copy them into a separate Flanger, others set
 * the fields by hand. That Flanger is prepared first, then given its settings, then run over
 * buffers that it changes in place. Its line and LFO phase live on between process calls, which
 * lets a test split a signal into blocks or park the LFO before an impulse. The results are
 * compared with a delay that keeps its whole history, with exact echo positions, or with bounds
 * that must hold for extreme input.
 */
#include "support/GestureValues.h"
#include "engine/modules/Flanger.h"
#include "engine/EngineVoice.h"
#include "engine/TransportState.h"
#include "support/SignalHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double kTwoPi = 6.283185307179586476925;
constexpr double kHalfPi = 1.5707963267948966192;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Serves both as the block size given to the voice and as the chunk length in runMono, so longer
// signals cross block borders and show whether state carries over.
constexpr int kBlock = 512;

/** The flanger's settings as the voice derives them from a gesture with the flanger on. */
const Flanger& voiceFlanger (EngineVoice& voice, double rate, const Values& values)
{
    // The returned reference comes from the voice, so each caller keeps the voice in the same
    // scope for as long as it reads the settings.
    TransportState transport;
    transport.setSampleRate (rate);
    voice.prepare (nullptr, rate, kBlock, 2);
    voice.start (values.data(), transport, -1, transport.samplesOfDivision (1, 0), 1.0f);
    return voice.getFlanger();
}

/** A plain flanger that reads its sweep from the whole history of what was written, so nothing
    can wrap: what the module must give while its line is long enough. */
std::vector<float> referenceFlanger (const std::vector<float>& input, double increment, float depth, float centre,
                                     float feedback, float mix)
{
    // Holds input plus feedback for each frame. It is in double so that rounding in the reference
    // stays far below the tolerance of the comparison.
    std::vector<double> written (input.size(), 0.0);
    std::vector<float> output (input.size(), 0.0f);
    // Frames before the start read as silence, like a freshly prepared line.
    const auto at = [&written] (long k) { return k < 0 ? 0.0 : written[(size_t) k]; };
    double phase = 0.0;

    for (size_t n = 0; n < input.size(); ++n)
    {
        // With the voice's settings the centre is the depth plus 2, so the delay never drops below
        // about 2 frames. Even the newer of the two frames read below has then been written
        // already.
        const auto d = std::sin (phase) * (double) depth + (double) centre;
        const auto r = (double) n - d;
        const auto i0 = (long) std::floor (r);
        const auto f = r - (double) i0;
        // Blends linearly between the two neighbouring frames. At n = 10 with a delay of 2.25, r
        // is 7.75, so frame 7 counts for 0.25 and frame 8 for 0.75.
        const auto y = (1.0 - f) * at (i0) + f * at (i0 + 1);
        // The read comes before the write, and only the line gets the feedback; the output is a
        // plain crossfade of dry input and delayed signal.
        written[n] = (double) input[n] + y * (double) feedback;
        output[n] = (float) ((1.0 - (double) mix) * (double) input[n] + (double) mix * y);

        phase += increment;

        if (phase > kTwoPi)
            phase -= kTwoPi;
    }

    return output;
}

/** Runs a mono signal through the flanger's channel 0 in blocks. */
std::vector<float> runMono (Flanger& flanger, std::vector<float> signal)
{
    // The signal arrives by value and is processed in place, so the caller's vector stays as it
    // was and can still feed the reference.
    float* channels[] = { signal.data() };

    for (size_t done = 0; done < signal.size(); done += kBlock)
        flanger.process (channels, 1, (int) done, (int) std::min<size_t> (kBlock, signal.size() - done));

    return signal;
}

int peakIndex (const std::vector<float>& signal)
{
    // Compares magnitudes, so a negative peak counts too. The first of several equal peaks wins,
    // and a silent signal gives 0.
    return (int) std::distance (
        signal.begin(),
        std::max_element (signal.begin(), signal.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }));
}
} // namespace

//==============================================================================
TEST (Flanger, LineHoldsTheLongestSweepTheSettingsGive)
{
    // At the largest depth the settings give (the parameter's 15 ms, or anything above clamped to
    // 20 ms), the delay swings up to twice the depth plus 2 frames. The line must hold that, or the
    // read would wrap past the write head and differ from a delay that keeps everything.
    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto depthMs : { 15.0f, 20.0f, 1.0e30f })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, depth " << depthMs << " ms");
            auto values = quietGesture();
            values[gv::flangerOn] = 1.0f;
            // At 3 Hz the half second of noise below covers one and a half LFO cycles, so the
            // delay passes both its longest and its shortest value.
            values[gv::flangerRate] = 3.0f;
            values[gv::flangerDepth] = depthMs;
            // Strong feedback keeps any wrong read circulating, and a mix of 100 leaves no dry
            // signal to hide it.
            values[gv::flangerFeedback] = 90.0f;
            values[gv::flangerMix] = 100.0f;
            EngineVoice voice;
            const auto& settings = voiceFlanger (voice, rate, values);

            // At 48 kHz a depth of 20 ms or more gives 960 frames, so the centre is 962 and the
            // longest delay 1922 frames.
            const auto expectedDepth = std::min (depthMs, 20.0f) * 0.001 * rate;
            EXPECT_NEAR (settings.depth, expectedDepth, 1.0e-3);
            EXPECT_NEAR (settings.centre, expectedDepth + 2.0, 1.0e-3);
            EXPECT_GE (settings.getMaxDelayFrames(), (double) settings.depth + (double) settings.centre);
            // One frame beyond the longest delay is needed because an interpolated read also takes
            // the neighbouring frame.
            EXPECT_LE (settings.getMaxDelayFrames() + 1.0, (double) settings.getLineLength());

            // The voice hands out its flanger as const, so a second one is prepared at the same
            // rate and given the same settings. Stereo is not copied, as only one channel runs.
            Flanger flanger;
            flanger.prepare (rate, 1);
            flanger.depth = settings.depth;
            flanger.centre = settings.centre;
            flanger.phaseIncrement = settings.phaseIncrement;
            flanger.feedback = settings.feedback;
            flanger.mix = settings.mix;

            juce::AudioBuffer<float> noise (1, (int) (0.5 * rate));
            testsignals::fillNoise (noise, 0.5f);
            const std::vector<float> input (noise.getReadPointer (0), noise.getReadPointer (0) + noise.getNumSamples());

            const auto expected = referenceFlanger (input, settings.phaseIncrement, settings.depth, settings.centre,
                                                    settings.feedback, settings.mix);
            const auto output = runMono (flanger, input);

            auto worst = 0.0f;

            for (size_t i = 0; i < output.size(); ++i)
                worst = std::max (worst, std::abs (output[i] - expected[i]));

            // A wrapped read would pick up unrelated noise and miss by far more than this, while
            // rounding stays below it.
            EXPECT_LT (worst, 1.0e-4f);
        }
}

// Parks the LFO at a chosen phase and then sends an impulse, so the position of the echo is the
// delay itself.
TEST (Flanger, DelayFollowsTheLfoOnEachChannel)
{
    // 6 ms at 48 kHz: a depth of 288 frames around a centre of 290, so the delay sweeps 2..578;
    // the second channel's LFO runs a quarter cycle ahead when stereo.
    struct Case
    {
        double phase;
        bool stereo;
        // The number of channels handed to process, which may be 1 although the flanger was
        // prepared for 2.
        int processed;
        int expected0, expected1; // -1: the channel is left alone
    };

    // The delay is 290 + 288 * sin (phase). At phase 0 the first channel gives 290, while the
    // second, a quarter cycle ahead in stereo, gives 578. Without stereo both follow the first.
    const Case cases[] = {
        { 0.0, true, 2, 290, 578 },        { kHalfPi, true, 2, 578, 290 },    { 3.0 * kHalfPi, true, 2, 2, 290 },
        { kHalfPi, false, 2, 578, 578 },   { 3.0 * kHalfPi, false, 2, 2, 2 }, { 0.0, true, 1, 290, -1 },
        { 3.0 * kHalfPi, true, 1, 2, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "phase " << c.phase << ", stereo " << c.stereo << ", channels "
                                         << c.processed);
        auto values = quietGesture();
        values[gv::flangerOn] = 1.0f;
        values[gv::flangerDepth] = 6.0f;
        values[gv::flangerStereo] = c.stereo ? 1.0f : 0.0f;
        EngineVoice voice;
        const auto& settings = voiceFlanger (voice, 48000.0, values);
        // The expected positions are worked out from these two values, so the test stops here if
        // they differ.
        ASSERT_FLOAT_EQ (settings.depth, 288.0f);
        ASSERT_FLOAT_EQ (settings.centre, 290.0f);

        Flanger flanger;
        flanger.prepare (48000.0, 2);
        flanger.depth = settings.depth;
        flanger.centre = settings.centre;
        flanger.stereo = settings.stereo;
        // Without feedback there is a single echo, and with a mix of 1 the dry impulse does not
        // show at frame 0.
        flanger.feedback = 0.0f;
        flanger.mix = 1.0f;

        // Silence until the LFO reaches the phase, then an impulse with the LFO standing still.
        constexpr int steps = 1000;
        std::array<std::vector<float>, 2> signal { std::vector<float> (steps, 0.0f), std::vector<float> (steps, 0.0f) };
        float* channels[] = { signal[0].data(), signal[1].data() };
        // Spreads the phase over 1000 frames, about 0.00157 radians each for a quarter turn. No
        // phase in the table reaches a full turn, so nothing wraps on the way.
        flanger.phaseIncrement = c.phase / steps;
        flanger.process (channels, c.processed, 0, steps);
        flanger.phaseIncrement = 0.0;
        signal[0].assign (steps, 0.0f);
        signal[1].assign (steps, 0.0f);
        signal[0][0] = 1.0f;
        signal[1][0] = 1.0f;
        // The line still holds only silence from the first run, and 1000 frames are enough to
        // bring out the longest delay of 578.
        flanger.process (channels, c.processed, 0, steps);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto expected = ch == 0 ? c.expected0 : c.expected1;

            if (expected < 0)
            {
                // A channel beyond the processed count must keep its impulse untouched at frame 0.
                EXPECT_EQ (signal[(size_t) ch][0], 1.0f);
                EXPECT_EQ (peakIndex (signal[(size_t) ch]), 0);
                continue;
            }

            EXPECT_EQ (peakIndex (signal[(size_t) ch]), expected) << "channel " << ch;
            // The delays are whole frames, so interpolation should leave nearly the full impulse
            // in one frame. The tolerance covers rounding in the summed phase.
            EXPECT_NEAR (signal[(size_t) ch][(size_t) expected], 1.0f, 1.0e-5f) << "channel " << ch;
        }
    }
}

// A depth of 0 fixes the delay at 100 frames, so the echoes of one impulse land at 100, 200, 300
// and 400.
TEST (Flanger, FeedbackRepeatsAndMixBlends)
{
    struct Case
    {
        float feedback, mix;
    };

    const Case cases[] = { { 0.0f, 1.0f }, { 0.5f, 1.0f }, { 0.95f, 0.5f }, { 0.3f, 0.0f }, { 2.0f, 1.0f } };
    constexpr int delay = 100;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "feedback " << c.feedback << ", mix " << c.mix);
        Flanger flanger;
        flanger.prepare (48000.0, 1);
        flanger.depth = 0.0f;
        flanger.centre = (float) delay;
        flanger.feedback = c.feedback;
        flanger.mix = c.mix;

        // The extra frame makes room for the fourth echo at index 400.
        std::vector<float> impulse (4 * delay + 1, 0.0f);
        impulse[0] = 1.0f;
        const auto output = runMono (flanger, impulse);

        // Feedback above its limit is held at 0.95.
        const auto fb = std::min (c.feedback, 0.95f);
        EXPECT_FLOAT_EQ (output[0], 1.0f - c.mix);

        // Each echo is the one before times the feedback: 0.5 gives 1, 0.5, 0.25 and 0.125 before
        // the mix. With no feedback the first echo remains, since 0 to the power 0 is 1.
        for (int k = 1; k <= 4; ++k)
            EXPECT_NEAR (output[(size_t) (k * delay)], c.mix * std::pow (fb, (float) (k - 1)), 1.0e-6f) << k;

        EXPECT_FLOAT_EQ (output[delay / 2], 0.0f);
    }
}

TEST (Flanger, ClearEmptiesTheLineAndRestartsTheLfo)
{
    Flanger flanger;
    flanger.prepare (48000.0, 1);
    flanger.depth = 10.0f;
    flanger.centre = 50.0f;
    flanger.phaseIncrement = 0.01;
    flanger.mix = 1.0f;
    std::vector<float> noise (2000, 0.5f);
    // The output is dropped; the run only fills the line and moves the phase. 2000 steps of 0.01
    // make 20 radians, just over three turns, which leaves a phase of about 1.15.
    runMono (flanger, noise);
    EXPECT_GT (flanger.getPhase(), 0.0);

    flanger.clear();
    EXPECT_EQ (flanger.getPhase(), 0.0);
    // The longest delay here is 60 frames, so 200 frames of silence would bring out whatever the
    // line still held.
    const auto output = runMono (flanger, std::vector<float> (200, 0.0f));
    EXPECT_EQ (*std::max_element (output.begin(), output.end()), 0.0f);
}

//==============================================================================
TEST (FlangerSettings, RateDepthFeedbackMixAndStereoFromTheGesture)
{
    // Pairs raw gesture values with the settings expected from them. Feedback and mix go from
    // percent to a fraction, with feedback held at 0.95, and a stereo value of 0.4 counts as off.
    // NaN ends at the lower bound of each range, while an infinity ends at the bound on its own
    // side.
    struct Case
    {
        float rate, depth, feedback, mix, stereo;
        double expectedRate, expectedDepthMs;
        float expectedFeedback, expectedMix;
        bool expectedStereo;
    };

    const Case cases[] = {
        { 0.25f, 6.0f, 30.0f, 50.0f, 1.0f, 0.25, 6.0, 0.3f, 0.5f, true },
        { 10.0f, 15.0f, 100.0f, 100.0f, 0.0f, 10.0, 15.0, 0.95f, 1.0f, false },
        { 0.02f, 0.5f, 0.0f, 0.0f, 0.4f, 0.02, 0.5, 0.0f, 0.0f, false },
        // Beyond the parameters: held to the flanger's ranges.
        { 1.0e30f, 1.0e30f, 1.0e30f, 1.0e30f, 1.0e30f, 10.0, 20.0, 0.95f, 1.0f, true },
        { -1.0e30f, -3.0f, -5.0f, -1.0f, -1.0f, 0.02, 0.1, 0.0f, 0.0f, false },
        { kNaN, kNaN, kNaN, kNaN, kNaN, 0.02, 0.1, 0.0f, 0.0f, false },
        { kInf, -kInf, kInf, kInf, kInf, 10.0, 0.1, 0.95f, 1.0f, true },
    };

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, rate " << c.rate << ", depth " << c.depth);
            auto values = quietGesture();
            values[gv::flangerOn] = 1.0f;
            values[gv::flangerRate] = c.rate;
            values[gv::flangerDepth] = c.depth;
            values[gv::flangerFeedback] = c.feedback;
            values[gv::flangerMix] = c.mix;
            values[gv::flangerStereo] = c.stereo;
            EngineVoice voice;
            const auto& flanger = voiceFlanger (voice, rate, values);

            // The increment is in radians per frame: 0.25 Hz at 48 kHz gives about 3.27e-5.
            EXPECT_NEAR (flanger.phaseIncrement, c.expectedRate * kTwoPi / rate, 1.0e-12);
            const auto depthFrames = c.expectedDepthMs * 0.001 * rate;
            EXPECT_NEAR (flanger.depth, depthFrames, 1.0e-3);
            EXPECT_NEAR (flanger.centre, depthFrames + 2.0, 1.0e-3);
            EXPECT_FLOAT_EQ (flanger.feedback, c.expectedFeedback);
            EXPECT_FLOAT_EQ (flanger.mix, c.expectedMix);
            EXPECT_EQ (flanger.stereo, c.expectedStereo);
        }
}

TEST (Flanger, AbsurdSettingsKeepTheReadInsideTheLine)
{
    // Set on the module directly, past anything the voice gives: the delay is still held to the
    // line and the output stays finite.
    struct Case
    {
        float depth, centre;
        double increment;
        float feedback, mix;
    };

    // Covers huge, NaN, negative and infinite values, and finally a finite depth far beyond the
    // line around a tiny centre, which pulls the delay past both ends.
    const Case cases[] = {
        { 1.0e30f, 1.0e30f, 1.0e30, 1.0e30f, 1.0e30f },
        { kNaN, kNaN, (double) kNaN, kNaN, kNaN },
        { -1.0e30f, -1.0e30f, -1.0, -1.0f, -1.0f },
        { kInf, -kInf, (double) kInf, -kInf, kInf },
        { 1.0e6f, 0.5f, 3.0, 0.9f, 1.0f },
    };

    for (const auto rate : { 44100.0, 192000.0 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, depth " << c.depth << ", centre " << c.centre);
            Flanger flanger;
            flanger.prepare (rate, 2);
            flanger.depth = c.depth;
            flanger.centre = c.centre;
            flanger.phaseIncrement = c.increment;
            flanger.feedback = c.feedback;
            flanger.mix = c.mix;

            juce::AudioBuffer<float> buffer (2, (int) (0.25 * rate));
            testsignals::fillNoise (buffer, 0.9f);
            flanger.process (buffer.getArrayOfWritePointers(), 2, 0, buffer.getNumSamples());

            // With feedback held at 0.95, input that stays within 0.9 can build up to at most 0.9
            // / (1 - 0.95) = 18.
            EXPECT_LT (testsignals::peak (buffer), 20.0f);
            // The RMS takes in every sample, so one NaN or infinity anywhere in the channel shows
            // up here.
            EXPECT_TRUE (std::isfinite (testsignals::rms (buffer, 0)));
            EXPECT_TRUE (std::isfinite (testsignals::rms (buffer, 1)));
            // The phase has to stay within one turn even for a negative, NaN or enormous
            // increment.
            EXPECT_GE (flanger.getPhase(), 0.0);
            EXPECT_LE (flanger.getPhase(), kTwoPi);
        }
}
