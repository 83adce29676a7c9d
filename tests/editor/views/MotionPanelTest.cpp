/*
 * Checks a motion curve preview by reading pixels back from its snapshots, and the panel around it
 * through child bounds, parameter values, a drag counter and the opened editor. The preview tests
 * set parameters on the fixture's processor, take a snapshot and compare the centre of the accent
 * pixels in a column with a row worked out from a formula. The panel tests find child components
 * by id and drive them directly, so results can be read on the next line. Both fixtures build
 * their view on the base fixture's processor and must drop it before that processor goes. The last
 * two tests look at the panel inside the editor instead of the fixture's own.
 */
#include "editor/views/MotionPanel.h"

#include "editor/ActiveKnobDrags.h"
#include "tests/editor/views/DisplayTestSupport.h"

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

using namespace DisplayTestSupport;
using EditorTestSupport::findAs;
using EditorTestSupport::snapshot;

namespace
{
// A 200 x 112 preview: curve box x from 6 over 188 px, amp 50, bottom at y 81 (top at 31).
constexpr int kPreviewWidth = 200;
constexpr int kPreviewHeight = 112;
constexpr float kBoxLeft = 6.0f;
// 6 + 188 = 194 leaves 6 px free on each side of the 200 px preview. expectCurve relies on those
// margins when it probes columns 2 and 197 for stray curve pixels.
constexpr float kBoxWidth = 188.0f;
constexpr float kBoxBottom = 81.0f;
constexpr float kAmp = 50.0f;
/** A row above the curve box, below the bay's top shadow. */
constexpr int kRowAboveBox = 14;

// Parameter values counted from 0, one less than the combo box item ids: "Pitch" is id 3 in the
// box and 2 here.
constexpr int kTargetOff = 0, kTargetPitch = 2, kTargetVolume = 6;
constexpr int kLine = 0, kImpulse = 4, kRandom = 5;
constexpr int kUp = 0, kDown = 1, kUpDown = 2;

/** The Random shape's level j, computed here from the hash the curve is made of (seed 12345). */
double referenceNoise (juce::uint32 j)
{
    // The arithmetic has to stay unsigned and 32 bits wide: the products wrap modulo 2^32 and the
    // right shifts bring in zeros. A wider or signed type would give other levels.
    juce::uint32 x = j * 2654435761u;
    x ^= 12345u;
    x ^= x >> 13;
    x *= 1274126177u;
    x ^= x >> 16;
    // Only the low 16 bits count, so the level runs from 0 to 1 with both ends possible: 65535 /
    // 65535 is exactly 1.
    return (double) (x & 65535u) / 65535.0;
}

class MotionPreviewTest : public DisplayTest
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        // Built on the fixture's processor, so it comes after the base SetUp and goes before the
        // base TearDown.
        preview = std::make_unique<MotionCurvePreview> (*processor);
        preview->setSize (kPreviewWidth, kPreviewHeight);
    }

    void TearDown() override
    {
        preview.reset();
        DisplayTest::TearDown();
    }

    void setMotion (int target, int shape, int direction)
    {
        // All three are set on each call, so a case in a loop inherits nothing from the one
        // before. Callers take a snapshot straight afterwards without a timer tick, so they rely
        // on painting to use the current parameter values.
        setParameter (*processor, "motion.target", (float) target);
        setParameter (*processor, "motion.shape", (float) shape);
        setParameter (*processor, "motion.direction", (float) direction);
    }

    /** Where the curve crosses column x: the centre of the column's accent pixels, weighted by how
        close each is to the accent; nothing when the column has no accent. */
    static std::optional<float> curveRowAt (const juce::Image& image, int x)
    {
        const auto accent = themeColours().accent;
        // The distance from the graphite background to the accent is the unit: a background pixel
        // gets weight 0 and a pure accent pixel gets 1.
        const auto full = (float) channelDistance (themeGraphite, accent);
        float weightSum = 0.0f, rowSum = 0.0f;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            // A colour further from the accent than the graphite is gives a negative weight, which
            // the threshold below drops along with faint blends.
            const auto weight = 1.0f - (float) channelDistance (image.getPixelAt (x, y), accent) / full;

            if (weight > 0.25f)
            {
                weightSum += weight;
                // Rows count by their centre, hence the half. With weight 1 at row 55 and 0.5 at
                // row 56, the result is (55.5 + 28.25) / 1.5, about 55.83, which locates an
                // anti-aliased line more finely than whole pixels.
                rowSum += weight * ((float) y + 0.5f);
            }
        }

        // Without this, a column that has no accent would divide zero by zero.
        if (weightSum <= 0.0f)
            return std::nullopt;

        return rowSum / weightSum;
    }

    /** Number of pixels within an area close to colour. */
    static int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
    {
        int count = 0;

        // getBottom and getRight lie one past the last pixel, so a 36 x 20 area tests exactly 720
        // pixels.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (near (image.getPixelAt (x, y), colour, tolerance))
                    ++count;

        return count;
    }

    /** Fails unless the drawn curve follows v (t) at a spread of columns from the first to the
        last of its box, and draws nothing left or right of the box. */
    void expectCurve (const std::function<double (double)>& v, const char* what)
    {
        const auto image = snapshot (*preview);
        // Columns 7 and 192, close to the two ends of the box, which covers columns 6 to 193.
        std::vector<int> columns { (int) kBoxLeft + 1, (int) (kBoxLeft + kBoxWidth) - 2 };

        // Adds columns 12, 23 and so on up to 177; 188 is already excluded by the bound.
        for (int x = 12; x < kPreviewWidth - 12; x += 11)
            columns.push_back (x);

        for (const int x : columns)
        {
            // t is taken at the centre of the pixel column: column 100 gives (100.5 - 6) / 188,
            // about 0.503.
            const auto t = ((double) x + 0.5 - kBoxLeft) / kBoxWidth;
            // Rows grow downwards, so a larger value gives a smaller row: 0 lies at 81, 0.5 at 56
            // and 1 at 31.
            const auto expected = kBoxBottom - kAmp * (float) v (t);
            const auto row = curveRowAt (image, x);
            // The row must exist before it is dereferenced below. A failed ASSERT leaves only this
            // helper, so the calling loop still goes on to its next case.
            ASSERT_TRUE (row.has_value()) << what << ": no curve at column " << x;
            EXPECT_NEAR (*row, expected, 1.5f) << what << " at column " << x << " (t " << t << ")";
        }

        // Columns 2 and 197 lie in the side margins. A curve that is not clipped to its box, or is
        // stretched over the full width, would show there.
        for (const int x : { 2, kPreviewWidth - 3 })
            EXPECT_FALSE (curveRowAt (image, x).has_value()) << what << ": curve outside its box at column " << x;
    }

    std::unique_ptr<MotionCurvePreview> preview;
};
} // namespace

