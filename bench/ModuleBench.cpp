// Benchmarks of single voice modules and of a voice's crossfade, each beside one juce::Reverb on
// the same frames, so a run shows every module's cost in reverb units (its time per iteration
// over the reverb's). All cases: 48 kHz stereo, 128-sample blocks of noise, refilled every
// iteration; settings that move (progress, cutoff, ratio) move as they do inside a gesture.

#include "engine/EngineVoice.h"
#include "engine/GestureBank.h"
#include "engine/TransportState.h"
#include "engine/modules/Flanger.h"
#include "engine/modules/PitchShifter.h"
#include "engine/modules/RingModulator.h"
#include "engine/modules/TapeStop.h"
#include "engine/modules/VoiceFilter.h"

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kChannels = 2;
constexpr int kBlock = 128;
constexpr juce::int64 kSeed = 4321;
/** A sixteenth note at 120 BPM, 48 kHz: the gesture length of the engine's heaviest case. */
constexpr int kGestureSamples = 6000;
constexpr double kTwoPi = juce::MathConstants<double>::twoPi;

/** One block of stereo noise and the copy the module works on in place. */
struct ModuleRig
{
    ModuleRig()
        : buffer (kChannels, kBlock)
        , input (kChannels, kBlock)
    {
        juce::Random random (kSeed);

        for (int c = 0; c < kChannels; ++c)
            for (int s = 0; s < kBlock; ++s)
                input.setSample (c, s, 2.0f * random.nextFloat() - 1.0f);

        refill();
    }

    void refill() noexcept
    {
        for (int c = 0; c < kChannels; ++c)
            buffer.copyFrom (c, 0, input, c, 0, kBlock);
    }

    float* const* channels() noexcept { return buffer.getArrayOfWritePointers(); }

    void keep() noexcept
    {
        benchmark::DoNotOptimize (buffer.getArrayOfWritePointers());
        benchmark::ClobberMemory();
    }

    juce::AudioBuffer<float> buffer;
    juce::AudioBuffer<float> input;
};

void reportFrames (benchmark::State& state)
{
    const auto frames = static_cast<double> (state.iterations()) * kBlock;
    state.counters["rtf"] = benchmark::Counter (frames / kRate, benchmark::Counter::kIsRate);
}

/** A gesture's progress running 0..1 over kGestureSamples, then again. */
struct Progress
{
    double at() const noexcept { return (double) elapsed / (double) kGestureSamples; }
    static double step() noexcept { return 1.0 / (double) kGestureSamples; }

    /** Moves on a block; true when a new gesture begins. */
    bool advance() noexcept
    {
        elapsed += kBlock;

        if (elapsed < kGestureSamples)
            return false;

        elapsed = 0;
        return true;
    }

    int elapsed = 0;
};

void reverbUnit (benchmark::State& state)
{
    ModuleRig rig;
    juce::Reverb reverb;
    juce::Reverb::Parameters parameters;
    parameters.roomSize = 1.0f;
    reverb.setParameters (parameters);
    reverb.setSampleRate (kRate);

    for (auto _ : state)
    {
        rig.refill();
        reverb.processStereo (rig.channels()[0], rig.channels()[1], kBlock);
        rig.keep();
    }

    reportFrames (state);
}
BENCHMARK (reverbUnit)->Name ("Module/ReverbUnit");

void flanger (benchmark::State& state)
{
    ModuleRig rig;
    Flanger module;
    module.prepare (kRate, kChannels);
    module.phaseIncrement = 0.5 * kTwoPi / kRate;
    module.depth = (float) (0.006 * kRate);
    module.centre = module.depth + 2.0f;
    module.feedback = 0.5f;
    module.mix = 0.5f;

    for (auto _ : state)
    {
        rig.refill();
        module.process (rig.channels(), kChannels, 0, kBlock);
        rig.keep();
    }

    reportFrames (state);
}
BENCHMARK (flanger)->Name ("Module/Flanger");

