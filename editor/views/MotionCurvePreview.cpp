/*
 * Draws the motion curve by sampling motion::value at evenly spaced progress values and joining
 * the points into one path. No motion settings are kept here: a timer tick only asks for a
 * repaint, and paint reads target, shape and direction afresh from the raw parameter values, so a
 * change made elsewhere shows at the next tick. Painting runs back to front: background, curve,
 * hint, playhead. With the target Off it ends after the background and the "Motion off" text.
 */
#include "editor/views/MotionCurvePreview.h"

#include "editor/views/DisplayBay.h"
#include "engine/Motion.h"

#include <cmath>

namespace
{
constexpr float kOffFontHeight = 12.0f;
constexpr float kHintFontHeight = 11.0f;
constexpr float kCurveStrokePx = 2.0f;
/** The playhead leaves this much of the height free above and below. */
constexpr float kPlayheadInsetPx = 2.0f;
constexpr float kLargestChoice = 1.0e6f;

/** The module each motion target moves, with its switch; Off and Volume have none. */
struct TargetModule
{
    int target;
    const char* switchId;
    const char* name;
};

constexpr TargetModule kTargetModules[] = {
    { motion::targetFilterCutoff, "filter.on", "Filter" }, { motion::targetPitch, "pitch.on", "Pitch" },
    { motion::targetGateDepth, "gate.on", "Gate" },        { motion::targetCrushMix, "crush.on", "Crush" },
    { motion::targetDelayMix, "delay.on", "Delay" },
};
} // namespace

MotionCurvePreview::MotionCurvePreview (QuillmoorProcessor& p)
    : processor (p)
{
    setInterceptsMouseClicks (false, false);
    startTimerHz (kRefreshHz);
}

MotionCurvePreview::~MotionCurvePreview() = default;

void MotionCurvePreview::setDarkMode (bool shouldBeDark)
{
    if (darkMode == shouldBeDark)
        return;

    darkMode = shouldBeDark;
    repaint();
}

void MotionCurvePreview::timerCallback()
{
    repaint();
}

juce::String MotionCurvePreview::inactiveModuleHint (int target, juce::AudioProcessorValueTreeState& state)
{
    for (const auto& module : kTargetModules)
    {
        if (module.target != target)
            continue;

        const auto* switchValue = state.getRawParameterValue (module.switchId);

        // A switch parameter that the state lacks counts as on, so it gives no hint. Raw values
        // are floats, hence the threshold halfway between off (0) and on (1).
        if (switchValue == nullptr || switchValue->load() >= 0.5f)
            return {};

        return "Module " + juce::String (module.name) + " inactive: turn it on to hear the movement";
    }

    return {};
}

int MotionCurvePreview::readChoice (const char* parameterId) const
{
    const auto* value = processor.parameters.getRawParameterValue (parameterId);

    if (value == nullptr)
        return 0;

    // The choices are small whole numbers; a value beyond int range (never stored by the state)
    // must not reach the conversion.
    const auto raw = value->load();
    // NaN fails this comparison too, so NaN, infinities and huge values of either sign all give
    // -1, while 2.0 gives 2.
    return std::abs (raw) < kLargestChoice ? (int) raw : -1;
}

void MotionCurvePreview::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    DisplayBay::drawBackground (g, *this, b, darkMode);

    const int target = readChoice ("motion.target");
    const int shape = readChoice ("motion.shape");
    const int direction = readChoice ("motion.direction");

    if (target == motion::targetOff)
    {
        g.setColour (themeSilver);
        g.setFont (juce::Font (kOffFontHeight, juce::Font::plain));
        g.drawText ("Motion off", getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    // The curve box: amp high, centred in the bounds less the margin on every side.
    const auto plotW = juce::jmax (b.getWidth() - 2.0f * kMarginPx, 0.0f);
    const auto plotH = juce::jmax (b.getHeight() - 2.0f * kMarginPx, 0.0f);
    const auto amp = plotH / 2.0f;
    const auto x0 = b.getX() + kMarginPx;
    // y0 is the baseline, where a curve value of 0 lies; y grows downwards, so a value of 1 lies
    // amp above it. For a height of 112, plotH is 100, amp 50 and y0 is 6 + 25 + 50 = 81, so
    // values 0 to 1 run from y 81 up to 31.
    const auto y0 = b.getY() + kMarginPx + (plotH - amp) / 2.0f + amp;

    juce::Path curve;

    for (int i = 0; i < kCurvePoints; ++i)
    {
        // Dividing by one less than the point count puts the last point at exactly 1: i = 48 gives
        // 0.5, i = 96 gives 1.0.
        const auto t = (double) i / (double) (kCurvePoints - 1);
        const auto v = motion::value (shape, direction, t, kRandomSeed);
        const juce::Point<float> point (x0 + (float) t * plotW, y0 - amp * (float) v);

        if (i == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }

    const auto accent = themeColours().accent;
    g.setColour (accent);
    g.strokePath (curve,
                  juce::PathStrokeType (kCurveStrokePx, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    if (const auto hint = inactiveModuleHint (target, processor.parameters); hint.isNotEmpty())
    {
        auto inner = getLocalBounds().reduced ((int) kMarginPx);
        g.setFont (juce::Font (kHintFontHeight, juce::Font::bold));
        g.drawText (hint, inner.removeFromBottom (kHintHeightPx), juce::Justification::centred, true);
    }

    // Uses the curve's own mapping from progress to x, so the line stands over the curve point of
    // the same progress. Without a progress value no playhead is drawn.
    if (const auto progress = DisplayBay::soundingProgress (processor.gestureEngine))
        DisplayBay::drawPlayhead (g, x0 + plotW * *progress, b.getY() + kPlayheadInsetPx,
                                  b.getHeight() - 2.0f * kPlayheadInsetPx);
}
