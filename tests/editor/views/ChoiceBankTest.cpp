/*
 * Builds banks of choice buttons in both ways the class offers, from a getter and a setter or from
 * a parameter tree and an id, and checks layout, lights, clicks and styling. A click goes out
 * through the setter or the parameter at once, while the lights change at the next
 * timerCallback(), which the tests call by hand instead of waiting for a real timer. Widths are
 * compared with text measured in the font the current look supplies. The last test repeats that
 * under the product look, measuring in the embedded bold face.
 */
#include "editor/views/ChoiceBank.h"

#include "editor/EditorTestSupport.h"
#include "engine/QuillmoorProcessor.h"
#include "look/Alt3dLookAndFeel.h"
#include "look/EmbeddedTypefaces.h"
#include "look/StyleProperties.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace
{
using EditorTestSupport::findAs;

constexpr int kBankHeight = 26;

const juce::StringArray directionLabels { "UP", "DOWN", "UP-DN" };
const juce::StringArray intensityLabels { "SUBTLE", "CREATIVE", "EXTREME" };

// Throws because GoogleTest's fatal assertions need a function that returns void, and this one
// returns a reference. The exception still fails the test that called it.
juce::TextButton& buttonOf (ChoiceBank& bank, int i)
{
    auto* button = findAs<juce::TextButton> (bank, "buttons[" + juce::String (i) + "]");
    if (button == nullptr)
        throw std::runtime_error ("missing button");
    return *button;
}

// Reads through buttonOf(), so a bank with too few buttons throws here instead of passing as one
// with dark buttons.
std::vector<bool> litStates (ChoiceBank& bank, int numButtons)
{
    std::vector<bool> lit;
    for (int i = 0; i < numButtons; ++i)
        lit.push_back (buttonOf (bank, i).getToggleState());
    return lit;
}

/** Counts the change gestures a host would see on one parameter. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++valueChanges; }
    // Both branches name an int member, so the conditional picks the counter itself and the
    // increment lands on it.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    int begins = 0, ends = 0, valueChanges = 0;
};

/** The width a button of this text should get at this height with the current look. */
int expectedWidth (juce::TextButton& button, int height)
{
    const auto font = button.getLookAndFeel().getTextButtonFont (button, height);
    // The text width is rounded before the padding is added, and the minimum is compared with the
    // padded sum. Another order could differ by a pixel from the bounds checked below.
    return juce::jmax (ChoiceBank::kMinButtonWidthPx,
                       juce::roundToInt (font.getStringWidthFloat (button.getButtonText())) +
                           ChoiceBank::kTextPaddingPx);
}
} // namespace

//==============================================================================
TEST (ChoiceBank, ShortLabelGetsTheNarrowestButton)
{
    ChoiceBank bank ([] { return 0; }, [] (int) {}, { "I" });
    bank.setSize (100, kBankHeight);

    // Holds as long as "I" plus its padding is no wider than the minimum.
    EXPECT_EQ (buttonOf (bank, 0).getBounds(), juce::Rectangle<int> (0, 0, ChoiceBank::kMinButtonWidthPx, kBankHeight));
}

TEST (ChoiceBank, ButtonsFollowTheirTextWidthsFourPixelsApart)
{
    ChoiceBank bank ([] { return 0; }, [] (int) {}, directionLabels);
    bank.setSize (300, kBankHeight);

    int expectedX = 0;
    std::vector<int> widths;

    for (int i = 0; i < directionLabels.size(); ++i)
    {
        auto& button = buttonOf (bank, i);
        EXPECT_EQ (button.getButtonText(), directionLabels[i]);
        EXPECT_EQ (button.getBounds(),
                   juce::Rectangle<int> (expectedX, 0, expectedWidth (button, kBankHeight), kBankHeight))
            << directionLabels[i];
        widths.push_back (button.getWidth());
        // The next x comes from the button's real right edge, so one wrong width is reported for
        // its own button and does not shift what is expected of the later ones.
        expectedX = button.getRight() + 4;
    }

    // Guards the loop above: if the labels all fell back to the minimum width, it would pass
    // without showing that widths follow the text.
    EXPECT_GT (widths[0], ChoiceBank::kMinButtonWidthPx);
    EXPECT_NE (widths[0], widths[1]);
    EXPECT_NE (widths[1], widths[2]);
    EXPECT_NE (widths[0], widths[2]);
}

TEST (ChoiceBank, ButtonsWiderThanTheBankAreNotShrunk)
{
    ChoiceBank bank ([] { return 0; }, [] (int) {}, directionLabels);
    bank.setSize (30, kBankHeight);

    auto& last = buttonOf (bank, 2);
    EXPECT_EQ (last.getWidth(), expectedWidth (last, kBankHeight));
    // The last button starts beyond the 30 px bank, so the first two kept their full widths and
    // the row simply runs over the edge.
    EXPECT_GT (last.getX(), bank.getWidth());
}

