/*
 * Checks undo and redo at two levels. The first tests drive a bare StateHistory with tiny numbered
 * trees, so a returned entry can be recognised by its number. The ProcessorUndo tests then push,
 * undo and redo on a real QuillmoorProcessor and compare parameters, gesture slots and the state
 * tree. In both, a snapshot is pushed before the change it protects, and the state live at undo
 * time becomes the redo entry. Edits can still be pending outside the tree, so whole-tree
 * comparisons go through liveState, which flushes them first.
 */
#include "engine/StateHistory.h"
#include "engine/QuillmoorProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
/** A small state tree that says which snapshot it is. */
juce::ValueTree numberedState (int number)
{
    juce::ValueTree state ("ZembraState");
    state.setProperty ("number", number, nullptr);
    // The child gives copies a nested level to get wrong; the modulo keeps the selection within 0
    // to 15, so number 17 selects 1.
    state.appendChild (juce::ValueTree ("GESTURES").setProperty ("selectedGesture", number % 16, nullptr), nullptr);
    return state;
}

int numberOf (const juce::ValueTree& state)
{
    // An invalid tree has no properties and yields -1, which no numbered state uses.
    return static_cast<int> (state.getProperty ("number", -1));
}

// Takes the value in the parameter's own units and normalises it, because the host call expects 0
// to 1. A failed ASSERT_NE leaves only this helper; the calling test carries on.
void setParameter (QuillmoorProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float rawValue (QuillmoorProcessor& processor, const char* id)
{
    // The raw value is in the parameter's own units, so it compares directly with what
    // setParameter was given. The id must exist, as the pointer is used at once.
    return processor.parameters.getRawParameterValue (id)->load();
}

/** A copy of the whole live state, with the parameter values and the pending edit written. */
juce::ValueTree liveState (QuillmoorProcessor& processor)
{
    // Flushing has to come before the copy, or the latest edit would be missing from the tree
    // being compared.
    processor.gestureBank.flushPendingEdit();
    return processor.parameters.copyState();
}

// Slots are numbered across the banks, 16 to a bank: gesture 2 of bank 3 is slot 3 * 16 + 2 = 50.
float slotValue (QuillmoorProcessor& processor, int slot, int index)
{
    return processor.gestureBank.slots[static_cast<size_t> (slot)][static_cast<size_t> (index)].load();
}
} // namespace

//==================================================================================================
TEST (StateHistoryStacks, SeventeenPushesKeepTheSixteenNewestAndUndoSixteenTimes)
{
    StateHistory history;

    for (int number = 1; number <= 17; ++number)
        history.push (numberedState (number));

    EXPECT_EQ (history.getNumUndoSteps(), StateHistory::kMaxUndoSteps);

    auto current = numberedState (100);
    std::vector<int> undone;

    // One round more than the limit, so the last call meets an empty undo stack and leaves through
    // the break.
    for (int step = 0; step < 17; ++step)
    {
        const auto previous = history.takeUndo (current);

        if (! previous.isValid())
            break;

        undone.push_back (numberOf (previous));
        current = previous;
    }

    // Snapshot 1 was dropped; the rest come back newest first, then undo has nothing left.
    ASSERT_EQ (undone.size(), 16u);
    EXPECT_EQ (undone.front(), 17);
    EXPECT_EQ (undone.back(), 2);
    EXPECT_FALSE (history.takeUndo (current).isValid());
    EXPECT_FALSE (history.canUndo());
    // Redo now holds 100 and then 17 down to 3. The two calls that found nothing to undo must not
    // have added their current state, or the count would pass 16.
    EXPECT_EQ (history.getNumRedoSteps(), 16);
}

TEST (StateHistoryStacks, PushAfterUndoClearsRedoAndTheStacksNeverExceedSixteen)
{
    StateHistory history;
    history.push (numberedState (1));
    const auto previous = history.takeUndo (numberedState (2));
    ASSERT_EQ (numberOf (previous), 1);
    ASSERT_TRUE (history.canRedo());

    // A new push starts another branch, so the redo entry holding 2 must go.
    history.push (numberedState (3));
    EXPECT_FALSE (history.canRedo());
    EXPECT_FALSE (history.takeRedo (numberedState (4)).isValid());

    // Undo and redo only move entries between the stacks.
    for (int number = 10; number < 40; ++number)
        history.push (numberedState (number));

    auto current = numberedState (99);
    for (int step = 0; step < 5; ++step)
        current = history.takeUndo (current);
    for (int step = 0; step < 3; ++step)
        current = history.takeRedo (current);

    EXPECT_LE (history.getNumUndoSteps() + history.getNumRedoSteps(), StateHistory::kMaxUndoSteps);
    // The 30 pushes are capped at 16; five undos leave 11 and 5, then three redos give 14 and 2.
    EXPECT_EQ (history.getNumUndoSteps(), 14);
    EXPECT_EQ (history.getNumRedoSteps(), 2);
}

