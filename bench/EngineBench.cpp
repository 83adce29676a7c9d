// Benchmarks of the engine: the whole audio block and each DSP unit, every case reporting
//   rtf      seconds of audio processed per second of CPU (1 = just real time, per core), and
//   samples  samples per channel processed per second of CPU (rtf times the sample rate).
// A unit's case runs beside a framework equivalent, or a plain floor where none is linked, so
// one run shows both.
//
// The heavy-gesture cases further down also report their cost in reverb units: CPU per frame
// over that of one framework reverb on the same noise, measured earlier in the same run, a ratio
// that holds on a shared or slower machine where absolute times do not. Each of those figures
// comes with the figure it should reach, in the case's label.
//
// To add a case: build a ProcessorRig (or a NoiseBlock for a unit), set what the case needs, and
// call rig.processBlock() (or process the unit in loopOnNoise) in the loop.

#include "engine/MidiClockFollower.h"
#include "engine/QuillmoorProcessor.h"
#include "engine/SafetyLimiter.h"

#include "BenchSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace
{
using namespace bench;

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

/** Sets the rtf and samples counters for a case that processes samplesPerIteration samples per
    channel in each iteration. */
void reportRealTime (benchmark::State& state, int samplesPerIteration)
{
    const auto samples = static_cast<double> (state.iterations()) * samplesPerIteration;
    reportRtf (state, samples);
    state.counters["samples"] = benchmark::Counter (samples, benchmark::Counter::kIsRate);
}

//==================================================================================================
/** MIDI each block of a processor case receives. */
enum class MidiTraffic
{
    none,
    clock /**< a start, then MIDI clock at kClockBpm */
};

/** A host's transport that plays from the first beat at a steady tempo in 4/4, moved on by the
    rig after every block. */
class HostTransport : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo position;
        position.setBpm (bpm);
        position.setPpqPosition (ppq);
        position.setTimeInSamples (samples);
        position.setTimeInSeconds (static_cast<double> (samples) / kSampleRate);
        position.setTimeSignature (TimeSignature { 4, 4 });
        position.setIsPlaying (true);
        return position;
    }

    void advance (int numSamples) noexcept
    {
        ppq += numSamples * bpm / (60.0 * kSampleRate);
        samples += numSamples;
    }

    double bpm = 120.0;

private:
    double ppq = 0.0;
    juce::int64 samples = 0;
};

/** How a processor case differs from the rig's default (no host transport, dry/wet at 50 %, the
    output gain automated every block, a second of warm-up). */
struct RigSetup
{
    /** Tempo of a playing host transport; 0 leaves the processor without a play head. */
    double hostBpm = 0.0;
    bool automateOutputGain = true;
    /** Nothing sets the dry/wet mix when this is negative (it stays at its default). */
    float dryWetPercent = kDryWetPercent;
    double warmUpSeconds = kWarmUpSeconds;
};

/** A QuillmoorProcessor prepared at 48 kHz stereo for one block size, by default set to its
    current worst case without a gesture (limiter on, dry/wet at 50 % so the mix does real work,
    output gain automated every block), with its input noise and each block's MIDI made before
    timing starts. processBlock() runs one block as a host would: the input copied in, the block's
    MIDI, the automation, the transport moved on. */
class ProcessorRig
{
public:
    ProcessorRig (int blockSize, MidiTraffic traffic, const RigSetup& setup = {})
        : audio (kNoiseSeed, kProcessorNoiseAmplitude, blockSize)
        , automateGain (setup.automateOutputGain)
    {
        processor.setPlayConfigDetails (kNumChannels, kNumChannels, kSampleRate, blockSize);

        if (setup.hostBpm > 0.0)
        {
            host.bpm = setup.hostBpm;
            processor.setPlayHead (&host);
        }

        processor.prepareToPlay (kSampleRate, blockSize);

        setParameter ("global.enabled", 1.0f);
        setParameter ("global.limiter", 1.0f);

        if (setup.dryWetPercent >= 0.0f)
            setParameter ("global.dryWet", setup.dryWetPercent);

        gainParameter = processor.parameters.getParameter ("global.outputGain");
        gainLow = gainParameter->convertTo0to1 (kOutputGainLowDb);
        gainHigh = gainParameter->convertTo0to1 (kOutputGainHighDb);

        midi.ensureSize (kMidiBufferBytes);
        makeMidiCycle (traffic);
        warmUp (traffic, setup.warmUpSeconds);
    }

