/*
 * Checks a saturating drive stage at two levels. The DriveShaper tests set its gain, mix and tone
 * fields directly and compare the processed samples with a plain reference loop or with values
 * worked out by hand. The settings test starts an EngineVoice from gesture values and reads the
 * fields of its drive, which covers the mapping from percent to gain and filter coefficient. The
 * tone's low-pass keeps its state from one process call to the next, so the signals are processed
 * in order and clear is what empties it.
 */
#include "support/GestureValues.h"
#include "engine/modules/DriveShaper.h"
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
constexpr double kTwoPi = 6.283185307179586476925;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int kBlock = 512;

/** A plain saturator: tanh with pre-gain and make-up, a one-pole low-pass, a dry/wet mix. */
std::vector<float> referenceDrive (const std::vector<float>& input, double preGain, double makeUp, double mix,
                                   double coefficient)
{
    std::vector<float> output (input.size());
    // The filter starts from silence, as the shaper does after prepare; another start would show
    // in the first samples.
    double state = 0.0;

    for (size_t i = 0; i < input.size(); ++i)
    {
        // The state moves toward the shaped sample by the given fraction. At coefficient 1 it
        // equals that sample, so the low-pass drops out; at 0.5 an input of 1 then 0, with both
        // gains 1, gives about 0.381 and then 0.190.
        state += (std::tanh ((double) input[i] * preGain) * makeUp - state) * coefficient;
        // The dry part is the raw input, which passes neither the tanh nor the low-pass.
        output[i] = (float) ((1.0 - mix) * (double) input[i] + mix * state);
    }

    return output;
}

std::vector<float> sine (double frequency, double rate, float amplitude, int numSamples)
{
    std::vector<float> signal ((size_t) numSamples);

    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = amplitude * (float) std::sin (kTwoPi * frequency * (double) i / rate);

    return signal;
}
} // namespace

//==============================================================================
TEST (DriveShaper, MakeUpGainFollowsItsTable)
{
    struct Case
    {
        float amount, expected;
    };

    // The points lie 0.05 apart up to 0.60 and 0.10 apart above. Amount 0.65 is therefore halfway
    // between 0.60 and 0.70: (0.28622 + 0.27499) / 2 = 0.280605. NaN is treated as amount 0.
    const Case cases[] = {
        // The table's points.
        { 0.0f, 1.0f },
        { 0.05f, 0.92324f },
        { 0.10f, 0.76101f },
        { 0.15f, 0.60963f },
        { 0.20f, 0.50145f },
        { 0.25f, 0.43055f },
        { 0.30f, 0.38433f },
        { 0.35f, 0.35325f },
        { 0.40f, 0.33143f },
        { 0.45f, 0.31544f },
        { 0.50f, 0.3033f },
        { 0.55f, 0.2938f },
        { 0.60f, 0.28622f },
        { 0.70f, 0.27499f },
        { 0.80f, 0.26726f },
        { 0.90f, 0.26178f },
        { 1.0f, 0.25782f },
        // Linear between them.
        { 0.025f, 0.96162f },
        { 0.375f, 0.34234f },
        { 0.65f, 0.280605f },
        { 0.95f, 0.2598f },
        // Outside 0..1: the ends.
        { -1.0f, 1.0f },
        { 2.0f, 0.25782f },
        { kNaN, 1.0f },
        { kInf, 0.25782f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (DriveShaper::makeUpGainFor (c.amount), c.expected, 1.0e-5f) << c.amount;
}

TEST (DriveShaper, MatchesAPlainSaturatorAndMix)
{
    struct Case
    {
        float preGain, makeUp, mix, coefficient, amplitude;
    };

    const Case cases[] = {
        { 1.0f, 1.0f, 1.0f, 1.0f, 0.8f },        // amount 0, mix 100, tone wide open: tanh of the input
        { 1.0f, 1.0f, 1.0f, 0.39f, 0.8f },       // low-passed by the tone
        { 40.0f, 0.25782f, 1.0f, 0.9f, 0.9f },   // full drive
        { 5.7775f, 0.35325f, 0.5f, 0.4f, 0.5f }, // the defaults
        { 12.0f, 0.3f, 0.0f, 0.5f, 0.7f },       // dry
    };

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, pre-gain " << c.preGain << ", mix " << c.mix
                                             << ", coefficient " << c.coefficient);
            DriveShaper drive;
            drive.prepare (rate, 2);
            drive.preGain = c.preGain;
            drive.makeUpGain = c.makeUp;
            drive.mix = c.mix;
            drive.toneCoefficient = c.coefficient;

            const auto input = sine (220.0, rate, c.amplitude, (int) (0.1 * rate));
            // Both channels carry the same input, so one reference serves for both, and a filter
            // state shared between them would show as a difference.
            std::array<std::vector<float>, 2> signal { input, input };
            float* channels[] = { signal[0].data(), signal[1].data() };

            // The last block may be short: 4800 samples at 48 kHz make nine blocks of 512 and one
            // of 192. The reference runs in one go, so a state lost between blocks would show.
            for (int done = 0; done < (int) input.size(); done += kBlock)
                drive.process (channels, 2, done, std::min (kBlock, (int) input.size() - done));

            const auto expected = referenceDrive (input, c.preGain, c.makeUp, c.mix, c.coefficient);
            auto worst = 0.0f;

            for (size_t i = 0; i < input.size(); ++i)
                for (const auto& channel : signal)
                    worst = std::max (worst, std::abs (channel[i] - expected[i]));

            EXPECT_LT (worst, 1.0e-5f);

            // A fully dry mix must return the input exactly, not just within the tolerance: the
            // wet part is multiplied by 0 and the dry part by 1.
            if (c.mix == 0.0f)
            {
                EXPECT_EQ (signal[0], input);
            }
        }
}

