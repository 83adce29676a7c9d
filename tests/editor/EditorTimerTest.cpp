// The editor's 20 Hz poll: what it shows of the processor's published values, ticked by hand.

#include "EditorTestSupport.h"

#include "editor/ActiveKnobDrags.h"
#include "editor/EditorTimer.h"
#include "editor/QuillmoorEditor.h"
#include "look/ThemeColours.h"

namespace
{
// The middle dot is written as its two UTF-8 bytes, so the text must pass through fromUTF8; a
// juce::String built straight from a char pointer expects plain ASCII.
const juce::String kLegend = juce::String::fromUTF8 ("QZSE DFTG YHUJ KOLP  \xc2\xb7  MIDI C1-D#2");
const juce::Colour kLegendColour { 0xff3f6f68 };

// Drives the editor by calling its timer callback directly, so a test decides how many polls pass
// between two checks. The processor is declared before the editor that refers to it, and so is
// destroyed after it.
struct TimerRig
{
    void tick() { editor.timerCallback(); }

    void tick (int times)
    {
        for (int i = 0; i < times; ++i)
            tick();
    }

    // Takes the 0 to 1 form that setValueNotifyingHost expects, so a switch is set with 0 or 1. An
    // unknown id fails the test but returns from here alone; the calling test runs on.
    void setParameter (const char* id, float normalised)
    {
        auto* parameter = processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (normalised);
    }

    // Writes the stored, unnormalised value straight into the bank, past the parameters. The slot
    // counts through all banks: with pad and bank both counted from 0, it is bank * kNumPads +
    // pad.
    void setSlotValue (int slot, int index, float value)
    {
        processor.gestureBank.slots[(size_t) slot][(size_t) index] = value;
    }

    int selected() const { return processor.gestureBank.selectedGesture.load(); }

    QuillmoorProcessor processor;
    QuillmoorEditor editor { processor };
};

/** Holds a knob drag for as long as it lives. */
struct ScopedKnobDrag
{
    // The count is shared by the whole program, so the matching decrement sits in the destructor:
    // it also runs when an ASSERT leaves the test early, and a later test does not find a drag
    // still held.
    ScopedKnobDrag() { ++activeKnobDrags; }
    ~ScopedKnobDrag() { --activeKnobDrags; }
};
} // namespace