//==================================================================================================
// The curve

TEST_F (MotionPreviewTest, TheCurveFollowsTheShapeAndDirection)
{
    struct Case
    {
        int shape, direction;
        std::function<double (double)> v;
        const char* what;
    };

    // Each v gives the expected height, 0 at the bottom of the box and 1 at its top. For the
    // impulse at t = 0.2, exp (-1) * 0.8 is about 0.294, which puts the curve near row 66.3.
    const Case cases[] = {
        { kLine, kUp, [] (double t) { return t; }, "Line, Up: the rising diagonal" },
        { kLine, kDown, [] (double t) { return 1.0 - t; }, "Line, Down: the falling diagonal" },
        { kLine, kUpDown, [] (double t) { return 1.0 - std::abs (2.0 * t - 1.0); }, "Line, Up-Down: a triangle" },
        { kImpulse, kUp, [] (double t) { return std::exp (-5.0 * t) * (1.0 - t); }, "Impulse, Up: from the top" },
    };

    for (const auto& c : cases)
    {
        // Volume has no module switch and so no hint. Hint text is drawn in the accent, and
        // curveRowAt scans the whole height of a column, so a hint would pull the measured row
        // down.
        setMotion (kTargetVolume, c.shape, c.direction);
        expectCurve (c.v, c.what);
    }
}