void ringModulator (benchmark::State& state)
{
    ModuleRig rig;
    RingModulator module;
    module.prepare (kRate, kChannels);
    module.phaseIncrement = 440.0 * kTwoPi / kRate;
    module.mix = 0.6f;

    for (auto _ : state)
    {
        rig.refill();
        module.process (rig.channels(), kChannels, 0, kBlock);
        rig.keep();
    }

    reportFrames (state);
}
BENCHMARK (ringModulator)->Name ("Module/RingModulator");

void pitchShifter (benchmark::State& state)
{
    ModuleRig rig;
    PitchShifter module;
    module.prepare (kRate, kChannels);
    module.glideCoefficient = 0.001;
    Progress progress;
    auto up = true;

    for (auto _ : state)
    {
        // A new target every gesture, so the ratio is always gliding.
        if (progress.advance())
            up = ! up;

        module.targetRatio = up ? 1.5 : 0.7;
        rig.refill();
        module.process (rig.channels(), kChannels, 0, kBlock);
        rig.keep();
    }

    reportFrames (state);
}
BENCHMARK (pitchShifter)->Name ("Module/PitchShifter");

void tapeStop (benchmark::State& state)
{
    ModuleRig rig;
    TapeStop module;
    module.prepare (kRate, kChannels);
    module.exponent = 2.5;
    Progress progress;

    for (auto _ : state)
    {
        rig.refill();
        module.process (rig.channels(), kChannels, 0, kBlock, progress.at(), Progress::step());
        rig.keep();

        if (progress.advance())
            module.rewindReadHead();
    }

    reportFrames (state);
}
BENCHMARK (tapeStop)->Name ("Module/TapeStop");

/** The filter as the worst case drives it: a sweep over the gesture, and, with moving set, a
    cutoff that the motion changes every block. */
void voiceFilter (benchmark::State& state)
{
    const auto moving = state.range (0) != 0;
    ModuleRig rig;
    VoiceFilter module;
    module.prepare (kRate, kChannels);
    module.type = VoiceFilter::lowPass;
    module.resonance = 0.5f;
    module.sweep = moving ? 2.0f : 0.0f;
    juce::Random random (kSeed);
    Progress progress;

    for (auto _ : state)
    {
        module.cutoff = moving ? 200.0f + 4000.0f * random.nextFloat() : 1200.0f;
        rig.refill();
        module.process (rig.channels(), kChannels, 0, kBlock, progress.at(), Progress::step());
        rig.keep();
        progress.advance();
    }

    reportFrames (state);
}
BENCHMARK (voiceFilter)->Name ("Module/VoiceFilter")->ArgName ("moving")->Arg (0)->Arg (1);

/** A voice with every module off, restarted every sixteenth: its cost is the level ramp and the
    crossfade into the output, the chain being empty. */
void voiceCrossfade (benchmark::State& state)
{
    ModuleRig rig;
    juce::AudioBuffer<float> out (kChannels, kBlock);
    TransportState transport;
    transport.setSampleRate (kRate);

    std::array<float, kNumGestureValues> values {};

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = gestureParamTable[i].defaultValue;

    for (const auto index : EngineVoice::kModuleSwitches)
        values[(size_t) index] = 0.0f;

    // The longest level ramp, so most blocks fade.
    values[(size_t) gv::stutterSmoothing] = 50.0f;

    EngineVoice voice;
    voice.prepare (nullptr, kRate, kBlock, kChannels);
    const auto bar = transport.samplesOfDivision (1, 0);
    voice.start (values.data(), transport, kGestureSamples, bar, 1.0f);
    Progress progress;
    const auto* const* in = rig.input.getArrayOfReadPointers();

    for (auto _ : state)
    {
        out.clear();
        voice.render (out.getArrayOfWritePointers(), in, kChannels, 0, kBlock);
        benchmark::DoNotOptimize (out.getArrayOfWritePointers());
        benchmark::ClobberMemory();

        // Alternately fade out and back in, so the level is ramping most of the time.
        if (progress.advance())
            voice.start (values.data(), transport, kGestureSamples, bar, 1.0f);
        else if (progress.elapsed >= kGestureSamples / 2 && progress.elapsed - kBlock < kGestureSamples / 2)
            voice.release();
    }

    reportFrames (state);
}
BENCHMARK (voiceCrossfade)->Name ("Module/VoiceCrossfade");
} // namespace