TEST (StateHistoryStacks, EntriesAreDeepCopiesNeverSharedWithTheCaller)
{
    StateHistory history;
    auto live = numberedState (1);
    history.push (live);

    live.setProperty ("number", 5, nullptr);
    // ValueTree handles share their data, so this edits the child inside live. A copy of the root
    // alone would let the 9 through to the history.
    live.getChildWithName ("GESTURES").setProperty ("selectedGesture", 9, nullptr);

    auto current = numberedState (2);
    const auto restored = history.takeUndo (current);
    EXPECT_EQ (numberOf (restored), 1);
    EXPECT_EQ (static_cast<int> (restored.getChildWithName ("GESTURES")["selectedGesture"]), 1);

    // The state handed in to takeUndo is copied too: changing it later leaves the redo entry.
    current.setProperty ("number", 77, nullptr);
    EXPECT_EQ (numberOf (history.takeRedo (restored)), 2);
}

TEST (StateHistoryStacks, InvalidTreesAreNotRecorded)
{
    StateHistory history;
    history.push (juce::ValueTree());
    EXPECT_FALSE (history.canUndo());

    history.push (numberedState (1));
    // With no valid current state there is nothing to file for redo, so the call must refuse
    // before it pops anything; the counts below prove the entry stayed.
    EXPECT_FALSE (history.takeUndo (juce::ValueTree()).isValid());
    EXPECT_EQ (history.getNumUndoSteps(), 1);
    EXPECT_EQ (history.getNumRedoSteps(), 0);
}

//==================================================================================================
class ProcessorUndo : public testing::Test
{
protected:
    std::unique_ptr<QuillmoorProcessor> processor = std::make_unique<QuillmoorProcessor>();
    // Declared after processor because members initialise in declaration order and this
    // dereferences it.
    QuillmoorProcessor& p = *processor;
};

TEST_F (ProcessorUndo, NothingToUndoOrRedoReturnsFalseAndChangesNothing)
{
    setParameter (p, "global.dryWet", 30.0f);
    const auto before = liveState (p);

    EXPECT_FALSE (p.undo());
    EXPECT_FALSE (p.redo());
    EXPECT_TRUE (liveState (p).isEquivalentTo (before));
}

TEST_F (ProcessorUndo, UndoThenRedoReturnsExactlyWithGesturesAndSelection)
{
    // State 1: an edited gesture 3 selected.
    p.gestureBank.selectGesture (3);
    setParameter (p, "filter.cutoff", 2500.0f);
    setParameter (p, "global.dryWet", 61.0f);
    p.pushUndoSnapshot();
    const auto first = liveState (p);

    // State 2: another selection, a regenerated bank and a pending edit not yet in the tree.
    p.gestureBank.selectGesture (11);
    p.gestureBank.generateActiveBank (2);
    setParameter (p, "gate.depth", 12.0f);
    setParameter (p, "global.dryWet", 7.0f);
    // Read straight from the slots before undo runs, so redo can be checked value by value and not
    // only through the tree.
    const auto secondSlots = [this]
    {
        std::vector<float> values;
        for (int slot = 0; slot < kNumPads; ++slot)
            for (int i = 0; i < kNumGestureValues; ++i)
                values.push_back (slotValue (p, slot, i));
        return values;
    }();
    const auto second = liveState (p);

    ASSERT_TRUE (p.undo());
    EXPECT_TRUE (liveState (p).isEquivalentTo (first));
    EXPECT_EQ (p.gestureBank.selectedGesture.load(), 3);
    EXPECT_FLOAT_EQ (rawValue (p, "filter.cutoff"), 2500.0f);
    EXPECT_FLOAT_EQ (rawValue (p, "global.dryWet"), 61.0f);

    ASSERT_TRUE (p.redo());
    EXPECT_TRUE (liveState (p).isEquivalentTo (second));
    EXPECT_EQ (p.gestureBank.selectedGesture.load(), 11);
    EXPECT_FLOAT_EQ (rawValue (p, "gate.depth"), 12.0f);

    size_t index = 0;
    for (int slot = 0; slot < kNumPads; ++slot)
        for (int i = 0; i < kNumGestureValues; ++i)
            ASSERT_FLOAT_EQ (slotValue (p, slot, i), secondSlots[index++]) << "slot " << slot << " value " << i;

    EXPECT_FALSE (p.redo());
    // The replacing flag must be down again once undo and redo have returned.
    EXPECT_FALSE (p.gestureBank.isReplacingState());
}

