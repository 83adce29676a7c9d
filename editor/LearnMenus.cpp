// The MIDI-learn menus of the eight knobs and the four bank buttons.

#include "editor/LearnMenus.h"

#include "editor/NoteNames.h"
#include "editor/QuillmoorEditor.h"

namespace LearnMenus
{
juce::String formatMidiAssignment (int mapping)
{
    // Tested first because a negative value would also pass the controller test below and be shown
    // as a controller.
    if (mapping < 0)
        return {};

    if (mapping < MidiMapping::kNoteMappingOffset)
        return "CC " + juce::String (mapping);

    // The lowest note mapping, 128, becomes note 0 and reads "Note C-2"; 127 is still a
    // controller, "CC 127".
    return "Note " + editorNoteName (mapping - MidiMapping::kNoteMappingOffset);
}

void addLearnItems (juce::PopupMenu& menu, const MidiMapping& mapping, int target, int firstId)
{
    // The item constants count from 1, hence the - 1: with firstId 5 the three items get ids 5, 6
    // and 7.
    menu.addItem (firstId + learnId - 1, learnText);

    // Loaded once, so that the test and the text agree even if the audio thread changes the
    // assignment in between.
    const auto assigned = mapping.targetMappings[(size_t) target].load();

    if (assigned != MidiMapping::kNone)
        menu.addItem (firstId + removeId - 1, "Remove assignment (" + formatMidiAssignment (assigned) + ")");

    if (mapping.learnTarget.load() >= 0)
        menu.addItem (firstId + cancelId - 1, cancelText);
}

void performLearnItem (QuillmoorProcessor& quillmoor, int target, int firstId, int chosenId)
{
    auto& mapping = quillmoor.midiMapping;

    // Single exchanges: the audio thread completes or clears a learn at any moment, and an
    // assignment it changed meanwhile is removed all the same.
    switch (chosenId - firstId + 1)
    {
        case learnId:
            mapping.learnTarget.exchange (target);
            break;

        case removeId:
            mapping.targetMappings[(size_t) target].exchange (MidiMapping::kNone);
            // Only this case alters a stored assignment; the other two touch just the pending
            // learn.
            quillmoor.markMappingsDirty();
            break;

        case cancelId:
            mapping.learnTarget.exchange (MidiMapping::kNone);
            break;

        // A dismissed menu ends here: id 0 gives 0 with firstId 1 and -4 with firstId 5.
        default:
            break;
    }
}
} // namespace LearnMenus

//==================================================================================================
juce::String QuillmoorEditor::formatMidiAssignment (int mapping)
{
    return LearnMenus::formatMidiAssignment (mapping);
}

BuiltMenu QuillmoorEditor::buildMacroLearnMenu (int target)
{
    // target indexes targetMappings unchecked further on, so it is clamped here, and the callback
    // captures the clamped value so that menu and action concern the same target.
    const auto t = juce::jlimit (0, MidiMapping::kNumParameterTargets - 1, target);

    // No look of its own: the menu takes the process default, the editor's main look.
    BuiltMenu built;
    LearnMenus::addLearnItems (built.menu, processor.midiMapping, t, LearnMenus::learnId);

    built.perform = [safeEditor = juce::Component::SafePointer<QuillmoorEditor> (this), t] (int chosen)
    {
        if (safeEditor != nullptr)
            LearnMenus::performLearnItem (safeEditor->processor, t, LearnMenus::learnId, chosen);
    };

    return built;
}

BuiltMenu QuillmoorEditor::buildBankMenu (int bank)
{
    const auto b = juce::jlimit (0, kNumBanks - 1, bank);
    // Banks follow the parameter targets in the same mapping array: bank 0 has index
    // kNumParameterTargets.
    const auto target = MidiMapping::kNumParameterTargets + b;

    BuiltMenu built;
    auto& menu = built.menu;
    menu.setLookAndFeel (&menuLook);
    menu.addSectionHeader ("Bank " + juce::String (b + 1));

    // Relies on the action ids being consecutive and staying below bankFirstLearnId; an overlap
    // would send a learn item to performBankAction.
    for (int action = BankActions::regenerate; action <= BankActions::paste; ++action)
    {
        juce::PopupMenu::Item item (BankActions::menuText (action));
        item.itemID = action;
        item.shortcutKeyDescription = BankActions::shortcutText (action);
        // Decided when the menu is built; a bank copied while it is open does not enable the item.
        item.isEnabled = action != BankActions::paste || processor.gestureBank.hasCopiedBank();
        menu.addItem (std::move (item));
    }

    menu.addSeparator();
    LearnMenus::addLearnItems (menu, processor.midiMapping, target, LearnMenus::bankFirstLearnId);

    built.perform = [safeEditor = juce::Component::SafePointer<QuillmoorEditor> (this), b, target] (int chosen)
    {
        if (safeEditor == nullptr)
            return;

        if (chosen >= BankActions::regenerate && chosen <= BankActions::paste)
            safeEditor->performBankAction (b, chosen);
        else
            LearnMenus::performLearnItem (safeEditor->processor, target, LearnMenus::bankFirstLearnId, chosen);
    };

    return built;
}

void QuillmoorEditor::showMacroLearnMenu (int target)
{
    auto built = buildMacroLearnMenu (target);
    // built ends with this call, so a presenter that needs the menu longer has to copy it, as
    // MenuPresenter::show does.
    menuPresenter->show (built.menu, juce::PopupMenu::Options(), std::move (built.perform));
}

void QuillmoorEditor::showBankMenu (int bank)
{
    auto built = buildBankMenu (bank);
    menuPresenter->show (built.menu, juce::PopupMenu::Options(), std::move (built.perform));
}