    ~ProcessorRig() { processor.setPlayHead (nullptr); }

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
        if (automateGain)
        {
            gainToggle = ! gainToggle;
            const auto gain = gainToggle ? gainHigh : gainLow;
            gainParameter->setValue (gain);
            gainParameter->sendValueChangedMessageToListeners (gain);
        }

        processor.processBlock (audio.buffer, midi);
        audio.keep();
        host.advance (getBlockSize());
    }

    /** Runs blocks for this much audio, untimed. */
    void run (double seconds) noexcept
    {
        const auto numBlocks = static_cast<int> (seconds * kSampleRate) / getBlockSize();

        for (int b = 0; b < numBlocks; ++b)
            processBlock();
    }

    int getBlockSize() const noexcept { return audio.getBlockSize(); }

    /** The host's tempo from the next block on (only with a host transport). */
    void setHostBpm (double bpm) noexcept { host.bpm = bpm; }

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

    void warmUp (MidiTraffic traffic, double seconds)
    {
        if (traffic == MidiTraffic::clock)
        {
            juce::MidiBuffer start;
            start.addEvent (juce::MidiMessage::midiStart(), 0);
            processor.processBlock (audio.buffer, start);
        }

        run (seconds);
    }

    /** Refilled before every block; the refill is part of every timed block, in each case alike. */
    NoiseBlock audio;
    HostTransport host;
    bool automateGain = true;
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

// A prepare at another rate, as when a device opens: the standalone's player runs it while it
// holds the lock its audio callback waits on, so a prepare longer than a period is an xrun.
void processorPrepare (benchmark::State& state)
{
    QuillmoorProcessor processor;
    auto rate = 44100.0;

    for (auto _ : state)
    {
        rate = rate == 44100.0 ? 48000.0 : 44100.0;
        processor.setRateAndBufferSizeDetails (rate, 512);
        processor.prepareToPlay (rate, 512);
    }
}
BENCHMARK (processorPrepare)->Name ("QuillmoorProcessor/prepareToPlay")->Unit (benchmark::kMillisecond);

// The first prepare of a new instance, which allocates and first touches all of its memory.
void processorFirstPrepare (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<QuillmoorProcessor>();
        processor->setRateAndBufferSizeDetails (48000.0, 512);
        state.ResumeTiming();

        processor->prepareToPlay (48000.0, 512);

        state.PauseTiming();
        processor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (processorFirstPrepare)->Name ("QuillmoorProcessor/prepareToPlay/first")->Unit (benchmark::kMillisecond);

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
    NoiseBlock rig (kNoiseSeed, kHotNoiseAmplitude, kUnitBlockSize);
    SafetyLimiter limiter;
    limiter.prepare (kSampleRate);
    loopOnNoise (state, rig,
                 [&] (float* const* channels) { limiter.process (channels, kNumChannels, kUnitBlockSize); });
    reportRealTime (state, kUnitBlockSize);
}
BENCHMARK (safetyLimiter)->Name ("SafetyLimiter/process");

void hardClipLoop (benchmark::State& state)
{
    NoiseBlock rig (kNoiseSeed, kHotNoiseAmplitude, kUnitBlockSize);

    loopOnNoise (state, rig,
                 [] (float* const* channels)
                 {
                     for (int c = 0; c < kNumChannels; ++c)
                     {
                         auto* samples = channels[c];

                         for (int s = 0; s < kUnitBlockSize; ++s)
                             samples[s] = juce::jlimit (-SafetyLimiter::kCeiling, SafetyLimiter::kCeiling, samples[s]);
                     }
                 });

    reportRealTime (state, kUnitBlockSize);
}
BENCHMARK (hardClipLoop)->Name ("HardClipFloor/loop");

