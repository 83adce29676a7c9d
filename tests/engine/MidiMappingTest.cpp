/*
 * Feeds hand-built MIDI blocks to a MidiMapping and checks what it publishes: learned notes and
 * controllers, pending parameter values, bank requests, the conflict note and the dirty flag. A
 * test usually stores a mapping or arms learnTarget, sends one or more blocks, then takes the
 * results, so state left by one block is there for the next. A two-thread test runs learns against
 * pad resets and looks for a note held by two pads. The last tests drive a whole processor, where
 * a block leaves values and requests behind and handleAsyncUpdate applies them to parameters and
 * banks.
 */
#include "engine/MidiMapping.h"
#include "engine/MidiMappingFile.h"
#include "engine/QuillmoorProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Indexes into targetMappings. Targets 0 to 7 drive parameters; from 8 on a target asks for bank
// (index - 8), so target 11 asks for bank 3.
constexpr int kSpace = 2;
constexpr int kFilterCut = 7;
constexpr int kFirstBankTarget = 8;
constexpr int kNone = MidiMapping::kNone;

using Bytes = std::vector<juce::uint8>;

// The channel counts from 1 and lands in the low four bits of the status byte, so channel 16 gives
// 0xbf. Nothing is range-checked: a channel outside 1 to 16 would spoil the message type.
Bytes cc (int controller, int value, int channel = 1)
{
    return { (juce::uint8) (0xb0 | (channel - 1)), (juce::uint8) controller, (juce::uint8) value };
}

// A velocity of 0 makes this a release by MIDI convention, which the tests use as the "silent
// note-on".
Bytes noteOn (int note, int velocity = 100, int channel = 1)
{
    return { (juce::uint8) (0x90 | (channel - 1)), (juce::uint8) note, (juce::uint8) velocity };
}

Bytes noteOff (int note, int channel = 1)
{
    return { (juce::uint8) (0x80 | (channel - 1)), (juce::uint8) note, 0 };
}

/** A buffer with the events in order; each kept at exactly the bytes given. */
juce::MidiBuffer bufferOf (std::initializer_list<Bytes> events)
{
    juce::MidiBuffer midi;
    // Rising sample positions keep the events in list order, as the buffer is sorted by position.
    int position = 0;

    for (const auto& bytes : events)
        midi.addEvent (bytes.data(), (int) bytes.size(), position++);

    return midi;
}

// One call is one audio block. Events that must share a block go in one call; separate calls also
// test that state survives from block to block.
void send (MidiMapping& mapping, std::initializer_list<Bytes> events)
{
    mapping.processBlockMidi (bufferOf (events));
}

// learnTarget holds either an index into targetMappings or, offset by kFirstPadLearnTarget, a pad
// number.
int learnPad (int pad)
{
    return MidiMapping::kFirstPadLearnTarget + pad;
}

std::vector<int> padNotesOf (const MidiMapping& mapping)
{
    const auto values = mapping.snapshot();
    return { values.padNotes.begin(), values.padNotes.end() };
}

std::vector<int> defaultPadNotes()
{
    std::vector<int> notes;
    // Pad 4 is on 40 and pad 15 on 51. The 36 is written out instead of taken from MidiMapping, so
    // a changed default there makes the tests fail.
    for (int pad = 0; pad < MidiMapping::kNumPadNotes; ++pad)
        notes.push_back (36 + pad);
    return notes;
}

/** Takes every pending parameter value; -1 where none waited. */
std::vector<float> takeValues (MidiMapping& mapping)
{
    std::vector<float> values;
    // Taking a value empties its slot, so a second call without new events gives -1 throughout.
    // Tests rely on this to see just what arrived since the last call.
    for (int k = 0; k < MidiMapping::kNumParameterTargets; ++k)
        values.push_back (mapping.takePendingTargetValue (k));
    return values;
}
} // namespace

//==================================================================================================
TEST (MidiMappingDefaults, NoLearnNoMappingsPadsOnC1ToDSharp2)
{
    MidiMapping mapping;

    EXPECT_EQ (mapping.learnTarget.load(), kNone);
    EXPECT_EQ (padNotesOf (mapping), defaultPadNotes());

    for (const auto& target : mapping.targetMappings)
        EXPECT_EQ (target.load(), kNone);

    EXPECT_EQ (mapping.conflictNote.load(), kNone);
    EXPECT_EQ (mapping.bankRequest.load(), kNone);
    EXPECT_FALSE (mapping.mappingsDirty.load());
    EXPECT_EQ (takeValues (mapping), std::vector<float> (8, MidiMapping::kNoPendingValue));
}

