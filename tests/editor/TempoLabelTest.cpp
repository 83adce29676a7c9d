/*
 * Turns simulated presses, drags and clicks on a tempo display into tempo changes and checks the
 * outcome. The TempoLabel tests send mouse events to a bare label and look at its callbacks and
 * painting. The TempoScreenTest cases start one step later: they call the screen directly, under a
 * fake clock, and read "clock.bpm", the Link session tempo and the gesture counts. The tempo
 * source stored on the processor before a press decides which of these may change.
 */
#include "editor/TempoLabel.h"

#include "editor/EditorTestSupport.h"
#include "engine/QuillmoorProcessor.h"
#include "look/Alt3dLookAndFeel.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <optional>
#include <vector>

namespace
{
using EditorTestSupport::buttonDown;
using EditorTestSupport::mouseEventAt;

/** Counts the change gestures a host would see on one parameter. */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    // The conditional yields the counter itself, not a copy, so the one increment lands on begins
    // or ends.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

    int begins = 0, ends = 0;
};

/** A tempo screen on a fresh processor, with the tap clock under the test's control and the host's
    view of the change gestures on "clock.bpm". */
class TempoScreenTest : public ::testing::Test
{
protected:
    // The tap clock counts from long before the first tap, as the real counter does: a time of 0
    // means no tap yet.
    static constexpr double kClockStart = 1000.0;

    void SetUp() override
    {
        bpmParameter = processor.parameters.getParameter ("clock.bpm");
        ASSERT_NE (bpmParameter, nullptr);
        bpmParameter->addListener (&gestures);

        screen.emplace (processor);
        // The lambda reads now at each call, so a test moves the clock by assigning now; a tap at
        // now = 0 reads 1000 s.
        screen->clockSeconds = [this] { return kClockStart + now; };
        useSource (tempoSourceInternal, 120.0);
    }

    void TearDown() override
    {
        // The screen goes first: destroying it can still end an open gesture, and the processor
        // and the listener must be there to receive it.
        screen.reset();
        // The parameter keeps a bare pointer to gestures, which is destroyed before the processor,
        // so it has to be removed here.
        bpmParameter->removeListener (&gestures);
    }

    /** The tempo source and published tempo as the audio thread would leave them. */
    void useSource (int source, double bpm)
    {
        processor.tempoSource.store (source);
        processor.currentBpm.store (bpm);
    }

    // setValueNotifyingHost takes the normalised 0 to 1 value, hence the conversion. It sends no
    // gesture, so setting a start tempo leaves the counts alone.
    void setClockBpm (double bpm) { bpmParameter->setValueNotifyingHost (bpmParameter->convertTo0to1 ((float) bpm)); }

    double clockBpm() const { return bpmParameter->convertFrom0to1 (bpmParameter->getValue()); }

    /** A click on the display at time t seconds of the tap clock. */
    void clickAt (double t)
    {
        now = t;
        screen->mouseDown();
        screen->mouseUp (true);
    }

    /** A press, one drag step to upwardPixels, and the release. */
    void dragBy (int upwardPixels, bool shift)
    {
        screen->mouseDown();
        screen->drag (upwardPixels, shift);
        screen->mouseUp (false);
    }

    QuillmoorProcessor processor;
    juce::RangedAudioParameter* bpmParameter = nullptr;
    GestureCounter gestures;
    std::optional<TempoScreen> screen;
    double now = 0.0;
};

// The parameter keeps tempos to 0.01 BPM.
constexpr double kBpmTolerance = 0.006;
} // namespace

