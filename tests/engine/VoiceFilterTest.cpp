/*
 * Tests of the voice's filter at three levels: the bare filter, the filter settings a voice
 * derives from a gesture, and the whole tone chain fed extreme values. The filter tests push
 * sines, impulses or silence through process and compare the result with fixed dB bounds, a
 * formula for the analogue prototype, or the smoothed cutoff. The gesture tests go through
 * VoiceRig: the value array is filled first, start hands it to the voice, and then either
 * updateModulation or render drives the progress. Loops over sample rates build a new filter or
 * rig per case, so no filter memory carries over from one case to the next.
 */
#include "support/GestureValues.h"
#include "engine/modules/VoiceFilter.h"
#include "engine/EngineVoice.h"
#include "engine/TransportState.h"
#include "support/SignalHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace
{
constexpr double kSampleRates[] = { 44100.0, 48000.0, 96000.0 };
constexpr double kPi = 3.14159265358979323846;
constexpr int kBlock = 512;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

/** The default gesture with every module off. */

/** A voice without input history (it works on the live input) and a transport at 120 BPM. */
struct VoiceRig
{
    // The transport needs its rate before start, which asks it for the length of a division in
    // samples. The null pointer is the absent input history, and kBlock is the block size that
    // render keeps to.
    explicit VoiceRig (double rate)
    {
        transport.setSampleRate (rate);
        voice.prepare (nullptr, rate, kBlock, 2);
    }

    // A length of -1 gives a gesture of "Hold" length, without an end. The tests that need a sweep
    // to run its course pass a positive length. Values must be set before this call, since the
    // array is handed over here.
    void start (juce::int64 lengthSamples = -1)
    {
        voice.start (values.data(), transport, lengthSamples, transport.samplesOfDivision (1, 0), 1.0f);
    }

    /** Renders the buffer in place through the voice (out starts silent, in is the buffer). */
    void render (juce::AudioBuffer<float>& buffer)
    {
        // The input has to be copied before the clear, because the same buffer then serves as the
        // output.
        juce::AudioBuffer<float> in (buffer);
        buffer.clear();

        // The voice was prepared for kBlock samples, so longer buffers go through in pieces and
        // std::min shortens the last one. At 48000 samples that is 93 full blocks and one of 384.
        for (int done = 0; done < buffer.getNumSamples(); done += kBlock)
            voice.render (buffer.getArrayOfWritePointers(), in.getArrayOfReadPointers(), buffer.getNumChannels(), done,
                          std::min (kBlock, buffer.getNumSamples() - done));
    }

    TransportState transport;
    EngineVoice voice;
    Values values = quietGesture();
};

/** Runs a sine through a filter at a fixed cutoff and returns the gain in dB on the settled
    second half, over whole cycles of the tone. */
double toneGainDb (VoiceFilter& filter, double rate, double frequency)
{
    const auto numSamples = (int) rate;
    juce::AudioBuffer<float> buffer (1, numSamples);
    testsignals::fillSine (buffer, frequency, rate, 0.5f);

    for (int done = 0; done < numSamples; done += kBlock)
        filter.process (buffer.getArrayOfWritePointers(), 1, done, std::min (kBlock, numSamples - done), 0.0, 0.0);

    // RMS over a broken cycle would depend on the phase, so the window is cut to whole cycles and
    // counted back from the end of the buffer. For 250 Hz at 48 kHz a period is 192 samples, and
    // 125 of them fill the second half of 24000 samples. The first half gives the filter time to
    // settle.
    const auto period = rate / frequency;
    const auto cycles = std::floor ((numSamples / 2) / period);
    const auto count = (int) std::round (cycles * period);
    const auto rmsOut = testsignals::rms (buffer, 0, numSamples - count, count);
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt (2), about 0.354, so an unchanged tone
    // reads 0 dB.
    return 20.0 * std::log10 ((double) rmsOut / (0.5 / std::sqrt (2.0)));
}

/** The analogue state-variable prototype through the bilinear transform: the digital filter's
    exact magnitude at a frequency, in dB. */
double prototypeGainDb (int type, double cutoff, double resonance, double frequency, double rate)
{
    const auto k = 2.0 - 1.9 * resonance;
    // Both frequencies are warped by the tangent, as the bilinear transform does, and w is their
    // ratio. For a 12 kHz tone over a 5 kHz cutoff at 44.1 kHz it is about 3.09 rather than 2.4,
    // so leaving out the warping would miss the measured gain by far more than the tolerance.
    const auto w = std::tan (kPi * frequency / rate) / std::tan (kPi * cutoff / rate);
    const std::complex<double> s (0.0, w);
    const auto denominator = s * s + k * s + 1.0;
    // Any type other than low-pass and high-pass falls through to the band-pass formula.
    const auto response = type == VoiceFilter::lowPass    ? 1.0 / denominator
                          : type == VoiceFilter::highPass ? s * s / denominator
                                                          : s / denominator;
    return 20.0 * std::log10 (std::abs (response));
}

// The settings are written after prepare and before any sample is processed, so the first sample
// starts directly at this cutoff instead of gliding towards it.
VoiceFilter makeFilter (double rate, int type, float cutoff, float resonance, float sweep = 0.0f)
{
    VoiceFilter filter;
    filter.prepare (rate, 2);
    filter.type = type;
    filter.cutoff = cutoff;
    filter.resonance = resonance;
    filter.sweep = sweep;
    return filter;
}
} // namespace

