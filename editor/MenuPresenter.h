#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Shows the editor's pop-up menus. Every menu of the editor is built on the spot as a
    juce::PopupMenu and handed to a presenter with the callback that carries out the chosen item
    id (0 when the menu was dismissed). The default presenter is the framework's asynchronous
    showMenuAsync; a test puts its own in to inspect the menu (juce::PopupMenu::MenuItemIterator)
    and deliver a result later without a window. The callback may run after the component that
    opened the menu is gone, so every callback checks a juce::Component::SafePointer first.
    Message thread only. */
class MenuPresenter
{
public:
    virtual ~MenuPresenter() = default;

    /** Shows menu with options; onResult receives the chosen id later. */
    virtual void show (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                       std::function<void (int)> onResult)
    {
        auto copy = menu;
        copy.showMenuAsync (options, std::move (onResult));
    }

    /** The framework's presenter, shared by every editor of the process. */
    static MenuPresenter& framework()
    {
        static MenuPresenter presenter;
        return presenter;
    }
};
