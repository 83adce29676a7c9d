/*
 * Drives an eight-step pattern editor bound to one parameter whose whole-number value is a bit
 * mask, with bit 0 for the leftmost step. Clicks are mouse-down events handed straight to the
 * editor, and their effect is read both from the parameter and from getPattern(). Drawing is
 * checked by sampling single pixels of a snapshot, in the cells and in the gaps between them.
 */
#include "editor/views/GatePatternEditor.h"

#include "editor/EditorTestSupport.h"
#include "engine/QuillmoorProcessor.h"
#include "look/LookTestSupport.h"
#include "look/ThemeColours.h"

#include <gtest/gtest.h>

namespace
{
using EditorTestSupport::buttonDown;
using EditorTestSupport::mouseEventAt;
using LookTestSupport::colourNear;

constexpr int kWidth = 400; // 50 px a step
constexpr int kHeight = 20;

/** Counts the change gestures and values a host would see on one parameter. */
struct HostView : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { ++valueChanges; }
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    int begins = 0, ends = 0, valueChanges = 0;
};

class GatePatternEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parameter = processor.parameters.getParameter ("gate.pattern");
        // A fatal failure in SetUp() also skips the test body, so the tests can use the parameter
        // and the editor without checking for null.
        ASSERT_NE (parameter, nullptr);
        editor = std::make_unique<GatePatternEditor> (*parameter);
        editor->setSize (kWidth, kHeight);
    }

    int value() const { return juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue())); }

    void setValue (int v) { parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) v)); }

    void clickAt (int x)
    {
        const juce::Point<float> at ((float) x, kHeight * 0.5f);
        // Only the press is sent, with no release, so the toggle and its whole change gesture must
        // be complete within mouseDown().
        editor->mouseDown (mouseEventAt (*editor, at, buttonDown (juce::ModifierKeys::leftButtonModifier)));
    }

    /** The colour at the middle of step i's cell. */
    juce::Colour cellCentre (const juce::Image& image, int step, int y = kHeight / 2) const
    {
        // With 50 px a step, step 3 is sampled at x = 3 * 50 + 25 = 175.
        return image.getPixelAt (step * (kWidth / 8) + kWidth / 16, y);
    }

    /** The colour in the gap left of step i's cell, where only a lit step's glow reaches. */
    juce::Colour gapLeftOf (const juce::Image& image, int step) const
    {
        // This is the first pixel column of the step's 50 px, for example x = 150 for step 3.
        return image.getPixelAt (step * (kWidth / 8), kHeight / 2);
    }

    QuillmoorProcessor processor;
    juce::RangedAudioParameter* parameter = nullptr;
    // Declared after the processor so that it is destroyed first, while the parameter it refers to
    // still exists.
    std::unique_ptr<GatePatternEditor> editor;
};

} // namespace

//==============================================================================
TEST_F (GatePatternEditorTest, TheDefaultPatternLightsTheFirstThirdFifthAndSeventhSteps)
{
    // 85 is 1 + 4 + 16 + 64, which sets bits 0, 2, 4 and 6: the even indices tested below.
    ASSERT_EQ (value(), 85);
    EXPECT_EQ (editor->getPattern(), 85);

    const auto image = EditorTestSupport::snapshot (*editor);
    const auto accent = themeColours().accent;

    for (int step = 0; step < 8; ++step)
        EXPECT_EQ ((bool) colourNear (cellCentre (image, step), accent), step % 2 == 0) << "step " << step;
}

TEST_F (GatePatternEditorTest, AClickTogglesTheStepUnderTheMouse)
{
    struct Case
    {
        int x;
        int step;
    };

    // Inside the editor the step is x * 8 / 400 rounded down: 49 gives 0, 50 gives 1, 349 gives 6
    // and 350 gives 7. Positions outside are held to the nearest end step.
    const Case cases[] = {
        { 0, 0 },
        { 49, 0 },
        { 50, 1 },             // on the boundary: the step to the right
        { 7 * kWidth / 8, 7 }, // the start of the rightmost eighth
        { 7 * kWidth / 8 - 1, 6 },
        { kWidth - 1, 7 },
        { kWidth, 7 }, // at the width and beyond: the last step
        { kWidth * 3, 7 },
        { -1, 0 }, // left of the editor: the first step
        { -500, 0 },
    };

    for (const auto& c : cases)
    {
        // Starting from an empty pattern leaves just the toggled bit in the value, so a click on
        // step 6 must give 64.
        setValue (0);
        ASSERT_EQ (editor->getPattern(), 0);
        clickAt (c.x);
        EXPECT_EQ (value(), 1 << c.step) << "x " << c.x;
        EXPECT_EQ (editor->getPattern(), 1 << c.step) << "x " << c.x;
    }
}

