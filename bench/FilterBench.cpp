// The voice's filter, pitch, flanger, tape stop and ring modulator, each in reverb units (see
// BenchSupport.h), the unit timed once per run on the same noise. All cases: 48 kHz stereo,
// 128-sample blocks refilled every iteration; the settings move as the worst case moves them (the
// cutoff by the random motion, the ratio gliding, the tape slowing).

#include "engine/modules/Flanger.h"
#include "engine/modules/PitchShifter.h"
#include "engine/modules/RingModulator.h"
#include "engine/modules/TapeStop.h"
#include "engine/modules/VoiceFilter.h"

#include "ModuleCases.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace bench;

constexpr juce::int64 kNoiseSeed = 2718;
/** Audio the unit is timed over, seconds. */
constexpr double kUnitSeconds = 20.0;

/** CPU seconds per frame of the reverb unit on this file's noise, timed once per run. */
double unitSecondsPerFrame()
{
    static const auto perFrame = ReverbUnit (kNoiseSeed).secondsPerFrameOver (kUnitSeconds);
    return perFrame;
}

/** Runs block (channels) once per iteration and reports rtf and reverb units. */
template <typename Block>
void run (benchmark::State& state, Block&& block)
{
    NoiseBlock rig (kNoiseSeed);
    const auto unit = unitSecondsPerFrame();
    const auto begin = threadCpuSeconds();

    loopOnNoise (state, rig, block);

    const auto frames = (double) state.iterations() * kBlockSize;
    reportRtf (state, frames);
    state.counters["reverbUnits"] = (threadCpuSeconds() - begin) / frames / unit;
}

void filterUnit (benchmark::State& state)
{
    juce::Reverb reverb;
    prepareReverbUnit (reverb);
    run (state, [&] (float* const* channels) { reverb.processStereo (channels[0], channels[1], kBlockSize); });
}
BENCHMARK (filterUnit)->Name ("Filter/ReverbUnit");

/** The voice filter: held (0), swept with the cutoff wandering a few percent a block as the random
    motion moves it (1), or swept with the cutoff jumping every block (2). */
void voiceFilter (benchmark::State& state)
{
    const auto motion = state.range (0);
    VoiceFilter module;
    module.prepare (kSampleRate, kNumChannels);
    module.resonance = 0.7f;
    module.sweep = motion == 0 ? 0.0f : 2.0f;
    juce::Random random (kNoiseSeed);
    GestureProgress progress;
    auto logCutoff = std::log (1200.0);

    run (state,
         [&] (float* const* channels)
         {
             if (motion == 1)
                 logCutoff = std::clamp (logCutoff + 0.06 * (2.0 * random.nextDouble() - 1.0), std::log (200.0),
                                         std::log (8000.0));
             else if (motion == 2)
                 logCutoff = std::log (200.0 + 4000.0 * random.nextDouble());

             module.cutoff = (float) std::exp (logCutoff);
             module.process (channels, kNumChannels, 0, kBlockSize, progress.at(), GestureProgress::step());
             progress.advance();
         });
}
BENCHMARK (voiceFilter)->Name ("Filter/VoiceFilter")->ArgName ("motion")->Arg (0)->Arg (1)->Arg (2);

void pitchShifter (benchmark::State& state)
{
    PitchShifter module;
    module.prepare (kSampleRate, kNumChannels);
    run (state, glidingPitch (module));
}
BENCHMARK (pitchShifter)->Name ("Filter/PitchShifter");

void flanger (benchmark::State& state)
{
    Flanger module;
    module.prepare (kSampleRate, kNumChannels);
    setUpFlanger (module);
    run (state, [&] (float* const* channels) { module.process (channels, kNumChannels, 0, kBlockSize); });
}
BENCHMARK (flanger)->Name ("Filter/Flanger");

void tapeStop (benchmark::State& state)
{
    TapeStop module;
    module.prepare (kSampleRate, kNumChannels);
    run (state, stoppingTape (module));
}
BENCHMARK (tapeStop)->Name ("Filter/TapeStop");

void ringModulator (benchmark::State& state)
{
    RingModulator module;
    module.prepare (kSampleRate, kNumChannels);
    setUpRing (module);
    run (state, [&] (float* const* channels) { module.process (channels, kNumChannels, 0, kBlockSize); });
}
BENCHMARK (ringModulator)->Name ("Filter/RingModulator");
} // namespace
