// Benchmarks of the flanger, the tape stop and the ring modulator, each beside a plain copy of the
// code as it was written before (the "before" cases), in reverb units (see BenchSupport.h), so that
// the before/after ratio comes from one run on a shared machine. All cases: 48 kHz stereo,
// 128-sample blocks of full-scale noise, refilled every block.

#include "engine/ClampFinite.h"
#include "engine/modules/Flanger.h"
#include "engine/modules/RingModulator.h"
#include "engine/modules/TapeStop.h"

#include "ModuleCases.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
using namespace bench;

constexpr juce::int64 kNoiseSeed = 4321;

//==================================================================================================
/** The flanger as it was: sample by sample, the LFO rotated one step at a time, each channel's
    read position worked out and wrapped beside its line. */
struct FlangerBefore
{
    FlangerBefore()
    {
        lineLength = Flanger::kLineMargin + (int) std::ceil (Flanger::maxDelayFramesFor (kSampleRate));
        maxDelayFrames = (double) (lineLength - Flanger::kLineMargin);
        lines.assign ((size_t) kNumChannels, std::vector<float> ((size_t) lineLength, 0.0f));
    }

    /** Kept out of line, as the module's own process is, so the channel count is not folded in. */
    __attribute__ ((noinline)) void process (float* const* buffers, int numChannels, int startSample,
                                             int numSamples) noexcept
    {
        constexpr int resyncFrames = 256;
        const auto numProcessed = std::min ({ kNumChannels, numChannels, (int) lines.size() });
        const auto stereoLfo = stereo && numProcessed > 1;
        const auto increment = clampFinite (phaseIncrement, 0.0, juce::MathConstants<double>::pi);
        const auto swing = clampFinite ((double) depth, 0.0, maxDelayFrames);
        const auto middle = clampFinite ((double) centre, Flanger::kMinDelayFrames, maxDelayFrames);
        const auto fb = (float) clampFinite ((double) feedback, 0.0, (double) Flanger::kMaxFeedback);
        const auto wet = (float) clampFinite ((double) mix, 0.0, 1.0);
        const auto dry = 1.0f - wet;
        const auto length = (double) lineLength;
        const auto stepSin = std::sin (increment);
        const auto stepCos = std::cos (increment);

        for (int done = 0; done < numSamples; done += resyncFrames)
        {
            const auto end = std::min (numSamples, done + resyncFrames);
            auto lfoSin = std::sin (phase);
            auto lfoCos = std::cos (phase);

            for (int i = done; i < end; ++i)
            {
                const auto l0 = lfoSin;
                const auto l1 = stereoLfo ? lfoCos : l0;

                for (int c = 0; c < numProcessed; ++c)
                {
                    auto& line = lines[(size_t) c];
                    auto& x = buffers[c][startSample + i];
                    const auto d =
                        std::clamp ((c == 0 ? l0 : l1) * swing + middle, Flanger::kMinDelayFrames, maxDelayFrames);
                    auto r = (double) writePosition - d;

                    if (r < 0.0)
                        r += length;

                    auto i0 = (int) r;
                    const auto f = (float) (r - (double) i0);

                    if (i0 >= lineLength)
                        i0 -= lineLength;

                    const auto i1 = i0 + 1 < lineLength ? i0 + 1 : 0;
                    const auto y = (1.0f - f) * line[(size_t) i0] + f * line[(size_t) i1];
                    line[(size_t) writePosition] = x + y * fb;
                    x = dry * x + wet * y;
                }

                writePosition = writePosition + 1 < lineLength ? writePosition + 1 : 0;
                phase += increment;

                if (phase > kTwoPi)
                    phase -= kTwoPi;

                const auto nextSin = lfoSin * stepCos + lfoCos * stepSin;
                lfoCos = lfoCos * stepCos - lfoSin * stepSin;
                lfoSin = nextSin;
            }
        }
    }