//==============================================================================
TEST (VoiceFilter, PassesItsBandAndAttenuatesOutsideIt)
{
    struct Case
    {
        int type;
        float resonance;
        double toneHz;
        double minDb, maxDb; // around a cutoff of 1 kHz
    };

    // The bounds follow from the second-order slope. With k = 2 the low-pass gain is 1 / (1 + w *
    // w): about -0.5 dB at a quarter of the cutoff, -14 dB at twice and -24.6 dB at four times.
    // The last row uses a type outside the named ones and expects it to act as a band-pass.
    const Case cases[] = {
        { VoiceFilter::lowPass, 0.0f, 250.0, -1.0, 0.0 },       { VoiceFilter::lowPass, 0.0f, 2000.0, -100.0, -12.0 },
        { VoiceFilter::lowPass, 0.0f, 4000.0, -100.0, -24.0 },  { VoiceFilter::highPass, 0.0f, 4000.0, -1.0, 0.0 },
        { VoiceFilter::highPass, 0.0f, 500.0, -100.0, -12.0 },  { VoiceFilter::highPass, 0.0f, 250.0, -100.0, -24.0 },
        { VoiceFilter::bandPass, 0.8f, 1000.0, 6.0, 7.0 },      { VoiceFilter::bandPass, 0.8f, 250.0, -100.0, -11.0 },
        { VoiceFilter::bandPass, 0.8f, 4000.0, -100.0, -11.0 }, { 7, 0.8f, 4000.0, -100.0, -11.0 },
    };

    for (const auto rate : kSampleRates)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, type " << c.type << ", tone " << c.toneHz);
            auto filter = makeFilter (rate, c.type, 1000.0f, c.resonance);
            const auto gain = toneGainDb (filter, rate, c.toneHz);
            EXPECT_GE (gain, c.minDb);
            EXPECT_LE (gain, c.maxDb);
        }
}