void hardClipFramework (benchmark::State& state)
{
    NoiseBlock rig (kNoiseSeed, kHotNoiseAmplitude, kUnitBlockSize);

    loopOnNoise (state, rig,
                 [] (float* const* channels)
                 {
                     for (int c = 0; c < kNumChannels; ++c)
                         juce::FloatVectorOperations::clip (channels[c], channels[c], -SafetyLimiter::kCeiling,
                                                            SafetyLimiter::kCeiling, kUnitBlockSize);
                 });

    reportRealTime (state, kUnitBlockSize);
}
BENCHMARK (hardClipFramework)->Name ("HardClipFloor/FloatVectorOperations");

//==================================================================================================
// The heaviest gesture, in reverb units.
//
// The unit: one framework reverb, stereo, room size 1, on 128-sample blocks of the processor's
// noise. It runs first, so the cases after it divide by its cost from the same run; a case run
// without it (a filter) measures the unit itself before its own loop.

/** Audio a case that has to measure the unit itself runs it on. */
constexpr double kReverbUnitFallbackSeconds = 30.0;

/** The budget of one block: its own length in real time. */
constexpr double kBudgetBlockSize = 128.0;
constexpr double kBlockBudgetSeconds = kBudgetBlockSize / kSampleRate;

/** The figures to reach, shown beside each measured one. */
constexpr double kTargetReverbUnits = 4.4;
constexpr double kTargetRtf = 100.0;
constexpr double kTargetSmallBlockRatio = 1.5;
constexpr double kTargetBlockSharePercent = 10.0;
constexpr double kTargetIdleReverbUnits = 0.25;
constexpr double kTargetInstanceMiB = 24.0;

/** CPU seconds per frame of the unit, as last measured in this run; 0 until then. */
double reverbUnitSecondsPerFrame = 0.0;

double unitSecondsPerFrame()
{
    if (reverbUnitSecondsPerFrame <= 0.0)
    {
        ReverbUnit unit (kNoiseSeed, kProcessorNoiseAmplitude);
        reverbUnitSecondsPerFrame = unit.secondsPerFrameOver (kReverbUnitFallbackSeconds);
    }

    return reverbUnitSecondsPerFrame;
}

void reverbUnit (benchmark::State& state)
{
    ReverbUnit unit (kNoiseSeed, kProcessorNoiseAmplitude);
    const auto begin = threadCpuSeconds();

    for (auto _ : state)
        unit.processBlock();

    const auto frames = static_cast<double> (state.iterations()) * kBlockSize;
    reverbUnitSecondsPerFrame = (threadCpuSeconds() - begin) / frames;

    reportRealTime (state, kBlockSize);
    state.counters["reverbUnits"] = 1.0;
}
BENCHMARK (reverbUnit)->Name ("ReverbUnit/juce::Reverb");

/** Sets a choice parameter by its choice's text; false when it has no such choice. */
bool setChoice (ProcessorRig& rig, const char* id, const char* choice)
{
    auto* parameter = dynamic_cast<juce::AudioParameterChoice*> (rig.processor.parameters.getParameter (id));

    if (parameter == nullptr || ! parameter->choices.contains (choice))
        return false;

    rig.setParameter (id, static_cast<float> (parameter->choices.indexOf (choice)));
    return true;
}

constexpr std::array<const char*, kNumModuleGroups> kModuleSwitchIds { "stutter.on", "gate.on",   "filter.on",
                                                                       "pitch.on",   "delay.on",  "crush.on",
                                                                       "tape.on",    "reverb.on", "divide.on",
                                                                       "flanger.on", "drive.on",  "ringmod.on" };

constexpr float kWorstCaseMacroPercent = 100.0f;
/** Two bars at 120 BPM: every capture is as long as the case's settings make it. */
constexpr double kWorstCaseWarmUpSeconds = 4.0;
constexpr double kWorstCaseBpm = 120.0;

/** The selected gesture with every module on, Destroy and Space at 100, motion on the filter
    cutoff with the random shape, restarted by "Auto" on every sixteenth note (each start captures
    from the history and crossfades the two voices). The gesture's other values stay at their
    defaults. Returns false when the gesture did not take these values. */