    bool stereo = true;
    double phaseIncrement = 0.0;
    float depth = 0.0f, centre = 0.0f, feedback = 0.0f, mix = 0.0f;
    int lineLength = 0, writePosition = 0;
    double maxDelayFrames = 0.0, phase = 0.0;
    std::vector<std::vector<float>> lines;
};

void flangerBefore (benchmark::State& state)
{
    FlangerBefore module;
    setUpFlanger (module);
    runOnNoiseInReverbUnits (state, kNoiseSeed,
                             [&] (float* const* channels) { module.process (channels, kNumChannels, 0, kBlockSize); });
}
BENCHMARK (flangerBefore)->Name ("Voice/Flanger/before");

void flangerAfter (benchmark::State& state)
{
    Flanger module;
    module.prepare (kSampleRate, kNumChannels);
    setUpFlanger (module);
    runOnNoiseInReverbUnits (state, kNoiseSeed,
                             [&] (float* const* channels) { module.process (channels, kNumChannels, 0, kBlockSize); });
}
BENCHMARK (flangerAfter)->Name ("Voice/Flanger/after");
//==================================================================================================
namespace tapeBefore
{
/** Samples whose speeds and gains are worked out together, ahead of the reading. */
constexpr int kChunk = 32;
/** Longest series a chunk takes; a chunk that would need more is worked out sample by sample. */
constexpr int kMaxTerms = 16;
/** Largest relative step of the series' variable across a chunk (well inside its radius of 1). */
constexpr double kMaxSpread = 0.5;
/** The series stop where what is left out falls below these: absolute on the speed (a tenth of a
    double's step at 1, since the read head adds the speed up), relative on the gain. */
constexpr double kSpeedTolerance = 1.0e-17;
constexpr double kGainTolerance = 1.0e-14;

using Series = std::array<double, kMaxTerms + 1>;

/** The coefficients c[0..n] of (1 + u)^power = sum c[m] u^m with the fewest terms for which the
    rest stays below tolerance / scale whenever |u| <= spread; n, or -1 when kMaxTerms are not
    enough. The rest is at most twice the first term left out, as the terms shrink at least by
    half from there on. */
int binomialSeries (double power, double spread, double scale, double tolerance, Series& c) noexcept
{
    if (! (spread <= kMaxSpread))
        return -1;

    c[0] = 1.0;
    auto spreadPower = 1.0;

    for (int m = 1; m <= kMaxTerms; ++m)
    {
        c[(size_t) m] = c[(size_t) m - 1] * (power - (double) (m - 1)) / (double) m;
        spreadPower *= spread;

        // An integer power ends the series exactly.
        if (c[(size_t) m] == 0.0 || 2.0 * std::abs (c[(size_t) m]) * spreadPower * scale < tolerance)
            return m - 1;
    }

    return -1;
}

/** sums[i] = sum c[m] us[i]^m over m = 0..n for count samples, by Horner's rule run across the
    samples, one coefficient at a time (so the samples' chains overlap). */
void sumSeries (const Series& c, int n, const double* us, double* sums, int count) noexcept
{
    std::fill (sums, sums + count, c[(size_t) n]);

    for (int m = n - 1; m >= 0; --m)
        for (int i = 0; i < count; ++i)
            sums[i] = sums[i] * us[i] + c[(size_t) m];
}
} // namespace tapeBefore

/** The tape stop as it was: the series' coefficients worked out afresh in every chunk, two powers
    a chunk, and the lines written and read sample by sample. */
struct TapeStopBefore
{
    using Series = tapeBefore::Series;

    TapeStopBefore()
    {
        lineLength = (int) (TapeStop::kLineSeconds * kSampleRate);
        lines.assign ((size_t) kNumChannels, std::vector<float> ((size_t) lineLength, 0.0f));
    }

    void rewindReadHead() noexcept { readPosition = writePosition; }

