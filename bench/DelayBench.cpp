// Benchmarks of the delay, the gate's gain and the processor's output mix, each beside a plain
// copy of the code as it was written before (the "before" cases), in reverb units (see
// BenchSupport.h), so that the before/after ratio comes from one run on a shared machine. All
// cases: 48 kHz stereo, 128-sample blocks of full-scale noise, refilled every block, settings of
// the heaviest gesture.

#include "engine/OutputMix.h"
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
using referencemodules::ReferenceDelay;
using referencemodules::referenceMix;

constexpr juce::int64 kNoiseSeed = 4321;

//==================================================================================================
/** The heaviest gesture's delay: a sixteenth at 120 BPM, half fed back through a 6 kHz low-pass,
    ping-pong. */
template <typename Delay>
void setUpDelay (Delay& delay) noexcept
{
    delay.delay = 6000;
    delay.feedback = 0.5f;
    delay.lowPassCoefficient = (float) (1.0 - std::exp (-juce::MathConstants<double>::twoPi * 6000.0 / kSampleRate));
    delay.mix = 0.35f;
    delay.pingPong = true;
}

/** The echoes are added into a buffer of their own, as the voice's tail does. */
template <typename Delay>
void runDelay (benchmark::State& state, Delay& delay)
{
    juce::AudioBuffer<float> echoes (kNumChannels, kBlockSize);
    echoes.clear();
    runOnNoiseInReverbUnits (state, kNoiseSeed,
                             [&] (float* const* channels)
                             {
                                 delay.process (channels, echoes.getArrayOfWritePointers(), kNumChannels, 0,
                                                kBlockSize);
                                 benchmark::DoNotOptimize (echoes.getWritePointer (0));
                             });
}

void delayBefore (benchmark::State& state)
{
    ReferenceDelay delay;
    delay.prepare (kSampleRate, kNumChannels);
    setUpDelay (delay);
    runDelay (state, delay);
}
BENCHMARK (delayBefore)->Name ("Delay/PingPongDelay/before");

void delayAfter (benchmark::State& state)
{
    PingPongDelay delay;
    delay.prepare (kSampleRate, kNumChannels);
    setUpDelay (delay);
    runDelay (state, delay);
}
BENCHMARK (delayAfter)->Name ("Delay/PingPongDelay/after");
//==================================================================================================
/** The processor's mix at 80 % wet and -3 dB, settled (arg 0) or with both ramps moving on every
    block (arg 1: the targets swap each block, so the smoothers never settle). */
template <typename Mix>
void runMix (benchmark::State& state, Mix&& mix)
{
    const auto moving = state.range (0) != 0;
    NoiseBlock dry (kNoiseSeed);
    juce::LinearSmoothedValue<float> dryWet, gain;
    dryWet.reset (kSampleRate, 0.02);
    gain.reset (kSampleRate, 0.05);
    dryWet.setCurrentAndTargetValue (0.8f);
    gain.setCurrentAndTargetValue (0.7079f);
    auto flip = false;

    runOnNoiseInReverbUnits (state, kNoiseSeed,
                             [&] (float* const* channels)
                             {
                                 if (moving)
                                 {
                                     flip = ! flip;
                                     dryWet.setTargetValue (flip ? 0.7f : 0.8f);
                                     gain.setTargetValue (flip ? 0.6f : 0.7079f);
                                 }

                                 mix (channels, dry.buffer.getArrayOfReadPointers(), kNumChannels, kBlockSize, dryWet,
                                      gain);
                             });
}

void outputMixBefore (benchmark::State& state)
{
    runMix (state, referenceMix);
}
BENCHMARK (outputMixBefore)->Name ("Delay/OutputMix/before")->ArgName ("moving")->Arg (0)->Arg (1);

void outputMixAfter (benchmark::State& state)
{
    runMix (state, outputMix::apply);
}
BENCHMARK (outputMixAfter)->Name ("Delay/OutputMix/after")->ArgName ("moving")->Arg (0)->Arg (1);
//==================================================================================================
/** The gate as it was: the recursion on every sample, settled or not, the gains a chunk at a time. */
struct GateBefore
{
    void process (float* const* buffers, int numChannels, int startSample, int numSamples, juce::int64 elapsed) noexcept
    {
        constexpr int chunk = 64;
        const auto stepSamples = (juce::int64) std::max (1, step);
        auto stepIndex = (int) ((elapsed / stepSamples) % StepGate::kNumSteps);
        auto left = stepSamples - elapsed % stepSamples;
        std::array<float, chunk> gains;

        for (int done = 0; done < numSamples; done += chunk)
        {
            const auto count = std::min (chunk, numSamples - done);

            for (int i = 0; i < count;)
            {
                const auto run = (int) std::min<juce::int64> (left, count - i);
                const auto goal = (pattern >> stepIndex) & 1 ? 1.0f : floorLevel;
                const auto coefficient = goal > gain ? attackCoefficient : releaseCoefficient;

                for (int n = i; n < i + run; ++n)
                {
                    gain += (goal - gain) * coefficient;
                    gains[(size_t) n] = gain;
                }

                i += run;
                left -= run;

                if (left == 0)
                {
                    left = stepSamples;
                    stepIndex = (stepIndex + 1) % StepGate::kNumSteps;
                }
            }

            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < count; ++i)
                    buffers[c][startSample + done + i] *= gains[(size_t) i];
        }
    }

    int step = 1, pattern = StepGate::kPatternMask;
    float floorLevel = 0.0f, attackCoefficient = 1.0f, releaseCoefficient = 1.0f, gain = 1.0f;
};

/** A gate of eighths (6000 samples at 120 BPM) with every other step closed to a floor of 0.5,
    a 1 ms attack and a 5 ms release, over a gesture of a bar. */
template <typename Gate>
void runGate (benchmark::State& state, Gate& gate)
{
    constexpr juce::int64 gestureSamples = 96000;
    gate.step = 6000;
    gate.pattern = 0x55;
    gate.floorLevel = 0.5f;
    gate.attackCoefficient = (float) (1.0 - std::exp (-1.0 / (0.001 * kSampleRate)));
    gate.releaseCoefficient = (float) (1.0 - std::exp (-1.0 / (0.005 * kSampleRate)));
    juce::int64 elapsed = 0;
    runOnNoiseInReverbUnits (state, kNoiseSeed,
                             [&] (float* const* channels)
                             {
                                 gate.process (channels, kNumChannels, 0, kBlockSize, elapsed);
                                 elapsed = (elapsed + kBlockSize) % gestureSamples;
                             });
}

void gateBefore (benchmark::State& state)
{
    GateBefore gate;
    runGate (state, gate);
}
BENCHMARK (gateBefore)->Name ("Delay/StepGate/before");

void gateAfter (benchmark::State& state)
{
    StepGate gate;
    gate.prepare (kSampleRate);
    runGate (state, gate);
}
BENCHMARK (gateAfter)->Name ("Delay/StepGate/after");
} // namespace
