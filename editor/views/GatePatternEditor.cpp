#include "editor/views/GatePatternEditor.h"

#include "look/ThemeColours.h"

namespace
{
constexpr float kCellGapPx = 1.5f;  ///< on each side of a cell within its eighth
constexpr float kGlowGrowPx = 1.5f; ///< the glow reaches this far beyond a lit cell
constexpr float kGlowCorner = 3.0f;
constexpr float kGlowAlpha = 0.28f;
constexpr float kCellCorner = 2.0f;
constexpr float kOutlineAlpha = 0.8f;
constexpr float kOutlineThicknessPx = 1.0f;
constexpr float kHighlightInsetPx = 2.0f;
constexpr float kHighlightY = 1.0f;
constexpr float kHighlightAlpha = 0.1f;
} // namespace

GatePatternEditor::GatePatternEditor (juce::RangedAudioParameter& patternParameter)
    : parameter (patternParameter)
    , attachment (patternParameter,
                  [this] (float value)
                  {
                      pattern = static_cast<int> (value);
                      repaint();
                  })
{
    pattern = 0;
    attachment.sendInitialUpdate();
}

int GatePatternEditor::stepAt (int x, int width) noexcept
{
    // Without a width every position would be at or past the right edge; the first step is the
    // only one a zero-width editor can stand for.
    if (width <= 0)
        return 0;

    return juce::jlimit (0, kNumSteps - 1, (x * kNumSteps) / width);
}

void GatePatternEditor::mouseDown (const juce::MouseEvent& event)
{
    const int step = stepAt (event.x, getWidth());
    const auto toggled = static_cast<float> (pattern ^ (1 << step));

    // Through the parameter's own range, which snaps the value to one it can hold.
    const auto legal = parameter.convertFrom0to1 (parameter.convertTo0to1 (toggled));
    attachment.setValueAsCompleteGesture (legal);
}

void GatePatternEditor::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const float stepWidth = width * 0.125f;
    const auto& theme = themeColours();

    for (int i = 0; i < kNumSteps; ++i)
    {
        const juce::Rectangle<float> cell ((float) i * stepWidth + kCellGapPx, 0.0f,
                                           juce::jmax (stepWidth - 2.0f * kCellGapPx, 0.0f), height);
        const bool on = (pattern & (1 << i)) != 0;

        if (on)
        {
            g.setColour (theme.accent.withAlpha (kGlowAlpha));
            g.fillRoundedRectangle (cell.expanded (kGlowGrowPx), kGlowCorner);
            g.setColour (theme.accent);
            g.fillRoundedRectangle (cell, kCellCorner);
        }
        else
        {
            g.setGradientFill (juce::ColourGradient::vertical (themeBayGrey, 0.0f, themeInk, height));
            g.fillRoundedRectangle (cell, kCellCorner);
        }

        g.setColour (juce::Colours::black.withAlpha (kOutlineAlpha));
        g.drawRoundedRectangle (cell, kCellCorner, kOutlineThicknessPx);

        if (! on)
        {
            g.setColour (juce::Colours::white.withAlpha (kHighlightAlpha));
            g.drawLine (cell.getX() + kHighlightInsetPx, kHighlightY, cell.getRight() - kHighlightInsetPx, kHighlightY,
                        1.0f);
        }
    }
}