//==================================================================================================
TEST (MidiLearnTarget, EveryControllerButTheSustainPedalAndChannelModeIsTaken)
{
    for (int controller = 0; controller <= 127; ++controller)
    {
        // A new mapping for each controller, so that a learn or dirty flag from the previous one
        // cannot hide a refusal.
        MidiMapping mapping;
        mapping.learnTarget.store (kSpace);
        send (mapping, { cc (controller, 10) });

        // A refused controller leaves the learn armed and the mappings clean; an accepted one ends
        // the learn and marks them dirty. 63, 65 and 119 are the accepted neighbours of the
        // refused numbers.
        const bool refused = controller == 64 || controller >= 120;
        EXPECT_EQ (mapping.targetMappings[kSpace].load(), refused ? kNone : controller) << controller;
        EXPECT_EQ (mapping.learnTarget.load(), refused ? kSpace : kNone) << controller;
        EXPECT_EQ (mapping.mappingsDirty.load(), ! refused) << controller;
    }
}

TEST (MidiLearnTarget, SpaceSkipsControllers64And121ThenTakes21)
{
    MidiMapping mapping;
    mapping.learnTarget.store (kSpace);

    send (mapping, { cc (64, 127) });
    send (mapping, { cc (121, 0) });
    EXPECT_EQ (mapping.learnTarget.load(), kSpace);
    EXPECT_FALSE (mapping.mappingsDirty.load());

    // The learning controller is taken, not played: its value reaches no parameter.
    send (mapping, { cc (21, 90) });
    EXPECT_EQ (mapping.targetMappings[kSpace].load(), 21);
    EXPECT_EQ (mapping.learnTarget.load(), kNone);
    EXPECT_TRUE (mapping.mappingsDirty.load());
    EXPECT_EQ (takeValues (mapping), std::vector<float> (8, MidiMapping::kNoPendingValue));

    // The events after it, in the same block and on any channel, play.
    mapping.learnTarget.store (kSpace);
    send (mapping, { cc (22, 90), cc (22, 91, 16) });
    EXPECT_EQ (mapping.targetMappings[kSpace].load(), 22);
    // 90/127 here would mean that the learning event was played too, and -1 that the rest of the
    // block was dropped or that channel 16 did not match.
    EXPECT_FLOAT_EQ (takeValues (mapping)[kSpace], 91.0f / 127.0f);
}

TEST (MidiLearnTarget, NoteAPadUsesIsAConflictAndTheLearnStaysArmed)
{
    MidiMapping mapping;
    mapping.learnTarget.store (kFilterCut);

    send (mapping, { noteOn (40) }); // pad 4's default note
    EXPECT_EQ (mapping.conflictNote.load(), 40);
    EXPECT_EQ (mapping.learnTarget.load(), kFilterCut);
    EXPECT_EQ (mapping.targetMappings[kFilterCut].load(), kNone);
    EXPECT_FALSE (mapping.mappingsDirty.load());

    // Note-offs and silent note-ons teach nothing.
    send (mapping, { noteOff (60), noteOn (60, 0) });
    EXPECT_EQ (mapping.learnTarget.load(), kFilterCut);

    send (mapping, { noteOn (60, 1) });
    // One int holds both kinds of key: a controller is stored as its number, 0 to 127, and a note
    // as 128 plus its number, so note 60 becomes 188.
    EXPECT_EQ (mapping.targetMappings[kFilterCut].load(), 188);
    EXPECT_EQ (mapping.learnTarget.load(), kNone);
    EXPECT_TRUE (mapping.mappingsDirty.load());
    EXPECT_EQ (mapping.conflictNote.exchange (kNone), 40) << "kept until the editor takes it";
}

