/*
 * Tests the four-by-four pad grid, the menu a right click opens and the actions behind its items.
 * The rig's presenter records each menu with its callback, so a test can read the items first and
 * answer with an id later, even after the pad is gone. Results are read from the processor: the
 * selected gesture, slot values, undo steps, learn target, pad notes and the engine's stop
 * request. These values persist between actions, so tests whose cases would disturb each other
 * build a new rig for each case.
 */
#include "editor/views/GestureGridView.h"

#include "editor/views/GestureGridTestRig.h"

#include <gtest/gtest.h>

#include <memory>

using namespace EditorTestSupport;

namespace
{
constexpr int kRight = juce::ModifierKeys::rightButtonModifier;

void rightClick (GesturePad& pad)
{
    click (pad, kRight);
}

/** The texts of a menu, "---" for a separator. */
std::vector<juce::String> textsOf (const juce::PopupMenu& menu)
{
    std::vector<juce::String> texts;

    for (const auto& line : linesOf (menu))
        texts.push_back (line.separator ? juce::String ("---") : line.text);

    return texts;
}

// Has to match the property that regenerating reads; otherwise the stored cases would all behave
// like the absent one.
const juce::Identifier generateIntensityId { "generateIntensity" };
} // namespace

//==============================================================================
TEST (GestureGridLayout, PadsFillFourColumnsLeftToRightAndFourRowsBottomToTop)
{
    struct Case
    {
        int width, height, pad;
        juce::Rectangle<int> expected;
    };

    // Gaps are 6 px, so at 498 a pad is (498 - 18) / 4 = 120 and the pitch is 126. Pad 5 is column
    // 1, second row from the bottom, hence x = 126 and y = 2 * 126 = 252. At 501 x 303 the
    // divisions round down to 120 and 71, and pad 6 lands at y = 2 * 77 = 154: rows are placed
    // from the top, and the spare pixels stay at the right and bottom.
    const Case cases[] = {
        { 498, 498, 0, { 0, 378, 120, 120 } },   { 498, 498, 3, { 378, 378, 120, 120 } },
        { 498, 498, 5, { 126, 252, 120, 120 } }, { 498, 498, 12, { 0, 0, 120, 120 } },
        { 498, 498, 15, { 378, 0, 120, 120 } },  { 501, 303, 6, { 252, 154, 120, 71 } },
        { 18, 100, 7, { 18, 52, 0, 20 } },       { 10, 10, 15, { 12, 0, 0, 0 } },
    };

    GestureGridRig rig;

    // The last two cases are too small for the gaps. A width of 18 leaves pads 0 px wide at a 6 px
    // pitch, so pad 7 sits at x = 18. At 10 x 10 the size works out as (10 - 18) / 4 = -2, which
    // still sets the pitch to 4 and puts pad 15 at x = 12, while its width and height are held at
    // 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height) + " pad " + juce::String (c.pad));
        rig.grid.setSize (c.width, c.height);
        EXPECT_EQ (rig.grid.getPad (c.pad).getBounds(), c.expected);
    }
}

