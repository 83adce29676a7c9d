/*
 * Checks a ring modulator that multiplies its input by a sine carrier and blends the product with
 * the input according to mix. Most tests prepare a RingModulator, set phaseIncrement (radians per
 * sample) and mix directly, and run a buffer through it in place with runBlocks. They then measure
 * single frequencies, compare samples or read the carrier phase, which is the state that has to
 * survive from one call to the next. The settings test instead passes gesture values through an
 * EngineVoice and reads the two fields it sets.
 */
#include "support/GestureValues.h"
#include "engine/modules/RingModulator.h"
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
constexpr double kHalfPi = 1.5707963267948966192;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Serves both as the default piece length in runBlocks and as the block size the voice is prepared
// with.
constexpr int kBlock = 512;

/** Amplitude of one frequency in a channel, by a single-bin Fourier sum over all its samples. */
double toneAmplitude (const juce::AudioBuffer<float>& buffer, int channel, double frequency, double rate)
{
    double re = 0.0, im = 0.0;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // Worked out from i each time instead of being accumulated, so rounding errors do not
        // build up over a long buffer.
        const auto angle = kTwoPi * frequency * i / rate;
        re += (double) buffer.getSample (channel, i) * std::cos (angle);
        im -= (double) buffer.getSample (channel, i) * std::sin (angle);
    }

    // Using both sums makes the result independent of the tone's phase. A sine of amplitude 0.8
    // over 48000 samples gives a magnitude of 0.8 x 24000 = 19200, and 2 x 19200 / 48000 = 0.8.
    // This is accurate when the buffer holds whole cycles of its tones; otherwise they leak into
    // each other's results.
    return 2.0 * std::sqrt (re * re + im * im) / buffer.getNumSamples();
}

void runBlocks (RingModulator& ring, juce::AudioBuffer<float>& buffer, int numChannels, int block = kBlock)
{
    // The final block takes what is left: 4000 samples in blocks of 333 make twelve full blocks
    // and one of 4.
    for (int done = 0; done < buffer.getNumSamples(); done += block)
        ring.process (buffer.getArrayOfWritePointers(), numChannels, done,
                      std::min (block, buffer.getNumSamples() - done));
}
} // namespace

//==============================================================================
TEST (RingModulator, ASineTimesTheCarrierGivesTheSumAndDifference)
{
    // sin(f) x sin(g) = (cos(f - g) - cos(f + g)) / 2: the wet part splits into two sidebands of
    // half its level, and the dry part keeps the tone; the carrier itself never appears.
    struct Case
    {
        double rate, tone, carrier;
        float mix;
    };

    // The fourth case puts the carrier above the tone, so the difference is -3500 Hz and is
    // measured at 3500 Hz. The last one places the sidebands at 4999 and 5001 Hz, one bin either
    // side of the dry tone.
    const Case cases[] = {
        { 48000.0, 1000.0, 300.0, 1.0f }, { 44100.0, 440.0, 150.0, 0.6f }, { 96000.0, 3000.0, 1000.0, 0.25f },
        { 48000.0, 200.0, 3700.0, 1.0f }, { 44100.0, 5000.0, 1.0, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz: " << c.tone << " Hz tone, " << c.carrier
                                         << " Hz carrier, mix " << c.mix);
        RingModulator ring;
        ring.prepare (c.rate, 2);
        // Converts Hz to radians per sample: 300 Hz at 48 kHz is about 0.0393.
        ring.phaseIncrement = c.carrier * kTwoPi / c.rate;
        ring.mix = c.mix;

        // One second: every whole frequency falls on a bin.
        juce::AudioBuffer<float> buffer (2, (int) c.rate);
        testsignals::fillSine (buffer, c.tone, c.rate, 0.8f);
        runBlocks (ring, buffer, 2);

        for (int ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE (testing::Message() << "channel " << ch);
            // With mix 0.6 the tone keeps 0.8 x 0.4 = 0.32 and each sideband gets 0.4 x 0.6 =
            // 0.24. The same numbers hold for both channels, because the second carrier's shift
            // changes only the phase of the sidebands, not their amplitude.
            EXPECT_NEAR (toneAmplitude (buffer, ch, c.tone, c.rate), 0.8 * (1.0 - c.mix), 2.0e-3);
            EXPECT_NEAR (toneAmplitude (buffer, ch, std::abs (c.tone - c.carrier), c.rate), 0.4 * c.mix, 2.0e-3);
            EXPECT_NEAR (toneAmplitude (buffer, ch, c.tone + c.carrier, c.rate), 0.4 * c.mix, 2.0e-3);
            EXPECT_LT (toneAmplitude (buffer, ch, c.carrier, c.rate), 2.0e-3);
        }
    }
}