TEST (ChoiceBank, EmptyLabelListGivesNoButtons)
{
    int getterCalls = 0;
    ChoiceBank bank (
        [&getterCalls]
        {
            ++getterCalls;
            return 0;
        },
        [] (int) {}, {});
    bank.setSize (100, kBankHeight);
    bank.timerCallback();

    EXPECT_EQ (bank.getNumChildComponents(), 0);
    EXPECT_TRUE (bank.isTimerRunning());
    // Integer division drops the fraction: a rate of 30 Hz, for example, would mean an interval of
    // 33 ms.
    EXPECT_EQ (bank.getTimerInterval(), 1000 / ChoiceBank::kRefreshHz);
    // One call in total over construction, resizing and one tick. The value is still read when
    // there is no button to light.
    EXPECT_EQ (getterCalls, 1);
}

TEST (ChoiceBank, TimerLightsOnlyTheButtonOfTheBoundValue)
{
    struct Case
    {
        int value;
        std::vector<bool> lit;
    };

    // The cases share one bank, so their order matters: 0 to 2 moves the light, and -1 must then
    // put out the button that 2 lit. The values -1 and 3 lie just outside the valid indices 0 to
    // 2.
    const Case cases[] = {
        { 0, { true, false, false } },  { 2, { false, false, true } },   { -1, { false, false, false } },
        { 3, { false, false, false } }, { 99, { false, false, false } },
    };

    // Starts at 1, a value the table does not contain, so the first case already has to move the
    // light.
    int value = 1;
    ChoiceBank bank ([&value] { return value; }, [] (int) {}, directionLabels);
    bank.timerCallback();
    ASSERT_EQ (litStates (bank, 3), (std::vector<bool> { false, true, false }));

    for (const auto& c : cases)
    {
        value = c.value;
        bank.timerCallback();
        EXPECT_EQ (litStates (bank, 3), c.lit) << "bound value " << c.value;
    }
}

TEST (ChoiceBank, GetterFormClickCallsTheSetterAndLightsAtTheNextTick)
{
    int value = 0;
    std::vector<int> setterCalls;
    ChoiceBank bank ([&value] { return value; },
                     [&] (int i)
                     {
                         setterCalls.push_back (i);
                         value = i;
                     },
                     intensityLabels);
    bank.setSize (300, kBankHeight);
    // Lights button 0 before the click, which gives the check after it a known earlier state.
    bank.timerCallback();

    // The setter writes the choice back, so the getter returns 2 from here on, yet the lights
    // still show the 0 read at the last tick.
    EditorTestSupport::click (buttonOf (bank, 2));

    EXPECT_EQ (setterCalls, (std::vector<int> { 2 }));
    EXPECT_EQ (litStates (bank, 3), (std::vector<bool> { true, false, false })) << "a click never lights by itself";

    bank.timerCallback();
    EXPECT_EQ (litStates (bank, 3), (std::vector<bool> { false, false, true }));
}

TEST (ChoiceBank, ParameterFormSetsTheParameterAsOneGesture)
{
    QuillmoorProcessor processor;
    auto* parameter = processor.parameters.getParameter ("motion.direction");
    ASSERT_NE (parameter, nullptr);
    GestureCounter counter;
    parameter->addListener (&counter);

    // getValue() is normalised to 0 to 1, so it is converted to the parameter's own range and
    // rounded to a choice index.
    const auto direction = [parameter]
    { return juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue())); };

    {
        // The inner block ends the bank's life while the processor and its parameter still exist.
        ChoiceBank bank (processor.parameters, "motion.direction", directionLabels);
        bank.setSize (300, kBankHeight);
        bank.timerCallback();
        ASSERT_EQ (direction(), 0);
        EXPECT_EQ (litStates (bank, 3), (std::vector<bool> { true, false, false }));

        EditorTestSupport::click (buttonOf (bank, 2));
        EXPECT_EQ (direction(), 2) << "the parameter changes at once";
        EXPECT_EQ (counter.begins, 1);
        EXPECT_EQ (counter.ends, 1);
        EXPECT_EQ (litStates (bank, 3), (std::vector<bool> { true, false, false })) << "the light waits for the tick";

        bank.timerCallback();
        EXPECT_EQ (litStates (bank, 3), (std::vector<bool> { false, false, true }));

        // The lit choice again: the parameter already has that value, the host hears nothing.
        EditorTestSupport::click (buttonOf (bank, 2));
        EXPECT_EQ (counter.begins, 1);
        EXPECT_EQ (counter.ends, 1);
        // Still 1 after two clicks. It has to be read before the change made further down, which
        // would add another.
        EXPECT_EQ (counter.valueChanges, 1);

        // A change from elsewhere (the host, a preset) shows at the next tick.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (1.0f));
        bank.timerCallback();
        EXPECT_EQ (litStates (bank, 3), (std::vector<bool> { false, true, false }));
    }

    // The counter is declared after the processor and so is destroyed first; it must leave the
    // listener list before that.
    parameter->removeListener (&counter);
}