TEST (DriveShaper, DrivesOnlyItsChannelsAndClearEmptiesTheTone)
{
    struct Case
    {
        int prepared, processed;
        bool secondDriven;
    };

    // A channel is driven only if it lies within both the prepared count and the count passed to
    // process.
    const Case cases[] = { { 2, 2, true }, { 2, 1, false }, { 1, 2, false } };

    for (const auto& c : cases)
    {
        DriveShaper drive;
        drive.prepare (48000.0, c.prepared);
        // Only the pre-gain is changed. The expected tanh (0.5 * 40) relies on the other fields
        // starting neutral: make-up 1, fully wet and the tone wide open.
        drive.preGain = 40.0f;
        std::array<float, 2> samples { 0.5f, 0.5f };
        float* channels[] = { &samples[0], &samples[1] };
        drive.process (channels, c.processed, 0, 1);
        EXPECT_FLOAT_EQ (samples[0], std::tanh (20.0f));
        EXPECT_FLOAT_EQ (samples[1], c.secondDriven ? std::tanh (20.0f) : 0.5f) << c.prepared << " " << c.processed;
    }

    // The tone's low-pass state carries over between calls until a clear.
    DriveShaper drive;
    drive.prepare (48000.0, 1);
    drive.toneCoefficient = 0.5f;
    float sample = 1.0f;
    float* channel[] = { &sample };
    drive.process (channel, 1, 0, 1);
    EXPECT_FLOAT_EQ (sample, 0.5f * std::tanh (1.0f));
    // Silent input leaves just the decay of the filter: the state halves from 0.5 to 0.25 of tanh
    // (1). After the clear, the same silent input gives exactly 0.
    sample = 0.0f;
    drive.process (channel, 1, 0, 1);
    EXPECT_FLOAT_EQ (sample, 0.25f * std::tanh (1.0f));
    drive.clear();
    sample = 0.0f;
    drive.process (channel, 1, 0, 1);
    EXPECT_EQ (sample, 0.0f);
}