//==================================================================================================
TEST (MidiLearnPad, NotesMoveOtherPadsAndTargetsOffTheLearnedNote)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> heldBefore; ///< pad, note taught earlier (or hand-edited)
        int pad;
        int note;
        std::vector<std::pair<int, int>> expectedPads; ///< pad, note differing from the defaults
    };

    // A pad pushed off the learned note falls back to its default, 36 + pad, unless that note is
    // taken. Pad 2 losing 52 goes to 38, but gets none when pad 9 already holds 38. Pad 0 losing
    // 36 gets none, because its default is the very note just learned.
    const Case cases[] = {
        { "pad 5 takes pad 0's default note 36", {}, 5, 36, { { 0, kNone }, { 5, 36 } } },
        { "pad 5 takes 52, taught to pad 2 earlier", { { 2, 52 } }, 5, 52, { { 2, 38 }, { 5, 52 } } },
        { "pad 5 takes a free note", {}, 5, 100, { { 5, 100 } } },
        { "pad 5 takes its own default again", { { 5, 90 } }, 5, 41, {} },
        { "two holders of one note both move", { { 1, 70 }, { 9, 70 } }, 3, 70, { { 1, 37 }, { 3, 70 }, { 9, 45 } } },
        { "a displaced pad whose default another pad holds gets none",
          { { 9, 38 }, { 2, 52 } }, 5, 52, { { 2, kNone }, { 5, 52 }, { 9, 38 } } },
    };

    for (const auto& c : cases)
    {
        MidiMapping mapping;

        // Written straight into the pads, past the learning code, which is how two pads can start
        // on the same note 70.
        for (const auto& [pad, note] : c.heldBefore)
            mapping.padNotes[(size_t) pad].store (note);

        // Targets on the learned note lose it; a target on a neighbour note keeps its mapping.
        mapping.targetMappings[3].store (128 + c.note);
        // Target 9 asks for a bank while target 3 drives a parameter, so the clearing is checked
        // for both kinds.
        mapping.targetMappings[9].store (128 + c.note);
        mapping.targetMappings[4].store (128 + c.note + 1);
        mapping.targetMappings[6].store (c.note); // a controller of the same number stays
        mapping.mappingsDirty.store (false);

        mapping.learnTarget.store (learnPad (c.pad));
        // Velocity 5 and channel 9 are there to show that neither matters for teaching a pad.
        send (mapping, { noteOn (c.note, 5, 9) });

        // Cases list just the differences, so pads they leave out are checked to be still on their
        // defaults.
        auto expected = defaultPadNotes();
        for (const auto& [pad, note] : c.expectedPads)
            expected[(size_t) pad] = note;

        EXPECT_EQ (padNotesOf (mapping), expected) << c.name;
        EXPECT_EQ (mapping.targetMappings[3].load(), kNone) << c.name;
        EXPECT_EQ (mapping.targetMappings[9].load(), kNone) << c.name;
        EXPECT_EQ (mapping.targetMappings[4].load(), 128 + c.note + 1) << c.name;
        EXPECT_EQ (mapping.targetMappings[6].load(), c.note) << c.name;
        EXPECT_EQ (mapping.learnTarget.load(), kNone) << c.name;
        EXPECT_TRUE (mapping.mappingsDirty.load()) << c.name;
    }
}

TEST (MidiLearnPad, OnlyANoteOnTeachesAPad)
{
    MidiMapping mapping;
    mapping.learnTarget.store (learnPad (15));

    // Besides the controller and the two releases, this sends aftertouch on note 60 and a pitch
    // bend. Had one of them been taken, the learn would have ended and pad 15 left its default 51.
    send (mapping, { cc (21, 100), noteOff (60), noteOn (60, 0), { 0xa0, 60, 100 }, { 0xe0, 0, 64 } });
    EXPECT_EQ (mapping.learnTarget.load(), learnPad (15));
    EXPECT_EQ (padNotesOf (mapping), defaultPadNotes());
    EXPECT_FALSE (mapping.mappingsDirty.load());

    send (mapping, { noteOn (60, 1) });
    EXPECT_EQ (mapping.padNotes[15].load(), 60);
}

//==================================================================================================
TEST (MidiMappingResetPad, DefaultNoteUnlessAnotherPadHoldsIt)
{
    struct Case
    {
        int pad;
        int otherPad;  ///< -1: none
        int otherNote; ///< the note the other pad holds
        int expected;
    };

    const Case cases[] = {
        { 3, 7, 39, kNone },                                        // pad 7 holds pad 3's default
        { 3, 7, 40, 39 },      { 3, -1, 0, 39 }, { -4, -1, 0, 36 }, // clamped to pad 0
        { 99, 14, 51, kNone },                                      // clamped to pad 15, whose note pad 14 holds
    };

    for (const auto& c : cases)
    {
        MidiMapping mapping;
        const auto pad = juce::jlimit (0, 15, c.pad);
        // 77 lies outside the defaults 36 to 51, so a reset that did nothing would leave it
        // visible. In the first case pad 3 would return to 36 + 3 = 39, but pad 7 holds 39 and pad
        // 3 ends up with none.
        mapping.padNotes[(size_t) pad].store (77);

        if (c.otherPad >= 0)
            mapping.padNotes[(size_t) c.otherPad].store (c.otherNote);

        mapping.resetPadNote (c.pad);
        EXPECT_EQ (mapping.padNotes[(size_t) pad].load(), c.expected) << "pad " << c.pad;
    }
}

