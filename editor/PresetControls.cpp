// The preset row of the header: the preset list with its star, "<" and ">", the save dialog and
// the message the row shows when a preset could not be loaded or saved.

#include "editor/PresetControls.h"

#include "editor/QuillmoorEditor.h"
#include "look/ThemeColours.h"

namespace juce
{
// The framework's own test, which its alert windows use, of whether this process keeps a window
// always on top.
bool juce_areThereAnyAlwaysOnTopWindows();
} // namespace juce

namespace
{
const juce::Identifier currentPresetNameId { "currentPresetName" };

constexpr int kDialogWidth = 360, kDialogHeight = 190;
constexpr int kDialogMargin = 16, kDialogTitleHeight = 28, kDialogRowHeight = 24, kDialogRowGap = 8;
constexpr int kDialogButtonWidth = 90, kDialogCategoryLabelWidth = 70;
constexpr float kDialogTitleFontHeight = 16.0f, kDialogTextFontHeight = 13.0f;
/** A drag keeps at least this much of the dialog on screen on every side: all of it. */
constexpr int kWholeOnScreen = 0x10000;

} // namespace

//==================================================================================================
const juce::StringArray& PresetSaveDialog::getCategories()
{
    static const juce::StringArray categories { "(No category)", "Subtle Movement", "Drum Fills", "Vocal Glitch",
                                                "Transitions",   "Build Ups",       "Breakdowns", "Ambient",
                                                "Destruction",   "Live Performance" };
    return categories;
}

PresetSaveDialog::PresetSaveDialog (const juce::String& shownName)
    : juce::Component ("Save Preset")
    , saveButton ("Save")
    , cancelButton ("Cancel")
{
    setTitle ("Save Preset");
    setWantsKeyboardFocus (true);

    messageLabel.setText ("Name and category:", juce::dontSendNotification);
    messageLabel.setFont (juce::Font (kDialogTextFontHeight));
    // The texts drag the dialog like its background.
    messageLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (messageLabel);

    nameEditor.setComponentID ("name");
    nameEditor.setText (shownName, false);
    nameEditor.setFont (juce::Font (kDialogTextFontHeight));
    nameEditor.onReturnKey = [this] { finish (saveResult); };
    nameEditor.onEscapeKey = [this] { finish (cancelResult); };
    addAndMakeVisible (nameEditor);

    categoryBox.setComponentID ("category");
    categoryBox.addItemList (getCategories(), 1);
    categoryBox.setSelectedItemIndex (0, juce::dontSendNotification);
    addAndMakeVisible (categoryBox);

    categoryLabel.setText ("Category", juce::dontSendNotification);
    categoryLabel.setFont (juce::Font (kDialogTextFontHeight));
    categoryLabel.setInterceptsMouseClicks (false, false);
    categoryLabel.attachToComponent (&categoryBox, true);

    saveButton.setComponentID ("saveButton");
    saveButton.onClick = [this] { finish (saveResult); };
    addAndMakeVisible (saveButton);

    cancelButton.setComponentID ("cancelButton");
    cancelButton.onClick = [this] { finish (cancelResult); };
    addAndMakeVisible (cancelButton);

    dragLimits.setMinimumOnscreenAmounts (kWholeOnScreen, kWholeOnScreen, kWholeOnScreen, kWholeOnScreen);
    setSize (kDialogWidth, kDialogHeight);
}

void PresetSaveDialog::finish (int result)
{
    if (finished)
        return;

    finished = true;

    if (onFinished)
        onFinished (result, getTypedName(), getChosenCategory());

    if (isCurrentlyModal (false))
        exitModalState (result);
}

juce::String PresetSaveDialog::getTypedName() const
{
    return nameEditor.getText().trim();
}

juce::String PresetSaveDialog::getChosenCategory() const
{
    return categoryBox.getSelectedItemIndex() > 0 ? categoryBox.getText() : juce::String();
}

bool PresetSaveDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey)
    {
        finish (saveResult);
        return true;
    }

    if (key == juce::KeyPress::escapeKey)
    {
        finish (cancelResult);
        return true;
    }

    return false;
}

void PresetSaveDialog::userTriedToCloseWindow()
{
    finish (cancelResult);
}

void PresetSaveDialog::mouseDown (const juce::MouseEvent& event)
{
    dragger.startDraggingComponent (this, event);
}

