#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** A row of text buttons that picks one value out of a short list of choices, button i standing
    for choice index i. Bound either to a choice parameter of the parameter state or to a getter
    and a setter. The bank keeps no copy of the selection: a 10 Hz timer reads the bound value and
    lights the matching button, so after a click the lit button follows at the next tick.
    The owner sets the bank's componentID and tooltip; the buttons are named "buttons[i]".
    Message thread only. */
class ChoiceBank : public juce::Component, public juce::SettableTooltipClient, public juce::Timer
{
public:
    /** Rate at which the lit button follows the bound value. */
    static constexpr int kRefreshHz = 10;
    /** Added to the width of a button's text. */
    static constexpr int kTextPaddingPx = 16;
    /** The narrowest a button gets, however short its label. */
    static constexpr int kMinButtonWidthPx = 24;
    /** Off-state text colour of the header style. */
    static constexpr juce::uint32 kHeaderTextOffArgb = 0xff929390;

    /** Bound to the parameter parameterId of state, one button per label. A click sets the
        parameter at once as one complete change gesture, and sends nothing when the choice is
        already the parameter's value. An unknown parameterId leaves the buttons without effect
        and lights none. */
    ChoiceBank (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                const juce::StringArray& labels);

    /** Bound to getter (the current choice index; outside 0..labels - 1 lights nothing) and
        setter (applies the clicked choice index), one button per label. */
    ChoiceBank (std::function<int()> getter, std::function<void (int)> setter, const juce::StringArray& labels);

    ~ChoiceBank() override = default;

    /** Gives every button the header look: "brenlowHeaderButton" set and the off-state text in
        kHeaderTextOffArgb. The on-state text colour stays the look-and-feel's. */
    void setHeaderStyle();

    /** Places the buttons from the left, each as tall as the bank and as wide as its text in the
        look-and-feel's text button font for that height plus kTextPaddingPx (at least
        kMinButtonWidthPx), gap pixels apart. Buttons are never shrunk: those beyond the bank's
        width are clipped. */
    void resized() override;

    /** Lights the button of the bound value and unlights the others, without notification. */
    void timerCallback() override;

private:
    void addChoiceButton (const juce::String& label, std::function<void()> action);

    juce::OwnedArray<juce::TextButton> buttons;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    juce::RangedAudioParameter* parameter = nullptr;
    std::function<int()> getter;
    std::function<void (int)> setter;
    int gap = 4; ///< px between two buttons

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceBank)
};