// Checks the inner levels 1 to 7 against referenceNoise, then requires identical pixels after a
// tick and from a second processor. A random source seeded per instance or advanced per repaint
// would fail the second part.
TEST_F (MotionPreviewTest, RandomIsOneFixedCurveThroughNineLevels)
{
    setMotion (kTargetVolume, kRandom, kUp);
    const auto first = snapshot (*preview);

    // At t = k / 8 the curve sits exactly on level k.
    for (int k = 1; k < 8; ++k)
    {
        // Column for level k: k = 4 gives 6 + 94 = 100, and k = 1 gives 29.5, rounded to 30. The
        // centre of column 30 is 30.5, 1 px past the exact spot, so the row is compared with some
        // slack.
        const auto x = (int) std::lround (kBoxLeft + kBoxWidth * (float) k / 8.0f);
        const auto row = curveRowAt (first, x);
        ASSERT_TRUE (row.has_value()) << k;
        EXPECT_NEAR (*row, kBoxBottom - kAmp * (float) referenceNoise ((juce::uint32) k), 2.0f) << "level " << k;
    }

    // The same on the next repaint, and in another editor's preview of another processor.
    preview->timerCallback();
    const auto again = snapshot (*preview);

    // The direction stays at its default here, so the comparison holds only while that default
    // draws this shape the same as Up.
    QuillmoorProcessor other;
    setParameter (other, "motion.target", (float) kTargetVolume);
    setParameter (other, "motion.shape", (float) kRandom);
    // Declared after its processor, so it is destroyed before it.
    MotionCurvePreview otherPreview (other);
    otherPreview.setSize (kPreviewWidth, kPreviewHeight);
    const auto elsewhere = snapshot (otherPreview);

    for (int y = 0; y < kPreviewHeight; ++y)
        for (int x = 0; x < kPreviewWidth; ++x)
        {
            // ASSERT ends the test at the first differing pixel, where EXPECT could report
            // thousands.
            ASSERT_EQ (first.getPixelAt (x, y), again.getPixelAt (x, y)) << x << ", " << y;
            ASSERT_EQ (first.getPixelAt (x, y), elsewhere.getPixelAt (x, y)) << x << ", " << y;
        }
}

TEST_F (MotionPreviewTest, TheAmountDoesNotChangeTheCurve)
{
    setMotion (kTargetVolume, kLine, kUp);
    setParameter (*processor, "motion.amount", 50.0f);
    const auto reference = snapshot (*preview);
    // Makes sure there is a curve at all. Without it, a preview that draws nothing would pass the
    // pixel comparison below.
    ASSERT_TRUE (curveRowAt (reference, 100).has_value());

    // The two ends of the amount, each compared with the picture taken at 50.
    for (const float amount : { 0.0f, 100.0f })
    {
        setParameter (*processor, "motion.amount", amount);
        const auto image = snapshot (*preview);

        for (int y = 0; y < kPreviewHeight; ++y)
            for (int x = 0; x < kPreviewWidth; ++x)
                ASSERT_EQ (image.getPixelAt (x, y), reference.getPixelAt (x, y)) << "amount " << amount;
    }
}

TEST_F (MotionPreviewTest, APreviewUnderTwelvePixelsHighDrawsAFlatLineSixBelowTheTop)
{
    // Ten pixels leave no room for the normal box. The rising Line is chosen below because a curve
    // still following its shape would differ from column to column, while the flat line gives the
    // same row everywhere.
    preview->setSize (kPreviewWidth, 10);
    setMotion (kTargetVolume, kLine, kUp);
    const auto image = snapshot (*preview);

    for (int x = 20; x < kPreviewWidth - 20; x += 20)
    {
        const auto row = curveRowAt (image, x);
        ASSERT_TRUE (row.has_value()) << x;
        // A line centred on y 6 covers rows 5 and 6 equally; their centres 5.5 and 6.5 average to
        // 6.0.
        EXPECT_NEAR (*row, 6.0f, 0.5f) << "column " << x;
    }
}

//==================================================================================================
// Motion off, the hint and the playhead

