// The preset row and the save dialog: the list and its star, "<" and ">", a choice from the list
// as one undo step, saving under the name the preset manager stores, and loads and saves that fail
// changing nothing but a short message.

#include "editor/PresetControls.h"
#include "editor/EditorLayout.h"
#include "editor/EditorTestSupport.h"
#include "editor/QuillmoorEditor.h"
#include "engine/QuillmoorProcessor.h"

#include <memory>
#include <vector>

using namespace EditorTestSupport;

namespace
{
// The state property that holds the name of the chosen preset. The tests read it next to the box
// text, because what is shown and what is stored can differ.
const juce::Identifier currentPresetNameId { "currentPresetName" };

/** Keeps the save dialog the editor opens, so that the test answers it, or not, later. The dialog
    is not the editor's, yet the editor deletes it when the editor goes first: the presenter
    watches it and deletes it itself only when it is still there. */
struct HeldDialog : SaveDialogPresenter
{
    ~HeldDialog() override { discard(); }

    void show (std::unique_ptr<PresetSaveDialog> dialog) override
    {
        // An earlier dialog is deleted first; held is about to be overwritten, and nothing else
        // here would delete it.
        discard();
        held = dialog.release();
    }

    // deleteAndZero deletes whatever held still points to and does nothing on null, so a call
    // after the editor has already deleted the dialog has no effect.
    void discard() { held.deleteAndZero(); }

    juce::Component::SafePointer<PresetSaveDialog> held;
};

/** Hands the dialog to the modal manager, as the framework's presenter does, without putting it
    on the desktop: the manager deletes it once it has finished. */
struct ModalDialogs : SaveDialogPresenter
{
    void show (std::unique_ptr<PresetSaveDialog> dialog) override
    {
        auto* window = dialog.release();
        // Visible first: the manager drops a modal component that becomes hidden.
        window->setVisible (true);
        // The last argument hands ownership to the modal manager, which is why the pointer was
        // released above. The first leaves the keyboard focus where it is.
        window->enterModalState (false, nullptr, true);
        shown = window;
    }

    juce::Component::SafePointer<PresetSaveDialog> shown;
};

juce::File presetsFolder()
{
    return PresetManager::getPresetsFolder();
}

juce::File userFile (const juce::String& name)
{
    // The name is used as given, with nothing removed; a test has to pass it in its stored form,
    // Drums fast and not Drums, fast.
    return presetsFolder().getChildFile (name + ".zembra");
}

/** Every preset file in the folder, by name. */
juce::StringArray userPresetFiles()
{
    juce::StringArray names;

    for (const auto& file : presetsFolder().findChildFiles (juce::File::findFiles, false, "*.zembra"))
        names.add (file.getFileNameWithoutExtension());

    // Sorted because the order of a folder listing is not fixed, and the lists from before and
    // after an action are compared as they are.
    names.sort (false);
    return names;
}

// Owns a processor and, once open() is called, an editor on it. Members are destroyed in reverse
// order, so the editor goes before the processor and before the dialog presenter it refers to.
class PresetControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Presets are real files that outlive a test, so the folder is emptied before the
        // processor is built. Folders are included, since one test leaves a folder named like a
        // preset file behind.
        for (const auto& file : presetsFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            if (file.getFileName() != "midi-mappings.xml")
                file.deleteRecursively();

        processor = std::make_unique<QuillmoorProcessor>();
    }

    void TearDown() override
    {
        // The editor closes while the processor is still there, and the messages it posted are
        // handled now, not in the next test.
        editor.reset();
        runPendingMessages();
    }

    QuillmoorEditor& open()
    {
        // The new editor is built before the assignment drops any old one. A test that opens
        // several in a row resets the previous one first, so that two do not exist at once.
        editor = std::make_unique<QuillmoorEditor> (*processor);
        editor->setSaveDialogPresenter (dialogs);
        return *editor;
    }

    juce::String currentName() { return processor->getStateProperty (currentPresetNameId).toString(); }

