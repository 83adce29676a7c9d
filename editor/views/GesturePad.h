#pragma once

#include "engine/QuillmoorProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** One of the sixteen pads of the gesture grid: it stands for one gesture of the active bank,
    shows its name, a summary of its settings and the computer key that plays it, lights up while
    the gesture plays or is the edited one and draws a dashed outline while the gesture waits for
    its grid line. A left or middle press selects the gesture and plays it while the button is
    held; a right press selects it and opens the pad menu. The pad only reads and forwards: the
    gestures live in GestureBank, playing goes through GestureEngine's trigger ring, and the three
    display flags are set from outside by GestureGridView::refreshPads. Message thread only. */
class GesturePad : public juce::Component
{
public:
    /** The pad actions: the pad menu's item ids and the argument of performAction. */
    enum Action : int
    {
        regenerateAction = 1,
        clearAction = 2,
        copyAction = 3,
        pasteAction = 4,
        learnNoteAction = 5,
        restoreNoteAction = 6
    };

    /** A pad for gesture padIndex (clamped to 0..15) of the active bank; its menu is drawn with
        menuLook (not owned, may be null), which must outlive the pad. Message thread. */
    GesturePad (QuillmoorProcessor& processor, int padIndex, juce::LookAndFeel* menuLook);

    /** The display flags: the gesture plays, is the edited one, or waits for its grid line. Each
        setter repaints only when its flag changes. Message thread. */
    void setPlaying (bool shouldBePlaying);
    void setSelected (bool shouldBeSelected);
    void setQueued (bool shouldBeQueued);

    bool isPlaying() const noexcept { return playing; }
    bool isSelected() const noexcept { return selected; }
    bool isQueued() const noexcept { return queued; }

    /** The gesture within the active bank, 0..15. */
    int getPadIndex() const noexcept { return padIndex; }

    /** Carries out pad action n (see Action): selects the pad's gesture first, whatever n is,
        then regenerates, clears, copies, pastes, arms the note learn or restores the default note;
        any other number only selects. Regenerate, clear and paste take one undo snapshot before
        they change the gesture. Message thread (the pad menu and the edit shortcuts). */
    void performAction (int n);

    /** The pad menu as it stands now: the four edit items with their shortcut texts ("Coller"
        enabled only once a gesture was copied), a separator, the note-learn item and, when the
        pad is off its default note, the restore item. Drawn with the pad's menu look. Message
        thread. */
    juce::PopupMenu buildMenu() const;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    /** Shows buildMenu() through the grid's menu presenter (the framework's without a grid); the
        chosen id reaches performAction unless the pad is gone by then. */
    void showMenu();

    void paintFace (juce::Graphics& g, juce::Rectangle<float> face, juce::Rectangle<float> spriteArea) const;
    void paintText (juce::Graphics& g) const;

    QuillmoorProcessor& processor;
    int padIndex;
    juce::LookAndFeel* menuLook;
    bool playing = false;
    bool selected = false;
    bool queued = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GesturePad)
};
