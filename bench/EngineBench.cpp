// Benchmarks of the engine: the whole audio block and each DSP unit, every case reporting
//   rtf      seconds of audio processed per second of CPU (1 = just real time, per core), and
//   samples  samples per channel processed per second of CPU (rtf times the sample rate).
// A unit's case runs beside a framework equivalent, or a plain floor where none is linked, so
// one run shows both.
//
// To add a case: build a ProcessorRig (or a UnitRig for a unit), set what the case needs, and
// call rig.processBlock() (or process the unit on rig.buffer after rig.refill()) in the loop.

#include "engine/MidiClockFollower.h"
#include "engine/QuillmoorProcessor.h"
#include "engine/SafetyLimiter.h"

#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <numeric>
#include <vector>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kNumChannels = 2;
constexpr juce::int64 kNoiseSeed = 1234;

/** Full-scale noise: above the limiter's ceiling often enough that it reduces gain all the time. */
constexpr float kProcessorNoiseAmplitude = 1.0f;
/** Twice full scale (+6 dBFS peaks), for the limiter alone: most samples go through its knee. */
constexpr float kHotNoiseAmplitude = 2.0f;

/** The output gain alternates between these every block, so its smoother is always ramping. */
constexpr float kOutputGainLowDb = 0.0f;
constexpr float kOutputGainHighDb = 6.0f;
constexpr float kDryWetPercent = 50.0f;

/** Blocks processed before timing, so smoothers, the limiter and the clock follower are settled. */
constexpr double kWarmUpSeconds = 1.0;

/** Incoming MIDI clock: 120 BPM is one tick every 1000 samples at 48 kHz. */
constexpr double kClockBpm = 120.0;

// The generator's "EXTREME" intensity: the most modules on.
constexpr int kGeneratorIntensityExtreme = 2;
/** Room for the events of one block in a MidiBuffer (bytes), so refilling it never allocates. */
constexpr size_t kMidiBufferBytes = 1024;

void fillNoise (juce::AudioBuffer<float>& buffer, float amplitude)
{
    juce::Random random (kNoiseSeed);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c);

        for (int s = 0; s < buffer.getNumSamples(); ++s)
            samples[s] = amplitude * (2.0f * random.nextFloat() - 1.0f);
    }
}

/** Sets the rtf and samples counters for a case that processes samplesPerIteration samples per
    channel in each iteration. */
void reportRealTime (benchmark::State& state, int samplesPerIteration)
{
    const auto samples = static_cast<double> (state.iterations()) * samplesPerIteration;
    state.counters["rtf"] = benchmark::Counter (samples / kSampleRate, benchmark::Counter::kIsRate);
    state.counters["samples"] = benchmark::Counter (samples, benchmark::Counter::kIsRate);
}

/** Keeps the compiler from dropping work whose only result is the buffer's contents. */
void keepResult (juce::AudioBuffer<float>& buffer) noexcept
{
    benchmark::DoNotOptimize (buffer.getArrayOfWritePointers());
    benchmark::ClobberMemory();
}

//==================================================================================================
/** A stereo buffer of one block and the noise it is refilled from, for a unit processed in place.
    The refill is part of every timed iteration, in each case alike, so the cases stay comparable. */
struct UnitRig
{
    UnitRig (int blockSize, float amplitude)
        : buffer (kNumChannels, blockSize)
        , input (kNumChannels, blockSize)
    {
        fillNoise (input, amplitude);
        refill();
    }

    void refill() noexcept
    {
        for (int c = 0; c < kNumChannels; ++c)
            buffer.copyFrom (c, 0, input, c, 0, buffer.getNumSamples());
    }

    int getBlockSize() const noexcept { return buffer.getNumSamples(); }

    juce::AudioBuffer<float> buffer;
    juce::AudioBuffer<float> input;
};

//==================================================================================================
/** MIDI each block of a processor case receives. */
enum class MidiTraffic
{
    none,
    clock /**< a start, then MIDI clock at kClockBpm */
};

/** A QuillmoorProcessor prepared at 48 kHz stereo for one block size, set to its current worst
    case (limiter on, dry/wet at 50 % so the mix does real work, output gain automated every
    block), with its input noise and each block's MIDI made before timing starts. processBlock()
    runs one block as a host would: the input copied in, the block's MIDI, the automation. */
