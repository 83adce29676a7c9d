// A long live set on one processor, to find what only hours of playing find: an audio thread
// playing pads, learning, automating every parameter and moving the transport with odd block
// sizes; the message thread switching banks, loading and saving presets, undoing and pressing
// pads; a host thread saving and restoring the whole state; and a prepare at another sample rate
// every few seconds, made only while the audio thread is parked between blocks.
//
//   quillmoor_soak SECONDS [SEED]
//
// Checks on every block: the output is finite; with the effect and the limiter on, no sample is
// above the limiter's bound, hot input included; the audio thread makes no allocation, takes no
// lock and makes no blocking system call during processBlock (not counted under a sanitizer,
// which replaces the same functions itself); no two pads answer one note. Every saved state is
// restored on a second processor and must read back the same values. Resident memory is sampled
// each second; its growth after the first minute is reported. Exit code 0 when every check held.

#include "engine/QuillmoorProcessor.h"
#include "engine/SafetyLimiter.h"
#include "realtime/AudioThreadGuard.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace juce
{
// The framework's own step of its message loop (the one behind runDispatchLoop).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
namespace guard = audiothreadguard;

constexpr int kLongestBlock = 4096;
constexpr float kLimiterBound = SafetyLimiter::kCeiling + SafetyLimiter::kKneeWidth;
constexpr std::array<double, 3> kRates { 44100.0, 48000.0, 96000.0 };
constexpr std::array<int, 5> kPreparedSizes { 64, 128, 256, 512, 1024 };

using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

/** Resident memory of this process in MiB, from /proc/self/statm. */
double residentMiB()
{
    long pages = 0, resident = 0;
    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

/** What the checks found; written by every thread. */
struct Findings
{
    std::atomic<long long> blocks { 0 }, samples { 0 }, midiEvents { 0 }, longBlocks { 0 }, emptyBlocks { 0 };
    std::atomic<long long> messageActions { 0 }, presetLoads { 0 }, presetSaves { 0 }, stateRestores { 0 };
    std::atomic<long long> statesChecked { 0 }, prepares { 0 }, unsettledBlocks { 0 }, switchedBlocks { 0 };
    std::atomic<long long> nonFinite { 0 }, overBound { 0 }, forbiddenCalls { 0 }, duplicatePads { 0 };
    std::atomic<long long> stateMismatches { 0 };
    std::atomic<float> peak { 0.0f }, peakInput { 0.0f };
    std::mutex firstLock;
    std::string first;

    void fail (const std::string& what)
    {
        const std::lock_guard<std::mutex> lock (firstLock);
        if (first.empty())
            first = what;
    }

    long long failures() const { return nonFinite + overBound + forbiddenCalls + duplicatePads + stateMismatches; }
};

/** A host transport: tempo, position and play state, moved by the audio thread between blocks. */
struct SoakPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasHostTempo)
            return {};
        return position;
    }

    bool hasHostTempo = false;
    PositionInfo position;
};

/** Every parameter of the processor except the Link switch (which would open network sockets). */
std::vector<juce::RangedAudioParameter*> automatableParameters (QuillmoorProcessor& p)
{
    std::vector<juce::RangedAudioParameter*> result;
    for (auto* parameter : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() != "link.enabled")
                result.push_back (ranged);
    return result;
}

