// The voice's filter, pitch, flanger, tape stop and ring modulator, each in reverb units: its CPU
// time per frame over that of one juce::Reverb (room size 1, stereo) on the same noise in the same
// run. All cases: 48 kHz stereo, 128-sample blocks refilled every iteration; the settings move as
// the worst case moves them (the cutoff by the random motion, the ratio gliding, the tape slowing).

#include "engine/modules/Flanger.h"
#include "engine/modules/PitchShifter.h"
#include "engine/modules/RingModulator.h"
#include "engine/modules/TapeStop.h"
#include "engine/modules/VoiceFilter.h"

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <ctime>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kChannels = 2;
constexpr int kBlock = 128;
constexpr juce::int64 kSeed = 2718;
/** A sixteenth at 120 BPM, 48 kHz: the worst case's gesture length. */
constexpr int kGestureSamples = 6000;
/** Audio the unit is timed over, seconds. */
constexpr double kUnitSeconds = 20.0;
constexpr double kTwoPi = juce::MathConstants<double>::twoPi;

double threadCpuSeconds() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

/** One block of noise and the copy a module works on in place. */
struct Rig
{
    Rig()
        : buffer (kChannels, kBlock)
        , input (kChannels, kBlock)
    {
        juce::Random random (kSeed);

        for (int c = 0; c < kChannels; ++c)
            for (int s = 0; s < kBlock; ++s)
                input.setSample (c, s, 2.0f * random.nextFloat() - 1.0f);
    }

    float* const* refill() noexcept
    {
        for (int c = 0; c < kChannels; ++c)
            buffer.copyFrom (c, 0, input, c, 0, kBlock);

        return buffer.getArrayOfWritePointers();
    }

    void keep() noexcept
    {
        benchmark::DoNotOptimize (buffer.getArrayOfWritePointers());
        benchmark::ClobberMemory();
    }

    juce::AudioBuffer<float> buffer;
    juce::AudioBuffer<float> input;
};

/** CPU seconds per frame of one juce::Reverb on the rig's noise, timed once per run. */
double unitSecondsPerFrame()
{
    static const auto perFrame = []
    {
        Rig rig;
        juce::Reverb reverb;
        juce::Reverb::Parameters parameters;
        parameters.roomSize = 1.0f;
        reverb.setParameters (parameters);
        reverb.setSampleRate (kRate);
        const auto numBlocks = (int) (kUnitSeconds * kRate) / kBlock;
        const auto begin = threadCpuSeconds();

        for (int b = 0; b < numBlocks; ++b)
        {
            auto* const* channels = rig.refill();
            reverb.processStereo (channels[0], channels[1], kBlock);
            rig.keep();
        }

        return (threadCpuSeconds() - begin) / ((double) numBlocks * kBlock);
    }();

    return perFrame;
}

/** Runs block (channels) once per iteration and reports rtf and reverb units. */
template <typename Block>
void run (benchmark::State& state, Block&& block)
{
    Rig rig;
    const auto unit = unitSecondsPerFrame();
    const auto begin = threadCpuSeconds();

    for (auto _ : state)
    {
        block (rig.refill());
        rig.keep();
    }

    const auto frames = (double) state.iterations() * kBlock;
    state.counters["rtf"] = benchmark::Counter (frames / kRate, benchmark::Counter::kIsRate);
    state.counters["reverbUnits"] = (threadCpuSeconds() - begin) / frames / unit;
}

/** A gesture's progress over kGestureSamples, again and again. */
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

void filterUnit (benchmark::State& state)
{
    juce::Reverb reverb;
    juce::Reverb::Parameters parameters;
    parameters.roomSize = 1.0f;
    reverb.setParameters (parameters);
    reverb.setSampleRate (kRate);
    run (state, [&] (float* const* channels) { reverb.processStereo (channels[0], channels[1], kBlock); });
}
BENCHMARK (filterUnit)->Name ("Filter/ReverbUnit");

/** The voice filter: held (0), swept with the cutoff wandering a few percent a block as the random
    motion moves it (1), or swept with the cutoff jumping every block (2). */
void voiceFilter (benchmark::State& state)
{
    const auto motion = state.range (0);
    VoiceFilter module;
    module.prepare (kRate, kChannels);
    module.resonance = 0.7f;
    module.sweep = motion == 0 ? 0.0f : 2.0f;
    juce::Random random (kSeed);
    Progress progress;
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
             module.process (channels, kChannels, 0, kBlock, progress.at(), Progress::step());
             progress.advance();
         });
}
BENCHMARK (voiceFilter)->Name ("Filter/VoiceFilter")->ArgName ("motion")->Arg (0)->Arg (1)->Arg (2);

void pitchShifter (benchmark::State& state)
{
    PitchShifter module;
    module.prepare (kRate, kChannels);
    module.glideCoefficient = 0.001;
    Progress progress;
    auto up = true;

    run (state,
         [&] (float* const* channels)
         {
             // A new target every gesture, so the ratio is always gliding.
             if (progress.advance())
                 up = ! up;

             module.targetRatio = up ? 1.5 : 0.7;
             module.process (channels, kChannels, 0, kBlock);
         });
}
BENCHMARK (pitchShifter)->Name ("Filter/PitchShifter");

void flanger (benchmark::State& state)
{
    Flanger module;
    module.prepare (kRate, kChannels);
    module.phaseIncrement = 0.5 * kTwoPi / kRate;
    module.depth = (float) (0.006 * kRate);
    module.centre = module.depth + 2.0f;
    module.feedback = 0.5f;
    module.mix = 0.5f;
    run (state, [&] (float* const* channels) { module.process (channels, kChannels, 0, kBlock); });
}
BENCHMARK (flanger)->Name ("Filter/Flanger");

void tapeStop (benchmark::State& state)
{
    TapeStop module;
    module.prepare (kRate, kChannels);
    module.exponent = 2.5;
    Progress progress;

    run (state,
         [&] (float* const* channels)
         {
             module.process (channels, kChannels, 0, kBlock, progress.at(), Progress::step());

             if (progress.advance())
                 module.rewindReadHead();
         });
}
BENCHMARK (tapeStop)->Name ("Filter/TapeStop");

void ringModulator (benchmark::State& state)
{
    RingModulator module;
    module.prepare (kRate, kChannels);
    module.phaseIncrement = 440.0 * kTwoPi / kRate;
    module.mix = 0.6f;
    run (state, [&] (float* const* channels) { module.process (channels, kChannels, 0, kBlock); });
}
BENCHMARK (ringModulator)->Name ("Filter/RingModulator");
} // namespace
