// Benchmarks of the drive, the crusher, the gate and the delay, each beside a plain copy of the
// module as it was written before (the "before" cases), in reverb units: a case's CPU per frame
// over that of one juce::Reverb (room size 1, stereo, 128-sample blocks) on the same noise. Each
// case times the reverb itself, half before and half after its own loop, on the thread CPU clock,
// so that the before/after ratio comes from one run on a shared machine. All cases: 48 kHz stereo,
// 128-sample blocks of full-scale noise, refilled every block, settings of the heaviest gesture.
//   reverbUnits  the case's cost per frame in reverb units
//   rtf          seconds of audio processed per second of CPU

#include "engine/modules/BitCrusher.h"
#include "engine/modules/DriveShaper.h"
#include "engine/modules/PingPongDelay.h"
#include "engine/modules/StepGate.h"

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
constexpr juce::int64 kNoiseSeed = 1234;
/** Blocks of the reverb timed on each side of a case's loop. */
constexpr int kUnitBlocksEachSide = 4000;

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

/** Runs body (block) once per iteration on a refilled block and reports its cost per frame in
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
/** The drive as it was: std::tanh on every sample. */
struct DriveBefore
{
    void process (float* const* buffers, int numChannels, int startSample, int numSamples) noexcept
    {
        const auto dry = 1.0f - mix;

        for (int c = 0; c < numChannels; ++c)
        {
            auto& s = state[(size_t) c];

            for (int i = 0; i < numSamples; ++i)
            {
                auto& x = buffers[c][startSample + i];
                const auto y = std::tanh (x * preGain) * makeUpGain;
                s += (y - s) * toneCoefficient;
                x = dry * x + mix * s;
            }
        }
    }

    float preGain = 1.0f, makeUpGain = 1.0f, mix = 1.0f, toneCoefficient = 1.0f;
    std::array<float, 2> state {};
};

/** The heaviest gesture's drive: amount 0.6, tone 6 kHz, 80 % wet. */
template <typename Drive>
void setUpDrive (Drive& drive) noexcept
{
    constexpr float amount = 0.6f;
    drive.preGain = DriveShaper::kMinPreGain + DriveShaper::kPreGainRange * amount * amount;
    drive.makeUpGain = DriveShaper::makeUpGainFor (amount);
    drive.mix = 0.8f;
    drive.toneCoefficient = (float) (1.0 - std::exp (-juce::MathConstants<double>::twoPi * 6000.0 / kSampleRate));
}

void driveBefore (benchmark::State& state)
{
    DriveBefore drive;
    setUpDrive (drive);
    runInReverbUnits (state, [&] (float* const* channels) { drive.process (channels, kNumChannels, 0, kBlockSize); });
}
BENCHMARK (driveBefore)->Name ("Shaper/DriveShaper/before");

void driveAfter (benchmark::State& state)
{
    DriveShaper drive;
    drive.prepare (kSampleRate, kNumChannels);
    setUpDrive (drive);
    runInReverbUnits (state, [&] (float* const* channels) { drive.process (channels, kNumChannels, 0, kBlockSize); });
}
BENCHMARK (driveAfter)->Name ("Shaper/DriveShaper/after");
//==================================================================================================
/** The crusher as it was: std::round and a division for every held value. */
struct CrusherBefore
{
    void process (float* const* buffers, int numChannels, int startSample, int numSamples) noexcept
    {
        const auto dry = 1.0f - mix;

        for (int i = 0; i < numSamples; ++i)
        {
            if (countdown <= 0)
            {
                countdown = hold;

                for (int c = 0; c < numChannels; ++c)
                    held[(size_t) c] = std::round (levels * buffers[c][startSample + i]) / levels;
            }

            --countdown;

            for (int c = 0; c < numChannels; ++c)
            {
                auto& x = buffers[c][startSample + i];
                x = mix * held[(size_t) c] + dry * x;
            }
        }
    }

    float levels = 128.0f, mix = 1.0f;
    int hold = 1, countdown = 0;
    std::array<float, 2> held {};
};

