#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The four actions on a whole bank that the bank menu and the Ctrl edit shortcuts share: their
    codes (the bank menu's item ids, and the same numbers as the pads' first four actions,
    GesturePad::Action), the menu and shortcut texts, and the keys. The editor carries them out
    (QuillmoorEditor::performBankAction and handleEditShortcut, in BankActions.cpp). Message
    thread. */
namespace BankActions
{
enum Action : int
{
    none = 0,
    regenerate = 1,
    clear = 2,
    copy = 3,
    paste = 4
};

/** "Regenerate", "Clear", "Copy" or "Paste"; empty for any other code. */
juce::String menuText (int action);

/** The shortcut text shown at the right of the action's menu item: "Ctrl+R", "Ctrl+Backspace",
    "Ctrl+C" or "Ctrl+V"; empty for any other code. */
juce::String shortcutText (int action);

/** The action of an edit key pressed with Ctrl: R regenerates, Backspace clears, C copies and V
    pastes (letters in either case, as platforms report them differently); none for every other
    key. The Ctrl modifier itself is the caller's test. */
int actionForKey (const juce::KeyPress& key);

/** Finds the component the pointer is over (null when none). */
using PointerLookup = std::function<juce::Component*()>;

/** The framework's: the component under the desktop's main mouse source. */
juce::Component* componentUnderMainMouse();
} // namespace BankActions
