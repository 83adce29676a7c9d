#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class QuillmoorProcessor;
namespace juce
{
class RangedAudioParameter;
}

/** The tempo display: an LCD-style label whose text and tooltip the editor's timer sets, and
    which reports its mouse gestures through three callbacks (all empty at construction) so that
    it can act as a tempo control. With a BrenlowLookAndFeel it draws the display panel under the
    text. Message thread only. */
class TempoLabel : public juce::Label
{
public:
    TempoLabel() = default;

    /** The mouse went down on the display. */
    std::function<void()> onMouseDown;
    /** The mouse moved while down: upwardPixels is the vertical distance from where it went down,
        positive upwards; shift is whether Shift is held. */
    std::function<void (int upwardPixels, bool shift)> onDrag;
    /** The mouse went up; wasClick is true when the press was a click, not a drag. */
    std::function<void (bool wasClick)> onMouseUp;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoLabel)
};

/** What clicking and dragging the tempo display does. While the tempo comes from the internal
    clock or from Ableton Link, dragging sets the tempo from the one at mouse down (0.2 BPM per
    pixel, 0.01 with Shift, upwards faster) and clicking taps it (the average of up to the last
    four intervals between clicks, a pause over 2 s starting a new series). The internal clock's
    tempo goes to "clock.bpm" inside a change gesture opened on mouse down and closed on mouse up;
    Link's goes to the session. With the host or MIDI clock as source it does nothing. Also keeps
    the tempo source the display last showed, for the editor's timer.
    Message thread only; the processor must outlive it. */
class TempoScreen
{
public:
    /** Tempos the screen sets, in BPM: the range of "clock.bpm". */
    static constexpr double kMinBpm = 40.0;
    static constexpr double kMaxBpm = 240.0;
    /** Drag steps, in BPM per pixel. */
    static constexpr double kBpmPerPixel = 0.2;
    static constexpr double kFineBpmPerPixel = 0.01;
    /** A click later than this after the previous one starts a new tap series. */
    static constexpr double kTapSeriesGapSeconds = 2.0;
    /** Intervals a tap tempo averages. */
    static constexpr int kMaxTapIntervals = 4;

    explicit TempoScreen (QuillmoorProcessor& processor);

    /** Closes a change gesture the editor's closing left open. */
    ~TempoScreen();

    /** Sets the three callbacks of label to this screen's mouseDown, drag and mouseUp. The label
        must not outlive this screen. */
    void attachTo (TempoLabel& label);

    /** Mouse down: remembers the current tempo as the drag start and opens the change gesture
        on "clock.bpm". */
    void mouseDown();

    /** Mouse dragged upwardPixels up from where it went down (negative: down). */
    void drag (int upwardPixels, bool shift);

    /** Mouse up: a click registers a tap; any open change gesture is closed, whatever the tempo
        source is by now. */
    void mouseUp (bool wasClick);

    /** Applies a tempo chosen on the screen, clamped to kMinBpm..kMaxBpm: to the Link session when
        Link is the source, otherwise to "clock.bpm" (the internal clock follows it from the next
        audio block). A tempo that is not a finite number is ignored. */
    void setTempoFromScreen (double bpm);

    /** The tap clock, in seconds; by default the high-resolution millisecond counter. A test
        replaces it to tap at exact times. */
    std::function<double()> clockSeconds;

    /** The tempo source (TempoSource code) the display last showed; -1 before the first.
        Read and written by the editor's timer. */
    int lastTempoSource = -1;

private:
    bool tempoControlActive() const noexcept;
    void registerTap();

    QuillmoorProcessor& processor;
    juce::RangedAudioParameter* bpmParameter = nullptr;

    double tapIntervals[kMaxTapIntervals] {}; ///< s, oldest first
    int tapCount = 0;                         ///< valid entries of tapIntervals
    double lastTapTime = 0.0;                 ///< s; 0 before the first tap
    double dragStartBpm = 120.0;
    bool tempoGestureOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoScreen)
};
