/*
 * Checks that a gesture's values stay in step across the three places that hold them: the
 * parameters, the bank's atomic slots and the "GESTURES" subtree of the state. A parameter edit
 * reaches the slot of the selected gesture at once and stays pending until a flush or a change of
 * selection writes it to the tree. Construction and reload go the other way, from tree to slots to
 * parameters. The tests often write to just one of the three places, so that a later value shows
 * where it came from. The last group checks that tree writes hold the tree lock and that a save on
 * another thread includes the newest edit.
 */
#include "engine/GestureBank.h"
#include "engine/Parameters.h"

#include "support/ParameterStateHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace
{


// Default names by pad. They repeat in every bank, so slot 17 is called "C#1" like slot 1.
const std::array<const char*, kNumPads> kPadNoteNames {"C1",  "C#1", "D1",  "D#1", "E1", "F1",  "F#1", "G1",
                                                       "G#1", "A1",  "A#1", "B1",  "C2", "C#2", "D2",  "D#2"};

// Finds a value's place in the table by its id. An unknown id fails the test but still returns 0,
// so the caller goes on with an index that is in range.
int indexOf (const char* id)
{
    for (size_t i = 0; i < gestureParamTable.size(); ++i)
        if (juce::String (gestureParamTable[i].id) == id)
            return static_cast<int> (i);

    ADD_FAILURE() << "no gesture value " << id;
    return 0;
}

// The tree stores ids with underscores, so "filter.cutoff" becomes "filter_cutoff".
juce::Identifier propertyOf (const char* id)
{
    return juce::String (id).replaceCharacter ('.', '_');
}

// Converts an index for array access. It must not be negative, as -1 would turn into a huge
// position.
size_t at (int index)
{
    return static_cast<size_t> (index);
}

// Gives each test a fresh processor and a bank built over its state. Slots are numbered across
// banks as bank * kNumPads + pad, so pad 5 of bank 2 is slot 37.
class GestureBankTest : public testing::Test
{
protected:
    void SetUp() override { bank = std::make_unique<GestureBank> (state); }

    /** Constructs the bank again over whatever the tree now holds. */
    void rebuildBank()
    {
        // Without this the new bank would be built while the old one is still alive, because the
        // assignment destroys the old one only afterwards.
        bank.reset();
        bank = std::make_unique<GestureBank> (state);
    }

    // Takes the value in the parameter's own units and sets it the way a host would, so listeners
    // hear of it. A failed assertion leaves only this helper, not the calling test.
    void setParameter (const char* id, float value)
    {
        auto* parameter = state.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Reads the current value in the parameter's own units. The id must exist, since an unknown
    // one yields a null pointer.
    float parameterValue (const char* id) { return state.getRawParameterValue (id)->load(); }

    // Looks the subtree up on every call because several tests remove or replace it. If there is
    // none, the result is an invalid tree.
    juce::ValueTree gestures() { return state.state.getChildWithName ("GESTURES"); }

    // Reads the tree alone, so a pending edit does not show here. A missing property reads as 0.
    float treeValue (int slot, const char* id)
    {
        return static_cast<float> (gestures().getChild (slot).getProperty (propertyOf (id)));
    }

    // Reads the slot alone, past both the parameters and the tree.
    float slotValue (int slot, const char* id) { return bank->slots[at (slot)][at (indexOf (id))].load(); }

    // Writes the slot alone, with no listener involved, so the parameters and the tree keep their
    // old values.
    void setSlotValue (int slot, const char* id, float value)
    {
        bank->slots[at (slot)][at (indexOf (id))].store (value);
    }

    // The order matters: the state is a reference into the processor, and the bank, declared last,
    // is destroyed first, while the state it uses still exists.
    ParameterStateHost processor;
    juce::AudioProcessorValueTreeState& state = processor.parameters;
    std::unique_ptr<GestureBank> bank;
};

//==================================================================================================
using GestureBankTable = GestureBankTest;

TEST_F (GestureBankTable, DefaultsEqualTheParameterLayoutDefaults)
{
    for (const auto& spec : gestureParamTable)
    {
        auto* parameter = state.getParameter (spec.id);
        ASSERT_NE (parameter, nullptr) << spec.id;
        // The default is kept as a 0 to 1 value; turning it back into plain units can lose a
        // little precision, hence the tolerance.
        const auto layoutDefault = parameter->convertFrom0to1 (parameter->getDefaultValue());
        EXPECT_NEAR (spec.defaultValue, layoutDefault, 1.0e-3f) << spec.id;
    }
}

TEST_F (GestureBankTable, HoldsEveryParameterExceptTheTwelveGlobalsOnce)
{
    // These belong to the plugin as a whole, so no gesture stores them.
    const std::set<juce::String> globals {
        "global.enabled",       "global.dryWet",   "global.outputGain", "global.triggerMode",
        "global.gestureLength", "global.quantize", "global.latch",      "global.limiter",
        "stutter.trigger",      "macro.repeatDiv", "clock.bpm",         "link.enabled"};
    std::set<juce::String> inTable;

    for (const auto& spec : gestureParamTable)
        inTable.insert (spec.id);

    // A duplicate id would vanish in the set and make it smaller than the table.
    EXPECT_EQ (inTable.size(), gestureParamTable.size());

    auto gestureParameters = 0;

    for (auto* parameter : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
        // Comparing the two memberships for inequality is an exclusive or: each parameter must be
        // a global or a gesture value, but not both and not neither.
        EXPECT_NE (globals.count (id) == 1, inTable.count (id) == 1) << id;
        gestureParameters += static_cast<int> (inTable.count (id));
    }

    // Counts the parameters found in the table, which also catches table ids that have no
    // parameter behind them.
    EXPECT_EQ (gestureParameters, kNumGestureValues);
}

TEST_F (GestureBankTable, ModuleGroupsAreContiguousRunsStartingWithTheirSwitch)
{
    // The position in this list is the group's bit number, so the order is part of what is
    // checked.
    const std::array<const char*, kNumModuleGroups> modulesByBit {"stutter", "gate",    "pitch", "filter",
                                                                  "crush",   "tape",    "delay", "reverb",
                                                                  "divide",  "flanger", "drive", "ringmod"};
    // Records which group claims each value, with -1 for none. That exposes both overlaps and
    // gaps.
    std::array<int, kNumGestureValues> owners {};
    owners.fill (-1);

    for (int bit = 0; bit < kNumModuleGroups; ++bit)
    {
        const auto& group = moduleGroups[at (bit)];
        EXPECT_EQ (juce::String (gestureParamTable[at (group.firstIndex)].id),
                   juce::String (modulesByBit[at (bit)]) + ".on");

        for (int i = group.firstIndex; i < group.firstIndex + group.numValues; ++i)
        {
            EXPECT_TRUE (
                juce::String (gestureParamTable[at (i)].id).startsWith (juce::String (modulesByBit[at (bit)]) + "."))
                << gestureParamTable[at (i)].id;
            EXPECT_EQ (owners[at (i)], -1) << "value " << i << " in two groups";
            owners[at (i)] = bit;
        }
    }

    // Motion and the macros (52 to 59) belong to no group; every other value belongs to one.
    for (int i = 0; i < kNumGestureValues; ++i)
        EXPECT_EQ (owners[at (i)] < 0, i >= gv::motionTarget) << "value " << i;
}

TEST_F (GestureBankTable, TreeCarriesEveryValueUnderItsIdWithUnderscores)
{
    const auto gesture = gestures().getChild (0);
    // The two extra properties are the name and the colour.
    EXPECT_EQ (gesture.getNumProperties(), kNumGestureValues + 2);

    for (const auto* name : {"stutter_on", "delay_filterFreq", "macro_destroy", "name", "colour"})
        EXPECT_TRUE (gesture.hasProperty (name)) << name;

    for (int i = 0; i < gesture.getNumProperties(); ++i)
        EXPECT_FALSE (gesture.getPropertyName (i).toString().containsChar ('.'));
}

//==================================================================================================
using GestureBankTree = GestureBankTest;

TEST_F (GestureBankTree, TwelveLegacyGesturesBecomeSixtyFourNamedByPadNote)
{
    // The bank goes first, so that no bank is attached while the tree is replaced by the old
    // layout.
    bank.reset();
    state.state.removeChild (gestures(), nullptr);

    juce::ValueTree legacy ("GESTURES");
    legacy.setProperty ("activeBank", 2, nullptr);

    for (int i = 0; i < 12; ++i)
    {
        juce::ValueTree gesture ("GESTURE");
        // "G1" to "G12" match the number of their own slot, which marks them as old default names
        // to be replaced by pad notes.
        gesture.setProperty ("name", "G" + juce::String (i + 1), nullptr);
        // One colour for all twelve differs from the default, slot % kNumPads, on every pad but
        // the eighth, so a colour that was reset would show.
        gesture.setProperty ("colour", 7, nullptr);
        gesture.setProperty ("filter_cutoff", 100.0 * (i + 1), nullptr);
        legacy.appendChild (gesture, nullptr);
    }

    state.state.appendChild (legacy, nullptr);
    rebuildBank();

    ASSERT_EQ (gestures().getNumChildren(), kNumSlots);
    EXPECT_FALSE (gestures().hasProperty ("activeBank"));
    // Reading with a fallback of -1 tells a stored 0 from a missing property.
    EXPECT_EQ (static_cast<int> (gestures().getProperty ("selectedGesture", -1)), 0);

    for (int slot = 0; slot < kNumSlots; ++slot)
    {
        const auto gesture = gestures().getChild (slot);
        EXPECT_EQ (gesture.getProperty ("name").toString(), kPadNoteNames[at (slot % kNumPads)]) << slot;

        if (slot < 12)
        {
            EXPECT_EQ (static_cast<int> (gesture.getProperty ("colour")), 7);
            EXPECT_FLOAT_EQ (slotValue (slot, "filter.cutoff"), 100.0f * static_cast<float> (slot + 1));
            // Values the old state lacks read as their defaults.
            EXPECT_FLOAT_EQ (slotValue (slot, "pitch.semitones"), -12.0f);
        }
        else
        {
            EXPECT_EQ (static_cast<int> (gesture.getProperty ("colour")), slot % kNumPads) << slot;
            // The added gestures must have their defaults in the tree as well as in the slots, not
            // in the slots alone.
            for (int i = 0; i < kNumGestureValues; ++i)
            {
                EXPECT_FLOAT_EQ (static_cast<float> (gesture.getProperty (propertyOf (gestureParamTable[at (i)].id))),
                                 gestureParamTable[at (i)].defaultValue);
                EXPECT_FLOAT_EQ (bank->slots[at (slot)][at (i)].load(), gestureParamTable[at (i)].defaultValue);
            }
        }
    }
}

TEST_F (GestureBankTree, OnlyTheFirstSixteenMatchingLegacyNamesAreRenamed)
{
    struct Case
    {
        int slot;
        const char* stored;
        const char* expected;
    };
    // A name is replaced only in the first sixteen slots and only if its number is that of its own
    // slot. "G16" in slot 15 becomes "D#2", "G1" in slot 3 stays, and "G17" in slot 16 stays
    // although its number fits.
    const Case cases[] {{0, "G1", "C1"},     {15, "G16", "D#2"}, {3, "G1", "G1"},
                        {5, "Lead", "Lead"}, {16, "G17", "G17"}, {17, "G2", "G2"}};

    for (const auto& c : cases)
        gestures().getChild (c.slot).setProperty ("name", c.stored, nullptr);

    rebuildBank();

    for (const auto& c : cases)
        EXPECT_EQ (gestures().getChild (c.slot).getProperty ("name").toString(), c.expected) << c.slot;
}

TEST_F (GestureBankTree, MissingGesturesTreeIsCreatedWithDefaults)
{
    bank.reset();
    state.state.removeChild (gestures(), nullptr);
    // Makes sure the subtree is really gone, or the checks below would pass on the old one.
    ASSERT_FALSE (gestures().isValid());
    rebuildBank();

    ASSERT_EQ (gestures().getNumChildren(), kNumSlots);
    EXPECT_EQ (static_cast<int> (gestures().getProperty ("selectedGesture", -1)), 0);
    EXPECT_EQ (bank->selectedGesture.load(), 0);

    for (int slot = 0; slot < kNumSlots; ++slot)
        for (int i = 0; i < kNumGestureValues; ++i)
            EXPECT_FLOAT_EQ (bank->slots[at (slot)][at (i)].load(), gestureParamTable[at (i)].defaultValue);
}

TEST_F (GestureBankTree, StoredSelectionIsClampedAndLoadedIntoTheParameters)
{
    struct Case
    {
        juce::var stored;
        int expected;
    };
    // Numbers stored as text are read, so "7" selects pad 7. Text without a number and NaN select
    // pad 0, and a value far too large ends at pad 15.
    const Case cases[] {{20, 15},      {-3, 0}, {"7", 7}, {1.0e12, 15}, {std::numeric_limits<double>::quiet_NaN(), 0},
                        {"rubbish", 0}};

    for (const auto& c : cases)
    {
        // Gives every pad its own cutoff, 1000 for pad 0 up to 1015 for pad 15, so the parameter
        // tells which gesture was loaded.
        for (int pad = 0; pad < kNumPads; ++pad)
            gestures().getChild (pad).setProperty ("filter_cutoff", 1000.0 + pad, nullptr);

        gestures().setProperty ("selectedGesture", c.stored, nullptr);
        rebuildBank();

        EXPECT_EQ (bank->selectedGesture.load(), c.expected) << c.stored.toString();
        EXPECT_FLOAT_EQ (parameterValue ("filter.cutoff"), 1000.0f + static_cast<float> (c.expected));
    }
}

//==================================================================================================
/** Where a stored value enters the slots. */
enum class ValueSource
{
    // The bank's constructor reads the tree.
    construction,
    // An existing bank reads the tree again.
    reload,
    // The values are stored in one bank's gestures and reach another through the clipboard.
    pasteBank
};

// Runs the same cases once for each source, so that no route into the slots can skip the range
// check.
class GestureBankClamp : public GestureBankTest, public testing::WithParamInterface<ValueSource>
{
};

TEST_P (GestureBankClamp, StoredValuesAreBroughtIntoTheirParameterRange)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    // The cases follow one order: NaN or infinity, also as text, gives the parameter's default,
    // and all else is clamped. "abc" reads as 0, which is valid for the pitch but below the
    // cutoff's range, so it becomes 40 there. 1.0e39 is beyond what a float can hold and still has
    // to end at the top of the range.
    struct Case
    {
        const char* id;
        juce::var stored;
        float expected;
    };
    // One case per pad of bank 1, so that every case has a gesture of its own.
    const Case cases[] {
        {"pitch.semitones", 1000.0, 24.0f},
        {"pitch.semitones", -1.0e9, -24.0f},
        {"pitch.semitones", nan, -12.0f},
        {"pitch.semitones", "nan", -12.0f},
        {"pitch.semitones", "-inf", -12.0f},
        {"pitch.semitones", "abc", 0.0f},
        {"filter.cutoff", "abc", 40.0f},
        {"filter.cutoff", 1.0e39, 18000.0f},
        {"stutter.division", 9, 6.0f},
        {"stutter.division", -2, 0.0f},
        {"stutter.divisionType", 5, 2.0f},
        {"gate.pattern", 1000, 255.0f},
        {"stutter.on", 7, 1.0f},
        {"motion.target", -1, 0.0f},
        {"pitch.semitones", "5.5", 5.5f},
        {"flanger.rate", 0.0, 0.02f},
    };
    // A seventeenth case would spill into the next bank, which is the one pasted over.
    static_assert (std::size (cases) <= kNumPads);

    const auto sourceBank = 1;
    const auto pastedBank = 2;

    for (int pad = 0; pad < static_cast<int> (std::size (cases)); ++pad)
        gestures()
            .getChild (sourceBank * kNumPads + pad)
            .setProperty (propertyOf (cases[pad].id), cases[pad].stored, nullptr);

    // A paste lands in another bank, so the bank to check depends on the source.
    auto readBank = sourceBank;

    switch (GetParam())
    {
        case ValueSource::construction:
            rebuildBank();
            break;
        case ValueSource::reload:
            bank->reloadFromTree();
            break;
        case ValueSource::pasteBank:
            // The copy has to come first, because pasting from an empty clipboard does nothing.
            bank->copyBank (sourceBank);
            bank->pasteBank (pastedBank);
            readBank = pastedBank;
            break;
    }

    for (int pad = 0; pad < static_cast<int> (std::size (cases)); ++pad)
    {
        const auto& c = cases[pad];
        EXPECT_NEAR (slotValue (readBank * kNumPads + pad, c.id), c.expected, 1.0e-6f)
            << c.id << " stored as " << c.stored.toString();
    }
}

INSTANTIATE_TEST_SUITE_P (Sources, GestureBankClamp,
                          testing::Values (ValueSource::construction, ValueSource::reload, ValueSource::pasteBank));

//==================================================================================================
using GestureBankEdits = GestureBankTest;

TEST_F (GestureBankEdits, ParameterEditChangesTheSlotAtOnceAndTheTreeOnFlush)
{
    setParameter ("filter.cutoff", 5000.0f);

    EXPECT_FLOAT_EQ (slotValue (0, "filter.cutoff"), 5000.0f);
    // 1200 is the cutoff's default, so the tree has not seen the edit yet.
    EXPECT_FLOAT_EQ (treeValue (0, "filter.cutoff"), 1200.0f);

    // A save in between carries the edit in its copy, and leaves the live tree and the pending
    // edit alone.
    auto copy = state.state.createCopy();
    // The copy is of the whole state, and the bank finds the gesture inside it by itself.
    bank->writePendingEditInto (copy);
    EXPECT_FLOAT_EQ (static_cast<float> (copy.getChildWithName ("GESTURES").getChild (0)["filter_cutoff"]), 5000.0f);
    EXPECT_FLOAT_EQ (treeValue (0, "filter.cutoff"), 1200.0f);

    bank->flushPendingEdit();
    EXPECT_FLOAT_EQ (treeValue (0, "filter.cutoff"), 5000.0f);
}

TEST_F (GestureBankEdits, EditsGoToTheSelectedGestureOfTheActiveBankOnly)
{
    bank->selectBank (2);
    bank->selectGesture (5);
    setParameter ("gate.depth", 12.0f);
    // A global has no place in a gesture, so this change must not disturb any slot.
    setParameter ("global.dryWet", 40.0f);
    bank->flushPendingEdit();

    // Slot 2 * 16 + 5 = 37; the other 63 must keep the default depth of 100 in both slot and tree.
    const auto edited = 2 * kNumPads + 5;

    for (int slot = 0; slot < kNumSlots; ++slot)
    {
        EXPECT_FLOAT_EQ (slotValue (slot, "gate.depth"), slot == edited ? 12.0f : 100.0f) << slot;
        EXPECT_FLOAT_EQ (treeValue (slot, "gate.depth"), slot == edited ? 12.0f : 100.0f) << slot;
    }
}

// Edits one parameter three times with a move in between. If a move did not write the pending edit
// first, 11 would be lost or end up in the gesture selected next.
TEST_F (GestureBankEdits, PendingEditIsWrittenBeforeTheSelectionMoves)
{
    setParameter ("delay.mix", 11.0f);
    bank->selectGesture (1);
    setParameter ("delay.mix", 22.0f);
    // The pad stays selected when the bank changes, so the last edit belongs to pad 1 of bank 3,
    // slot 49.
    bank->selectBank (3);
    setParameter ("delay.mix", 33.0f);
    bank->flushPendingEdit();

    EXPECT_FLOAT_EQ (treeValue (0, "delay.mix"), 11.0f);
    EXPECT_FLOAT_EQ (treeValue (1, "delay.mix"), 22.0f);
    EXPECT_FLOAT_EQ (treeValue (3 * kNumPads + 1, "delay.mix"), 33.0f);
}

TEST_F (GestureBankEdits, FlushOffTheMessageThreadLeavesTheLiveTreeToTheTimer)
{
    setParameter ("filter.cutoff", 3000.0f);

    // A flush from another thread must leave the live tree alone and keep the edit pending, so
    // that the later flush on this thread can still write it.
    std::thread saver ([this] { bank->flushPendingEdit(); });
    saver.join();

    EXPECT_FLOAT_EQ (treeValue (0, "filter.cutoff"), 1200.0f);

    bank->flushPendingEdit();
    EXPECT_FLOAT_EQ (treeValue (0, "filter.cutoff"), 3000.0f);
}

TEST_F (GestureBankEdits, SelectingLoadsTheGestureWithoutMarkingItEdited)
{
    // Only the slots change here; the tree keeps its defaults, which shows at the end whether the
    // load was mistaken for an edit.
    setSlotValue (1 * kNumPads + 4, "filter.cutoff", 5000.0f);
    setSlotValue (1 * kNumPads + 4, "pitch.on", 1.0f);

    bank->selectBank (1);
    bank->selectGesture (4);
    // The load passes through the parameter's 0 to 1 range, so the value may come back slightly
    // off.
    EXPECT_NEAR (parameterValue ("filter.cutoff"), 5000.0f, 0.5f);
    EXPECT_FLOAT_EQ (parameterValue ("pitch.on"), 1.0f);
    EXPECT_EQ (static_cast<int> (gestures().getProperty ("selectedGesture")), 4);

    // The load went past the listener: nothing is pending, so the tree keeps its own value.
    bank->flushPendingEdit();
    EXPECT_FLOAT_EQ (treeValue (1 * kNumPads + 4, "filter.cutoff"), 1200.0f);
}

TEST_F (GestureBankEdits, SelectBankWritesNothingToTheTree)
{
    // Comparing the whole state as XML catches a write anywhere. The active bank lives outside the
    // tree, so changing it leaves no trace in a save.
    const auto before = state.state.toXmlString();
    bank->selectBank (3);
    EXPECT_EQ (bank->activeBank.load(), 3);
    EXPECT_EQ (state.state.toXmlString(), before);
}

TEST_F (GestureBankEdits, HostHearsOfEverySelectionChangeButNotOfTheSameSelection)
{
    struct Case
    {
        const char* name;
        std::function<void (GestureBank&)> action;
        // A real move reports every gesture value once, even though all gestures hold equal
        // defaults here. A clamped index that lands on the current selection reports nothing,
        // while an explicit load reports even for the same pad.
        int expectedNotifications;
        int expectedPad;
        int expectedBank;
    };
    const Case cases[] {
        {"same pad", [] (GestureBank& b) { b.selectGesture (0); }, 0, 0, 0},
        {"same pad clamped", [] (GestureBank& b) { b.selectGesture (-4); }, 0, 0, 0},
        {"other pad", [] (GestureBank& b) { b.selectGesture (9); }, kNumGestureValues, 9, 0},
        {"pad clamped to 15", [] (GestureBank& b) { b.selectGesture (40); }, kNumGestureValues, 15, 0},
        {"same bank", [] (GestureBank& b) { b.selectBank (0); }, 0, 0, 0},
        {"other bank", [] (GestureBank& b) { b.selectBank (2); }, kNumGestureValues, 0, 2},
        {"bank clamped to 3", [] (GestureBank& b) { b.selectBank (7); }, kNumGestureValues, 0, 3},
        {"load", [] (GestureBank& b) { b.loadGestureIntoParameters (0); }, kNumGestureValues, 0, 0},
        {"every parameter", [] (GestureBank& b) { b.notifyHostOfAllParameters(); }, kNumParameters, 0, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        gestures().setProperty ("selectedGesture", 0, nullptr); // the selection lives in the tree
        rebuildBank();
        HostNotifications host;
        // The listener is added only after the rebuild, so what the constructor sends is not
        // counted.
        processor.addListener (&host);
        c.action (*bank);
        processor.removeListener (&host);

        EXPECT_EQ (host.count, c.expectedNotifications);
        EXPECT_EQ (bank->selectedGesture.load(), c.expectedPad);
        EXPECT_EQ (bank->activeBank.load(), c.expectedBank);
    }
}

TEST_F (GestureBankEdits, NotifyingTheHostKeepsEveryValueAndEditsNoSlot)
{
    setParameter ("global.outputGain", -6.0f);
    setParameter ("flanger.mix", 70.0f);
    bank->flushPendingEdit();
    // Makes the slot differ from the parameter. If the notification were taken for an edit, the
    // slot would change from 20 to 70.
    setSlotValue (0, "flanger.mix", 20.0f);

    bank->notifyHostOfAllParameters();

    EXPECT_FLOAT_EQ (parameterValue ("global.outputGain"), -6.0f);
    EXPECT_FLOAT_EQ (parameterValue ("flanger.mix"), 70.0f);
    EXPECT_FLOAT_EQ (slotValue (0, "flanger.mix"), 20.0f);
}

// Replaces the state while an edit is still pending. The reload must drop that edit, or the next
// flush would write it into a state it does not belong to.
TEST_F (GestureBankEdits, ReloadReadsTheReplacedStateAndKeepsTheActiveBank)
{
    bank->selectBank (1);
    setParameter ("reverb.mix", 5.0f); // pending, belongs to the state about to be replaced

    auto replacement = state.copyState();
    auto replacedGestures = replacement.getChildWithName ("GESTURES");
    replacedGestures.setProperty ("selectedGesture", 6, nullptr);
    replacedGestures.getChild (1 * kNumPads + 6).setProperty ("reverb_mix", 77.0, nullptr);
    // A gesture outside the active bank shows that the reload reads all banks and not just the
    // current one.
    replacedGestures.getChild (0).setProperty ("reverb_mix", 66.0, nullptr);

    // This swaps the tree under the bank, whose slots and selection are out of date until the
    // reload.
    state.replaceState (replacement);
    bank->reloadFromTree();
    bank->flushPendingEdit();

    EXPECT_EQ (bank->activeBank.load(), 1);
    EXPECT_EQ (bank->selectedGesture.load(), 6);
    EXPECT_FLOAT_EQ (slotValue (1 * kNumPads + 6, "reverb.mix"), 77.0f);
    EXPECT_FLOAT_EQ (slotValue (0, "reverb.mix"), 66.0f);
    // Still at the default of 30, so the pending 5 did not reach the new state.
    EXPECT_FLOAT_EQ (treeValue (1 * kNumPads, "reverb.mix"), 30.0f);
    EXPECT_NEAR (parameterValue ("reverb.mix"), 77.0f, 0.05f);
}

//==================================================================================================
using GestureBankClipboard = GestureBankTest;

TEST_F (GestureBankClipboard, PastedGestureTakesTheValuesAndKeepsItsNameAndColour)
{
    bank->selectGesture (3);
    setParameter ("pitch.on", 1.0f); // an edit the tree has not seen yet
    // Set in the slot alone, so the tree can get this value at slot 7 only through the paste.
    setSlotValue (3, "ringmod.freq", 999.0f);

    gestures().getChild (7).setProperty ("name", "Lead", nullptr);
    gestures().getChild (7).setProperty ("colour", 9, nullptr);

    bank->copyGesture (3);
    bank->pasteGesture (7);

    // Compares all values, so the paste must also carry those this test never changed.
    for (int i = 0; i < kNumGestureValues; ++i)
        EXPECT_FLOAT_EQ (bank->slots[7][at (i)].load(), bank->slots[3][at (i)].load()) << gestureParamTable[at (i)].id;

    EXPECT_FLOAT_EQ (slotValue (7, "pitch.on"), 1.0f);
    EXPECT_FLOAT_EQ (treeValue (7, "ringmod.freq"), 999.0f);
    EXPECT_EQ (gestures().getChild (7).getProperty ("name").toString(), "Lead");
    EXPECT_EQ (static_cast<int> (gestures().getChild (7).getProperty ("colour")), 9);
    EXPECT_EQ (bank->getGestureName (7), "Lead");
}

TEST_F (GestureBankClipboard, PastingOntoTheSelectedPadLoadsItsParameters)
{
    setSlotValue (2, "drive.amount", 81.0f);
    bank->copyGesture (2);
    // Pad 0 is selected from the start. Without a load after the paste, the parameters would go on
    // showing the gesture that was replaced.
    bank->pasteGesture (0);

    EXPECT_NEAR (parameterValue ("drive.amount"), 81.0f, 0.05f);
}

TEST_F (GestureBankClipboard, EmptyClipboardsPasteNothing)
{
    // The tree does not have this value, so even a paste that merely wrote slot 5 back would
    // change the XML.
    setSlotValue (5, "crush.bits", 3.0f);
    const auto before = state.state.toXmlString();

    bank->pasteGesture (5);
    bank->pasteBank (0);

    EXPECT_EQ (state.state.toXmlString(), before);
    EXPECT_FLOAT_EQ (slotValue (5, "crush.bits"), 3.0f);
}

TEST_F (GestureBankClipboard, OneCopiedBankPastesIntoEveryBank)
{
    for (int pad = 0; pad < kNumPads; ++pad)
    {
        setSlotValue (pad, "tape.curve", static_cast<float> (pad));
        // Brings the tree in line with the slot, so the copied bank has a different value on each
        // pad and a mix-up of pads would show.
        bank->writeSlotToTree (pad);
    }

    setParameter ("tape.curve", 42.0f); // pending edit of pad 0 in the copied bank
    bank->copyBank (0);

    // One copy serves three pastes, so pasting must not empty the clipboard.
    for (int target = 1; target < kNumBanks; ++target)
        bank->pasteBank (target);

    // Starts at the copied bank itself. There too the tree must show 42 on pad 0, so copying also
    // writes the pending edit into its source.
    for (int b = 0; b < kNumBanks; ++b)
    {
        for (int pad = 0; pad < kNumPads; ++pad)
        {
            const auto slot = b * kNumPads + pad;
            const auto expected = pad == 0 ? 42.0f : static_cast<float> (pad);
            EXPECT_FLOAT_EQ (slotValue (slot, "tape.curve"), expected) << slot;
            EXPECT_FLOAT_EQ (treeValue (slot, "tape.curve"), expected) << slot;
            EXPECT_EQ (gestures().getChild (slot).getProperty ("name").toString(), kPadNoteNames[at (pad)]);
        }
    }
}

TEST_F (GestureBankClipboard, PastingIntoTheActiveBankLoadsTheSelectedGesture)
{
    bank->selectBank (1);
    setSlotValue (3, "tape.curve", 64.0f);
    bank->writeSlotToTree (3);
    bank->copyBank (0);
    bank->selectGesture (3);
    // Confirms that the parameter starts at the default of 50, so the 64 below can only come from
    // the paste.
    ASSERT_NEAR (parameterValue ("tape.curve"), 50.0f, 0.05f);

    bank->pasteBank (1);
    EXPECT_NEAR (parameterValue ("tape.curve"), 64.0f, 0.05f);
}

//==================================================================================================
using GestureBankLocks = GestureBankTest;

TEST_F (GestureBankLocks, LockBitsAreTakenModuloThirtyTwo)
{
    // The smallest int has only its top bit set, which is what lock 31 looks like in a signed
    // number.
    constexpr auto topBit = std::numeric_limits<int>::min();

    struct Case
    {
        int start;
        int bit;
        bool locked;
        int expected;
    };
    // A bit outside 0 to 31 wraps around, negatives included: 32 is bit 0, while -1 and -33 are
    // both bit 31. Clearing bit 5 of 0xff takes away 0x20 and leaves 0xdf, and setting a bit that
    // is already set leaves 6 as it is.
    const Case cases[] {
        {0, 0, true, 1},        {0, 11, true, 1 << 11},     {0, 31, true, topBit},      {0, 32, true, 1},
        {0, 64, true, 1},       {0, -1, true, topBit},      {0, -32, true, 1},          {0, -33, true, topBit},
        {0xff, 5, false, 0xdf}, {topBit | 1, 31, false, 1}, {topBit | 1, -1, false, 1}, {6, 2, true, 6},
    };

    EXPECT_EQ (bank->getGenerateLocks(), 0);

    for (const auto& c : cases)
    {
        // Written straight into the tree, which is where the bank has to read the current locks
        // before it changes one.
        state.state.setProperty ("generateLocks", c.start, nullptr);
        bank->setGenerateLock (c.bit, c.locked);
        EXPECT_EQ (bank->getGenerateLocks(), c.expected) << "bit " << c.bit;
        EXPECT_EQ (static_cast<int> (state.state.getProperty ("generateLocks")), c.expected);
    }
}

//==================================================================================================
using GestureBankPads = GestureBankTest;

TEST_F (GestureBankPads, NamesComeFromTheActiveBankWithPadNotesAsDefault)
{
    // This is pad 2 of bank 1, so its name must stay hidden while bank 0 is active.
    gestures().getChild (1 * kNumPads + 2).setProperty ("name", "Riser", nullptr);

    EXPECT_EQ (bank->getGestureName (2), "D1");
    // Pads out of range are clamped, so -5 gives the first name and 99 the last.
    EXPECT_EQ (bank->getGestureName (-5), "C1");
    EXPECT_EQ (bank->getGestureName (99), "D#2");

    bank->selectBank (1);
    EXPECT_EQ (bank->getGestureName (2), "Riser");

    // With no gestures left in the tree, the names fall back to the pad notes.
    gestures().removeAllChildren (nullptr);
    for (int pad = 0; pad < kNumPads; ++pad)
        EXPECT_EQ (bank->getGestureName (pad), kPadNoteNames[at (pad)]);
}

TEST_F (GestureBankPads, PadKeysFollowTheKeyboardRowUnlessStored)
{
    const juce::String keys ("QZSEDFTGYHUJKOLP");

    for (int pad = 0; pad < kNumPads; ++pad)
        EXPECT_EQ (bank->getPadKey (pad), static_cast<int> (keys[pad])) << pad;

    EXPECT_EQ (bank->getPadKey (-1), 'Q');
    EXPECT_EQ (bank->getPadKey (16), 'P');

    // A stored key replaces the default for its own pad only; pad 1 keeps 'Z'.
    state.state.setProperty ("padKey0", static_cast<int> ('A'), nullptr);
    EXPECT_EQ (bank->getPadKey (0), 'A');
    EXPECT_EQ (bank->getPadKey (1), 'Z');
}

TEST_F (GestureBankPads, DescriptionSummarisesDivisionAndModules)
{
    struct Setting
    {
        int index;
        float value;
    };
    struct Case
    {
        std::vector<Setting> settings;
        int shift;
        const char* expected;
    };
    // The shift moves the division index, which is then held to 0 ("1/1") to 6 ("1/64"): 1/8 is
    // index 3, so a shift of 5 ends at 6. Type 1 adds a dot, type 2 a "T", and reverse an "R".
    // Modules that are on follow as letters in a fixed order, where a switch at 0.5 counts as off
    // and 0.6 as on. The stutter has no letter, and turning it off does not change the division.
    const Case cases[] {
        {{}, 0, "1/8"},
        {{{gv::gateOn, 1}, {gv::delayOn, 1}, {gv::stutterDivisionType, 2}}, 0, "1/8T  [GD]"},
        {{{gv::stutterDivisionType, 1}, {gv::stutterReverse, 1}, {gv::gateOn, 1}, {gv::filterOn, 1}},
         0,
         "1/8. R  [GF]"},
        {{}, 5, "1/64"},
        {{}, -9, "1/1"},
        {{{gv::stutterDivision, 0}}, -1, "1/1"},
        {{{gv::stutterDivision, 6}, {gv::stutterOn, 0}}, 0, "1/64"},
        {{{gv::gateOn, 1},
          {gv::pitchOn, 1},
          {gv::filterOn, 1},
          {gv::crushOn, 1},
          {gv::tapeOn, 1},
          {gv::delayOn, 1},
          {gv::reverbOn, 1},
          {gv::divideOn, 1},
          {gv::flangerOn, 1},
          {gv::driveOn, 1},
          {gv::ringmodOn, 1}},
         0,
         "1/8  [GPFCTDRHLOM]"},
        {{{gv::ringmodOn, 0.6f}, {gv::driveOn, 0.5f}}, 1, "1/16  [M]"},
    };

    for (const auto& c : cases)
    {
        // The settings of each case go into the slots only, so rebuilding from the tree clears
        // those of the case before.
        rebuildBank();
        bank->selectBank (1);

        for (const auto& s : c.settings)
            bank->slots[1 * kNumPads + 15][at (s.index)].store (s.value);

        EXPECT_EQ (bank->describeGesture (15, c.shift), c.expected);
        // A pad beyond the last is clamped, so pad 40 describes the same gesture.
        EXPECT_EQ (bank->describeGesture (40, c.shift), c.expected) << "pad clamped to 15";
    }
}

//==================================================================================================
using GestureBankThreads = GestureBankTest;

/** Records, for every change of the "GESTURES" subtree or the root's own properties, whether
    another thread could take the tree lock at that moment. */
struct LockWatcher final : juce::ValueTree::Listener
{
    explicit LockWatcher (juce::CriticalSection& watchedLock)
        : lock (watchedLock)
    {
    }

    // The lock can be entered again by the thread that holds it, so a try from the writing thread
    // would prove nothing. A short-lived second thread tries instead, and succeeds only if nobody
    // holds the lock.
    void check()
    {
        ++changes;
        bool free = false;
        std::thread probe (
            [this, &free]
            {
                free = lock.tryEnter();
                if (free)
                    lock.exit();
            });
        // The flag lives on this stack frame and is written by the probe, so the thread has to end
        // before the flag is read.
        probe.join();
        unlocked += free ? 1 : 0;
    }

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&) override
    {
        // "PARAM" nodes mirror the parameters and are written by the parameter state rather than
        // by the bank, so they are left out.
        if (! tree.hasType ("PARAM"))
            check();
    }

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { check(); }

    juce::CriticalSection& lock;
    int changes = 0;
    int unlocked = 0;
};

TEST_F (GestureBankThreads, EveryTreeWriteHoldsTheTreeLock)
{
    // Declared after the bank's state and removed by hand below, so the tree never calls a watcher
    // that is gone.
    LockWatcher watcher (bank->getTreeLock());
    state.state.addListener (&watcher);

    setParameter ("gate.depth", 10.0f);
    bank->flushPendingEdit();
    bank->selectGesture (4);
    bank->setGenerateLock (3, true);
    bank->generateSelectedGesture (2);
    bank->resetBank (2);
    setSlotValue (4, "gate.depth", 33.0f);
    bank->copyGesture (4);
    bank->pasteGesture (9);
    bank->generateBank (1, 1);
    bank->copyBank (1);
    bank->pasteBank (3);
    state.state.removeChild (gestures(), nullptr); // the test's own write; removals are not watched
    // With the subtree missing, the reload has to create it, which brings the writes of a full
    // rebuild under the watcher as well.
    bank->reloadFromTree();

    state.state.removeListener (&watcher);

    // Shows that the watcher really saw the writes; without it, zero unlocked changes could simply
    // mean that nothing was observed.
    EXPECT_GT (watcher.changes, 100);
    EXPECT_EQ (watcher.unlocked, 0);
}

TEST_F (GestureBankThreads, SaveOnAnotherThreadAlwaysCarriesTheNewestEdit)
{
    constexpr int kEdits = 1500;
    constexpr float kFirstCutoff = 40.0f;
    // The cutoff rises by 1 with each edit, from 41 for the first to 1540 for the last, so a saved
    // value shows which edit it holds.
    const auto cutoffOfEdit = [] (int edit) { return kFirstCutoff + static_cast<float> (edit); };

    std::atomic<int> completedEdits {0};
    std::atomic<bool> saverRunning {false};
    std::atomic<bool> editsDone {false};
    std::atomic<int> saves {0};
    std::atomic<int> staleSaves {0};

    std::thread saver (
        [&]
        {
            const auto save = [&]
            {
                // Taken before the lock, so it counts only edits finished before the save began.
                // The copy may hold a newer edit, but not an older one.
                const auto newestBeforeSave = completedEdits.load();
                juce::ValueTree copy;
                {
                    // The lock covers both the copy and the pending edit. Otherwise a flush
                    // between the two could move the edit into the live tree, leaving it neither
                    // in the copy nor pending.
                    const juce::ScopedLock lock (bank->getTreeLock());
                    copy = state.state.createCopy();
                    bank->writePendingEditInto (copy);
                }

                const auto saved =
                    static_cast<float> (copy.getChildWithName ("GESTURES").getChild (0)["filter_cutoff"]);
                // Half a step of tolerance absorbs rounding and still tells neighbouring edits
                // apart.
                if (saved < cutoffOfEdit (newestBeforeSave) - 0.5f)
                    ++staleSaves;
                ++saves;
            };

            saverRunning = true;
            while (! editsDone.load())
                save();
            // One more save after the edits have ended guarantees at least one in total and covers
            // the last edit.
            save();
        });

    // Waits until the saver has started, so that the saves overlap the edits.
    while (! saverRunning.load())
        std::this_thread::yield();

    for (int edit = 1; edit <= kEdits; ++edit)
    {
        setParameter ("filter.cutoff", cutoffOfEdit (edit));
        // Counted only once the edit is through, so the saver never expects a value that is still
        // on its way.
        completedEdits = edit;

        // The timer's step, and other writers of the tree, interleaved with the edits.
        if (edit % 3 == 0)
            bank->flushPendingEdit();
        // The target is always bank 1, 2 or 3, so slot 0, whose cutoff the saver checks, is not
        // overwritten.
        if (edit % 97 == 0)
            bank->generateBank (1 + edit % 3, edit % 3);
        if (edit % 31 == 0)
            bank->setGenerateLock (edit % kNumModuleGroups, edit % 2 == 0);
    }

    editsDone = true;
    saver.join();

    EXPECT_GE (saves.load(), 1);
    EXPECT_EQ (staleSaves.load(), 0) << "of " << saves.load() << " saves";

    // Back to a single thread: whatever is still pending is written now, so the tree must end with
    // the last edit, 1540.
    bank->flushPendingEdit();
    EXPECT_FLOAT_EQ (treeValue (0, "filter.cutoff"), cutoffOfEdit (kEdits));
}
} // namespace
