#pragma once

#include "engine/QuillmoorProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The motion curve that the current "motion.shape" and "motion.direction" give over a gesture's
    length, in the accent colour, always across the full height of its box ("motion.amount" and
    the movement macro are not drawn). "Motion off" replaces everything while "motion.target" is
    Off; a hint under the curve says when the targeted module is switched off; a playhead follows
    the sounding gesture. The Random shape is drawn with one fixed seed, so every repaint and every
    editor shows the same representative curve. Repaints 30 times a second.

    Message thread only. Reads the parameters through their raw atomic values and the engine
    through its published atomics; takes no lock. */
class MotionCurvePreview : public juce::Component, public juce::Timer
{
public:
    static constexpr int kRefreshHz = 30;
    /** Seed of the Random shape's curve in the preview. */
    static constexpr juce::uint32 kRandomSeed = 12345;
    /** Points of the curve, evenly spread over the progress 0..1. */
    static constexpr int kCurvePoints = 97;
    /** Margin around the curve box on every side. */
    static constexpr float kMarginPx = 6.0f;
    /** Height of the hint's strip at the bottom of the margin-reduced bounds. */
    static constexpr int kHintHeightPx = 16;

    /** Starts the 30 Hz repaint; clicks pass through. */
    explicit MotionCurvePreview (QuillmoorProcessor& processor);
    ~MotionCurvePreview() override;

    /** Dark mode of the background; repaints on a change. */
    void setDarkMode (bool shouldBeDark);
    bool isDarkMode() const noexcept { return darkMode; }

    /** The hint for a motion target whose module is switched off in state: "Module Pitch
        inactive: turn it on to hear the movement" for target 2 while "pitch.on" is off; empty for
        Off, Volume (which has no switch), unknown targets and modules that are on. */
    static juce::String inactiveModuleHint (int target, juce::AudioProcessorValueTreeState& state);

    void paint (juce::Graphics& g) override;
    /** Repaints. */
    void timerCallback() override;

private:
    /** A raw parameter value truncated to int; 0 for a parameter the state does not have. */
    int readChoice (const char* parameterId) const;

    QuillmoorProcessor& processor;
    bool darkMode = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MotionCurvePreview)
};