//==============================================================================
TEST (EditorStatus, TempoTextsBySource)
{
    struct Case
    {
        int source;
        double bpm;
        const char* text;
        const char* tooltip;
    };

    // The last row passes a bare 7 instead of a named source and expects the internal clock's
    // texts. Tempos are rounded to one decimal: 98.44 reads 98.4 and 133.3333 reads 133.3.
    const Case cases[] = {
        { tempoSourceHost, 120.0, "120.0 BPM", "Tempo comes from the host" },
        { tempoSourceMidiClock, 98.44, "98.4 SYN", "Tempo follows the incoming MIDI clock" },
        { tempoSourceInternal, 133.3333, "133.3 TAP",
          "Internal clock. Click to tap the tempo, drag to fine-tune (hold Shift for finer steps)" },
        { tempoSourceLink, 240.0, "240.0 LNK",
          "Ableton Link: Enabled. Tempo and phase are shared with the session; tap or drag to propose a tempo" },
        { 7, 40.0, "40.0 TAP",
          "Internal clock. Click to tap the tempo, drag to fine-tune (hold Shift for finer steps)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (EditorStatus::tempoText (c.bpm, c.source, false), c.text);
        EXPECT_EQ (EditorStatus::tempoText (c.bpm, c.source, true), "MIDI LEARN");
        EXPECT_EQ (EditorStatus::tempoTooltip (c.source), c.tooltip);
    }

    // A tempo too large for a plain number of digits still reads without an exponent.
    EXPECT_EQ (EditorStatus::tempoText (1.0e7, tempoSourceHost, false), "10000000.0 BPM");
}

TEST (EditorStatus, LinkTooltipCountsThePeers)
{
    const juce::String tail = " on the network. Tempo and phase follow the session; tap or drag the tempo screen to "
                              "propose a tempo";

    EXPECT_EQ (EditorStatus::linkTooltip (true, 0), "Ableton Link: Enabled. 0 peers" + tail);
    EXPECT_EQ (EditorStatus::linkTooltip (true, 1), "Ableton Link: Enabled. 1 peer" + tail);
    EXPECT_EQ (EditorStatus::linkTooltip (true, 12), "Ableton Link: Enabled. 12 peers" + tail);
    // The 3 peers passed in must leave no trace: with Link off the count is ignored.
    EXPECT_EQ (EditorStatus::linkTooltip (false, 3),
               "Ableton Link: Disabled. Turn on to sync tempo and phase with djay, Live or any Link-enabled app on "
               "the same network");
}

TEST (EditorStatus, DivisionShiftRoundsHalfAwayFromZero)
{
    // The values fit (repeat - 50) / 25 rounded to a whole step, halves going away from zero: 62.5
    // gives 0.5 and so 1, 37.5 gives -0.5 and so -1, 55 gives 0.2 and so 0. Rounding halves to the
    // even number would turn 62.5 and 37.5 into 0.
    const std::pair<float, int> cases[] = {
        { 100.0f, 2 }, { 87.5f, 2 },  { 75.0f, 1 },  { 62.5f, 1 },  { 55.0f, 0 }, { 50.0f, 0 },
        { 45.0f, 0 },  { 37.5f, -1 }, { 25.0f, -1 }, { 12.5f, -2 }, { 0.0f, -2 },
    };

    for (const auto& [repeat, shift] : cases)
        EXPECT_EQ (EditorStatus::divisionShift (repeat), shift) << repeat;
}

TEST (EditorStatus, InfoLineDropsTheModuleLetters)
{
    const juce::String dot = juce::String::fromUTF8 ("  \xc2\xb7  ");

    // The bracket goes together with the spaces before it. A summary that is nothing but a bracket
    // leaves the name and the separator, with nothing after.
    EXPECT_EQ (EditorStatus::gestureInfoText ("C1", "1/8.  [GF]"), "C1" + dot + "1/8.");
    EXPECT_EQ (EditorStatus::gestureInfoText ("Sweep", "1/16T R"), "Sweep" + dot + "1/16T R");
    EXPECT_EQ (EditorStatus::gestureInfoText ("Sweep", "  [P]"), "Sweep" + dot);
}

TEST (EditorStatus, ConflictMessageNamesTheNoteWithC1AsNote36)
{
    // The expected names fit note / 12 - 2 for the octave and note % 12 for the letter: 61 gives
    // octave 3 and remainder 1, so C#3. The pad number arrives counted from 1 and is printed as it
    // is.
    EXPECT_EQ (EditorStatus::conflictMessage (38, 3), "Note D1 already assigned to pad 3");
    EXPECT_EQ (EditorStatus::conflictMessage (36, 1), "Note C1 already assigned to pad 1");
    EXPECT_EQ (EditorStatus::conflictMessage (61, 16), "Note C#3 already assigned to pad 16");
}

//==============================================================================
TEST (EditorTimerTempo, TheDisplayFollowsTheSourceAndSetsTheTooltipOnAChange)
{
    TimerRig rig;
    rig.processor.currentBpm = 120.0;

    const std::pair<int, const char*> sources[] = {
        { tempoSourceInternal, "120.0 TAP" }, // the first tick sets the tooltip of the source it meets
        { tempoSourceHost, "120.0 BPM" },     { tempoSourceMidiClock, "120.0 SYN" },
        { tempoSourceLink, "120.0 LNK" },     { tempoSourceInternal, "120.0 TAP" },
    };

    for (const auto& [source, text] : sources)
    {
        SCOPED_TRACE (text);
        rig.processor.tempoSource = source;
        rig.tick();
        EXPECT_EQ (rig.editor.tempoLabel.getText(), text);
        EXPECT_EQ (rig.editor.tempoLabel.getTooltip(), EditorStatus::tempoTooltip (source));
    }

    rig.processor.currentBpm = 87.26;
    rig.tick();
    EXPECT_EQ (rig.editor.tempoLabel.getText(), "87.3 TAP");
}

TEST (EditorTimerTempo, AnArmedLearnShowsMidiLearnUntilTheNextTickAfterIt)
{
    TimerRig rig;
    rig.processor.currentBpm = 120.0;
    rig.processor.tempoSource = tempoSourceHost;

    // A target of 0 or more means a learn is armed, -1 that none is. The second tick shows that
    // the text stays while the learn waits.
    rig.processor.midiMapping.learnTarget = 3;
    rig.tick (2);
    EXPECT_EQ (rig.editor.tempoLabel.getText(), "MIDI LEARN");

    rig.processor.midiMapping.learnTarget = -1;
    rig.tick();
    EXPECT_EQ (rig.editor.tempoLabel.getText(), "120.0 BPM");
}

//==============================================================================
TEST (EditorTimerConflict, ARefusedNoteNamesItsPadForFortyTicks)
{
    TimerRig rig;
    auto& legend = rig.editor.legendLabel;
    rig.tick();
    ASSERT_EQ (legend.getText(), kLegend);

    // conflictNote works as a one-place mailbox: a note number is left in it, and the tick that
    // reads it puts -1 back, so one conflict is reported once. Note 38 belongs to pad index 2,
    // which the message counts from 1 as pad 3.
    rig.processor.midiMapping.conflictNote = 38;
    rig.tick();
    EXPECT_EQ (rig.processor.midiMapping.conflictNote.load(), -1) << "the editor takes the note";
    EXPECT_EQ (legend.getText(), "Note D1 already assigned to pad 3");
    EXPECT_EQ (legend.findColour (juce::Label::textColourId), themeColours().accent);

    // The tick that took the note is the first of the message's conflictMessageTicks. These bring
    // it to the last one, and the tick after that puts the legend back in both text and colour.
    rig.tick (EditorStatus::conflictMessageTicks - 1);
    EXPECT_EQ (legend.getText(), "Note D1 already assigned to pad 3");

    rig.tick();
    EXPECT_EQ (legend.getText(), kLegend);
    EXPECT_EQ (legend.findColour (juce::Label::textColourId), kLegendColour);

    // The pad is found by its current note.
    rig.processor.midiMapping.padNotes[0] = 60;
    rig.processor.midiMapping.conflictNote = 60;
    rig.tick();
    EXPECT_EQ (legend.getText(), "Note C3 already assigned to pad 1");
}

TEST (EditorTimerConflict, ANewConflictRestartsTheCount)
{
    TimerRig rig;
    auto& legend = rig.editor.legendLabel;

    rig.processor.midiMapping.conflictNote = 38;
    // By the second conflict 30 ticks of the first message are used up. Were the count not
    // restarted, the conflictMessageTicks - 1 ticks checked further down would run past its end
    // and the legend would be back too soon.
    rig.tick (30);
    rig.processor.midiMapping.conflictNote = 40;
    rig.tick();
    EXPECT_EQ (legend.getText(), "Note E1 already assigned to pad 5");

    rig.tick (EditorStatus::conflictMessageTicks - 1);
    EXPECT_EQ (legend.getText(), "Note E1 already assigned to pad 5");
    rig.tick();
    EXPECT_EQ (legend.getText(), kLegend);
}

//==============================================================================
TEST (EditorTimerFollow, AGestureStartedFromOutsideIsSelectedUnlessAKnobIsDragged)
{
    TimerRig rig;
    auto& engine = rig.processor.gestureEngine;
    rig.tick();
    ASSERT_EQ (rig.selected(), 0);

    engine.publishedActiveGesture = 5;
    rig.tick();
    EXPECT_EQ (rig.selected(), 5);

    {
        ScopedKnobDrag drag;
        engine.publishedActiveGesture = 7;
        rig.tick (3);
        EXPECT_EQ (rig.selected(), 5) << "the parameters under the mouse stay while they are dragged";

        // It ended while the knob was still held: the follow waits all the same.
        engine.publishedActiveGesture = -1;
        rig.tick();
        EXPECT_EQ (rig.selected(), 5);
    }

    // The engine already publishes -1 here, so the 7 has to come from what was remembered during
    // the drag. Without that, a gesture that began and ended while the knob was held would be lost
    // to the follow.
    rig.tick();
    EXPECT_EQ (rig.selected(), 7);
}

TEST (EditorTimerFollow, TheSameGestureAgainDoesNotTakeBackAManualSelection)
{
    TimerRig rig;
    auto& engine = rig.processor.gestureEngine;

    engine.publishedActiveGesture = 4;
    rig.tick();
    ASSERT_EQ (rig.selected(), 4);

    // Silence does not clear the gesture last followed, which is still 4. When 4 comes again it
    // counts as no change, and the hand-picked 9 stays; once 2 has been followed, 4 is new again.
    engine.publishedActiveGesture = -1;
    rig.tick();
    rig.processor.gestureBank.selectGesture (9);

    engine.publishedActiveGesture = 4;
    rig.tick (2);
    EXPECT_EQ (rig.selected(), 9);

    // Another gesture in between, and 4 is followed again.
    engine.publishedActiveGesture = 2;
    rig.tick();
    EXPECT_EQ (rig.selected(), 2);
    engine.publishedActiveGesture = 4;
    rig.tick();
    EXPECT_EQ (rig.selected(), 4);
}

//==============================================================================
TEST (EditorTimerButtons, BankButtonsAreLitByTheActiveBank)
{
    TimerRig rig;

    for (int bank = 0; bank < 4; ++bank)
    {
        SCOPED_TRACE (bank);
        rig.processor.setActiveBank (bank);
        rig.tick();

        // All four buttons are checked for each bank, so one left lit from the bank before is
        // caught.
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ (rig.editor.bankButtons[(size_t) b].getToggleState(), b == bank) << "button " << b;
    }
}

TEST (EditorTimerButtons, UndoAndRedoAreEnabledByTheirSteps)
{
    TimerRig rig;
    rig.tick();
    EXPECT_FALSE (rig.editor.undoButton.isEnabled());
    EXPECT_FALSE (rig.editor.redoButton.isEnabled());

    rig.processor.pushUndoSnapshot();
    rig.tick();
    EXPECT_TRUE (rig.editor.undoButton.isEnabled());
    EXPECT_FALSE (rig.editor.redoButton.isEnabled());

    ASSERT_TRUE (rig.processor.undo());
    rig.tick();
    EXPECT_FALSE (rig.editor.undoButton.isEnabled());
    EXPECT_TRUE (rig.editor.redoButton.isEnabled());
}

//==============================================================================
TEST (EditorTimerDisplay, TheGestureDisplayIsDimmedWhileNoVoiceSounds)
{
    TimerRig rig;
    const auto accent = themeColours().accent;
    auto& display = rig.editor.gestureDisplayLabel;

    rig.tick();
    EXPECT_EQ (display.findColour (juce::Label::textColourId), accent.withAlpha (0.55f));

    rig.processor.gestureEngine.anyVoiceSounding = true;
    rig.tick();
    EXPECT_EQ (display.findColour (juce::Label::textColourId), accent);

    rig.processor.gestureEngine.anyVoiceSounding = false;
    rig.tick();
    EXPECT_EQ (display.findColour (juce::Label::textColourId), accent.withAlpha (0.55f));
}

TEST (EditorTimerDisplay, WithDivStepsTheLineShowsTheDivisionMovedByTheRepeatKnob)
{
    struct Case
    {
        bool repeatDiv;
        float repeat;
        const char* division; // the stored division is 1/8
    };

    // Division index 3 is 1/8, and a higher index is a shorter note. Repeat 100 shifts by 2 to
    // index 5, 1/32; 37.5 shifts by -1 to 2, 1/4; 0 shifts by -2 to 1, 1/2. The last row has the
    // switch off, so its repeat of 100 moves nothing.
    const Case cases[] = {
        { true, 100.0f, "1/32" }, { true, 37.5f, "1/4" },   { true, 50.0f, "1/8" },
        { true, 0.0f, "1/2" },    { false, 100.0f, "1/8" },
    };

    constexpr int kBank = 1;
    constexpr int kPad = 6;
    // Bank index 1 starts kNumPads slots in. The decoy repeat of 50 written to slot kPad below
    // means a shift of 0, so taking the repeat from the wrong bank would leave 1/8 standing where
    // 1/32 is expected.
    constexpr int kSlot = kBank * kNumPads + kPad;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.repeat) + (c.repeatDiv ? " div" : ""));
        TimerRig rig;
        rig.processor.setActiveBank (kBank);
        rig.processor.gestureBank.selectGesture (kPad);
        rig.setParameter ("macro.repeatDiv", c.repeatDiv ? 1.0f : 0.0f);

        rig.setSlotValue (kSlot, gv::stutterDivision, 3.0f); // 1/8
        rig.setSlotValue (kSlot, gv::stutterDivisionType, 0.0f);
        rig.setSlotValue (kSlot, gv::stutterReverse, 0.0f);
        rig.setSlotValue (kSlot, gv::macroRepeat, c.repeat);
        // The same pad of bank 1 says nothing of the active bank's gesture.
        rig.setSlotValue (kPad, gv::macroRepeat, 50.0f);

        rig.tick();

        const auto name = rig.processor.gestureBank.getGestureName (kPad);
        const auto line = rig.editor.gestureDisplayLabel.getText();
        EXPECT_TRUE (line.startsWith (name + "   " + c.division)) << line;
        // The division is also compared as a whole word, since startsWith would accept 1/8T where
        // 1/8 is meant.
        EXPECT_EQ (line.fromFirstOccurrenceOf ("   ", false, false).upToFirstOccurrenceOf (" ", false, false),
                   c.division);

        // The info line always shows the stored division.
        EXPECT_TRUE (
            rig.editor.gestureInfoLabel.getText().startsWith (name + juce::String::fromUTF8 ("  \xc2\xb7  ") + "1/8"))
            << rig.editor.gestureInfoLabel.getText();
    }
}

