/*
 * Pins the host-facing parameter list of the processor against a table written out by hand. One
 * test checks the count, the flat layout and the state type, and a second walks the table and
 * compares identity, type, range, default and choices row by row. The remaining two look closer at
 * skewed ranges and at the integer gate pattern. Each test builds its own processor, so a value
 * changed in one cannot reach another. Adding, moving or renaming a parameter therefore needs a
 * matching edit of the table.
 */
#include "engine/Parameters.h"
#include "engine/QuillmoorProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Tells the four JUCE parameter classes apart. The range alone cannot do that: a switch and a
// two-item choice both run 0..1 in steps of 1.
enum class Kind
{
    toggle,
    choice,
    integer,
    real
};

/** One host parameter as the product promises it: position, identity, range and default. Choice
    lists are written with '|' between the items. */
struct ParameterRow
{
    // Repeats the row's own position, so that a row inserted or removed in the middle is reported
    // at the first place where the numbering slips.
    int index;
    const char* id;
    const char* name;
    Kind kind;
    // In the parameter's own unit, not normalised. A skew of 1 is linear; below 1, a larger part
    // of the control's travel goes to the low values, as for frequencies.
    float start, end, interval, skew;
    // Also in the plain unit. For a choice it is the item index: Gesture Length 7 is "Hold", the
    // last of eight items.
    float defaultValue;
    const char* label;
    const char* choices;
};

// Short names for the table's kind column; they must stay in step with the enum, since hasKind
// picks the expected class from them.
constexpr auto S = Kind::toggle;
constexpr auto C = Kind::choice;
constexpr auto I = Kind::integer;
constexpr auto F = Kind::real;

