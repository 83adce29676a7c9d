/*
 * Checks that the processor's audio callback neither allocates, frees, locks nor makes system
 * calls, by arming a per-thread guard around processBlock and reading its counters afterwards. The
 * first test shows that the guard does count such calls, and only on the armed thread; the zero
 * counts expected by the other tests rest on that. Those tests prepare MIDI, audio and parameters
 * while disarmed, run unarmed warm-up blocks, reset the counters and then arm for one processBlock
 * at a time. They also check that the intended path was taken, so that a zero count cannot come
 * from a processor that did nothing.
 */
#include "engine/QuillmoorProcessor.h"
#include "realtime/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace guard = audiothreadguard;

constexpr double kRate = 48000.0;
constexpr int kSinePeriod = 480;                // 100 Hz at 48 kHz
constexpr double kHostSamplesPerBeat = 28800.0; // 100 BPM at 48 kHz

// Takes the value in the parameter's own units and converts it to the 0..1 range that the host
// notification expects. A failed ASSERT returns from this helper only: the calling test is marked
// as failed but carries on.
void setParameter (QuillmoorProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

std::string describe (const guard::Counts& counts)
{
    // Null when no offending call was recorded, hence the fallback to "none" below.
    const auto* first = guard::getFirstOffender();
    return std::to_string (counts.allocations) + " allocations, " + std::to_string (counts.deallocations) +
           " deallocations, " + std::to_string (counts.locks) + " locks, " + std::to_string (counts.systemCalls) +
           " system calls; first: " + (first != nullptr ? first : "none");
}

// Keeps the compiler from dropping an allocation whose result is never used.
void* volatile sink = nullptr;
} // namespace

//==================================================================================================
TEST (AudioThreadGuard, CountsForbiddenCallsOnlyOnTheArmedThread)
{
    if (! guard::isActive())
        GTEST_SKIP() << "the sanitizer replaces the allocator and locks itself";

    // Each case pairs an action with a pointer to the counter it must raise, so one loop can check
    // every kind of call.
    struct Case
    {
        const char* name;
        std::function<void()> action;
        long long guard::Counts::*field;
    };

    std::mutex mutex;
    juce::CriticalSection criticalSection;

    struct Updater : juce::AsyncUpdater
    {
        void handleAsyncUpdate() override {}
    } updater;

    // The order matters: "operator delete" and "free" release what the case just before them left
    // in sink.
    const Case cases[] = {
        {"operator new", [] { sink = new int (3); }, &guard::Counts::allocations},
        {"operator delete", [] { delete static_cast<int*> (sink); }, &guard::Counts::deallocations},
        {"malloc", [] { sink = std::malloc (64); }, &guard::Counts::allocations},
        {"free", [] { std::free (sink); }, &guard::Counts::deallocations},
        {"std::vector growth",
         []
         {
             std::vector<float> v (256);
             sink = v.data();
         },
         &guard::Counts::allocations},
        {"std::mutex",
         [&]
         {
             mutex.lock();
             mutex.unlock();
         },
         &guard::Counts::locks},
        {"juce::CriticalSection", [&] { const juce::ScopedLock lock (criticalSection); }, &guard::Counts::locks},
        {"write", [] { [[maybe_unused]] const auto written = ::write (-1, "", 0); }, &guard::Counts::systemCalls},
        {"fopen",
         []
         {
             if (auto* file = std::fopen ("/nonexistent/quillmoor", "r"))
                 std::fclose (file);
         },
         &guard::Counts::systemCalls},
        // The reason the processor never posts messages from the audio thread.
        {"juce::AsyncUpdater::triggerAsyncUpdate", [&] { updater.triggerAsyncUpdate(); }, &guard::Counts::locks},
    };

    for (const auto& c : cases)
    {
        // Reset before arming, so that each case starts from zero and the failure text of the
        // previous one, which builds strings, cannot leak in.
        guard::resetCounts();
        {
            const guard::ScopedArm armed;
            c.action();
        }
        const auto counts = guard::getCounts();
        // At least one rather than exactly one, because a single action may make several calls of
        // its kind, and only the named counter is checked.
        EXPECT_GE (counts.*c.field, 1) << c.name << ": " << describe (counts);
    }

    // The last case left an update pending; it is dropped before updater goes out of scope.
    updater.cancelPendingUpdate();

    // The same calls on a thread that is not armed, while this one is, are not counted.
    std::atomic<int> step {0};
    // The thread is created before arming and joined after it, since both may allocate or call the
    // system on this thread. The step counter runs 0 (wait), 1 (this thread is armed, go), 2
    // (done).
    std::thread other (
        [&]
        {
            while (step.load() == 0)
            {
            }
            sink = std::malloc (64);
            std::free (sink);
            mutex.lock();
            mutex.unlock();
            step.store (2);
        });

    guard::resetCounts();
    {
        const guard::ScopedArm armed;
        step.store (1);
        // Spins instead of waiting on a condition variable, whose locking would itself be counted
        // on the armed thread.
        while (step.load() != 2)
        {
        }
    }
    other.join();

    EXPECT_EQ (guard::getCounts().total(), 0) << describe (guard::getCounts());
    EXPECT_FALSE (guard::isArmed());
}