    __attribute__ ((noinline)) void process (float* const* buffers, int numChannels, int startSample, int numSamples,
                                             double progress, double progressStep) noexcept
    {
        using namespace tapeBefore;

        const auto numLines = std::min (numChannels, (int) lines.size());

        if (buffers == nullptr || numLines <= 0 || lineLength <= 0)
            return;

        const auto length = (double) lineLength;
        const auto step = std::isfinite (progressStep) ? progressStep : 0.0;

        // Both heads wrap by counting whole lines: position - base is exactly the remainder of the
        // position over the line length, as both are whole numbers of frames below 2^53.
        auto writeIndex = (int) std::fmod (writePosition, length);
        auto readBase = readPosition - std::fmod (readPosition, length);

        std::array<double, kChunk> speeds, gains;

        for (int done = 0; done < numSamples; done += kChunk)
        {
            const auto count = std::min (kChunk, numSamples - done);
            fillCurve (progress, step, done, count, speeds.data(), gains.data());

            for (int i = 0; i < count; ++i)
            {
                const auto n = startSample + done + i;

                for (int c = 0; c < numLines; ++c)
                    lines[(size_t) c][(size_t) writeIndex] = buffers[c][n];

                if (length - TapeStop::kReadMargin > writePosition - readPosition)
                {
                    const auto gain = (float) gains[(size_t) i];
                    auto readAt = readPosition - readBase;

                    while (readAt >= length)
                    {
                        readBase += length;
                        readAt = readPosition - readBase;
                    }

                    const auto whole = std::clamp ((int) readAt, 0, lineLength - 1);
                    const auto fraction = (float) (readAt - (double) whole);
                    const auto next = (size_t) (whole + 1 < lineLength ? whole + 1 : 0);

                    for (int c = 0; c < numLines; ++c)
                    {
                        const auto& line = lines[(size_t) c];
                        const auto a = line[(size_t) whole];
                        buffers[c][n] = gain * (a + fraction * (line[next] - a));
                    }
                }
                else
                {
                    for (int c = 0; c < numLines; ++c)
                        buffers[c][n] = 0.0f;
                }

                writePosition += 1.0;
                readPosition += speeds[(size_t) i];
                writeIndex = writeIndex + 1 < lineLength ? writeIndex + 1 : 0;
            }
        }
    }

    void fillCurve (double progress, double progressStep, int first, int count, double* speeds,
                    double* gains) const noexcept
    {
        using namespace tapeBefore;

        const auto e =
            exponent >= TapeStop::kMinExponent ? std::min (exponent, TapeStop::kMaxExponent) : TapeStop::kMinExponent;
        const auto start = progress + (double) first * progressStep;
        const auto end = progress + (double) (first + count - 1) * progressStep;

        // Within a chunk p^e = p0^e (1 + u)^e with u = (p - p0) / p0 small, so the power is taken
        // once at the chunk's first sample and the binomial series carries it along; likewise the
        // gain from the first sample's speed. Chunks at the ends of the curve, where u is not small
        // or the head must halt exactly, take the powers sample by sample.
        Series speedSeries;
        auto speedTerms = -1;
        auto startPower = 0.0;

        if (start > 0.0 && end < 1.0 && progressStep >= 0.0)
        {
            startPower = std::pow (start, e);
            speedTerms = binomialSeries (e, (end - start) / start, startPower, kSpeedTolerance, speedSeries);
        }

        if (speedTerms < 0)
        {
            for (int i = 0; i < count; ++i)
            {
                speeds[i] = TapeStop::speedAt (progress + (double) (first + i) * progressStep, exponent);
                gains[i] = std::pow (speeds[i], TapeStop::kGainPower);
            }

            return;
        }

        const auto inverseStart = 1.0 / start;

        std::array<double, kChunk> us, sums;

        for (int i = 0; i < count; ++i)
            us[(size_t) i] = (progress + (double) (first + i) * progressStep - start) * inverseStart;

        sumSeries (speedSeries, speedTerms, us.data(), sums.data(), count);

        for (int i = 0; i < count; ++i)
            speeds[i] = std::max (0.0, 1.0 - startPower * sums[(size_t) i]);

        const auto startSpeed = speeds[0];
        Series gainSeries;
        const auto gainTerms =
            startSpeed > 0.0 ? binomialSeries (TapeStop::kGainPower, (startSpeed - speeds[count - 1]) / startSpeed, 1.0,
                                               kGainTolerance, gainSeries)
                             : -1;

        if (gainTerms < 0)
        {
            for (int i = 0; i < count; ++i)
                gains[i] = std::pow (speeds[i], TapeStop::kGainPower);

            return;
        }

        const auto startGain = std::pow (startSpeed, TapeStop::kGainPower);
        const auto inverseSpeed = 1.0 / startSpeed;

        for (int i = 0; i < count; ++i)
            us[(size_t) i] = (speeds[i] - startSpeed) * inverseSpeed;

        sumSeries (gainSeries, gainTerms, us.data(), sums.data(), count);

        for (int i = 0; i < count; ++i)
            gains[i] = startGain * sums[(size_t) i];
    }