TEST (GestureGridView, HoldsSixteenVisiblePadsByIdAndClampsTheIndex)
{
    GestureGridRig rig;

    for (int i = 0; i < kNumPads; ++i)
    {
        auto* pad = findAs<GesturePad> (rig.grid, "pad[" + juce::String (i) + "]");
        ASSERT_NE (pad, nullptr);
        // The lookup by name and getPad() must reach the same object, not merely equal pads.
        EXPECT_EQ (pad, &rig.grid.getPad (i));
        EXPECT_EQ (pad->getPadIndex(), i);
        EXPECT_TRUE (pad->isVisible());
        EXPECT_EQ (pad->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    }

    // Indices out of range are held to the nearest end, so getPad() returns a real pad for -4 and
    // 99 too.
    EXPECT_EQ (&rig.grid.getPad (-4), &rig.grid.getPad (0));
    EXPECT_EQ (&rig.grid.getPad (99), &rig.grid.getPad (15));
}

TEST (GestureGridView, MenuPresenterFallsBackToTheFrameworkOne)
{
    GestureGridRig rig;
    // A second grid is needed because the rig's own already has the recording presenter.
    GestureGridView grid (rig.processor);
    EXPECT_EQ (&grid.getMenuPresenter(), &MenuPresenter::framework());

    RecordingMenuPresenter presenter;
    grid.setMenuPresenter (&presenter);
    EXPECT_EQ (&grid.getMenuPresenter(), &presenter);

    // Besides testing the fallback, this detaches the local presenter, which is declared after the
    // grid and so is destroyed before it.
    grid.setMenuPresenter (nullptr);
    EXPECT_EQ (&grid.getMenuPresenter(), &MenuPresenter::framework());
}

TEST (GestureGridView, RefreshPadsMirrorsTheEngineAndTheSelection)
{
    struct Case
    {
        const char* name;
        int active, selected, pending;
    };

    // -1 stands for no pad and matches no index, so no flag of that kind may be set. The case with
    // 4 three times shows that the flags do not exclude each other.
    const Case cases[] = {
        { "three pads", 3, 5, 7 },
        { "nothing playing or waiting", -1, 2, -1 },
        { "one pad all three", 4, 4, 4 },
        { "back to nothing", -1, 0, -1 },
    };

    GestureGridRig rig;
    auto& engine = rig.processor.gestureEngine;

    // One grid across the cases: a flag set by an earlier refresh must be cleared by the next.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Written straight to the published values. No audio block runs in this test, so they stay
        // as stored until refreshPads() reads them.
        engine.publishedActiveGesture.store (c.active);
        engine.publishedPendingGesture.store (c.pending);
        rig.processor.gestureBank.selectGesture (c.selected);
        rig.grid.refreshPads();

        for (int i = 0; i < kNumPads; ++i)
        {
            const auto& pad = rig.grid.getPad (i);
            EXPECT_EQ (pad.isPlaying(), i == c.active) << "pad " << i;
            EXPECT_EQ (pad.isSelected(), i == c.selected) << "pad " << i;
            EXPECT_EQ (pad.isQueued(), i == c.pending) << "pad " << i;
        }
    }
}

