/*
 * Checks a reverb send that adds a wet signal times a level into an output, first on its own and
 * then inside a voice. The direct tests prepare a ReverbSend, set its reverb parameters and level,
 * and feed it through runSend in short pieces, so the reverb's state has to carry over from call
 * to call. The voice tests change a gesture array held by ReverbVoice, call start, and then read
 * the resulting parameters or render audio. Where exact audio is expected, it comes from a
 * juce::Reverb given the same parameters and run in one go.
 */
#include "engine/modules/ReverbSend.h"

#include "engine/EngineVoice.h"
#include "engine/TransportState.h"
#include "support/SignalHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double kSampleRates[] = { 44100.0, 48000.0, 96000.0 };
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

/** A voice whose gesture has only the reverb on. */
struct ReverbVoice
{
    explicit ReverbVoice (double rate)
    {
        transport.setSampleRate (rate);
        voice.prepare (nullptr, rate, 512, 2);

        for (size_t i = 0; i < values.size(); ++i)
            values[i] = gestureParamTable[i].defaultValue;

        // This has to follow the defaults, which would otherwise overwrite the zeros written here.
        for (const auto index : EngineVoice::kModuleSwitches)
            values[(size_t) index] = 0.0f;

        // Written last, so the reverb is on whatever the two loops above left in its slot.
        values[gv::reverbOn] = 1.0f;
    }

    // The values are handed to the voice here, so tests change them between construction and this
    // call.
    void start() { voice.start (values.data(), transport, -1, transport.samplesOfDivision (1, 0), 1.0f); }

    TransportState transport;
    EngineVoice voice;
    std::array<float, kNumGestureValues> values {};
};

/** Runs n samples of send through a ReverbSend in pieces of 100, adding into out. */
void runSend (ReverbSend& send, const juce::AudioBuffer<float>& in, juce::AudioBuffer<float>& out, int numChannels)
{
    constexpr int piece = 100;
    std::vector<float> left (piece), right (piece);

    for (int done = 0; done < in.getNumSamples(); done += piece)
    {
        // The last piece may be shorter: 22050 samples make 220 pieces of 100 and one of 50. The
        // scratch vectors hold one piece, so n must not exceed their size.
        const auto n = std::min (piece, in.getNumSamples() - done);
        // The channel pointers stay at the start of the buffers and done is passed as the offset.
        send.process (in.getArrayOfReadPointers(), out.getArrayOfWritePointers(), numChannels, done, n, left.data(),
                      right.data());
    }
}
} // namespace

//==============================================================================
TEST (ReverbSend, AddsTheFrameworkReverbsWetSignalTimesTheSendLevel)
{
    struct Case
    {
        int channels;
        float sendLevel;
        float roomSize, damping;
    };

    // The last case sends one channel, which is compared with the framework's mono path instead of
    // its stereo path.
    const Case cases[] = { { 2, 0.5f, 0.8f, 0.2f }, { 2, 1.0f, 0.3f, 0.9f }, { 1, 0.7f, 0.6f, 0.5f } };

    for (const auto rate : kSampleRates)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, " << c.channels << " channels, level " << c.sendLevel);
            const auto n = (int) (0.5 * rate);
            juce::AudioBuffer<float> in (2, n), out (2, n), expected (2, n);
            testsignals::fillNoise (in, 0.5f);
            in.clear ((int) (0.1 * rate), n - (int) (0.1 * rate)); // a burst, then its reverberation
            testsignals::fillSine (out, 330.0, rate, 0.25f);       // what the output already holds
            // Copied before the send runs, so both buffers start from the same sine. A send that
            // overwrote the output instead of adding to it would lose that sine and fail the
            // comparison.
            expected.makeCopyOf (out);

            ReverbSend send;
            send.prepare (rate);
            send.reverb.setParameters (ReverbSend::sendParameters (c.roomSize, c.damping));
            send.sendLevel = c.sendLevel;
            runSend (send, in, out, c.channels);

            // The plain framework reverb, fully wet, in one go.
            juce::Reverb reference;
            // The parameters come before the sample rate on purpose: juce::Reverb ramps its gains
            // towards new settings, and setSampleRate makes those ramps jump to their targets. The
            // reference is therefore fully wet, with no dry part, from its first sample.
            reference.setParameters (ReverbSend::sendParameters (c.roomSize, c.damping));
            reference.setSampleRate (rate);
            juce::AudioBuffer<float> wet;
            wet.makeCopyOf (in);

            if (c.channels == 1)
                reference.processMono (wet.getWritePointer (0), n);
            else
                reference.processStereo (wet.getWritePointer (0), wet.getWritePointer (1), n);

            // Only the processed channels gain a wet part, so in the mono case channel 1 of
            // expected remains the plain sine.
            for (int ch = 0; ch < c.channels; ++ch)
                expected.addFrom (ch, 0, wet, ch, 0, n, c.sendLevel);

            EXPECT_LT (testsignals::maxDifference (out, expected), 1.0e-6f);

            // The tail after the burst is there and carries no dry signal.
            EXPECT_GT (testsignals::rms (wet, 0, (int) (0.2 * rate), (int) (0.1 * rate)), 0.01f);

            // A mono send leaves the second channel alone.
            if (c.channels == 1)
            {
                // Exact equality, stricter than the tolerance used above, because an untouched
                // channel has no rounding to allow for.
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (out.getSample (1, i), expected.getSample (1, i)) << i;
            }
        }
    }
}