//==================================================================================================
TEST (MidiMappingPlay, MappedControllersAndNotesGiveValueOver127ToEveryTargetOnTheKey)
{
    MidiMapping mapping;
    mapping.targetMappings[0].store (21);
    mapping.targetMappings[5].store (21); // two targets on one controller
    mapping.targetMappings[kFilterCut].store (128 + 60);
    // A pad without a note holds -1, which must not get in the way of playing.
    mapping.padNotes[0].store (kNone);

    struct Case
    {
        Bytes event;
        std::vector<std::pair<int, float>> expected; ///< target, value; others none
    };

    // The channel is ignored and the value is scaled by 127, so 64 gives about 0.504. A release
    // gives no value at all, which is different from the 0.0 that a controller at 0 sends.
    const Case cases[] = {
        { cc (21, 127), { { 0, 1.0f }, { 5, 1.0f } } },
        { cc (21, 0, 16), { { 0, 0.0f }, { 5, 0.0f } } },
        { cc (21, 64, 7), { { 0, 64.0f / 127.0f }, { 5, 64.0f / 127.0f } } },
        { cc (22, 64), {} },
        { noteOn (60, 127), { { kFilterCut, 1.0f } } },
        { noteOn (60, 1, 3), { { kFilterCut, 1.0f / 127.0f } } },
        { noteOff (60), {} },
        { noteOn (60, 0), {} },
        { cc (60, 100), {} }, // controller 60 is not note 60
        { noteOn (21), {} },  // nor note 21 controller 21
    };

    for (const auto& c : cases)
    {
        send (mapping, { c.event });

        std::vector<float> expected (8, MidiMapping::kNoPendingValue);
        for (const auto& [target, value] : c.expected)
            expected[(size_t) target] = value;

        // This also empties the slots, so the next case starts with nothing pending.
        const auto values = takeValues (mapping);
        for (size_t k = 0; k < expected.size(); ++k)
            EXPECT_FLOAT_EQ (values[k], expected[k]) << "event " << (int) c.event[0] << " " << (int) c.event[1] << " "
                                                     << (int) c.event[2] << ", target " << k;

        // No bank target is mapped here, and playing a mapping must not count as changing it.
        EXPECT_EQ (mapping.bankRequest.load(), kNone);
        EXPECT_FALSE (mapping.mappingsDirty.load());
    }

    // Within one block the last value wins.
    send (mapping, { cc (21, 10), cc (21, 20), cc (21, 30) });
    EXPECT_FLOAT_EQ (takeValues (mapping)[0], 30.0f / 127.0f);
}

TEST (MidiMappingPlay, BankTargetsAskOncePerPress)
{
    struct Case
    {
        const char* name;
        int mapping;
        std::vector<Bytes> events;
        std::vector<int> requestsAfterEach; ///< the request taken after each event, -1 none
    };

    // A request comes on the step from off to on. For a controller, on means 64 or more: 100 asks,
    // 120 and 90 are still on, 20 releases, and the second 100 asks again. For a note, velocity 1
    // is already a press, and a note-off or velocity 0 releases it.
    const Case cases[] = {
        { "controller 30: 100, 120, 90 once; 20 then 100 again",
          30,
          { cc (30, 100), cc (30, 120), cc (30, 90), cc (30, 20), cc (30, 100) },
          { 1, -1, -1, -1, 1 } },
        { "63 is off, 64 on", 30, { cc (30, 63), cc (30, 64), cc (30, 63), cc (30, 127) }, { -1, 1, -1, 1 } },
        { "a note asks on its note-on; a second note-on without a release does not",
          128 + 70,
          { noteOn (70), noteOn (70), noteOff (70), noteOn (70, 1), noteOn (70, 0), noteOn (70) },
          { 1, -1, -1, 1, -1, 1 } },
        { "note-offs never ask", 128 + 70, { noteOff (70), noteOn (70, 0), noteOff (70, 16) }, { -1, -1, -1 } },
    };

    for (const auto& c : cases)
    {
        MidiMapping mapping;
        // Target 9 stands for bank 1, hence the 1s in the expected requests.
        mapping.targetMappings[kFirstBankTarget + 1].store (c.mapping);

        for (size_t i = 0; i < c.events.size(); ++i)
        {
            // Each event gets a block of its own, so the pressed state has to be remembered
            // between blocks.
            send (mapping, { c.events[i] });
            // Exchanging the request for kNone clears it; otherwise the 1 from the first press
            // would be read again after the next event.
            EXPECT_EQ (mapping.bankRequest.exchange (kNone), c.requestsAfterEach[i]) << c.name << ", event " << i;
        }

        EXPECT_EQ (takeValues (mapping), std::vector<float> (8, MidiMapping::kNoPendingValue)) << c.name;
    }
}