TEST (RingModulator, SecondChannelCarrierRunsAQuarterCycleLater)
{
    // A constant input shows the carrier itself: sin on channel 0, sin shifted by a quarter cycle
    // on channel 1, across block boundaries.
    RingModulator ring;
    ring.prepare (48000.0, 2);
    const auto increment = 220.0 * kTwoPi / 48000.0;
    ring.phaseIncrement = increment;
    ring.mix = 1.0f;

    juce::AudioBuffer<float> buffer (2, 4000);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, buffer.getNumSamples());

    // A block length that does not divide the buffer evenly puts the boundaries at changing points
    // of the carrier cycle, where a phase restart would show.
    runBlocks (ring, buffer, 2, 333);

    auto phase = 0.0;
    auto worst = 0.0;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        worst = std::max (worst, std::abs ((double) buffer.getSample (0, i) - std::sin (phase)));
        worst = std::max (worst, std::abs ((double) buffer.getSample (1, i) - std::sin (phase + kHalfPi)));
        // The reference phase is wrapped after each sample and advanced independently of the
        // modulator, so the comparison covers its wrapping as well.
        phase = std::fmod (phase + increment, kTwoPi);
    }

    EXPECT_LT (worst, 1.0e-5);
    EXPECT_GE (ring.getPhase(), 0.0);
    EXPECT_LE (ring.getPhase(), kTwoPi);
}

TEST (RingModulator, ModulatesOnlyTheChannelsItProcesses)
{
    struct Case
    {
        int prepared, processed;
        bool secondModulated;
    };

    // The second channel changes only when it was both prepared and processed. With one channel
    // prepared and two processed, the extra channel must pass through unchanged.
    const Case cases[] = { { 2, 2, true }, { 2, 1, false }, { 1, 2, false }, { 1, 1, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "prepared " << c.prepared << ", processed " << c.processed);
        RingModulator ring;
        ring.prepare (48000.0, c.prepared);
        ring.phaseIncrement = 300.0 * kTwoPi / 48000.0;
        ring.mix = 1.0f;

        juce::AudioBuffer<float> buffer (2, 48000), original (2, 48000);
        testsignals::fillSine (buffer, 1000.0, 48000.0, 0.8f);
        original.makeCopyOf (buffer);
        runBlocks (ring, buffer, c.processed);

        // At full mix the 1000 Hz tone moves entirely to 700 and 1300 Hz, which proves that
        // channel 0 is modulated in all the cases.
        EXPECT_LT (toneAmplitude (buffer, 0, 1000.0, 48000.0), 2.0e-3);

        // Two positions are added together, so a single sample that modulation happens to leave
        // unchanged does not decide the result. For an untouched channel the sum has to be exactly
        // zero.
        const auto secondDifference = std::abs (buffer.getSample (1, 1000) - original.getSample (1, 1000)) +
                                      std::abs (buffer.getSample (1, 1234) - original.getSample (1, 1234));
        EXPECT_EQ (secondDifference > 0.0f, c.secondModulated);
        EXPECT_NEAR (toneAmplitude (buffer, 1, 1000.0, 48000.0), c.secondModulated ? 0.0 : 0.8, 2.0e-3);
    }
}