bool setWorstCaseGesture (ProcessorRig& rig)
{
    for (const auto* id : kModuleSwitchIds)
        rig.setParameter (id, 1.0f);

    rig.setParameter ("macro.destroy", kWorstCaseMacroPercent);
    rig.setParameter ("macro.space", kWorstCaseMacroPercent);

    if (! setChoice (rig, "motion.target", "Filter Cutoff") || ! setChoice (rig, "motion.shape", "Random") ||
        ! setChoice (rig, "global.triggerMode", "Auto") || ! setChoice (rig, "global.gestureLength", "1/16") ||
        ! setChoice (rig, "global.quantize", "1/16"))
        return false;

    const auto& bank = rig.processor.gestureBank;
    const auto slot = bank.activeBank.load() * kNumPads + bank.selectedGesture.load();

    for (const auto& group : moduleGroups)
        if (bank.getValue (slot, group.firstIndex) < 0.5f)
            return false;

    return bank.getValue (slot, gv::macroDestroy) == kWorstCaseMacroPercent &&
           bank.getValue (slot, gv::macroSpace) == kWorstCaseMacroPercent;
}

/** Sets up the worst case and warms it up; an empty string when it is running as meant, else
    what is wrong. */
const char* prepareWorstCase (ProcessorRig& rig, double warmUpSeconds)
{
    if (! setWorstCaseGesture (rig))
        return "the selected gesture did not take the worst case's values";

    int starts = 0;
    const auto numBlocks = static_cast<int> (warmUpSeconds * kSampleRate) / rig.getBlockSize();

    for (int b = 0; b < numBlocks; ++b)
    {
        rig.processBlock();
        starts += rig.processor.gestureEngine.getLastBlockLog().starts;
    }

    if (rig.processor.tempoSource.load() != tempoSourceHost)
        return "the processor does not follow the host's transport";

    // One start per sixteenth note; allow for the first line and the block edges.
    const auto sixteenths = warmUpSeconds * kWorstCaseBpm / 60.0 * 4.0;

    if (starts < static_cast<int> (sixteenths) - 2)
        return "the gesture does not restart on every sixteenth note";

    if (! rig.processor.gestureEngine.anyVoiceSounding.load())
        return "no gesture is playing";

    return "";
}

RigSetup hostRigSetup()
{
    RigSetup setup;
    setup.hostBpm = kWorstCaseBpm;
    setup.automateOutputGain = false;
    setup.dryWetPercent = -1.0f;
    setup.warmUpSeconds = 0.0;
    return setup;
}

/** CPU per frame of the worst case at each block size measured so far (0 where not yet). */
std::array<double, 3> worstCaseSecondsPerFrame {};
constexpr std::array<int, 3> kWorstCaseBlockSizes { 512, 128, 32 };

size_t worstCaseSlot (int blockSize)
{
    const auto* found = std::find (kWorstCaseBlockSizes.begin(), kWorstCaseBlockSizes.end(), blockSize);
    return static_cast<size_t> (found - kWorstCaseBlockSizes.begin());
}

char labelText[256];

