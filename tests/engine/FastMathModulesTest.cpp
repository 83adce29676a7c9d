// The modules compute their oscillators, windows and curves without a sine, power or tangent per
// sample. Each test here runs a module beside a plain copy of it that calls the exact function on
// every sample, over more than ten seconds of noise in blocks of changing sizes with settings that
// change between blocks, and requires the difference to stay 90 dB below the signal.

#include "engine/EngineVoice.h"
#include "engine/TransportState.h"
#include "engine/modules/Flanger.h"
#include "engine/modules/PitchShifter.h"
#include "engine/modules/RingModulator.h"
#include "engine/modules/TapeStop.h"
#include "engine/modules/VoiceFilter.h"
#include "support/GestureValues.h"
#include "support/ModuleComparison.h"
#include "support/ReferenceModules.h"

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
using namespace modulecomparison;
using referencemodules::ReferenceFilter;

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kHalfPi = 0.5 * kPi;
// At 48 kHz this is 576000 samples per run, so at least 823 blocks of up to 700 samples. Even a
// setting that changes once in 24 blocks on average therefore gets around 34 changes or more.
constexpr double kSeconds = 12.0;
/** Blocks run 1..kMaxBlock samples, so both short calls and calls longer than any internal
    stretch of the modules are covered. */
constexpr int kMaxBlock = 700;

//==================================================================================================
/** The flanger computed with a sine of the phase on every sample. */
struct ReferenceFlanger
{
    // The line is the longest delay rounded up to whole frames plus a margin. The limit used for
    // clamping is then taken back from the line length, so the deepest read stays kLineMargin
    // frames short of a full lap. Assigning the lines also clears them, but the write position and
    // the phase are left alone.
    void prepare (double rate, int numChannels)
    {
        lineLength = Flanger::kLineMargin + (int) std::ceil (Flanger::maxDelayFramesFor (rate));
        maxDelayFrames = (double) (lineLength - Flanger::kLineMargin);
        lines.assign ((size_t) numChannels, std::vector<float> ((size_t) lineLength, 0.0f));
    }

    // Works in place, one frame at a time across the channels: both read and write at the same
    // writePosition, which moves on only after the channel loop. Phase, position and lines persist
    // between calls, so the result does not depend on how the signal is cut into blocks as long as
    // the settings hold.
    void process (float* const* buffers, int numChannels, int startSample, int numSamples)
    {
        const auto swing = std::clamp ((double) depth, 0.0, maxDelayFrames);
        const auto middle = std::clamp ((double) centre, Flanger::kMinDelayFrames, maxDelayFrames);
        const auto dry = 1.0f - mix;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto l0 = std::sin (phase);
            const auto l1 = stereo ? std::sin (phase + kHalfPi) : l0;

            for (int c = 0; c < numChannels; ++c)
            {
                auto& line = lines[(size_t) c];
                auto& x = buffers[c][startSample + i];
                // Swing and centre are each within range already, but their sum can still leave it
                // at either end of the sweep, so the delay itself is clamped again. In stereo,
                // channel 1 follows the sine a quarter turn ahead.
                const auto d =
                    std::clamp ((c == 0 ? l0 : l1) * swing + middle, Flanger::kMinDelayFrames, maxDelayFrames);
                auto r = (double) writePosition - d;

                if (r < 0.0)
                    r += (double) lineLength;

                auto i0 = (int) r;
                const auto f = (float) (r - (double) i0);

                // A tiny negative r can round up to exactly lineLength when the length is added:
                // with 1000 frames, -4.4e-16 becomes 1000.0. The index then has to go back to 0.
                // The fraction was taken before this step and is 0 in that case, so the wrap does
                // not disturb it.
                if (i0 >= lineLength)
                    i0 -= lineLength;

                const auto i1 = i0 + 1 < lineLength ? i0 + 1 : 0;
                const auto y = (1.0f - f) * line[(size_t) i0] + f * line[(size_t) i1];
                // y was read before this write, so what is stored is the input plus the delayed
                // signal scaled by feedback. The store must also come before x is replaced, or the
                // mixed output would go round the loop instead of the input.
                line[(size_t) writePosition] = x + y * feedback;
                x = dry * x + mix * y;
            }

            writePosition = writePosition + 1 < lineLength ? writePosition + 1 : 0;
            phase += phaseIncrement;

            // One subtraction is enough because an increment is far below a full turn: the fastest
            // LFO of the test adds about 0.003 radians per sample at 44.1 kHz.
            if (phase > kTwoPi)
                phase -= kTwoPi;
        }
    }

    bool stereo = true;
    double phaseIncrement = 0.0;
    // Depth and centre are in frames, not milliseconds; feedback and mix are plain gains.
    float depth = 0.0f, centre = 0.0f, feedback = 0.0f, mix = 0.0f;
    int lineLength = 0;
    double maxDelayFrames = 0.0;
    int writePosition = 0;
    double phase = 0.0;
    std::vector<std::vector<float>> lines;
};

