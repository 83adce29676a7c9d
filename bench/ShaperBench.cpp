// Benchmarks of the drive, the crusher and the gate, each beside a plain copy of the module as it
// was written before (the "before" cases), in reverb units (see BenchSupport.h), so that the
// before/after ratio comes from one run on a shared machine. All cases: 48 kHz stereo, 128-sample
// blocks of full-scale noise, refilled every block, settings of the heaviest gesture.

#include "engine/modules/BitCrusher.h"
#include "engine/modules/DriveShaper.h"
#include "engine/modules/PingPongDelay.h"
#include "engine/modules/StepGate.h"

#include "BenchSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
using namespace bench;

constexpr juce::int64 kNoiseSeed = 1234;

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
    runOnNoiseInReverbUnits (state, kNoiseSeed,
                             [&] (float* const* channels) { drive.process (channels, kNumChannels, 0, kBlockSize); });
}
BENCHMARK (driveBefore)->Name ("Shaper/DriveShaper/before");

void driveAfter (benchmark::State& state)
{
    DriveShaper drive;
    drive.prepare (kSampleRate, kNumChannels);
    setUpDrive (drive);
    runOnNoiseInReverbUnits (state, kNoiseSeed,
                             [&] (float* const* channels) { drive.process (channels, kNumChannels, 0, kBlockSize); });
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
    runOnNoiseInReverbUnits (state, kNoiseSeed,
                             [&] (float* const* channels) { crusher.process (channels, kNumChannels, 0, kBlockSize); });
}
BENCHMARK (crusherBefore)->Name ("Shaper/BitCrusher/before")->ArgName ("destroy")->Arg (0)->Arg (1);

void crusherAfter (benchmark::State& state)
{
    BitCrusher crusher;
    crusher.prepare (kNumChannels);
    crusher.configure (kCrusherBits[state.range (0)], kCrusherHolds[state.range (0)], 1.0f);
    runOnNoiseInReverbUnits (state, kNoiseSeed,
                             [&] (float* const* channels) { crusher.process (channels, kNumChannels, 0, kBlockSize); });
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

/** Runs the gate over a gesture that restarts every kGestureSamples, as in the heaviest case. */
template <typename Gate>
void runGate (benchmark::State& state, Gate& gate)
{
    setUpGate (gate);
    juce::int64 elapsed = 0;
    runOnNoiseInReverbUnits (state, kNoiseSeed,
                             [&] (float* const* channels)
                             {
                                 gate.process (channels, kNumChannels, 0, kBlockSize, elapsed);
                                 elapsed = (elapsed + kBlockSize) % kGestureSamples;
                             });
}

void gateBefore (benchmark::State& state)
{
    GateBefore gate;
    runGate (state, gate);
}
BENCHMARK (gateBefore)->Name ("Shaper/StepGate/before");

void gateAfter (benchmark::State& state)
{
    StepGate gate;
    gate.prepare (kSampleRate);
    runGate (state, gate);
}
BENCHMARK (gateAfter)->Name ("Shaper/StepGate/after");
} // namespace
