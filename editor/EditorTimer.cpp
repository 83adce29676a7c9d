// The editor's 20 Hz poll of the processor, and the texts it shows.

#include "editor/EditorTimer.h"

#include "editor/ActiveKnobDrags.h"
#include "editor/NoteNames.h"
#include "editor/QuillmoorEditor.h"
#include "look/ThemeColours.h"

namespace
{
constexpr float kIdleDisplayAlpha = 0.55f;
} // namespace

namespace EditorStatus
{
juce::String keyLegend()
{
    return juce::String::fromUTF8 ("QZSE DFTG YHUJ KOLP  \xc2\xb7  MIDI C1-D#2");
}

juce::String tempoSuffix (int tempoSource)
{
    switch (tempoSource)
    {
        case tempoSourceHost:
            return " BPM";
        case tempoSourceMidiClock:
            return " SYN";
        case tempoSourceLink:
            return " LNK";
        default:
            return " TAP";
    }
}

juce::String tempoTooltip (int tempoSource)
{
    switch (tempoSource)
    {
        case tempoSourceHost:
            return "Tempo comes from the host";
        case tempoSourceMidiClock:
            return "Tempo follows the incoming MIDI clock";
        case tempoSourceLink:
            return "Ableton Link: Enabled. Tempo and phase are shared with the session; tap or drag to propose a "
                   "tempo";
        default:
            return "Internal clock. Click to tap the tempo, drag to fine-tune (hold Shift for finer steps)";
    }
}

juce::String tempoText (double bpm, int tempoSource, bool learnArmed)
{
    // An armed MIDI learn replaces the tempo; otherwise 120 with the host as source reads "120.0
    // BPM".
    if (learnArmed)
        return "MIDI LEARN";

    return juce::String (bpm, 1) + tempoSuffix (tempoSource);
}

juce::String linkTooltip (bool enabled, int numPeers)
{
    if (! enabled)
        return "Ableton Link: Disabled. Turn on to sync tempo and phase with djay, Live or any Link-enabled app on "
               "the same network";

    return "Ableton Link: Enabled. " + juce::String (numPeers) + (numPeers == 1 ? " peer" : " peers") +
           " on the network. Tempo and phase follow the session; tap or drag the tempo screen to propose a tempo";
}

juce::String conflictMessage (int note, int pad)
{
    return "Note " + editorNoteName (note) + " already assigned to pad " + juce::String (pad);
}

int divisionShift (float repeatValue)
{
    // Maps 0..100 to five steps centred on 50: 0 gives -2, 25 gives -1, 50 gives 0, 75 gives 1 and
    // 100 gives 2. Values between go to the nearest step, halves away from zero, so 62.5 gives 1.
    const auto steps = (juce::jlimit (0.0f, 100.0f, repeatValue) - 50.0f) / 25.0f;
    return (int) std::round (steps);
}

juce::String gestureInfoText (const juce::String& name, const juce::String& description)
{
    // Drops everything from the first "[" on; a description without one is kept whole.
    return name + juce::String::fromUTF8 ("  \xc2\xb7  ") +
           description.upToFirstOccurrenceOf ("[", false, false).trim();
}
} // namespace EditorStatus

