/*
 * Drives a gesture engine offline, block by block, and checks the absolute samples at which
 * gestures start and stop, plus the state the engine publishes. EngineRig holds the shared state:
 * a transport, an input history, a parameter bank and a block context that tests change between
 * blocks. Presses reach the engine through its GUI ring, as MIDI, as a trigger edge or from the
 * automatic trigger mode, and runBlock() turns the engine's per-block log into absolute positions.
 * Tests set up the rig first, then queue input, then render, because the engine acts on input
 * inside process(). At the default 120 BPM and 48 kHz a beat is 24000 samples, the base of most
 * expected numbers. The ring and the length tables are also tested without a rig.
 */
#include "engine/GestureEngine.h"

#include "engine/GestureBank.h"
#include "engine/InputHistory.h"
#include "engine/Parameters.h"
#include "engine/TransportState.h"

#include "support/ParameterStateHost.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
// A beat of 24000 samples is 46.875 of these blocks, so grid lines mostly fall inside a block and
// the tests see offsets other than 0.
constexpr int kBlock = 512;
constexpr int kChannels = 2;
// A constant that isn't zero, so that a change of level shows up as a change of the output's
// value.
constexpr float kInput = 0.25f;
constexpr int kFirstPadNote = 36;


/** An engine with a real bank, history and transport, driven block by block the way the processor
    drives it. The transport's position follows the rendered samples from the last locate(). Every
    start and stop the engine carries out is logged at its absolute sample. */
struct EngineRig
{
    // The history is sized before prepare() receives it. The buffers hold blockSize samples, which
    // makes blockSize the largest count runBlock() may be given.
    explicit EngineRig (double sampleRateToUse = kRate, int blockSizeToUse = kBlock)
        : sampleRate (sampleRateToUse), blockSize (blockSizeToUse)
    {
        transport.setSampleRate (sampleRate);
        history.resize (kChannels, (int) (EngineVoice::kCaptureSeconds * sampleRate));
        engine.prepare (sampleRate, blockSize, kChannels, history);
        output.setSize (kChannels, blockSize);
        dry.setSize (kChannels, blockSize);
    }

    void setValue (int pad, int index, float value)
    {
        bank.slots[(size_t) pad][(size_t) index].store (value);
    }

    // Sets the beat at which the next block begins, so call it between blocks. After locate (0.1)
    // at sample 0, the second block begins at beat 0.1 + 512 / 24000, about 0.1213.
    void locate (double beat)
    {
        anchorBeat = beat;
        anchorSample = samplesDone;
    }

    // 60 / 120 * 48000 gives 24000 and 40 BPM gives 72000. The position is computed from the
    // anchor with the current tempo, so changing bpm after some blocks makes the beat jump unless
    // locate() is called again.
    double samplesPerBeat() const { return 60.0 / bpm * sampleRate; }

    // The sample is absolute, not an offset in a block, and must not lie before samplesDone: a
    // message for a sample already rendered is not delivered.
    void note (juce::int64 sample, int noteNumber, int velocity, int channel = 1)
    {
        scheduled.push_back ({ sample, juce::MidiMessage::noteOn (channel, noteNumber, (juce::uint8) velocity) });
    }

    void noteOff (juce::int64 sample, int noteNumber)
    {
        scheduled.push_back ({ sample, juce::MidiMessage::noteOff (1, noteNumber) });
    }

    // Renders one block in the order the engine depends on: transport, MIDI, input, history, then
    // process(). A count of 0 is allowed, but then no scheduled message falls in the block.
    void runBlock (int numSamples)
    {
        // The beat keeps advancing with the rendered samples even while playing is false; the flag
        // alone tells the engine that the transport is stopped.
        transport.updateFromHost (bpm, anchorBeat + (double) (samplesDone - anchorSample) / samplesPerBeat(), playing, 4, 4);

        // The window is half open, so a message lands in exactly one block although the list is
        // never trimmed. A message at sample 5000 goes into the block that starts at 4608, at
        // offset 392.
        for (const auto& event : scheduled)
            if (event.sample >= samplesDone && event.sample < samplesDone + numSamples)
                midi.addEvent (event.message, (int) (event.sample - samplesDone));

        for (int c = 0; c < kChannels; ++c)
        {
            // The engine writes into output, so it is refilled for each block; otherwise the last
            // block's result would become the next input.
            juce::FloatVectorOperations::fill (output.getWritePointer (c), kInput, numSamples);
            juce::FloatVectorOperations::fill (dry.getWritePointer (c), kInput, numSamples);
        }

        // Pushed before process(), so that the history already holds this block's input when a
        // gesture starts in it.
        history.push (dry.getArrayOfReadPointers(), kChannels, numSamples);
        engine.process (output.getArrayOfWritePointers(), dry.getArrayOfReadPointers(), kChannels, numSamples, midi,
                        transport, bank, context);
        // Cleared after processing and not before it, which lets a test put events straight into
        // midi ahead of runBlock().
        midi.clear();

        const auto& log = engine.getLastBlockLog();
        // The counts include all logged starts and stops, while the vectors below get at most one
        // entry per block. Two starts in one block give a startCount of 2 and one entry in starts.
        startCount += log.starts;
        stopCount += log.stops;

        if (log.starts > 0)
            starts.push_back (samplesDone + log.lastStartOffset);

        if (log.stops > 0)
            stops.push_back (samplesDone + log.lastStopOffset);

        // Advanced last, because the message window and the log's offsets are both relative to the
        // block's first sample.
        samplesDone += numSamples;
    }

    void runBlock() { runBlock (blockSize); }

    /** Runs whole blocks until at least `sample` samples have been rendered. */
    void runUntil (juce::int64 sample)
    {
        // Stops at the first block boundary at or after the target, so up to one block less a
        // sample more may be rendered: runUntil (32000) ends at 32256.
        while (samplesDone < sample)
            runBlock();
    }

    struct ScheduledMessage
    {
        juce::int64 sample;
        juce::MidiMessage message;
    };

    double sampleRate;
    int blockSize;
    double bpm = 120.0;
    bool playing = false;
    double anchorBeat = 0.0;
    juce::int64 anchorSample = 0;

    // Members are built in the order of their declaration, so holder has to stay ahead of bank,
    // which is constructed from its parameters.
    ParameterStateHost holder;
    GestureBank bank { holder.parameters };
    // Handed to the engine in prepare(). Being declared before the engine, it is also destroyed
    // after it.
    InputHistory history;
    TransportState transport;
    GestureEngine engine;
    EngineBlockContext context;
    juce::AudioBuffer<float> output, dry;
    juce::MidiBuffer midi;
    std::vector<ScheduledMessage> scheduled;

