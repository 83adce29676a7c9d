#pragma once

// What the DSP benchmarks share: 48 kHz stereo blocks of noise refilled before each block is
// processed in place, the thread CPU clock, and the reverb unit.
//
// The reverb unit is one juce::Reverb at room size 1, stereo, on 128-sample blocks of the same
// noise as the case. A case's cost per frame over the unit's is its cost in reverb units, a ratio
// that holds on a shared or slower machine where absolute times do not. The counters:
//   reverbUnits  the case's cost per frame in reverb units
//   rtf          seconds of audio processed per second of CPU
//
// Thread: everything here runs on the benchmark's own thread.

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <ctime>

namespace bench
{
constexpr double kSampleRate = 48000.0;
constexpr int kNumChannels = 2;
constexpr int kBlockSize = 128;
constexpr double kTwoPi = juce::MathConstants<double>::twoPi;
/** A sixteenth note at 120 BPM, 48 kHz: the gesture length of the engine's heaviest case. */
constexpr int kGestureSamples = 6000;
/** Blocks of the reverb timed on each side of a case's loop by runInReverbUnits. */
constexpr int kUnitBlocksEachSide = 4000;

/** CPU seconds of the calling thread, so another process taking the core does not count. */
inline double threadCpuSeconds() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

/** A stereo block of noise (amplitude times uniform noise in -1..1, channel after channel from one
    generator) and the buffer it is copied into before each block is processed in place. */
struct NoiseBlock
{
    explicit NoiseBlock (juce::int64 seed, float amplitude = 1.0f, int blockSize = kBlockSize)
        : buffer (kNumChannels, blockSize)
        , noise (kNumChannels, blockSize)
    {
        juce::Random random (seed);

        for (int c = 0; c < kNumChannels; ++c)
            for (int s = 0; s < blockSize; ++s)
                noise.setSample (c, s, amplitude * (2.0f * random.nextFloat() - 1.0f));

        refill();
    }

    void refill() noexcept
    {
        for (int c = 0; c < kNumChannels; ++c)
            buffer.copyFrom (c, 0, noise, c, 0, buffer.getNumSamples());
    }

    float* const* channels() noexcept { return buffer.getArrayOfWritePointers(); }

    int getBlockSize() const noexcept { return buffer.getNumSamples(); }

    /** Keeps the compiler from dropping work whose only result is the buffer's contents. */
    void keep() noexcept
    {
        benchmark::DoNotOptimize (buffer.getArrayOfWritePointers());
        benchmark::ClobberMemory();
    }

    juce::AudioBuffer<float> buffer;
    juce::AudioBuffer<float> noise;
};

/** The reverb unit's settings: room size 1, the rest at their defaults. */
inline void prepareReverbUnit (juce::Reverb& reverb)
{
    reverb.setSampleRate (kSampleRate);
    auto parameters = reverb.getParameters();
    parameters.roomSize = 1.0f;
    reverb.setParameters (parameters);
}

/** The unit: one juce::Reverb on its own block of the given noise. */
struct ReverbUnit
{
    explicit ReverbUnit (juce::int64 seed, float amplitude = 1.0f)
        : block (seed, amplitude)
    {
        prepareReverbUnit (reverb);
    }

    void processBlock() noexcept
    {
        block.refill();
        reverb.processStereo (block.buffer.getWritePointer (0), block.buffer.getWritePointer (1), kBlockSize);
        block.keep();
    }

    /** CPU seconds of numBlocks blocks. */
    double time (int numBlocks) noexcept
    {
        const auto start = threadCpuSeconds();

        for (int b = 0; b < numBlocks; ++b)
            processBlock();

        return threadCpuSeconds() - start;
    }

    /** CPU seconds per frame, timed over this much audio. */
    double secondsPerFrameOver (double seconds) noexcept
    {
        const auto numBlocks = (int) (seconds * kSampleRate) / kBlockSize;
        return time (numBlocks) / ((double) numBlocks * kBlockSize);
    }

    juce::Reverb reverb;
    NoiseBlock block;
};

/** The rtf counter of a case that has processed this many frames. */
inline void reportRtf (benchmark::State& state, double frames)
{
    state.counters["rtf"] = benchmark::Counter (frames / kSampleRate, benchmark::Counter::kIsRate);
}

/** Runs body (channels) once per iteration on the block, refilled before and kept after. */
template <typename Body>
void loopOnNoise (benchmark::State& state, NoiseBlock& block, Body&& body)
{
    for (auto _ : state)
    {
        block.refill();
        body (block.channels());
        block.keep();
    }
}

/** Runs body () once per iteration, a block each, and reports its cost per frame in reverb units
    and its rtf. The unit, on noise of the given seed, is timed half before and half after the
    case's loop, so that the ratio comes from one stretch of one run on a shared machine. */
template <typename Body>
void runInReverbUnits (benchmark::State& state, juce::int64 seed, Body&& body)
{
    ReverbUnit unit (seed);
    unit.time (kUnitBlocksEachSide / 4);

    const auto unitBefore = unit.time (kUnitBlocksEachSide);
    const auto start = threadCpuSeconds();

    for (auto _ : state)
        body();

    const auto caseSeconds = threadCpuSeconds() - start;
    const auto unitAfter = unit.time (kUnitBlocksEachSide);

    const auto blocks = (double) std::max<benchmark::IterationCount> (1, state.iterations());
    const auto unitPerBlock = (unitBefore + unitAfter) / (2.0 * kUnitBlocksEachSide);
    state.counters["reverbUnits"] = (caseSeconds / blocks) / unitPerBlock;
    reportRtf (state, blocks * kBlockSize);
}

/** runInReverbUnits with body (channels) on a block of noise of the same seed as the unit's,
    refilled every block. */
template <typename Body>
void runOnNoiseInReverbUnits (benchmark::State& state, juce::int64 seed, Body&& body)
{
    NoiseBlock block (seed);
    runInReverbUnits (state, seed,
                      [&]
                      {
                          block.refill();
                          body (block.channels());
                          block.keep();
                      });
}

/** A gesture's progress running 0..1 over kGestureSamples, a block at a time, then again. */
struct GestureProgress
{
    double at() const noexcept { return (double) elapsed / (double) kGestureSamples; }
    static double step() noexcept { return 1.0 / (double) kGestureSamples; }

    /** Moves on a block; true when a new gesture begins. */
    bool advance() noexcept
    {
        elapsed += kBlockSize;

        if (elapsed < kGestureSamples)
            return false;

        elapsed = 0;
        return true;
    }

    int elapsed = 0;
};
} // namespace bench
