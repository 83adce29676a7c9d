// Benchmarks of the flanger, the tape stop, the ring modulator and the voice's crossfade, each
// beside a plain copy of the code as it was written before (the "before" cases), in reverb units:
// a case's CPU per frame over that of one juce::Reverb (room size 1, stereo, 128-sample blocks) on
// the same noise. Each case times the reverb itself, half before and half after its own loop, on
// the thread CPU clock, so that the before/after ratio comes from one run on a shared machine. All
// cases: 48 kHz stereo, 128-sample blocks of full-scale noise, refilled every block.
//   reverbUnits  the case's cost per frame in reverb units
//   rtf          seconds of audio processed per second of CPU

#include "engine/ClampFinite.h"
#include "engine/modules/Flanger.h"

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <vector>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kNumChannels = 2;
constexpr int kBlockSize = 128;
constexpr juce::int64 kNoiseSeed = 4321;
/** Blocks of the reverb timed on each side of a case's loop. */
constexpr int kUnitBlocksEachSide = 4000;
constexpr double kTwoPi = juce::MathConstants<double>::twoPi;

double threadCpuSeconds() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

/** A block of noise and the buffer it is copied into before each block is processed in place. */
struct NoiseBlock
{
    NoiseBlock()
        : buffer (kNumChannels, kBlockSize)
        , noise (kNumChannels, kBlockSize)
    {
        juce::Random random (kNoiseSeed);

        for (int c = 0; c < kNumChannels; ++c)
            for (int s = 0; s < kBlockSize; ++s)
                noise.setSample (c, s, 2.0f * random.nextFloat() - 1.0f);

        refill();
    }

    void refill() noexcept
    {
        for (int c = 0; c < kNumChannels; ++c)
            buffer.copyFrom (c, 0, noise, c, 0, kBlockSize);
    }

    float* const* channels() noexcept { return buffer.getArrayOfWritePointers(); }

    void keep() noexcept
    {
        benchmark::DoNotOptimize (buffer.getArrayOfWritePointers());
        benchmark::ClobberMemory();
    }

    juce::AudioBuffer<float> buffer;
    juce::AudioBuffer<float> noise;
};

/** The unit: one juce::Reverb at room size 1 on stereo noise. */
struct ReverbUnit
{
    ReverbUnit()
    {
        reverb.setSampleRate (kSampleRate);
        auto parameters = reverb.getParameters();
        parameters.roomSize = 1.0f;
        reverb.setParameters (parameters);
    }

    /** CPU seconds of numBlocks blocks. */
    double time (int numBlocks) noexcept
    {
        const auto start = threadCpuSeconds();

        for (int b = 0; b < numBlocks; ++b)
        {
            block.refill();
            reverb.processStereo (block.buffer.getWritePointer (0), block.buffer.getWritePointer (1), kBlockSize);
            block.keep();
        }

        return threadCpuSeconds() - start;
    }

    juce::Reverb reverb;
    NoiseBlock block;
};

/** Runs body (channels) once per iteration on a refilled block and reports its cost per frame in
    reverb units and its rtf. */
template <typename Body>
void runInReverbUnits (benchmark::State& state, Body&& body)
{
    ReverbUnit unit;
    NoiseBlock block;
    unit.time (kUnitBlocksEachSide / 4);

    const auto unitBefore = unit.time (kUnitBlocksEachSide);
    const auto start = threadCpuSeconds();

    for (auto _ : state)
    {
        block.refill();
        body (block.channels());
        block.keep();
    }

    const auto caseSeconds = threadCpuSeconds() - start;
    const auto unitAfter = unit.time (kUnitBlocksEachSide);

    const auto blocks = (double) std::max<benchmark::IterationCount> (1, state.iterations());
    const auto unitPerBlock = (unitBefore + unitAfter) / (2.0 * kUnitBlocksEachSide);
    state.counters["reverbUnits"] = (caseSeconds / blocks) / unitPerBlock;
    state.counters["rtf"] = benchmark::Counter (blocks * kBlockSize / kSampleRate, benchmark::Counter::kIsRate);
}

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

/** A flanger of the heaviest gesture: a 0.5 Hz LFO, 6 ms each side, half feedback, half wet. */
template <typename Module>
void setUpFlanger (Module& module) noexcept
{
    module.phaseIncrement = 0.5 * kTwoPi / kSampleRate;
    module.depth = (float) (0.006 * kSampleRate);
    module.centre = module.depth + (float) Flanger::kCentreOffsetFrames;
    module.feedback = 0.5f;
    module.mix = 0.5f;
}

void flangerBefore (benchmark::State& state)
{
    FlangerBefore module;
    setUpFlanger (module);
    runInReverbUnits (state, [&] (float* const* channels) { module.process (channels, kNumChannels, 0, kBlockSize); });
}
BENCHMARK (flangerBefore)->Name ("Voice/Flanger/before");

void flangerAfter (benchmark::State& state)
{
    Flanger module;
    module.prepare (kSampleRate, kNumChannels);
    setUpFlanger (module);
    runInReverbUnits (state, [&] (float* const* channels) { module.process (channels, kNumChannels, 0, kBlockSize); });
}
BENCHMARK (flangerAfter)->Name ("Voice/Flanger/after");
} // namespace