// The first callback draws each setting once and gives it to both sides, because separate draws
// would compare two different effects. The second callback runs the module when which is 0 and the
// reference otherwise, on the same stretch of samples.
TEST (FastMathModules, FlangerFollowsTheExactSineLfo)
{
    for (const auto rate : kSampleRates)
    {
        const auto input = Stereo::halfScaleNoise ((int) (kSeconds * rate), 11);
        Flanger module;
        ReferenceFlanger reference;
        module.prepare (rate, 2);
        reference.prepare (rate, 2);

        const auto db = compare (
            input, 12, kMaxBlock,
            [&] (juce::Random& random, int done)
            {
                // Now and then new settings: LFO 0.01..20 Hz, depth over its whole range, feedback
                // and mix anywhere, stereo on or off.
                if (done > 0 && random.nextInt (16) != 0)
                    return;

                module.phaseIncrement = reference.phaseIncrement = kTwoPi * (0.01 + 20.0 * random.nextDouble()) / rate;
                const auto depthMs =
                    Flanger::kMinDepthMs + (Flanger::kMaxDepthMs - Flanger::kMinDepthMs) * random.nextDouble();
                // Milliseconds become frames here: 2 ms at 48 kHz is 96 frames.
                module.depth = reference.depth = (float) (depthMs * 0.001 * rate);
                // Centre minus depth is always the fixed offset, so the short end of the sweep
                // stays in the same place whatever depth was drawn, and only the long end moves.
                module.centre = reference.centre = module.depth + (float) Flanger::kCentreOffsetFrames;
                module.feedback = reference.feedback = Flanger::kMaxFeedback * random.nextFloat();
                module.mix = reference.mix = random.nextFloat();
                module.stereo = reference.stereo = random.nextInt (4) != 0;
            },
            [&] (int which, float* const* buffers, int start, int count)
            {
                if (which == 0)
                    module.process (buffers, 2, start, count);
                else
                    reference.process (buffers, 2, start, count);
            });

        expectWithinBound ("Flanger", rate, db);
        // The oscillator state is checked apart from the sound, since a slow drift of the phase
        // could stay hidden under the audio bound. The tolerance leaves room for rounding that
        // builds up over the run.
        EXPECT_NEAR (module.getPhase(), reference.phase, 1.0e-9);
    }
}

//==================================================================================================
/** The ring modulator computed with a sine of the phase on every sample. */
struct ReferenceRing
{
    // Handles exactly two channels, the right one with its carrier a quarter turn ahead. At full
    // mix and phase 0 the left is multiplied by 0 and the right by 1.
    void process (float* const* buffers, int startSample, int numSamples)
    {
        const auto dry = 1.0f - mix;

        for (int i = 0; i < numSamples; ++i)
        {
            auto& x0 = buffers[0][startSample + i];
            x0 = dry * x0 + mix * x0 * (float) std::sin (phase);
            auto& x1 = buffers[1][startSample + i];
            x1 = dry * x1 + mix * x1 * (float) std::sin (phase + kHalfPi);
            phase += phaseIncrement;

            if (phase > kTwoPi)
                phase -= kTwoPi;
        }
    }

