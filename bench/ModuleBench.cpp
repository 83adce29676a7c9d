// Benchmarks of single voice modules and of a voice's crossfade, each beside the reverb unit (see
// BenchSupport.h) on the same frames, so a run shows every module's cost in reverb units (its time
// per iteration over the reverb's). All cases: 48 kHz stereo, 128-sample blocks of noise, refilled every
// iteration; settings that move (progress, cutoff, ratio) move as they do inside a gesture.

#include "engine/EngineVoice.h"
#include "engine/GestureBank.h"
#include "engine/TransportState.h"
#include "engine/modules/Flanger.h"
#include "engine/modules/PitchShifter.h"
#include "engine/modules/RingModulator.h"
#include "engine/modules/TapeStop.h"
#include "engine/modules/VoiceFilter.h"

#include "ModuleCases.h"

#include <array>
#include <vector>

namespace
{
using namespace bench;

constexpr juce::int64 kNoiseSeed = 4321;

/** Runs block (channels) once per iteration on a block of this file's noise and reports rtf. */
template <typename Block>
void run (benchmark::State& state, Block&& block)
{
    NoiseBlock rig (kNoiseSeed);
    loopOnNoise (state, rig, block);
    reportRtf (state, (double) state.iterations() * kBlockSize);
}

void reverbUnit (benchmark::State& state)
{
    juce::Reverb reverb;
    prepareReverbUnit (reverb);
    run (state, [&] (float* const* channels) { reverb.processStereo (channels[0], channels[1], kBlockSize); });
}
BENCHMARK (reverbUnit)->Name ("Module/ReverbUnit");

void flanger (benchmark::State& state)
{
    Flanger module;
    module.prepare (kSampleRate, kNumChannels);
    setUpFlanger (module);
    run (state, [&] (float* const* channels) { module.process (channels, kNumChannels, 0, kBlockSize); });
}
BENCHMARK (flanger)->Name ("Module/Flanger");

void ringModulator (benchmark::State& state)
{
    RingModulator module;
    module.prepare (kSampleRate, kNumChannels);
    setUpRing (module);
    run (state, [&] (float* const* channels) { module.process (channels, kNumChannels, 0, kBlockSize); });
}
BENCHMARK (ringModulator)->Name ("Module/RingModulator");

void pitchShifter (benchmark::State& state)
{
    PitchShifter module;
    module.prepare (kSampleRate, kNumChannels);
    run (state, glidingPitch (module));
}
BENCHMARK (pitchShifter)->Name ("Module/PitchShifter");

void tapeStop (benchmark::State& state)
{
    TapeStop module;
    module.prepare (kSampleRate, kNumChannels);
    run (state, stoppingTape (module));
}
BENCHMARK (tapeStop)->Name ("Module/TapeStop");

/** The filter as the worst case drives it: a sweep over the gesture, and, with moving set, a
    cutoff that the motion changes every block. */
void voiceFilter (benchmark::State& state)
{
    const auto moving = state.range (0) != 0;
    VoiceFilter module;
    module.prepare (kSampleRate, kNumChannels);
    module.type = VoiceFilter::lowPass;
    module.resonance = 0.5f;
    module.sweep = moving ? 2.0f : 0.0f;
    juce::Random random (kNoiseSeed);
    GestureProgress progress;

    run (state,
         [&] (float* const* channels)
         {
             module.cutoff = moving ? 200.0f + 4000.0f * random.nextFloat() : 1200.0f;
             module.process (channels, kNumChannels, 0, kBlockSize, progress.at(), GestureProgress::step());
             progress.advance();
         });
}
BENCHMARK (voiceFilter)->Name ("Module/VoiceFilter")->ArgName ("moving")->Arg (0)->Arg (1);

/** A voice with every module off, restarted every sixteenth: its cost is the level ramp and the
    crossfade into the output, the chain being empty. */
void voiceCrossfade (benchmark::State& state)
{
    NoiseBlock rig (kNoiseSeed);
    juce::AudioBuffer<float> out (kNumChannels, kBlockSize);
    TransportState transport;
    transport.setSampleRate (kSampleRate);

    std::array<float, kNumGestureValues> values {};

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = gestureParamTable[i].defaultValue;

    for (const auto index : EngineVoice::kModuleSwitches)
        values[(size_t) index] = 0.0f;

    // The longest level ramp, so most blocks fade.
    values[(size_t) gv::stutterSmoothing] = 50.0f;

    EngineVoice voice;
    voice.prepare (nullptr, kSampleRate, kBlockSize, kNumChannels);
    const auto bar = transport.samplesOfDivision (1, 0);
    voice.start (values.data(), transport, kGestureSamples, bar, 1.0f);
    GestureProgress progress;
    const auto* const* in = rig.noise.getArrayOfReadPointers();

    for (auto _ : state)
    {
        out.clear();
        voice.render (out.getArrayOfWritePointers(), in, kNumChannels, 0, kBlockSize);
        benchmark::DoNotOptimize (out.getArrayOfWritePointers());
        benchmark::ClobberMemory();

        // Alternately fade out and back in, so the level is ramping most of the time.
        if (progress.advance())
            voice.start (values.data(), transport, kGestureSamples, bar, 1.0f);
        else if (progress.elapsed >= kGestureSamples / 2 && progress.elapsed - kBlockSize < kGestureSamples / 2)
            voice.release();
    }

    reportRtf (state, (double) state.iterations() * kBlockSize);
}
BENCHMARK (voiceCrossfade)->Name ("Module/VoiceCrossfade");
} // namespace
