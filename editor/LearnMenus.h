#pragma once

#include "engine/QuillmoorProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A context menu as the editor builds it, with what carries out the item id chosen from it (0
    when the menu was dismissed). Showing it is the MenuPresenter's business, so a test inspects
    the menu with juce::PopupMenu::MenuItemIterator and calls perform without a window. perform
    checks a juce::Component::SafePointer to the editor first: it does nothing once the editor is
    gone. Message thread. */
struct BuiltMenu
{
    juce::PopupMenu menu;
    std::function<void (int)> perform;
};

/** The MIDI-learn items that the knob menus and the bank menu share, and the naming of an
    assignment. The menus themselves are the editor's (QuillmoorEditor::buildMacroLearnMenu and
    buildBankMenu, in LearnMenus.cpp). The menus only arm, cancel or clear a learn, each with one
    atomic exchange; the learning happens on the audio thread. Message thread. */
namespace LearnMenus
{
/** Item ids of a knob's learn menu; the bank menu uses the same three items from bankFirstLearnId
    on, after its four bank actions. */
inline constexpr int learnId = 1, removeId = 2, cancelId = 3;
inline constexpr int bankFirstLearnId = 5;

inline constexpr const char* learnText = "MIDI Learn (controller or note)";
inline constexpr const char* cancelText = "Cancel ongoing learn";

/** The text naming a mapping: "CC " and the controller number below 128 ("CC 74"), else "Note "
    and the name of note mapping - 128 with note 36 as C1 ("Note C1" for 164, "Note D#2" for
    179). Empty for -1 or any other negative value. Any thread. */
juce::String formatMidiAssignment (int mapping);

/** Adds, with ids firstId, firstId + 1 and firstId + 2: the learn item always, the remove item
    naming target's assignment while it has one, and the cancel item while any learn (of a target
    or a pad) is pending. Reads the mapping as it is now. */
void addLearnItems (juce::PopupMenu& menu, const MidiMapping& mapping, int target, int firstId);

/** Carries out item chosenId of addLearnItems (ids from firstId) for target: arms its learn,
    replacing any pending one; removes its assignment and has the mapping file written; or cancels
    any pending learn. Any other id does nothing. */
void performLearnItem (QuillmoorProcessor& quillmoor, int target, int firstId, int chosenId);
} // namespace LearnMenus