void PresetSaveDialog::mouseDrag (const juce::MouseEvent& event)
{
    dragger.dragComponent (this, event, &dragLimits);
}

void PresetSaveDialog::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::AlertWindow::backgroundColourId));
    g.setColour (findColour (juce::AlertWindow::outlineColourId));
    g.drawRect (getLocalBounds());

    g.setColour (findColour (juce::AlertWindow::textColourId));
    g.setFont (juce::Font (kDialogTitleFontHeight, juce::Font::bold));
    g.drawText (getName(),
                getLocalBounds().reduced (kDialogMargin, 0).removeFromTop (kDialogTitleHeight + kDialogMargin),
                juce::Justification::centredBottom, true);
}

void PresetSaveDialog::resized()
{
    auto area = getLocalBounds().reduced (kDialogMargin);
    area.removeFromTop (kDialogTitleHeight);

    messageLabel.setBounds (area.removeFromTop (kDialogRowHeight));
    area.removeFromTop (kDialogRowGap / 2);
    nameEditor.setBounds (area.removeFromTop (kDialogRowHeight));
    area.removeFromTop (kDialogRowGap);
    categoryBox.setBounds (area.removeFromTop (kDialogRowHeight).withTrimmedLeft (kDialogCategoryLabelWidth));

    auto buttons = area.removeFromBottom (kDialogRowHeight);
    cancelButton.setBounds (buttons.removeFromRight (kDialogButtonWidth));
    buttons.removeFromRight (kDialogRowGap);
    saveButton.setBounds (buttons.removeFromRight (kDialogButtonWidth));
}

//==================================================================================================
void SaveDialogPresenter::show (std::unique_ptr<PresetSaveDialog> dialog)
{
    // The modal manager owns the window from here and deletes it once it has left the modal state.
    auto* window = dialog.release();
    window->addToDesktop (prepareForDesktop (*window));
    window->centreWithSize (window->getWidth(), window->getHeight());
    window->setVisible (true);
    window->enterModalState (true, nullptr, true);
    window->nameEditor.grabKeyboardFocus();
}

int SaveDialogPresenter::prepareForDesktop (PresetSaveDialog& dialog)
{
    dialog.setOpaque (true);
    // A modal dialog behind a window the process keeps on top could not be answered; above every
    // other application's windows it has no business to be.
    dialog.setAlwaysOnTop (juce::juce_areThereAnyAlwaysOnTopWindows());
    return dialog.getLookAndFeel().getAlertBoxWindowFlags();
}

SaveDialogPresenter& SaveDialogPresenter::framework()
{
    static SaveDialogPresenter presenter;
    return presenter;
}

//==================================================================================================
namespace PresetRow
{
int steppedIndex (int selected, int count, int direction) noexcept
{
    if (count <= 0)
        return -1;

    if (selected < 0 || selected >= count)
        return 0;

    return ((selected + (direction < 0 ? -1 : 1)) % count + count) % count;
}

juce::String loadFailedMessage (const juce::String& name)
{
    return "Preset \"" + name + "\" could not be loaded";
}

juce::String saveFailedMessage (const juce::String& name)
{
    return "Preset \"" + name + "\" could not be saved";
}
} // namespace PresetRow

//==================================================================================================
void QuillmoorEditor::refreshPresetControls (const juce::String& name)
{
    presetBox.clear (juce::dontSendNotification);
    presetBox.addItemList (processor.presetManager.getPresetNames(), 1);

    if (name.isNotEmpty())
    {
        presetBox.setText (name, juce::dontSendNotification);
        processor.setStateProperty (currentPresetNameId, name);
    }

    updateFavouriteStar();
}

void QuillmoorEditor::showStatePresetName()
{
    presetBox.setText (processor.getStateProperty (currentPresetNameId).toString(), juce::dontSendNotification);
    updateFavouriteStar();
}

void QuillmoorEditor::updateFavouriteStar()
{
    const auto shown = presetBox.getText();
    favouriteButton.setToggleState (shown.isNotEmpty() && processor.presetManager.isFavourite (shown),
                                    juce::dontSendNotification);
    favouriteButton.setEnabled (shown.isNotEmpty());
}