TEST (RingModulator, CarrierRunsOnAcrossCallsUntilCleared)
{
    RingModulator whole, split;

    for (auto* ring : { &whole, &split })
    {
        ring->prepare (44100.0, 2);
        ring->phaseIncrement = 777.0 * kTwoPi / 44100.0;
        ring->mix = 0.8f;
    }

    juce::AudioBuffer<float> a (2, 10000), b (2, 10000);
    testsignals::fillNoise (a, 0.7f);
    b.makeCopyOf (a);
    runBlocks (whole, a, 2, 10000);
    // Blocks of 97 split the same noise into 103 full blocks and a last one of 9, which must match
    // the single call on the other buffer.
    runBlocks (split, b, 2, 97);
    EXPECT_LT (testsignals::maxDifference (a, b), 1.0e-6f);
    // The carrier makes 10000 x 777 / 44100 = 176.19 cycles, so the phase left after wrapping is
    // about 0.19 of a cycle, or 1.197 radians. The tolerance leaves room for rounding over 10000
    // steps.
    EXPECT_NEAR (whole.getPhase(), std::fmod (10000.0 * 777.0 * kTwoPi / 44100.0, kTwoPi), 1.0e-6);

    whole.clear();
    EXPECT_EQ (whole.getPhase(), 0.0);
}

//==============================================================================
TEST (RingModulatorSettings, FrequencyAndMixFromTheGesture)
{
    struct Case
    {
        float frequency, mix;
        double expectedFrequency;
        float expectedMix;
    };

    // Frequency is held to 1..4000 Hz, and mix is divided by 100 and held to 0..1. Infinities end
    // at the nearer limit, while NaN has to land on the lower one, giving 1 Hz and mix 0.
    const Case cases[] = {
        { 220.0f, 60.0f, 220.0, 0.6f },     { 1.0f, 0.0f, 1.0, 0.0f },      { 4000.0f, 100.0f, 4000.0, 1.0f },
        { 1.0e30f, 1.0e30f, 4000.0, 1.0f }, { -1.0e30f, -5.0f, 1.0, 0.0f }, { 0.0f, 150.0f, 1.0, 1.0f },
        { kNaN, kNaN, 1.0, 0.0f },          { kInf, -kInf, 4000.0, 0.0f },
    };

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, frequency " << c.frequency << ", mix " << c.mix);
            auto values = quietGesture();
            values[gv::ringmodOn] = 1.0f;
            values[gv::ringmodFreq] = c.frequency;
            values[gv::ringmodMix] = c.mix;

            TransportState transport;
            transport.setSampleRate (rate);
            EngineVoice voice;
            voice.prepare (nullptr, rate, kBlock, 2);
            voice.start (values.data(), transport, -1, transport.samplesOfDivision (1, 0), 1.0f);

            // The tolerance calls for double precision: 220 Hz at 48 kHz is about 0.0288, and
            // rounding that to float could already be off by nearly 1e-9.
            EXPECT_NEAR (voice.getRingModulator().phaseIncrement, c.expectedFrequency * kTwoPi / rate, 1.0e-12);
            EXPECT_FLOAT_EQ (voice.getRingModulator().mix, c.expectedMix);
        }
}

TEST (RingModulator, AbsurdSettingsStayFinite)
{
    // These are written straight into the fields, without the limits a voice applies, so process
    // itself has to cope with them. An increment of 100 is almost 16 cycles per sample, too much
    // for subtracting a single turn to bring the phase back into range.
    for (const auto increment : { (double) kNaN, 1.0e30, -1.0, (double) kInf, 100.0 })
        for (const auto mix : { kNaN, 1.0e30f, -1.0e30f })
        {
            SCOPED_TRACE (testing::Message() << "increment " << increment << ", mix " << mix);
            RingModulator ring;
            ring.prepare (48000.0, 2);
            ring.phaseIncrement = increment;
            ring.mix = mix;

            juce::AudioBuffer<float> buffer (2, 4096);
            testsignals::fillNoise (buffer, 0.9f);
            runBlocks (ring, buffer, 2);

            // A carrier within -1..1 and a blend within 0..1 cannot raise the signal above its
            // input peak, so a mix used without limits would show up here.
            EXPECT_LE (testsignals::peak (buffer), 0.9f);
            // A maximum found by comparisons can pass over a NaN, but a sum of squares cannot.
            EXPECT_TRUE (std::isfinite (testsignals::rms (buffer, 0)));
            // A NaN phase fails this comparison too, so the two bounds also show that the phase is
            // still a number.
            EXPECT_GE (ring.getPhase(), 0.0);
            EXPECT_LE (ring.getPhase(), kTwoPi);
        }
}