TEST (MidiMappingPlay, SeveralBanksOnOneKeyLastRequestWins)
{
    MidiMapping mapping;
    mapping.targetMappings[8].store (30);
    mapping.targetMappings[11].store (30);

    send (mapping, { cc (30, 127) });
    // Targets 8 and 11 stand for banks 0 and 3. There is one request slot, so 3 replaces 0, yet
    // both targets are marked as on.
    EXPECT_EQ (mapping.bankRequest.load(), 3);
    EXPECT_TRUE (mapping.bankTargetOn[0]);
    EXPECT_TRUE (mapping.bankTargetOn[3]);
}

TEST (MidiMappingPlay, NoteOffsNeverSetAParameterOrAskForABank)
{
    MidiMapping mapping;
    for (auto& target : mapping.targetMappings)
        target.store (128 + 60);

    // The third event is a note-off with release velocity 127, which must not be mistaken for a
    // value. Both parameter and bank targets sit on note 60.
    for (int channel = 1; channel <= 16; ++channel)
        send (mapping,
              { noteOff (60, channel), noteOn (60, 0, channel), { (juce::uint8) (0x80 | (channel - 1)), 60, 127 } });

    EXPECT_EQ (takeValues (mapping), std::vector<float> (8, MidiMapping::kNoPendingValue));
    EXPECT_EQ (mapping.bankRequest.load(), kNone);
}

//==================================================================================================
TEST (MidiMappingOddInput, MalformedAndForeignEventsChangeNothing)
{
    // Data bytes with the top bit set cannot come from a MIDI port but fit in a buffer as three
    // bytes; system-exclusive data may contain what looks like notes and controllers.
    const Bytes events[] = {
        { 0xb0, 21 },                                // short controller
        { 0x90, 60 },                                // short note-on
        { 0xb0, 0x95, 10 },                          // controller number >= 128
        { 0xb0, 21, 0x80 },                          // controller value >= 128
        { 0x90, 0xbc, 100 },                         // note 188
        { 0x90, 60, 0xff },                          // velocity 255
        { 0x80, 0xa4, 0 },                           // note-off of note 164
        { 0xf0, 0x90, 60, 100, 0xb0, 21, 64, 0xf7 }, // system exclusive holding a note and a controller
        { 0xf0, 0xb0, 21 },                          // unterminated system exclusive
        { 0xf7, 0x90, 60, 100 },                     // continuation packet
        { 0xff, 0x01, 0x03, 0x90, 60, 100 },         // meta event
        { 0xa0, 60, 100 },                           // aftertouch
        { 0xc0, 21 },                                // program change
        { 0xd0, 100 },                               // channel pressure
        { 0xe0, 21, 64 },                            // pitch bend
        { 0xf8 },
        { 0xfa },
        { 0xf2, 0x10, 0x00 }, // clock, start, song position
    };

    // Armed on a parameter, armed on a pad and not armed: the same bytes must be ignored by
    // learning as well as by playing.
    for (const auto armed : { kSpace, learnPad (4), kNone })
    {
        MidiMapping mapping;
        // Controller 21 and note 60 are what many of the odd events carry, so one that was misread
        // would leave a value or a bank request. Dropping the top bit of 0x95 or 0xbc also yields
        // 21 or 60, so masking the data bytes instead of refusing them would show as well.
        mapping.targetMappings[0].store (21);
        mapping.targetMappings[kFirstBankTarget].store (128 + 60);
        mapping.padNotes[0].store (kNone);
        // Taken after the setup stores, so that equality at the end means that the events
        // themselves changed nothing.
        const auto before = mapping.snapshot();
        mapping.learnTarget.store (armed);

        for (const auto& bytes : events)
        {
            juce::MidiBuffer midi;
            midi.addEvent (bytes.data(), (int) bytes.size(), 0);
            mapping.processBlockMidi (midi);
        }

        EXPECT_EQ (mapping.learnTarget.load(), armed);
        EXPECT_TRUE (mapping.snapshot() == before) << "armed " << armed;
        EXPECT_EQ (takeValues (mapping), std::vector<float> (8, MidiMapping::kNoPendingValue)) << "armed " << armed;
        EXPECT_EQ (mapping.bankRequest.load(), kNone) << "armed " << armed;
        EXPECT_EQ (mapping.conflictNote.load(), kNone) << "armed " << armed;
        EXPECT_FALSE (mapping.mappingsDirty.load()) << "armed " << armed;
    }
}

