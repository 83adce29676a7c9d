// Benchmarks of the idle processor with the safety limiter on, in reverb units (see
// BenchSupport.h): 48 kHz stereo, 128-sample blocks of full-scale noise.

#include "engine/QuillmoorProcessor.h"
#include "engine/SafetyLimiter.h"

#include "BenchSupport.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace bench;

constexpr juce::int64 kNoiseSeed = 1234;
/** Full-scale noise: above the limiter's ceiling often enough that its gain moves all the time. */
constexpr float kNoiseAmplitude = 1.0f;
constexpr double kWarmUpSeconds = 1.0;

//==================================================================================================
void reverbUnit (benchmark::State& state)
{
    // The reverb gets the seed and amplitude that the cases below give their own noise blocks, so
    // unit and cases work on noise of the same level.
    ReverbUnit reverb (kNoiseSeed, kNoiseAmplitude);
    runInReverbUnits (state, kNoiseSeed, [&] { reverb.processBlock(); });
}
BENCHMARK (reverbUnit)->Name ("Idle/reverbUnit");

/** The processor prepared at 48 kHz stereo for 128-sample blocks, no gesture, on noise. */
void idleProcessor (benchmark::State& state)
{
    // The two arguments differ only in the limiter parameter, so the gap between their results is
    // what the limiter adds inside the processor.
    const bool limiterOn = state.range (0) != 0;
    QuillmoorProcessor processor;
    processor.setPlayConfigDetails (kNumChannels, kNumChannels, kSampleRate, kBlockSize);
    processor.prepareToPlay (kSampleRate, kBlockSize);

    auto* limiterParameter = processor.parameters.getParameter ("global.limiter");
    // The host-facing setter takes a normalised value, so the ends of the range, 1 and 0, switch
    // the limiter on and off.
    limiterParameter->setValueNotifyingHost (limiterOn ? 1.0f : 0.0f);

    NoiseBlock block (kNoiseSeed, kNoiseAmplitude);
    juce::MidiBuffer midi;
    // Warm-up and timed loop share this lambda, so the timed blocks carry on from the state the
    // warm-up left. The refill comes first because the processor writes its output over the input;
    // without it each block would be the previous output.
    const auto processBlock = [&]
    {
        block.refill();
        processor.processBlock (block.buffer, midi);
        block.keep();
    };

    // The cast applies before the division: 1.0 s at 48 kHz is 48000 samples, and 48000 / 128
    // gives 375 untimed blocks.
    for (int b = 0; b < (int) (kWarmUpSeconds * kSampleRate) / kBlockSize; ++b)
        processBlock();

    if (limiterOn && processor.limiter.getGain() >= 1.0f)
    {
        // SkipWithError only marks the run as failed, so the return is needed to stay out of the
        // timed loop.
        state.SkipWithError ("the limiter is not reducing gain, so it does no real work");
        return;
    }

    runInReverbUnits (state, kNoiseSeed, processBlock);
}
BENCHMARK (idleProcessor)->Name ("Idle/processor")->ArgName ("limiter")->Arg (1)->Arg (0);

/** The limiter alone on the idle processor's blocks of noise. */
void limiterAlone (benchmark::State& state)
{
    SafetyLimiter limiter;
    limiter.prepare (kSampleRate);
    NoiseBlock block (kNoiseSeed, kNoiseAmplitude);

    runInReverbUnits (state, kNoiseSeed,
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
    // Supplies the attack and release coefficients only; no audio goes through it.
    SafetyLimiter prepared;
    prepared.prepare (kSampleRate);
    const auto attack = prepared.getAttackCoefficient();
    const auto release = prepared.getReleaseCoefficient();
    // Declared outside the lambda so that the gain carries over from one block to the next.
    auto gain = 1.0f;
    NoiseBlock block (kNoiseSeed, kNoiseAmplitude);

    runInReverbUnits (state, kNoiseSeed,
                      [&]
                      {
                          block.refill();
                          auto* const* channels = block.buffer.getArrayOfWritePointers();

                          for (int s = 0; s < kBlockSize; ++s)
                          {
                              // One peak across the channels gives both the same gain, which keeps
                              // the stereo balance.
                              float peak = 0.0f;
                              for (int c = 0; c < kNumChannels; ++c)
                                  peak = std::fmax (peak, std::abs (channels[c][s]));

                              // A peak of twice the ceiling gives a target of 0.5. At or below the
                              // ceiling the target is 1, so silence never divides by zero.
                              const auto target =
                                  peak > SafetyLimiter::kCeiling ? SafetyLimiter::kCeiling / peak : 1.0f;
                              // One-pole smoothing: attack while the gain must fall, release while
                              // it recovers. From gain 1 towards target 0.5, a coefficient of 0.1
                              // would give 0.95.
                              gain += (target - gain) * (gain > target ? attack : release);

                              for (int c = 0; c < kNumChannels; ++c)
                              {
                                  auto y = channels[c][s] * gain;
                                  const auto magnitude = std::abs (y);
                                  // The smoothed gain lags behind sudden peaks, so a sample can
                                  // still exceed the ceiling here. The knee starts at the ceiling
                                  // without a step and bounds the magnitude by ceiling plus knee
                                  // width: an excess of one knee width becomes about 0.76 of it.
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
