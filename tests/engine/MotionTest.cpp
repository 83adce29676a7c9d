/*
 * Checks the functions that turn gesture progress into motion values, from single Random levels up
 * to the complete set of factors. Two tests cover the curve itself: one walks a table of shapes
 * and directions, the other samples the Random shape densely for two seeds. A third checks how
 * percent and movement combine into an amount, and the last sends the settings together through
 * motion::factors and compares the fields it fills. The tests share nothing but constants and a
 * read-only table, so their order does not matter.
 */
#include "engine/Motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr juce::uint32 kSeedOne = 1;
constexpr juce::uint32 kFirstVoiceSeed = 1218345140u;

// Levels of the Random shape for seed 1, worked out independently of the product code.
constexpr double kLevelSeedOne0 = 0.8303349355;
// Level 1 belongs to progress 0.125 = 1/8. The curve table expects the plain level there, because
// the curve passes through a level exactly at its own eighth of the gesture.
constexpr double kLevelSeedOne1 = 0.3722438392;
// Level 8 closes the curve at progress 1.0, so eight segments need nine levels, 0 to 8. Up-Down
// meets the same level at progress 0.5, where its fold peaks.
constexpr double kLevelSeedOne8 = 0.9795986877;
// Progress 0.3 is position 0.3 x 8 = 2.4, so the curve stands 0.4 of the way from level 2 to level
// 3. A smoothstep turns that into a weight of 3 x 0.16 - 2 x 0.064 = 0.352.
constexpr double kCurveSeedOneAt03 = 0.5541286946;
constexpr double kLevelFirstSeed0 = 0.9672693980;
constexpr double kCurveFirstSeedAt03 = 0.7795653620;

// Shape and direction are plain ints so that a row can hold numbers outside the named constants:
// shapes 9 and -1 are expected to act as Line, direction 7 as Up.
struct CurveCase
{
    int shape;
    int direction;
    // May lie outside 0..1. The rows expect a clamp: on a rising Line, -0.5 gives 0 and 1.5 gives
    // 1.
    double progress;
    // Up-Down folds the progress before shaping, and Down is 1 minus the shaped result. Accel,
    // Up-Down at 0.25 folds to 0.5 and squares to 0.25. Accel, Down at 0.5 is 1 - 0.25 = 0.75, not
    // the 0.25 that shaping a reversed progress would give.
    double expected;
};

// m for every shape and direction at telling progress values.
const CurveCase curveCases[] = {
    { motion::shapeLine, motion::directionUp, 0.0, 0.0 },
    { motion::shapeLine, motion::directionUp, 0.25, 0.25 },
    { motion::shapeLine, motion::directionUp, 1.0, 1.0 },
    { motion::shapeLine, motion::directionUp, -0.5, 0.0 },
    { motion::shapeLine, motion::directionUp, 1.5, 1.0 },
    { motion::shapeLine, motion::directionDown, 0.0, 1.0 },
    { motion::shapeLine, motion::directionDown, 0.25, 0.75 },
    { motion::shapeLine, motion::directionUpDown, 0.0, 0.0 },
    { motion::shapeLine, motion::directionUpDown, 0.25, 0.5 },
    { motion::shapeLine, motion::directionUpDown, 0.5, 1.0 },
    { motion::shapeLine, motion::directionUpDown, 0.75, 0.5 },
    { motion::shapeLine, motion::directionUpDown, 1.0, 0.0 },
    { motion::shapeLine, 7, 0.3, 0.3 },
    { 9, motion::directionUp, 0.3, 0.3 },
    { -1, motion::directionDown, 0.3, 0.7 },
    { motion::shapeAccel, motion::directionUp, 0.5, 0.25 },
    { motion::shapeAccel, motion::directionDown, 0.5, 0.75 },
    { motion::shapeAccel, motion::directionUpDown, 0.25, 0.25 },
    { motion::shapeDecel, motion::directionUp, 0.5, 0.75 },
    { motion::shapeDecel, motion::directionDown, 0.5, 0.25 },
    { motion::shapeDecel, motion::directionUpDown, 0.75, 0.75 },
    { motion::shapeSCurve, motion::directionUp, 0.25, 0.15625 },
    { motion::shapeSCurve, motion::directionUp, 0.5, 0.5 },
    { motion::shapeSCurve, motion::directionUp, 0.75, 0.84375 },
    { motion::shapeSCurve, motion::directionDown, 0.25, 0.84375 },
    { motion::shapeSCurve, motion::directionUpDown, 0.5, 1.0 },
    { motion::shapeImpulse, motion::directionUp, 0.0, 1.0 },
    { motion::shapeImpulse, motion::directionUp, 0.5, 0.0410424993 },
    { motion::shapeImpulse, motion::directionUp, 1.0, 0.0 },
    { motion::shapeImpulse, motion::directionDown, 0.0, 0.0 },
    { motion::shapeImpulse, motion::directionDown, 0.25, 1.0 - 0.2148785976 },
    { motion::shapeImpulse, motion::directionUpDown, 1.0, 1.0 },
    { motion::shapeRandom, motion::directionUp, 0.0, kLevelSeedOne0 },
    { motion::shapeRandom, motion::directionUp, 0.125, kLevelSeedOne1 },
    { motion::shapeRandom, motion::directionUp, 0.3, kCurveSeedOneAt03 },
    { motion::shapeRandom, motion::directionUp, 1.0, kLevelSeedOne8 },
    { motion::shapeRandom, motion::directionDown, 0.0, 1.0 - kLevelSeedOne0 },
    { motion::shapeRandom, motion::directionUpDown, 0.5, kLevelSeedOne8 },
};
} // namespace