/** The crush module (hold 1, 8.5 bits) and the destroy crusher at full destroy (3 bits, hold 21). */
constexpr float kCrusherBits[] = { 8.5f, 3.0f };
constexpr float kCrusherHolds[] = { 1.0f, 21.0f };

void crusherBefore (benchmark::State& state)
{
    BitCrusher settings;
    settings.configure (kCrusherBits[state.range (0)], kCrusherHolds[state.range (0)], 1.0f);
    CrusherBefore crusher;
    crusher.levels = settings.getLevels();
    crusher.hold = settings.getHold();
    crusher.mix = settings.getMix();
    runInReverbUnits (state, [&] (float* const* channels) { crusher.process (channels, kNumChannels, 0, kBlockSize); });
}
BENCHMARK (crusherBefore)->Name ("Shaper/BitCrusher/before")->ArgName ("destroy")->Arg (0)->Arg (1);

void crusherAfter (benchmark::State& state)
{
    BitCrusher crusher;
    crusher.prepare (kNumChannels);
    crusher.configure (kCrusherBits[state.range (0)], kCrusherHolds[state.range (0)], 1.0f);
    runInReverbUnits (state, [&] (float* const* channels) { crusher.process (channels, kNumChannels, 0, kBlockSize); });
}
BENCHMARK (crusherAfter)->Name ("Shaper/BitCrusher/after")->ArgName ("destroy")->Arg (0)->Arg (1);

//==================================================================================================
/** The gate as it was: the step divided out of the sample count on every sample. */
struct GateBefore
{
    void process (float* const* buffers, int numChannels, int startSample, int numSamples, juce::int64 elapsed) noexcept
    {
        const auto stepSamples = (juce::int64) std::max (1, step);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto s = (int) (((elapsed + i) / stepSamples) % StepGate::kNumSteps);
            const auto goal = (pattern >> s) & 1 ? 1.0f : floorLevel;
            gain += (goal - gain) * (goal > gain ? attackCoefficient : releaseCoefficient);

            for (int c = 0; c < numChannels; ++c)
                buffers[c][startSample + i] *= gain;
        }
    }

    int step = 1, pattern = StepGate::kPatternMask;
    float floorLevel = 0.0f, attackCoefficient = 1.0f, releaseCoefficient = 1.0f, gain = 1.0f;
};

/** A gate of 32nds over a sixteenth's gesture: steps of 375 samples, every other one closed,
    a 1 ms attack and a 5 ms release. */
template <typename Gate>
void setUpGate (Gate& gate) noexcept
{
    gate.step = 375;
    gate.pattern = 0x55;
    gate.floorLevel = 0.1f;
    gate.attackCoefficient = (float) (1.0 - std::exp (-1.0 / (0.001 * kSampleRate)));
    gate.releaseCoefficient = (float) (1.0 - std::exp (-1.0 / (0.005 * kSampleRate)));
}

/** The gesture restarts every 6000 samples, as in the heaviest case. */
constexpr juce::int64 kGestureSamples = 6000;

void gateBefore (benchmark::State& state)
{
    GateBefore gate;
    setUpGate (gate);
    juce::int64 elapsed = 0;
    runInReverbUnits (state,
                      [&] (float* const* channels)
                      {
                          gate.process (channels, kNumChannels, 0, kBlockSize, elapsed);
                          elapsed = (elapsed + kBlockSize) % kGestureSamples;
                      });
}
BENCHMARK (gateBefore)->Name ("Shaper/StepGate/before");

void gateAfter (benchmark::State& state)
{
    StepGate gate;
    gate.prepare (kSampleRate);
    setUpGate (gate);
    juce::int64 elapsed = 0;
    runInReverbUnits (state,
                      [&] (float* const* channels)
                      {
                          gate.process (channels, kNumChannels, 0, kBlockSize, elapsed);
                          elapsed = (elapsed + kBlockSize) % kGestureSamples;
                      });
}
BENCHMARK (gateAfter)->Name ("Shaper/StepGate/after");
} // namespace