// Runs on the message thread and reads what the processor publishes through atomics. The gesture
// to follow is settled before the labels are filled, so they show the selection made in this same
// tick.
void QuillmoorEditor::timerCallback()
{
    auto& engine = processor.gestureEngine;
    auto& bank = processor.gestureBank;

    processor.updateLinkEnabled();

    if (linkToggle.isVisible())
    {
        const auto tooltip =
            EditorStatus::linkTooltip (processor.linkSync.isEnabled(), (int) processor.linkSync.getNumPeers());
        // Set only when the text differs, as most ticks bring no change.
        if (linkToggle.getTooltip() != tooltip)
            linkToggle.setTooltip (tooltip);
    }

    gestureGrid.refreshPads();

    // A gesture started from outside (MIDI, automation) becomes the edited one, unless a knob is
    // being dragged: then the parameters under the mouse wait until the drag ends.
    const int active = engine.publishedActiveGesture.load();

    // Each newly published gesture is followed once. While it stays active the user can select
    // another pad without being pulled back at the next tick.
    if (active >= 0 && active != lastFollowedGesture)
    {
        lastFollowedGesture = active;
        followPending = true;
    }

    if (followPending && activeKnobDrags <= 0)
    {
        // Selecting a gesture changes which parameters the knobs edit, so this runs only when no
        // drag is in progress. A pending follow survives the drag and is carried out at the first
        // tick after it.
        if (bank.selectedGesture.load() != lastFollowedGesture)
        {
            bank.selectGesture (lastFollowedGesture);
            gestureGrid.refreshPads();
        }

        followPending = false;
    }

    if (keysToggle.getToggleState())
    {
        const auto mouse = getMouseXYRelative();
        const bool mouseInside = mouse.x >= 0 && mouse.y >= 0 && mouse.x < getWidth() && mouse.y < getHeight();
        const bool typing =
            dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr;

        // Playing from the computer keyboard needs the focus, but it is taken only with the mouse
        // over the editor, no text field in use and no child already holding it.
        if (mouseInside && ! typing && ! hasKeyboardFocus (true))
            grabKeyboardFocus();
    }

    undoButton.setEnabled (processor.stateHistory.canUndo());
    redoButton.setEnabled (processor.stateHistory.canRedo());

    const int activeBank = bank.activeBank.load();

    for (int b = 0; b < (int) bankButtons.size(); ++b)
        bankButtons[(size_t) b].setToggleState (b == activeBank, juce::dontSendNotification);

    // The pads and the module panel show the contents of the bank, so they are redrawn when it
    // changes, whoever changed it.
    if (activeBank != lastShownBank)
    {
        lastShownBank = activeBank;
        gestureGrid.refreshPads();
        gestureGrid.repaint();
        modulePanel.repaint();
    }

    const int source = processor.tempoSource.load();

    if (source != tempoScreen.lastTempoSource)
    {
        tempoLabel.setTooltip (EditorStatus::tempoTooltip (source));
        tempoScreen.lastTempoSource = source;
    }

    tempoLabel.setText (
        EditorStatus::tempoText (processor.currentBpm.load(), source, processor.midiMapping.learnTarget.load() >= 0),
        juce::dontSendNotification);

    // The exchange reads the note and resets it to -1 in one step, so a conflict is reported once
    // and one arriving in between is not lost.
    const int conflict = processor.midiMapping.conflictNote.exchange (-1);

    if (conflict >= 0)
    {
        int pad = 0;

        // Pads are numbered from 1 in the message. If several pads hold the note the last one is
        // named, and 0 remains if none holds it any more.
        for (size_t p = 0; p < processor.midiMapping.padNotes.size(); ++p)
            if (processor.midiMapping.padNotes[p].load() == conflict)
                pad = (int) p + 1;

        legendLabel.setText (EditorStatus::conflictMessage (conflict, pad), juce::dontSendNotification);
        legendLabel.setColour (juce::Label::textColourId, themeColours().accent);
        // A further conflict restarts the countdown. The key legend comes back at the tick where
        // the count goes from 1 to 0, and later ticks leave the label alone.
        conflictTicks = EditorStatus::conflictMessageTicks;
    }
    else if (conflictTicks > 0 && --conflictTicks == 0)
    {
        legendLabel.setText (EditorStatus::keyLegend(), juce::dontSendNotification);
        legendLabel.setColour (juce::Label::textColourId, themeTeal);
    }

    tickPresetMessage();

    const int selected = bank.selectedGesture.load();
    // The labels describe the sounding gesture, and the selected one when nothing is active.
    const int shown = active >= 0 ? active : selected;

    gestureInfoLabel.setText (
        EditorStatus::gestureInfoText (bank.getGestureName (shown), bank.describeGesture (shown, 0)),
        juce::dontSendNotification);

    int shift = 0;

    if (repeatDivValue != nullptr && repeatDivValue->load() > 0.5f)
    {
        // Values are stored bank after bank: with bank 2 active, gesture 3 is at 2 * kNumPads + 3.
        // The clamp keeps the index inside the active bank.
        const int slot = activeBank * kNumPads + juce::jlimit (0, kNumPads - 1, shown);
        shift = EditorStatus::divisionShift (bank.getValue (slot, gv::macroRepeat));
    }

    gestureDisplayLabel.setText (bank.getGestureName (shown) + "   " + bank.describeGesture (shown, shift),
                                 juce::dontSendNotification);

    const auto accent = themeColours().accent;
    const auto displayColour = engine.anyVoiceSounding.load() ? accent : accent.withAlpha (kIdleDisplayAlpha);

    // Setting a colour repaints the label, so it is skipped while the sounding state and the
    // accent stay the same.
    if (gestureDisplayLabel.findColour (juce::Label::textColourId) != displayColour)
        gestureDisplayLabel.setColour (juce::Label::textColourId, displayColour);
}