//==============================================================================
TEST (GesturePadMenu, ItemsFollowTheClipboardAndThePadsNote)
{
    struct Case
    {
        const char* name;
        int pad;
        int note; // the pad's note before the right click; 0 leaves the default
        bool copyFirst;
        std::vector<juce::String> expected;
    };

    // Names put note 60 at C3, and default notes rise by one a pad from 36. Pad 0 is therefore C1,
    // pad 2 is 38 or D1, and pad 15 is 51 or D#2. The restore item names that default and appears
    // when the pad's note differs from it, which includes having no note.
    const Case cases[] = {
        { "default note", 0, 0, false, { "Regenerate", "Clear", "Copier", "Coller", "---", "MIDI Learn (note : C1)" } },
        { "note moved elsewhere",
          2,
          61,
          true,
          { "Regenerate", "Clear", "Copier", "Coller", "---", "MIDI Learn (note : C#3)",
            "Retablir la note d'origine (D1)" } },
        { "no note",
          15,
          MidiMapping::kNone,
          false,
          { "Regenerate", "Clear", "Copier", "Coller", "---", "MIDI Learn (note : aucune note)",
            "Retablir la note d'origine (D#2)" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GestureGridRig rig;

        if (c.note != 0)
            rig.processor.midiMapping.padNotes[(size_t) c.pad].store (c.note);

        // Copying also selects pad 9, so in this case the later check on the selection shows that
        // the right click moved it.
        if (c.copyFirst)
            rig.grid.getPad (9).performAction (GesturePad::copyAction);

        rightClick (rig.grid.getPad (c.pad));
        ASSERT_EQ (rig.presenter.menus.size(), 1u);
        EXPECT_EQ (rig.selected(), c.pad);

        const auto& menu = rig.presenter.menus.front();
        EXPECT_EQ (textsOf (menu), c.expected);

        for (const auto& line : linesOf (menu))
        {
            if (line.separator)
                continue;

            SCOPED_TRACE (line.text);
            // Paste stays in the menu without a copied gesture but is disabled; the other items
            // are enabled in each case.
            EXPECT_EQ (line.enabled, line.id != GesturePad::pasteAction || c.copyFirst);
        }

        const auto lines = linesOf (menu);
        const std::vector<std::pair<int, juce::String>> shortcuts = {
            { 1, "Ctrl+R" }, { 2, "Ctrl+Backspace" }, { 3, "Ctrl+C" }, { 4, "Ctrl+V" }, { 5, "" }
        };

        for (size_t i = 0; i < shortcuts.size(); ++i)
        {
            // Index 4 is the separator, so the fifth item is found at index 5.
            const auto& line = lines[i < 4 ? i : i + 1];
            EXPECT_EQ (line.id, shortcuts[i].first);
            EXPECT_EQ (line.shortcut, shortcuts[i].second);
        }

        if (lines.size() == 7)
        {
            EXPECT_EQ (lines.back().id, GesturePad::restoreNoteAction);
        }
    }
}

TEST (GesturePadMenu, LearnedNoteBringsTheRestoreItem)
{
    GestureGridRig rig;
    auto& pad = rig.grid.getPad (2);

    EXPECT_EQ (linesOf (pad.buildMenu()).size(), 6u); // five items and a separator

    // Learning only arms a target here; the note itself changes when a block containing a note-on
    // is processed.
    pad.performAction (GesturePad::learnNoteAction);
    EXPECT_EQ (rig.processor.midiMapping.learnTarget.load(), MidiMapping::kFirstPadLearnTarget + 2);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // The block has to run before the note is read, since the processor picks the learned note out
    // of its MIDI input.
    rig.runBlock (midi);
    ASSERT_EQ (rig.processor.midiMapping.padNotes[2].load(), 60);

    const auto texts = textsOf (pad.buildMenu());
    ASSERT_EQ (texts.size(), 7u);
    EXPECT_EQ (texts[5], "MIDI Learn (note : C3)");
    EXPECT_EQ (texts[6], "Retablir la note d'origine (D1)");

    pad.performAction (GesturePad::restoreNoteAction);
    // 38 is the default of pad 2, that is 36 + 2, and with it back in place the menu loses its
    // seventh line.
    EXPECT_EQ (rig.processor.midiMapping.padNotes[2].load(), 38);
    EXPECT_EQ (linesOf (pad.buildMenu()).size(), 6u);
}

TEST (GesturePadMenu, ChosenItemIsCarriedOutAndDismissalOnlySelected)
{
    GestureGridRig rig;
    auto& bank = rig.processor.gestureBank;
    const auto before = slotValues (bank, 4);

    rightClick (rig.grid.getPad (4));
    ASSERT_EQ (rig.presenter.results.size(), 1u);
    // JUCE reports a dismissed menu as result 0. The checks below allow the selection made by the
    // right click and nothing more.
    rig.presenter.results.front() (0);

    EXPECT_EQ (rig.selected(), 4);
    EXPECT_EQ (rig.undoSteps(), 0);
    EXPECT_FALSE (bank.hasCopiedGesture());
    EXPECT_EQ (rig.processor.midiMapping.learnTarget.load(), MidiMapping::kNone);
    EXPECT_EQ (slotValues (bank, 4), before);

    // Moves the selection away so that the second answer has to select pad 4 again by itself.
    bank.selectGesture (0);
    rig.presenter.results.front() (GesturePad::learnNoteAction);
    EXPECT_EQ (rig.selected(), 4);
    EXPECT_EQ (rig.processor.midiMapping.learnTarget.load(), MidiMapping::kFirstPadLearnTarget + 4);
}

TEST (GesturePadMenu, AnswerAfterThePadIsGoneDoesNothing)
{
    // 0 is a dismissal and the rest are item ids. Copy (3) is left out because a gesture is
    // already copied and none of the checks below would reveal another copy.
    for (const auto id : { 0, 1, 2, 4, 5, 6 })
    {
        SCOPED_TRACE (id);
        GestureGridRig rig;
        // A grid of its own on the heap can be destroyed early, while the rig's presenter still
        // holds the callback.
        auto grid = std::make_unique<GestureGridView> (rig.processor);
        grid->setMenuPresenter (&rig.presenter);
        // The copied gesture and the moved note give paste and restore something to do, so an
        // answer that still got through would show.
        grid->getPad (1).performAction (GesturePad::copyAction);
        rig.processor.midiMapping.padNotes[6].store (70);

        rightClick (grid->getPad (6));
        ASSERT_EQ (rig.presenter.results.size(), 1u);
        const auto before = slotValues (rig.processor.gestureBank, 6);

        // From here the callback outlives its pad and must notice that instead of using it.
        grid.reset();
        rig.presenter.results.front() (id);

        EXPECT_EQ (rig.undoSteps(), 0);
        EXPECT_EQ (slotValues (rig.processor.gestureBank, 6), before);
        EXPECT_EQ (rig.processor.midiMapping.learnTarget.load(), MidiMapping::kNone);
        EXPECT_EQ (rig.processor.midiMapping.padNotes[6].load(), 70);
        EXPECT_EQ (rig.processor.gestureEngine.stopRequest.load(), GestureEngine::kNoStopRequest);
    }
}

//==============================================================================
TEST (GesturePadAction, EachActionSelectsThePadAndSnapshotsOnlyWhatItChanges)
{
    struct Case
    {
        const char* name;
        int action;
        bool copyFirst;
        int undoSteps;
        bool valuesChange;
    };

    // An undo step is expected exactly where the gesture's values change. Learning and restoring a
    // note touch the mapping alone, so they add none. Numbers that match no action still select
    // the pad.
    const Case cases[] = {
        { "regenerate", GesturePad::regenerateAction, false, 1, true },
        { "clear", GesturePad::clearAction, false, 1, true },
        { "copy", GesturePad::copyAction, false, 0, false },
        { "paste without a copy", GesturePad::pasteAction, false, 0, false },
        { "paste", GesturePad::pasteAction, true, 1, true },
        { "learn", GesturePad::learnNoteAction, false, 0, false },
        { "restore note", GesturePad::restoreNoteAction, false, 0, false },
        { "unknown number", 42, false, 0, false },
        { "zero", 0, false, 0, false },
    };

    constexpr int kPad = 7;
    constexpr int kSource = 11;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GestureGridRig rig;
        auto& bank = rig.processor.gestureBank;

        // A copied gesture that differs from the target's (the generator never draws all of
        // it the same), and a pad that sits off its note so that restoring shows.
        if (c.copyFirst)
        {
            bank.selectGesture (kSource);
            bank.generateSelectedGesture (2);
            rig.grid.getPad (kSource).performAction (GesturePad::copyAction);
        }

        // The cleared gesture must differ from the one there before.
        bank.selectGesture (kPad);
        bank.generateSelectedGesture (2);
        // Leaves another pad selected, so that the check on the selection proves the action
        // selected kPad.
        bank.selectGesture (0);
        rig.processor.midiMapping.padNotes[kPad].store (90);
        const auto before = slotValues (bank, kPad);
        const auto source = slotValues (bank, kSource);
        // Taken after the preparation, so any steps that added are not counted against the action.
        const auto stepsBefore = rig.undoSteps();

        rig.grid.getPad (kPad).performAction (c.action);

        EXPECT_EQ (rig.selected(), kPad);
        EXPECT_EQ (rig.undoSteps() - stepsBefore, c.undoSteps);
        EXPECT_EQ (slotValues (bank, kPad) != before, c.valuesChange);

        if (c.action == GesturePad::pasteAction && c.copyFirst)
        {
            EXPECT_EQ (slotValues (bank, kPad), source);
        }

        EXPECT_EQ (bank.hasCopiedGesture(), c.copyFirst || c.action == GesturePad::copyAction);
        // Clearing also asks the engine to stop that pad, by its index 7; the other actions leave
        // the request empty.
        EXPECT_EQ (rig.processor.gestureEngine.stopRequest.load(),
                   c.action == GesturePad::clearAction ? kPad : GestureEngine::kNoStopRequest);
        EXPECT_EQ (rig.processor.midiMapping.learnTarget.load(), c.action == GesturePad::learnNoteAction
                                                                     ? MidiMapping::kFirstPadLearnTarget + kPad
                                                                     : MidiMapping::kNone);
        // Restoring gives 36 + 7 = 43, and each other action must leave the 90 stored above.
        EXPECT_EQ (rig.processor.midiMapping.padNotes[kPad].load(),
                   c.action == GesturePad::restoreNoteAction ? MidiMapping::kFirstPadNote + kPad : 90);
    }
}

TEST (GesturePadAction, ClearLeavesTheResetGesture)
{
    GestureGridRig rig;
    auto& bank = rig.processor.gestureBank;
    constexpr int kScratchSlot = kNumSlots - 1;

    // The last slot serves as the reference, so the test need not list the values of a reset
    // gesture. It must be a different slot from the one being cleared.
    bank.resetGesture (kScratchSlot);
    bank.selectGesture (3);
    // Gives the pad a generated gesture first, so that clearing has something to replace.
    bank.generateSelectedGesture (2);

    rig.grid.getPad (3).performAction (GesturePad::clearAction);
    EXPECT_EQ (slotValues (bank, 3), slotValues (bank, kScratchSlot));
}

TEST (GesturePadAction, RegenerateUsesTheStoredIntensityClampedAndOneWhenAbsent)
{
    struct Case
    {
        const char* name;
        juce::var stored;
        int expected;
    };

    // An empty var means the property is never stored. 7 and -3 lie outside 0 to 2 and are held to
    // the nearest end.
    const Case cases[] = {
        { "absent", juce::var(), 1 }, { "0", 0, 0 }, { "1", 1, 1 }, { "2", 2, 2 }, { "above", 7, 2 },
        { "below", -3, 0 },
    };

    constexpr int kPad = 2;

    // Many generations tell the intensity by what only it draws: only the highest picks the
    // 1/64 division (6), only the middle one the 1/2 (1), and only the lowest never goes above 80 %
    // gate depth. Misreading one of the two upper intensities is about as likely as 1 in 10^10.
    const auto intensityOf = [] (GestureBank& bank, const std::function<void()>& generate)
    {
        constexpr int kGenerations = 200;
        bool sawHalfNote = false, sawSixtyFourth = false, sawDeepGate = false;

        for (int i = 0; i < kGenerations; ++i)
        {
            generate();
            const auto division = (int) bank.getValue (kPad, gv::stutterDivision);
            // Each flag stays set once seen, so a single telling draw in 200 is enough.
            sawHalfNote = sawHalfNote || division == 1;
            sawSixtyFourth = sawSixtyFourth || division == 6;
            sawDeepGate = sawDeepGate || bank.getValue (kPad, gv::gateDepth) > 80.0f;
        }

        // The highest intensity is tested first, then the middle one. With neither division seen,
        // a deep gate rules out the lowest as well, and the result is -1, which no case expects,
        // so the test fails instead of guessing.
        return sawSixtyFourth ? 2 : (sawHalfNote ? 1 : (sawDeepGate ? -1 : 0));
    };

    {
        GestureGridRig rig;
        auto& bank = rig.processor.gestureBank;
        // generateSelectedGesture() writes to the selected slot, and intensityOf() reads kPad, so
        // the two must agree.
        bank.selectGesture (kPad);

        // Tries the detector on known intensities first. If it cannot tell them apart, the test
        // stops here, before the stored values are judged by it.
        for (int intensity = 0; intensity <= 2; ++intensity)
            ASSERT_EQ (intensityOf (bank, [&] { bank.generateSelectedGesture (intensity); }), intensity);
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GestureGridRig rig;

        if (! c.stored.isVoid())
            rig.processor.setStateProperty (generateIntensityId, c.stored);

        auto& pad = rig.grid.getPad (kPad);
        // No selection is made beforehand, because performAction() selects the pad before it
        // generates.
        EXPECT_EQ (intensityOf (rig.processor.gestureBank, [&] { pad.performAction (GesturePad::regenerateAction); }),
                   c.expected);
    }
}