TEST (VoiceFilter, ResponseMatchesTheBilinearPrototype)
{
    struct Case
    {
        int type;
        float cutoff, resonance;
        double toneHz;
    };

    const Case cases[] = {
        { VoiceFilter::lowPass, 1000.0f, 0.3f, 700.0 },   { VoiceFilter::lowPass, 500.0f, 0.9f, 500.0 },
        { VoiceFilter::lowPass, 5000.0f, 0.5f, 12000.0 }, { VoiceFilter::highPass, 1000.0f, 0.3f, 1500.0 },
        { VoiceFilter::highPass, 3000.0f, 1.0f, 3000.0 }, { VoiceFilter::bandPass, 2000.0f, 0.5f, 600.0 },
        { VoiceFilter::bandPass, 200.0f, 0.0f, 3000.0 },
    };

    for (const auto rate : kSampleRates)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message()
                          << rate << " Hz, type " << c.type << ", cutoff " << c.cutoff << ", tone " << c.toneHz);
            auto filter = makeFilter (rate, c.type, c.cutoff, c.resonance);
            EXPECT_NEAR (toneGainDb (filter, rate, c.toneHz),
                         prototypeGainDb (c.type, c.cutoff, c.resonance, c.toneHz, rate), 0.1);
        }
}

TEST (VoiceFilter, FullResonanceRingsAtTenTimesAndDecays)
{
    // Resonance 1 leaves a damping of 0.1: a gain of 1 / 0.1 (+20 dB) at the cutoff, still stable.
    for (const auto rate : kSampleRates)
        for (const auto cutoff : { 20.0f, 1000.0f, (float) (0.45 * rate) })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, cutoff " << cutoff);

            // The ringing builds up over a few time constants, so the level is measured where it
            // settles within the measurement.
            if (cutoff == 1000.0f)
            {
                auto ringing = makeFilter (rate, VoiceFilter::bandPass, cutoff, 1.0f);
                EXPECT_NEAR (toneGainDb (ringing, rate, cutoff), 20.0, 0.2);
            }

            // An impulse excites the ringing, with opposite signs so that the two channels carry
            // different signals. At 20 Hz the decay is slowest, with a time constant of 2 / (0.1 *
            // 2 * pi * 20), about 0.16 s. The last tenth of the two seconds thus begins some 12
            // time constants in, well under the 1e-4 limit.
            for (const auto type : { VoiceFilter::lowPass, VoiceFilter::highPass, VoiceFilter::bandPass })
            {
                auto filter = makeFilter (rate, type, cutoff, 1.0f);
                juce::AudioBuffer<float> buffer (2, (int) (2.0 * rate));
                buffer.clear();
                buffer.setSample (0, 0, 1.0f);
                buffer.setSample (1, 0, -1.0f);
                filter.process (buffer.getArrayOfWritePointers(), 2, 0, buffer.getNumSamples(), 0.0, 0.0);

                EXPECT_LT (testsignals::peak (buffer), 2.0f);
                EXPECT_LT (testsignals::peak (buffer, buffer.getNumSamples() - (int) (0.1 * rate)), 1.0e-4f);
            }
        }
}

TEST (VoiceFilter, SweptCutoffIsLimitedTo20HzAndJustBelowNyquist)
{
    struct Case
    {
        double rate;
        float cutoff, sweep;
        double progress;
        float expected;
    };

    // The expected value is cutoff * 2 ^ (sweep * progress), held between 20 Hz and 0.45 of the
    // sample rate: 19845 Hz at 44.1 kHz and 21600 Hz at 48 kHz. Inputs that make the product not a
    // number end at the lower limit, as in the last row, where an infinite sweep is multiplied by
    // a progress of 0.
    const Case cases[] = {
        { 44100.0, 18000.0f, 1.0f, 1.0, 19845.0f }, // 36 kHz at the end
        { 48000.0, 40.0f, -4.0f, 1.0, 20.0f },      // 2.5 Hz at the end
        { 48000.0, 1000.0f, 2.0f, 0.5, 2000.0f },     { 96000.0, 1000.0f, -1.0f, 1.0, 500.0f },
        { 48000.0, 1000.0f, 2.0f, 7.0, 4000.0f },  // progress clamped to 1
        { 48000.0, 1000.0f, 2.0f, -3.0, 1000.0f }, // and to 0
        { 48000.0, kNaN, 0.0f, 0.0, 20.0f },          { 48000.0, 1.0e30f, 0.0f, 0.0, 21600.0f },
        { 48000.0, -5.0f, 2.0f, 1.0, 20.0f },         { 48000.0, 1000.0f, kNaN, 0.5, 20.0f },
        { 48000.0, 1000.0f, 1.0e30f, 1.0, 21600.0f }, { 48000.0, kInf, -kInf, 0.0, 20.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, cutoff " << c.cutoff << ", sweep " << c.sweep
                                         << ", progress " << c.progress);
        auto filter = makeFilter (c.rate, VoiceFilter::lowPass, c.cutoff, 0.3f, c.sweep);
        std::vector<float> samples (1, 0.25f);
        float* channels[] = { samples.data() };

        // After a clear the first sample takes the target cutoff directly.
        filter.process (channels, 1, 0, 1, c.progress, 0.0);
        EXPECT_NEAR (filter.getSmoothedCutoff(), c.expected, c.expected * 1.0e-5f);
        EXPECT_TRUE (std::isfinite (samples[0]));
    }
}

