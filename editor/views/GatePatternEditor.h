#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The gate module's eight-step pattern, the integer parameter "gate.pattern" (0 to 255), shown
    as a row of eight step cells; bit i is step i counted from the left. A click toggles the step
    under the mouse as one complete edit for the host. The displayed pattern follows the parameter
    whoever changes it (host, gesture loads, undo, this editor). Message thread only. */
class GatePatternEditor : public juce::Component
{
public:
    /** Number of steps, one bit each. */
    static constexpr int kNumSteps = 8;

    /** Bound to patternParameter, which must outlive the editor; shows its value at once. */
    explicit GatePatternEditor (juce::RangedAudioParameter& patternParameter);
    ~GatePatternEditor() override = default;

    /** The step under a horizontal position x (pixels) of an editor width px wide: x * 8 / width
        in integers, clamped to 0..7. A zero-width (or negative-width) editor has nowhere to tell
        the steps apart, so every position is step 0. Pure. */
    static int stepAt (int x, int width) noexcept;

    /** The bit mask shown, 0 to 255. */
    int getPattern() const noexcept { return pattern; }

    /** Toggles the step under the mouse. The shown pattern changes only when the parameter
        reports the new value back. */
    void mouseDown (const juce::MouseEvent& event) override;

    /** Eight cells: lit steps in the accent with a glow, unlit ones as a dark gradient with a
        highlight line. */
    void paint (juce::Graphics& g) override;

private:
    juce::RangedAudioParameter& parameter;
    juce::ParameterAttachment attachment;
    int pattern = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GatePatternEditor)
};