    double exponent = 2.5;
    int lineLength = 0;
    double writePosition = 0.0, readPosition = 0.0;
    std::vector<std::vector<float>> lines;
};

template <typename Module>
void runTapeStop (benchmark::State& state, Module& module)
{
    runOnNoiseInReverbUnits (state, kNoiseSeed, stoppingTape (module));
}

void tapeStopBefore (benchmark::State& state)
{
    TapeStopBefore module;
    runTapeStop (state, module);
}
BENCHMARK (tapeStopBefore)->Name ("Voice/TapeStop/before");

void tapeStopAfter (benchmark::State& state)
{
    TapeStop module;
    module.prepare (kSampleRate, kNumChannels);
    runTapeStop (state, module);
}
BENCHMARK (tapeStopAfter)->Name ("Voice/TapeStop/after");

//==================================================================================================
/** The ring modulator as it was: the carrier rotated one step per sample beside the signal. */
struct RingBefore
{
    __attribute__ ((noinline)) void process (float* const* buffers, int numChannels, int startSample,
                                             int numSamples) noexcept
    {
        constexpr int resyncFrames = 256;
        const auto numProcessed = std::min (kNumChannels, numChannels);
        const auto increment = clampFinite (phaseIncrement, 0.0, juce::MathConstants<double>::pi);
        const auto wet = (float) clampFinite ((double) mix, 0.0, 1.0);
        const auto dry = 1.0f - wet;
        const auto stepSin = std::sin (increment);
        const auto stepCos = std::cos (increment);
        auto* const x0 = buffers[0] + startSample;
        auto* const x1 = numProcessed > 1 ? buffers[1] + startSample : nullptr;

        for (int done = 0; done < numSamples; done += resyncFrames)
        {
            const auto end = std::min (numSamples, done + resyncFrames);
            auto carrierSin = std::sin (phase);
            auto carrierCos = std::cos (phase);

            for (int i = done; i < end; ++i)
            {
                x0[i] = dry * x0[i] + wet * x0[i] * (float) carrierSin;

                if (x1 != nullptr)
                    x1[i] = dry * x1[i] + wet * x1[i] * (float) carrierCos;

                phase += increment;

                if (phase > kTwoPi)
                    phase -= kTwoPi;

                const auto nextSin = carrierSin * stepCos + carrierCos * stepSin;
                carrierCos = carrierCos * stepCos - carrierSin * stepSin;
                carrierSin = nextSin;
            }
        }
    }

    double phaseIncrement = 0.0, phase = 0.0;
    float mix = 0.0f;
};

template <typename Module>
void runRing (benchmark::State& state, Module& module)
{
    setUpRing (module);
    runOnNoiseInReverbUnits (state, kNoiseSeed,
                             [&] (float* const* channels) { module.process (channels, kNumChannels, 0, kBlockSize); });
}

void ringBefore (benchmark::State& state)
{
    RingBefore module;
    runRing (state, module);
}
BENCHMARK (ringBefore)->Name ("Voice/RingModulator/before");

void ringAfter (benchmark::State& state)
{
    RingModulator module;
    module.prepare (kSampleRate, kNumChannels);
    runRing (state, module);
}
BENCHMARK (ringAfter)->Name ("Voice/RingModulator/after");
} // namespace