TEST (VoiceFilter, CutoffGlidesOverAJumpAndFollowsTheProgress)
{
    // 0.002 of the remaining way per sample: after n samples 2000 - 1000 x 0.998^n.
    for (const auto n : { 1, 100, 1000, 5000 })
    {
        auto filter = makeFilter (48000.0, VoiceFilter::lowPass, 1000.0f, 0.3f);
        std::vector<float> samples ((size_t) n, 0.0f);
        float* channels[] = { samples.data() };
        // One sample at the old cutoff ends the cleared state. Without it the next call would jump
        // straight to 2000 Hz and there would be no glide to measure. After the change, n = 1
        // gives 1002 Hz and n = 100 about 1181 Hz.
        filter.process (channels, 1, 0, 1, 0.0, 0.0);
        filter.cutoff = 2000.0f;
        filter.process (channels, 1, 0, n, 0.0, 0.0);
        EXPECT_NEAR (filter.getSmoothedCutoff(), 2000.0 - 1000.0 * std::pow (0.998, n), 0.05) << n;
    }

    // The progress advances by the step per sample within one call: one octave over 48000 samples.
    auto filter = makeFilter (48000.0, VoiceFilter::lowPass, 1000.0f, 0.3f, 1.0f);
    std::vector<float> samples (96000, 0.0f);
    float* channels[] = { samples.data() };
    filter.process (channels, 1, 0, 48000, 0.0, 1.0 / 48000.0);
    // The glide lags a rising target by about its rise over 1 / 0.002 samples.
    const auto target = 1000.0 * std::exp2 (47999.0 / 48000.0);
    // The target rises by ln 2 / 48000 of itself per sample, and the glide trails by about 500
    // samples of that rise. That is 0.72 %, so roughly 1985.5 Hz is expected when the target has
    // almost reached 2000.
    EXPECT_NEAR (filter.getSmoothedCutoff(), target * (1.0 - std::log (2.0) * 500.0 / 48000.0), 1.0);
    // The float glide settles to within a step it can still resolve.
    filter.process (channels, 1, 0, 96000, 1.0, 1.0 / 48000.0);
    // This call starts at progress 1 and goes on counting, so the clamp holds the target at 2000
    // Hz. Floats near 2000 lie about 0.00012 apart, so an increment of 0.002 of the gap rounds
    // away once the gap is near 0.03, inside the 0.1 allowed.
    EXPECT_NEAR (filter.getSmoothedCutoff(), 2000.0f, 0.1f);
}