TEST (MidiMappingOddInput, LearnTargetsOutsideTheirRangeOnlyPlay)
{
    // None of these names a target or a pad, so the block plays as if no learn were armed:
    // controller 21 gives 127/127 = 1.0 and note 90 is taught to nothing. Comparing with kNone
    // alone would let -7 through as an index.
    for (const auto learn : { -7, 28, 1000 })
    {
        MidiMapping mapping;
        mapping.targetMappings[1].store (21);
        mapping.learnTarget.store (learn);

        send (mapping, { cc (21, 127), noteOn (90) });

        EXPECT_EQ (padNotesOf (mapping), defaultPadNotes()) << learn;
        EXPECT_FLOAT_EQ (takeValues (mapping)[1], 1.0f) << learn;
        EXPECT_FALSE (mapping.mappingsDirty.load()) << learn;
    }
}

/** The notes held by more than one pad, as text ("" when every note has one pad at most). */
std::string notesOnTwoPads (const MidiMapping& mapping)
{
    const auto notes = mapping.snapshot().padNotes;
    std::string shared;

    // Compares each pair of pads once. Pads without a note are skipped, since several of them may
    // hold kNone at the same time.
    for (size_t pad = 0; pad < notes.size(); ++pad)
        for (size_t lower = 0; lower < pad; ++lower)
            if (notes[pad] != kNone && notes[lower] == notes[pad])
                shared += " note " + std::to_string (notes[pad]) + " on pads " + std::to_string (lower) + " and " +
                          std::to_string (pad);

    return shared;
}

/** Waits, spinning, until `value` reaches `target`. */
void spinUntil (const std::atomic<int>& value, int target)
{
    // Spinning first lets the waiting thread start within a few steps of the signal, which the
    // race test needs. Yielding after that lets the other thread run when the two share a core.
    constexpr int kSpinsBeforeYield = 1000;

    for (int spins = 0; value.load() < target; ++spins)
        if (spins > kSpinsBeforeYield)
            std::this_thread::yield();
}

/** Spins for about `count` steps, to shift one thread's start against the other's. */
void spinFor (int count)
{
    // Relaxed adds on a local atomic take time without ordering the threads' other memory
    // accesses, so the delay does not itself synchronise them.
    std::atomic<int> sink { 0 };
    for (int i = 0; i < count; ++i)
        sink.fetch_add (1, std::memory_order_relaxed);
}

/** Round after round, the audio thread learns a pad's default note onto the next pad at the
    moment the message thread resets the first pad, whose default note is free: either order
    leaves the note on one pad, but a reset that looks at the other pads before the learn stores
    its note and stores its own after would leave it on both. The two starts are shifted against
    each other by a little more each round, so that they meet at every point of the other's
    change. Between rounds, with both threads still, no note may be on two pads. Run under the
    thread sanitizer too. */
