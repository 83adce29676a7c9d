// The MIDI-learn menus of the knobs and the bank buttons: their items, what each does to the
// mapping, and the right click that opens them.

#include "EditorTestSupport.h"
#include "MenuTestSupport.h"

#include "editor/ActiveKnobDrags.h"
#include "editor/QuillmoorEditor.h"
#include "engine/MidiMappingFile.h"

using namespace EditorTestSupport;
using namespace MenuTestSupport;

namespace
{
// Learn targets are numbered in the order of targetControls: macro knobs 0 to 3, module knobs 4 to
// 7, then the bank buttons, so moduleKnobs[1] is target 5.
constexpr int kPitchTarget = 5;
constexpr int kFirstBankTarget = MidiMapping::kNumParameterTargets;

/** An editor whose menus go to a recording presenter. */
struct LearnRig
{
    LearnRig() { editor->setMenuPresenter (menus); }

    /** Right-clicks the control with this componentID and returns the menu it opened. */
    std::vector<Entry> rightClick (const char* id)
    {
        // The function returns a value, which rules out the ASSERT macros, as they leave with a
        // bare return. Hence the EXPECT followed by an explicit way out.
        auto* control = findById (*editor, id);
        EXPECT_NE (control, nullptr) << id;

        if (control == nullptr)
            return {};

        // Without this count, a click that opens nothing would go unnoticed whenever an earlier
        // menu is on record, because lastEntries would hand back that one.
        const auto shown = menus.menus.size();
        click (*control, juce::ModifierKeys::rightButtonModifier);
        EXPECT_EQ (menus.menus.size(), shown + 1) << id << " opened no menu";
        return menus.lastEntries();
    }

    MidiMapping& mapping() { return processor.midiMapping; }

    QuillmoorProcessor processor;
    RecordingPresenter menus;
    // Held by pointer so that a test can close the editor while the recorded callbacks live on.
    // Declared last, it is destroyed before the presenter and the processor it refers to.
    std::unique_ptr<QuillmoorEditor> editor = std::make_unique<QuillmoorEditor> (processor);
};

/** The knob or bank button of each learn target, by componentID. */
const char* const targetControls[] = { "macroKnobs[0]",  "macroKnobs[1]",  "macroKnobs[2]",  "macroKnobs[3]",
                                       "moduleKnobs[0]", "moduleKnobs[1]", "moduleKnobs[2]", "moduleKnobs[3]",
                                       "bankButtons[0]", "bankButtons[1]", "bankButtons[2]", "bankButtons[3]" };
} // namespace