// Switches run 0..1 in steps of 1, choices 0..(items - 1) in steps of 1.
const ParameterRow kRows[] = {
    { 0, "global.enabled", "On/Off", S, 0, 1, 1, 1, 1, "", "" },
    { 1, "global.dryWet", "Dry/Wet", F, 0, 100, 0.1f, 1, 100, "%", "" },
    { 2, "global.outputGain", "Output", F, -24, 6, 0.1f, 1, 0, "dB", "" },
    { 3, "global.triggerMode", "Trigger Mode", C, 0, 1, 1, 1, 0, "", "MIDI|Auto" },
    { 4, "global.gestureLength", "Gesture Length", C, 0, 7, 1, 1, 7, "", "1/16|1/8|1/4|1/2|1 Bar|2 Bars|4 Bars|Hold" },
    { 5, "global.quantize", "Quantize", C, 0, 6, 1, 1, 2, "", "Off|1/32|1/16|1/8|1/4|1/2|1 Bar" },
    { 6, "global.latch", "Latch", S, 0, 1, 1, 1, 0, "", "" },
    { 7, "global.limiter", "Limiter", S, 0, 1, 1, 1, 1, "", "" },
    { 8, "stutter.trigger", "Gesture Trigger", S, 0, 1, 1, 1, 0, "", "" },
    { 9, "macro.repeat", "Repeat", F, 0, 100, 0.1f, 1, 50, "%", "" },
    { 10, "macro.repeatDiv", "Repeat Div", S, 0, 1, 1, 1, 1, "", "" },
    { 11, "macro.movement", "Movement", F, 0, 100, 0.1f, 1, 50, "%", "" },
    { 12, "macro.space", "Space", F, 0, 100, 0.1f, 1, 50, "%", "" },
    { 13, "macro.destroy", "Destroy", F, 0, 100, 0.1f, 1, 0, "%", "" },
    { 14, "stutter.on", "Stutter On", S, 0, 1, 1, 1, 1, "", "" },
    { 15, "stutter.division", "Stutter Division", C, 0, 6, 1, 1, 3, "", "1/1|1/2|1/4|1/8|1/16|1/32|1/64" },
    { 16, "stutter.divisionType", "Stutter Div Type", C, 0, 2, 1, 1, 0, "", "Straight|Dotted|Triplet" },
    { 17, "stutter.smoothing", "Stutter Smoothing", F, 1, 50, 0.1f, 1, 8, "ms", "" },
    { 18, "stutter.reverse", "Stutter Reverse", S, 0, 1, 1, 1, 0, "", "" },
    { 19, "gate.on", "Gate On", S, 0, 1, 1, 1, 0, "", "" },
    { 20, "gate.division", "Gate Division", C, 0, 6, 1, 1, 4, "", "1/1|1/2|1/4|1/8|1/16|1/32|1/64" },
    { 21, "gate.depth", "Gate Depth", F, 0, 100, 0.1f, 1, 100, "%", "" },
    { 22, "gate.attack", "Gate Attack", F, 0.1f, 50, 0.1f, 1, 2, "ms", "" },
    { 23, "gate.release", "Gate Release", F, 1, 200, 0.1f, 1, 30, "ms", "" },
    { 24, "gate.pattern", "Gate Pattern", I, 0, 255, 1, 1, 85, "", "" },
    { 25, "filter.on", "Filter On", S, 0, 1, 1, 1, 0, "", "" },
    { 26, "filter.type", "Filter Type", C, 0, 2, 1, 1, 0, "", "Low-pass|High-pass|Band-pass" },
    { 27, "filter.cutoff", "Filter Cutoff", F, 40, 18000, 1, 0.3f, 1200, "Hz", "" },
    { 28, "filter.resonance", "Filter Resonance", F, 0, 100, 0.1f, 1, 30, "%", "" },
    { 29, "filter.mod", "Filter Mod", F, -4, 4, 0.1f, 1, 2, "oct", "" },
    { 30, "pitch.on", "Pitch On", S, 0, 1, 1, 1, 0, "", "" },
    { 31, "pitch.semitones", "Pitch", F, -24, 24, 0.01f, 1, -12, "st", "" },
    { 32, "pitch.glide", "Pitch Glide", F, 0, 500, 0.1f, 1, 80, "ms", "" },
    { 33, "delay.on", "Delay On", S, 0, 1, 1, 1, 0, "", "" },
    { 34, "delay.division", "Delay Division", C, 0, 6, 1, 1, 3, "", "1/1|1/2|1/4|1/8|1/16|1/32|1/64" },
    { 35, "delay.feedback", "Delay Feedback", F, 0, 100, 0.1f, 1, 40, "%", "" },
    { 36, "delay.filterFreq", "Delay Filter", F, 200, 18000, 1, 0.3f, 4000, "Hz", "" },
    { 37, "delay.mix", "Delay Mix", F, 0, 100, 0.1f, 1, 35, "%", "" },
    { 38, "delay.pingpong", "Ping-Pong", S, 0, 1, 1, 1, 1, "", "" },
    { 39, "crush.on", "Crush On", S, 0, 1, 1, 1, 0, "", "" },
    { 40, "crush.bits", "Crush Bits", F, 2, 16, 0.1f, 1, 8, "", "" },
    { 41, "crush.rate", "Crush Rate", F, 1, 50, 1, 1, 4, "x", "" },
    { 42, "crush.mix", "Crush Mix", F, 0, 100, 0.1f, 1, 100, "%", "" },
    { 43, "tape.on", "Tape Stop On", S, 0, 1, 1, 1, 0, "", "" },
    { 44, "tape.curve", "Tape Curve", F, 0, 100, 0.1f, 1, 50, "%", "" },
    { 45, "reverb.on", "Reverb On", S, 0, 1, 1, 1, 0, "", "" },
    { 46, "reverb.size", "Reverb Size", F, 0, 100, 0.1f, 1, 50, "%", "" },
    { 47, "reverb.damp", "Reverb Damp", F, 0, 100, 0.1f, 1, 50, "%", "" },
    { 48, "reverb.mix", "Reverb Mix", F, 0, 100, 0.1f, 1, 30, "%", "" },
    { 49, "divide.on", "Divide On", S, 0, 1, 1, 1, 0, "", "" },
    { 50, "divide.factor", "Divide Factor", C, 0, 2, 1, 1, 0, "", "/2|/3|x2" },
    { 51, "divide.bars", "Divide Bars", C, 0, 2, 1, 1, 0, "", "1 Bar|2 Bars|4 Bars" },
    { 52, "divide.smoothing", "Divide Smoothing", F, 1, 80, 0.1f, 1, 15, "ms", "" },
    { 53, "flanger.on", "Flanger On", S, 0, 1, 1, 1, 0, "", "" },
    { 54, "flanger.rate", "Flanger Rate", F, 0.02f, 10, 0.01f, 0.4f, 0.25f, "Hz", "" },
    { 55, "flanger.depth", "Flanger Depth", F, 0.5f, 15, 0.1f, 1, 6, "ms", "" },
    { 56, "flanger.feedback", "Flanger Feedback", F, 0, 100, 0.1f, 1, 30, "%", "" },
    { 57, "flanger.mix", "Flanger Mix", F, 0, 100, 0.1f, 1, 50, "%", "" },
    { 58, "flanger.stereo", "Flanger Stereo", S, 0, 1, 1, 1, 1, "", "" },
    { 59, "drive.on", "Drive On", S, 0, 1, 1, 1, 0, "", "" },
    { 60, "drive.amount", "Drive Amount", F, 0, 100, 0.1f, 1, 35, "%", "" },
    { 61, "drive.tone", "Drive Tone", F, 0, 100, 0.1f, 1, 50, "%", "" },
    { 62, "drive.mix", "Drive Mix", F, 0, 100, 0.1f, 1, 100, "%", "" },
    { 63, "ringmod.on", "Ring Mod On", S, 0, 1, 1, 1, 0, "", "" },
    { 64, "ringmod.freq", "Ring Mod Freq", F, 1, 4000, 0.1f, 0.3f, 220, "Hz", "" },
    { 65, "ringmod.mix", "Ring Mod Mix", F, 0, 100, 0.1f, 1, 60, "%", "" },
    { 66, "motion.target", "Motion Target", C, 0, 6, 1, 1, 0, "",
      "Off|Filter Cutoff|Pitch|Gate Depth|Crush Mix|Delay Mix|Volume" },
    { 67, "motion.shape", "Motion Shape", C, 0, 5, 1, 1, 0, "", "Line|Accel|Decel|S-Curve|Impulse|Random" },
    { 68, "motion.direction", "Motion Direction", C, 0, 2, 1, 1, 0, "", "Up|Down|Up-Down" },
    { 69, "motion.amount", "Motion Amount", F, 0, 100, 0.1f, 1, 50, "%", "" },
    { 70, "clock.bpm", "Clock BPM", F, 40, 240, 0.01f, 1, 120, "BPM", "" },
    { 71, "link.enabled", "Ableton Link", S, 0, 1, 1, 1, 0, "", "" },
};