TEST (MidiMappingThreads, LearnsOnTheAudioThreadAndResetsOnTheMessageThreadNeverShareANote)
{
    constexpr int kRounds = 20000;
    constexpr int kLargestShift = 200;
    constexpr int kPadsInPlay = 6; ///< pads 0..5, whose defaults 36..41 are the notes learned

    MidiMapping mapping;

    // Built before the threads start; the audio thread only reads them.
    std::array<juce::MidiBuffer, kPadsInPlay> noteOns;
    for (int i = 0; i < kPadsInPlay; ++i)
        noteOns[(size_t) i] = bufferOf ({ noteOn (MidiMapping::kFirstPadNote + i) });

    const auto resetPadOf = [] (int round) { return round % kPadsInPlay; };
    // The shift runs from -200 to 199 and grows by one every six rounds, once the pads in play
    // have had their turn. A full sweep takes 2400 rounds, so 20000 rounds make a little over
    // eight. A negative shift delays the message thread, a positive one the audio thread.
    const auto shiftOf = [] (int round) { return (round / kPadsInPlay) % (2 * kLargestShift) - kLargestShift; };

    // The two counters hand each round over: the message thread sets up the mapping before raising
    // roundToRun, and looks at the result after roundsDone has caught up. What lies between is the
    // race under test.
    std::atomic<int> roundToRun { 0 };
    std::atomic<int> roundsDone { 0 };

    std::thread audio (
        [&]
        {
            for (int round = 1; round <= kRounds; ++round)
            {
                spinUntil (roundToRun, round);
                spinFor (juce::jmax (0, shiftOf (round)));

                const auto pad = resetPadOf (round);
                // In round 5 the message thread resets pad 5 while pad 0 learns note 41, pad 5's
                // default, so both sides want the same note.
                mapping.learnTarget.store (learnPad ((pad + 1) % kPadsInPlay));
                mapping.processBlockMidi (noteOns[(size_t) pad]);

                roundsDone.store (round);
            }
        });

    int roundsWithSharedNotes = 0;
    int resetsLeftToTheAudioThread = 0;
    std::string firstShared;

    for (int round = 1; round <= kRounds; ++round)
    {
        // The pad to reset is on no note and its default is free; every other pad on its own.
        auto start = MidiMappingValues::defaults();
        start.padNotes[(size_t) resetPadOf (round)] = kNone;
        // Replaces the whole mapping, undoing the last round's learn. This belongs before
        // roundToRun is raised, while the audio thread is still waiting.
        mapping.apply (start);

        roundToRun.store (round);
        spinFor (juce::jmax (0, -shiftOf (round)));

        // False means that the reset could not be made at once and is left waiting. How often that
        // happens depends on timing, so the number is recorded at the end and not checked.
        if (! mapping.resetPadNote (resetPadOf (round)))
            ++resetsLeftToTheAudioThread;

        spinUntil (roundsDone, round);

        // The audio thread has gone quiet; a reset it was busy for is carried out by the message
        // thread's next try.
        EXPECT_TRUE (mapping.carryOutPadResets());

        // The count goes up just for rounds with a shared note, and the text is kept from the
        // first of them, so a failure gives one message instead of thousands.
        if (const auto shared = notesOnTwoPads (mapping); ! shared.empty() && roundsWithSharedNotes++ == 0)
            firstShared = "round " + std::to_string (round) + ":" + shared;
    }

    // The checks inside the loop are EXPECTs so that this line is reached: leaving the function
    // early would destroy a thread that can still be joined, which ends the program.
    audio.join();

    EXPECT_EQ (roundsWithSharedNotes, 0) << firstShared;
    EXPECT_FALSE (mapping.isPadResetWaiting());
    RecordProperty ("resetsLeftToTheAudioThread", resetsLeftToTheAudioThread);
}

//==================================================================================================
namespace
{
/** A processor on a fresh mapping file, prepared for 512-sample blocks at 48 kHz. */
class ProcessorMidiLearn : public testing::Test
{
protected:
    void SetUp() override
    {
        // Removed before the processor is built, so that a mapping left by an earlier run cannot
        // be picked up.
        MidiMappingFile::getDefaultFile().deleteRecursively();
        processor = std::make_unique<QuillmoorProcessor>();
        processor->prepareToPlay (48000.0, 512);
    }

    void TearDown() override
    {
        // The processor goes first, so that a file written as late as its destruction is removed
        // too.
        processor.reset();
        MidiMappingFile::getDefaultFile().deleteRecursively();
    }

    void runBlock (std::initializer_list<Bytes> events)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        // processBlock takes the MIDI buffer by non-const reference, so it needs a named one. The
        // audio is silent and as long as the block size given to prepareToPlay.
        auto midi = bufferOf (events);
        processor->processBlock (buffer, midi);
    }

    // The raw value is in the parameter's own unit, such as hertz, not 0 to 1. An unknown id gives
    // a null pointer here, so it has to exist.
    float valueOf (const char* id) const { return processor->parameters.getRawParameterValue (id)->load(); }