class ProcessorRig
{
public:
    ProcessorRig (int blockSize, MidiTraffic traffic)
        : audio (blockSize, kProcessorNoiseAmplitude)
    {
        processor.setPlayConfigDetails (kNumChannels, kNumChannels, kSampleRate, blockSize);
        processor.prepareToPlay (kSampleRate, blockSize);

        setParameter ("global.enabled", 1.0f);
        setParameter ("global.limiter", 1.0f);
        setParameter ("global.dryWet", kDryWetPercent);

        gainParameter = processor.parameters.getParameter ("global.outputGain");
        gainLow = gainParameter->convertTo0to1 (kOutputGainLowDb);
        gainHigh = gainParameter->convertTo0to1 (kOutputGainHighDb);

        midi.ensureSize (kMidiBufferBytes);
        makeMidiCycle (traffic);
        warmUp (traffic);
    }

    /** Sets a parameter in its own units (percent, decibels, a choice index). */
    void setParameter (const char* id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void processBlock() noexcept
    {
        audio.refill();

        midi.clear();
        if (! midiCycle.empty())
        {
            midi.addEvents (midiCycle[nextMidiBlock], 0, -1, 0);
            nextMidiBlock = (nextMidiBlock + 1) % midiCycle.size();
        }

        // The way a host delivers automation: the new value, then the listeners, before the block.
        gainToggle = ! gainToggle;
        const auto gain = gainToggle ? gainHigh : gainLow;
        gainParameter->setValue (gain);
        gainParameter->sendValueChangedMessageToListeners (gain);

        processor.processBlock (audio.buffer, midi);
        keepResult (audio.buffer);
    }

    int getBlockSize() const noexcept { return audio.getBlockSize(); }

    QuillmoorProcessor processor;

private:
    // Clock ticks land at exact sample positions, so the pattern of ticks in blocks repeats
    // after lcm(tick spacing, block size) samples; one such cycle of blocks is made here.
    void makeMidiCycle (MidiTraffic traffic)
    {
        if (traffic != MidiTraffic::clock)
            return;

        const auto blockSize = getBlockSize();
        const auto samplesPerTick =
            juce::roundToInt (kSampleRate * 60.0 / (kClockBpm * MidiClockFollower::kTicksPerBeat));
        const auto numBlocks = std::lcm (samplesPerTick, blockSize) / blockSize;

        midiCycle.resize (static_cast<size_t> (numBlocks));

        for (int tick = 0; tick < numBlocks * blockSize; tick += samplesPerTick)
            midiCycle[static_cast<size_t> (tick / blockSize)].addEvent (juce::MidiMessage::midiClock(),
                                                                        tick % blockSize);
    }

    void warmUp (MidiTraffic traffic)
    {
        if (traffic == MidiTraffic::clock)
        {
            juce::MidiBuffer start;
            start.addEvent (juce::MidiMessage::midiStart(), 0);
            processor.processBlock (audio.buffer, start);
        }

        const auto numBlocks = static_cast<int> (kWarmUpSeconds * kSampleRate) / getBlockSize();

        for (int b = 0; b < numBlocks; ++b)
            processBlock();
    }

    UnitRig audio;
    juce::MidiBuffer midi;
    std::vector<juce::MidiBuffer> midiCycle;
    size_t nextMidiBlock = 0;

    juce::RangedAudioParameter* gainParameter = nullptr;
    float gainLow = 0.0f;
    float gainHigh = 0.0f;
    bool gainToggle = false;
};

/** Runs a processor case after checking, once warmed up, that the block follows the tempo
    source the traffic is meant to exercise and that the limiter is at work. */
void runProcessor (benchmark::State& state, MidiTraffic traffic, int expectedTempoSource)
{
    ProcessorRig rig (static_cast<int> (state.range (0)), traffic);

    if (rig.processor.tempoSource.load() != expectedTempoSource)
    {
        state.SkipWithError ("the processor does not follow the expected tempo source");
        return;
    }

    if (rig.processor.limiter.getGain() >= 1.0f)
    {
        state.SkipWithError ("the limiter is not reducing gain, so this is not the worst case");
        return;
    }

    for (auto _ : state)
        rig.processBlock();

    reportRealTime (state, rig.getBlockSize());
}

//==================================================================================================
// The whole audio block.

void processorNoise (benchmark::State& state)
{
    runProcessor (state, MidiTraffic::none, tempoSourceInternal);
}
BENCHMARK (processorNoise)->Name ("QuillmoorProcessor/processBlock")->ArgName ("block")->Arg (32)->Arg (128)->Arg (512);

void processorMidiClock (benchmark::State& state)
{
    runProcessor (state, MidiTraffic::clock, tempoSourceMidiClock);
}
BENCHMARK (processorMidiClock)->Name ("QuillmoorProcessor/processBlock/midiClock")->ArgName ("block")->Arg (128);

void processorAutoGestures (benchmark::State& state)
{
    ProcessorRig rig (static_cast<int> (state.range (0)), MidiTraffic::none);

    // The engine's heavy case: every pad a generated gesture with many modules on, restarted by
    // "Auto" on every sixteenth note, so each start captures from the history and crossfades.
    rig.processor.gestureBank.generateActiveBank (kGeneratorIntensityExtreme);
    rig.setParameter ("global.triggerMode", 1.0f);
    rig.setParameter ("global.gestureLength", 0.0f);

    const auto warmUpBlocks = static_cast<int> (kWarmUpSeconds * kSampleRate) / rig.getBlockSize();
    for (int b = 0; b < warmUpBlocks; ++b)
        rig.processBlock();

    if (! rig.processor.gestureEngine.anyVoiceSounding.load())
    {
        state.SkipWithError ("no gesture is playing, so this is not the engine's case");
        return;
    }

    for (auto _ : state)
        rig.processBlock();

    reportRealTime (state, rig.getBlockSize());
}
BENCHMARK (processorAutoGestures)
    ->Name ("QuillmoorProcessor/processBlock/autoGestures")
    ->ArgName ("block")
    ->Arg (32)
    ->Arg (128)
    ->Arg (512);

//==================================================================================================
// The safety limiter alone, on a hot signal. The framework's own limiter lives in juce_dsp, which
// the product does not link, so there is no fair framework equivalent in this run; the two hard
// clips (a plain loop and the framework's vectorised clip) are the floor any limiter costs more
// than, with no gain tracking and no knee.

constexpr int kUnitBlockSize = 512;

void safetyLimiter (benchmark::State& state)
{
    UnitRig rig (kUnitBlockSize, kHotNoiseAmplitude);
    SafetyLimiter limiter;
    limiter.prepare (kSampleRate);

    for (auto _ : state)
    {
        rig.refill();
        limiter.process (rig.buffer.getArrayOfWritePointers(), kNumChannels, kUnitBlockSize);
        keepResult (rig.buffer);
    }

    reportRealTime (state, kUnitBlockSize);
}
BENCHMARK (safetyLimiter)->Name ("SafetyLimiter/process");

void hardClipLoop (benchmark::State& state)
{
    UnitRig rig (kUnitBlockSize, kHotNoiseAmplitude);

    for (auto _ : state)
    {
        rig.refill();

        for (int c = 0; c < kNumChannels; ++c)
        {
            auto* samples = rig.buffer.getWritePointer (c);

            for (int s = 0; s < kUnitBlockSize; ++s)
                samples[s] = juce::jlimit (-SafetyLimiter::kCeiling, SafetyLimiter::kCeiling, samples[s]);
        }

        keepResult (rig.buffer);
    }

    reportRealTime (state, kUnitBlockSize);
}
BENCHMARK (hardClipLoop)->Name ("HardClipFloor/loop");

void hardClipFramework (benchmark::State& state)
{
    UnitRig rig (kUnitBlockSize, kHotNoiseAmplitude);

    for (auto _ : state)
    {
        rig.refill();

        for (int c = 0; c < kNumChannels; ++c)
        {
            auto* samples = rig.buffer.getWritePointer (c);
            juce::FloatVectorOperations::clip (samples, samples, -SafetyLimiter::kCeiling, SafetyLimiter::kCeiling,
                                               kUnitBlockSize);
        }

        keepResult (rig.buffer);
    }

    reportRealTime (state, kUnitBlockSize);
}
BENCHMARK (hardClipFramework)->Name ("HardClipFloor/FloatVectorOperations");
} // namespace