//==============================================================================
TEST (TempoLabel, ForwardsTheMouseToItsCallbacks)
{
    TempoLabel label;
    label.setSize (80, 24);

    int downs = 0;
    std::vector<std::pair<int, bool>> drags;
    std::vector<bool> ups;
    label.onMouseDown = [&] { ++downs; };
    label.onDrag = [&] (int upwardPixels, bool shift) { drags.emplace_back (upwardPixels, shift); };
    label.onMouseUp = [&] (bool wasClick) { ups.push_back (wasClick); };

    const juce::Point<float> downAt { 40.0f, 12.0f };
    const auto left = buttonDown (juce::ModifierKeys::leftButtonModifier);
    const auto leftShift = buttonDown (juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::shiftModifier);

    label.mouseDown (mouseEventAt (label, downAt, left));
    // Upward distance is the press row minus the current row: 12 - (-38) = 50, here and in the
    // shifted step, whose x change has no effect. The third step gives 12 - 512 = -500.
    label.mouseDrag (mouseEventAt (label, { 40.0f, -38.0f }, left, downAt, 1, true));
    label.mouseDrag (mouseEventAt (label, { 45.0f, -38.0f }, leftShift, downAt, 1, true));
    label.mouseDrag (mouseEventAt (label, { 40.0f, 512.0f }, left, downAt, 1, true));
    label.mouseUp (mouseEventAt (label, { 40.0f, 512.0f }, left, downAt, 1, true));

    EditorTestSupport::click (label);

    EXPECT_EQ (downs, 2);
    EXPECT_EQ (drags, (std::vector<std::pair<int, bool>> { { 50, false }, { 50, true }, { -500, false } }));
    EXPECT_EQ (ups, (std::vector<bool> { false, true })) << "a drag is no click";
}

TEST (TempoLabel, WithoutCallbacksTheMouseDoesNothing)
{
    TempoLabel label;
    label.setSize (80, 24);
    const juce::Point<float> downAt { 40.0f, 12.0f };
    const auto left = buttonDown (juce::ModifierKeys::leftButtonModifier);

    label.mouseDown (mouseEventAt (label, downAt, left));
    label.mouseDrag (mouseEventAt (label, { 40.0f, 0.0f }, left, downAt, 1, true));
    label.mouseUp (mouseEventAt (label, { 40.0f, 0.0f }, left, downAt, 1, true));
    EditorTestSupport::click (label);

    // A click must not open the label's text editor either.
    EXPECT_FALSE (label.isBeingEdited());
}

TEST (TempoLabel, DrawsTheDisplayPanelOnlyWithTheProductLook)
{
    // Both looks are declared before the label, so they outlive it; a component refers to its look
    // without owning it.
    Alt3dLookAndFeel productLook { factoryPalette() };
    juce::LookAndFeel_V4 frameworkLook;

    TempoLabel label;
    label.setSize (80, 24);
    const auto centre = label.getLocalBounds().getCentre();

    label.setLookAndFeel (&frameworkLook);
    EXPECT_TRUE (EditorTestSupport::snapshot (label).getPixelAt (centre.x, centre.y).isTransparent());

    label.setLookAndFeel (&productLook);
    EXPECT_TRUE (EditorTestSupport::snapshot (label).getPixelAt (centre.x, centre.y).isOpaque());

    label.setLookAndFeel (nullptr);
}

//==============================================================================
TEST_F (TempoScreenTest, DragSetsTheTempoFromTheOneAtMouseDown)
{
    struct Case
    {
        double startBpm; ///< the published tempo at mouse down
        int upwardPixels;
        bool shift;
        double bpm;
    };

    // A pixel is worth 0.2 BPM, or 0.01 BPM with shift, and the result is clamped to 40 to 240. So
    // 50 px give 120 + 10 = 130 or 120 + 0.5 = 120.5, -500 px give 20, raised to 40, and 700 px
    // give 260, lowered to 240.
    const Case cases[] = {
        { 120.0, 50, false, 130.0 },  { 120.0, 50, true, 120.5 },  { 120.0, -500, false, 40.0 },
        { 120.0, 700, false, 240.0 }, { 120.0, -30, true, 119.7 }, { 120.0, 0, false, 120.0 },
        { 87.5, 25, false, 92.5 },    { 200.0, -4, true, 199.96 },
    };

    for (const auto& c : cases)
    {
        // The parameter starts at 90, away from the published tempos in the table, so a drag that
        // began from clock.bpm would miss. The 0 px row also shows that such a step writes the
        // tempo: 90 becomes 120.
        setClockBpm (90.0);
        useSource (tempoSourceInternal, c.startBpm);
        dragBy (c.upwardPixels, c.shift);
        EXPECT_NEAR (clockBpm(), c.bpm, kBpmTolerance)
            << "from " << c.startBpm << " BPM, " << c.upwardPixels << " px, shift " << c.shift;
    }

    useSource (tempoSourceInternal, 120.0);

    // Every step counts from the tempo at mouse down, not from the step before.
    screen->mouseDown();
    screen->drag (10, false);
    // 25 px from 120 make 125; adding to the step before would make 122 + 5 = 127.
    screen->drag (25, false);
    EXPECT_NEAR (clockBpm(), 125.0, kBpmTolerance);
    screen->mouseUp (false);
}