    double phaseIncrement = 0.0;
    float mix = 0.0f;
    double phase = 0.0;
};

TEST (FastMathModules, RingModulatorFollowsTheExactSineCarrier)
{
    for (const auto rate : kSampleRates)
    {
        const auto input = Stereo::halfScaleNoise ((int) (kSeconds * rate), 21);
        RingModulator module;
        ReferenceRing reference;
        module.prepare (rate, 2);

        const auto db = compare (
            input, 22, kMaxBlock,
            [&] (juce::Random& random, int done)
            {
                // Now and then a new carrier, 1 Hz up to near the Nyquist rate, and a new mix.
                if (done > 0 && random.nextInt (8) != 0)
                    return;

                // The exponent is drawn evenly, so each octave is equally likely. At 48 kHz a draw
                // of 0 gives 1 Hz, 0.5 gives about 147 Hz and a draw near 1 gives about 21600 Hz.
                // The increment stays below 0.9 pi, so the reference's single subtraction still
                // wraps the phase.
                module.phaseIncrement = reference.phaseIncrement =
                    kTwoPi * std::pow (10.0, std::log10 (0.45 * rate) * random.nextDouble()) / rate;
                module.mix = reference.mix = random.nextFloat();
            },
            [&] (int which, float* const* buffers, int start, int count)
            {
                if (which == 0)
                    module.process (buffers, 2, start, count);
                else
                    reference.process (buffers, start, count);
            });

        expectWithinBound ("RingModulator", rate, db);
        EXPECT_NEAR (module.getPhase(), reference.phase, 1.0e-9);
    }
}

//==================================================================================================
/** The pitch shifter computed with a sine per window and a remainder per sample. */
struct ReferencePitch
{
    // Both taps read less than one window behind the writer, so a line of two windows plus a
    // margin holds everything they can reach.
    void prepare (double rate)
    {
        window = std::max (PitchShifter::kMinWindow, (int) (PitchShifter::kWindowSeconds * rate));
        lineLength = 2 * window + PitchShifter::kLineMargin;
        lines.assign (2, std::vector<float> ((size_t) lineLength, 0.0f));
    }

    // Reads the line the given number of frames behind the writer, interpolating linearly. The
    // delay must be from 0 up to the line length, since the position is wrapped only once.
    float tap (const std::vector<float>& line, double frames) const
    {
        auto position = (double) writePosition - frames;

        if (position < 0.0)
            position += (double) lineLength;

        // If adding the length rounds the position up to lineLength itself, whole stays on the
        // last frame, the fraction becomes 1 and next is 0, so the result is frame 0, as it should
        // be.
        const auto whole = std::min ((int) position, lineLength - 1);
        const auto fraction = (float) (position - (double) whole);
        const auto next = whole + 1 < lineLength ? whole + 1 : 0;
        return line[(size_t) whole] + fraction * (line[(size_t) next] - line[(size_t) whole]);
    }