void setParameter (QuillmoorProcessor& p, const char* id, float value)
{
    if (auto* parameter = p.parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** The parameter values and gesture slots of a saved state, read by restoring it on a processor of
    its own. */
struct StateValues
{
    std::vector<float> parameters;
    std::vector<float> slots;

    static StateValues of (QuillmoorProcessor& p)
    {
        StateValues v;
        for (auto* parameter : p.getParameters())
            v.parameters.push_back (parameter->getValue());
        for (int s = 0; s < kNumSlots; ++s)
            for (int i = 0; i < kNumGestureValues; ++i)
                v.slots.push_back (p.gestureBank.getValue (s, i));
        return v;
    }

    bool operator== (const StateValues& other) const { return parameters == other.parameters && slots == other.slots; }
};

class Soak
{
public:
    Soak (double seconds, unsigned runSeed)
        : runSeconds (seconds)
        , seed (runSeed)
    {
        processor = std::make_unique<QuillmoorProcessor>();
        checker = std::make_unique<QuillmoorProcessor>();
        processor->setPlayHead (&playHead);
        parameters = automatableParameters (*processor);

        for (auto& channel : input)
            channel.assign ((size_t) kLongestBlock, 0.0f);
        for (auto& channel : output)
            channel.assign ((size_t) kLongestBlock, 0.0f);
        midi.ensureSize (4096);

        prepare (48000.0, 512);
    }

    ~Soak() { processor->setPlayHead (nullptr); }

    int run()
    {
        const auto start = Clock::now();
        std::thread audio ([this] { audioThread(); });
        std::thread host ([this] { hostThread(); });

        messageThread (start);

        stop.store (true);
        audio.join();
        host.join();
        runPendingMessages();

        report (secondsSince (start));
        return findings.failures() == 0 ? 0 : 1;
    }

private:
    //==============================================================================================
    void prepare (double rate, int size)
    {
        processor->setRateAndBufferSizeDetails (rate, size);
        processor->prepareToPlay (rate, size);
        preparedRate.store (rate);
        preparedSize.store (size);
        ++findings.prepares;
    }

    /** Parks the audio thread between two blocks, prepares, and lets it go on. */
    void prepareBetweenBlocks (std::mt19937& rng)
    {
        parkRequest.store (true);
        while (! parked.load() && ! stop.load())
            std::this_thread::sleep_for (std::chrono::microseconds (200));

        const auto rate = kRates[std::uniform_int_distribution<size_t> (0, kRates.size() - 1) (rng)];
        const auto size = kPreparedSizes[std::uniform_int_distribution<size_t> (0, kPreparedSizes.size() - 1) (rng)];
        prepare (rate, size);

        parkRequest.store (false);
        while (parked.load() && ! stop.load())
            std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    /** Runs a replacement of the whole state, marked for the audio thread's checks. */
    template <typename Replacement>
    void replacingState (Replacement&& replacement)
    {
        ++stateWrites;
        replacement();
        ++stateWrites;
    }

    static void runPendingMessages()
    {
        for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
    }

    //==============================================================================================
    // The audio thread: one block after another, as fast as it can (the soak is not in real time).

    void audioThread()
    {
        std::mt19937 rng (seed * 7919u + 1u);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        std::array<int, kNumPads> noteOffIn {};
        noteOffIn.fill (-1);
        double phase = 0.0, ppq = 0.0;
        bool clockRunning = false;
        double clockSamplesToTick = 0.0;
        long long blockIndex = 0;

        while (! stop.load())
        {
            if (parkRequest.load())
            {
                parked.store (true);
                while (parkRequest.load() && ! stop.load())
                    std::this_thread::sleep_for (std::chrono::microseconds (100));
                parked.store (false);
                continue;
            }

            const auto prepared = preparedSize.load();
            const auto rate = preparedRate.load();
            const auto roll = unit (rng);
            int numSamples = 0;
            if (roll < 0.03f)
                numSamples = 0;
            else if (roll < 0.08f)
                numSamples = std::uniform_int_distribution<int> (prepared + 1, kLongestBlock / 2) (rng);
            else
                numSamples = std::uniform_int_distribution<int> (1, std::min (prepared, 2048)) (rng);

            if (numSamples == 0)
                ++findings.emptyBlocks;
            if (numSamples > prepared)
                ++findings.longBlocks;

            // Hot input: a sine with noise, up to +6 dBFS.
            const auto level = unit (rng) < 0.2f ? 2.0f : unit (rng);
            for (int i = 0; i < numSamples; ++i)
            {
                phase += 2.0 * juce::MathConstants<double>::pi * 110.0 / rate;
                const auto s = (float) std::sin (phase) * level * 0.8f + (unit (rng) - 0.5f) * level * 0.4f;
                input[0][(size_t) i] = s;
                input[1][(size_t) i] = -s;
            }
            for (int c = 0; c < 2; ++c)
                std::copy_n (input[(size_t) c].data(), numSamples, output[(size_t) c].data());
            float peakIn = 0.0f;
            for (int i = 0; i < numSamples; ++i)
                peakIn = std::max (peakIn, std::abs (input[0][(size_t) i]));

            // MIDI: pad notes with random lengths, other notes and controllers, the clock.
            midi.clear();
            const auto pads = processor->midiMapping.snapshot();
            const auto offsetIn = [&]
            { return numSamples > 0 ? std::uniform_int_distribution<int> (0, numSamples - 1) (rng) : 0; };
            for (int pad = 0; pad < kNumPads; ++pad)
            {
                if (noteOffIn[(size_t) pad] >= 0 && (noteOffIn[(size_t) pad] -= numSamples) < 0)
                {
                    if (pads.padNotes[(size_t) pad] >= 0)
                        midi.addEvent (juce::MidiMessage::noteOff (1, pads.padNotes[(size_t) pad]), offsetIn());
                    noteOffIn[(size_t) pad] = -1;
                }
            }
            if (unit (rng) < 0.08f)
            {
                const auto pad = std::uniform_int_distribution<int> (0, kNumPads - 1) (rng);
                if (pads.padNotes[(size_t) pad] >= 0)
                {
                    midi.addEvent (juce::MidiMessage::noteOn (1, pads.padNotes[(size_t) pad], (juce::uint8) 100),
                                   offsetIn());
                    noteOffIn[(size_t) pad] = std::uniform_int_distribution<int> (0, (int) rate * 4) (rng);
                }
            }
            if (unit (rng) < 0.02f)
                midi.addEvent (juce::MidiMessage::noteOn (std::uniform_int_distribution<int> (1, 16) (rng),
                                                          std::uniform_int_distribution<int> (0, 127) (rng),
                                                          (juce::uint8) 90),
                               offsetIn());
            if (unit (rng) < 0.04f)
                midi.addEvent (juce::MidiMessage::controllerEvent (std::uniform_int_distribution<int> (1, 16) (rng),
                                                                   std::uniform_int_distribution<int> (0, 127) (rng),
                                                                   std::uniform_int_distribution<int> (0, 127) (rng)),
                               offsetIn());
            if (unit (rng) < 0.002f)
            {
                clockRunning = ! clockRunning;
                midi.addEvent (clockRunning ? juce::MidiMessage::midiStart() : juce::MidiMessage::midiStop(),
                               offsetIn());
            }
            if (clockRunning)
            {
                const auto samplesPerTick = rate * 60.0 / (120.0 * 24.0);
                for (; clockSamplesToTick < numSamples; clockSamplesToTick += samplesPerTick)
                    midi.addEvent (juce::MidiMessage::midiClock(), (int) clockSamplesToTick);
                clockSamplesToTick -= numSamples;
            }
            findings.midiEvents += midi.getNumEvents();

            // Automation: a few parameters each block, as a host's automation lanes would.
            const auto automated = std::uniform_int_distribution<int> (0, 4) (rng);
            for (int k = 0; k < automated; ++k)
            {
                auto* parameter = parameters[std::uniform_int_distribution<size_t> (0, parameters.size() - 1) (rng)];
                parameter->setValueNotifyingHost (unit (rng));
            }
            // Mostly on: the checks of the limiter bound need the effect and the limiter running.
            if (unit (rng) < 0.3f)
            {
                processor->parameters.getParameter ("global.enabled")
                    ->setValueNotifyingHost (unit (rng) < 0.97f ? 1.0f : 0.0f);
                processor->parameters.getParameter ("global.limiter")
                    ->setValueNotifyingHost (unit (rng) < 0.95f ? 1.0f : 0.0f);
                processor->parameters.getParameter ("global.outputGain")->setValueNotifyingHost (unit (rng));
            }

            // The transport: host tempo or none, tempo changes, jumps, play and stop.
            if (unit (rng) < 0.01f)
            {
                playHead.hasHostTempo = unit (rng) < 0.6f;
                playHead.position.setBpm (40.0 + 200.0 * unit (rng));
                playHead.position.setIsPlaying (unit (rng) < 0.8f);
                playHead.position.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
                if (unit (rng) < 0.5f)
                    ppq = 1000.0 * unit (rng);
            }
            if (playHead.position.getIsPlaying())
                ppq += numSamples / rate * playHead.position.getBpm().orFallback (120.0) / 60.0;
            playHead.position.setPpqPosition (ppq);

            const auto writesBefore = stateWrites.load();
            const auto enabled = processor->parameters.getRawParameterValue ("global.enabled")->load() > 0.5f;
            const auto limiting = processor->parameters.getRawParameterValue ("global.limiter")->load() > 0.5f;

            std::array<float*, 2> channels { output[0].data(), output[1].data() };
            juce::AudioBuffer<float> buffer (channels.data(), 2, numSamples);

            guard::resetCounts();
            {
                const guard::ScopedArm armed;
                processor->processBlock (buffer, midi);
            }
            const auto counts = guard::getCounts();
            if (counts.total() > 0)
            {
                ++findings.forbiddenCalls;
                const auto* offender = guard::getFirstOffender();
                findings.fail ("block " + std::to_string (blockIndex) + ": forbidden call " +
                               (offender != nullptr ? offender : "?") + " (" + std::to_string (numSamples) +
                               " samples, prepared " + std::to_string (prepared) + ")");
            }

            float peakOut = 0.0f;
            bool finite = true;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < numSamples; ++i)
                {
                    const auto s = output[(size_t) c][(size_t) i];
                    finite = finite && std::isfinite (s);
                    peakOut = std::max (peakOut, std::abs (s));
                }
            if (! finite)
            {
                ++findings.nonFinite;
                findings.fail ("block " + std::to_string (blockIndex) + ": output not finite");
            }
            // A state replaced during the block may have switched the effect or the limiter off
            // within it: such a block is not held to the bound.
            const auto enabledAfter = processor->parameters.getRawParameterValue ("global.enabled")->load() > 0.5f;
            const auto limitingAfter = processor->parameters.getRawParameterValue ("global.limiter")->load() > 0.5f;
            const auto switchedWithin = enabledAfter != enabled || limitingAfter != limiting;
            if (switchedWithin)
                ++findings.switchedBlocks;
            const auto replaced = writesBefore % 2 != 0 || stateWrites.load() != writesBefore;
            if (replaced)
                ++findings.unsettledBlocks;
            // The framework's parameter tree, written back on the message thread, can set an
            // automated switch to an older value for a moment: such a block is not held either.
            const auto settled = ! replaced && ! switchedWithin;
            if (settled && enabled && limiting && peakOut > kLimiterBound)
            {
                ++findings.overBound;
                findings.fail ("block " + std::to_string (blockIndex) + ": peak " + std::to_string (peakOut) +
                               " above the limiter's bound with " + std::to_string (numSamples) +
                               " samples, prepared " + std::to_string (prepared));
            }
            if (settled && enabled && limiting && peakOut > findings.peak.load())
                findings.peak.store (peakOut);
            if (peakIn > findings.peakInput.load())
                findings.peakInput.store (peakIn);

            const auto after = processor->midiMapping.snapshot();
            for (int a = 0; a < kNumPads; ++a)
                for (int b = a + 1; b < kNumPads; ++b)
                    if (after.padNotes[(size_t) a] >= 0 && after.padNotes[(size_t) a] == after.padNotes[(size_t) b])
                    {
                        ++findings.duplicatePads;
                        findings.fail ("block " + std::to_string (blockIndex) + ": pads " + std::to_string (a) +
                                       " and " + std::to_string (b) + " on note " +
                                       std::to_string (after.padNotes[(size_t) a]));
                    }

            ++findings.blocks;
            findings.samples += numSamples;
            ++blockIndex;
        }
    }

    //==============================================================================================
    // The message thread: the performer's hands, the editor's actions and the host's prepares.

    void messageThread (Clock::time_point start)
    {
        std::mt19937 rng (seed * 104729u + 3u);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        auto nextPrepare = 3.0;
        auto nextMemorySample = 1.0;
        auto& p = *processor;
        const auto factoryNames = p.presetManager.getPresetNames();

        while (secondsSince (start) < runSeconds)
        {
            const auto now = secondsSince (start);
            const auto action = std::uniform_int_distribution<int> (0, 11) (rng);
            switch (action)
            {
                case 0:
                    p.setActiveBank (std::uniform_int_distribution<int> (0, 3) (rng));
                    break;
                case 1:
                    if (! factoryNames.isEmpty())
                    {
                        p.pushUndoSnapshot();
                        const auto name =
                            factoryNames[std::uniform_int_distribution<int> (0, factoryNames.size() - 1) (rng)];
                        replacingState ([&] { p.presetManager.loadPreset (name); });
                        ++findings.presetLoads;
                    }
                    break;
                case 2:
                    p.presetManager.savePreset ("Soak " +
                                                    juce::String (std::uniform_int_distribution<int> (1, 8) (rng)),
                                                unit (rng) < 0.5f ? "Soak" : "");
                    ++findings.presetSaves;
                    break;
                case 3:
                    replacingState ([&] { p.undo(); });
                    break;
                case 4:
                    replacingState ([&] { p.redo(); });
                    break;
                case 5:
                    p.pushUndoSnapshot();
                    break;
                case 6:
                    p.midiMapping.learnTarget.store (std::uniform_int_distribution<int> (-1, 27) (rng));
                    break;
                case 7:
                {
                    const auto gesture = std::uniform_int_distribution<int> (0, kNumPads - 1) (rng);
                    p.gestureEngine.pushGuiTrigger (gesture, true);
                    p.gestureEngine.pushGuiTrigger (gesture, unit (rng) < 0.5f);
                    break;
                }
                case 8:
                    p.resetPadNote (std::uniform_int_distribution<int> (0, kNumPads - 1) (rng));
                    break;
                case 9:
                    // The longest captures: divide over 4 bars and stutter at 1/1, at 40 BPM.
                    p.pushUndoSnapshot();
                    setParameter (p, "clock.bpm", 40.0f);
                    setParameter (p, "divide.on", 1.0f);
                    setParameter (p, "divide.bars", 2.0f);
                    setParameter (p, "stutter.on", 1.0f);
                    setParameter (p, "stutter.division", 0.0f);
                    break;
                case 10:
                    if (! factoryNames.isEmpty())
                        p.presetManager.setFavourite (
                            factoryNames[std::uniform_int_distribution<int> (0, factoryNames.size() - 1) (rng)],
                            unit (rng) < 0.5f);
                    break;
                default:
                    p.gestureEngine.requestStop (std::uniform_int_distribution<int> (-1, kNumPads - 1) (rng));
                    break;
            }
            ++findings.messageActions;

            runPendingMessages();
            checkOneSavedState();

            if (now >= nextPrepare)
            {
                prepareBetweenBlocks (rng);
                nextPrepare = now + 2.0 + 3.0 * unit (rng);
            }
            if (now >= nextMemorySample)
            {
                const auto mib = residentMiB();
                if (now >= 60.0 && memoryAtOneMinute < 0.0)
                    memoryAtOneMinute = mib;
                memoryPeak = std::max (memoryPeak, mib);
                memoryLast = mib;
                nextMemorySample = now + 1.0;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (std::uniform_int_distribution<int> (2, 15) (rng)));
        }
    }

    //==============================================================================================
    // The host's own thread: saves the whole state and restores it (a saved one, or an older one).

    void hostThread()
    {
        std::mt19937 rng (seed * 15485863u + 5u);
        std::vector<juce::MemoryBlock> saved;

        while (! stop.load())
        {
            juce::MemoryBlock state;
            processor->getStateInformation (state);
            {
                const std::lock_guard<std::mutex> lock (toCheckLock);
                if (toCheck.size() < 8)
                    toCheck.push_back (state);
            }
            if (saved.size() < 16)
                saved.push_back (state);
            else
                saved[std::uniform_int_distribution<size_t> (0, saved.size() - 1) (rng)] = state;

            if (std::uniform_int_distribution<int> (0, 2) (rng) == 0)
            {
                const auto& restore = saved[std::uniform_int_distribution<size_t> (0, saved.size() - 1) (rng)];
                replacingState ([&] { processor->setStateInformation (restore.getData(), (int) restore.getSize()); });
                ++findings.stateRestores;
            }
            std::this_thread::sleep_for (
                std::chrono::milliseconds (std::uniform_int_distribution<int> (20, 120) (rng)));
        }
    }

    /** Restores a state the host thread saved on the checking processor twice over (restore,
        save, restore) and compares what each restore reads back. On the message thread, so that
        the steps a restore posts there have run before the values are read. */
    void checkOneSavedState()
    {
        juce::MemoryBlock state;
        {
            const std::lock_guard<std::mutex> lock (toCheckLock);
            if (toCheck.empty())
                return;
            state = std::move (toCheck.back());
            toCheck.pop_back();
        }

        checker->setStateInformation (state.getData(), (int) state.getSize());
        runPendingMessages();
        const auto first = StateValues::of (*checker);
        juce::MemoryBlock again;
        checker->getStateInformation (again);
        checker->setStateInformation (again.getData(), (int) again.getSize());
        runPendingMessages();
        const auto second = StateValues::of (*checker);
        ++findings.statesChecked;
        if (! (first == second))
        {
            ++findings.stateMismatches;
            findings.fail ("a saved state did not restore to the same values");
        }
    }

    //==============================================================================================
    void report (double elapsed)
    {
        const auto growth = memoryAtOneMinute >= 0.0 ? memoryLast - memoryAtOneMinute : 0.0;
        std::printf ("soak: %.0f s, seed %u%s\n", elapsed, seed,
                     guard::isActive() ? "" : " (sanitizer: calls not counted)");
        std::printf ("  blocks %lld (%lld longer than prepared, %lld empty), %.1f million samples, %lld MIDI events\n",
                     findings.blocks.load(), findings.longBlocks.load(), findings.emptyBlocks.load(),
                     (double) findings.samples.load() / 1.0e6, findings.midiEvents.load());
        std::printf ("  message actions %lld (%lld preset loads, %lld saves), state restores %lld, states checked "
                     "%lld, prepares %lld\n",
                     findings.messageActions.load(), findings.presetLoads.load(), findings.presetSaves.load(),
                     findings.stateRestores.load(), findings.statesChecked.load(), findings.prepares.load());
        std::printf ("  peak input %.3f, peak output with the limiter %.5f (bound %.5f); not held to the bound: %lld "
                     "blocks that met a state replacement, %lld that saw the effect or the limiter switched by another "
                     "thread\n",
                     findings.peakInput.load(), findings.peak.load(), kLimiterBound, findings.unsettledBlocks.load(),
                     findings.switchedBlocks.load());
        if (memoryAtOneMinute >= 0.0)
            std::printf (
                "  resident memory %.1f MiB at one minute, %.1f MiB at the end (growth %.1f MiB), peak %.1f MiB\n",
                memoryAtOneMinute, memoryLast, growth, memoryPeak);
        else
            std::printf (
                "  resident memory %.1f MiB at the end, peak %.1f MiB (run shorter than a minute: no growth figure)\n",
                memoryLast, memoryPeak);
        std::printf (
            "  failures: %lld non-finite, %lld above the bound, %lld with forbidden calls, %lld duplicate pad notes, "
            "%lld state mismatches\n",
            findings.nonFinite.load(), findings.overBound.load(), findings.forbiddenCalls.load(),
            findings.duplicatePads.load(), findings.stateMismatches.load());
        if (! findings.first.empty())
            std::printf ("  first failure: %s\n", findings.first.c_str());
        std::fflush (stdout);
    }

    const double runSeconds;
    const unsigned seed;
    std::unique_ptr<QuillmoorProcessor> processor, checker;
    SoakPlayHead playHead;
    std::vector<juce::RangedAudioParameter*> parameters;
    std::array<std::vector<float>, 2> input, output;
    juce::MidiBuffer midi;
    std::atomic<double> preparedRate { 48000.0 };
    std::atomic<int> preparedSize { 512 };
    std::atomic<bool> stop { false }, parkRequest { false }, parked { false };
    /** Odd while the message or host thread replaces the whole state (a preset load, an undo, a
        restore), which may switch the effect or the limiter in the middle of a block. */
    std::atomic<long long> stateWrites { 0 };
    double memoryAtOneMinute = -1.0, memoryLast = 0.0, memoryPeak = 0.0;
    std::mutex toCheckLock;
    std::vector<juce::MemoryBlock> toCheck;
    Findings findings;
};
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s SECONDS [SEED]\n", argv[0]);
        return 2;
    }

    const auto seconds = std::atof (argv[1]);
    const auto seed = argc > 2 ? (unsigned) std::strtoul (argv[2], nullptr, 10) : (unsigned) std::random_device {}();

    const juce::ScopedJuceInitialiser_GUI framework;
    int result = 0;
    {
        Soak soak (seconds, seed);
        result = soak.run();
    }
    return result;
}
