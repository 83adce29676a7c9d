/*
 * Builds a row of buttons whose clicks write a choice index to a parameter or a setter. The lit
 * state takes the opposite path: the timer reads the bound value back and sets each button from
 * it. Clicks therefore do not light a button themselves, and changes made elsewhere show up the
 * same way.
 */
#include "editor/views/ChoiceBank.h"

#include "look/StyleProperties.h"

ChoiceBank::ChoiceBank (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                        const juce::StringArray& labels)
    : parameter (state.getParameter (parameterId))
{
    // The callback only repaints; which button is lit is decided in timerCallback.
    if (parameter != nullptr)
        attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float) { repaint(); });

    for (int i = 0; i < labels.size(); ++i)
        addChoiceButton (labels[i],
                         [this, i]
                         {
                             // The attachment takes the plain, unnormalised value, so the index is
                             // passed as it is.
                             if (attachment != nullptr)
                                 attachment->setValueAsCompleteGesture ((float) i);
                         });

    if (attachment != nullptr)
        attachment->sendInitialUpdate();

    startTimerHz (kRefreshHz);
}

ChoiceBank::ChoiceBank (std::function<int()> getterToUse, std::function<void (int)> setterToUse,
                        const juce::StringArray& labels)
    : getter (std::move (getterToUse))
    , setter (std::move (setterToUse))
{
    for (int i = 0; i < labels.size(); ++i)
        addChoiceButton (labels[i],
                         [this, i]
                         {
                             if (setter)
                                 setter (i);

                             repaint();
                         });

    startTimerHz (kRefreshHz);
}

void ChoiceBank::addChoiceButton (const juce::String& label, std::function<void()> action)
{
    auto* button = buttons.add (new juce::TextButton (label));
    // The button is already in the array here, so size minus one is its own index, starting at 0.
    button->setComponentID ("buttons[" + juce::String (buttons.size() - 1) + "]");
    // A click must not flip the state itself, or the button could light for a choice that the
    // bound value did not take.
    button->setClickingTogglesState (false);
    button->onClick = std::move (action);
    addAndMakeVisible (button);
}

void ChoiceBank::setHeaderStyle()
{
    for (auto* button : buttons)
    {
        button->getProperties().set (StyleProperties::headerButton, true);
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (kHeaderTextOffArgb));
    }
}

void ChoiceBank::resized()
{
    const int height = getHeight();
    int x = 0;

    for (auto* button : buttons)
    {
        const auto font = button->getLookAndFeel().getTextButtonFont (*button, height);
        const int textWidth = juce::roundToInt (font.getStringWidthFloat (button->getButtonText()));
        // A text 30 px wide gives a 46 px button and puts the next at x = 50; a 5 px text gets the
        // 24 px minimum.
        const int width = juce::jmax (kMinButtonWidthPx, textWidth + kTextPaddingPx);

        button->setBounds (x, 0, width, height);
        x += width + gap;
    }
}

void ChoiceBank::timerCallback()
{
    // No button has index -1, so a bank without a parameter or getter lights none.
    int current = -1;

    // The stored value is normalised: with three choices, 0.5 converts back to index 1.
    if (parameter != nullptr)
        current = juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue()));
    else if (getter)
        current = getter();

    // A notification here would run onClick and write the value back on a mere refresh.
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setToggleState (i == current, juce::dontSendNotification);
}
