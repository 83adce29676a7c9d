// What the header buttons and the option toggles do when they are used, and the restyle of the
// standalone program's window around the editor.

#include "editor/GenerateIntensity.h"
#include "editor/QuillmoorEditor.h"
#include "look/StyleProperties.h"

void QuillmoorEditor::randomClicked()
{
    processor.pushUndoSnapshot();
    processor.gestureBank.generateSelectedGesture (getGenerateIntensity());
    repaintGestureViews();
}

void QuillmoorEditor::randomAllClicked()
{
    processor.pushUndoSnapshot();
    processor.gestureBank.generateActiveBank (getGenerateIntensity());
    repaintGestureViews();
}

void QuillmoorEditor::clearClicked()
{
    processor.pushUndoSnapshot();
    const int cleared = processor.gestureBank.selectedGesture.load();
    processor.gestureBank.resetSelectedGesture();
    // The cleared gesture stops if it plays, or never starts if it waits for its grid line.
    processor.gestureEngine.requestStop (cleared);
    repaintGestureViews();
}

void QuillmoorEditor::clearAllClicked()
{
    processor.pushUndoSnapshot();
    processor.gestureBank.resetActiveBank();
    processor.gestureEngine.requestStop (-1);
    repaintGestureViews();
}

void QuillmoorEditor::undoClicked()
{
    if (processor.undo())
        showStatePresetName();
    repaintGestureViews();
}

void QuillmoorEditor::redoClicked()
{
    if (processor.redo())
        showStatePresetName();
    repaintGestureViews();
}

void QuillmoorEditor::setGenerateIntensity (int intensity)
{
    processor.setStateProperty (GenerateIntensity::property, intensity);
}

void QuillmoorEditor::triggerPressed (bool down)
{
    if (auto* trigger = processor.parameters.getParameter ("stutter.trigger"))
        trigger->setValueNotifyingHost (down ? 1.0f : 0.0f);

    triggerButton.setToggleState (down, juce::dontSendNotification);
}

void QuillmoorEditor::keysClicked()
{
    writeOption ("uiKeysEnabled", keysToggle.getToggleState());

    // A pad held on the keyboard would never see its key come up once the keys are off.
    if (! keysToggle.getToggleState())
        releaseHeldPads();
}

void QuillmoorEditor::darkClicked()
{
    const bool dark = darkToggle.getToggleState();
    writeOption ("uiDarkMode", dark);
    mainLook.setDarkMode (dark);
    modulePanel.setDarkMode (dark);
    motionPanel.setDarkMode (dark);
    visualiser.setDarkMode (dark);
    lookAndFeelChanged();
    repaint();
}

void QuillmoorEditor::liteClicked()
{
    const bool lite = liteToggle.getToggleState();
    writeOption ("uiLiteMode", lite);
    updateViewModeVisibility (lite);

    const bool spectrum = spectrumToggle.getToggleState();
    const auto target = storedSize (lite, spectrum);

    // The switch's own resize is not a size the user chose.
    sizePersistenceEnabled = false;
    applySizeLimits (lite, spectrum);
    setSize (target.x, target.y);
    sizePersistenceEnabled = true;

    // Some hosts answer a resize with a size of their own; ask once more when they did.
    juce::MessageManager::callAsync (
        [safeThis = juce::Component::SafePointer<QuillmoorEditor> (this), target]
        {
            if (safeThis != nullptr && (safeThis->getWidth() != target.x || safeThis->getHeight() != target.y))
                safeThis->setSize (target.x, target.y);
        });

    lookAndFeelChanged();
    repaint();
}

void QuillmoorEditor::spectrumClicked()
{
    const bool spectrum = spectrumToggle.getToggleState();
    writeOption ("uiLiteSpectrum", spectrum);
    // The switch shows only in the lite view; the normal view always shows the visualiser.
    visualiser.setVisible (spectrum || ! liteToggle.getToggleState());

    if (liteToggle.getToggleState())
    {
        applySizeLimits (true, spectrum);
        const auto size = storedSize (true, spectrum);
        setSize (size.x, size.y);
    }

    repaint();
}

void QuillmoorEditor::motionClicked()
{
    writeOption ("uiMotionEnabled", motionToggle.getToggleState());
    resized();
    repaint();
}

void QuillmoorEditor::repaintGestureViews()
{
    modulePanel.repaint();
    gestureGrid.refreshPads();
    gestureGrid.repaint();
}

void QuillmoorEditor::writeOption (const char* property, const juce::var& value)
{
    processor.setStateProperty (juce::Identifier (property), value);
}

void QuillmoorEditor::parentHierarchyChanged()
{
    if (hostWindowRestyled || processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        return;

    auto* window = findParentComponentOfClass<juce::DocumentWindow>();

    if (window == nullptr)
        return;

    hostWindowRestyled = true;
    window->setTitleBarHeight (HostWindowStyle::titleBarHeight);
    window->setTitleBarTextCentred (true);

    for (auto* child : window->getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == HostWindowStyle::optionsButtonText)
        {
            button->setButtonText (HostWindowStyle::restyledOptionsText);
            button->getProperties().set (StyleProperties::headerButton, true);
            button->setColour (juce::TextButton::textColourOffId, juce::Colour (HostWindowStyle::headerButtonTextArgb));
        }
    }

    setOpaque (false);
    window->setOpaque (false);
    window->setBackgroundColour (juce::Colour (0x00000000));
    window->setDropShadowEnabled (false);
    window->setDropShadowEnabled (true);
    window->repaint();
}