    juce::int64 samplesDone = 0;
    int startCount = 0;
    int stopCount = 0;
    std::vector<juce::int64> starts; // absolute sample of the last start of each block with starts
    std::vector<juce::int64> stops;
};

using Samples = std::vector<juce::int64>;
} // namespace

//==============================================================================
TEST (GuiTriggerRing, HoldsAtMost63EventsInOrderAcrossTheWrap)
{
    // Starting at index 40, the 63 pushes below have to pass the end of the storage, so order is
    // checked on both sides of the wrap.
    GuiTriggerRing ring;
    GuiTriggerRing::Entry entry;

    // Move both indices away from 0, so that the full ring wraps around its end.
    for (int i = 0; i < 40; ++i)
    {
        ASSERT_TRUE (ring.push (i, true));
        ASSERT_TRUE (ring.pop (entry));
    }

    // The ring takes one event less than kSize. Marking every third event as pressed gives a
    // pattern in which a flag paired with the wrong event is noticed.
    for (int i = 0; i < GuiTriggerRing::kSize - 1; ++i)
        EXPECT_TRUE (ring.push (i, i % 3 == 0)) << i;

    // A push into the full ring is refused and must leave the waiting events alone: the pops below
    // find 0 to 62 and no 99.
    EXPECT_FALSE (ring.push (99, true));

    for (int i = 0; i < GuiTriggerRing::kSize - 1; ++i)
    {
        ASSERT_TRUE (ring.pop (entry));
        EXPECT_EQ (entry.gesture, i);
        EXPECT_EQ (entry.pressed, i % 3 == 0);
    }

    EXPECT_FALSE (ring.pop (entry));
}

TEST (GuiTriggerRing, DeliversEveryEventInOrderBetweenTwoThreads)
{
    // Being constexpr, it can be read inside the lambda without a capture.
    constexpr int kEvents = 20000;
    GuiTriggerRing ring;

    std::thread producer ([&ring]
                          {
                              // The index moves on only after a successful push, so a full ring
                              // delays the producer and skips no event.
                              for (int i = 0; i < kEvents; ++i)
                                  while (! ring.push (i, (i & 1) != 0))
                                      std::this_thread::yield();
                          });

    int expected = 0;
    auto inOrder = true;
    GuiTriggerRing::Entry entry;

    while (expected < kEvents)
    {
        if (ring.pop (entry))
        {
            // Collected in one flag and checked once at the end, instead of making 40000 separate
            // expectations.
            inOrder = inOrder && entry.gesture == expected && entry.pressed == ((expected & 1) != 0);
            ++expected;
        }
        else
        {
            std::this_thread::yield();
        }
    }

    // Joined before the last checks, so that no push can still be under way when the ring is
    // expected to be empty.
    producer.join();
    EXPECT_TRUE (inOrder);
    EXPECT_FALSE (ring.pop (entry));
}