TEST_F (MotionPreviewTest, TargetOffShowsOnlyMotionOffAlsoWhileAGestureSounds)
{
    // The colour expected where the playhead, mist at 0.8 opacity, lies over the bare background.
    const auto playheadColour = blended (themeGraphite, themeMist.withAlpha (0.8f));
    // The left half of "Motion off", clear of the playhead's column.
    const auto centre = juce::Rectangle<int> (60, 46, 36, 20);

    struct Case
    {
        int target;
        bool sounding;
        bool curve, playhead, offText;
    };

    // Sounding and silent are crossed with Off and a real target, so the playhead is expected in
    // only one of the four cases, and the text depends on the target alone.
    const Case cases[] = {
        { kTargetOff, false, false, false, true },
        { kTargetOff, true, false, false, true },
        { kTargetVolume, true, true, true, false },
        { kTargetVolume, false, true, false, false },
    };

    for (const auto& c : cases)
    {
        setMotion (c.target, kLine, kUp);
        // Voice 0 at 0.5: the playhead covers x = 6 + 94 - 1 and the next column.
        publishSounding (*processor, c.sounding, 0, 0.5f);
        const auto image = snapshot (*preview);
        const auto what = juce::String ("target ") + juce::String (c.target) + (c.sounding ? " sounding" : " silent");

        // Column 50 is left of both the text area, which starts at 60, and the playhead at 99, so
        // accent there can come only from the curve.
        EXPECT_EQ (curveRowAt (image, 50).has_value(), c.curve) << what;
        // Row 14 is above the top of the curve box at 31, so the curve cannot cover the playhead's
        // pixel.
        EXPECT_EQ (near (image.getPixelAt (99, kRowAboveBox), playheadColour, 4), c.playhead) << what;
        // Text is anti-aliased, so a count above three is required instead of an exact number of
        // silver pixels.
        EXPECT_EQ (countNear (image, centre, themeSilver, 24) > 3, c.offText) << what;
    }
}

TEST_F (MotionPreviewTest, TheHintNamesTheTargetsModuleWhileItsSwitchIsOff)
{
    struct Case
    {
        int target;
        const char* switchId; // null: the target has no switch
        const char* hint;
    };

    // Targets 1 to 5 each belong to a module with a switch. Volume, Off and 42, which is beyond
    // the last target, must give an empty hint.
    const Case cases[] = {
        { 1, "filter.on", "Module Filter inactive: turn it on to hear the movement" },
        { 2, "pitch.on", "Module Pitch inactive: turn it on to hear the movement" },
        { 3, "gate.on", "Module Gate inactive: turn it on to hear the movement" },
        { 4, "crush.on", "Module Crush inactive: turn it on to hear the movement" },
        { 5, "delay.on", "Module Delay inactive: turn it on to hear the movement" },
        { kTargetVolume, nullptr, "" },
        { kTargetOff, nullptr, "" },
        { 42, nullptr, "" },
    };

    auto& state = processor->parameters;

    for (const auto& c : cases)
    {
        // Switched off explicitly, so the check does not depend on the switch's default.
        if (c.switchId != nullptr)
            setParameter (*processor, c.switchId, 0.0f);

        // The hint comes from a static function of the target and the parameter state, so this
        // test needs neither painting nor a tick.
        EXPECT_EQ (MotionCurvePreview::inactiveModuleHint (c.target, state), juce::String (c.hint)) << c.target;

        if (c.switchId == nullptr)
            continue;

        setParameter (*processor, c.switchId, 1.0f);
        EXPECT_EQ (MotionCurvePreview::inactiveModuleHint (c.target, state), juce::String()) << c.target << " on";
    }
}

TEST_F (MotionPreviewTest, SwitchingTheTargetedModuleOnRemovesTheHintAtTheNextTick)
{
    // Rows 90 to 105 of the 112 px preview; the curve's lowest row is at 81.
    const auto hintStrip = juce::Rectangle<int> (6, kPreviewHeight - 6 - 16, kPreviewWidth - 12, 16);
    const auto accent = themeColours().accent;

    // The curve box ends above the strip, so only the hint can put accent there.
    setMotion (kTargetPitch, kLine, kUp);
    setParameter (*processor, "pitch.on", 0.0f);
    // The hint has to be found first, or the count of 0 after switching on would prove nothing.
    ASSERT_GT (countNear (snapshot (*preview), hintStrip, accent, 40), 20) << "the hint shows";

    setParameter (*processor, "pitch.on", 1.0f);
    // Runs the refresh by hand, so the test needs no message loop and no waiting.
    preview->timerCallback();
    EXPECT_EQ (countNear (snapshot (*preview), hintStrip, accent, 40), 0);
    // Integer division: 1000 / 30 gives an interval of 33 ms.
    EXPECT_EQ (preview->getTimerInterval(), 1000 / MotionCurvePreview::kRefreshHz) << "one tick is 1/30 s";
}

