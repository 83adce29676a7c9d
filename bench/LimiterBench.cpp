// Benchmarks of the idle processor with the safety limiter on, in reverb units: a case's CPU per
// frame over the CPU per frame of one juce::Reverb (room size 1, stereo, 128-sample blocks) on
// the same noise. Each case times the reverb itself, half before and half after its own loop, on
// the thread CPU clock, so that the ratio comes from one stretch of one run on a shared machine.
//   reverbUnits  the case's cost per frame in reverb units
//   rtf          seconds of audio processed per second of CPU

#include "engine/QuillmoorProcessor.h"
#include "engine/SafetyLimiter.h"

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kNumChannels = 2;
constexpr int kBlockSize = 128;
constexpr juce::int64 kNoiseSeed = 1234;
/** Full-scale noise: above the limiter's ceiling often enough that its gain moves all the time. */
constexpr float kNoiseAmplitude = 1.0f;
/** Blocks of the reverb timed on each side of a case's loop. */
constexpr int kUnitBlocksEachSide = 4000;
constexpr double kWarmUpSeconds = 1.0;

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
                noise.setSample (c, s, kNoiseAmplitude * (2.0f * random.nextFloat() - 1.0f));

        refill();
    }

    void refill() noexcept
    {
        for (int c = 0; c < kNumChannels; ++c)
            buffer.copyFrom (c, 0, noise, c, 0, kBlockSize);
    }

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

    juce::Reverb reverb;
    NoiseBlock block;
};

/** Runs body once per iteration and reports its cost per frame in reverb units and its rtf. */
template <typename Body>
void runInReverbUnits (benchmark::State& state, Body&& body)
{
    ReverbUnit unit;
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
    state.counters["rtf"] = benchmark::Counter (blocks * kBlockSize / kSampleRate, benchmark::Counter::kIsRate);
}

//==================================================================================================
void reverbUnit (benchmark::State& state)
{
    ReverbUnit reverb;
    runInReverbUnits (state, [&] { reverb.processBlock(); });
}
BENCHMARK (reverbUnit)->Name ("Idle/reverbUnit");

/** The processor prepared at 48 kHz stereo for 128-sample blocks, no gesture, on noise. */
void idleProcessor (benchmark::State& state)
{
    const bool limiterOn = state.range (0) != 0;
    QuillmoorProcessor processor;
    processor.setPlayConfigDetails (kNumChannels, kNumChannels, kSampleRate, kBlockSize);
    processor.prepareToPlay (kSampleRate, kBlockSize);

    auto* limiterParameter = processor.parameters.getParameter ("global.limiter");
    limiterParameter->setValueNotifyingHost (limiterOn ? 1.0f : 0.0f);

    NoiseBlock block;
    juce::MidiBuffer midi;
    const auto processBlock = [&]
    {
        block.refill();
        processor.processBlock (block.buffer, midi);
        block.keep();
    };

    for (int b = 0; b < (int) (kWarmUpSeconds * kSampleRate) / kBlockSize; ++b)
        processBlock();

    if (limiterOn && processor.limiter.getGain() >= 1.0f)
    {
        state.SkipWithError ("the limiter is not reducing gain, so it does no real work");
        return;
    }

    runInReverbUnits (state, processBlock);
}
BENCHMARK (idleProcessor)->Name ("Idle/processor")->ArgName ("limiter")->Arg (1)->Arg (0);

/** The limiter alone on the idle processor's blocks of noise. */
void limiterAlone (benchmark::State& state)
{
    SafetyLimiter limiter;
    limiter.prepare (kSampleRate);
    NoiseBlock block;

    runInReverbUnits (state,
                      [&]
                      {
                          block.refill();
                          limiter.process (block.buffer.getArrayOfWritePointers(), kNumChannels, kBlockSize);
                          block.keep();
                      });
}
BENCHMARK (limiterAlone)->Name ("Idle/SafetyLimiter");

/** The limiter as first written, one frame at a time with the division and the knee inline: the
    figure the one above is measured against. */
void frameByFrameLimiter (benchmark::State& state)
{
    SafetyLimiter prepared;
    prepared.prepare (kSampleRate);
    const auto attack = prepared.getAttackCoefficient();
    const auto release = prepared.getReleaseCoefficient();
    auto gain = 1.0f;
    NoiseBlock block;

    runInReverbUnits (state,
                      [&]
                      {
                          block.refill();
                          auto* const* channels = block.buffer.getArrayOfWritePointers();

                          for (int s = 0; s < kBlockSize; ++s)
                          {
                              float peak = 0.0f;
                              for (int c = 0; c < kNumChannels; ++c)
                                  peak = std::fmax (peak, std::abs (channels[c][s]));

                              const auto target =
                                  peak > SafetyLimiter::kCeiling ? SafetyLimiter::kCeiling / peak : 1.0f;
                              gain += (target - gain) * (gain > target ? attack : release);

                              for (int c = 0; c < kNumChannels; ++c)
                              {
                                  auto y = channels[c][s] * gain;
                                  const auto magnitude = std::abs (y);
                                  if (magnitude > SafetyLimiter::kCeiling)
                                      y = std::copysign (SafetyLimiter::kCeiling +
                                                             SafetyLimiter::kKneeWidth *
                                                                 std::tanh ((magnitude - SafetyLimiter::kCeiling) /
                                                                            SafetyLimiter::kKneeWidth),
                                                         y);
                                  channels[c][s] = y;
                              }
                          }

                          block.keep();
                      });
}
BENCHMARK (frameByFrameLimiter)->Name ("Idle/SafetyLimiter/frameByFrame");
} // namespace