// Decides by dynamic_cast, so the actual class counts and a null parameter yields false. The casts
// name sibling classes, so one parameter cannot satisfy two kinds.
bool hasKind (juce::AudioProcessorParameter* parameter, Kind kind)
{
    switch (kind)
    {
        case Kind::toggle:
            return dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr;
        case Kind::choice:
            return dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr;
        case Kind::integer:
            return dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr;
        case Kind::real:
            return dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr;
    }

    // Reached just for a value outside the enum, as the four cases above return.
    return false;
}
} // namespace

TEST (Parameters, ProcessorExposesAllParametersInOrder)
{
    QuillmoorProcessor processor;
    const auto& list = processor.getParameters();
    // Fatal on purpose: with a wrong or zero count, the first and last entries read below would be
    // meaningless or null.
    ASSERT_EQ (list.size(), kNumParameters);
    // First and last names together catch a list that has the right length but is shifted or
    // reversed.
    EXPECT_EQ (list.getFirst()->getName (64), "On/Off");
    EXPECT_EQ (list.getLast()->getName (64), "Ableton Link");
    // Asks for direct subgroups without recursion. An empty answer means that the parameters hang
    // straight from the root, with no group between.
    EXPECT_TRUE (processor.getParameterTree().getSubgroups (false).isEmpty());
    // The type name is spelled out here rather than taken from a shared constant, so renaming the
    // state tree in the engine makes this fail.
    EXPECT_EQ (processor.parameters.state.getType().toString(), "ZembraState");
}

TEST (Parameters, EveryParameterMatchesItsRow)
{
    // Guards the loop below, which runs to kNumParameters and would read past the table if it were
    // shorter.
    ASSERT_EQ ((int) std::size (kRows), kNumParameters);

    QuillmoorProcessor processor;
    const auto& list = processor.getParameters();
    ASSERT_EQ (list.size(), kNumParameters);

    for (int row = 0; row < kNumParameters; ++row)
    {
        const auto& expected = kRows[row];
        SCOPED_TRACE (expected.id);
        // Stops at the first misplaced row, because a single missing row would otherwise make the
        // later ones fail as well and bury the cause.
        ASSERT_EQ (expected.index, row) << "the table must list the parameters in index order";

        auto* parameter = list[expected.index];
        // The list holds plain base pointers. ID and range live in derived classes, so both views
        // are obtained by cast and must be non-null before use.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        auto* rangedParameter = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (withId, nullptr);
        ASSERT_NE (rangedParameter, nullptr);

        EXPECT_EQ (withId->getParameterID(), expected.id);
        // The version hint is part of a JUCE parameter's identity next to its ID, and Audio Unit
        // hosts get their parameter order from it.
        EXPECT_EQ (withId->getVersionHint(), 1);
        // The argument is a maximum length. 100 exceeds the longest name in the table, so no name
        // is cut before the comparison.
        EXPECT_EQ (parameter->getName (100), expected.name);
        EXPECT_TRUE (hasKind (parameter, expected.kind));
        EXPECT_EQ (parameter->getLabel(), expected.label);

        const auto& range = rangedParameter->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, expected.start);
        EXPECT_FLOAT_EQ (range.end, expected.end);
        EXPECT_FLOAT_EQ (range.interval, expected.interval);
        EXPECT_FLOAT_EQ (range.skew, expected.skew);
        // A symmetric skew would bend the range around its centre, and the same skew number would
        // then map to different values.
        EXPECT_FALSE (range.symmetricSkew);

        // Both the value after construction and the default a host resets to.
        const auto tolerance = 1.0e-4f * (expected.end - expected.start);
        // The parameter stores a normalised value, so it is converted back to its unit first. The
        // tolerance grows with the span: 0.01 for a 0..100 range, about 1.8 Hz for the cutoff's
        // 17960 Hz.
        EXPECT_NEAR (rangedParameter->convertFrom0to1 (parameter->getValue()), expected.defaultValue, tolerance);
        EXPECT_NEAR (rangedParameter->convertFrom0to1 (parameter->getDefaultValue()), expected.defaultValue, tolerance);

        // Cuts the row's list at '|', so "/2|/3|x2" becomes three items, matching a range end of
        // 2.
        const auto expectedChoices = juce::StringArray::fromTokens (expected.choices, "|", "");
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        {
            // Compares text and order. Order matters because the parameter's value is an index:
            // two swapped items would change what a stored value selects.
            EXPECT_EQ (choice->choices, expectedChoices);
        }
        else
        {
            EXPECT_TRUE (expectedChoices.isEmpty()) << "choices listed for a parameter that has none";
        }

        // The framework's default attributes.
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_FALSE (parameter->isOrientationInverted());
        EXPECT_EQ (parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
    }
}