//==================================================================================================
// The panel

class MotionPanelTest : public DisplayTest
{
protected:
    void TearDown() override
    {
        // The panel was built on the processor, so it goes first. After a test that has already
        // reset it, this does nothing.
        panel.reset();
        DisplayTest::TearDown();
    }

    // Throws when the id is missing, because a reference cannot report failure. GoogleTest turns
    // the exception into a test failure instead of a crash on a null pointer.
    juce::Component& child (const char* id)
    {
        auto* found = findAs<juce::Component> (*panel, id);
        if (found == nullptr)
            throw std::runtime_error (std::string ("missing ") + id);
        return *found;
    }

    // Built while the fixture is constructed, not in SetUp, so the base class must already hold a
    // processor by then.
    std::unique_ptr<MotionPanel> panel = std::make_unique<MotionPanel> (*processor);
};

TEST_F (MotionPanelTest, RowsAreLaidOutFromTheTopAndThePreviewTakesTheRest)
{
    struct Case
    {
        int width, height;
        std::vector<std::pair<const char*, juce::Rectangle<int>>> expected;
    };

    // Rows of 24 px start at 4, 32 and 60, and the preview begins 6 px below the last one: 60 + 24
    // + 6 = 90, leaving 116 of 206. In the second case the shape row at 32 gets only the 8 px left
    // of 40, and everything after it has height 0. Widths are clamped to 0 as well and never go
    // negative.
    const Case cases[] = {
        { 422,
          206,
          {
              { "targetLabel", { 0, 4, 44, 24 } },
              { "motion.target", { 44, 4, 378, 24 } },
              { "shapeLabel", { 0, 32, 44, 24 } },
              { "motion.shape", { 44, 32, 159, 24 } }, // 378 / 2 - 30
              { "directionLabel", { 207, 32, 28, 24 } },
              { "motion.direction", { 235, 32, 187, 24 } },
              { "amountLabel", { 0, 60, 44, 24 } },
              { "motion.amount", { 44, 60, 378, 24 } },
              { "preview", { 0, 90, 422, 116 } },
          } },
        { 100,
          40,
          {
              { "motion.target", { 44, 4, 56, 24 } },
              { "motion.shape", { 44, 32, 0, 8 } }, // the row takes what is left; 56 / 2 - 30 < 0
              { "motion.amount", { 44, 40, 56, 0 } },
              { "preview", { 0, 40, 100, 0 } },
          } },
    };

    for (const auto& c : cases)
    {
        panel->setSize (c.width, c.height);

        for (const auto& [id, bounds] : c.expected)
            EXPECT_EQ (child (id).getBounds(), bounds) << id << " at " << c.width << " x " << c.height;
    }
}

TEST_F (MotionPanelTest, TheControlsCarryTheirTextsAndEditTheirParameters)
{
    // A cast to a reference throws std::bad_cast if the child is of another type, so the code
    // below needs no null checks.
    auto& target = dynamic_cast<juce::ComboBox&> (child ("motion.target"));
    auto& shape = dynamic_cast<juce::ComboBox&> (child ("motion.shape"));
    auto& amount = dynamic_cast<juce::Slider&> (child ("motion.amount"));

    const juce::StringArray targets {
        "Off", "Filter Cutoff", "Pitch", "Gate Depth", "Crush Mix", "Delay Mix", "Volume"
    };
    const juce::StringArray shapes { "Line", "Accel", "Decel", "S-Curve", "Impulse", "Random" };

    for (int i = 0; i < targets.size(); ++i)
        EXPECT_EQ (target.getItemText (i), targets[i]) << "item ids from 1";
    for (int i = 0; i < shapes.size(); ++i)
        EXPECT_EQ (shape.getItemText (i), shapes[i]);

    // std::pair deduces const char* for both members, which gives the pairs one common type; the
    // braced list needs that to be looped over.
    for (const auto& [id, text] : { std::pair { "targetLabel", "Target" }, std::pair { "shapeLabel", "Shape" },
                                    std::pair { "directionLabel", "Dir" }, std::pair { "amountLabel", "Amount" } })
        EXPECT_EQ (dynamic_cast<juce::Label&> (child (id)).getText(), juce::String (text)) << id;

    const auto raw = [this] (const char* id) { return processor->parameters.getRawParameterValue (id)->load(); };

    // The synchronous notification makes the parameter change before the call returns, so it can
    // be read below without running messages.
    target.setSelectedId (3, juce::sendNotificationSync); // "Pitch"
    shape.setSelectedId (6, juce::sendNotificationSync);  // "Random"
    amount.setValue (75.0, juce::sendNotificationSync);

    // Item ids start at 1 and parameter values at 0, so id 3 is stored as 2 and id 6 as 5.
    EXPECT_EQ (raw ("motion.target"), 2.0f);
    EXPECT_EQ (raw ("motion.shape"), 5.0f);
    EXPECT_FLOAT_EQ (raw ("motion.amount"), 75.0f);

    EditorTestSupport::click (*findAs<juce::Button> (child ("motion.direction"), "buttons[2]"));
    EXPECT_EQ (raw ("motion.direction"), 2.0f) << "UP-DN";
}

