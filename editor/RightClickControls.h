#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A control whose right-button press opens a menu (onPopupMenu) in place of its own mouse
    handling; with onPopupMenu empty, or with any other button, the control behaves as usual.
    Message thread. */
template <typename Control>
class WithPopupMenu : public Control
{
public:
    using Control::Control;

    /** Called on a right-button press; empty at construction. */
    std::function<void()> onPopupMenu;

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (e.mods.isRightButtonDown() && onPopupMenu)
        {
            onPopupMenu();
            return;
        }

        Control::mouseDown (e);
    }
};

/** A knob of the editor's two knob rows; its right-button menu is the MIDI-learn menu of its
    target. */
using MacroSlider = WithPopupMenu<juce::Slider>;

/** A bank button; its right-button menu holds the bank actions. */
using BankButton = WithPopupMenu<juce::TextButton>;