TEST (ChoiceBank, UnknownParameterLightsNothingAndClicksDoNothing)
{
    QuillmoorProcessor processor;
    ChoiceBank bank (processor.parameters, "no.suchParameter", directionLabels);
    bank.setSize (300, kBankHeight);

    // Clicked before any tick, so the missing parameter is met on the click path first and on the
    // refresh path afterwards.
    EditorTestSupport::click (buttonOf (bank, 1));
    bank.timerCallback();

    // All three stay dark: an unknown parameter is not taken for choice 0, which would light the
    // first button.
    EXPECT_EQ (litStates (bank, 3), (std::vector<bool> { false, false, false }));
}

TEST (ChoiceBank, HeaderStyleSetsThePropertyAndTheOffColourOnly)
{
    ChoiceBank bank ([] { return 0; }, [] (int) {}, intensityLabels);

    // The property has to be off beforehand, or the check after setHeaderStyle() would prove
    // nothing.
    for (int i = 0; i < 3; ++i)
        ASSERT_FALSE (StyleProperties::isSet (buttonOf (bank, i), StyleProperties::headerButton));

    bank.setHeaderStyle();

    for (int i = 0; i < 3; ++i)
    {
        auto& button = buttonOf (bank, i);
        EXPECT_TRUE (StyleProperties::isSet (button, StyleProperties::headerButton)) << i;
        EXPECT_EQ (button.findColour (juce::TextButton::textColourOffId), juce::Colour (0xff929390)) << i;
        // findColour() falls back to the look when a component has no colour of its own, whereas
        // isColourSpecified() asks the component alone. False here means the lit text colour is
        // left to the look.
        EXPECT_FALSE (button.isColourSpecified (juce::TextButton::textColourOnId)) << i;
    }
}

//==============================================================================
// The product look installed as the process default, as the editor does, so that the buttons'
// fonts resolve to the embedded faces.
class ChoiceBankWithProductLook : public ::testing::Test
{
protected:
    void SetUp() override { EmbeddedTypefaces::installDefaultLook (&look); }
    // Runs before the fixture's members are destroyed, so the process default does not outlive the
    // look it refers to.
    void TearDown() override { EmbeddedTypefaces::installDefaultLook (nullptr); }

    Alt3dLookAndFeel look { factoryPalette() };
};

TEST_F (ChoiceBankWithProductLook, IntensityChoicesFitTheirSlotInTheEmbeddedBoldFace)
{
    constexpr int kSlotWidth = 180;
    constexpr int kSlotHeight = 26;

    const auto boldFace = EmbeddedTypefaces::create (EmbeddedTypefaces::boldResource);
    ASSERT_NE (boldFace, nullptr);

    ChoiceBank bank ([] { return 1; }, [] (int) {}, intensityLabels);
    bank.setHeaderStyle();
    bank.setSize (kSlotWidth, kSlotHeight);

    juce::String widths;

    for (int i = 0; i < 3; ++i)
    {
        auto& button = buttonOf (bank, i);
        const auto lookFont = button.getLookAndFeel().getTextButtonFont (button, kSlotHeight);
        EXPECT_TRUE (lookFont.isBold());

        // Measured in the embedded face itself, not in whatever face the framework resolves.
        const auto embedded = juce::Font (boldFace).withHeight (lookFont.getHeight());
        const int textWidth = juce::roundToInt (embedded.getStringWidthFloat (button.getButtonText()));
        EXPECT_EQ (button.getWidth(),
                   juce::jmax (ChoiceBank::kMinButtonWidthPx, textWidth + ChoiceBank::kTextPaddingPx))
            << button.getButtonText();

        // Builds the sum for the failure message, in the form "50 + 4 + 60 + 4 + 55".
        widths << (i > 0 ? " + 4 + " : "") << button.getWidth();
    }

    // Measured from edge to edge, so the two 4 px gaps count: in a 180 px slot the three widths
    // may add up to 172 at most.
    const int total = buttonOf (bank, 2).getRight() - buttonOf (bank, 0).getX();
    EXPECT_EQ (buttonOf (bank, 0).getX(), 0);
    EXPECT_LE (total, kSlotWidth) << widths << " = " << total << " px";
}
