/*
 * Passes the display's mouse events through callbacks to a screen object that turns them into
 * tempo changes. Dragging and tapping both end in setTempoFromScreen, which clamps the value and
 * routes it to the Link session or the parameter. A flag shared by press, release and destructor
 * keeps the host's change gesture paired.
 */
#include "editor/TempoLabel.h"

#include "engine/QuillmoorProcessor.h"
#include "look/BrenlowLookAndFeel.h"

#include <cmath>

//==============================================================================
void TempoLabel::mouseDown (const juce::MouseEvent& e)
{
    juce::Label::mouseDown (e);

    if (onMouseDown)
        onMouseDown();
}

void TempoLabel::mouseDrag (const juce::MouseEvent& e)
{
    // Screen y grows downwards, so the sign is flipped to make an upward drag positive.
    if (onDrag)
        onDrag (-e.getDistanceFromDragStartY(), e.mods.isShiftDown());
}

void TempoLabel::mouseUp (const juce::MouseEvent& e)
{
    juce::Label::mouseUp (e);

    if (onMouseUp)
        onMouseUp (e.mouseWasClicked());
}

void TempoLabel::paint (juce::Graphics& g)
{
    if (auto* look = dynamic_cast<BrenlowLookAndFeel*> (&getLookAndFeel()))
        look->drawLcdPanel (g, getLocalBounds().toFloat());

    juce::Label::paint (g);
}

//==============================================================================
TempoScreen::TempoScreen (QuillmoorProcessor& p)
    : clockSeconds ([] { return juce::Time::getMillisecondCounterHiRes() * 0.001; })
    , processor (p)
    , bpmParameter (p.parameters.getParameter ("clock.bpm"))
{
}

TempoScreen::~TempoScreen()
{
    // Without this, closing the editor in mid-drag would leave the host with a begin that has no
    // end.
    if (tempoGestureOpen && bpmParameter != nullptr)
        bpmParameter->endChangeGesture();
}

void TempoScreen::attachTo (TempoLabel& label)
{
    label.onMouseDown = [this] { mouseDown(); };
    label.onDrag = [this] (int upwardPixels, bool shift) { drag (upwardPixels, shift); };
    label.onMouseUp = [this] (bool wasClick) { mouseUp (wasClick); };
}

bool TempoScreen::tempoControlActive() const noexcept
{
    const int source = processor.tempoSource.load();
    return source == tempoSourceInternal || source == tempoSourceLink;
}

void TempoScreen::mouseDown()
{
    if (! tempoControlActive())
        return;

    dragStartBpm = processor.currentBpm.load();

    // A second press before the release must not leave the host with an unmatched begin.
    if (bpmParameter != nullptr && ! tempoGestureOpen)
    {
        bpmParameter->beginChangeGesture();
        tempoGestureOpen = true;
    }
}

void TempoScreen::drag (int upwardPixels, bool shift)
{
    // The source is read again on each event, so a drag stops having effect once the host or MIDI
    // clock takes over.
    if (! tempoControlActive())
        return;

    // Always from the tempo at mouse down, so the drag has no drift from rounding each step.
    setTempoFromScreen (dragStartBpm + upwardPixels * (shift ? kFineBpmPerPixel : kBpmPerPixel));
}

void TempoScreen::mouseUp (bool wasClick)
{
    // The tap comes before the gesture is closed, so its parameter change falls inside that
    // gesture.
    if (wasClick && tempoControlActive())
        registerTap();

    if (tempoGestureOpen)
    {
        if (bpmParameter != nullptr)
            bpmParameter->endChangeGesture();

        tempoGestureOpen = false;
    }
}

void TempoScreen::registerTap()
{
    const double now = clockSeconds ? clockSeconds() : juce::Time::getMillisecondCounterHiRes() * 0.001;

    // The first tap of a series only stores its time. Zeroing the count is enough to discard older
    // intervals, since the sum reads only the first tapCount entries.
    if (lastTapTime <= 0.0 || now - lastTapTime > kTapSeriesGapSeconds)
    {
        lastTapTime = now;
        tapCount = 0;
        return;
    }

    const double interval = now - lastTapTime;

    if (tapCount < kMaxTapIntervals)
    {
        tapIntervals[tapCount++] = interval;
    }
    else
    {
        for (int i = 1; i < kMaxTapIntervals; ++i)
            tapIntervals[i - 1] = tapIntervals[i];

        tapIntervals[kMaxTapIntervals - 1] = interval;
    }

    lastTapTime = now;

    double sum = 0.0;

    for (int i = 0; i < tapCount; ++i)
        sum += tapIntervals[i];

    // Two taps at the same clock reading give a zero interval, which must not become a divisor.
    if (sum > 0.0)
    {
        // Intervals of 0.5, 0.5 and 0.6 s average 0.533 s, giving 112.5 BPM.
        const double bpm = 60.0 / (sum / tapCount);

        // A tapped tempo out of range is ignored, not clamped: 1.6 s between taps gives 37.5 BPM
        // and changes nothing, though the interval stays in the series.
        if (bpm >= kMinBpm && bpm <= kMaxBpm)
            setTempoFromScreen (bpm);
    }
}

void TempoScreen::setTempoFromScreen (double bpm)
{
    // NaN fails both comparisons of the clamp below and would pass through it.
    if (! std::isfinite (bpm))
        return;

    const double b = bpm < kMinBpm ? kMinBpm : juce::jmin (bpm, kMaxBpm);

    if (processor.tempoSource.load() == tempoSourceLink)
    {
        processor.linkSync.setTempo (b);
        return;
    }

    if (bpmParameter != nullptr)
        bpmParameter->setValueNotifyingHost (bpmParameter->convertTo0to1 ((float) b));
}