void QuillmoorEditor::promptSavePreset()
{
    auto dialog = std::make_unique<PresetSaveDialog> (presetBox.getText());

    // The dialog may end after the editor is gone (the host closed the view meanwhile).
    dialog->onFinished = [safeThis = juce::Component::SafePointer<QuillmoorEditor> (this)] (
                             int result, const juce::String& name, const juce::String& category)
    {
        if (safeThis != nullptr)
            safeThis->finishSavePreset (result, name, category);
    };

    saveDialog = dialog.get();
    saveDialogPresenter->show (std::move (dialog));
}

void QuillmoorEditor::closeSaveDialog()
{
    // The dialog is a window of its own, made by this editor's code: it must not outlive the
    // editor, nor the plug-in once the host unloads it. Deleting it ends it without a result.
    saveDialog.deleteAndZero();
}

void QuillmoorEditor::finishSavePreset (int result, const juce::String& name, const juce::String& category)
{
    if (result != PresetSaveDialog::saveResult || name.isEmpty())
        return;

    // The manager stores the name as a legal file name ("Drums, fast" as "Drums fast"); the list,
    // the box, the stored name and the star all go by that one.
    const auto stored = PresetManager::getStoredPresetName (name);

    if (stored.isNotEmpty() && processor.presetManager.savePreset (name, category))
        refreshPresetControls (stored);
    else
        showPresetMessage (PresetRow::saveFailedMessage (name));
}

void QuillmoorEditor::presetChosen()
{
    const auto chosen = presetBox.getText();

    if (chosen.isNotEmpty())
    {
        // The undo step has to be taken before the state is replaced, yet a preset that does not
        // load must leave none behind, nor lose the redo steps: the history is put back then.
        const auto historyBeforeLoad = processor.stateHistory;
        processor.pushUndoSnapshot();

        if (processor.presetManager.loadPreset (chosen))
        {
            processor.setStateProperty (currentPresetNameId, chosen);
        }
        else
        {
            processor.stateHistory = historyBeforeLoad;
            // The box goes back to the preset that is loaded.
            presetBox.setText (processor.getStateProperty (currentPresetNameId).toString(), juce::dontSendNotification);
            showPresetMessage (PresetRow::loadFailedMessage (chosen));
        }
    }

    updateFavouriteStar();
}

void QuillmoorEditor::stepPreset (int direction)
{
    const int index = PresetRow::steppedIndex (presetBox.getSelectedItemIndex(), presetBox.getNumItems(), direction);

    // The box's change callback loads the preset, as for a choice from the list.
    if (index >= 0)
        presetBox.setSelectedItemIndex (index, juce::sendNotificationAsync);
}

void QuillmoorEditor::favouriteClicked()
{
    const auto shown = presetBox.getText();

    if (shown.isNotEmpty())
        processor.presetManager.setFavourite (shown, favouriteButton.getToggleState());

    updateFavouriteStar();
}

void QuillmoorEditor::browseClicked()
{
    presetBrowser.refreshList();
    presetBrowser.setVisible (true);
    presetBrowser.toFront (true);

    // A message still showing stays readable above the browser.
    if (presetMessageTicks > 0)
        presetMessageLabel.toFront (false);
}

void QuillmoorEditor::buildPresetBrowser()
{
    presetBrowser.setComponentID ("presetBrowser");
    presetBrowser.onCloseRequested = [this] { presetBrowser.setVisible (false); };
    presetBrowser.onPresetLoaded = [this] (const juce::String& name)
    {
        refreshPresetControls (name);
        repaintGestureViews();
    };
    presetBrowser.onPresetLoadFailed = [this] (const juce::String& name)
    { showPresetMessage (PresetRow::loadFailedMessage (name)); };
    canvas.addChildComponent (presetBrowser);
}

void QuillmoorEditor::showPresetMessage (const juce::String& text)
{
    presetMessageLabel.setText (text, juce::dontSendNotification);
    presetMessageLabel.setColour (juce::Label::textColourId, themeColours().accent);
    presetMessageTicks = PresetRow::messageTicks;

    // The line lies partly where the open browser lies, and a load from the browser that fails
    // says so here: it goes in front of the browser.
    presetMessageLabel.toFront (false);
}

void QuillmoorEditor::tickPresetMessage()
{
    if (presetMessageTicks > 0 && --presetMessageTicks == 0)
        presetMessageLabel.setText ({}, juce::dontSendNotification);
}

void QuillmoorEditor::setSaveDialogPresenter (SaveDialogPresenter& presenter)
{
    saveDialogPresenter = &presenter;
}