    // Two taps half a window apart read the line at the speed given by ratio, and each fades out
    // where its delay jumps. The input of both channels is stored before any tap reads, because a
    // delay below one frame uses the sample just written.
    void process (float* const* buffers, int startSample, int numSamples)
    {
        const auto span = (double) window;
        const auto halfWindow = (double) (window / 2);

        for (int i = startSample; i < startSample + numSamples; ++i)
        {
            // A one-pole glide: a coefficient of 1 reaches the target at once, while 0.001 still
            // leaves about 37 percent of the distance after 1000 samples.
            ratio += (targetRatio - ratio) * glideCoefficient;

            for (int c = 0; c < 2; ++c)
                lines[(size_t) c][(size_t) writePosition] = buffers[c][i];

            // The writer gains one frame per sample and the tap covers ratio frames, so the delay
            // changes by 1 - ratio: at ratio 2 it shrinks by one frame, at 0.5 it grows by half a
            // frame. The remainder keeps the sign of its input, so 0.3 at ratio 2 gives -0.7 and
            // needs the span added below.
            delay = std::fmod (delay + 1.0 - ratio, span);

            if (delay < 0.0)
                delay += span;

            // Catches a tiny negative delay that rounded up to the full span when the span was
            // added. Written as negated comparisons, it also catches a NaN, which would otherwise
            // stay in the delay for good.
            if (! (delay < span) || ! (delay >= 0.0))
                delay = 0.0;

            auto delay2 = delay + halfWindow;

            if (delay2 >= span)
                delay2 -= span;

            // Each window is 0 at the ends of its tap's range, so the jump between 0 and the span
            // is not heard, and the other tap is then near its peak.
            const auto w1 = std::sin (kPi * delay / span);
            const auto w2 = std::sin (kPi * delay2 / span);
            // The two windows do not add up to a constant: at a quarter of the span both are 0.707
            // and sum to 1.414, while at delay 0 the sum is about 1. Dividing by the sum keeps the
            // level even.
            const auto norm = 1.0 / (w1 + w2 + 0.000001);

            for (int c = 0; c < 2; ++c)
            {
                const auto& line = lines[(size_t) c];
                buffers[c][i] = (float) (((double) tap (line, delay) * w1 + (double) tap (line, delay2) * w2) * norm);
            }

            writePosition = writePosition + 1 < lineLength ? writePosition + 1 : 0;
        }
    }

    double targetRatio = 1.0, glideCoefficient = 1.0;
    int window = 0, lineLength = 0, writePosition = 0;
    // Starting at ratio 1 the delay stays at 0, where the first window is closed. Until a new
    // target comes, the output is the input about half a window late.
    double delay = 0.0, ratio = 1.0;
    std::vector<std::vector<float>> lines;
};

TEST (FastMathModules, PitchShifterFollowsTheExactSineWindows)
{
    constexpr double kGlides[] = { 1.0, 0.01, 0.001, 0.0001 };

    for (const auto rate : kSampleRates)
    {
        const auto input = Stereo::halfScaleNoise ((int) (kSeconds * rate), 31);
        PitchShifter module;
        ReferencePitch reference;
        module.prepare (rate, 2);
        reference.prepare (rate);

        const auto db = compare (
            input, 32, kMaxBlock,
            [&] (juce::Random& random, int)
            {
                // Now and then a new target anywhere in +-36 semitones and a new glide; the ratio
                // glides across many blocks.
                if (random.nextInt (24) != 0)
                    return;

                // With 12 semitones to a doubling, the range is a ratio from 1/8 to 8, so the
                // delay moves by between +0.875 and -7 frames per sample. Both directions of
                // wrapping get exercised.
                module.targetRatio = reference.targetRatio =
                    PitchShifter::ratioOfSemitones (72.0 * random.nextDouble() - 36.0);
                module.glideCoefficient = reference.glideCoefficient = kGlides[random.nextInt (4)];
            },
            [&] (int which, float* const* buffers, int start, int count)
            {
                if (which == 0)
                    module.process (buffers, 2, start, count);
                else
                    reference.process (buffers, start, count);
            });

        expectWithinBound ("PitchShifter", rate, db);
        // The delay, in frames, carries the whole history of glides and wraps, so a difference in
        // either would remain visible here at the end of the run.
        EXPECT_NEAR (module.getDelay(), reference.delay, 1.0e-6);
    }
}