void worstCase (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    const auto unit = unitSecondsPerFrame();

    ProcessorRig rig (blockSize, MidiTraffic::none, hostRigSetup());

    if (const auto* problem = prepareWorstCase (rig, kWorstCaseWarmUpSeconds); *problem != 0)
    {
        state.SkipWithError (problem);
        return;
    }

    const auto begin = threadCpuSeconds();

    for (auto _ : state)
        rig.processBlock();

    const auto perFrame = (threadCpuSeconds() - begin) / (static_cast<double> (state.iterations()) * blockSize);
    const auto slot = worstCaseSlot (blockSize);

    if (slot < worstCaseSecondsPerFrame.size())
        worstCaseSecondsPerFrame[slot] = perFrame;

    reportRealTime (state, blockSize);
    state.counters["reverbUnits"] = perFrame / unit;

    const auto largest = worstCaseSecondsPerFrame[worstCaseSlot (kWorstCaseBlockSizes.front())];

    if (blockSize == 32 && largest > 0.0)
    {
        state.counters["per512"] = perFrame / largest;
        // Small blocks are held to their cost per frame against the largest blocks.
        std::snprintf (labelText, sizeof (labelText), "target: per512 <= %.2g", kTargetSmallBlockRatio);
    }
    else if (blockSize == 128)
    {
        std::snprintf (labelText, sizeof (labelText), "target: reverbUnits <= %.2g (rtf >= %g at today's unit)",
                       kTargetReverbUnits, kTargetRtf);
    }
    else
    {
        std::snprintf (labelText, sizeof (labelText), "the reference of per512");
    }

    state.SetLabel (labelText);
}
BENCHMARK (worstCase)
    ->Name ("WorstCase/processBlock")
    ->ArgName ("block")
    ->Arg (kWorstCaseBlockSizes[0])
    ->Arg (kWorstCaseBlockSizes[1])
    ->Arg (kWorstCaseBlockSizes[2]);

//--------------------------------------------------------------------------------------------------
// The slowest blocks of the worst case at 128 samples, as a share of the block's budget: every
// block from the first after prepareToPlay, 20 s of the worst case at 120 BPM, then the longest
// captures a start can make (divide over 4 bars, stutter over a whole note, at 40 BPM: the whole
// history and half of it) for 8 s more. Each block is timed on the thread's CPU clock, so another
// process taking the core does not count.

constexpr double kBlockTimesSeconds = 20.0;
constexpr double kLongCaptureSeconds = 8.0;
constexpr double kLongCaptureBpm = 40.0;
constexpr double kPercentile = 0.999;

double percent (double seconds) noexcept
{
    return 100.0 * seconds / kBlockBudgetSeconds;
}

/** Where the percentile lies among count sorted times. */
std::ptrdiff_t percentileRank (size_t count) noexcept
{
    return static_cast<std::ptrdiff_t> (std::ceil (kPercentile * static_cast<double> (count))) - 1;
}

void worstCaseBlockTimes (benchmark::State& state)
{
    constexpr auto blockSize = static_cast<int> (kBudgetBlockSize);
    const auto firstBlocks = static_cast<size_t> (kBlockTimesSeconds * kSampleRate) / blockSize;
    const auto longBlocks = static_cast<size_t> (kLongCaptureSeconds * kSampleRate) / blockSize;

    std::vector<double> times (firstBlocks + longBlocks);
    double total = 0.0;
    double longMax = 0.0;
    int longestCapture = 0;

    for (auto _ : state)
    {
        ProcessorRig rig (blockSize, MidiTraffic::none, hostRigSetup());

        if (! setWorstCaseGesture (rig))
        {
            state.SkipWithError ("the selected gesture did not take the worst case's values");
            return;
        }

        for (size_t b = 0; b < times.size(); ++b)
        {
            if (b == firstBlocks)
            {
                if (! setChoice (rig, "divide.bars", "4 Bars") || ! setChoice (rig, "stutter.division", "1/1"))
                {
                    state.SkipWithError ("the long capture's values are missing");
                    return;
                }

                rig.setHostBpm (kLongCaptureBpm);
            }

            const auto begin = threadCpuSeconds();
            rig.processBlock();
            times[b] = threadCpuSeconds() - begin;

            if (b >= firstBlocks)
            {
                longMax = std::max (longMax, times[b]);

                for (const auto& voice : rig.processor.gestureEngine.voices)
                    longestCapture = std::max (longestCapture, voice.getDividePlayer().getLength());
            }
        }

        total = std::accumulate (times.begin(), times.end(), 0.0);
        state.SetIterationTime (total);
    }

    // The whole history: anything shorter means the long start was not measured.
    if (longestCapture < static_cast<int> (0.99 * QuillmoorProcessor::kHistorySeconds * kSampleRate))
    {
        state.SkipWithError ("no start captured the whole history");
        return;
    }

    // The 120 BPM part alone as well: there the long starts cannot hide the others.
    const auto firstEnd = times.begin() + static_cast<std::ptrdiff_t> (firstBlocks);
    std::sort (times.begin(), firstEnd);
    state.counters["120bpm:p99.9%"] = percent (*(times.begin() + percentileRank (firstBlocks)));
    state.counters["120bpm:max%"] = percent (*(firstEnd - 1));

    std::sort (times.begin(), times.end());
    state.counters["p99.9%"] = percent (times[static_cast<size_t> (percentileRank (times.size()))]);
    state.counters["max%"] = percent (times.back());
    state.counters["longStartMax%"] = percent (longMax);
    state.counters["rtf"] = static_cast<double> (times.size()) * kBlockBudgetSeconds / total;

    std::snprintf (labelText, sizeof (labelText), "%.0f s of audio; target: p99.9%% and max%% <= %g",
                   static_cast<double> (times.size()) * kBlockBudgetSeconds, kTargetBlockSharePercent);
    state.SetLabel (labelText);
}
BENCHMARK (worstCaseBlockTimes)->Name ("WorstCase/blockTimes/block:128")->Iterations (1)->UseManualTime();