TEST_F (TempoScreenTest, EveryPressIsOneChangeGestureClosedOnRelease)
{
    screen->mouseDown();
    EXPECT_EQ (gestures.begins, 1);
    screen->drag (20, false);
    screen->drag (40, false);
    EXPECT_EQ (gestures.ends, 0) << "open while the mouse is down";

    // The source may change while the mouse is down; the gesture still closes.
    useSource (tempoSourceHost, 120.0);
    screen->mouseUp (false);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    // A release with nothing open sends nothing.
    screen->mouseUp (true);
    EXPECT_EQ (gestures.ends, 1);
}

TEST_F (TempoScreenTest, AnEditorClosedMidPressClosesItsGesture)
{
    screen->mouseDown();
    // The destructor has to send the missing end; the listener is still attached and counts it.
    // The second reset in TearDown finds an empty optional and does nothing.
    screen.reset();

    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
}

TEST_F (TempoScreenTest, ClicksTapTheTempo)
{
    struct Tap
    {
        double time; ///< s on the tap clock
        double bpm;  ///< clock.bpm after the click
        const char* what;
    };

    // The rows form one sequence, so their order matters. The tempo is 60 over the mean of up to
    // four latest intervals: at 1.75 s the mean is 1.75 / 4 = 0.4375 s, or 137.14 BPM; at 2.75 s
    // it is 2.25 / 4 = 0.5625 s, or 106.67 BPM. The times are binary fractions, so the 2 s gap
    // before 9.0 is exact even with kClockStart added.
    const Tap taps[] = {
        { 0.0, 90.0, "the first click only records its time" },
        { 0.5, 120.0, "one interval of 0.5 s" },
        { 1.0, 120.0, "two intervals" },
        { 1.5, 120.0, "three intervals" },
        { 1.75, 137.14, "0.5, 0.5, 0.5 and 0.25 s" },
        { 2.75, 106.67, "a fifth interval pushes out the oldest: 0.5, 0.5, 0.25 and 1 s" },
        { 5.0, 106.67, "over 2 s after the last click: a new series, no change" },
        { 6.875, 106.67, "1.875 s gives 32 BPM, too slow, ignored" },
        { 7.0, 60.0, "the ignored interval still counts: 1.875 and 0.125 s" },
        { 9.0, 45.0, "exactly 2 s later is still the same series: 1.875, 0.125 and 2 s" },
        { 20.0, 45.0, "a new series" },
        { 20.125, 45.0, "0.125 s gives 480 BPM, too fast, ignored" },
    };

    setClockBpm (90.0);

    for (const auto& tap : taps)
    {
        clickAt (tap.time);
        EXPECT_NEAR (clockBpm(), tap.bpm, kBpmTolerance) << "click at " << tap.time << " s: " << tap.what;
    }

    EXPECT_EQ (gestures.begins, (int) std::size (taps)) << "every click is a change gesture";
    EXPECT_EQ (gestures.ends, (int) std::size (taps));
}

TEST_F (TempoScreenTest, APressThatWasADragIsNoTap)
{
    setClockBpm (90.0);
    clickAt (0.0);

    now = 0.25;
    // Had this press counted as a tap, the two intervals of 0.25 s would give 60 / 0.25 = 240 BPM.
    screen->mouseDown();
    screen->mouseUp (false);

    clickAt (0.5);
    EXPECT_NEAR (clockBpm(), 120.0, kBpmTolerance) << "one interval of 0.5 s, not two of 0.25 s";
}