//==================================================================================================
namespace
{
/** A host transport at 100 BPM whose position the test moves on by each block. */
struct MovingPlayHead : juce::AudioPlayHead
{
    // Returns the stored position, so the host query made inside an armed block does no work that
    // the guard would count.
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    void moveTo (double ppq)
    {
        position.setBpm (100.0);
        position.setPpqPosition (ppq);
        position.setIsPlaying (true);
        position.setTimeSignature (TimeSignature {7, 8});
    }

    PositionInfo position;
};

// Chooses what a run offers the processor: neither play head nor clock, MIDI clock alone, or both
// at once so that the two compete.
enum class Source
{
    internalClock,
    midiClock,
    hostWithMidiClock
};

/** MIDI traffic of a sequencer over the run: start, clock at 120 BPM, a long system-exclusive
    dump, song positions (one of them cut short), continue, stop with the clock still running,
    notes and controllers, then silence for more than a second, so the follower times out. */
std::vector<juce::MidiBuffer> makeTraffic (int blockSize, int numBlocks, bool withClock)
{
    // 48000 / 1000 gives 48 ticks a second; at the MIDI standard's 24 ticks per quarter note that
    // is 2 beats a second, or 120 BPM.
    constexpr int tickInterval = 1000;
    // The ticks end at 1.25 s; in a run of 120000 samples that leaves another 1.25 s without
    // clock.
    constexpr juce::int64 clockEnd = 60000;

    std::vector<juce::MidiBuffer> blocks ((size_t) numBlocks);

    if (! withClock)
        return blocks;

    // The filler 0x11 is below 0x80, so no byte between the 0xf0 and 0xf7 ends looks like a status
    // byte.
    std::vector<juce::uint8> sysex (3000, 0x11);
    sysex.front() = 0xf0;
    sysex.back() = 0xf7;

    // Turns a sample position in the whole run into a block and an offset: 25000 with blocks of
    // 512 lands in block 48 at offset 424. Events past the last block are dropped. MidiBuffer
    // sorts by position, so events added after the ticks still fall between them.
    const auto add = [&] (juce::int64 at, std::initializer_list<juce::uint8> bytes)
    {
        const std::vector<juce::uint8> data (bytes);
        const auto block = (size_t) (at / blockSize);
        if (block < blocks.size())
            blocks[block].addEvent (data.data(), (int) data.size(), (int) (at % blockSize));
    };

    add (100, {0xfa});
    for (juce::int64 t = 1100; t < clockEnd; t += tickInterval)
        add (t, {0xf8});

    const auto sysexAt = (juce::int64) 20000;
    // Written directly and without the range check in add, so the run has to be longer than 20000
    // samples.
    blocks[(size_t) (sysexAt / blockSize)].addEvent (sysex.data(), (int) sysex.size(), (int) (sysexAt % blockSize));

    add (25000, {0xf2, 0x10});
    // A complete song position of 32 sixteenths, or 8 quarter notes, followed ten samples later by
    // continue. The message at 25000 lacks its last byte.
    add (30000, {0xf2, 0x20, 0x00});
    add (30010, {0xfb});
    add (35000, {0x90, 40, 100});
    add (35500, {0xb0, 7, 64});
    add (36000, {0x80, 40, 0});
    add (38000, {0xfe});
    // Stop arrives here while ticks go on until 59100, so clock without a running transport is
    // covered too.
    add (40000, {0xfc});

    // Room for whatever the processor might add, so that nothing of the test grows while armed.
    for (auto& block : blocks)
        block.ensureSize (4096);

    return blocks;
}
} // namespace