//--------------------------------------------------------------------------------------------------
// Idle: the limiter on, no gesture, the host playing; the noise keeps the limiter at work.

void idleProcessor (benchmark::State& state)
{
    constexpr auto blockSize = static_cast<int> (kBudgetBlockSize);
    const auto unit = unitSecondsPerFrame();

    auto setup = hostRigSetup();
    setup.warmUpSeconds = kWarmUpSeconds;
    ProcessorRig rig (blockSize, MidiTraffic::none, setup);

    if (rig.processor.gestureEngine.anyVoiceSounding.load() || rig.processor.limiter.getGain() >= 1.0f)
    {
        state.SkipWithError ("a gesture is playing or the limiter is not reducing gain");
        return;
    }

    const auto begin = threadCpuSeconds();

    for (auto _ : state)
        rig.processBlock();

    const auto perFrame = (threadCpuSeconds() - begin) / (static_cast<double> (state.iterations()) * blockSize);

    reportRealTime (state, blockSize);
    state.counters["reverbUnits"] = perFrame / unit;

    std::snprintf (labelText, sizeof (labelText), "target: reverbUnits <= %.2g", kTargetIdleReverbUnits);
    state.SetLabel (labelText);
}
BENCHMARK (idleProcessor)->Name ("Idle/processBlock/block:128");

//--------------------------------------------------------------------------------------------------
// Resident memory of one instance: prepared at 48 kHz for 128-sample blocks, after a second of
// the worst case. Freed heap pages are handed back first, so pages an earlier case left behind
// and the instance reuses count as the instance's.

double residentBytes()
{
    long size = 0;
    long resident = 0;

    if (auto* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%ld %ld", &size, &resident) != 2)
            resident = 0;

        std::fclose (statm);
    }

    return static_cast<double> (resident) * static_cast<double> (sysconf (_SC_PAGESIZE));
}

constexpr double kBytesPerMiB = 1024.0 * 1024.0;
constexpr double kInstanceGestureSeconds = 1.0;

void instanceMemory (benchmark::State& state)
{
    double instance = 0.0;
    double process = 0.0;

    for (auto _ : state)
    {
        malloc_trim (0);
        const auto before = residentBytes();

        auto rig =
            std::make_unique<ProcessorRig> (static_cast<int> (kBudgetBlockSize), MidiTraffic::none, hostRigSetup());

        if (const auto* problem = prepareWorstCase (*rig, kInstanceGestureSeconds); *problem != 0)
        {
            state.SkipWithError (problem);
            return;
        }

        process = residentBytes();
        instance = process - before;
    }

    state.counters["instanceMiB"] = instance / kBytesPerMiB;
    state.counters["processMiB"] = process / kBytesPerMiB;

    std::snprintf (labelText, sizeof (labelText), "target: instanceMiB <= %g", kTargetInstanceMiB);
    state.SetLabel (labelText);
}
BENCHMARK (instanceMemory)->Name ("Instance/residentMemory")->Iterations (1);
} // namespace
