// The bank buttons' clicks, the four bank actions and the Ctrl edit shortcuts on what lies under
// the pointer.

#include "EditorTestSupport.h"
#include "MenuTestSupport.h"

#include "editor/GenerateIntensity.h"
#include "editor/QuillmoorEditor.h"

using namespace EditorTestSupport;
using namespace MenuTestSupport;

namespace
{
// Each test builds its own BankRig, acts through the editor as a user would, and then reads the
// gesture store, the undo count and the playing pad straight from the processor. Audio advances
// only when a test runs a block of this size, so nothing changes between two checks unless the
// test causes it.
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 256;

/** A prepared processor whose gestures play for as long as they are held (no quantise), with an
    editor whose menus go to a recording presenter and whose pointer the test places. */
struct BankRig
{
    BankRig()
    {
        processor.prepareToPlay (kSampleRate, kBlockSize);
        // Both calls take the normalised 0 to 1 value, not the parameter's own unit. With quantise
        // on, a gesture could start later than the one block that play() runs, and its assertion
        // would then fail.
        processor.parameters.getParameter ("global.quantize")->setValueNotifyingHost (0.0f);
        processor.parameters.getParameter ("global.gestureLength")->setValueNotifyingHost (1.0f); // "Hold"
        editor->setMenuPresenter (menus);
        // The lambda captures the rig and reads the member at each call, so a test can set pointer
        // long after construction. The rig must therefore stay where it was built.
        editor->setPointerLookup ([this] { return pointer; });
        runBlock();
    }

    ~BankRig()
    {
        // The editor goes before the processor releases its resources, because it was built on
        // that processor. In a test that has already closed the editor, this reset does nothing.
        editor.reset();
        processor.releaseResources();
    }

    void runBlock (const juce::MidiBuffer& midi = {})
    {
        buffer.clear();
        // processBlock takes a buffer it may modify, while the parameter is a const reference so
        // that the empty default can bind to it; hence the copy.
        auto copy = midi;
        processor.processBlock (buffer, copy);
    }

    /** Starts pad's gesture of the active bank from its default MIDI note. */
    void play (int pad)
    {
        // Only a note-on is sent and the gesture length is "Hold", so the pad keeps playing until
        // an action under test stops it.
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, MidiMapping::kFirstPadNote + pad, (juce::uint8) 100), 0);
        runBlock (midi);
        // A failed ASSERT leaves only this function, not the calling test, which carries on
        // without the pad playing.
        ASSERT_EQ (playing(), pad);
    }

    // Gives -1 when no gesture plays. A stop shows here only after another block has run.
    int playing() const { return processor.gestureEngine.getActiveGesture(); }
    int activeBank() const { return processor.gestureBank.activeBank.load(); }
    int undoSteps() const { return processor.stateHistory.getNumUndoSteps(); }

    /** The 16 x 60 values of a bank, or of the single slot. */
    std::vector<float> bankValues (int bank) const { return slotValues (bank * kNumPads, kNumPads); }

    // Values come slot by slot, each slot's kNumGestureValues in order. With 60 values per slot,
    // slot 5 starts at index 300 of allValues(), which is how the shortcut test finds a slot in
    // its snapshots.
    std::vector<float> slotValues (int firstSlot, int count = 1) const
    {
        std::vector<float> values;

        for (int slot = firstSlot; slot < firstSlot + count; ++slot)
            for (int i = 0; i < kNumGestureValues; ++i)
                values.push_back (processor.gestureBank.getValue (slot, i));

        return values;
    }

    /** Every slot of the store. */
    std::vector<float> allValues() const { return slotValues (0, kNumSlots); }

    // Calls the editor's handler directly, so no window or keyboard focus is needed. The result
    // tells whether the editor consumed the key, not whether anything changed.
    bool pressCtrl (int keyCode)
    {
        return editor->keyPressed (juce::KeyPress (keyCode, juce::ModifierKeys::ctrlModifier, 0));
    }

    // Declared before the editor, which is constructed from it; members are destroyed in reverse
    // order, so the processor also outlives the editor.
    QuillmoorProcessor processor;
    RecordingPresenter menus;
    std::unique_ptr<QuillmoorEditor> editor = std::make_unique<QuillmoorEditor> (processor);
    juce::Component* pointer = nullptr;
    juce::AudioBuffer<float> buffer { 2, kBlockSize };
};
} // namespace