TEST (VoiceFilter, ProcessesOnlyItsChannelsAndTheRange)
{
    struct Case
    {
        int prepared, processed;
        bool secondFiltered;
    };

    // The second channel is filtered when both the prepared and the processed count include it. In
    // the last row process is given more channels than were prepared, and the extra one must stay
    // as it was.
    const Case cases[] = { { 2, 2, true }, { 2, 1, false }, { 1, 2, false } };

    for (const auto& c : cases)
    {
        VoiceFilter filter;
        filter.prepare (48000.0, c.prepared);
        filter.cutoff = 100.0f;
        juce::AudioBuffer<float> buffer (2, 1024), original (2, 1024);
        testsignals::fillSine (buffer, 5000.0, 48000.0, 0.5f);
        original.makeCopyOf (buffer);
        filter.process (buffer.getArrayOfWritePointers(), c.processed, 256, 512, 0.0, 0.0);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto filtered = ch == 0 || c.secondFiltered;
            // The range covers samples 256 to 767, so 255 and 768 are its nearest neighbours
            // outside and must match bit for bit.
            EXPECT_EQ (buffer.getSample (ch, 255), original.getSample (ch, 255));
            EXPECT_EQ (buffer.getSample (ch, 768), original.getSample (ch, 768));
            // The untouched tone has an RMS of about 0.35, while 5 kHz lies far above the 100 Hz
            // cutoff, so 0.1 separates the two outcomes clearly.
            EXPECT_EQ (testsignals::rms (buffer, ch, 256, 512) < 0.1f, filtered) << c.prepared << " " << c.processed;
        }
    }
}

//==============================================================================
TEST (VoiceFilterSettings, CutoffResonanceTypeAndSweepFromTheGesture)
{
    struct Case
    {
        float type, cutoff, resonance, mod, movement, motionTarget, motionAmount;
        double progress;
        int expectedType;
        float expectedCutoff, expectedResonance, expectedSweep;
    };

    constexpr float off = motion::targetOff;
    constexpr float cutoffTarget = motion::targetFilterCutoff;

    // The expected sweep is filter.mod times Movement / 50, held to 8 octaves either way: mod -4
    // at Movement 100 gives -8. The bound applies to the product, which is why a mod that is not a
    // number gives -8 even at Movement 50. The cutoff motion is scaled by Movement too, and may
    // carry 18000 Hz up to 72000 Hz here, as the limit below Nyquist belongs to the filter's
    // processing.
    const Case cases[] = {
        { 0.0f, 1200.0f, 30.0f, 2.0f, 50.0f, off, 50.0f, 0.0, 0, 1200.0f, 0.3f, 2.0f },
        { 1.0f, 1200.0f, 30.0f, 2.0f, 100.0f, off, 50.0f, 0.0, 1, 1200.0f, 0.3f, 4.0f },
        { 2.0f, 1200.0f, 30.0f, 2.0f, 0.0f, off, 50.0f, 0.0, 2, 1200.0f, 0.3f, 0.0f }, // Movement 0: no sweep
        { 2.7f, 1200.0f, 100.0f, -4.0f, 100.0f, off, 50.0f, 0.0, 2, 1200.0f, 1.0f, -8.0f },
        // The cutoff motion, Up and Line: -2 octaves at the start, +2 at the end.
        { 0.0f, 1200.0f, 30.0f, 2.0f, 50.0f, cutoffTarget, 100.0f, 0.0, 0, 300.0f, 0.3f, 2.0f },
        { 0.0f, 1200.0f, 30.0f, 2.0f, 50.0f, cutoffTarget, 100.0f, 0.5, 0, 1200.0f, 0.3f, 2.0f },
        { 0.0f, 1200.0f, 30.0f, 2.0f, 50.0f, cutoffTarget, 100.0f, 1.0, 0, 4800.0f, 0.3f, 2.0f },
        // Amount 50 at Movement 100 is a full amount.
        { 0.0f, 1200.0f, 30.0f, 2.0f, 100.0f, cutoffTarget, 50.0f, 1.0, 0, 4800.0f, 0.3f, 4.0f },
        { 0.0f, 1200.0f, 30.0f, 2.0f, 0.0f, cutoffTarget, 50.0f, 1.0, 0, 1200.0f, 0.3f, 0.0f },
        // Values no parameter gives are held to what the parameters and motion reach.
        { 0.0f, 18000.0f, 30.0f, 2.0f, 50.0f, cutoffTarget, 1.0e30f, 1.0, 0, 72000.0f, 0.3f, 2.0f },
        { 0.0f, 1.0e30f, 1.0e30f, 1.0e30f, 100.0f, off, 50.0f, 0.0, 0, 18000.0f, 1.0f, 8.0f },
        { 1.0e30f, -1.0e30f, -5.0f, -1.0e30f, 100.0f, off, 50.0f, 0.0, 2, 40.0f, 0.0f, -8.0f },
        // An amount that is not a number counts as no motion.
        { kNaN, kNaN, kNaN, kNaN, 50.0f, cutoffTarget, kNaN, 0.0, 2, 40.0f, 0.0f, -8.0f },
        { -1.5f, 0.0f, 50.0f, 1.0f, 50.0f, off, 50.0f, 0.0, 2, 40.0f, 0.5f, 1.0f },
    };

    for (const auto rate : kSampleRates)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, type " << c.type << ", cutoff " << c.cutoff
                                             << ", movement " << c.movement << ", progress " << c.progress);
            VoiceRig rig (rate);
            rig.values[gv::filterOn] = 1.0f;
            rig.values[gv::filterType] = c.type;
            rig.values[gv::filterCutoff] = c.cutoff;
            rig.values[gv::filterResonance] = c.resonance;
            rig.values[gv::filterMod] = c.mod;
            rig.values[gv::macroMovement] = c.movement;
            rig.values[gv::motionTarget] = c.motionTarget;
            rig.values[gv::motionShape] = motion::shapeLine;
            rig.values[gv::motionDirection] = motion::directionUp;
            rig.values[gv::motionAmount] = c.motionAmount;
            rig.start();
            // Brings the motion to the case's progress without rendering any audio, so the
            // settings can be read straight from the filter.
            rig.voice.updateModulation (c.progress);

            const auto& filter = rig.voice.getFilter();
            // Types beyond the named ones act as band-pass, so they are folded into it before the
            // comparison. The test thus checks how the filter behaves, whatever number it holds.
            const auto kind = filter.type == VoiceFilter::lowPass || filter.type == VoiceFilter::highPass
                                  ? filter.type
                                  : (int) VoiceFilter::bandPass;
            EXPECT_EQ (kind, c.expectedType);
            EXPECT_NEAR (filter.cutoff, c.expectedCutoff, c.expectedCutoff * 1.0e-5f);
            EXPECT_FLOAT_EQ (filter.resonance, c.expectedResonance);
            EXPECT_FLOAT_EQ (filter.sweep, c.expectedSweep);
        }
}