TEST_F (MotionPanelTest, AmountDragsCountUntilTheyEndOrThePanelCloses)
{
    panel->setSize (422, 206);
    auto& amount = dynamic_cast<juce::Slider&> (child ("motion.amount"));
    // The counter is shared beyond this panel, so the test compares with its starting value
    // instead of assuming 0.
    const int before = activeKnobDrags;
    const auto at = juce::Point<float> (60.0f, 12.0f);
    const auto down = EditorTestSupport::buttonDown (juce::ModifierKeys::leftButtonModifier);

    amount.mouseDown (EditorTestSupport::mouseEventAt (amount, at, down));
    EXPECT_EQ (activeKnobDrags, before + 1);
    amount.mouseUp (EditorTestSupport::mouseEventAt (amount, at, down));
    EXPECT_EQ (activeKnobDrags, before);

    // A drag the host's window closing cuts short must not hold the editor's selection forever.
    amount.mouseDown (EditorTestSupport::mouseEventAt (amount, at, down));
    // Confirms that a drag is in progress; otherwise the last check would hold without the panel
    // having done anything.
    ASSERT_EQ (activeKnobDrags, before + 1);
    // No mouseUp is sent, so destroying the panel must itself give the count back. The slider
    // reference dangles from here on, and only the counter is read.
    panel.reset();
    EXPECT_EQ (activeKnobDrags, before);
}

TEST_F (MotionPanelTest, DarkModeReachesThePreview)
{
    panel->setSize (422, 206);
    auto& preview = panel->getPreview();
    const auto inPreview = juce::Point<int> (200, 20);

    // Taken before dark mode is set and compared further down, so both appearances are checked at
    // the same pixel.
    const auto light = snapshot (preview).getPixelAt (inPreview.x, inPreview.y);
    panel->setDarkMode (true);
    EXPECT_TRUE (panel->isDarkMode());
    EXPECT_TRUE (preview.isDarkMode());
    EXPECT_TRUE (near (snapshot (preview).getPixelAt (inPreview.x, inPreview.y), themeColours().chassisDark, 1));
    EXPECT_TRUE (near (light, themeGraphite, 1));

    panel->setDarkMode (false);
    EXPECT_FALSE (preview.isDarkMode());
}

//==================================================================================================
// The fader cap