TEST (ProcessorRealtime, ProcessBlockAllocatesLocksAndCallsNothingInSteadyState)
{
    if (! guard::isActive())
        GTEST_SKIP() << "the sanitizer replaces the allocator and locks itself";

    // The block size promised to prepareToPlay, the size then really passed to processBlock, and
    // whether the input bus is mono.
    struct Size
    {
        int prepared;
        int block;
        bool monoIn;
    };

    const Size sizes[] = {
        {32, 32, false},   {128, 128, false},
        {512, 512, false}, {512, 1024, false}, {512, 4096, false}, // longer than prepared: in pieces
        {512, 512, true},
    };

    constexpr juce::int64 runSamples = 120000; // 2.5 s: covers the clock's timeout
    // The warm-up is counted in blocks, so its length varies: 256 samples at size 32, but 32768 at
    // size 4096, where the dump at 20000 already falls into the unarmed part.
    constexpr int warmUpBlocks = 8;

    // Six sizes, three sources, and enabled and limiter each on and off give 72 runs, each with a
    // fresh processor.
    for (const auto& size : sizes)
    {
        for (const auto source : {Source::internalClock, Source::midiClock, Source::hostWithMidiClock})
        {
            for (const auto enabled : {true, false})
            {
                for (const auto limiter : {true, false})
                {
                    // Declared before the processor so that it is destroyed after it; the
                    // processor may hold a pointer to it.
                    MovingPlayHead head;
                    QuillmoorProcessor processor;

                    if (size.monoIn)
                    {
                        juce::AudioProcessor::BusesLayout layout;
                        layout.inputBuses.add (juce::AudioChannelSet::mono());
                        layout.outputBuses.add (juce::AudioChannelSet::stereo());
                        // The layout has to be set before prepareToPlay, which sets the processor
                        // up for the current buses.
                        ASSERT_TRUE (processor.setBusesLayout (layout));
                    }

                    processor.prepareToPlay (kRate, size.prepared);
                    setParameter (processor, "global.enabled", enabled ? 1.0f : 0.0f);
                    setParameter (processor, "global.limiter", limiter ? 1.0f : 0.0f);
                    setParameter (processor, "global.outputGain", 6.0f);
                    setParameter (processor, "global.dryWet", 50.0f);

                    if (source == Source::hostWithMidiClock)
                        processor.setPlayHead (&head);

                    // Rounds down: 120000 / 512 gives 234 blocks, and the last 192 samples are
                    // left out.
                    const auto numBlocks = (int) (runSamples / size.block);
                    auto traffic = makeTraffic (size.block, numBlocks, source != Source::internalClock);
                    // Two channels even with a mono input, because the block is processed in place
                    // and the output is stereo.
                    juce::AudioBuffer<float> buffer (2, size.block);
                    bool followedMidiClock = false;

                    // Everything the test itself needs, such as the sine and the transport
                    // position, is done before arming, so that only processBlock runs under the
                    // guard.
                    const auto runBlock = [&] (int index, bool arm)
                    {
                        for (int c = 0; c < 2; ++c)
                        {
                            auto* samples = buffer.getWritePointer (c);
                            // The phase follows the position in the run, not in the block, so the
                            // sine has no jumps at block edges: block 1 of size 512 starts at 512
                            // % 480 = 32.
                            for (int s = 0; s < size.block; ++s)
                                samples[s] = 0.9f * std::sin (juce::MathConstants<float>::twoPi *
                                                              (float) ((index * size.block + s) % kSinePeriod) /
                                                              (float) kSinePeriod);
                        }

                        // Moves the transport on at 100 BPM: with blocks of 512, block 225 starts
                        // at 115200 / 28800 = beat 4.
                        head.moveTo ((double) index * size.block / kHostSamplesPerBeat);

                        if (arm)
                            guard::arm();

                        processor.processBlock (buffer, traffic[(size_t) index]);
                        guard::disarm();

                        // Nothing dispatches messages here; dropping a pending update stands for
                        // the message thread having taken it, so that a further request from the
                        // audio thread would post (and be counted) again.
                        processor.cancelPendingUpdate();
                        // Remembered across blocks, because the clock times out before the end and
                        // the final tempoSource no longer shows that it was followed.
                        followedMidiClock = followedMidiClock || processor.tempoSource.load() == tempoSourceMidiClock;
                    };

                    for (int index = 0; index < warmUpBlocks; ++index)
                        runBlock (index, false);

                    guard::resetCounts();

                    for (int index = warmUpBlocks; index < numBlocks; ++index)
                        runBlock (index, true);

                    const auto counts = guard::getCounts();

                    EXPECT_EQ (counts.total(), 0) << "block " << size.block << " after preparing " << size.prepared
                                                  << (size.monoIn ? ", mono in" : "") << ", source " << (int) source
                                                  << (enabled ? ", on" : ", bypassed") << (limiter ? ", limiter" : "")
                                                  << ": " << describe (counts);

                    // The run went through the tempo sources it was meant to.
                    const auto expectedSource =
                        source == Source::hostWithMidiClock ? tempoSourceHost : tempoSourceInternal;
                    // A midiClock run is also expected to end on the internal source, since its
                    // ticks stop halfway.
                    EXPECT_EQ (processor.tempoSource.load(), expectedSource);
                    // An equality, so it also fails when MIDI clock takes over in a run where the
                    // host supplies the tempo.
                    EXPECT_EQ (followedMidiClock, source == Source::midiClock);

                    processor.setPlayHead (nullptr);
                }
            }
        }
    }
}