// A cutoff of 5000 Hz in the gesture must not reach a filter that is switched off: it stays at
// 1200 Hz with no sweep.
TEST (VoiceFilterSettings, SettingsHoldWhileTheFilterIsOff)
{
    VoiceRig rig (48000.0);
    rig.values[gv::filterCutoff] = 5000.0f;
    rig.start();
    EXPECT_FLOAT_EQ (rig.voice.getFilter().cutoff, 1200.0f);
    EXPECT_FLOAT_EQ (rig.voice.getFilter().sweep, 0.0f);
}

TEST (VoiceFilterSettings, LowPassSweepOpensOverTheGesture)
{
    // A 1600 Hz tone through a low-pass sweeping up from 200 Hz by "filter.mod" 4 octaves times the
    // movement factor: three octaves above the cutoff at the start, below it at the end when the
    // sweep runs, still far above it when Movement is 0.
    struct Case
    {
        float movement;
        double minEndDb, maxEndDb;
    };

    // At Movement 50 the cutoff ends at 200 * 2 ^ 4 = 3200 Hz, an octave above the tone, for a
    // gain near -0.3 dB. At Movement 0 it stays at 200 Hz and the tone loses about 36 dB.
    const Case cases[] = { { 50.0f, -1.0, 0.5 }, { 0.0f, -100.0, -30.0 } };

    for (const auto rate : kSampleRates)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz, movement " << c.movement);
            VoiceRig rig (rate);
            rig.values[gv::filterOn] = 1.0f;
            rig.values[gv::filterType] = 0.0f;
            rig.values[gv::filterCutoff] = 200.0f;
            rig.values[gv::filterResonance] = 30.0f;
            rig.values[gv::filterMod] = 4.0f;
            rig.values[gv::macroMovement] = c.movement;
            rig.values[gv::motionTarget] = motion::targetOff;
            const auto length = (int) (2.0 * rate);
            rig.start (length);

            juce::AudioBuffer<float> buffer (2, length + (int) (0.5 * rate));
            testsignals::fillSine (buffer, 1600.0, rate, 0.5f);
            rig.render (buffer);

            // A window of 50 ms holds 80 whole cycles of the tone. The first one measured starts
            // 50 ms in, past the onset, when the sweep has moved the cutoff by at most 0.2 octaves
            // by its end. The last starts 50 ms after the gesture's length, so the glide has
            // caught up with the final cutoff.
            const auto window = (int) (0.05 * rate);
            const auto reference = 0.5 / std::sqrt (2.0);
            const auto startDb = 20.0 * std::log10 (testsignals::rms (buffer, 0, window, window) / reference);
            const auto endDb = 20.0 * std::log10 (testsignals::rms (buffer, 0, length + window, window) / reference);
            EXPECT_LT (startDb, -30.0);
            EXPECT_GE (endDb, c.minEndDb);
            EXPECT_LE (endDb, c.maxEndDb);
        }
}