    /** Chooses name in the preset box as a user would: the box's change callback runs. */
    void choose (const juce::String& name)
    {
        // A name that is not listed selects nothing and reports nothing, so the caller's checks
        // have to notice. The synchronous notification makes the callback run before this returns.
        auto& box = editor->presetBox;

        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemText (i) == name)
                box.setSelectedItemIndex (i, juce::sendNotificationSync);
    }

    void press (juce::Button& button)
    {
        // triggerClick just posts a message; the click takes effect when the queue is run.
        button.triggerClick();
        runPendingMessages();
    }

    /** The values of every gesture of the active bank. */
    std::vector<float> activeBankValues() { return EditorTestSupport::activeBankValues (*processor); }

    juce::String message() { return findAs<juce::Label> (*editor, "presetMessageLabel")->getText(); }

    /** Opens the save dialog with "SAVE"; null when none was shown. */
    PresetSaveDialog* openSaveDialog()
    {
        press (editor->saveButton);
        // A dialog still held from an earlier call would be returned as well if no new one came,
        // so tests that open several discard each when done with it.
        return dialogs.held.getComponent();
    }

    HeldDialog dialogs;
    std::unique_ptr<QuillmoorProcessor> processor;
    std::unique_ptr<QuillmoorEditor> editor;
};
} // namespace

//==================================================================================================
// The list and the star

TEST (PresetRowRules, StepsRoundTheListFromTheSelectedItem)
{
    struct Case
    {
        int selected, count, direction, expected;
    };

    // Stepping wraps at both ends: 4 of 5 forward gives 0, and 0 backward gives 4. With nothing
    // selected both directions start at 0, the out-of-range 9 of 5 forward also gives 0, and an
    // empty list gives -1.
    const Case cases[] = {
        { 2, 5, 1, 3 }, { 4, 5, 1, 0 },  { -1, 5, 1, 0 },  { -1, 5, -1, 0 }, { 0, 5, -1, 4 }, { 2, 5, -1, 1 },
        { 0, 1, 1, 0 }, { 0, 1, -1, 0 }, { -1, 0, 1, -1 }, { 3, 0, -1, -1 }, { 9, 5, 1, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PresetRow::steppedIndex (c.selected, c.count, c.direction), c.expected)
            << "selected " << c.selected << " of " << c.count << ", direction " << c.direction;
}

TEST_F (PresetControlsTest, TheBoxListsThePresetsAndShowsTheStoredNameWithItsStar)
{
    processor->presetManager.setFavourite ("Slow Bloom", true);

    struct Case
    {
        juce::var storedName;
        int expectedIndexOfName; // -1: nothing selected
        bool starLit, starEnabled;
    };

    const Case cases[] = {
        { {}, -1, false, false },
        { "Slow Bloom", 0, true, true },
        { "Gravel Pit", 0, false, true },
        { "Gone Since", -1, false, true }, // shown as text, no item selected
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.storedName.toString());
        // Stored before the editor opens, as opening it is what has to pick the name up.
        processor->setStateProperty (currentPresetNameId, c.storedName);
        auto& e = open();
        const auto names = processor->presetManager.getPresetNames();

        ASSERT_EQ (e.presetBox.getNumItems(), names.size());
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ (e.presetBox.getItemText (i), names[i]);

        // The table's 0 just means that the name is listed. Its real position is looked up in the
        // manager's list, so the test does not depend on the order of the presets.
        const auto expectedIndex = c.expectedIndexOfName < 0 ? -1 : names.indexOf (c.storedName.toString());
        EXPECT_EQ (e.presetBox.getSelectedItemIndex(), expectedIndex);
        EXPECT_EQ (e.presetBox.getText(), c.storedName.toString());
        EXPECT_EQ (e.favouriteButton.getToggleState(), c.starLit);
        // The star needs a name, not a listed preset: it is enabled for the one that is gone and
        // disabled for the empty name.
        EXPECT_EQ (e.favouriteButton.isEnabled(), c.starEnabled);
        editor.reset();
    }
}