//==============================================================================
TEST (GestureEngineTables, LengthsAndGridsInBeats)
{
    TransportState common;
    TransportState sixEight;
    // Six eighths are three quarter-note beats, so a bar is 3.0 beats here against 4.0 in the
    // default transport.
    sixEight.updateFromHost (120.0, 0.0, true, 6, 8);

    struct Case
    {
        // The same index means different things to the two functions: index 2 is a length of one
        // beat but a grid of a quarter beat. Rows 9 and -3 check that an index out of range acts
        // like the nearest valid one, 7 and 0.
        int index;
        // A length of -1 means the gesture has no fixed end, and a grid of 0 means that starts are
        // not quantised.
        double length44, length68, grid44, grid68;
    };

    const Case cases[] = {
        { 0, 0.25, 0.25, 0.0, 0.0 }, { 1, 0.5, 0.5, 0.125, 0.125 }, { 2, 1.0, 1.0, 0.25, 0.25 },
        { 3, 2.0, 2.0, 0.5, 0.5 },   { 4, 4.0, 3.0, 1.0, 1.0 },     { 5, 8.0, 6.0, 2.0, 2.0 },
        { 6, 16.0, 12.0, 4.0, 3.0 }, { 7, -1.0, -1.0, 4.0, 3.0 },   { 9, -1.0, -1.0, 4.0, 3.0 },
        { -3, 0.25, 0.25, 0.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_DOUBLE_EQ (GestureEngine::gestureLengthBeats (c.index, common), c.length44) << c.index;
        EXPECT_DOUBLE_EQ (GestureEngine::gestureLengthBeats (c.index, sixEight), c.length68) << c.index;
        EXPECT_DOUBLE_EQ (GestureEngine::quantizeGridBeats (c.index, common), c.grid44) << c.index;
        EXPECT_DOUBLE_EQ (GestureEngine::quantizeGridBeats (c.index, sixEight), c.grid68) << c.index;
    }
}

//==============================================================================
TEST (GestureEngineStart, LandsOnTheGridWhilePlayingElseAtThePress)
{
    // The wait is the distance to the next line in samples: from beat 0.1 to 0.25 is 0.15 * 24000
    // = 3600, and from beat 1 to 4 it is 72000. The tolerance after a line is a millionth of the
    // grid, here 0.25e-6 beats, so 0.2e-6 still counts as on the line while 0.5e-6 waits a whole
    // grid step of 6000 samples.
    struct Case
    {
        const char* name;
        int quantize;
        bool playing;
        double startBeat;
        int pressOffset; // MIDI note-on in the first block; -1 presses through the ring
        juce::int64 expectedStart;
    };

    // 120 BPM at 48 kHz: 24000 samples per beat.
    const Case cases[] = {
        { "1/16 from beat 0.1 waits for beat 0.25", 2, true, 0.1, -1, 3600 },
        { "a MIDI press waits for the same line", 2, true, 0.1, 300, 3600 },
        { "a press on a grid line starts at once", 2, true, 0.25, -1, 0 },
        { "a hair after the line counts as on it", 2, true, 0.25 + 0.2e-6, -1, 0 },
        { "a little more waits for the next line", 2, true, 0.25 + 0.5e-6, -1, 6000 },
        { "a 1 bar grid from beat 1 waits for beat 4", 6, true, 1.0, -1, 72000 },
        { "quantise on but stopped starts at the press", 2, false, 0.1, 300, 300 },
        { "quantise off while playing starts at the press", 0, true, 0.1, 300, 300 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineRig rig;
        rig.context.quantize = c.quantize;
        // Without a release a held gesture has no end, so it is still active when the state is
        // checked after the run.
        rig.context.gestureLength = GestureEngine::kHoldLengthIndex;
        rig.playing = c.playing;
        rig.locate (c.startBeat);

        // A ring event carries no sample position and counts as offset 0 of the next block; a MIDI
        // press keeps its own offset.
        if (c.pressOffset < 0)
            rig.engine.pushGuiTrigger (4, true);
        else
            rig.note (c.pressOffset, kFirstPadNote + 4, 100);

        rig.runBlock();

        // A start beyond the first block must leave the gesture waiting after that block, both in
        // the engine's own state and in the published values.
        if (c.expectedStart >= kBlock)
        {
            EXPECT_EQ (rig.engine.getPendingGesture(), 4);
            EXPECT_EQ (rig.engine.publishedPendingGesture.load(), 4);
            EXPECT_EQ (rig.engine.getActiveGesture(), -1);
        }

        // Four more blocks follow the expected start, so that a second, unwanted start would also
        // be logged.
        rig.runUntil (c.expectedStart + 4 * kBlock);

        EXPECT_EQ (rig.starts, Samples ({ c.expectedStart }));
        EXPECT_EQ (rig.engine.getActiveGesture(), 4);
        EXPECT_EQ (rig.engine.getPendingGesture(), -1);
        EXPECT_EQ (rig.engine.publishedActiveGesture.load(), 4);
        EXPECT_EQ (rig.engine.publishedPendingGesture.load(), -1);
    }
}

TEST (GestureEngineStart, OutputFadesInFromTheStartSampleAndOutFromTheEnd)
{
    // Stutter off and every module off: the voice is the live input through its level ramp, so
    // with a constant input the output leaves the input's value only while the level moves.
    EngineRig rig;
    rig.setValue (0, gv::stutterOn, 0.0f);
    rig.context.quantize = 2;
    rig.context.gestureLength = 2; // "1/4": 24000 samples
    rig.playing = true;
    // From beat 0.1 on a quarter-beat grid the start falls at sample 3600, as in the test above.
    rig.locate (0.1);
    rig.engine.pushGuiTrigger (0, true);

    std::vector<float> rendered;

    // The end at 27600 plus a fade of 384 samples is 27984, so 32000 samples include the whole
    // fade-out.
    while (rig.samplesDone < 32000)
    {
        rig.runBlock();
        rendered.insert (rendered.end(), rig.output.getReadPointer (0), rig.output.getReadPointer (0) + kBlock);
    }

    // The small threshold keeps rounding in the level multiplication from counting as movement.
    const auto moved = [&] (size_t i) { return std::abs (rendered[i] - kInput) > 1.0e-5f; };
    size_t firstMoved = 0;

    while (firstMoved < rendered.size() && ! moved (firstMoved))
        ++firstMoved;

    // The first sample of the fade must already differ from the input, which pins the ramp's
    // beginning to the exact start sample.
    EXPECT_EQ (firstMoved, 3600u);

    // Fade-in of 8 ms (384 samples), then the plateau until the end at 3600 + 24000.
    size_t plateauMoves = 0;

    // Sixteen samples of margin follow the 384 of the fade-in, so its last steps are not counted.
    for (size_t i = 3600 + 400; i < 27600; ++i)
        plateauMoves += moved (i) ? 1u : 0u;

    EXPECT_EQ (plateauMoves, 0u);
    EXPECT_TRUE (moved (27600));
    EXPECT_EQ (rig.stops, Samples ({ 27600 }));
}

// There is room for one waiting gesture. From beat 0.5 a one-beat grid gives the line at 12000
// samples, and the press of pad 5 at offset 100 takes the place of pad 2.
TEST (GestureEngineStart, TwoQuantisedPressesInOneBlockStartOnlyTheLater)
{
    EngineRig rig;
    rig.context.quantize = 4;
    rig.playing = true;
    rig.locate (0.5);
    rig.engine.pushGuiTrigger (2, true);
    rig.note (100, kFirstPadNote + 5, 90);

    rig.runUntil (12000 + 2 * kBlock);

    EXPECT_EQ (rig.startCount, 1);
    EXPECT_EQ (rig.starts, Samples ({ 12000 }));
    EXPECT_EQ (rig.engine.getActiveGesture(), 5);
}

TEST (GestureEngineStart, ActionsRunInSampleOrderWhateverStepMadeThem)
{
    // A press waits for the grid; the transport then stops, so the waiting gesture starts at 0
    // while a MIDI press of the same block, made first, starts at 400.
    EngineRig rig;
    rig.context.quantize = 6;
    rig.playing = true;
    rig.locate (0.5);
    rig.engine.pushGuiTrigger (3, true);
    rig.runBlock();
    ASSERT_EQ (rig.engine.getPendingGesture(), 3);

    rig.playing = false;
    rig.note (rig.samplesDone + 400, kFirstPadNote + 5, 100);
    rig.runBlock();

    // Both starts are carried out. The last one logged is at 400 and pad 5 stays active, which
    // holds only if the actions are ordered by sample and not by the step that created them.
    EXPECT_EQ (rig.startCount, 2);
    EXPECT_EQ (rig.engine.getLastBlockLog().lastStartOffset, 400);
    EXPECT_EQ (rig.engine.getActiveGesture(), 5);
}

TEST (GestureEngineStart, EveryStartMovesToTheOtherVoice)
{
    EngineRig rig;
    // 50 ms are 2400 samples at 48 kHz, so one block of 512 ends in the middle of the fade and
    // both voices can be observed.
    rig.setValue (7, gv::stutterSmoothing, 50.0f); // a fade longer than a block
    std::vector<int> voicesUsed;

    for (int press = 0; press < 3; ++press)
    {
        rig.engine.pushGuiTrigger (7, true); // the same pad again and again
        rig.runBlock();
        const auto current = (size_t) rig.engine.currentVoice.load();
        voicesUsed.push_back ((int) current);
        EXPECT_FLOAT_EQ (rig.engine.voices[current].getTargetLevel(), 1.0f);
        EXPECT_FLOAT_EQ (rig.engine.voices[1 - current].getTargetLevel(), 0.0f);
        // At the first press the other voice has not played yet and is silent; from the second on
        // it is still fading out.
        EXPECT_EQ (rig.engine.voices[1 - current].isSounding(), press > 0); // fading out: the crossfade

        // At least 3000 samples exceed the 2400 of the fade, so the next press begins with one
        // voice at full level and the other silent.
        rig.runUntil (rig.samplesDone + 3000); // up to full level before the next press
    }

    // The current voice is 0 before the first start, so the first gesture goes to voice 1.
    EXPECT_EQ (voicesUsed, std::vector<int> ({ 1, 0, 1 }));
    EXPECT_EQ (rig.engine.getActiveGesture(), 7);
}

//==============================================================================
TEST (GestureEngineEnd, LengthsHoldAndLatch)
{
    // Fixed lengths count from the start sample, not from a block or beat: 100 + 24000 = 24100 for
    // 1/4 and 100 + 96000 = 96100 for a bar. A release matters just for Hold, where 10290 lies at
    // offset 50 of its block and the stop keeps that offset.
    struct Case
    {
        const char* name;
        int length;
        bool latch;
        bool playing;
        juce::int64 release; // absolute sample of the note-off, -1 none
        juce::int64 expectedEnd; // -1: still playing at the end of the run
    };

    // The pad is pressed at sample 100 with quantise off; 24000 samples per beat.
    const Case cases[] = {
        { "1/4 ends 24000 samples after its start", 2, false, false, -1, 24100 },
        { "1/4 ignores a release", 2, false, false, 5000, 24100 },
        { "1/16 ends 6000 samples after its start", 0, false, true, -1, 6100 },
        { "1 Bar ends a bar after its start", 4, false, true, -1, 96100 },
        { "Hold plays until its release", 7, false, false, 10290, 10290 },
        { "Hold plays on without a release", 7, false, false, -1, -1 },
        { "Latch while stopped ends at the release", 7, true, false, 15400, 15400 },
        // The release's block starts at 15360 (beat 0.64): next bar line 80640 later, plus the offset 40.
        { "Latch while playing ends at the next bar plus the release's offset", 7, true, true, 15400, 96040 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineRig rig;
        rig.context.gestureLength = c.length;
        rig.context.latch = c.latch;
        rig.playing = c.playing;
        rig.note (100, kFirstPadNote, 100);

        if (c.release >= 0)
            rig.noteOff (c.release, kFirstPadNote);

        // Runs past the latest expected end, 96100, so that a gesture still active here really has
        // no end of its own.
        rig.runUntil (120000);

        EXPECT_EQ (rig.starts, Samples ({ 100 }));
        EXPECT_EQ (rig.stops, c.expectedEnd < 0 ? Samples() : Samples ({ c.expectedEnd }));
        EXPECT_EQ (rig.engine.getActiveGesture(), c.expectedEnd < 0 ? 0 : -1);
    }
}

// A press and its release in one block have to be handled as two actions, start before stop, even
// when both have offset 0.
TEST (GestureEngineEnd, HoldReleaseInThePressBlockStopsTheGesture)
{
    struct Case
    {
        const char* name;
        int quantize;
        bool playing;
        bool latch;
        double startBeat;
        int on, off; // offsets in the first block; -1 presses and releases through the ring
        juce::int64 expectedStart, expectedEnd;
    };

    // With the transport stopped neither quantise nor latch delays anything, so those rows start
    // and stop at the offsets of the messages.
    const Case cases[] = {
        { "quantise off, stopped", 0, false, false, 0.0, 100, 300, 100, 300 },
        { "quantise on, stopped", 3, false, false, 0.0, 100, 300, 100, 300 },
        { "quantise off, playing", 0, true, false, 0.0, 100, 300, 100, 300 },
        { "latch with the transport stopped", 0, false, true, 0.0, 100, 300, 100, 300 },
        { "press and release through the ring", 0, false, false, 0.0, -1, -1, 0, 0 },
        // Block at beat 0.5: the next bar line is 3.5 beats (84000 samples) away, plus the offset.
        { "latched, playing", 0, true, true, 0.5, 100, 300, 100, 84300 },
        { "latched through the ring", 0, true, true, 0.5, -1, -1, 0, 84000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineRig rig;
        rig.context.quantize = c.quantize;
        rig.context.latch = c.latch;
        rig.context.gestureLength = GestureEngine::kHoldLengthIndex;
        rig.playing = c.playing;
        rig.locate (c.startBeat);

        if (c.on < 0)
        {
            // Both events get offset 0, so their order in the ring is all that places the release
            // after the press.
            rig.engine.pushGuiTrigger (2, true);
            rig.engine.pushGuiTrigger (2, false);
        }
        else
        {
            rig.note (c.on, kFirstPadNote + 2, 100);
            rig.noteOff (c.off, kFirstPadNote + 2);
        }

        rig.runBlock();

        if (c.expectedEnd >= kBlock)
        {
            EXPECT_EQ (rig.engine.getActiveGesture(), 2);
            // The countdown is measured from the start of the next block: a stop at 84300 leaves
            // 84300 - 512 = 83788 after the first one.
            EXPECT_EQ (rig.engine.getStopCountdown(), c.expectedEnd - kBlock);
        }

        rig.runUntil (100000);

        EXPECT_EQ (rig.starts, Samples ({ c.expectedStart }));
        EXPECT_EQ (rig.stops, Samples ({ c.expectedEnd }));
        EXPECT_EQ (rig.engine.getActiveGesture(), -1);
        // Neither voice may be left rising or holding: a start and stop in one block must end with
        // both targets at 0.
        EXPECT_FLOAT_EQ (rig.engine.voices[0].getTargetLevel() + rig.engine.voices[1].getTargetLevel(), 0.0f);
    }
}

// A release acts only if it names the gesture that is playing. Otherwise, letting go of an old pad
// would cut off its successor.
TEST (GestureEngineEnd, ReleaseOfAReplacedGestureLeavesTheNewOnePlaying)
{
    EngineRig rig;
    rig.context.gestureLength = GestureEngine::kHoldLengthIndex;
    rig.engine.pushGuiTrigger (1, true);
    rig.runBlock();

    // Pad 2 is pressed while pad 1 is held, then pad 1 is let go, all within one block.
    rig.engine.pushGuiTrigger (2, true);
    rig.engine.pushGuiTrigger (1, false);
    rig.runBlock();

    EXPECT_EQ (rig.engine.getActiveGesture(), 2);
    EXPECT_EQ (rig.stopCount, 0);

    rig.engine.pushGuiTrigger (2, false);
    rig.runBlock();

    EXPECT_EQ (rig.engine.getActiveGesture(), -1);
    // The release is queued after two blocks and takes effect at offset 0 of the third, sample
    // 1024.
    EXPECT_EQ (rig.stops, Samples ({ 2 * kBlock }));
}

// A held gesture let go before its grid line must not start later, since no further release would
// come to end it. The release has to name the waiting pad; pad 4's release leaves pad 3 waiting.
TEST (GestureEngineEnd, HoldReleaseWhileWaitingCancelsTheStart)
{
    struct Case
    {
        const char* name;
        int releaseBlock;
        int releasedPad;
        juce::int64 expectedStart; // -1: never starts
    };

    // 1 bar grid from beat 0.5: the next line is 84000 samples away.
    const Case cases[] = {
        { "release in a later block", 1, 3, -1 },
        { "release in the press's block", 0, 3, -1 },
        { "release of another pad", 1, 4, 84000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineRig rig;
        rig.context.quantize = 6;
        rig.context.gestureLength = GestureEngine::kHoldLengthIndex;
        rig.playing = true;
        rig.locate (0.5);
        rig.engine.pushGuiTrigger (3, true);

        for (int block = 0; block < 3; ++block)
        {
            // In block 0 the release is queued behind the press and both reach the engine in the
            // same process() call.
            if (block == c.releaseBlock)
                rig.engine.pushGuiTrigger (c.releasedPad, false);

            rig.runBlock();
        }

        // Three blocks are 1536 samples, well short of the line at 84000, so a gesture that was
        // not cancelled is still waiting here.
        EXPECT_EQ (rig.engine.getPendingGesture(), c.expectedStart < 0 ? -1 : 3);
        EXPECT_EQ (rig.engine.publishedPendingGesture.load(), c.expectedStart < 0 ? -1 : 3);

        rig.runUntil (100000);
        EXPECT_EQ (rig.starts, c.expectedStart < 0 ? Samples() : Samples ({ c.expectedStart }));
    }
}

//==============================================================================
TEST (GestureEngineAuto, RestartsTheSelectedGestureOnEveryLength)
{
    // In this mode the gesture length doubles as the distance between restarts, counted on the
    // transport's beats. Hold has no such distance and a stopped transport meets no lines, so both
    // give no start.
    struct Case
    {
        const char* name;
        int length;
        bool playing;
        // Chosen to end before the next line: 190000 rounds up to 190464, below 192000, and 45000
        // to 45056, below 48000.
        juce::int64 runFor;
        Samples expectedStarts;
    };

    const Case cases[] = {
        { "1/2 every 2 beats", 3, true, 190000, { 0, 48000, 96000, 144000 } },
        { "1/16 every quarter beat", 0, true, 45000, { 0, 6000, 12000, 18000, 24000, 30000, 36000, 42000 } },
        { "1 Bar", 4, true, 190000, { 0, 96000 } },
        { "Hold does nothing", 7, true, 190000, {} },
        { "stopped does nothing", 3, false, 190000, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineRig rig;
        rig.bank.selectedGesture.store (6);
        rig.context.triggerMode = 1;
        rig.context.gestureLength = c.length;
        rig.playing = c.playing;

        std::vector<int> voiceAfterStart;

        while (rig.samplesDone < c.runFor)
        {
            rig.runBlock();

            // The closest starts are 6000 samples apart, more than a block, so a block has at most
            // one and voiceAfterStart gets one entry per start.
            if (rig.engine.getLastBlockLog().starts > 0)
            {
                const auto current = (size_t) rig.engine.currentVoice.load();
                voiceAfterStart.push_back ((int) current);
                EXPECT_EQ (rig.engine.getActiveGesture(), 6);
                EXPECT_FLOAT_EQ (rig.engine.voices[current].getTargetLevel(), 1.0f);
                EXPECT_FLOAT_EQ (rig.engine.voices[1 - current].getTargetLevel(), 0.0f);
            }
        }

        EXPECT_EQ (rig.starts, c.expectedStarts);

        // Each restart must swap voices, beginning with voice 1, so that the old pass can fade out
        // under the new one.
        for (size_t i = 0; i < voiceAfterStart.size(); ++i)
            EXPECT_EQ (voiceAfterStart[i], i % 2 == 0 ? 1 : 0) << i;
    }
}

TEST (GestureEngineAuto, LongGridLineAtABlockEndStartsOnce)
{
    // "4 Bars" at 40 BPM is 16 beats of 72000 (at 96 kHz 144000) samples: the grid tolerance is
    // 1.15 (2.3) samples wide, so a line started d samples before a block's end is seen "on the
    // line" again at the start of the next block.
    struct Case
    {
        double sampleRate;
        int samplesBeforeEnd;
    };

    // Each distance lies inside its rate's tolerance: 1 < 1.15 at 48 kHz, and 1 and 2 < 2.3 at 96
    // kHz. Two samples at 48 kHz would be outside it and test nothing.
    const Case cases[] = { { 48000.0, 1 }, { 96000.0, 1 }, { 96000.0, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, " << c.samplesBeforeEnd << " before the end");
        EngineRig rig (c.sampleRate);
        rig.bpm = 40.0;
        rig.playing = true;
        rig.context.triggerMode = 1;
        rig.context.gestureLength = 6;

        const auto lineAt = kBlock - c.samplesBeforeEnd;
        // Places beat 16 at offset lineAt of the first block. With 72000 samples per beat and an
        // offset of 511, the block begins at about beat 15.9929 and the next one a single sample
        // past the line.
        rig.locate (16.0 - lineAt / rig.samplesPerBeat());
        rig.runBlock();
        rig.runBlock();
        rig.runBlock();

        EXPECT_EQ (rig.starts, Samples ({ lineAt }));
        // starts keeps one entry per block, so the count is needed to rule out a second start
        // within the same block.
        EXPECT_EQ (rig.startCount, 1);
    }
}

// Whatever keeps a line from starting twice must not outlast a jump back of the transport, or a
// loop would play its gesture on the first pass alone.
TEST (GestureEngineAuto, LoopedTransportStartsTheSameLineAgain)
{
    EngineRig rig;
    rig.bpm = 40.0;
    rig.playing = true;
    rig.context.triggerMode = 1;
    rig.context.gestureLength = 6;

    const auto beforeLine = 16.0 - (kBlock - 1) / rig.samplesPerBeat();
    rig.locate (beforeLine);
    rig.runBlock();
    // This block begins one sample after the line, inside the tolerance, and must add no start
    // before the jump back.
    rig.runBlock();

    // The host loops back to the same spot: the line comes round again and starts again.
    rig.locate (beforeLine);
    rig.runBlock();

    // The third block begins at 1024, and the line is again at its offset 511, which gives 1535.
    EXPECT_EQ (rig.starts, Samples ({ kBlock - 1, 3 * kBlock - 1 }));
}

//==============================================================================
TEST (GestureEngineStopRequest, StopsOrCancelsOnlyWhatItNames)
{
    struct Case
    {
        // A pad number names one gesture, playing or waiting, and -1 names both. Pad 7 is neither,
        // and -2 must change nothing.
        int request;
        int expectedActive, expectedPending;
    };

    // Pad 1 plays, pad 2 waits for the next bar line.
    const Case cases[] = { { -1, -1, -1 }, { 1, -1, 2 }, { 2, 1, -1 }, { 7, 1, 2 }, { -2, 1, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.request);
        EngineRig rig;
        rig.context.quantize = 6;
        rig.context.gestureLength = GestureEngine::kHoldLengthIndex;
        rig.playing = true;
        // The rig begins at beat 0, which is a bar line, so pad 1 starts at once. A block later
        // the line has passed and pad 2 has to wait.
        rig.engine.pushGuiTrigger (1, true);
        rig.runBlock();
        rig.engine.pushGuiTrigger (2, true);
        rig.runBlock();
        ASSERT_EQ (rig.engine.getActiveGesture(), 1);
        ASSERT_EQ (rig.engine.getPendingGesture(), 2);

        rig.engine.requestStop (c.request);
        rig.runBlock();

        EXPECT_EQ (rig.engine.getActiveGesture(), c.expectedActive);
        EXPECT_EQ (rig.engine.getPendingGesture(), c.expectedPending);
        EXPECT_EQ (rig.engine.publishedActiveGesture.load(), c.expectedActive);
        EXPECT_EQ (rig.engine.publishedPendingGesture.load(), c.expectedPending);
        // The request is used up by the block even when it matched nothing, as with pad 7; left in
        // place it could stop a later gesture.
        EXPECT_EQ (rig.engine.stopRequest.load(), GestureEngine::kNoStopRequest);

        const auto current = (size_t) rig.engine.currentVoice.load();
        EXPECT_FLOAT_EQ (rig.engine.voices[current].getTargetLevel(), c.expectedActive < 0 ? 0.0f : 1.0f);
    }
}

TEST (GestureEngineStopRequest, PublishedGestureClearsAtOnceWhileTheVoiceFadesOut)
{
    EngineRig rig;
    rig.setValue (0, gv::stutterSmoothing, 50.0f); // fades over 2400 samples
    rig.engine.pushGuiTrigger (0, true);
    // Ten blocks are 5120 samples, more than the 2400 of the fade-in, so the stop begins from full
    // level.
    rig.runUntil (10 * kBlock);
    ASSERT_EQ (rig.engine.publishedActiveGesture.load(), 0);
    ASSERT_TRUE (rig.engine.anyVoiceSounding.load());

    rig.engine.requestStop (-1);
    std::vector<bool> sounding;

    // The gesture is reported as gone from the first block on, while the sounding flag follows the
    // audio; the two must not be treated as one state.
    for (int block = 0; block < 6; ++block)
    {
        rig.runBlock();
        EXPECT_EQ (rig.engine.publishedActiveGesture.load(), -1);
        sounding.push_back (rig.engine.anyVoiceSounding.load());
    }

    // 2400 samples of fade: still sounding after 4 blocks (2048 samples), silent after 5.
    EXPECT_EQ (sounding, std::vector<bool> ({ true, true, true, true, false, false }));
}

//==============================================================================
TEST (GestureEngineMidi, NotesReachTheirPads)
{
    constexpr std::array<int, kNumPads> shiftedTable { 60, 61, 62, 63, 64, 65, 66, 67,
                                                       68, 69, 70, 71, 72, 73, 74, 75 };
    // Pad 0 has a note of its own, so the first match for note 40 is pad 1, which tells the first
    // match apart from simply choosing pad 0.
    constexpr std::array<int, kNumPads> repeatedTable { 50, 40, 40, 40, 40, 40, 40, 40,
                                                        40, 40, 40, 40, 40, 40, 40, 40 };
    struct Case
    {
        const char* name;
        // A null table selects the built-in mapping, pad = note - 36 for notes 36 to 51. A table
        // replaces that mapping completely, so note 36 means nothing unless the table contains it.
        const int* table;
        int note, velocity, channel, position;
        // An offset of -1 is what the log reports for a block without a start.
        int expectedPad, expectedOffset; // -1: nothing starts
    };

    const Case cases[] = {
        { "note 36 without a table presses pad 0", nullptr, 36, 100, 1, 0, 0, 0 },
        { "note 51 without a table presses pad 15", nullptr, 51, 100, 1, 20, 15, 20 },
        { "note 35 without a table is no pad", nullptr, 35, 100, 1, 0, -1, -1 },
        { "note 52 without a table is no pad", nullptr, 52, 100, 1, 0, -1, -1 },
        { "note 36 with a table without it is ignored", shiftedTable.data(), 36, 100, 1, 0, -1, -1 },
        { "a table's note presses its pad", shiftedTable.data(), 63, 100, 1, 0, 3, 0 },
        { "the first pad with the note wins", repeatedTable.data(), 40, 100, 1, 0, 1, 0 },
        { "any MIDI channel", nullptr, 40, 100, 10, 7, 4, 7 },
        { "a note-on at 10000 in a 512 block counts at 511", nullptr, 36, 100, 1, 10000, 0, 511 },
        { "a note-on with velocity 0 is no press", nullptr, 36, 0, 1, 0, -1, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineRig rig;
        rig.context.padNotes = c.table;

        // Placed in the block directly, so that a position beyond the block can be given.
        rig.midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);
        // The controller message ahead of the note must be passed over without ending the search
        // for presses. A position past the block is limited to its last sample, 511.
        rig.midi.addEvent (juce::MidiMessage::noteOn (c.channel, c.note, (juce::uint8) c.velocity), c.position);
        rig.runBlock();

        EXPECT_EQ (rig.engine.getActiveGesture(), c.expectedPad);
        EXPECT_EQ (rig.startCount, c.expectedPad < 0 ? 0 : 1);
        EXPECT_EQ (rig.engine.getLastBlockLog().lastStartOffset, c.expectedOffset);
    }
}

// MIDI data bytes go up to 0x7f. The first message has a velocity above that and the second a note
// of 0xa4, which would become 36, a valid pad, if its top bit were dropped. Raw bytes are used
// because they enter the buffer as given.
TEST (GestureEngineMidi, NoteMessagesWithBadDataBytesAreNoPress)
{
    for (const auto bytes : { std::array<juce::uint8, 3> { 0x90, 36, 0xff }, std::array<juce::uint8, 3> { 0x90, 0xa4, 100 } })
    {
        EngineRig rig;
        rig.midi.addEvent (bytes.data(), (int) bytes.size(), 0);
        rig.runBlock();

        EXPECT_EQ (rig.startCount, 0);
        EXPECT_EQ (rig.engine.getActiveGesture(), -1);
    }
}

// MIDI lets a note-on with velocity 0 stand for a note-off, so both must end a held gesture at
// their own sample, here offset 464 of the fourth block.
TEST (GestureEngineMidi, NoteOffAndSilentNoteOnReleaseAHeldPad)
{
    for (const auto silentNoteOn : { false, true })
    {
        SCOPED_TRACE (silentNoteOn ? "note-on with velocity 0" : "note-off");
        EngineRig rig;
        rig.context.gestureLength = GestureEngine::kHoldLengthIndex;
        rig.note (10, kFirstPadNote + 9, 100);

        if (silentNoteOn)
            rig.note (2000, kFirstPadNote + 9, 0);
        else
            rig.noteOff (2000, kFirstPadNote + 9);

        rig.runUntil (5000);
        EXPECT_EQ (rig.starts, Samples ({ 10 }));
        EXPECT_EQ (rig.stops, Samples ({ 2000 }));
    }
}

// All 40 presses fit in the ring, so the limit tested here is the number of events handled in one
// block.
TEST (GestureEngineEvents, FortyQueuedPressesUseThirtyTwo)
{
    EngineRig rig;

    for (int i = 0; i < 40; ++i)
        rig.engine.pushGuiTrigger (i % kNumPads, true);

    rig.runBlock();
    EXPECT_EQ (rig.startCount, GestureEngine::kMaxEvents);
    EXPECT_EQ (rig.engine.getActiveGesture(), 31 % kNumPads); // the 32nd, as equal offsets keep their order

    // The count stays at 32, so the eight presses over the limit are dropped and not carried into
    // the next block.
    rig.runBlock();
    EXPECT_EQ (rig.startCount, GestureEngine::kMaxEvents);
}

// An edge of 1 presses and -1 releases the selected pad, while 0 does nothing and so keeps a held
// gesture playing. The rig leaves the context unchanged between blocks, so the test sets the edge
// anew each time.
TEST (GestureEngineEvents, TriggerEdgePressesAndReleasesTheSelectedPad)
{
    EngineRig rig;
    rig.context.gestureLength = GestureEngine::kHoldLengthIndex;
    rig.bank.selectedGesture.store (11);

    rig.context.triggerEdge = 1;
    rig.runBlock();
    EXPECT_EQ (rig.engine.getActiveGesture(), 11);

    rig.context.triggerEdge = 0;
    rig.runBlock();
    EXPECT_EQ (rig.engine.getActiveGesture(), 11);

    rig.context.triggerEdge = -1;
    rig.runBlock();
    EXPECT_EQ (rig.engine.getActiveGesture(), -1);
    EXPECT_EQ (rig.stops, Samples ({ 2 * kBlock }));
}

//==============================================================================
TEST (GestureEngineLive, EditsReachThePlayingVoice)
{
    // The repeat macro scales the loop by 2 to the power of (50 - value) / 25: 75 gives 1/2 and 25
    // gives 2. With repeatDiv the exponent is rounded to a whole number, so 60 (-0.4) changes
    // nothing and 62.5 (-0.5) becomes -1. Without it, 60 gives 0.7579 * 12000, about 9094 samples.
    struct Case
    {
        const char* name;
        float division, repeatMacro;
        bool repeatDiv;
        int expectedLoop;
    };

    // At 120 BPM and 48 kHz: 1/8 is 12000 samples, 1/16 6000.
    const Case cases[] = {
        { "unchanged", 3.0f, 50.0f, true, 12000 },
        { "a finer division", 4.0f, 50.0f, true, 6000 },
        { "repeat 75 halves", 3.0f, 75.0f, true, 6000 },
        { "repeat 25 doubles", 3.0f, 25.0f, true, 24000 },
        { "repeat 60 rounds to no step", 3.0f, 60.0f, true, 12000 },
        { "repeat 62.5 rounds half a step away from zero", 3.0f, 62.5f, true, 6000 },
        { "repeat 60 without whole steps", 3.0f, 60.0f, false, 9094 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineRig rig;
        rig.runUntil (2 * 96000); // history for a whole bar's capture
        rig.context.repeatDiv = c.repeatDiv;
        rig.setValue (0, gv::gateOn, 1.0f);
        rig.setValue (0, gv::delayOn, 1.0f);
        rig.engine.pushGuiTrigger (0, true);
        rig.runBlock();

        // The reference stays valid for the checks below because no further start moves playback
        // to the other voice.
        auto& voice = rig.engine.voices[(size_t) rig.engine.currentVoice.load()];
        ASSERT_EQ (voice.getSlicePlayer().getLoopLength(), 12000);

        // Stored after the start, so these values can reach the voice only if the engine reads the
        // bank again in the next block.
        rig.setValue (0, gv::stutterDivision, c.division);
        rig.setValue (0, gv::macroRepeat, c.repeatMacro);
        rig.setValue (0, gv::gateDivision, 2.0f);  // 1/4
        rig.setValue (0, gv::delayDivision, 5.0f); // 1/32
        rig.setValue (0, gv::macroMovement, 100.0f);
        rig.setValue (0, gv::macroDestroy, 40.0f);
        rig.setValue (0, gv::motionAmount, 80.0f);
        rig.setValue (0, gv::filterCutoff, 3000.0f);
        rig.runBlock();

        EXPECT_EQ (voice.getSlicePlayer().getLoopLength(), c.expectedLoop);
        EXPECT_EQ (voice.gateStep, 24000);
        EXPECT_EQ (voice.delaySamples, 3000);
        // The voice holds its macros scaled, 100 as a movement of 2.0 and 40 as a destroy of 0.4,
        // while the other parameters arrive in their own units.
        EXPECT_FLOAT_EQ (voice.getMovement(), 2.0f);
        EXPECT_FLOAT_EQ (voice.getDestroy(), 0.4f);
        EXPECT_FLOAT_EQ (voice.getValue (gv::motionAmount), 80.0f);
        EXPECT_FLOAT_EQ (voice.getValue (gv::filterCutoff), 3000.0f);
    }
}

TEST (GestureEngineLive, AStoppedVoiceIsNoLongerRefreshed)
{
    EngineRig rig;
    rig.setValue (0, gv::gateOn, 1.0f);
    rig.engine.pushGuiTrigger (0, true);
    rig.runBlock();
    auto& voice = rig.engine.voices[(size_t) rig.engine.currentVoice.load()];
    ASSERT_EQ (voice.gateStep, 6000); // the default 1/16

    rig.engine.requestStop (0);
    rig.runBlock();
    // A quarter-note gate would be 24000 samples. The step staying at 6000 shows that the edit no
    // longer reaches the stopped voice.
    rig.setValue (0, gv::gateDivision, 2.0f);
    rig.runBlock();

    EXPECT_EQ (voice.gateStep, 6000);
}

//==============================================================================
TEST (GestureEngineLifecycle, ResetSilencesButKeepsTheRingAndTheRequest)
{
    EngineRig rig;
    rig.context.quantize = 6;
    rig.playing = true;
    rig.engine.pushGuiTrigger (1, true);
    rig.runBlock();
    rig.engine.pushGuiTrigger (2, true);
    rig.runBlock();
    ASSERT_EQ (rig.engine.getActiveGesture(), 1);
    ASSERT_EQ (rig.engine.getPendingGesture(), 2);

    rig.engine.pushGuiTrigger (5, true);
    // Pad 9 neither plays nor waits, so when the request is handled after the reset it cannot
    // touch the press of pad 5.
    rig.engine.requestStop (9);
    rig.engine.reset();

    EXPECT_EQ (rig.engine.getActiveGesture(), -1);
    EXPECT_EQ (rig.engine.getPendingGesture(), -1);
    // A countdown of -1 means that no stop is scheduled.
    EXPECT_EQ (rig.engine.getStopCountdown(), -1);
    EXPECT_EQ (rig.engine.currentVoice.load(), 0);
    EXPECT_EQ (rig.engine.publishedActiveGesture.load(), -1);
    EXPECT_EQ (rig.engine.publishedPendingGesture.load(), -1);
    EXPECT_FALSE (rig.engine.anyVoiceSounding.load());
    EXPECT_FALSE (rig.engine.voices[0].isSounding());
    EXPECT_FALSE (rig.engine.voices[1].isSounding());
    EXPECT_EQ (rig.engine.stopRequest.load(), 9);

    // The press queued before the reset waits for the next bar line (beat 4).
    rig.runUntil (100000);
    // starts still contains pad 1's start at sample 0 from before the reset, so the last entry is
    // the one to check.
    EXPECT_EQ (rig.starts.back(), 96000);
    EXPECT_EQ (rig.engine.getActiveGesture(), 5);
}

// Events must be handled even if there is no audio to render. The press comes through the ring
// because the rig delivers no scheduled MIDI to an empty block.
TEST (GestureEngineLifecycle, ABlockWithoutSamplesStillCarriesOutItsPresses)
{
    EngineRig rig;
    rig.engine.pushGuiTrigger (3, true);
    rig.runBlock (0);
    EXPECT_EQ (rig.engine.getActiveGesture(), 3);
    EXPECT_EQ (rig.startCount, 1);
}

//==============================================================================
TEST (GestureEngineRanges, CountsStayInRangeAtExtremeTempi)
{
    constexpr auto maxSamples = (juce::int64) TransportState::kMaxSamples;

    {
        SCOPED_TRACE ("4 Bars at a thousandth of a BPM");
        EngineRig rig;
        // One beat is then 60 / 0.001 * 48000 = 2.88e9 samples, already more than a 32-bit integer
        // holds, and the gesture lasts 16 beats.
        rig.bpm = 0.001;
        rig.context.gestureLength = 6;
        rig.setValue (0, gv::macroRepeat, 0.0f); // the largest repeat scale, 4
        rig.engine.pushGuiTrigger (0, true);
        rig.runBlock();

        const auto& voice = rig.engine.voices[(size_t) rig.engine.currentVoice.load()];
        EXPECT_EQ (voice.getLength(), maxSamples);
        // The length is limited to the maximum first; the gesture starts at offset 0, so one block
        // of it has been counted down.
        EXPECT_EQ (rig.engine.getStopCountdown(), maxSamples - kBlock);

        // The repeat length (a bar's worth times 4) is clamped, not wrapped: the loop spans the capture.
        rig.runBlock();
        EXPECT_EQ (voice.getSlicePlayer().getLoopLength(), voice.getSlicePlayer().getCaptured());
    }

    {
        SCOPED_TRACE ("a latched stop at a thousandth of a BPM");
        EngineRig rig;
        rig.bpm = 0.001;
        rig.playing = true;
        rig.locate (0.5);
        rig.context.latch = true;
        rig.context.gestureLength = GestureEngine::kHoldLengthIndex;
        rig.note (100, kFirstPadNote, 100);
        rig.noteOff (300, kFirstPadNote);
        rig.runBlock();

        EXPECT_EQ (rig.engine.getActiveGesture(), 0);
        // The distance to the bar line is limited before the release's offset of 300 is added, so
        // the countdown can go above maxSamples and its type needs room for that.
        EXPECT_EQ (rig.engine.getStopCountdown(), maxSamples + 300 - kBlock);
    }

    {
        SCOPED_TRACE ("1/16 at ten million BPM still lasts a sample");
        EngineRig rig;
        // A beat is 0.288 samples here and a sixteenth 0.072, which would round to 0. The length
        // is kept at 1 at least, so the stop comes one sample after the start.
        rig.bpm = 1.0e7;
        rig.context.gestureLength = 0;
        rig.note (100, kFirstPadNote, 100);
        rig.runBlock();

        EXPECT_EQ (rig.starts, Samples ({ 100 }));
        EXPECT_EQ (rig.stops, Samples ({ 101 }));
    }
}