//==============================================================================
TEST (ToneChain, AbsurdValuesRenderFiniteOutput)
{
    // Every tone module on, every one of their values set to the same absurd number: the chain
    // finishes (no setting makes a module loop or read outside its buffers) and stays finite.
    const std::array<int, 21> toneValues { gv::filterType,     gv::filterCutoff, gv::filterResonance, gv::filterMod,
                                           gv::flangerRate,    gv::flangerDepth, gv::flangerFeedback, gv::flangerMix,
                                           gv::flangerStereo,  gv::driveAmount,  gv::driveTone,       gv::driveMix,
                                           gv::ringmodFreq,    gv::ringmodMix,   gv::crushBits,       gv::crushRate,
                                           gv::crushMix,       gv::motionAmount, gv::macroMovement,   gv::macroDestroy,
                                           gv::motionDirection };

    for (const auto rate : { 44100.0, 192000.0 })
        for (const auto absurd : { kNaN, 1.0e30f, -1.0e30f, kInf, -kInf, -1.0f })
            for (const auto target : { motion::targetFilterCutoff, motion::targetCrushMix })
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, value " << absurd << ", target " << target);
                VoiceRig rig (rate);

                for (const auto index : { gv::filterOn, gv::flangerOn, gv::driveOn, gv::ringmodOn, gv::crushOn })
                    rig.values[(size_t) index] = 1.0f;

                for (const auto index : toneValues)
                    rig.values[(size_t) index] = absurd;

                // The target is set apart from the absurd values so that the motion really acts,
                // once on the cutoff and once on the crush mix.
                rig.values[gv::motionTarget] = (float) target;
                rig.start ((juce::int64) (0.25 * rate));

                // The buffer is twice as long as the gesture, so the chain is also checked after
                // the progress has reached its end.
                juce::AudioBuffer<float> buffer (2, (int) (0.5 * rate));
                testsignals::fillNoise (buffer, 0.9f);
                rig.render (buffer);

                auto allFinite = true;

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        allFinite = allFinite && std::isfinite (buffer.getSample (ch, i));

                EXPECT_TRUE (allFinite);
                EXPECT_LT (testsignals::peak (buffer), 50.0f);
                // Silence would pass the two checks above, so some output is required as well.
                EXPECT_GT (testsignals::rms (buffer, 0), 0.0f);
            }
}
