/*
 * Builds the motion controls, binds them to the processor's parameters and stacks them in three
 * rows above the curve preview. Edits reach the preview through the parameters alone: a control
 * writes its parameter and the preview reads it at its next repaint, so no code here passes values
 * on. The nested slider class takes over the painting of the amount fader when its track is too
 * low for the cap.
 */
#include "editor/views/MotionPanel.h"

#include "editor/ActiveKnobDrags.h"
#include "look/ThemeColours.h"

namespace
{
constexpr float kLabelFontHeight = 12.0f;
constexpr float kCornerPx = 4.0f;
/** The shape box gives up this much of its half of the row to the direction bank. */
constexpr int kShapeBoxShortfallPx = 30;
} // namespace

//==================================================================================================
float MotionPanel::AmountSlider::faderScaleFor (int trackHeight) noexcept
{
    // A track of 24 px gives 24 / 34, about 0.71. A height of 0 or less gives 1, so the result is
    // never 0 and can be divided by.
    return trackHeight > 0 ? juce::jmin (1.0f, (float) trackHeight / kFaderCapHeightPx) : 1.0f;
}

void MotionPanel::AmountSlider::paint (juce::Graphics& g)
{
    auto& look = getLookAndFeel();
    const auto track = look.getSliderLayout (*this).sliderBounds.toFloat();
    const auto scale = faderScaleFor ((int) track.getHeight());

    if (scale >= 1.0f || track.isEmpty() || ! isHorizontal())
    {
        juce::Slider::paint (g);
        return;
    }

    // The look draws in a frame scale times larger, whose origin is the track's corner; the track
    // keeps its width on screen and the thumb its position.
    juce::Graphics::ScopedSaveState saved (g);
    // The scaling applies first and the shift second, so the frame's origin lands exactly on the
    // track's corner; the other way round the offset would be scaled as well.
    g.addTransform (juce::AffineTransform::scale (scale).translated (track.getX(), track.getY()));

    // Inverse of the transform for x: with the track at 10 and a scale of 0.5, x 60 becomes 100 in
    // the frame, which is drawn at 100 * 0.5 + 10 = 60.
    const auto toFrame = [&track, scale] (float x) { return (x - track.getX()) / scale; };
    look.drawLinearSlider (g, 0, 0, juce::roundToInt (track.getWidth() / scale),
                           juce::roundToInt (track.getHeight() / scale), toFrame (getPositionOfValue (getValue())),
                           toFrame (track.getX()), toFrame (track.getRight()), getSliderStyle(), *this);
}

//==================================================================================================
MotionPanel::MotionPanel (QuillmoorProcessor& p)
    : processor (p)
    , preview (p)
{
    auto& state = processor.parameters;

    addComboRow (targetBox, targetLabel, "motion.target", "Target", "targetLabel");
    // The attachment selects the current choice while it is built, so the box must have its items
    // by then.
    targetAttachment = std::make_unique<ComboBoxAttachment> (state, "motion.target", targetBox);

    addComboRow (shapeBox, shapeLabel, "motion.shape", "Shape", "shapeLabel");
    shapeAttachment = std::make_unique<ComboBoxAttachment> (state, "motion.shape", shapeBox);

    addLabel (directionLabel, "Dir", "directionLabel");
    directionBank =
        std::make_unique<ChoiceBank> (state, "motion.direction", juce::StringArray { "UP", "DOWN", "UP-DN" });
    directionBank->setComponentID ("motion.direction");
    addAndMakeVisible (*directionBank);

    amountSlider.setComponentID ("motion.amount");
    amountSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    amountSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, kAmountTextBoxWidthPx, kAmountTextBoxHeightPx);
    countDragsOf (amountSlider);
    addAndMakeVisible (amountSlider);

    addLabel (amountLabel, "Amount", "amountLabel");
    amountAttachment = std::make_unique<SliderAttachment> (state, "motion.amount", amountSlider);

    preview.setComponentID ("preview");
    addAndMakeVisible (preview);
}

MotionPanel::~MotionPanel() = default;

void MotionPanel::addComboRow (juce::ComboBox& box, juce::Label& label, const char* parameterId, const char* text,
                               const char* labelId)
{
    box.setComponentID (parameterId);

    // Item id = choice index + 1, as the combo-box attachment expects.
    if (auto* parameter = processor.parameters.getParameter (parameterId))
        box.addItemList (parameter->getAllValueStrings(), 1);

    addAndMakeVisible (box);
    addLabel (label, text, labelId);
}

void MotionPanel::addLabel (juce::Label& label, const char* text, const char* labelId)
{
    label.setComponentID (labelId);
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (kLabelFontHeight, juce::Font::plain));
    addAndMakeVisible (label);
}

void MotionPanel::setDarkMode (bool shouldBeDark)
{
    // Passed on ahead of the early return, so the preview gets the mode even when the panel
    // already has it; it checks for a change itself.
    preview.setDarkMode (shouldBeDark);

    if (darkMode == shouldBeDark)
        return;

    darkMode = shouldBeDark;
    repaint();
}

void MotionPanel::resized()
{
    auto r = getLocalBounds();

    // Each call cuts a gap and a row off the top of r, so the order of calls is the order on
    // screen: rows start at y 4, 32 and 60, and the preview gets the rest from 90 down.
    const auto nextRow = [&r]
    {
        r.removeFromTop (kRowGapPx);
        return r.removeFromTop (kRowHeightPx);
    };

    auto targetRow = nextRow();
    targetLabel.setBounds (targetRow.removeFromLeft (kLabelWidthPx));
    targetBox.setBounds (targetRow);

    auto shapeRow = nextRow();
    shapeLabel.setBounds (shapeRow.removeFromLeft (kLabelWidthPx));
    // In a panel 300 wide, 256 remain after the label: the box gets 256 / 2 - 30 = 98, and after
    // the gap and the "Dir" label 126 are left for the bank. The limit at 0 prevents a negative
    // width when less than 60 remain.
    shapeBox.setBounds (shapeRow.removeFromLeft (juce::jmax (0, shapeRow.getWidth() / 2 - kShapeBoxShortfallPx)));
    shapeRow.removeFromLeft (kRowGapPx);
    directionLabel.setBounds (shapeRow.removeFromLeft (kDirectionLabelWidthPx));
    directionBank->setBounds (shapeRow);

    auto amountRow = nextRow();
    amountLabel.setBounds (amountRow.removeFromLeft (kLabelWidthPx));
    amountSlider.setBounds (amountRow);

    r.removeFromTop (kPreviewGapPx);
    preview.setBounds (r);
}

void MotionPanel::paint (juce::Graphics& g)
{
    const auto& theme = themeColours();
    g.setColour (darkMode ? theme.bayDark : theme.bay);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), kCornerPx);
}