TEST (ProcessorRealtime, PlayingGesturesAllocateLockAndCallNothing)
{
    if (! guard::isActive())
        GTEST_SKIP() << "the sanitizer replaces the allocator and locks itself";

    constexpr int blockSize = 256;
    constexpr int numBlocks = 1200; // about 6.4 s: many starts, crossfades, releases and tails

    for (const auto autoMode : {false, true})
    {
        QuillmoorProcessor processor;
        processor.prepareToPlay (kRate, blockSize);

        // Every pad a different gesture with many modules on; generation is message-thread work.
        processor.gestureBank.generateActiveBank (2);
        setParameter (processor, "global.triggerMode", autoMode ? 1.0f : 0.0f);
        setParameter (processor, "global.gestureLength", autoMode ? 0.0f : 7.0f); // "1/16" or "Hold"
        setParameter (processor, "global.latch", 1.0f);

        std::vector<juce::MidiBuffer> midi ((size_t) numBlocks);
        // The periods 7, 11 and 97 used in this test share no factor, so notes, editor triggers
        // and stop requests drift against each other and meet in changing combinations.
        for (int index = 0; index < numBlocks; ++index)
        {
            auto& block = midi[(size_t) index];
            const auto note = (juce::uint8) (36 + index % 16);
            if (index % 7 == 0)
                block.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), index % blockSize);
            // The note-off follows its own block number, not the last note-on: block 3 releases
            // note 39, which is first pressed in block 35. Releases of keys that are not down are
            // therefore covered as well.
            if (index % 7 == 3)
                block.addEvent (juce::MidiMessage::noteOff (1, note), 0);
            block.ensureSize (4096);
        }

        juce::AudioBuffer<float> buffer (2, blockSize);
        // A fixed seed, so both modes get the same noise in every run.
        juce::Random random (42);
        bool played = false;

        for (int index = 0; index < numBlocks; ++index)
        {
            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < blockSize; ++s)
                    buffer.setSample (c, s, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

            // Presses and stop requests from the editor's side, made before the block is armed.
            if (index % 11 == 5)
                processor.gestureEngine.pushGuiTrigger (index % 16, true);
            if (index % 11 == 9)
                processor.gestureEngine.pushGuiTrigger (index % 16, false);
            if (index % 97 == 50)
                processor.gestureEngine.requestStop (-1);

            // The first eight blocks run unarmed; the counters are reset after block 7, just
            // before the first armed one.
            const bool arm = index >= 8;
            if (arm)
                guard::arm();

            processor.processBlock (buffer, midi[(size_t) index]);
            guard::disarm();

            // Noted if any block showed an active gesture, so that silence throughout fails the
            // test even with zero counts.
            played = played || processor.gestureEngine.publishedActiveGesture.load() >= 0;

            if (index == 7)
                guard::resetCounts();
        }

        const auto counts = guard::getCounts();
        EXPECT_EQ (counts.total(), 0) << (autoMode ? "Auto: " : "MIDI: ") << describe (counts);
        EXPECT_TRUE (played);
    }
}