TEST_F (PresetControlsTest, TheStarMarksAndUnmarksTheShownPreset)
{
    auto& e = open();
    e.refreshPresetControls ("Half Light");
    ASSERT_FALSE (e.favouriteButton.getToggleState());

    press (e.favouriteButton);
    EXPECT_TRUE (processor->presetManager.isFavourite ("Half Light"));
    EXPECT_TRUE (e.favouriteButton.getToggleState());

    press (e.favouriteButton);
    EXPECT_FALSE (processor->presetManager.isFavourite ("Half Light"));
    EXPECT_FALSE (e.favouriteButton.getToggleState());
}

//==================================================================================================
// Choosing and stepping

TEST_F (PresetControlsTest, EachChoiceIsOneUndoStepAndIsRemembered)
{
    auto& e = open();

    choose ("Slow Bloom");
    EXPECT_EQ (currentName(), "Slow Bloom");
    EXPECT_EQ (processor->stateHistory.getNumUndoSteps(), 1);
    const auto slowBloom = activeBankValues();

    choose ("Gravel Pit");
    EXPECT_EQ (currentName(), "Gravel Pit");
    EXPECT_EQ (processor->stateHistory.getNumUndoSteps(), 2);
    ASSERT_NE (activeBankValues(), slowBloom) << "the two presets must differ for the undo to show";

    press (e.undoButton);
    EXPECT_EQ (activeBankValues(), slowBloom);
    EXPECT_EQ (currentName(), "Slow Bloom");
    EXPECT_EQ (processor->stateHistory.getNumUndoSteps(), 1);
    EXPECT_EQ (message(), "");

    // The box shows the preset of the state that undo and redo bring back.
    EXPECT_EQ (e.presetBox.getText(), "Slow Bloom");
    press (e.redoButton);
    EXPECT_EQ (e.presetBox.getText(), "Gravel Pit");
    press (e.undoButton);
    // The second undo passes the first choice, back to the state in which no preset had been
    // chosen, so the text is empty and the star has nothing to mark.
    press (e.undoButton);
    EXPECT_EQ (e.presetBox.getText(), "");
    EXPECT_FALSE (e.favouriteButton.isEnabled());
}

