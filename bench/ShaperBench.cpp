// Benchmarks of the drive, the crusher and the gate, each beside a plain copy of the module as it
// was written before (the "before" cases), in reverb units (see BenchSupport.h), so that the
// before/after ratio comes from one run on a shared machine. All cases: 48 kHz stereo, 128-sample
// blocks of full-scale noise, refilled every block, settings of the heaviest gesture.

#include "engine/modules/BitCrusher.h"
#include "engine/modules/DriveShaper.h"
#include "engine/modules/PingPongDelay.h"
#include "engine/modules/StepGate.h"

#include "BenchSupport.h"
#include "tests/support/ReferenceModules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
using namespace bench;
using referencemodules::ReferenceCrusher;
using referencemodules::ReferenceDrive;
using referencemodules::ReferenceGate;

constexpr juce::int64 kNoiseSeed = 1234;

//==================================================================================================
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
    ReferenceDrive drive;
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
/** The crush module (hold 1, 8.5 bits) and the destroy crusher at full destroy (3 bits, hold 21). */
constexpr float kCrusherBits[] = { 8.5f, 3.0f };
constexpr float kCrusherHolds[] = { 1.0f, 21.0f };

void crusherBefore (benchmark::State& state)
{
    BitCrusher settings;
    settings.configure (kCrusherBits[state.range (0)], kCrusherHolds[state.range (0)], 1.0f);
    ReferenceCrusher crusher;
    crusher.configure (settings);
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
    ReferenceGate gate;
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