// Checks the four ranges whose skew is not 1, in both directions of the conversion.
TEST (Parameters, SkewedRangesPlaceTheirMidpoint)
{
    struct Case
    {
        const char* id;
        float midpoint; // value at normalised 0.5 before snapping
        float tolerance;
        float snappedMidpoint; // the same after snapping to the interval
    };

    // The midpoint is start + span x 0.5 ^ (1 / skew). For the cutoff, 0.5 ^ (1 / 0.3) is about
    // 0.0992, and 40 + 17960 x 0.0992 gives about 1822 Hz. The ring modulator lands near 397.75
    // and snaps in steps of 0.1 to 397.8.
    const Case cases[] = {
        { "filter.cutoff", 1822.0f, 0.5f, 1822.0f },
        { "delay.filterFreq", 1966.0f, 0.5f, 1966.0f },
        { "ringmod.freq", 398.0f, 0.5f, 397.8f },
        { "flanger.rate", 1.78f, 0.005f, 1.78f },
    };

    QuillmoorProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* parameter = processor.parameters.getParameter (c.id);
        ASSERT_NE (parameter, nullptr);
        const auto& range = parameter->getNormalisableRange();

        // The range converts without snapping, while the parameter's own conversion on the next
        // line also rounds to the interval, hence two expected columns.
        EXPECT_NEAR (range.convertFrom0to1 (0.5f), c.midpoint, c.tolerance);
        EXPECT_NEAR (parameter->convertFrom0to1 (0.5f), c.snappedMidpoint, 1.0e-4f * c.snappedMidpoint);

        // normalised = ((value - start) / (end - start)) ^ skew
        const auto value = 0.5f * (range.start + range.end);
        // The value is the arithmetic centre, so the bracket is 0.5 and the result depends on the
        // skew alone: 0.5 ^ 0.3 is about 0.81, well above the middle of the control.
        const auto expected = std::pow ((value - range.start) / (range.end - range.start), range.skew);
        EXPECT_NEAR (range.convertTo0to1 (value), expected, 1.0e-6f);
    }
}

TEST (Parameters, GatePatternHoldsOnlyEightBits)
{
    QuillmoorProcessor processor;
    auto* pattern = dynamic_cast<juce::AudioParameterInt*> (processor.parameters.getParameter ("gate.pattern"));
    ASSERT_NE (pattern, nullptr);

    // 85 is binary 01010101: every other one of the eight bits is set.
    EXPECT_EQ (pattern->get(), 85);
    EXPECT_EQ (pattern->getRange(), juce::Range<int> (0, 255));
    // The cast to the base class is needed because AudioParameterInt keeps its override private.
    // Both ends count, so 0..255 makes 256 steps.
    EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (pattern)->getNumSteps(), 256);

    struct Case
    {
        int assigned;
        int stored;
    };

    // Out-of-range numbers are clamped, not wrapped to eight bits: 256 becomes 255 where a wrap
    // would give 0, and -1 becomes 0 where a wrap would give 255.
    const Case cases[] = { { 0, 0 }, { 255, 255 }, { 170, 170 }, { 256, 255 }, { 1000, 255 }, { -1, 0 } };

    for (const auto& c : cases)
    {
        *pattern = c.assigned;
        EXPECT_EQ (pattern->get(), c.stored) << "assigned " << c.assigned;
    }

    // This is the path a host takes, with normalised values, in contrast to the plain integers
    // assigned above.
    pattern->setValueNotifyingHost (1.0f);
    EXPECT_EQ (pattern->get(), 255);
    pattern->setValueNotifyingHost (0.0f);
    EXPECT_EQ (pattern->get(), 0);
}