TEST (ReverbSend, SendLevelZeroAddsNothingButTheReverbStillRuns)
{
    constexpr double rate = 48000.0;
    const auto n = (int) (0.3 * rate);
    juce::AudioBuffer<float> burst (2, n), silence (2, n), out (2, n);
    testsignals::fillNoise (burst, 0.5f);
    silence.clear();
    out.clear();

    ReverbSend send;
    send.prepare (rate);
    send.reverb.setParameters (ReverbSend::sendParameters (0.8f, 0.3f));
    send.sendLevel = 0.0f;
    runSend (send, burst, out, 2);
    EXPECT_EQ (testsignals::peak (out), 0.0f);

    // Raised afterwards, the level lets out the reverberation of what was sent meanwhile.
    send.sendLevel = 1.0f;
    // The input is now silent and out is still all zero, so anything measured below comes from
    // what the reverb stored while its level was zero. A send that skipped the reverb at level
    // zero would stay silent here.
    runSend (send, silence, out, 2);
    EXPECT_GT (testsignals::rms (out, 0, 0, (int) (0.05 * rate)), 0.01f);
}

TEST (ReverbSend, VoiceSetsWetOnlyParametersAndTheSendLevelWithSpace)
{
    struct Case
    {
        const char* name;
        float size, damp, mix, space;
        float expectedRoom, expectedDamping, expectedLevel;
    };

    // Room and damping are size and damp divided by 100; the level is mix / 100 times space / 50,
    // with results held to 0..1. Mix 35 at space 100 gives 0.35 x 2 = 0.7, while mix 80 gives 1.6
    // and ends at 1. NaN has to come out as 0 rather than spread into the reverb.
    const Case cases[] = {
        { "defaults", 50.0f, 50.0f, 30.0f, 50.0f, 0.5f, 0.5f, 0.3f },
        { "mix 80 at space 2 clamps at 1", 90.0f, 10.0f, 80.0f, 100.0f, 0.9f, 0.1f, 1.0f },
        { "space 2 doubles", 20.0f, 70.0f, 35.0f, 100.0f, 0.2f, 0.7f, 0.7f },
        { "space 0", 20.0f, 70.0f, 80.0f, 0.0f, 0.2f, 0.7f, 0.0f },
        { "out of range", 150.0f, -20.0f, 1.0e30f, 50.0f, 1.0f, 0.0f, 1.0f },
        { "not a number", kNaN, kNaN, kNaN, 50.0f, 0.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ReverbVoice v (48000.0);
        v.values[gv::reverbSize] = c.size;
        v.values[gv::reverbDamp] = c.damp;
        v.values[gv::reverbMix] = c.mix;
        v.values[gv::macroSpace] = c.space;
        v.start();

        // Bound as a reference, so the last check of the loop sees the level after the voice has
        // updated it.
        const auto& send = v.voice.getReverb();
        const auto& p = send.reverb.getParameters();
        EXPECT_NEAR (p.roomSize, c.expectedRoom, 1.0e-6f);
        EXPECT_NEAR (p.damping, c.expectedDamping, 1.0e-6f);
        // The reverb stays fully wet in all the cases, whatever the mix, since the amount is
        // carried by sendLevel alone.
        EXPECT_EQ (p.wetLevel, 1.0f);
        EXPECT_EQ (p.dryLevel, 0.0f);
        EXPECT_EQ (p.width, 1.0f);
        EXPECT_EQ (p.freezeMode, 0.0f);
        EXPECT_NEAR (send.sendLevel, c.expectedLevel, 1.0e-6f);

        // The live Space macro reaches the send level at the next sub-block.
        v.voice.setMacros (1.0f, 0.0f, 0.0f);
        v.voice.updateModulation (0.0);
        // A Space factor of zero cancels any finite mix, so the result is exactly zero even where
        // the level was 1 before.
        EXPECT_EQ (send.sendLevel, 0.0f);
    }
}

TEST (ReverbSend, VoiceReverbCarriesNoDrySignalFromItsFirstSample)
{
    // A constant signal sent into a freshly prepared reverb: the wet output starts at the comb
    // filters' shortest delay, so the first samples stay silent (no dry signal leaking in while
    // the reverb's gains settle).
    for (const auto rate : kSampleRates)
    {
        SCOPED_TRACE (rate);
        ReverbVoice v (rate);
        v.values[gv::reverbMix] = 100.0f;
        v.values[gv::stutterSmoothing] = 1.0f;
        v.start();

        // Short enough to end before the first comb output at all three rates: the shortest line
        // is 1116 samples at 44.1 kHz and grows with the rate, to about 2429 at 96 kHz.
        constexpr int n = 512;
        juce::AudioBuffer<float> in (2, n), out (2, n);
        in.clear();
        out.clear();

        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (in.getWritePointer (ch), 0.5f, n);

        juce::AudioBuffer<float> dryOnly (2, n);
        dryOnly.clear();
        // The direct sound and the tail go into separate buffers, so a dry leak in the tail cannot
        // hide under the direct sound.
        v.voice.renderBlend (dryOnly.getArrayOfWritePointers(), in.getArrayOfReadPointers(), 2, 0, n);
        v.voice.addTail (out.getArrayOfWritePointers(), 2, 0, n);

        // The comb filters' shortest line is 1116 samples at 44.1 kHz: nothing before it.
        EXPECT_EQ (testsignals::peak (out, 0, n), 0.0f);
        // Shows that the voice really passed the 0.5 input; without this, a voice that rendered
        // nothing would also satisfy the silence check.
        EXPECT_GT (testsignals::peak (dryOnly, 0, n), 0.4f);
    }
}

TEST (ReverbSend, AbsurdSignalsGiveFiniteOutput)
{
    for (const auto signal : { 1.0e30f, -1.0e30f })
    {
        SCOPED_TRACE (signal);
        constexpr double rate = 48000.0;
        const auto n = (int) (0.5 * rate);
        juce::AudioBuffer<float> in (2, n), out (2, n);
        out.clear();

        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (in.getWritePointer (ch), signal, n);

        ReverbSend send;
        send.prepare (rate);
        // Room size 1 gives the comb filters their strongest feedback and damping 0 takes the
        // least away, so the constant input builds up as far as it can.
        send.reverb.setParameters (ReverbSend::sendParameters (1.0f, 0.0f));
        send.sendLevel = 1.0f;
        runSend (send, in, out, 2);

        // An infinity or NaN inside the feedback lines would keep circulating, so the whole output
        // is scanned. ASSERT stops at the first bad sample instead of reporting thousands.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i))) << ch << " " << i;
    }
}