TEST (Motion, CurveOfEveryShapeAndDirection)
{
    for (const auto& c : curveCases)
    {
        SCOPED_TRACE (testing::Message() << "shape " << c.shape << " direction " << c.direction << " progress "
                                         << c.progress);
        // The expected constants carry ten decimals, so their rounding costs at most 5e-11 and
        // leaves room within the tolerance.
        EXPECT_NEAR (motion::value (c.shape, c.direction, c.progress, kSeedOne), c.expected, 1.0e-9);
    }
}

TEST (Motion, RandomCurveFollowsTheSeed)
{
    EXPECT_NEAR (motion::randomLevel (0, kFirstVoiceSeed), kLevelFirstSeed0, 1.0e-9);
    EXPECT_NEAR (motion::randomCurve (0.3, kFirstVoiceSeed), kCurveFirstSeedAt03, 1.0e-9);

    std::vector<double> first, again, other;

    for (int i = 0; i <= 1000; ++i)
    {
        const auto x = i / 1000.0;
        first.push_back (motion::randomCurve (x, kSeedOne));
        again.push_back (motion::randomCurve (x, kSeedOne));
        other.push_back (motion::randomCurve (x, kFirstVoiceSeed));
    }

    // Exact equality of doubles is intended: calls for two seeds were interleaved above, so a
    // curve that kept state between calls would show up here as a difference.
    EXPECT_EQ (first, again);
    EXPECT_NE (first, other);

    double largestStep = 0.0;

    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_GE (first[i], 0.0);
        EXPECT_LE (first[i], 1.0);

        if (i > 0)
            largestStep = std::max (largestStep, std::abs (first[i] - first[i - 1]));
    }

    // Smooth between levels: over 1/1000 of the gesture no step comes near a jump between levels
    // (a smoothstep moves at most 1.5 x 8 / 1000 of the level difference per step).
    EXPECT_LT (largestStep, 0.012);
}

TEST (Motion, AmountScalesWithMovement)
{
    struct Case
    {
        // The product percent / 100 x movement is held within 0..1: 25% x 1.5 gives 0.375, 100% x
        // 2 would be 2 and stays at 1, and -10% ends at 0.
        float percent, movement;
        double expected;
    };

    const Case cases[] = {
        { 50.0f, 2.0f, 1.0 },  { 50.0f, 0.0f, 0.0 },   { 50.0f, 1.0f, 0.5 },  { 100.0f, 2.0f, 1.0 },
        { -10.0f, 1.0f, 0.0 }, { 25.0f, 1.5f, 0.375 }, { 100.0f, 0.5f, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.percent << "% x " << c.movement);
        EXPECT_NEAR (motion::amount (c.percent, c.movement), c.expected, 1.0e-12);
    }
}

