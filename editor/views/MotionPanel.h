#pragma once

#include "editor/views/ChoiceBank.h"
#include "editor/views/MotionCurvePreview.h"
#include "engine/QuillmoorProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The MOTION bay: edits the selected gesture's motion modulation ("motion.target",
    "motion.shape", "motion.direction", "motion.amount") through parameter attachments, so the
    host sees ordinary parameter changes and the gesture bank stores them, and shows the curve they
    give in a MotionCurvePreview below the controls. Drags of the amount slider count in
    activeKnobDrags. componentIDs: the parameter ID for each bound control, the member name for
    the labels and "preview". Message thread only; no timer of its own. */
class MotionPanel : public juce::Component
{
public:
    /** Height of each control row and the gaps above them. */
    static constexpr int kRowHeightPx = 24;
    static constexpr int kRowGapPx = 4;
    /** Gap between the last row and the preview. */
    static constexpr int kPreviewGapPx = 6;
    /** Width of the label at the left of each row, and of the "Dir" label. */
    static constexpr int kLabelWidthPx = 44;
    static constexpr int kDirectionLabelWidthPx = 28;
    /** Width of the amount slider's value box. */
    static constexpr int kAmountTextBoxWidthPx = 56;
    static constexpr int kAmountTextBoxHeightPx = 20;

    /** The amount fader. The product look draws its fader cap kFaderCapHeightPx high, taller than
        the amount row: on a shorter slider the whole fader (track and cap) is drawn scaled to the
        slider's height, keeping its proportions, so the cap shows whole instead of clipped. */
    class AmountSlider : public juce::Slider
    {
    public:
        static constexpr float kFaderCapHeightPx = 34.0f;

        /** The scale the fader is drawn at for a slider track area this many px high: 1 when the
            cap fits, else the height over the cap's. */
        static float faderScaleFor (int trackHeight) noexcept;

        void paint (juce::Graphics& g) override;
    };

    /** Builds and binds the controls and adds them and the preview as visible children. */
    explicit MotionPanel (QuillmoorProcessor& processor);
    ~MotionPanel() override;

    /** Dark mode of the preview and of the panel's own background; each repaints on a change. */
    void setDarkMode (bool shouldBeDark);
    bool isDarkMode() const noexcept { return darkMode; }

    /** Three control rows (target; shape with the direction; amount) and the preview below. */
    void resized() override;
    /** The panel's background: a rounded bay-coloured rectangle. */
    void paint (juce::Graphics& g) override;

    MotionCurvePreview& getPreview() noexcept { return preview; }

private:
    void addComboRow (juce::ComboBox& box, juce::Label& label, const char* parameterId, const char* text,
                      const char* labelId);
    void addLabel (juce::Label& label, const char* text, const char* labelId);

    QuillmoorProcessor& processor;
    bool darkMode = false;
    juce::ComboBox targetBox, shapeBox;
    std::unique_ptr<ChoiceBank> directionBank;
    AmountSlider amountSlider;
    juce::Label targetLabel, shapeLabel, directionLabel, amountLabel;
    MotionCurvePreview preview;

    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    // After the controls they bind, so that they go first.
    std::unique_ptr<ComboBoxAttachment> targetAttachment, shapeAttachment;
    std::unique_ptr<SliderAttachment> amountAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MotionPanel)
};
