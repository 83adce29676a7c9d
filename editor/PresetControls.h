#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The dialog that saves the current state as a preset: a title "Save Preset", the message
    "Name and category:", a text field "name" that opens with the name the preset box shows, a
    "category" list whose first item "(No category)" stands for no category, and the buttons
    "Save" (Return) and "Cancel" (Escape).

    It is a component of its own rather than the framework's alert window, whose constructor puts
    it on the desktop at once: the presenter below decides whether and where it is shown, so the
    editor's tests type a name and press a key on it without a window. Like the framework's alert
    windows it paints its own title and has no title bar of the system's, so a press anywhere on it
    outside its controls drags it (kept whole on screen). It calls onFinished once, whichever way
    it ends, and keeps no reference to whoever opened it. Message thread. */
class PresetSaveDialog : public juce::Component
{
public:
    static constexpr int saveResult = 1;
    static constexpr int cancelResult = 0;

    /** The categories the list offers, "(No category)" first. */
    static const juce::StringArray& getCategories();

    /** A dialog whose name field holds shownName. */
    explicit PresetSaveDialog (const juce::String& shownName);

    /** Receives the result (saveResult or cancelResult), the typed name with the white space at
        both ends removed, and the chosen category (empty for "(No category)"). Runs once. */
    std::function<void (int result, const juce::String& name, const juce::String& category)> onFinished;

    /** Ends the dialog: calls onFinished, then leaves the modal state when the dialog has one (the
        framework's presenter then deletes it). Every call after the first does nothing. */
    void finish (int result);

    /** True once the dialog has ended. */
    bool hasFinished() const noexcept { return finished; }

    /** The typed name, trimmed. */
    juce::String getTypedName() const;
    /** The chosen category; empty for "(No category)". */
    juce::String getChosenCategory() const;

    /** Return saves, Escape cancels. */
    bool keyPressed (const juce::KeyPress& key) override;
    /** The system asking the window to close (it has no close button of its own) cancels. */
    void userTriedToCloseWindow() override;
    /** A press and drag on the dialog, outside its controls, moves it. */
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label messageLabel, categoryLabel;
    juce::TextEditor nameEditor;
    juce::ComboBox categoryBox;
    juce::TextButton saveButton, cancelButton;

private:
    bool finished = false;
    juce::ComponentDragger dragger;
    /** Keeps the whole dialog on screen (or in its parent) while it is dragged. */
    juce::ComponentBoundsConstrainer dragLimits;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSaveDialog)
};

/** Shows the save dialog. The framework's presenter puts it on the desktop as a window of its
    own, the way the framework shows its alert windows, modal, and hands it to the modal manager,
    which deletes it once it has finished; a test puts its own presenter in to keep the dialog and
    answer it later. Whoever keeps it, the dialog is not the editor's: the editor that opened it
    only deletes it when the editor goes while the dialog is still there. Message thread. */
class SaveDialogPresenter
{
public:
    virtual ~SaveDialogPresenter() = default;

    /** Takes the dialog and shows it; the dialog lives until it has finished, or until the editor
        that opened it is deleted. */
    virtual void show (std::unique_ptr<PresetSaveDialog> dialog);

    /** Prepares the dialog for the desktop as the framework prepares its alert windows, and gives
        the window style to add it with: opaque; above other windows only while the process keeps
        a window of its own always on top (a plug-in window a host keeps on top), as an alert
        window is; and the style of the look's alert windows, which has no title bar of the
        system's (the dialog paints its own title). */
    static int prepareForDesktop (PresetSaveDialog& dialog);

    /** The framework's presenter, shared by every editor of the process. */
    static SaveDialogPresenter& framework();
};

/** Pure rules of the preset row. Any thread. */
namespace PresetRow
{
/** Ticks the preset row's message stays (3 s at the editor's 20 Hz). */
inline constexpr int messageTicks = 60;

/** The item "<" (direction -1) or ">" (+1) selects in a list of count items when selected is the
    selected item (-1 for none): the first item when none is selected, otherwise one step round
    the list, wrapping at both ends. -1 when the list is empty. */
int steppedIndex (int selected, int count, int direction) noexcept;

/** The message shown when the preset name could not be loaded. */
juce::String loadFailedMessage (const juce::String& name);

/** The message shown when the preset name could not be saved. */
juce::String saveFailedMessage (const juce::String& name);
} // namespace PresetRow