TEST (Motion, TargetFactors)
{
    struct Case
    {
        // Choices arrive as floats and lose their fraction: target 2.9 still selects Pitch, as 2
        // does.
        float target, shape, direction, amountPercent, movement;
        double progress;
        motion::Factors expected;
    };

    // Leaves the curve at the default of Factors, since Off is expected to skip the curve even at
    // progress 0.7, while the amount is still worked out.
    const auto neutral = [] (double amount)
    {
        motion::Factors f;
        f.amount = amount;
        return f;
    };

    // The setter overwrites one field or none. The others keep their defaults, so a row also
    // proves that the targets it did not choose stay untouched.
    const auto with = [] (double curve, double amount, auto setter)
    {
        motion::Factors f;
        f.curve = curve;
        f.amount = amount;
        setter (f);
        return f;
    };

    const Case cases[] = {
        // Off: every scale 1, offsets 0, volume 1, whatever the amount.
        { 0.0f, 0.0f, 0.0f, 100.0f, 1.0f, 0.0, neutral (1.0) },
        { -1.0f, 3.0f, 1.0f, 100.0f, 2.0f, 0.7, neutral (1.0) },
        // Pitch, Up, Line, amount 1: -12, 0, +12.
        { 2.0f, 0.0f, 0.0f, 100.0f, 1.0f, 0.0, with (0.0, 1.0, [] (auto& f) { f.pitchSemitones = -12.0f; }) },
        { 2.0f, 0.0f, 0.0f, 100.0f, 1.0f, 0.5, with (0.5, 1.0, [] (auto& f) { f.pitchSemitones = 0.0f; }) },
        { 2.0f, 0.0f, 0.0f, 100.0f, 1.0f, 1.0, with (1.0, 1.0, [] (auto& f) { f.pitchSemitones = 12.0f; }) },
        { 2.9f, 0.0f, 0.0f, 50.0f, 1.0f, 1.0, with (1.0, 0.5, [] (auto& f) { f.pitchSemitones = 6.0f; }) },
        { 2.0f, 0.0f, 0.0f, 50.0f, 2.0f, 0.0, with (0.0, 1.0, [] (auto& f) { f.pitchSemitones = -12.0f; }) },
        // Filter cutoff: +-2 octaves at full amount.
        { 1.0f, 0.0f, 0.0f, 100.0f, 1.0f, 0.0, with (0.0, 1.0, [] (auto& f) { f.cutoffOctaves = -2.0f; }) },
        { 1.0f, 0.0f, 1.0f, 100.0f, 1.0f, 0.0, with (1.0, 1.0, [] (auto& f) { f.cutoffOctaves = 2.0f; }) },
        { 1.0f, 0.0f, 0.0f, 50.0f, 0.0f, 1.0, with (1.0, 0.0, [] (auto&) {}) },
        // Scales: (1 - amount) + amount x m for the chosen target only.
        { 3.0f, 0.0f, 0.0f, 100.0f, 1.0f, 0.25, with (0.25, 1.0, [] (auto& f) { f.gateDepthScale = 0.25f; }) },
        { 3.0f, 0.0f, 0.0f, 50.0f, 1.0f, 0.0, with (0.0, 0.5, [] (auto& f) { f.gateDepthScale = 0.5f; }) },
        { 4.0f, 0.0f, 1.0f, 100.0f, 1.0f, 0.25, with (0.75, 1.0, [] (auto& f) { f.crushMixScale = 0.75f; }) },
        { 5.0f, 0.0f, 2.0f, 50.0f, 1.0f, 0.0, with (0.0, 0.5, [] (auto& f) { f.delayMixScale = 0.5f; }) },
        { 6.0f, 0.0f, 0.0f, 100.0f, 1.0f, 0.5, with (0.5, 1.0, [] (auto& f) { f.volume = 0.5f; }) },
        { 6.0f, 1.0f, 0.0f, 100.0f, 1.0f, 0.5, with (0.25, 1.0, [] (auto& f) { f.volume = 0.25f; }) },
        { 6.0f, 0.0f, 0.0f, 50.0f, 0.0f, 0.5, with (0.5, 0.0, [] (auto&) {}) },
        // A target beyond the list moves nothing.
        { 7.0f, 0.0f, 0.0f, 100.0f, 1.0f, 0.0, with (0.0, 1.0, [] (auto&) {}) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "target " << c.target << " amount " << c.amountPercent << " movement "
                                         << c.movement << " progress " << c.progress);
        const auto f =
            motion::factors (c.target, c.shape, c.direction, c.amountPercent, c.movement, c.progress, kSeedOne);
        EXPECT_NEAR (f.curve, c.expected.curve, 1.0e-9);
        EXPECT_NEAR (f.amount, c.expected.amount, 1.0e-9);
        EXPECT_NEAR (f.cutoffOctaves, c.expected.cutoffOctaves, 1.0e-6);
        // Pitch follows 12 x (2m - 1) x amount, so m = 1 at amount 0.5 gives 6 semitones. Values
        // reach 12 here, hence a wider tolerance than for the scales.
        EXPECT_NEAR (f.pitchSemitones, c.expected.pitchSemitones, 1.0e-5);
        EXPECT_NEAR (f.gateDepthScale, c.expected.gateDepthScale, 1.0e-6);
        EXPECT_NEAR (f.crushMixScale, c.expected.crushMixScale, 1.0e-6);
        EXPECT_NEAR (f.delayMixScale, c.expected.delayMixScale, 1.0e-6);
        EXPECT_NEAR (f.volume, c.expected.volume, 1.0e-6);
    }
}