TEST_F (PresetControlsTest, LessAndGreaterStepRoundTheListAndLoadThePreset)
{
    auto& e = open();
    const auto names = processor->presetManager.getPresetNames();
    const int last = names.size() - 1;

    struct Case
    {
        const char* label;
        int selected; // -1: nothing selected
        bool next;
        int expected;
    };

    const Case cases[] = {
        { "third, >", 2, true, 3 },  { "last, >", last, true, 0 },   { "none, >", -1, true, 0 },
        { "none, <", -1, false, 0 }, { "first, <", 0, false, last }, { "third, <", 2, false, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The case before left a preset loaded. Clearing the selection gives the rows with -1
        // their start; for the others a name is then shown without being loaded, so the press is
        // what adds the undo step.
        e.refreshPresetControls ({});

        if (c.selected >= 0)
            e.refreshPresetControls (names[c.selected]);

        const int undoSteps = processor->stateHistory.getNumUndoSteps();
        press (c.next ? e.nextPresetButton : e.previousPresetButton);

        EXPECT_EQ (e.presetBox.getSelectedItemIndex(), c.expected);
        EXPECT_EQ (currentName(), names[c.expected]);
        // One press adds one step until the history is full at 16. The six rows end at 6 steps, so
        // the cap is not reached here.
        EXPECT_EQ (processor->stateHistory.getNumUndoSteps(), juce::jmin (undoSteps + 1, 16));
    }
}

TEST_F (PresetControlsTest, LessAndGreaterDoNothingWithAnEmptyList)
{
    auto& e = open();
    // Cleared without a notification, so that emptying the box does not itself run the change
    // callback.
    e.presetBox.clear (juce::dontSendNotification);

    press (e.nextPresetButton);
    press (e.previousPresetButton);

    EXPECT_EQ (e.presetBox.getSelectedItemIndex(), -1);
    EXPECT_EQ (processor->stateHistory.getNumUndoSteps(), 0);
    // isVoid is stricter than an empty currentName(): it also rules out that an empty name was
    // written.
    EXPECT_TRUE (processor->getStateProperty (currentPresetNameId).isVoid());
}

TEST_F (PresetControlsTest, APresetThatCannotLoadChangesNothingButSaysSo)
{
    struct Case
    {
        const char* name;
        const char* fileText; // nullptr: the file is gone by the time the preset is chosen
    };

    // Each row fails in its own way: no file, XML cut off inside an attribute, well-formed XML
    // with another root element, and a file with no content.
    const Case cases[] = {
        { "Vanished", nullptr },
        { "Damaged", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ZembraState presetCategory=\"Amb" },
        { "Foreign", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<OtherState presetCategory=\"\"/>\r\n" },
        { "Empty", "" },
    };

    auto& e = open();

    for (const auto& c : cases)
    {
        if (c.fileText == nullptr)
            ASSERT_TRUE (processor->presetManager.savePreset (c.name, {}));
        else if (*c.fileText == 0)
            ASSERT_TRUE (userFile (c.name).create().wasOk());
        else
            ASSERT_TRUE (userFile (c.name).replaceWithText (c.fileText));
    }

    // One preset loaded, one load undone: there is an undo and a redo step to keep.
    choose ("Slow Bloom");
    choose ("Gravel Pit");
    // Two choices and one undo leave one step on each side. A failed load that recorded a step of
    // its own would change these counts.
    press (e.undoButton);
    e.refreshPresetControls ("Slow Bloom");
    ASSERT_EQ (processor->stateHistory.getNumUndoSteps(), 1);
    ASSERT_EQ (processor->stateHistory.getNumRedoSteps(), 1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Rereads the folder, so the new files are listed, and empties the box, so that finding
        // Slow Bloom in it later shows the failed load put the stored preset back.
        e.refreshPresetControls ({});
        ASSERT_GE (e.presetBox.getNumItems(), 28);

        // Deleted after the list was filled, so the name can still be chosen though nothing is
        // behind it.
        if (c.fileText == nullptr)
            userFile (c.name).deleteFile();

        // The state is compared as XML text, which catches a change to any value written into it,
        // including one a half-finished load would make.
        const auto stateBefore = processor->parameters.copyState().toXmlString();
        choose (c.name);

        EXPECT_EQ (processor->stateHistory.getNumUndoSteps(), 1);
        EXPECT_EQ (processor->stateHistory.getNumRedoSteps(), 1);
        EXPECT_EQ (currentName(), "Slow Bloom");
        EXPECT_EQ (e.presetBox.getText(), "Slow Bloom");
        EXPECT_EQ (processor->parameters.copyState().toXmlString(), stateBefore);
        EXPECT_EQ (message(), PresetRow::loadFailedMessage (c.name));
    }
}

TEST_F (PresetControlsTest, TheMessageLineClearsAfterItsTicks)
{
    auto& e = open();
    // A text that matches no item still runs the change callback, and the load of a preset that
    // does not exist fails. This is the short way to raise the message.
    e.presetBox.setText ("Nowhere", juce::sendNotificationSync);
    ASSERT_EQ (message(), PresetRow::loadFailedMessage ("Nowhere"));

    // Runs messageTicks - 1 ticks, as the count starts at 1. The message is still there after them
    // and goes with the next.
    for (int tick = 1; tick < PresetRow::messageTicks; ++tick)
        e.timerCallback();

    EXPECT_EQ (message(), PresetRow::loadFailedMessage ("Nowhere"));
    e.timerCallback();
    EXPECT_EQ (message(), "");
}

//==================================================================================================
// The save dialog

TEST_F (PresetControlsTest, TheDialogOpensWithTheShownNameAndNoCategory)
{
    auto& e = open();

    for (const juce::String shown : { "", "Half Light" })
    {
        e.refreshPresetControls (shown);
        auto* dialog = openSaveDialog();
        ASSERT_NE (dialog, nullptr);

        EXPECT_EQ (dialog->getName(), "Save Preset");
        EXPECT_EQ (dialog->messageLabel.getText(), "Name and category:");
        EXPECT_EQ (findAs<juce::TextEditor> (*dialog, "name")->getText(), shown);
        auto* category = findAs<juce::ComboBox> (*dialog, "category");
        ASSERT_NE (category, nullptr);
        EXPECT_EQ (category->getSelectedItemIndex(), 0);
        EXPECT_EQ (category->getText(), "(No category)");
        EXPECT_EQ (category->getNumItems(), 10);
        EXPECT_EQ (category->getItemText (2), "Drum Fills");
        EXPECT_EQ (dialog->categoryLabel.getText(), "Category");
        dialogs.discard();
    }
}

TEST_F (PresetControlsTest, TheDialogSavesUnderTheStoredNameOrNothing)
{
    enum class End
    {
        returnInName,
        escapeInName,
        returnOnDialog,
        escapeOnDialog,
        saveButton,
        cancelButton
    };

    struct Case
    {
        const char* typed;
        int categoryIndex;
        End end;
        const char* stored; // nullptr: nothing saved
        const char* category;
    };

    // The fourth row is trimmed and loses its comma: it is stored as Drums fast. The blank name
    // ends the dialog like a cancel, though it is confirmed with Return. Category index 0 is
    // stored as an empty category.
    const Case cases[] = {
        { "X", 2, End::returnInName, "X", "Drum Fills" },
        { "Y", 0, End::saveButton, "Y", "" },
        { "Z", 5, End::returnOnDialog, "Z", "Build Ups" },
        { "  Drums, fast ", 7, End::returnInName, "Drums fast", "Ambient" },
        { "   ", 1, End::returnInName, nullptr, nullptr },
        { "Kept", 1, End::escapeInName, nullptr, nullptr },
        { "Kept", 1, End::escapeOnDialog, nullptr, nullptr },
        { "Kept", 1, End::cancelButton, nullptr, nullptr },
    };

    // The star is looked up under the stored name.
    processor->presetManager.setFavourite ("Drums fast", true);
    auto& e = open();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Every row starts from the same shown preset, which the rows that save nothing must find
        // unchanged, both in the box and in the stored name.
        e.refreshPresetControls ("Half Light");
        const auto filesBefore = userPresetFiles();

        auto* dialog = openSaveDialog();
        ASSERT_NE (dialog, nullptr);
        dialog->nameEditor.setText (c.typed);
        dialog->categoryBox.setSelectedItemIndex (c.categoryIndex, juce::sendNotificationSync);

        switch (c.end)
        {
            case End::returnInName:
                dialog->nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
                break;
            case End::escapeInName:
                dialog->nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
                break;
            case End::returnOnDialog:
                dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
                break;
            case End::escapeOnDialog:
                dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
                break;
            case End::saveButton:
                press (dialog->saveButton);
                break;
            case End::cancelButton:
                press (dialog->cancelButton);
                break;
        }

        // The text field hands its Return and Escape on through a posted message.
        runPendingMessages();
        EXPECT_TRUE (dialog->hasFinished());

        if (c.stored != nullptr)
        {
            EXPECT_TRUE (userFile (c.stored).existsAsFile());
            EXPECT_EQ (processor->presetManager.getPresetCategory (c.stored), c.category);
            EXPECT_EQ (e.presetBox.getText(), c.stored);
            EXPECT_EQ (e.presetBox.getItemText (e.presetBox.getSelectedItemIndex()), c.stored) << "listed and selected";
            EXPECT_EQ (currentName(), c.stored);
            EXPECT_EQ (e.favouriteButton.getToggleState(), processor->presetManager.isFavourite (c.stored));
        }
        else
        {
            // Comparing the whole listing catches a file saved under any other name too, for
            // instance one made from the blank text.
            EXPECT_EQ (userPresetFiles(), filesBefore);
            EXPECT_EQ (e.presetBox.getText(), "Half Light");
            EXPECT_EQ (currentName(), "Half Light");
        }

        EXPECT_EQ (message(), "");
        dialogs.discard();
    }

    EXPECT_TRUE (e.favouriteButton.isEnabled());
}