TEST_F (GatePatternEditorTest, AZeroWidthEditorTogglesTheFirstStepWhereverItIsClicked)
{
    editor->setSize (0, kHeight);

    for (const int x : { -10, 0, 1, 5, 50, 399, 10000 })
    {
        setValue (0);
        clickAt (x);
        EXPECT_EQ (value(), 1) << "x " << x;
    }

    // A component's size does not go below zero, so the negative widths are passed straight to the
    // static function.
    for (const int width : { 0, -1, -400 })
        EXPECT_EQ (GatePatternEditor::stepAt (250, width), 0) << "width " << width;
}

TEST_F (GatePatternEditorTest, TwoClicksOnOneStepRestoreTheValueAsTwoCompleteEdits)
{
    HostView host;
    parameter->addListener (&host);

    // x = 160 and x = 190 both fall in step 3, whose bit is 8. That bit is clear in 85, so the
    // value goes to 93 and back.
    clickAt (3 * 50 + 10);
    EXPECT_EQ (value(), 85 | 8);
    clickAt (3 * 50 + 40);
    EXPECT_EQ (value(), 85);

    // The listener is local to this test while the parameter belongs to the fixture, so it must be
    // removed before the test returns.
    parameter->removeListener (&host);
    EXPECT_EQ (host.begins, 2);
    EXPECT_EQ (host.ends, 2);
    EXPECT_EQ (host.valueChanges, 2);
    EXPECT_EQ (editor->getPattern(), 85);
}

TEST_F (GatePatternEditorTest, ThePatternFollowsChangesMadeElsewhere)
{
    // Covers no step, the first alone, the last alone, the inverse of the default (170 = 2 + 8 +
    // 32 + 128) and all eight.
    for (const int v : { 0, 1, 128, 170, 255 })
    {
        setValue (v);
        EXPECT_EQ (editor->getPattern(), v);
    }
}

TEST_F (GatePatternEditorTest, AllOffDrawsGradientCellsAndAllOnDrawsAccentCellsWithGlows)
{
    // Tall, so that the gradient changes too little between two rows to pass for the highlight.
    constexpr int tall = 200;
    editor->setSize (kWidth, tall);
    const auto accent = themeColours().accent;

    setValue (0);
    const auto off = EditorTestSupport::snapshot (*editor);

    for (int step = 0; step < 8; ++step)
    {
        const auto top = cellCentre (off, step, 3);
        const auto bottom = cellCentre (off, step, tall - 3);
        // The default y stays at 10 although the editor is now 200 px high, so this samples the
        // upper part of the cell.
        EXPECT_FALSE (colourNear (cellCentre (off, step), accent, 30)) << "step " << step;
        EXPECT_GT (top.getBrightness(), bottom.getBrightness()) << "grey at the top, ink at the bottom, step " << step;
        EXPECT_TRUE (colourNear (top, themeBayGrey, 12)) << step;
        EXPECT_TRUE (colourNear (bottom, themeInk, 12)) << step;
        EXPECT_GT (cellCentre (off, step, 1).getRed(), top.getRed() + 5) << "highlight line, step " << step;
        // Zero alpha also shows that the editor paints no background of its own in the gaps.
        EXPECT_EQ (gapLeftOf (off, step).getAlpha(), 0) << "no glow, step " << step;
    }

    setValue (255);
    const auto on = EditorTestSupport::snapshot (*editor);

    for (int step = 0; step < 8; ++step)
    {
        EXPECT_TRUE (colourNear (cellCentre (on, step), accent)) << "step " << step;
        EXPECT_TRUE (colourNear (cellCentre (on, step, 1), accent)) << "no highlight on a lit step, step " << step;
        const auto glow = gapLeftOf (on, step);
        // The two bounds ask for a translucent glow: neither missing nor as solid as the cell.
        EXPECT_GT (glow.getAlpha(), 40) << "glow, step " << step;
        EXPECT_LT (glow.getAlpha(), 120) << "glow, step " << step;
    }
}