TEST (EditorTimerDisplay, ThePlayingGestureIsShownBeforeTheSelectedOne)
{
    TimerRig rig;
    rig.setSlotValue (0, gv::stutterDivision, 1.0f); // 1/2, the selected gesture
    rig.setSlotValue (3, gv::stutterDivision, 5.0f); // 1/32, the one playing

    // A drag keeps the selection where it is, so the line can only be the playing one's.
    ScopedKnobDrag drag;
    rig.processor.gestureEngine.publishedActiveGesture = 3;
    rig.tick();
    ASSERT_EQ (rig.selected(), 0);

    const auto& bank = rig.processor.gestureBank;
    EXPECT_EQ (rig.editor.gestureDisplayLabel.getText().upToFirstOccurrenceOf ("   ", false, false),
               bank.getGestureName (3));
    EXPECT_TRUE (rig.editor.gestureDisplayLabel.getText().contains ("   1/32"));

    rig.processor.gestureEngine.publishedActiveGesture = -1;
    rig.tick();
    EXPECT_EQ (rig.editor.gestureDisplayLabel.getText().upToFirstOccurrenceOf ("   ", false, false),
               bank.getGestureName (0));
    EXPECT_TRUE (rig.editor.gestureDisplayLabel.getText().contains ("   1/2"));
}