//==================================================================================================
TEST (FastMathModules, VoiceFilterFollowsTheExactSweepAndTangent)
{
    // Both filters are driven by one clock and get the same progress and step for a block, so the
    // sweep is at the same point in each.
    for (const auto rate : kSampleRates)
    {
        const auto input = Stereo::halfScaleNoise ((int) (kSeconds * rate), 41);
        VoiceFilter module;
        ReferenceFilter reference;
        module.prepare (rate, 2);
        reference.sampleRate = rate;
        GestureClock clock;
        auto moving = false;

        const auto db = compare (
            input, 42, kMaxBlock,
            [&] (juce::Random& random, int done)
            {
                // Each gesture a new type, resonance and sweep of up to 8 octaves either way; while
                // moving, the cutoff jumps every block as the random motion drives it, otherwise it
                // holds and the glide settles, and now and then the resonance alone changes.
                if (clock.advance (random, done, rate, 0.02, 4.0))
                {
                    module.type = reference.type = random.nextInt (3);
                    module.resonance = reference.resonance = random.nextFloat();
                    // A third of the gestures have no sweep at all, which is what lets the cutoff
                    // hold still for the settled case.
                    module.sweep = reference.sweep = random.nextInt (3) == 0 ? 0.0f : 16.0f * random.nextFloat() - 8.0f;
                    moving = random.nextBool();
                    // Spread evenly over the octaves from 40 Hz to 18000 Hz; a draw of 0.5 gives
                    // about 849 Hz.
                    module.cutoff = reference.cutoff = 40.0f * std::pow (450.0f, random.nextFloat());
                }

                if (moving)
                    module.cutoff = reference.cutoff = 40.0f * std::pow (450.0f, random.nextFloat());
                else if (random.nextInt (8) == 0)
                    module.resonance = reference.resonance = random.nextFloat(); // with the cutoff settled
            },
            [&] (int which, float* const* buffers, int start, int count)
            {
                if (which == 0)
                    module.process (buffers, 2, start, count, clock.progress(), clock.step());
                else
                    reference.process (buffers, 2, start, count, clock.progress(), clock.step());
            });

        expectWithinBound ("VoiceFilter", rate, db);
    }
}

//==================================================================================================
TEST (FastMathModules, VoiceCrossfadeFollowsTheExactEqualPowerGains)
{
    // A voice with every module off passes its input through the fade, so the output is exactly
    // out x cos + in x volume x sin over its level, sample by sample.
    constexpr auto halfPi = 0.5f * 3.14159265f;

    for (const auto rate : kSampleRates)
    {
        const auto other = Stereo::halfScaleNoise ((int) (kSeconds * rate), 51);
        // The voice's input comes from another seed than the signal already in the buffer, so
        // swapping the two or their gains would show up as a difference.
        const auto dry = Stereo::halfScaleNoise (other.size(), 52);
        auto values = quietGesture();
        TransportState transport;
        transport.setSampleRate (rate);
        EngineVoice voice;
        voice.prepare (nullptr, rate, kMaxBlock, 2);

        // The voice's fade state for the current block, written by the module's call and read by
        // the reference's. The two must run in that order for each block.
        float level = 0.0f, target = 0.0f, step = 0.0f, volume = 0.0f;

        const auto db = compare (
            other, 53, kMaxBlock,
            [&] (juce::Random& random, int)
            {
                // Now and then a start with a new smoothing time (1..50 ms) or a release, often
                // while the level is still on its way.
                if (random.nextInt (6) != 0)
                    return;

                // Of the blocks that change anything, a third release the voice and the rest start
                // it again, possibly in the middle of a fade.
                if (random.nextInt (3) == 0)
                {
                    voice.release();
                    return;
                }

                // Written before the start, which is handed these values, so that this fade
                // already runs with the new time.
                values[(size_t) gv::stutterSmoothing] = 1.0f + 49.0f * random.nextFloat();
                voice.start (values.data(), transport, -1, transport.samplesOfDivision (1, 0), 1.0f);
            },
            [&] (int which, float* const* buffers, int start, int count)
            {
                // These pointers, like the voice's output pointers below, are already moved to the
                // block, which is why render is given a start of 0. The reference indexes the
                // unmoved buffers with start + i instead.
                const float* in[] = { dry.left.data() + start, dry.right.data() + start };

                if (which == 0)
                {
                    // Level, target and step are taken before render, which moves the level on.
                    // Taking them afresh for each block also keeps rounding in the reference's
                    // ramp from adding up across blocks.
                    level = voice.getLevel();
                    target = voice.getTargetLevel();
                    step = voice.getLevelStep();
                    float* out[] = { buffers[0] + start, buffers[1] + start };
                    voice.render (out, in, 2, 0, count);
                    volume = voice.getVolume();
                    return;
                }

                // Decided once per block from the level before the ramp moves. A released voice at
                // or below the silent level adds nothing of its own, though any level above 0
                // still scales the signal under it.
                const auto active = target > 0.5f || level > EngineVoice::kSilentLevel;

                for (int i = 0; i < count; ++i)
                {
                    // A linear ramp that cannot overshoot: from 0.95 with a step of 0.1 and a
                    // target of 1, the minimum gives 1, not 1.05. When the level already equals
                    // the target, the second branch returns the target.
                    level = target > level ? std::min (level + step, target) : std::max (level - step, target);
                    // The squares of the two gains add up to 1: at level 0.5 both are about 0.707.
                    const auto theta = level * halfPi;
                    const auto fadeIn = std::sin (theta);
                    const auto fadeOut = std::cos (theta);

                    for (int c = 0; c < 2; ++c)
                    {
                        const auto g = active ? in[c][i] * volume * fadeIn : 0.0f;
                        auto& x = buffers[c][start + i];

                        // At level 0 the signal in the buffer is left exactly as it was.
                        if (level > 0.0f)
                            x = x * fadeOut + g;
                    }
                }
            });

        expectWithinBound ("VoiceCrossfade", rate, db);
    }
}

