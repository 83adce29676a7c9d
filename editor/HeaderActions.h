#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The "TRIGGER" button: held like a pad. onPress receives true when any mouse button goes down
    on it and false when it comes up; the editor drives the "stutter.trigger" parameter from it.
    Message thread. */
class TriggerButton : public juce::TextButton
{
public:
    TriggerButton()
        : juce::TextButton ("TRIGGER")
    {
    }

    std::function<void (bool)> onPress;

    void mouseDown (const juce::MouseEvent& e) override
    {
        juce::TextButton::mouseDown (e);

        if (onPress)
            onPress (true);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        juce::TextButton::mouseUp (e);

        if (onPress)
            onPress (false);
    }
};

/** The standalone window's restyle around the editor. */
namespace HostWindowStyle
{
inline constexpr int titleBarHeight = 26;
/** The framework's options button in the standalone window's title bar, and its new text. */
inline constexpr const char* optionsButtonText = "Options";
inline constexpr const char* restyledOptionsText = "OPTIONS";
/** The off-state text colour of every header button. */
inline constexpr juce::uint32 headerButtonTextArgb = 0xff929390;
/** Corner radius of the editor's bottom corners inside the restyled window. */
inline constexpr float bottomCornerRadius = 10.0f;
} // namespace HostWindowStyle
