/*
 * Tests the crusher alone and then as an engine voice sets it up. The direct tests configure a
 * BitCrusher and push short signals through it, mostly with crushMono. The settings tests fill a
 * VoiceRig's gesture values, start the voice and read its crushers back or render audio; values
 * must be in place before start(), and a later macro change goes through setMacros and then
 * updateModulation. Expected samples come from one model: scale by 2^(bits - 1) levels, round,
 * scale back, and keep the result for hold samples.
 */
#include "support/GestureValues.h"
#include "engine/modules/BitCrusher.h"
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
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// The largest block a rig's voice is prepared for, and so the largest that render() passes to it.
constexpr int kBlock = 512;

/** A voice without input history and a transport at 120 BPM. */
struct VoiceRig
{
    explicit VoiceRig (double rate)
    {
        // The transport gets its rate before start() asks it for the length of a division in
        // samples.
        transport.setSampleRate (rate);
        voice.prepare (nullptr, rate, kBlock, 2);
    }

    void start() { voice.start (values.data(), transport, -1, transport.samplesOfDivision (1, 0), 1.0f); }

    /** The voice's output for the input (rendered into a silent output). */
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& in)
    {
        juce::AudioBuffer<float> out (in.getNumChannels(), in.getNumSamples());
        // JUCE leaves a new buffer's contents undefined, so it has to be silenced before the voice
        // renders into it.
        out.clear();

        // Longer inputs go through in blocks of at most 512 with a shorter one at the end: 11025
        // samples make 21 full blocks and one of 273.
        for (int done = 0; done < in.getNumSamples(); done += kBlock)
            voice.render (out.getArrayOfWritePointers(), in.getArrayOfReadPointers(), in.getNumChannels(), done,
                          std::min (kBlock, in.getNumSamples() - done));

        return out;
    }

    TransportState transport;
    EngineVoice voice;
    Values values = quietGesture();
};

// The signal is taken by value, crushed in place and returned, so the caller's input stays intact
// for comparison. The crusher is not cleared, so a second call carries on with a hold left
// unfinished by the first.
std::vector<float> crushMono (BitCrusher& crusher, std::vector<float> signal, int block = kBlock)
{
    float* channels[] = { signal.data() };

    // The channel pointer stays at the start of the signal and the offset is passed along. With
    // 1000 samples and a block of 7, the last of 143 calls gets 6 samples.
    for (size_t done = 0; done < signal.size(); done += (size_t) block)
        crusher.process (channels, 1, (int) done, (int) std::min<size_t> ((size_t) block, signal.size() - done));

    return signal;
}
} // namespace

//==============================================================================
TEST (BitCrusher, ConfigureClampsBitsHoldAndMix)
{
    struct Case
    {
        float bits, hold, mix;
        float expectedLevels;
        int expectedHold;
        float expectedMix;
    };

    // Bits are held to 1..16 and give 2^(bits - 1) levels, so 3 bits make 4. Hold is cut to a
    // whole number within 1..50, so 3.9 becomes 3, and mix is held to 0..1. NaN takes the lower
    // end of each range and infinity the upper.
    const Case cases[] = {
        { 8.0f, 4.0f, 1.0f, 128.0f, 4, 1.0f },        { 15.922f, 1.12f, 0.006f, std::exp2 (14.922f), 1, 0.006f },
        { 3.0f, 21.0f, 1.0f, 4.0f, 21, 1.0f },        { 16.0f, 3.9f, 0.25f, 32768.0f, 3, 0.25f },
        { 1.0f, 50.0f, 0.0f, 1.0f, 50, 0.0f },        { 0.0f, 0.0f, -1.0f, 1.0f, 1, 0.0f },
        { 20.0f, 1.0e30f, 2.0f, 32768.0f, 50, 1.0f }, { -1.0e30f, -5.0f, 0.5f, 1.0f, 1, 0.5f },
        { kNaN, kNaN, kNaN, 1.0f, 1, 0.0f },          { kInf, kInf, kInf, 32768.0f, 50, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "bits " << c.bits << ", hold " << c.hold << ", mix " << c.mix);
        BitCrusher crusher;
        crusher.configure (c.bits, c.hold, c.mix);
        EXPECT_FLOAT_EQ (crusher.getLevels(), c.expectedLevels);
        EXPECT_EQ (crusher.getHold(), c.expectedHold);
        EXPECT_FLOAT_EQ (crusher.getMix(), c.expectedMix);
    }
}