    void setValue (const char* id, float value)
    {
        auto* parameter = processor->parameters.getParameter (id);
        // The host side works in 0 to 1, so the value in real units is converted first.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float selectedSlotValue (const char* id) const
    {
        const auto& bank = processor->gestureBank;
        // Slots lie bank after bank, kNumPads to each, so gesture 3 of bank 0 is slot 3.
        const auto slot = bank.activeBank.load() * kNumPads + bank.selectedGesture.load();

        for (size_t i = 0; i < gestureParamTable.size(); ++i)
            if (juce::String (gestureParamTable[i].id) == id)
                return bank.slots[(size_t) slot][i].load();

        ADD_FAILURE() << id;
        return 0.0f;
    }

    std::unique_ptr<QuillmoorProcessor> processor;
};
} // namespace

TEST_F (ProcessorMidiLearn, FilterCutOnAControllerSpansFortyToEighteenThousandHertz)
{
    processor->midiMapping.targetMappings[kFilterCut].store (74);

    struct Case
    {
        int value;
        float hertz;
    };

    for (const auto c : { Case { 127, 18000.0f }, Case { 0, 40.0f } })
    {
        runBlock ({ cc (74, c.value, 5) });
        // Called by hand in place of the message thread; until then the block has left just a
        // pending value.
        processor->handleAsyncUpdate();

        EXPECT_FLOAT_EQ (valueOf ("filter.cutoff"), c.hertz);
        EXPECT_FLOAT_EQ (selectedSlotValue ("filter.cutoff"), c.hertz) << "the selected gesture follows";
    }
}

TEST_F (ProcessorMidiLearn, EveryTargetReachesItsParameterWhileBypassed)
{
    setValue ("global.enabled", 0.0f);

    struct Case
    {
        const char* id;
        int value;
        float expected;
    };

    // The order is that of the target indexes, since k picks both the target and the case:
    // macro.space is 2 and filter.cutoff 7. Values 0 and 127 land on the ends of each range.
    const Case cases[] = {
        { "macro.repeat", 127, 100.0f },  { "macro.movement", 0, 0.0f },      { "macro.space", 127, 100.0f },
        { "macro.destroy", 127, 100.0f }, { "ringmod.freq", 0, 1.0f },        { "pitch.semitones", 127, 24.0f },
        { "delay.mix", 0, 0.0f },         { "filter.cutoff", 127, 18000.0f },
    };

    for (int k = 0; k < 8; ++k)
    {
        processor->midiMapping.learnTarget.store (k);
        runBlock ({ cc (10 + k, 5) });
        // Stops the test if a learn failed, as the values sent next would then have no target to
        // reach.
        ASSERT_EQ (processor->midiMapping.targetMappings[(size_t) k].load(), 10 + k);
    }

    // Eight blocks go by before a single update. Each target has its own pending slot, so no value
    // is lost by waiting.
    for (int k = 0; k < 8; ++k)
        runBlock ({ cc (10 + k, cases[k].value) });

    processor->handleAsyncUpdate();

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (valueOf (c.id), c.expected) << c.id;
}

TEST_F (ProcessorMidiLearn, BankControllerSwitchesTheBankOnTheMessageThread)
{
    processor->midiMapping.targetMappings[kFirstBankTarget + 2].store (30);

    runBlock ({ cc (30, 100) });
    EXPECT_EQ (processor->gestureBank.activeBank.load(), 0) << "the audio thread only asks";

    processor->handleAsyncUpdate();
    EXPECT_EQ (processor->gestureBank.activeBank.load(), 2);
    EXPECT_EQ (processor->midiMapping.bankRequest.load(), kNone);
}

TEST_F (ProcessorMidiLearn, LearnedPadNoteReachesTheEngineInTheSameBlock)
{
    // Quantize is off so that the gesture's start is not held back beyond this block.
    setValue ("global.quantize", 0.0f);
    processor->midiMapping.learnTarget.store (learnPad (6));

    runBlock ({ noteOn (90) });

    EXPECT_EQ (processor->midiMapping.padNotes[6].load(), 90);
    // Unlike a learning controller, the note that teaches a pad also plays it, so the new pad
    // notes must be in place before the engine looks at the block's events.
    EXPECT_EQ (processor->gestureEngine.publishedActiveGesture.load(), 6);
}