//==================================================================================================
TEST (FastMathModules, TapeStopFollowsTheExactSpeedCurve)
{
    constexpr double kExponents[] = { 1.0, 2.0, 3.0, 4.0 };

    for (const auto rate : kSampleRates)
    {
        const auto input = Stereo::halfScaleNoise ((int) (kSeconds * rate), 61);
        TapeStop module;
        referencemodules::ReferenceTapeStop reference;
        module.prepare (rate, 2);
        reference.prepare (rate);
        GestureClock clock;
        double readDrift = 0.0;

        const auto db = compare (
            input, 62, kMaxBlock,
            [&] (juce::Random& random, int done)
            {
                // Gestures of 20 ms to 10 s, each with its own curve (whole exponents too, whose
                // series end); most start the head on the writer, some leave it where it stopped,
                // so it falls more than a line behind and goes silent.
                if (! clock.advance (random, done, rate, 0.02, 10.0))
                    return;

                // Measured before the heads may be rewound below, which would erase the difference
                // that built up during the gesture just ended.
                readDrift = std::max (readDrift, std::abs (module.getReadPosition() - reference.readPosition));
                module.exponent = reference.exponent =
                    random.nextBool() ? 1.0 + 3.0 * random.nextDouble() : kExponents[random.nextInt (4)];

                if (random.nextInt (4) != 0)
                {
                    // Three gestures in four start from the writer. Both heads have to be moved
                    // together, or the rest of the run would compare different parts of the input.
                    module.rewindReadHead();
                    reference.readPosition = reference.writePosition;
                }
            },
            [&] (int which, float* const* buffers, int start, int count)
            {
                if (which == 0)
                    module.process (buffers, 2, start, count, clock.progress(), clock.step());
                else
                    reference.process (buffers, start, count, clock.progress(), clock.step());
            });

        expectWithinBound ("TapeStop", rate, db);
        // Printed on passing runs too, so the distance to the limit below can be seen.
        std::printf ("[ difference ] TapeStop read head at %.0f Hz: %.3g frames at most\n", rate, readDrift);
        EXPECT_LT (readDrift, 1.0e-6);
    }
}
} // namespace