TEST_F (MotionPanelTest, TheFaderCapIsScaledIntoTheAmountRowKeepingItsProportions)
{
    // The cap's width, measured where only the cap (and its shadow) is drawn: above the track.
    const auto capWidthAt = [] (int height)
    {
        // A bare slider without the panel or a text box, so the opaque pixels in the chosen row
        // can come only from the fader.
        MotionPanel::AmountSlider slider;
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (0.0, 100.0);
        slider.setValue (50.0);
        slider.setSize (300, height);
        const auto image = snapshot (slider);
        // A third of the way up the drawn cap from its centre, clear of the track.
        const int row = height / 2 - (int) (0.3f * juce::jmin ((float) height, 34.0f));
        int opaque = 0;

        // Counts pixels that are more than half opaque, which leaves out the faint shadow and the
        // soft edges.
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, row).getAlpha() > 128)
                ++opaque;

        return opaque;
    };

    const int tall = capWidthAt (34);
    // At 24 px the row measured is 12 - 7 = 5, at 34 px it is 17 - 10 = 7. Both lie at about the
    // same relative height of the cap, so the two widths can be compared.
    const int row = capWidthAt (MotionPanel::kRowHeightPx);

    ASSERT_GT (tall, 6) << "the cap is drawn";
    // The width must shrink by the same 24 / 34 as the height: a cap 17 px wide would become 12.
    EXPECT_NEAR ((float) row, (float) tall * 24.0f / 34.0f, 1.5f) << "scaled to the 24 px row";
    EXPECT_EQ (capWidthAt (60), tall) << "a slider tall enough draws the cap at its own size";

    EXPECT_FLOAT_EQ (MotionPanel::AmountSlider::faderScaleFor (24), 24.0f / 34.0f);
    EXPECT_FLOAT_EQ (MotionPanel::AmountSlider::faderScaleFor (34), 1.0f);
    // A height of 0 gives scale 1, not 0.
    EXPECT_FLOAT_EQ (MotionPanel::AmountSlider::faderScaleFor (0), 1.0f);
}

//==================================================================================================
// In the editor

TEST_F (MotionPanelTest, TheMotionSwitchShowsThePanelInTheMotionBay)
{
    auto& e = openEditor();
    // This is the editor's own panel; the fixture's panel member plays no part here.
    auto& motionPanel = *findAs<MotionPanel> (e, "motionPanel");
    ASSERT_FALSE (e.motionToggle.getToggleState());
    EXPECT_FALSE (motionPanel.isVisible());

    EditorTestSupport::click (e.motionToggle);
    EXPECT_TRUE (motionPanel.isVisible());
    // The size is the 422 x 206 used for the first layout case above.
    EXPECT_EQ (motionPanel.getBounds(), juce::Rectangle<int> (946, 469, 422, 206));
    EXPECT_EQ (stored ("uiMotionEnabled"), juce::var (true));

    EditorTestSupport::click (e.motionToggle);
    EXPECT_FALSE (motionPanel.isVisible());

    // The lite view never shows it, whatever "Motion" says.
    EditorTestSupport::click (e.motionToggle);
    // Motion was just clicked back on, so only the lite view can be what hides the panel.
    EditorTestSupport::click (e.liteToggle);
    EXPECT_FALSE (motionPanel.isVisible());
}

TEST_F (MotionPanelTest, DarkModeReachesBothViewsFromEveryWayIn)
{
    struct Case
    {
        const char* how;
        std::function<void()> before;                 // on the state, before the editor opens
        std::function<void (QuillmoorEditor&)> after; // once it is open
    };

    // Each case uses one way in and leaves the other function empty. An empty std::function throws
    // when called, so both are tested before use.
    const Case cases[] = {
        { "the Dark toggle", nullptr, [] (QuillmoorEditor& e) { EditorTestSupport::click (e.darkToggle); } },
        { "a stored dark mode", [this] { store ("uiDarkMode", true); }, nullptr },
        { "the legacy dark skin", nullptr, [] (QuillmoorEditor& e) { e.selectBuiltInSkin ("dark-mint"); } },
    };

    // The fixture's panel refers to the processor that the loop is about to replace, so it has to
    // go first.
    panel.reset();

    for (const auto& c : cases)
    {
        // A new processor for each case, so dark mode stored by one cannot make the next one pass.
        processor = std::make_unique<QuillmoorProcessor>();

        if (c.before)
            c.before();

        auto& e = openEditor();

        if (c.after)
            c.after (e);

        EXPECT_TRUE (findAs<MotionPanel> (e, "motionPanel")->isDarkMode()) << c.how;
        EXPECT_TRUE (findAs<MotionCurvePreview> (e, "preview")->isDarkMode()) << c.how;
        EXPECT_TRUE (findAs<BufferVisualizer> (e, "visualiser")->isDarkMode()) << c.how;

        // Takes off a skin that the case selected, while the editor is still there to do it.
        if (e.currentSkin.has_value())
            e.applySkin (nullptr);

        // The editor was opened on this case's processor, so it must close before the next pass
        // replaces that processor.
        editor.reset();
    }
}
