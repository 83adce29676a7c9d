// The computer keyboard as a pad controller, driven through a key-state source the test holds
// keys in; pad presses and releases are observed on the engine, one audio block at a time.

#include "EditorTestSupport.h"

#include "editor/QuillmoorEditor.h"

#include <set>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 256;
constexpr int kFirstPadNote = 36;

/** Keys the test holds down, and the modifiers it holds. */
class FakeKeys : public KeyStateSource
{
public:
    bool isKeyDown (int keyCode) const override { return down.count (keyCode) > 0; }
    juce::ModifierKeys getModifiers() const override { return modifiers; }

    std::set<int> down;
    juce::ModifierKeys modifiers;
};

/** A prepared processor (gestures held for as long as their pad, no quantise) with an editor
    whose keyboard the test plays. */
struct KeyboardRig
{
    KeyboardRig()
    {
        processor.prepareToPlay (kSampleRate, kBlockSize);
        setParameter ("global.quantize", 0.0f);
        setParameter ("global.gestureLength", 1.0f); // "Hold"

        auto source = std::make_unique<FakeKeys>();
        keys = source.get();
        editor.setKeyStateSource (std::move (source));
        runBlock();
    }

    ~KeyboardRig() { processor.releaseResources(); }

    void setParameter (const char* id, float normalised)
    {
        auto* parameter = processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (normalised);
    }

    /** Puts a key down and lets the editor see the new key state. */
    bool press (int keyCode)
    {
        keys->down.insert (keyCode);
        return editor.keyStateChanged (true);
    }

    bool release (int keyCode)
    {
        keys->down.erase (keyCode);
        return editor.keyStateChanged (false);
    }

    /** Renders one block; what the engine started in it is in its block log. */
    const GestureEngine::BlockLog& runBlock (const juce::MidiBuffer& midi = {})
    {
        buffer.clear();
        auto copy = midi;
        processor.processBlock (buffer, copy);
        return processor.gestureEngine.getLastBlockLog();
    }

    /** Starts pad's gesture from MIDI, so that a release of its key becomes visible. */
    void startFromMidi (int pad)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, kFirstPadNote + pad, (juce::uint8) 100), 0);
        runBlock (midi);
        ASSERT_EQ (playing(), pad);
    }

    int playing() const { return processor.gestureEngine.getActiveGesture(); }
    int activeBank() const { return processor.gestureBank.activeBank.load(); }
    float outputGain() const { return processor.parameters.getRawParameterValue ("global.outputGain")->load(); }

    QuillmoorProcessor processor;
    QuillmoorEditor editor { processor };
    FakeKeys* keys = nullptr;
    juce::AudioBuffer<float> buffer { 2, kBlockSize };
};
} // namespace

//==============================================================================
TEST (EditorKeyboardPads, AChordPressesEachPadOnceAndReleasesEachOnce)
{
    KeyboardRig rig;

    EXPECT_TRUE (rig.press ('Q'));
    EXPECT_EQ (rig.runBlock().starts, 1);
    EXPECT_EQ (rig.playing(), 0);
    EXPECT_EQ (rig.processor.gestureBank.selectedGesture.load(), 0);

    // S with Q still down: only pad 2 is pressed; a second press of pad 0 would be a second start.
    EXPECT_TRUE (rig.press ('S'));
    EXPECT_EQ (rig.runBlock().starts, 1);
    EXPECT_EQ (rig.playing(), 2);
    EXPECT_EQ (rig.processor.gestureBank.selectedGesture.load(), 2);

    // Auto-repeat: the same keys again and again are no new presses.
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_FALSE (rig.editor.keyStateChanged (true));
        EXPECT_FALSE (rig.editor.keyPressed (juce::KeyPress ('s')));
    }

    EXPECT_EQ (rig.runBlock().starts, 0);
    EXPECT_EQ (rig.playing(), 2);

    EXPECT_TRUE (rig.release ('S'));
    rig.runBlock();
    EXPECT_EQ (rig.playing(), -1) << "the release of pad 2 ends it";

    rig.startFromMidi (0);
    EXPECT_TRUE (rig.release ('Q'));
    EXPECT_EQ (rig.runBlock().starts, 0);
    EXPECT_EQ (rig.playing(), -1) << "the release of pad 0 ends it";
}

TEST (EditorKeyboardPads, KeyPressedRunsTheKeyStatePass)
{
    KeyboardRig rig;
    rig.keys->down.insert ('P');

    EXPECT_TRUE (rig.editor.keyPressed (juce::KeyPress ('p')));
    EXPECT_EQ (rig.runBlock().starts, 1);
    EXPECT_EQ (rig.playing(), 15);
}

