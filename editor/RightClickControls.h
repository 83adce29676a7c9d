#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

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
        menuPress = e.mods.isRightButtonDown() && onPopupMenu;

        if (menuPress)
        {
            onPopupMenu();
            return;
        }

        Control::mouseDown (e);
    }

    // The rest of a press that opened the menu is the menu's too. The control never saw that
    // press: its own drag handling would run from the state an earlier press left (a knob jumps
    // to a value, a button pressed by a small drag clicks on release).
    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (! menuPress)
            Control::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (std::exchange (menuPress, false))
            return;

        Control::mouseUp (e);
    }

    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        if (! menuPress)
            Control::mouseDoubleClick (e);
    }

private:
    bool menuPress = false;
};

/** A knob of the editor's two knob rows; its right-button menu is the MIDI-learn menu of its
    target. */
using MacroSlider = WithPopupMenu<juce::Slider>;

/** A bank button; its right-button menu holds the bank actions and the bank's MIDI learn. */
using BankButton = WithPopupMenu<juce::TextButton>;