TEST (ProcessorRealtime, MidiLearnAndMappedMidiAllocateLockAndCallNothing)
{
    if (! guard::isActive())
        GTEST_SKIP() << "the sanitizer replaces the allocator and locks itself";

    constexpr int blockSize = 256;
    // Cannot be -1, the value learnTarget holds once a learn is finished.
    constexpr int noLearn = -2; // leave learnTarget as it is
    using Bytes = std::vector<juce::uint8>;

    const auto cc = [] (int controller, int value) {
        // Status 0xb4 is a controller on channel 5, while the notes below use channel 3, so
        // learning and playing are not limited to channel 1.
        return Bytes { 0xb4, (juce::uint8) controller, (juce::uint8) value };
    };
    const auto on = [] (int note, int velocity) { return Bytes { 0x92, (juce::uint8) note, (juce::uint8) velocity }; };
    const auto off = [] (int note) { return Bytes { 0x82, (juce::uint8) note, 0 }; };

    Bytes sysex (600, 0x11);
    sysex.front() = 0xf0;
    sysex[1] = 0x90; // note-on and controller bytes inside the dump
    sysex[2] = 60;
    sysex[3] = 0xb0;
    sysex.back() = 0xf7;

    struct Step
    {
        // Values below 12 are mapping targets; 12 + n stands for pad n, so 12 + 5 learns a note
        // for pad 5.
        int learn; ///< stored by the editor before the block, or noLearn
        std::vector<Bytes> events;
        bool bypassed;
    };

    // Learns of targets and pads (refusals, a conflict, displacements), then play: mapped
    // controllers and notes on parameters and banks, note-offs, and malformed traffic.
    const std::vector<Step> learns = {
        { 2, { cc (64, 127), cc (121, 0), cc (21, 10) }, false }, // SPACE on controller 21
        { 7, { on (40, 100), off (40), on (60, 100) }, true },    // conflict, then FILTER CUT on note 60
        { 12 + 5, { cc (22, 1), off (36), on (36, 90) }, false }, // pad 5 takes pad 0's note
        { 10, { cc (30, 5) }, false },                            // BANK 3 on controller 30
        { 12 + 2, { on (52, 70) }, true },                        // pad 2 learns 52 ...
        { 12 + 5, { on (52, 70) }, false },                       // ... which pad 5 then takes
    };
    // Controller 30 goes high, higher, low and high again. Then come the dump with note and
    // controller bytes inside, a controller number and a velocity above 127, and a controller
    // without its value. The final 64 on controller 21 is the value checked at the end.
    const Step play = { noLearn,
                        { cc (21, 127), on (60, 64), off (60), cc (30, 100), cc (30, 120), cc (30, 20), cc (30, 100),
                          sysex, Bytes { 0xb0, 0x95, 10 }, Bytes { 0x90, 60, 0xff }, Bytes { 0xb0, 21 }, cc (21, 64),
                          on (52, 100), off (52) },
                        false };

    QuillmoorProcessor processor;
    processor.prepareToPlay (kRate, blockSize);

    std::vector<Step> steps = learns;
    for (int i = 0; i < 60; ++i)
        steps.push_back ({ noLearn, play.events, i % 3 == 1 });

    std::vector<juce::MidiBuffer> midi (steps.size());
    for (size_t i = 0; i < steps.size(); ++i)
    {
        int position = 0;
        // One sample apart, so that the events reach the processor in the order they are listed.
        for (const auto& bytes : steps[i].events)
            midi[i].addEvent (bytes.data(), (int) bytes.size(), position++);
        midi[i].ensureSize (8192);
    }

    juce::AudioBuffer<float> buffer (2, blockSize);
    bool askedForABank = false;

    // Warm up with one block of play, so that first-use work is not counted.
    {
        // A copy, because processBlock may change the buffer it is given and the last step still
        // needs its events.
        auto warmUp = midi.back();
        processor.processBlock (buffer, warmUp);
        processor.handleAsyncUpdate();
    }

    guard::resetCounts();

    for (size_t i = 0; i < steps.size(); ++i)
    {
        if (steps[i].learn != noLearn)
            processor.midiMapping.learnTarget.store (steps[i].learn);

        // Changing a parameter notifies listeners, so it is done before arming.
        setParameter (processor, "global.enabled", steps[i].bypassed ? 0.0f : 1.0f);
        buffer.clear();

        guard::arm();
        processor.processBlock (buffer, midi[i]);
        guard::disarm();

        // Read before handleAsyncUpdate below, which handles the request.
        askedForABank = askedForABank || processor.midiMapping.bankRequest.load() == 2;

        // The message thread's side: values to parameters, the file, the bank.
        processor.handleAsyncUpdate();
    }

    const auto counts = guard::getCounts();
    EXPECT_EQ (counts.total(), 0) << describe (counts);

    // The learns and the play went as planned.
    const auto& mapping = processor.midiMapping;
    EXPECT_EQ (mapping.learnTarget.load(), -1);
    EXPECT_EQ (mapping.targetMappings[2].load(), 21);
    // 188 is 128 + 60: notes are stored above the 128 controller numbers, so one integer holds
    // either kind.
    EXPECT_EQ (mapping.targetMappings[7].load(), 188);
    EXPECT_EQ (mapping.targetMappings[10].load(), 30);
    // Note 40 was refused for target 7 and reported here; the target stayed in learn mode and took
    // note 60 instead.
    EXPECT_EQ (mapping.conflictNote.load(), 40);
    // Pad 0 lost note 36 to pad 5 and stays without one, although pad 5 has since moved on to 52.
    EXPECT_EQ (mapping.padNotes[0].load(), -1);
    // Pad 2 had learned 52 and lost it to pad 5; it ends on 38, not on -1 like pad 0.
    EXPECT_EQ (mapping.padNotes[2].load(), 38);
    EXPECT_EQ (mapping.padNotes[5].load(), 52);
    EXPECT_TRUE (askedForABank);
    // Banks count from zero, so BANK 3 is index 2.
    EXPECT_EQ (processor.gestureBank.activeBank.load(), 2);
    // The last controller value of the block, 64 / 127 of 0..100 %, on the parameter's 0.1 % steps.
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("macro.space")->load(), 64.0f / 127.0f * 100.0f, 0.05f);
}