//==================================================================================================
TEST (BankButtons, ARightClickOpensThatBanksMenuAndALeftClickSwitchesAndStops)
{
    BankRig rig;
    rig.play (3);
    // Indices count from 0 while the menu title counts from 1, so index 2 is "Bank 3".
    auto& third = rig.editor->bankButtons[2];

    click (third, juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ (rig.menus.menus.size(), 1u);
    EXPECT_EQ (rig.menus.lastEntries().front(), header ("Bank 3"));
    EXPECT_EQ (rig.activeBank(), 0);
    // A stop request would only take effect in a block, so without this one the next check would
    // pass even if the right click had asked for a stop.
    rig.runBlock();
    EXPECT_EQ (rig.playing(), 3) << "a right click stops nothing";

    click (third);
    EXPECT_EQ (rig.activeBank(), 2);
    rig.runBlock();
    EXPECT_EQ (rig.playing(), -1);
    EXPECT_EQ (rig.menus.menus.size(), 1u) << "a left click opens no menu";
}

//==================================================================================================
TEST (BankActions, EachActionTakesItsUndoStepAndStopsOnlyOnTheActiveBank)
{
    struct Case
    {
        const char* name;
        int bank;
        // A plain int, as performBankAction takes it, so that the table can also hold an id that
        // stands for no action.
        int action;
        bool bankCopiedFirst;
        int expectedUndoSteps;
        bool expectStop;
        bool expectBankChanged;
    };

    // Bank 0 is active and plays; banks 0 and 1 were regenerated so that they differ from the
    // others and from their cleared state.
    const Case cases[] = {
        { "regenerate the active bank", 0, BankActions::regenerate, false, 1, true, true },
        { "regenerate another bank", 2, BankActions::regenerate, false, 1, false, true },
        { "clear the active bank", 0, BankActions::clear, false, 1, true, true },
        { "clear another bank", 1, BankActions::clear, false, 1, false, true },
        { "copy", 1, BankActions::copy, false, 0, false, false },
        { "paste before any copy", 2, BankActions::paste, false, 0, false, false },
        { "paste onto another bank", 2, BankActions::paste, true, 1, false, true },
        { "paste onto the active bank", 0, BankActions::paste, true, 1, true, true },
        { "a bank that does not exist", 4, BankActions::regenerate, true, 0, false, false },
        { "an action that does not exist", 1, 5, true, 0, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new rig for each case starts with no undo steps, so the expected counts are absolute.
        // The direct gestureBank calls below add none, as the "copy" case shows by expecting 0.
        BankRig rig;
        rig.processor.gestureBank.generateBank (0, GenerateIntensity::extreme);
        rig.processor.gestureBank.generateBank (1, GenerateIntensity::extreme);

        // Bank 1 is the source for every paste case and the target of none, so it still holds the
        // copied values when the result is compared with it.
        if (c.bankCopiedFirst)
            rig.processor.gestureBank.copyBank (1);

        rig.play (5);
        const auto before = rig.allValues();
        // Bank 4 lies past the last bank and has no slots of its own to read, so that case keeps
        // an empty vector and compares the whole store instead.
        const auto bankBefore = c.bank < kNumBanks ? rig.bankValues (c.bank) : std::vector<float>();

        rig.editor->performBankAction (c.bank, c.action);

        EXPECT_EQ (rig.undoSteps(), c.expectedUndoSteps);
        rig.runBlock();
        EXPECT_EQ (rig.playing(), c.expectStop ? -1 : 5);
        EXPECT_EQ (rig.activeBank(), 0);

        if (c.bank < kNumBanks)
        {
            // Compares two booleans, so a bank that changes when it should not fails just like one
            // that stays the same when it should change.
            EXPECT_EQ (rig.bankValues (c.bank) != bankBefore, c.expectBankChanged);
        }
        else
        {
            EXPECT_EQ (rig.allValues(), before);
        }

        if (c.action == BankActions::paste && c.expectBankChanged)
        {
            EXPECT_EQ (rig.bankValues (c.bank), rig.bankValues (1));
        }

        // One undo brings back exactly what the action changed.
        if (c.expectedUndoSteps == 1)
        {
            ASSERT_TRUE (rig.processor.undo());
            EXPECT_EQ (rig.allValues(), before);
        }
    }
}

TEST (BankActions, CopyThenUndoLeavesTheStepBeforeTheCopyToUndo)
{
    BankRig rig;
    const auto fresh = rig.allValues();
    rig.editor->performBankAction (1, BankActions::regenerate);
    const auto regenerated = rig.allValues();

    rig.editor->performBankAction (1, BankActions::copy);
    rig.editor->performBankAction (3, BankActions::paste);
    // Three actions leave two steps: regenerate makes one, copy none, paste the second. The two
    // undos below use them up, so a third returns false.
    EXPECT_EQ (rig.undoSteps(), 2);

    ASSERT_TRUE (rig.processor.undo());
    EXPECT_EQ (rig.allValues(), regenerated) << "the paste is one step";
    ASSERT_TRUE (rig.processor.undo());
    EXPECT_EQ (rig.allValues(), fresh) << "the next step back is the regenerate, not the copy";
    EXPECT_FALSE (rig.processor.undo());
}

//==================================================================================================
TEST (EditShortcuts, ActOnThePadOrBankUnderThePointer)
{
    // The values index the targets array in the test body, so both lists must keep the same order.
    enum Under
    {
        nothing,
        secondBankButton,
        thirdBankButton,
        fifthPad,
        background,
        otherWindowsPad
    };

    struct Case
    {
        const char* name;
        Under under;
        int keyCode;
        bool expectHandled;
        int expectedUndoSteps;
        // The pad expected in the engine's stopRequest after the key press, or none. Of the two
        // shortcuts that change a pad, only Ctrl+Backspace asks for a stop; pasting over the pad
        // does not.
        int expectedStop;
        // Slots are numbered across the banks, bank * kNumPads + pad. Pasting over bank button 2
        // (index 1) with 16 pads per bank changes slots 16 to 31, which must then equal slots 0 to
        // 15.
        int firstChangedSlot; ///< -1: nothing changes
        int changedSlots;
        int pastedFromSlot; ///< -1: no paste
    };

    constexpr int none = GestureEngine::kNoStopRequest;

    // Bank 0 is active and was regenerated; it sits in the bank clipboard and its pad 2 in the
    // gesture clipboard.
    const Case cases[] = {
        { "Ctrl+V over bank button 2", secondBankButton, 'V', true, 1, none, kNumPads, kNumPads, 0 },
        { "Ctrl+V, lower case, over bank button 2", secondBankButton, 'v', true, 1, none, kNumPads, kNumPads, 0 },
        { "Ctrl+V over a pad", fifthPad, 'V', true, 1, none, 5, 1, 2 },
        { "Ctrl+V over the background", background, 'V', true, 0, none, -1, 0, -1 },
        { "Ctrl+V over nothing", nothing, 'V', true, 0, none, -1, 0, -1 },
        { "Ctrl+V over another window's pad", otherWindowsPad, 'V', true, 0, none, -1, 0, -1 },
        { "Ctrl+R over bank button 3", thirdBankButton, 'R', true, 1, none, 2 * kNumPads, kNumPads, -1 },
        { "Ctrl+Backspace over a pad", fifthPad, juce::KeyPress::backspaceKey, true, 1, 5, 5, 1, -1 },
        { "Ctrl+C over bank button 2", secondBankButton, 'C', true, 0, none, -1, 0, -1 },
        { "Ctrl+Q over a pad", fifthPad, 'Q', false, 0, none, -1, 0, -1 },
        { "Ctrl+X over bank button 2", secondBankButton, 'X', false, 0, none, -1, 0, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BankRig rig;
        QuillmoorProcessor otherProcessor;
        QuillmoorEditor otherEditor (otherProcessor);
        auto& bank = rig.processor.gestureBank;
        bank.generateBank (0, GenerateIntensity::extreme);
        bank.copyBank (0);
        bank.copyGesture (2);
        // Clears whatever the setup may have left, so the value read later can only come from the
        // key press. No block runs in between.
        rig.processor.gestureEngine.stopRequest.store (GestureEngine::kNoStopRequest);
        // The other window has something to paste too.
        otherProcessor.gestureBank.generateBank (0, GenerateIntensity::extreme);
        otherProcessor.gestureBank.copyBank (0);
        otherProcessor.gestureBank.copyGesture (2);
        // Selects a pad other than 5, so that a shortcut wrongly reaching the other window's pad 5
        // would show as a changed selection.
        otherProcessor.gestureBank.selectGesture (0);

        juce::Component* const targets[] = { nullptr,
                                             &rig.editor->bankButtons[1],
                                             &rig.editor->bankButtons[2],
                                             &rig.editor->gestureGrid.getPad (5),
                                             &rig.editor->canvas,
                                             &otherEditor.gestureGrid.getPad (5) };
        rig.pointer = targets[c.under];

        const auto before = rig.allValues();
        const auto otherBefore = otherProcessor.gestureBank.getValue (5, 0);
        const auto otherSelected = otherProcessor.gestureBank.selectedGesture.load();

        EXPECT_EQ (rig.pressCtrl (c.keyCode), c.expectHandled);
        EXPECT_EQ (rig.undoSteps(), c.expectedUndoSteps);
        EXPECT_EQ (rig.processor.gestureEngine.stopRequest.load(), c.expectedStop);
        EXPECT_EQ (otherProcessor.stateHistory.getNumUndoSteps(), 0);
        EXPECT_EQ (otherProcessor.gestureBank.getValue (5, 0), otherBefore);
        EXPECT_EQ (otherProcessor.gestureBank.selectedGesture.load(), otherSelected);

        const auto after = rig.allValues();

        for (int slot = 0; slot < kNumSlots; ++slot)
        {
            // For a case that changes nothing, -1 and 0 make this false for every slot (slot < -1
            // never holds), so the loop then requires the whole store to be unchanged.
            const bool inRange = slot >= c.firstChangedSlot && slot < c.firstChangedSlot + c.changedSlots;
            const auto first = after.begin() + slot * kNumGestureValues;
            const bool changed =
                ! std::equal (first, first + kNumGestureValues, before.begin() + slot * kNumGestureValues);

            if (! inRange)
            {
                EXPECT_FALSE (changed) << "slot " << slot;
            }
        }

        if (c.firstChangedSlot >= 0)
        {
            const auto first = before.begin() + c.firstChangedSlot * kNumGestureValues;
            // The range is compared as a whole: at least one value in it must differ, not one in
            // each slot.
            EXPECT_NE (rig.slotValues (c.firstChangedSlot, c.changedSlots),
                       std::vector<float> (first, first + c.changedSlots * kNumGestureValues));
        }

        if (c.pastedFromSlot >= 0)
        {
            // The source slots lie outside the changed range, so the loop above has already shown
            // that they still hold what was copied.
            EXPECT_EQ (rig.slotValues (c.firstChangedSlot, c.changedSlots),
                       rig.slotValues (c.pastedFromSlot, c.changedSlots));
        }

        if (c.under == fifthPad && c.expectHandled)
        {
            EXPECT_EQ (bank.selectedGesture.load(), 5) << "the pad's gesture becomes the selected one";
        }
    }
}

TEST (EditShortcuts, CtrlCOverABankButtonFillsTheClipboardThatTheBankMenuPastes)
{
    BankRig rig;
    rig.processor.gestureBank.generateBank (3, GenerateIntensity::extreme);
    rig.pointer = &rig.editor->bankButtons[3];
    EXPECT_TRUE (rig.pressCtrl ('C'));

    click (rig.editor->bankButtons[0], juce::ModifierKeys::rightButtonModifier);
    const auto entries = rig.menus.lastEntries();
    // The size check comes first and ends the test on failure, so that reading the fifth entry
    // cannot run past the end.
    ASSERT_GE (entries.size(), 5u);
    EXPECT_EQ (entries[4], item (BankActions::paste, "Paste", "Ctrl+V", true));

    rig.menus.choose (BankActions::paste);
    EXPECT_EQ (rig.bankValues (0), rig.bankValues (3));
    EXPECT_EQ (rig.undoSteps(), 1);
}

TEST (EditShortcuts, AHeldShortcutActsOnceUntilItsKeyIsPressedAgain)
{
    struct HeldKeySource : KeyStateSource
    {
        // Reports at most one key as held; 0 stands for none.
        bool isKeyDown (int keyCode) const override { return keyCode == down; }
        int down = 0;
    };

    BankRig rig;
    auto source = std::make_unique<HeldKeySource>();
    // The reference is taken before ownership moves to the editor, so the test can still change
    // the held key. It is valid only while the editor keeps the source.
    auto& keys = *source;
    rig.editor->setKeyStateSource (std::move (source));
    rig.processor.gestureBank.copyBank (0);
    rig.pointer = &rig.editor->bankButtons[1];

    // The key stays down: its repeats are consumed and do nothing.
    keys.down = 'V';
    // The source already reports V as down, yet this first press acts. Only the two repeats are
    // swallowed, so three presses make one undo step.
    EXPECT_TRUE (rig.pressCtrl ('V'));
    EXPECT_TRUE (rig.pressCtrl ('V'));
    EXPECT_TRUE (rig.pressCtrl ('V'));
    EXPECT_EQ (rig.undoSteps(), 1);

    // Let go and pressed again, it acts again; so does another shortcut while V is down.
    keys.down = 0;
    EXPECT_TRUE (rig.pressCtrl ('V'));
    // The second paste writes the same values into bank 1 again and still counts as a step, so the
    // undo count reveals repeats that the bank's values would not.
    EXPECT_EQ (rig.undoSteps(), 2);
    keys.down = 'V';
    EXPECT_TRUE (rig.pressCtrl ('R'));
    EXPECT_EQ (rig.undoSteps(), 3);
}

//==================================================================================================
TEST (BankMenu, AnAnswerAfterTheEditorClosedDoesNothing)
{
    BankRig rig;
    rig.processor.gestureBank.copyBank (2);
    // Gives a mapping-related answer something to alter; the checks at the end expect 74 to remain
    // and no learning to have started.
    rig.processor.midiMapping.targetMappings[9].store (74);
    click (rig.editor->bankButtons[1], juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ (rig.menus.results.size(), 1u);

    const auto before = rig.allValues();
    // The presenter belongs to the rig, so the menu's callback outlives the editor it was made
    // for.
    rig.editor.reset();

    // Calls the one stored callback with each id from 0 to 7. The filled bank clipboard means a
    // paste that got through would add an undo step.
    for (int id = 0; id <= 7; ++id)
        rig.menus.results.front() (id);

    EXPECT_EQ (rig.allValues(), before);
    EXPECT_EQ (rig.undoSteps(), 0);
    EXPECT_EQ (rig.processor.midiMapping.targetMappings[9].load(), 74);
    EXPECT_EQ (rig.processor.midiMapping.learnTarget.load(), -1);
    EXPECT_FALSE (rig.processor.midiMapping.mappingsDirty.load());
}