TEST (DriveShaper, AbsurdSettingsStayWithinFullScale)
{
    for (const auto absurd : { kNaN, 1.0e30f, -1.0e30f, kInf, -kInf })
    {
        SCOPED_TRACE (testing::Message() << "setting " << absurd);
        DriveShaper drive;
        drive.prepare (48000.0, 2);
        // All four fields take the absurd value together, so the limits have to hold in
        // combination and not just one at a time.
        drive.preGain = absurd;
        drive.makeUpGain = absurd;
        drive.mix = absurd;
        drive.toneCoefficient = absurd;

        juce::AudioBuffer<float> buffer (2, 4096);
        testsignals::fillNoise (buffer, 0.9f);
        drive.process (buffer.getArrayOfWritePointers(), 2, 0, buffer.getNumSamples());

        EXPECT_LE (testsignals::peak (buffer), 1.0f);
        // One NaN or infinite sample makes a sum of squares non-finite, so a finite rms speaks for
        // the whole channel.
        EXPECT_TRUE (std::isfinite (testsignals::rms (buffer, 0)));
        EXPECT_TRUE (std::isfinite (testsignals::rms (buffer, 1)));
    }
}

//==============================================================================
TEST (DriveShaperSettings, AmountToneAndMixFromTheGesture)
{
    struct Case
    {
        float amount, tone, mix;
        float expectedPreGain, expectedMakeUp, expectedMix;
        double expectedToneHz;
    };

    // With each percentage taken as 0..1, the pre-gain is 1 + 39 * amount squared, so 35 % gives 1
    // + 39 * 0.1225 = 5.7775. The tone is 800 Hz times 2 to the power 4.5 * tone: 50 % gives 2.25
    // octaves, about 3805 Hz. NaN counts as 0 %.
    const Case cases[] = {
        { 35.0f, 50.0f, 100.0f, 5.7775f, 0.35325f, 1.0f, 800.0 * std::exp2 (2.25) },
        // Amount 0: pre-gain 1, make-up 1; tone 0 is 800 Hz.
        { 0.0f, 0.0f, 100.0f, 1.0f, 1.0f, 1.0f, 800.0 },
        // Tone 100 would be 18102 Hz: held at 18 kHz.
        { 100.0f, 100.0f, 50.0f, 40.0f, 0.25782f, 0.5f, 18000.0 },
        { 65.0f, 20.0f, 0.0f, 1.0f + 39.0f * 0.4225f, 0.280605f, 0.0f, 800.0 * std::exp2 (0.9) },
        // Values no parameter gives: held to 0..100 %.
        { 1.0e30f, 1.0e30f, 1.0e30f, 40.0f, 0.25782f, 1.0f, 18000.0 },
        { -1.0e30f, -5.0f, -1.0f, 1.0f, 1.0f, 0.0f, 800.0 },
        { kNaN, kNaN, kNaN, 1.0f, 1.0f, 0.0f, 800.0 },
    };

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message()
                          << rate << " Hz, amount " << c.amount << ", tone " << c.tone << ", mix " << c.mix);
            auto values = quietGesture();
            values[gv::driveOn] = 1.0f;
            values[gv::driveAmount] = c.amount;
            values[gv::driveTone] = c.tone;
            values[gv::driveMix] = c.mix;

            TransportState transport;
            transport.setSampleRate (rate);
            EngineVoice voice;
            // No input history is passed; the drive settings checked here are set by start from
            // the gesture values.
            voice.prepare (nullptr, rate, kBlock, 2);
            voice.start (values.data(), transport, -1, transport.samplesOfDivision (1, 0), 1.0f);

            const auto& drive = voice.getDrive();
            EXPECT_NEAR (drive.preGain, c.expectedPreGain, 1.0e-4f);
            EXPECT_NEAR (drive.makeUpGain, c.expectedMakeUp, 1.0e-5f);
            EXPECT_FLOAT_EQ (drive.mix, c.expectedMix);
            // The coefficient depends on the sample rate as well as on the cutoff: 800 Hz at 48
            // kHz gives 1 - exp (-0.1047), about 0.0994, and a higher rate gives less for the same
            // cutoff.
            EXPECT_NEAR (drive.toneCoefficient, 1.0 - std::exp (-kTwoPi * c.expectedToneHz / rate), 1.0e-6);
        }
}