TEST_F (TempoScreenTest, TheHostOrMidiClockAsSourceChangesNothing)
{
    for (const int source : { (int) tempoSourceHost, (int) tempoSourceMidiClock })
    {
        setClockBpm (90.0);
        const double linkTempo = processor.linkSync.getSessionTempo();
        gestures.begins = gestures.ends = 0;
        useSource (source, 120.0);

        // On the internal clock this drag would give 130 BPM and the taps 120, both away from the
        // 90 set above.
        dragBy (50, false);
        for (const double t : { 0.0, 0.5, 1.0 })
            clickAt (t);

        EXPECT_NEAR (clockBpm(), 90.0, kBpmTolerance) << "source " << source;
        EXPECT_DOUBLE_EQ (processor.linkSync.getSessionTempo(), linkTempo) << "source " << source;
        EXPECT_EQ (gestures.begins, 0) << "source " << source;
        EXPECT_EQ (gestures.ends, 0) << "source " << source;
    }

    // Taps made meanwhile are not remembered: back on the internal clock a click starts a series.
    useSource (tempoSourceInternal, 120.0);
    // This is only 0.5 s after the last tap of the loop, so a remembered tap would make the click
    // set 120 BPM.
    clickAt (1.5);
    EXPECT_NEAR (clockBpm(), 90.0, kBpmTolerance);
}

TEST_F (TempoScreenTest, WithLinkAsSourceTheTempoGoesToTheSession)
{
    setClockBpm (90.0);
    useSource (tempoSourceLink, 120.0);

    clickAt (0.0);
    clickAt (0.6);
    EXPECT_NEAR (processor.linkSync.getSessionTempo(), 100.0, 1.0e-3) << "a tap tempo of 100 BPM";
    EXPECT_NEAR (clockBpm(), 90.0, kBpmTolerance) << "clock.bpm keeps its value";
    EXPECT_EQ (gestures.begins, 2) << "the change gesture still brackets each click";
    EXPECT_EQ (gestures.ends, 2);

    // The drag starts from the published 120 BPM, not from the session's 100: 120 + 50 * 0.2 =
    // 130.
    dragBy (50, false);
    EXPECT_NEAR (processor.linkSync.getSessionTempo(), 130.0, 1.0e-3);

    screen->setTempoFromScreen (300.0);
    EXPECT_NEAR (processor.linkSync.getSessionTempo(), 240.0, 1.0e-3) << "clamped before Link's own range";
    EXPECT_NEAR (clockBpm(), 90.0, kBpmTolerance);
}

TEST_F (TempoScreenTest, SetTempoFromScreenClampsToTheClockRange)
{
    struct Case
    {
        double in, out;
    };

    const Case cases[] = { { 97.25, 97.25 }, { 39.9, 40.0 }, { -5.0, 40.0 }, { 240.01, 240.0 }, { 1.0e9, 240.0 } };

    for (const auto& c : cases)
    {
        screen->setTempoFromScreen (c.in);
        EXPECT_NEAR (clockBpm(), c.out, kBpmTolerance) << c.in;
    }

    // The last row left 240, which has to survive. NaN compares false with every number, so a
    // plain range comparison does not catch it.
    screen->setTempoFromScreen (std::numeric_limits<double>::quiet_NaN());
    EXPECT_NEAR (clockBpm(), 240.0, kBpmTolerance) << "not a number: ignored";
}

TEST_F (TempoScreenTest, AttachedToALabelItDrivesTheTempoFromTheMouse)
{
    TempoLabel label;
    label.setSize (80, 24);
    // The label is a local, so it is gone before TearDown destroys the screen it is attached to.
    screen->attachTo (label);

    const juce::Point<float> downAt { 40.0f, 12.0f };
    const auto left = buttonDown (juce::ModifierKeys::leftButtonModifier);

    label.mouseDown (mouseEventAt (label, downAt, left));
    label.mouseDrag (mouseEventAt (label, { 40.0f, -38.0f }, left, downAt, 1, true));
    EXPECT_NEAR (clockBpm(), 130.0, kBpmTolerance);
    label.mouseUp (mouseEventAt (label, { 40.0f, -38.0f }, left, downAt, 1, true));
    EXPECT_EQ (gestures.ends, 1);

    // The drag was also made at time 0 but left no tap, so the two clicks hold a single interval:
    // 60 / 0.4 = 150 BPM.
    now = 0.0;
    EditorTestSupport::click (label);
    now = 0.4;
    EditorTestSupport::click (label);
    EXPECT_NEAR (clockBpm(), 150.0, kBpmTolerance) << "the drag was no tap; two clicks 0.4 s apart";
    EXPECT_EQ (gestures.begins, 3);
    EXPECT_EQ (gestures.ends, 3);
}
