#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** Where the editor's keyboard handling learns which keys are down and which modifiers are held.
    The framework's by default (juce::KeyPress::isKeyCurrentlyDown and the current modifiers); a
    test holds keys through its own source, since synthetic key events change nothing the
    framework polls. Message thread. */
class KeyStateSource
{
public:
    virtual ~KeyStateSource() = default;

    /** True while the key with this character code is down. */
    virtual bool isKeyDown (int keyCode) const { return juce::KeyPress::isKeyCurrentlyDown (keyCode); }

    /** The keyboard modifiers held now (Shift, Ctrl, Alt, ...). */
    virtual juce::ModifierKeys getModifiers() const { return juce::ModifierKeys::currentModifiers; }
};

/** The state each key of the editor's keyboard control had when it was last examined: the 16 pad
    keys, the 4 bank keys, W and X (previous and next bank) and C and V (output gain down and up).
    Message thread. */
struct HeldKeys
{
    std::array<bool, 16> pads {};
    std::array<bool, 4> banks {};
    bool stepDown = false, stepUp = false, gainDown = false, gainUp = false;
};

/** The fixed key codes of the keyboard control. */
namespace EditorKeys
{
/** Character codes of bank b's key, a lower and an upper form (equal where the key has one):
    '@', '&', 'é' or 'É', and the double-quote character. */
inline constexpr std::array<std::array<int, 2>, 4> bankKeyCodes {
    { { 0x40, 0x40 }, { 0x26, 0x26 }, { 0xE9, 0xC9 }, { 0x22, 0x22 } }
};
inline constexpr int previousBankKey = 'W';
inline constexpr int nextBankKey = 'X';
inline constexpr int gainDownKey = 'C';
inline constexpr int gainUpKey = 'V';
/** Output gain step of C and V, and the range it stays in, in decibels. */
inline constexpr double gainStepDb = 2.0;
inline constexpr double minGainDb = -24.0;
inline constexpr double maxGainDb = 6.0;
} // namespace EditorKeys
