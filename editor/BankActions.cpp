// The bank buttons' actions and the Ctrl edit shortcuts on the pad or bank under the pointer.

#include "editor/BankActions.h"

#include "editor/GenerateIntensity.h"
#include "editor/QuillmoorEditor.h"

namespace BankActions
{
namespace
{
struct ActionTexts
{
    const char* menu;
    const char* shortcut;
};

/** Indexed by action code - 1. */
constexpr ActionTexts actionTexts[] = {
    { "Regenerate", "Ctrl+R" },
    { "Clear", "Ctrl+Backspace" },
    { "Copy", "Ctrl+C" },
    { "Paste", "Ctrl+V" },
};

bool isAction (int action)
{
    return action >= regenerate && action <= paste;
}
} // namespace

juce::String menuText (int action)
{
    return isAction (action) ? juce::String (actionTexts[action - 1].menu) : juce::String();
}

juce::String shortcutText (int action)
{
    return isAction (action) ? juce::String (actionTexts[action - 1].shortcut) : juce::String();
}

int actionForKey (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::backspaceKey)
        return clear;

    switch (juce::CharacterFunctions::toUpperCase (static_cast<juce::juce_wchar> (code)))
    {
        case 'R':
            return regenerate;
        case 'C':
            return copy;
        case 'V':
            return paste;
        default:
            return none;
    }
}

juce::Component* componentUnderMainMouse()
{
    return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
}
} // namespace BankActions

namespace
{
// The shortcuts hand their code to a pad as its action number.
constexpr bool sameCode (BankActions::Action bankAction, GesturePad::Action padAction)
{
    return static_cast<int> (bankAction) == static_cast<int> (padAction);
}
} // namespace

static_assert (sameCode (BankActions::regenerate, GesturePad::regenerateAction) &&
               sameCode (BankActions::clear, GesturePad::clearAction) &&
               sameCode (BankActions::copy, GesturePad::copyAction) &&
               sameCode (BankActions::paste, GesturePad::pasteAction));

//==================================================================================================
void QuillmoorEditor::performBankAction (int bank, int action)
{
    if (bank < 0 || bank >= kNumBanks)
        return;

    auto& store = processor.gestureBank;

    switch (action)
    {
        case BankActions::copy:
            // Nothing the user could undo has changed.
            store.copyBank (bank);
            return;

        case BankActions::paste:
            if (! store.hasCopiedBank())
                return;
            break;

        case BankActions::regenerate:
        case BankActions::clear:
            break;

        default:
            return;
    }

    processor.pushUndoSnapshot();

    // The gestures of the active bank change under the voices: whatever plays stops first.
    // Another bank's gestures are not playing, so playback goes on.
    if (bank == store.activeBank.load())
        processor.gestureEngine.requestStop (GestureEngine::kStopEverything);

    if (action == BankActions::regenerate)
        store.generateBank (bank, GenerateIntensity::read (processor));
    else if (action == BankActions::clear)
        store.resetBank (bank);
    else
        store.pasteBank (bank);

    repaintGestureViews();
}

bool QuillmoorEditor::handleEditShortcut (const juce::KeyPress& key)
{
    const auto action = BankActions::actionForKey (key);

    if (action == BankActions::none)
        return false;

    // A held shortcut repeats while its key stays down: only the first press acts, or holding
    // Ctrl+V or Ctrl+R for a second would push every real undo step out with identical ones.
    const auto code = key.getKeyCode();
    if (code == heldShortcutKey && keyStateSource->isKeyDown (code))
        return true;
    heldShortcutKey = code;

    auto* under = pointerLookup();

    // With two instances open the pointer may be over the other window: its pads and banks are
    // not this editor's to edit.
    if (under == nullptr || ! isParentOf (under))
        return true;

    for (auto* component = under; component != this; component = component->getParentComponent())
    {
        if (auto* pad = dynamic_cast<GesturePad*> (component))
        {
            pad->performAction (action);
            repaintGestureViews();
            return true;
        }

        for (int b = 0; b < (int) bankButtons.size(); ++b)
        {
            if (component == &bankButtons[(size_t) b])
            {
                performBankAction (b, action);
                return true;
            }
        }
    }

    return true;
}

void QuillmoorEditor::setPointerLookup (BankActions::PointerLookup lookup)
{
    pointerLookup = lookup ? std::move (lookup) : BankActions::PointerLookup (BankActions::componentUnderMainMouse);
}
