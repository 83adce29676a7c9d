// The computer keyboard as a pad controller: pad keys, bank keys, W/X and C/V.

#include "editor/QuillmoorEditor.h"

namespace
{
/** Bank b's key counts as down when either of its two codes is. */
bool isBankKeyDown (const KeyStateSource& keys, size_t bank)
{
    const auto& codes = EditorKeys::bankKeyCodes[bank];
    return keys.isKeyDown (codes[0]) || keys.isKeyDown (codes[1]);
}

bool isTyping()
{
    return dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr;
}
} // namespace

bool QuillmoorEditor::keyPressed (const juce::KeyPress& key)
{
    // Ctrl belongs to the edit shortcuts (BankActions.cpp).
    if (key.getModifiers().isCtrlDown())
        return handleEditShortcut (key);

    return keyStateChanged (true);
}

bool QuillmoorEditor::keyStateChanged (bool /*isKeyDown*/)
{
    const auto& keys = *keyStateSource;
    const auto modifiers = keys.getModifiers();

    if (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown() || ! keysToggle.getToggleState())
    {
        // A pad forgotten here would play on for ever in Hold: it is released, not dropped.
        releaseHeldPads();
        heldKeys.banks.fill (false);
        // W, X, C and V pressed with a modifier are not new presses once it is let go.
        snapshotStepAndGainKeys();
        return false;
    }

    if (isTyping())
        return false;

    bool changed = false;

    for (int p = 0; p < (int) heldKeys.pads.size(); ++p)
    {
        const bool down = keys.isKeyDown (processor.gestureBank.getPadKey (p));
        auto& entry = heldKeys.pads[(size_t) p];

        if (down != entry)
        {
            entry = down;
            processor.gestureEngine.pushGuiTrigger (p, down);

            if (down)
                processor.gestureBank.selectGesture (p);

            changed = true;
        }
    }

    for (int b = 0; b < (int) heldKeys.banks.size(); ++b)
    {
        const bool down = isBankKeyDown (keys, (size_t) b);
        auto& entry = heldKeys.banks[(size_t) b];

        if (down != entry)
        {
            entry = down;

            if (down)
                processor.setActiveBank (b);

            changed = true;
        }
    }

    const auto step = [&] (int keyCode, bool& entry, auto&& action)
    {
        const bool down = keys.isKeyDown (keyCode);

        if (down == entry)
            return;

        entry = down;

        if (down)
            action();

        changed = true;
    };

    const auto activeBank = [this] { return processor.gestureBank.activeBank.load(); };
    const auto stepGain = [this] (double delta)
    {
        outputSlider.setValue (
            juce::jlimit (EditorKeys::minGainDb, EditorKeys::maxGainDb, outputSlider.getValue() + delta),
            juce::sendNotificationSync);
    };

    step (EditorKeys::previousBankKey, heldKeys.stepDown, [&] { processor.setActiveBank ((activeBank() + 3) % 4); });
    step (EditorKeys::nextBankKey, heldKeys.stepUp, [&] { processor.setActiveBank ((activeBank() + 1) % 4); });
    step (EditorKeys::gainDownKey, heldKeys.gainDown, [&] { stepGain (-EditorKeys::gainStepDb); });
    step (EditorKeys::gainUpKey, heldKeys.gainUp, [&] { stepGain (EditorKeys::gainStepDb); });

    return changed;
}

void QuillmoorEditor::focusGained (FocusChangeType)
{
    snapshotHeldKeys();
}

void QuillmoorEditor::focusLost (FocusChangeType)
{
    // Key events still arrive through a child that took the focus; once the focus has left the
    // window, the release of a held pad key never would, and in Hold its gesture would play on.
    if (! hasKeyboardFocus (true))
        releaseHeldPads();

    snapshotHeldKeys();
}

void QuillmoorEditor::snapshotHeldKeys()
{
    const auto& keys = *keyStateSource;

    for (size_t b = 0; b < heldKeys.banks.size(); ++b)
        heldKeys.banks[b] = isBankKeyDown (keys, b);

    snapshotStepAndGainKeys();
}

void QuillmoorEditor::snapshotStepAndGainKeys()
{
    const auto& keys = *keyStateSource;
    heldKeys.stepDown = keys.isKeyDown (EditorKeys::previousBankKey);
    heldKeys.stepUp = keys.isKeyDown (EditorKeys::nextBankKey);
    heldKeys.gainDown = keys.isKeyDown (EditorKeys::gainDownKey);
    heldKeys.gainUp = keys.isKeyDown (EditorKeys::gainUpKey);
}

void QuillmoorEditor::releaseHeldPads()
{
    for (int p = 0; p < (int) heldKeys.pads.size(); ++p)
    {
        if (heldKeys.pads[(size_t) p])
            processor.gestureEngine.pushGuiTrigger (p, false);

        heldKeys.pads[(size_t) p] = false;
    }
}