//==================================================================================================
TEST (LearnMenus, AnAssignmentIsNamedByItsControllerOrNote)
{
    struct Case
    {
        int mapping;
        const char* expected;
    };

    // One number holds either kind: 0 to 127 is a controller, 128 to 255 is a note number plus
    // 128, -1 is no assignment. So 179 is note 51, which reads D#2, and 255 is note 127, G8.
    const Case cases[] = {
        { 0, "CC 0" },       { 74, "CC 74" },    { 127, "CC 127" },  { 128, "Note C-2" }, { 164, "Note C1" },
        { 179, "Note D#2" }, { 188, "Note C3" }, { 255, "Note G8" }, { -1, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (QuillmoorEditor::formatMidiAssignment (c.mapping), juce::String (c.expected)) << c.mapping;
}

//==================================================================================================
TEST (KnobLearnMenu, ThePitchKnobOffersLearnAloneThenCancelOnceArmed)
{
    LearnRig rig;

    EXPECT_EQ (rig.rightClick ("moduleKnobs[1]"), (std::vector<Entry> { item (1, "MIDI Learn (controller or note)") }));

    rig.menus.choose (LearnMenus::learnId);
    EXPECT_EQ (rig.mapping().learnTarget.load(), kPitchTarget);

    // Item 3 follows 1 because id 2 belongs to the removal entry, and the knob has no assignment
    // to remove yet: arming a learn assigns nothing by itself.
    EXPECT_EQ (rig.rightClick ("moduleKnobs[1]"),
               (std::vector<Entry> { item (1, "MIDI Learn (controller or note)"), item (3, "Cancel ongoing learn") }));

    rig.menus.choose (LearnMenus::cancelId);
    EXPECT_EQ (rig.mapping().learnTarget.load(), -1);
}

TEST (LearnMenus, EachControlArmsItsOwnTarget)
{
    for (int target = 0; target < MidiMapping::kNumTargets; ++target)
    {
        SCOPED_TRACE (targetControls[target]);
        LearnRig rig;
        // A pad's pending learn is replaced.
        rig.mapping().learnTarget.store (MidiMapping::kFirstPadLearnTarget + 3);
        rig.rightClick (targetControls[target]);

        // The two menus number their items differently: a bank menu uses up ids 1 to 4 for its
        // actions, so its learn item is not the knob menu's id 1.
        rig.menus.choose (target < kFirstBankTarget ? LearnMenus::learnId : LearnMenus::bankFirstLearnId);
        EXPECT_EQ (rig.mapping().learnTarget.load(), target);
    }
}

TEST (LearnMenus, TheLearnItemsFollowTheAssignmentAndAnyPendingLearn)
{
    struct Case
    {
        const char* name;
        int target;
        int mapping;
        int learnTarget;
        std::vector<Entry> expectedLearnItems;
    };

    const auto learn = [] (int first) { return item (first, "MIDI Learn (controller or note)"); };
    // Within a menu the ids keep their distance whatever is shown: learn at first, removal at
    // first + 1, cancel at first + 2. In a bank menu, which starts at 5, that makes removal 6 and
    // cancel 7.
    const auto cancel = [] (int first) { return item (first + 2, "Cancel ongoing learn"); };
    constexpr int knob = LearnMenus::learnId, bank = LearnMenus::bankFirstLearnId;

    // Controller 0 must count as an assignment, since -1 is what marks none. Cancel is expected
    // with any learn under way, be it for a pad, another knob or the control itself.
    const Case cases[] = {
        { "a knob on controller 74", 7, 74, -1, { learn (knob), item (2, "Remove assignment (CC 74)") } },
        { "a knob on controller 0", 0, 0, -1, { learn (knob), item (2, "Remove assignment (CC 0)") } },
        { "a knob on note D#2 while a pad learns",
          3,
          179,
          MidiMapping::kFirstPadLearnTarget,
          { learn (knob), item (2, "Remove assignment (Note D#2)"), cancel (knob) } },
        { "a knob while another knob learns", 2, -1, 6, { learn (knob), cancel (knob) } },
        { "bank 1 unassigned", kFirstBankTarget, -1, -1, { learn (bank) } },
        { "bank 4 on note 36",
          kFirstBankTarget + 3,
          164,
          -1,
          { learn (bank), item (6, "Remove assignment (Note C1)") } },
        { "bank 2 on controller 20 while bank 2 learns",
          kFirstBankTarget + 1,
          20,
          kFirstBankTarget + 1,
          { learn (bank), item (6, "Remove assignment (CC 20)"), cancel (bank) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LearnRig rig;
        rig.mapping().targetMappings[(size_t) c.target].store (c.mapping);
        rig.mapping().learnTarget.store (c.learnTarget);

        // The jmin below keeps the erase within a menu that turns out shorter than those six
        // entries; such a menu then fails the comparison instead of being erased past its end.
        auto entries = rig.rightClick (targetControls[c.target]);

        // A bank menu's learn items follow its header, four actions and a separator.
        if (c.target >= kFirstBankTarget)
            entries.erase (entries.begin(), entries.begin() + juce::jmin ((int) entries.size(), 6));

        EXPECT_EQ (entries, c.expectedLearnItems);
    }
}

//==================================================================================================
TEST (BankMenu, HoldsTheBankActionsWithTheirShortcutsAndPasteOnceABankWasCopied)
{
    LearnRig rig;

    const std::vector<Entry> beforeCopy { header ("Bank 3"),
                                          item (1, "Regenerate", "Ctrl+R"),
                                          item (2, "Clear", "Ctrl+Backspace"),
                                          item (3, "Copy", "Ctrl+C"),
                                          item (4, "Paste", "Ctrl+V", false),
                                          separator(),
                                          item (5, "MIDI Learn (controller or note)") };
    EXPECT_EQ (rig.rightClick ("bankButtons[2]"), beforeCopy);

    rig.menus.choose (BankActions::copy);

    // The copy was made from bank 3 and is offered in bank 1, so just two entries may differ: the
    // title at index 0 and the paste item at index 4.
    auto afterCopy = beforeCopy;
    afterCopy[0] = header ("Bank 1");
    afterCopy[4].enabled = true;
    EXPECT_EQ (rig.rightClick ("bankButtons[0]"), afterCopy) << "any bank's copy lets every bank paste";
}

TEST (LearnMenus, RemovingAnAssignmentClearsItAndWritesTheMappingFileOnce)
{
    struct Case
    {
        const char* name;
        int target;
        int mapping;
        int removeId;
    };

    const Case cases[] = {
        { "bank 4 on note 36", kFirstBankTarget + 3, 164, 6 },
        { "the filter knob on controller 74", 7, 74, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The file is removed before the processor is built, so neither case starts from a mapping
        // file an earlier run left, and what is read further down was written by this removal.
        auto file = MidiMappingFile::getDefaultFile();
        file.deleteFile();

        LearnRig rig;
        rig.mapping().targetMappings[(size_t) c.target].store (c.mapping);
        rig.mapping().targetMappings[0].store (21); // an assignment that stays
        rig.rightClick (targetControls[c.target]);

        // Learned on the audio thread while the menu was open: removed all the same.
        rig.mapping().targetMappings[(size_t) c.target].store (c.mapping + 1);
        // The menu was built for c.mapping, yet the slot now holds c.mapping + 1, for example 75
        // instead of 74. Removal clears the slot by target and does not compare it with the value
        // named in the menu.
        rig.menus.choose (c.removeId);
        EXPECT_EQ (rig.mapping().targetMappings[(size_t) c.target].load(), -1);
        EXPECT_EQ (rig.mapping().targetMappings[0].load(), 21);

        runPendingMessages();
        auto written = MidiMappingValues::defaults();
        ASSERT_TRUE (MidiMappingFile::read (file, written));
        EXPECT_EQ (written.targetMappings[(size_t) c.target], -1);
        EXPECT_EQ (written.targetMappings[0], 21);

        // Written once: nothing writes it again afterwards.
        ASSERT_TRUE (file.deleteFile());
        runPendingMessages();
        // Calling the handler directly also covers a write that is still marked as due but has no
        // message waiting.
        rig.processor.handleAsyncUpdate();
        EXPECT_FALSE (file.exists());
    }
}

TEST (LearnMenus, AnAnswerAfterTheEditorClosedDoesNothing)
{
    LearnRig rig;
    rig.mapping().targetMappings[4].store (74);
    rig.mapping().learnTarget.store (MidiMapping::kFirstPadLearnTarget + 2);
    rig.rightClick ("moduleKnobs[0]");
    rig.editor.reset();

    // 0 is what a dismissed popup reports; 1, 2 and 3 would arm, remove and cancel. If one still
    // acted, the learn target or the mapping of target 4 would no longer hold the values stored
    // above.
    for (int id = 0; id <= 3; ++id)
        rig.menus.choose (id);

    EXPECT_EQ (rig.mapping().targetMappings[4].load(), 74);
    EXPECT_EQ (rig.mapping().learnTarget.load(), MidiMapping::kFirstPadLearnTarget + 2);
    EXPECT_FALSE (rig.mapping().mappingsDirty.load());
}

//==================================================================================================
TEST (MacroKnob, ARightClickNeverMovesItAndALeftDragCountsUntilReleased)
{
    LearnRig rig;
    auto& knob = rig.editor->macroKnobs[1];
    knob.setBounds (0, 0, 80, 80);
    const juce::Point<float> centre (40.0f, 40.0f);
    const auto left = buttonDown (juce::ModifierKeys::leftButtonModifier);
    const auto right = buttonDown (juce::ModifierKeys::rightButtonModifier);
    // y grows downwards, so the negative value drags up.
    const juce::Point<float> up (0.0f, -60.0f);

    // A left drag upwards turns the knob and counts as a drag while the button is down.
    const auto start = knob.getValue();
    knob.mouseDown (mouseEventAt (knob, centre, left));
    EXPECT_EQ (activeKnobDrags, 1);
    knob.mouseDrag (mouseEventAt (knob, centre + up, left, centre, 1, true));
    EXPECT_EQ (activeKnobDrags, 1);
    knob.mouseUp (mouseEventAt (knob, centre + up, left, centre, 1, true));
    EXPECT_EQ (activeKnobDrags, 0);
    const auto turned = knob.getValue();
    // Later checks compare with turned; had the left drag not moved the knob, they could pass
    // without showing anything.
    ASSERT_GT (turned, start);

    // A right press, even dragged, opens the menu and leaves the knob where it is.
    knob.mouseDown (mouseEventAt (knob, centre, right));
    EXPECT_EQ (rig.menus.menus.size(), 1u);
    knob.mouseDrag (mouseEventAt (knob, centre - up, right, centre, 1, true));
    knob.mouseUp (mouseEventAt (knob, centre - up, right, centre, 1, true));
    EXPECT_EQ (knob.getValue(), turned);
    EXPECT_EQ (activeKnobDrags, 0);

    // A right double click opens the menu twice; the knob's own double click (back to its
    // double-click value) is not the right button's.
    knob.mouseDown (mouseEventAt (knob, centre, right, centre, 2));
    // The count goes from 1 to 2 over this whole sequence, so press and double click together open
    // one menu, not two.
    knob.mouseDoubleClick (mouseEventAt (knob, centre, right, centre, 2));
    knob.mouseUp (mouseEventAt (knob, centre, right, centre, 2));
    EXPECT_EQ (rig.menus.menus.size(), 2u);
    EXPECT_EQ (knob.getValue(), turned);
    EXPECT_EQ (activeKnobDrags, 0);
}
