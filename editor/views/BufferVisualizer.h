#pragma once

#include "engine/QuillmoorProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The recent input as a waveform: one vertical min/max line per pixel column over the last fifth
    of the input history (2.4 s), in the accent colour, dimmed while no gesture sounds, with the
    sounding gesture's progress as a playhead across the whole width. It is the audio a starting
    gesture captures its loop from. Takes no mouse input; repaints 30 times a second and keeps
    nothing between frames.

    Message thread only. It reads the history only through InputHistory::readOnMessageThread, so a
    resize in prepareToPlay never runs under it, and the engine only through its published
    atomics; it never takes a lock the audio thread takes. */
class BufferVisualizer : public juce::Component, public juce::Timer
{
public:
    static constexpr int kRefreshHz = 30;
    /** The window shown is this fraction of the history (12 s / 5 = 2.4 s). */
    static constexpr int kWindowDivisor = 5;
    /** Reads per column once a column covers enough samples. */
    static constexpr int kReadsPerColumn = 8;
    /** A full-scale sample reaches this fraction of the height above or below the centre. */
    static constexpr float kPeakHeightFraction = 0.48f;
    /** Opacity of the waveform while no gesture sounds. */
    static constexpr float kIdleAlpha = 0.45f;

    /** Which samples a frame reads: columns of samplesPerColumn samples from start on, every
        stride-th sample of each. */
    struct ColumnPlan
    {
        juce::uint64 window = 0;
        juce::uint64 start = 0;
        juce::uint64 samplesPerColumn = 1;
        juce::uint64 stride = 1;
    };

    /** The plan for a history of length samples per channel holding total samples pushed, drawn
        over columns pixels: the last length / 5 samples (or all of them while fewer are held),
        at least one sample per column and about kReadsPerColumn reads per column. Any thread. */
    static ColumnPlan planColumns (int length, juce::uint64 total, int columns) noexcept;

    /** Starts the 30 Hz repaint; clicks pass through to what lies below. */
    explicit BufferVisualizer (QuillmoorProcessor& processor);
    ~BufferVisualizer() override;

    /** Dark mode of the background only; repaints on a change. */
    void setDarkMode (bool shouldBeDark);
    bool isDarkMode() const noexcept { return darkMode; }

    void paint (juce::Graphics& g) override;
    /** Repaints. */
    void timerCallback() override;

private:
    QuillmoorProcessor& processor;
    bool darkMode = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BufferVisualizer)
};