TEST_F (ProcessorUndo, UndoRestoresRootPropertiesBecauseTheSnapshotIsTheWholeTree)
{
    struct Property
    {
        const char* name;
        juce::var before;
        juce::var after;
    };

    const Property properties[] = {
        { "uiWidth", 1396, 900 },
        { "uiDarkMode", true, false },
        { "uiSkin", "Brass", "Moss" },
        { "currentPresetName", "Night Drive", "Daybreak" },
        { "presetCategory", "Rhythmic", "Ambient" },
        { "generateIntensity", 1, 2 },
    };

    for (const auto& property : properties)
        p.parameters.state.setProperty (property.name, property.before, nullptr);

    p.pushUndoSnapshot();

    for (const auto& property : properties)
        p.parameters.state.setProperty (property.name, property.after, nullptr);

    // Removed after the snapshot, so undo has to bring the property back and redo has to take it
    // away again. Merely overwriting the properties present in the restored tree would leave it
    // behind.
    p.parameters.state.removeProperty ("presetCategory", nullptr);

    ASSERT_TRUE (p.undo());

    for (const auto& property : properties)
        EXPECT_EQ (p.parameters.state.getProperty (property.name), property.before) << property.name;

    ASSERT_TRUE (p.redo());
    EXPECT_FALSE (p.parameters.state.hasProperty ("presetCategory"));
    EXPECT_EQ (p.parameters.state.getProperty ("currentPresetName"), juce::var ("Daybreak"));
}

TEST_F (ProcessorUndo, UndoAndRedoKeepTheActiveBankAndStopNothing)
{
    p.setActiveBank (1);
    p.gestureBank.selectGesture (2);
    setParameter (p, "pitch.on", 1.0f); // slot 18
    p.pushUndoSnapshot();

    p.setActiveBank (3);
    // Resets the request after the bank change, so the checks below see only what undo and redo
    // do.
    p.gestureEngine.stopRequest.store (GestureEngine::kNoStopRequest);
    setParameter (p, "pitch.on", 0.0f); // slot 50

    ASSERT_TRUE (p.undo());
    EXPECT_EQ (p.gestureBank.activeBank.load(), 3);
    EXPECT_EQ (p.gestureEngine.stopRequest.load(), GestureEngine::kNoStopRequest);
    EXPECT_FLOAT_EQ (slotValue (p, 18, gv::pitchOn), 1.0f);
    EXPECT_FLOAT_EQ (slotValue (p, 50, gv::pitchOn), 0.0f); // the snapshot's bank 3 was untouched
    // The snapshot was taken with bank 1 active and pitch.on at 1, yet bank 3 stays active, so the
    // parameter must follow slot 50 and read 0.
    EXPECT_FLOAT_EQ (rawValue (p, "pitch.on"), slotValue (p, 50, gv::pitchOn));

    ASSERT_TRUE (p.redo());
    EXPECT_EQ (p.gestureBank.activeBank.load(), 3);
    EXPECT_EQ (p.gestureEngine.stopRequest.load(), GestureEngine::kNoStopRequest);
}

TEST_F (ProcessorUndo, SnapshotCarriesTheEditStillPendingAndUndoDropsTheNewOne)
{
    p.gestureBank.selectGesture (4);
    setParameter (p, "delay.mix", 80.0f); // pending, not yet in the tree
    p.pushUndoSnapshot();

    setParameter (p, "delay.mix", 5.0f); // pending again when undo runs
    ASSERT_TRUE (p.undo());

    EXPECT_FLOAT_EQ (slotValue (p, 4, gv::delayMix), 80.0f);
    EXPECT_FLOAT_EQ (rawValue (p, "delay.mix"), 80.0f);

    // The edit that was pending went into the redo step, not into the restored tree.
    p.gestureBank.flushPendingEdit();
    // The GESTURES child index is the slot number. Had the pending 5 survived the undo, the flush
    // would have written it here over the 80.
    const auto tree = p.parameters.state.getChildWithName ("GESTURES").getChild (4);
    EXPECT_FLOAT_EQ (static_cast<float> (tree["delay_mix"]), 80.0f);

    ASSERT_TRUE (p.redo());
    EXPECT_FLOAT_EQ (slotValue (p, 4, gv::delayMix), 5.0f);
}

TEST_F (ProcessorUndo, HostStateLoadLeavesTheUndoStepsAlone)
{
    juce::MemoryBlock saved;
    p.getStateInformation (saved);

    // Two identical snapshots count as two steps, so one undo leaves one entry on each side for
    // the load to disturb.
    p.pushUndoSnapshot();
    p.pushUndoSnapshot();
    ASSERT_TRUE (p.undo());

    p.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    EXPECT_EQ (p.stateHistory.getNumUndoSteps(), 1);
    EXPECT_EQ (p.stateHistory.getNumRedoSteps(), 1);
}