TEST (BitCrusher, QuantisesToTheNearestLevelWithHalvesAwayFromZero)
{
    struct Case
    {
        float bits, input, expected;
    };

    // Each value is round(input x levels) / levels. At 8 bits 0.3 x 128 = 38.4 gives 38/128, and
    // half a step gives a whole one, which rounding halves to even would turn into 0. Fractional
    // bits count in full: 4.5 bits make about 11.31 levels, so 0.5 scales to 5.66 and rounds to 6.
    const Case cases[] = {
        { 8.0f, 0.5f / 128.0f, 1.0f / 128.0f },
        { 8.0f, -0.5f / 128.0f, -1.0f / 128.0f },
        { 8.0f, 0.4f / 128.0f, 0.0f },
        { 8.0f, 0.3f, 38.0f / 128.0f },
        { 2.0f, 0.3f, 0.5f },
        { 2.0f, 0.2f, 0.0f },
        { 2.0f, -0.8f, -1.0f },
        { 1.0f, 0.75f, 1.0f },
        { 1.0f, -0.4f, 0.0f },
        { 3.0f, 0.375f, 0.5f },
        { 16.0f, 0.123456f, 4045.0f / 32768.0f },
        { 4.5f, 0.5f, 6.0f / std::exp2 (3.5f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "bits " << c.bits << ", input " << c.input);
        BitCrusher crusher;
        crusher.prepare (1);
        crusher.configure (c.bits, 1.0f, 1.0f);
        EXPECT_FLOAT_EQ (crushMono (crusher, { c.input })[0], c.expected);
    }
}

TEST (BitCrusher, HoldsEachSampleForTheHoldAcrossCalls)
{
    // An input already on the 8-bit grid, so the output is the sample taken every hold samples.
    std::vector<float> input (1000);

    // A ramp from -100/128 to 99/128 that repeats every 200 samples; neighbouring values differ,
    // so a sample taken one place off is noticed.
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (float) ((int) (i % 200) - 100) / 128.0f;

    // Most of these pairs make holds straddle calls. With a hold of 21 and blocks of 64, the hold
    // that begins at sample 63 runs on to sample 83 in the second call, so the counter must
    // survive between calls.
    for (const auto hold : { 1, 4, 21, 50 })
        for (const auto block : { 7, 64, 1000 })
        {
            SCOPED_TRACE (testing::Message() << "hold " << hold << ", block " << block);
            BitCrusher crusher;
            crusher.prepare (1);
            crusher.configure (8.0f, (float) hold, 1.0f);
            const auto output = crushMono (crusher, input, block);

            // Integer division finds the start of the current hold: for sample 45 and a hold of
            // 21, 45 / 21 * 21 = 42. The first mismatch ends the test, as one slip would shift
            // everything after it.
            for (size_t i = 0; i < input.size(); ++i)
                ASSERT_EQ (output[i], input[i / (size_t) hold * (size_t) hold]) << i;
        }
}

TEST (BitCrusher, MixBlendsTheHeldValueWithTheDrySignal)
{
    for (const auto mix : { 0.0f, 0.25f, 0.5f, 1.0f })
    {
        BitCrusher crusher;
        crusher.prepare (1);
        crusher.configure (2.0f, 2.0f, mix);
        // 2 bits: 0.3 quantises to 0.5, and is held over the second sample (0.1).
        const auto output = crushMono (crusher, { 0.3f, 0.1f });
        // The dry part follows the current sample while the crushed part is held. At a mix of 0.25
        // the outputs are 0.125 + 0.225 = 0.35 and then 0.125 + 0.075 = 0.2.
        EXPECT_FLOAT_EQ (output[0], mix * 0.5f + (1.0f - mix) * 0.3f) << mix;
        EXPECT_FLOAT_EQ (output[1], mix * 0.5f + (1.0f - mix) * 0.1f) << mix;
    }
}

TEST (BitCrusher, CrushesOnlyItsChannelsAndClearRestartsTheHold)
{
    struct Case
    {
        int prepared, processed;
        bool secondCrushed;
    };

    // A channel is crushed only if it is both prepared and passed to process(), so a second
    // channel beyond either count keeps its 0.3.
    const Case cases[] = { { 2, 2, true }, { 2, 1, false }, { 1, 2, false } };

    for (const auto& c : cases)
    {
        BitCrusher crusher;
        crusher.prepare (c.prepared);
        crusher.configure (2.0f, 1.0f, 1.0f);
        std::array<float, 2> samples { 0.3f, 0.3f };
        float* channels[] = { &samples[0], &samples[1] };
        crusher.process (channels, c.processed, 0, 1);
        EXPECT_FLOAT_EQ (samples[0], 0.5f);
        EXPECT_FLOAT_EQ (samples[1], c.secondCrushed ? 0.5f : 0.3f) << c.prepared << " " << c.processed;
    }

    BitCrusher crusher;
    crusher.prepare (1);
    // Three samples into a hold of 10, seven are left, so without the clear the next output would
    // still be 0.5. Both 0.5 and 0.25 lie on the 8-bit grid and come through rounding unchanged.
    crusher.configure (8.0f, 10.0f, 1.0f);
    crushMono (crusher, { 0.5f, 0.5f, 0.5f });
    crusher.clear();
    // A clear takes a new sample at once instead of holding the old one for the rest of the hold.
    EXPECT_FLOAT_EQ (crushMono (crusher, { 0.25f })[0], 0.25f);
}

//==============================================================================
TEST (BitCrusherSettings, CrushBitsRateAndMixWithTheCrushMixMotion)
{
    struct Case
    {
        float bits, rate, mix, motionTarget, motionAmount;
        double progress;
        float expectedLevels;
        int expectedHold;
        float expectedMix;
    };

    constexpr float off = motion::targetOff;
    constexpr float crushMix = motion::targetCrushMix;

    // With the motion on, the expected mix is mix x (1 - amount x (1 - progress)): half amount at
    // progress 0 leaves 0.5, and a 50 % mix at full amount and progress 0.5 leaves 0.25. A NaN
    // amount acts as 0. Bits stop at 2 here, not at the 1 that BitCrusher itself accepts, so 1 bit
    // still gives 2 levels.
    const Case cases[] = {
        { 8.0f, 4.0f, 100.0f, off, 50.0f, 0.0, 128.0f, 4, 1.0f },
        { 2.0f, 50.0f, 50.0f, off, 50.0f, 0.0, 2.0f, 50, 0.5f },
        { 16.0f, 1.0f, 0.0f, off, 50.0f, 0.0, 32768.0f, 1, 0.0f },
        { 4.5f, 3.7f, 100.0f, off, 50.0f, 0.0, std::exp2 (3.5f), 3, 1.0f },
        // The Crush Mix motion, Up and Line at full amount: mix x progress.
        { 8.0f, 4.0f, 100.0f, crushMix, 100.0f, 0.0, 128.0f, 4, 0.0f },
        { 8.0f, 4.0f, 100.0f, crushMix, 100.0f, 0.5, 128.0f, 4, 0.5f },
        { 8.0f, 4.0f, 100.0f, crushMix, 100.0f, 1.0, 128.0f, 4, 1.0f },
        { 8.0f, 4.0f, 50.0f, crushMix, 100.0f, 0.5, 128.0f, 4, 0.25f },
        { 8.0f, 4.0f, 100.0f, crushMix, 50.0f, 0.0, 128.0f, 4, 0.5f },
        // Values no parameter gives: held to the parameters' ranges.
        { 1.0f, 0.0f, 150.0f, off, 50.0f, 0.0, 2.0f, 1, 1.0f },
        { 1.0e30f, 1.0e30f, 1.0e30f, crushMix, 1.0e30f, 1.0, 32768.0f, 50, 1.0f },
        { -1.0e30f, -5.0f, -1.0e30f, off, 50.0f, 0.0, 2.0f, 1, 0.0f },
        { kNaN, kNaN, kNaN, off, 50.0f, 0.0, 2.0f, 1, 0.0f },
        { 8.0f, 4.0f, 100.0f, crushMix, kNaN, 0.5, 128.0f, 4, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "bits " << c.bits << ", rate " << c.rate << ", mix " << c.mix << ", target "
                                         << c.motionTarget << ", progress " << c.progress);
        VoiceRig rig (48000.0);
        rig.values[gv::crushOn] = 1.0f;
        rig.values[gv::crushBits] = c.bits;
        rig.values[gv::crushRate] = c.rate;
        rig.values[gv::crushMix] = c.mix;
        rig.values[gv::motionTarget] = c.motionTarget;
        // Shape, direction and amount are set in the rows without a target too, which shows that
        // they have no effect there.
        rig.values[gv::motionShape] = motion::shapeLine;
        rig.values[gv::motionDirection] = motion::directionUp;
        rig.values[gv::motionAmount] = c.motionAmount;
        rig.start();
        // No audio is rendered before the settings are read, so this call alone must bring the
        // crusher to the given progress.
        rig.voice.updateModulation (c.progress);

        const auto& crusher = rig.voice.getCrusher();
        EXPECT_FLOAT_EQ (crusher.getLevels(), c.expectedLevels);
        EXPECT_EQ (crusher.getHold(), c.expectedHold);
        EXPECT_FLOAT_EQ (crusher.getMix(), c.expectedMix);
    }
}

TEST (BitCrusherSettings, DestroyCrusherFollowsTheDestroyMacro)
{
    // Off up to 0.005; above it from 16 bits, a hold of 1 and a mix of the destroy factor down to
    // 3 bits (4 levels), a hold of 21 and a full mix.
    struct Case
    {
        float destroyPercent;
        bool on;
        // This and the two expected values below are read only when on is true; the zeros in the
        // other rows are fillers.
        float expectedBits;
        int expectedHold;
        float expectedMix;
    };

    // With d as the percentage over 100, held to at most 1, bits are 16 - 13d, the hold is the
    // whole part of 1 + 20d, and the mix is d. At 50 % that is 9.5 bits, a hold of 11 and a mix of
    // 0.5. 0.5 % sits exactly on the threshold and stays off.
    const Case cases[] = {
        { 0.0f, false, 0.0f, 0, 0.0f },     { 0.5f, false, 0.0f, 0, 0.0f },   { 0.6f, true, 15.922f, 1, 0.006f },
        { 50.0f, true, 9.5f, 11, 0.5f },    { 100.0f, true, 3.0f, 21, 1.0f }, { 1.0e30f, true, 3.0f, 21, 1.0f },
        { -1.0e30f, false, 0.0f, 0, 0.0f },
    };

    for (const auto& c : cases)
        for (const auto live : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "destroy " << c.destroyPercent << (live ? " (live)" : " (stored)"));
            VoiceRig rig (48000.0);

            // Stored in the gesture, or set live through the macros after a start without it; the
            // flags play no part.
            rig.values[gv::macroDestroy] = live ? 0.0f : c.destroyPercent;
            rig.start();

            if (live)
            {
                // The live macro is a factor, not a percentage, so 50 % is passed as 0.5. The
                // update after it carries the new value to the crusher.
                rig.voice.setMacros (1.0f, 1.0f, c.destroyPercent / 100.0f);
                rig.voice.updateModulation (0.0);
            }

            const auto& destroyCrusher = rig.voice.getDestroyCrusher();

            if (c.on)
            {
                // The tolerance is relative because the level count grows exponentially with the
                // bits: about 0.3 at 15.922 bits, where there are some 31000 levels.
                EXPECT_NEAR (destroyCrusher.getLevels(), std::exp2 (c.expectedBits - 1.0f),
                             destroyCrusher.getLevels() * 1.0e-5f);
                EXPECT_EQ (destroyCrusher.getHold(), c.expectedHold);
                EXPECT_FLOAT_EQ (destroyCrusher.getMix(), c.expectedMix);
            }
            else
            {
                // Never configured: still as constructed.
                EXPECT_FLOAT_EQ (destroyCrusher.getLevels(), 128.0f);
                EXPECT_EQ (destroyCrusher.getHold(), 1);
                EXPECT_FLOAT_EQ (destroyCrusher.getMix(), 1.0f);
            }

            // A gesture with every module off passes the input once the level ramp is done, unless
            // the destroy crusher runs.
            juce::AudioBuffer<float> in (2, 4 * kBlock);
            testsignals::fillSine (in, 440.0, 48000.0, 0.5f);
            const auto out = rig.render (in);
            // Skips 1024 samples, about 21 ms at 48 kHz, so the 8 ms level ramp is well over; the
            // remaining 1024 are compared.
            const auto ramp = 2 * kBlock;
            auto difference = 0.0f;

            for (int ch = 0; ch < 2; ++ch)
                for (int i = ramp; i < in.getNumSamples(); ++i)
                    difference = std::max (difference, std::abs (out.getSample (ch, i) - in.getSample (ch, i)));

            if (c.on)
            {
                // At a destroy of 0.6 % the mix is only 0.006, so the change can be tiny and
                // anything above zero counts.
                EXPECT_GT (difference, 0.0f);
            }
            else
            {
                // Exact equality is meant: once the ramp is over, the samples must come through
                // bit for bit.
                EXPECT_EQ (difference, 0.0f);
            }
        }
}

TEST (BitCrusherSettings, FullDestroyHoldsQuarterStepsFor21Samples)
{
    // The hold is a number of samples, not a time, so the same 21 must apply at each rate.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        VoiceRig rig (rate);
        rig.values[gv::macroDestroy] = 100.0f;
        rig.start();

        juce::AudioBuffer<float> in (2, (int) (0.25 * rate));
        testsignals::fillSine (in, 200.0, rate, 0.9f);
        const auto out = rig.render (in);

        // After the 8 ms level ramp the output is the input sampled every 21 samples (counted
        // from the gesture's first sample) and rounded to quarters.
        const auto settled = (int) (0.01 * rate);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = settled; i < in.getNumSamples(); ++i)
            {
                // Sample 500 belongs to the hold that starts at 500 / 21 * 21 = 483. Counting from
                // the buffer's start works because it is also the gesture's first sample.
                const auto sampled = in.getSample (ch, i / 21 * 21);
                // Full destroy means 3 bits and so 4 levels: a peak of 0.9 scales to 3.6, rounds
                // to 4 and comes out as 1.0, above the input.
                ASSERT_FLOAT_EQ (out.getSample (ch, i), std::round (sampled * 4.0f) / 4.0f) << ch << " " << i;
            }
    }
}