TEST (EditorKeyboardPads, AModifierOrKeysOffPlaysNothingAndReleasesTheHeldPad)
{
    struct Case
    {
        const char* name;
        int modifiers;
        bool keysOn;
    };

    const Case cases[] = {
        { "Shift", juce::ModifierKeys::shiftModifier, true },
        { "Ctrl", juce::ModifierKeys::ctrlModifier, true },
        { "Alt", juce::ModifierKeys::altModifier, true },
        { "Keys off", 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        const auto suspend = [&c] (KeyboardRig& rig)
        {
            rig.keys->modifiers = juce::ModifierKeys (c.modifiers);
            rig.editor.keysToggle.setToggleState (c.keysOn, juce::dontSendNotification);
        };
        const auto resume = [] (KeyboardRig& rig)
        {
            rig.keys->modifiers = {};
            rig.editor.keysToggle.setToggleState (true, juce::dontSendNotification);
        };

        {
            KeyboardRig rig;
            suspend (rig);
            EXPECT_FALSE (rig.press ('Q')) << "the event travels on";
            EXPECT_EQ (rig.runBlock().starts, 0);

            // Still down when the suspension ends: a new press at the next key event.
            resume (rig);
            EXPECT_TRUE (rig.editor.keyStateChanged (true));
            EXPECT_EQ (rig.runBlock().starts, 1);
            EXPECT_EQ (rig.playing(), 0);
        }

        {
            // A pad held in "Hold" would otherwise play until something else stops it.
            KeyboardRig rig;
            rig.press ('Q');
            rig.runBlock();
            ASSERT_EQ (rig.playing(), 0);

            suspend (rig);
            EXPECT_FALSE (rig.editor.keyStateChanged (true));
            EXPECT_EQ (rig.runBlock().starts, 0);
            EXPECT_EQ (rig.playing(), -1) << "the held pad is released";

            // The key let go while suspended sends nothing more.
            rig.keys->down.erase ('Q');
            resume (rig);
            EXPECT_FALSE (rig.editor.keyStateChanged (false));
            EXPECT_EQ (rig.runBlock().starts, 0);
        }
    }
}

TEST (EditorKeyboardPads, CtrlQIsLeftToTheEditShortcutsAndPlaysNothing)
{
    KeyboardRig rig;
    rig.keys->modifiers = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    rig.keys->down.insert ('Q');

    // The framework sends the key-state change, then the key press.
    EXPECT_FALSE (rig.editor.keyStateChanged (true));
    EXPECT_FALSE (rig.editor.keyPressed (juce::KeyPress ('q', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (rig.runBlock().starts, 0);
    EXPECT_EQ (rig.playing(), -1);
}

TEST (EditorKeyboardPads, SwitchingTheKeysOffReleasesAHeldPadAtOnce)
{
    KeyboardRig rig;
    rig.press ('Q');
    rig.runBlock();
    ASSERT_EQ (rig.playing(), 0);

    EditorTestSupport::click (rig.editor.keysToggle);
    ASSERT_FALSE (rig.editor.keysToggle.getToggleState());
    rig.runBlock();
    EXPECT_EQ (rig.playing(), -1) << "released without waiting for the next key event";
    EXPECT_EQ (rig.processor.getStateProperty ("uiKeysEnabled"), juce::var (false));
}

TEST (EditorKeyboardPads, APadHeldWhenTheFocusLeavesTheWindowIsReleased)
{
    // Its key's release would go to another window, and in "Hold" the gesture would play on.
    KeyboardRig rig;
    rig.press ('Q');
    rig.runBlock();
    ASSERT_EQ (rig.playing(), 0);

    rig.editor.focusLost (juce::Component::focusChangedByMouseClick);
    EXPECT_EQ (rig.runBlock().starts, 0);
    EXPECT_EQ (rig.playing(), -1);

    // Still down when the focus comes back: a new press at the next key event.
    rig.editor.focusGained (juce::Component::focusChangedByMouseClick);
    EXPECT_TRUE (rig.editor.keyStateChanged (true));
    EXPECT_EQ (rig.runBlock().starts, 1);
}

//==============================================================================
TEST (EditorKeyboardBanks, BankKeysAndStepsSwitchTheBankAndStopWhatPlays)
{
    struct Case
    {
        const char* name;
        int startBank;
        int keyCode;
        int expectedBank;
    };

    const Case cases[] = {
        { "W on bank 0 wraps to bank 3", 0, 'W', 3 },
        { "W on bank 2", 2, 'W', 1 },
        { "X on bank 3 wraps to bank 0", 3, 'X', 0 },
        { "X on bank 1", 1, 'X', 2 },
        { "@ selects bank 1", 2, 0x40, 0 },
        { "& selects bank 2", 0, 0x26, 1 },
        { "lower e acute selects bank 3", 0, 0xE9, 2 },
        { "upper E acute selects bank 3", 3, 0xC9, 2 },
        { "double quote selects bank 4", 1, 0x22, 3 },
        { "the active bank's own key", 1, 0x26, 1 },
        { "double quote on bank 4", 3, 0x22, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KeyboardRig rig;
        rig.processor.setActiveBank (c.startBank);
        rig.processor.gestureEngine.stopRequest.store (GestureEngine::kNoStopRequest);

        EXPECT_TRUE (rig.press (c.keyCode));
        EXPECT_EQ (rig.activeBank(), c.expectedBank);

        const bool switched = c.expectedBank != c.startBank;
        EXPECT_EQ (rig.processor.gestureEngine.stopRequest.load(),
                   switched ? GestureEngine::kStopEverything : GestureEngine::kNoStopRequest);

        // Held down, the key steps once; let go and pressed again, once more.
        EXPECT_FALSE (rig.editor.keyStateChanged (true));
        EXPECT_EQ (rig.activeBank(), c.expectedBank);
        EXPECT_TRUE (rig.release (c.keyCode));
        EXPECT_EQ (rig.activeBank(), c.expectedBank);
    }
}

TEST (EditorKeyboardBanks, AKeyHeldWhenTheFocusArrivesWaitsForItsNextPress)
{
    struct Case
    {
        int keyCode;
        int startBank;
        int bankOnNextPress;
    };

    // Each bank key, both codes of the accented e, and a step key.
    const Case cases[] = {
        { 0x40, 1, 0 }, { 0x26, 0, 1 }, { 0xE9, 0, 2 }, { 0xC9, 0, 2 }, { 0x22, 0, 3 }, { 'X', 0, 1 }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.keyCode);
        KeyboardRig rig;
        rig.processor.setActiveBank (c.startBank);
        rig.keys->down.insert (c.keyCode);
        rig.editor.focusGained (juce::Component::focusChangedDirectly);

        EXPECT_FALSE (rig.editor.keyStateChanged (true));
        EXPECT_EQ (rig.activeBank(), c.startBank);

        rig.release (c.keyCode);
        EXPECT_EQ (rig.activeBank(), c.startBank);
        EXPECT_TRUE (rig.press (c.keyCode));
        EXPECT_EQ (rig.activeBank(), c.bankOnNextPress);
    }
}

//==============================================================================
TEST (EditorKeyboardGain, CAndVStepTheOutputGainWithinItsRange)
{
    struct Case
    {
        float startDb;
        int keyCode;
        float expectedDb;
    };

    const Case cases[] = {
        { -23.0f, 'C', -24.0f }, { -24.0f, 'C', -24.0f }, { 0.0f, 'C', -2.0f },
        { 5.0f, 'V', 6.0f },     { 6.0f, 'V', 6.0f },     { 0.0f, 'V', 2.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.startDb) + " " + juce::String::charToString ((juce::juce_wchar) c.keyCode));
        KeyboardRig rig;
        rig.editor.outputSlider.setValue (c.startDb, juce::sendNotificationSync);
        ASSERT_FLOAT_EQ (rig.outputGain(), c.startDb);

        EXPECT_TRUE (rig.press (c.keyCode)) << "a step counts as a change even at the end of the range";
        EXPECT_NEAR (rig.outputGain(), c.expectedDb, 1.0e-4f);

        // Auto-repeat does not step again.
        EXPECT_FALSE (rig.editor.keyStateChanged (true));
        EXPECT_NEAR (rig.outputGain(), c.expectedDb, 1.0e-4f);
    }
}

TEST (EditorKeyboardGain, AKeyPressedWithCtrlDoesNotStepWhenCtrlIsLetGo)
{
    KeyboardRig rig;
    rig.keys->modifiers = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);

    EXPECT_FALSE (rig.press ('V'));
    // Ctrl+V is the paste shortcut: consumed, with nothing under the pointer to paste into.
    EXPECT_TRUE (rig.editor.keyPressed (juce::KeyPress ('v', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FLOAT_EQ (rig.outputGain(), 0.0f);

    // Ctrl let go, V still down and repeating.
    rig.keys->modifiers = {};

    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (rig.editor.keyStateChanged (true));

    EXPECT_FLOAT_EQ (rig.outputGain(), 0.0f);

    rig.release ('V');
    EXPECT_TRUE (rig.press ('V'));
    EXPECT_NEAR (rig.outputGain(), 2.0f, 1.0e-4f);
}

//==============================================================================
TEST (EditorKeyboardTyping, NoKeyPlaysWhileATextFieldHasTheFocus)
{
    KeyboardRig rig;
    juce::TextEditor field;
    rig.editor.addAndMakeVisible (field);
    field.grabKeyboardFocus();

    if (juce::Component::getCurrentlyFocusedComponent() != &field)
        GTEST_SKIP() << "the keyboard focus needs a window on the desktop";

    EXPECT_FALSE (rig.press ('Q'));
    EXPECT_EQ (rig.runBlock().starts, 0);
}