TEST_F (PresetControlsTest, AFailedSaveKeepsTheShownPresetAndSaysSo)
{
    auto& e = open();
    e.refreshPresetControls ("Half Light");

    // A folder with something in it where the preset file would go: the write cannot replace it.
    const auto blocked = userFile ("Blocked");
    ASSERT_TRUE (blocked.createDirectory().wasOk());
    ASSERT_TRUE (blocked.getChildFile ("inside").replaceWithText ("x"));

    auto* dialog = openSaveDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->nameEditor.setText ("Blocked");
    // The dialog answers this key at once, without a posted message, so the outcome can be checked
    // straight away.
    dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    EXPECT_TRUE (blocked.isDirectory());
    EXPECT_EQ (e.presetBox.getText(), "Half Light");
    EXPECT_EQ (currentName(), "Half Light");
    EXPECT_EQ (e.presetBox.getNumItems(), processor->presetManager.getPresetNames().size());
    EXPECT_EQ (message(), PresetRow::saveFailedMessage ("Blocked"));
}

TEST_F (PresetControlsTest, ClosingTheEditorClosesItsSaveDialog)
{
    struct Case
    {
        const char* name;
        bool answeredBeforeClosing; // Save pressed, the modal manager not yet run
        bool saved;
    };

    const Case cases[] = {
        { "open", false, false },
        { "answered", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ModalDialogs modal;
        // A new processor for each row, so a name stored in one does not carry over into the state
        // of the next. The editor is null at this point; it must not outlive the processor it
        // refers to.
        processor = std::make_unique<QuillmoorProcessor>();
        editor = std::make_unique<QuillmoorEditor> (*processor);
        editor->setSaveDialogPresenter (modal);
        userFile ("Orphan").deleteFile();

        press (editor->saveButton);
        ASSERT_NE (modal.shown.getComponent(), nullptr);
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
        modal.shown->nameEditor.setText ("Orphan");
        const auto deliver = modal.shown->onFinished;

        if (c.answeredBeforeClosing)
            modal.shown->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

        // In the answered row the save has already been made, but the manager has not yet deleted
        // the dialog. Either way the dialog must be gone as soon as the editor is, before any
        // message runs.
        editor.reset();
        EXPECT_EQ (modal.shown.getComponent(), nullptr) << "the dialog is gone with the editor";
        runPendingMessages();
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        EXPECT_EQ (userFile ("Orphan").existsAsFile(), c.saved);

        // A result that still arrives from a dialog of the closed editor does nothing.
        userFile ("Orphan").deleteFile();
        const auto stateName = processor->getStateProperty (currentPresetNameId);
        // A callback that still reached the editor's save would write the file and store the name.
        // The file was deleted just above, so its absence shows that the call did nothing.
        deliver (PresetSaveDialog::saveResult, "Orphan", {});
        EXPECT_FALSE (userFile ("Orphan").exists());
        EXPECT_EQ (processor->getStateProperty (currentPresetNameId), stateName);
    }
}

TEST_F (PresetControlsTest, TheFrameworksDialogGoesOnTheDesktopAsItsAlertWindowsDo)
{
    // The editor installs the product look as the default one, which the dialog, a window of its
    // own, draws with.
    auto& e = open();
    PresetSaveDialog dialog ("A");
    ASSERT_EQ (&dialog.getLookAndFeel(), &e.mainLook);

    const int style = SaveDialogPresenter::prepareForDesktop (dialog);

    EXPECT_EQ (style, e.mainLook.getAlertBoxWindowFlags());
    EXPECT_EQ (style & juce::ComponentPeer::windowHasTitleBar, 0) << "its title is its own";
    EXPECT_EQ (style & juce::ComponentPeer::windowHasCloseButton, 0);
    EXPECT_TRUE (dialog.isOpaque());
    // No window of this process is kept on top, so neither is the dialog.
    EXPECT_FALSE (dialog.isAlwaysOnTop());
}

TEST_F (PresetControlsTest, ADragOnTheDialogMovesItAndKeepsItWhole)
{
    struct Case
    {
        // From (100, 100) the first drag lands at (130, 120). The second asks for (-400, -400) and
        // stops at 0. The third asks for (1100, 1100) and stops where the dialog's far edges meet
        // the parent's: 800 - 360 = 440 and 600 - 190 = 410.
        juce::Point<int> drag, expectedTopLeft;
    };

    // The dialog starts at (100, 100) in a parent of 800 x 600.
    const Case cases[] = {
        { { 30, 20 }, { 130, 120 } },
        { { -500, -500 }, { 0, 0 } },
        { { 1000, 1000 }, { 800 - 360, 600 - 190 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.drag.toString());
        juce::Component parent;
        parent.setSize (800, 600);
        PresetSaveDialog dialog ("A");
        parent.addAndMakeVisible (dialog);
        dialog.setTopLeftPosition (100, 100);
        ASSERT_EQ (dialog.getWidth(), 360);
        ASSERT_EQ (dialog.getHeight(), 190);

        // On the title, clear of the controls.
        const juce::Point<float> start (20.0f, 10.0f);
        const auto modifiers = buttonDown (juce::ModifierKeys::leftButtonModifier);
        dialog.mouseDown (mouseEventAt (dialog, start, modifiers));
        dialog.mouseDrag (mouseEventAt (dialog, start + c.drag.toFloat(), modifiers, start, 1, true));

        EXPECT_EQ (dialog.getPosition(), c.expectedTopLeft);
        parent.removeChildComponent (&dialog);
    }
}

TEST_F (PresetControlsTest, TheDialogEndsOnce)
{
    PresetSaveDialog dialog ("A");
    std::vector<int> results;
    dialog.onFinished = [&results] (int result, const juce::String&, const juce::String&)
    { results.push_back (result); };

    // Return gives the first result. The Escape and the close request that follow come to a
    // finished dialog and must add nothing, or a save could be followed by a cancel.
    dialog.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    dialog.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    dialog.userTriedToCloseWindow();

    EXPECT_EQ (results, std::vector<int> { PresetSaveDialog::saveResult });
}

//==================================================================================================
// The browser

TEST_F (PresetControlsTest, BrowseShowsTheBrowserWhichReportsTheLoadedPresetToTheRow)
{
    auto& e = open();
    e.setSize (1396, 756);
    auto& browser = e.presetBrowser;

    EXPECT_FALSE (browser.isVisible());
    EXPECT_EQ (browser.getNumRows(), 0) << "filled only when shown";

    press (e.browseButton);
    ASSERT_TRUE (browser.isVisible());
    EXPECT_EQ (browser.getBounds(), buildNormalLayoutTable (false).presetBrowser);
    // Later children are drawn in front, so the last one covers the rest.
    EXPECT_EQ (e.canvas.getChildren().getLast(), &browser) << "in front of the header and the bays";

    const int row = browser.getFilteredNames().indexOf ("Slow Bloom");
    ASSERT_GE (row, 0);
    // A point to the right of the star column and halfway down the row, so the click falls on the
    // name and not on the star.
    const juce::Point<float> onName ((float) PresetBrowserView::kStarColumnWidth + 40.0f,
                                     (float) PresetBrowserView::kRowHeight / 2);
    browser.listBoxItemClicked (row,
                                mouseEventAt (browser, onName, buttonDown (juce::ModifierKeys::leftButtonModifier)));

    EXPECT_EQ (e.presetBox.getText(), "Slow Bloom");
    EXPECT_EQ (e.presetBox.getItemText (e.presetBox.getSelectedItemIndex()), "Slow Bloom");
    EXPECT_EQ (currentName(), "Slow Bloom");
    EXPECT_EQ (processor->stateHistory.getNumUndoSteps(), 1);

    // A preset that does not load from the browser changes nothing and the row says so.
    ASSERT_TRUE (PresetManager::getPresetFile ("Broken").replaceWithText ("not a preset"));
    // Broken was written after the list had been filled, so BROWSE is pressed again to have it
    // read the folder anew.
    press (e.browseButton);
    const int broken = browser.getFilteredNames().indexOf ("Broken");
    ASSERT_GE (broken, 0);
    browser.listBoxItemClicked (broken,
                                mouseEventAt (browser, onName, buttonDown (juce::ModifierKeys::leftButtonModifier)));
    EXPECT_EQ (e.presetBox.getText(), "Slow Bloom");
    EXPECT_EQ (currentName(), "Slow Bloom");
    EXPECT_EQ (processor->stateHistory.getNumUndoSteps(), 1);
    EXPECT_EQ (message(), "Preset \"Broken\" could not be loaded");

    press (*findAs<juce::Button> (browser, "closeButton"));
    EXPECT_FALSE (browser.isVisible());

    // The lite view has no browser; back in the normal view it waits for "BROWSE" again.
    press (e.browseButton);
    // The first switch hides the open browser and the second returns to the normal view; the
    // browser must not reappear from having been open before.
    press (e.liteToggle);
    EXPECT_FALSE (browser.isVisible());
    press (e.liteToggle);
    EXPECT_FALSE (browser.isVisible());
}

TEST_F (PresetControlsTest, TheMessageLineShowsInFrontOfTheOpenBrowser)
{
    // The line has to win in both orders: when the message comes while the browser is open, and
    // when the browser opens over a message already there.
    enum class Failure
    {
        inTheBrowser,
        beforeBrowse
    };

    const Failure cases[] = { Failure::inTheBrowser, Failure::beforeBrowse };
    ASSERT_TRUE (PresetManager::getPresetFile ("Broken").replaceWithText ("not a preset"));

    for (const auto failure : cases)
    {
        SCOPED_TRACE (failure == Failure::inTheBrowser ? "a load from the browser fails" : "a load fails, then BROWSE");
        auto& e = open();
        e.setSize (1396, 756);
        auto& browser = e.presetBrowser;
        auto* line = findAs<juce::Label> (e, "presetMessageLabel");
        ASSERT_NE (line, nullptr);

        // Both are children of the canvas, so their bounds can be intersected directly. An empty
        // overlap would leave nothing to compare in the pictures taken below.
        const auto underBrowser = line->getBounds().getIntersection (browser.getBounds());
        ASSERT_FALSE (underBrowser.isEmpty()) << "the line and the browser overlap in the layout";

        if (failure == Failure::beforeBrowse)
            e.presetBox.setText ("Broken", juce::sendNotificationSync);

        press (e.browseButton);
        ASSERT_TRUE (browser.isVisible());

        if (failure == Failure::inTheBrowser)
        {
            const int row = browser.getFilteredNames().indexOf ("Broken");
            ASSERT_GE (row, 0);
            const juce::Point<float> onName ((float) PresetBrowserView::kStarColumnWidth + 40.0f,
                                             (float) PresetBrowserView::kRowHeight / 2);
            browser.listBoxItemClicked (
                row, mouseEventAt (browser, onName, buttonDown (juce::ModifierKeys::leftButtonModifier)));
        }

        ASSERT_EQ (message(), PresetRow::loadFailedMessage ("Broken"));
        const auto& children = e.canvas.getChildren();
        EXPECT_GT (children.indexOf (line), children.indexOf (&browser));

        // The text shows over the browser: that part of the window changes when the line clears.
        const auto withMessage = e.createComponentSnapshot (underBrowser, true, 1.0f);

        for (int tick = 0; tick < PresetRow::messageTicks; ++tick)
            e.timerCallback();

        ASSERT_EQ (message(), "");
        // With the browser still open, the vanished text is what can account for the difference
        // between the two pictures.
        ASSERT_TRUE (browser.isVisible());
        const auto cleared = e.createComponentSnapshot (underBrowser, true, 1.0f);

        EXPECT_GT (differingPixels (withMessage, cleared), 20) << "no text over the browser";
        editor.reset();
    }
}
