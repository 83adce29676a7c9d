#pragma once

#include <juce_core/juce_core.h>

/** The motion modulation of a gesture: a value that moves along a curve over the gesture's length
    and drives one target (filter cutoff, pitch, gate depth, crush mix, delay mix or volume), with
    its amount scaled by the movement macro.

    Pure functions of their arguments, safe on any thread; the voice calls them once per sub-block
    and the editor's curve preview draws the same curve. */
namespace motion
{
/** "motion.target" choices. */
enum Target : int
{
    targetOff = 0,
    targetFilterCutoff,
    targetPitch,
    targetGateDepth,
    targetCrushMix,
    targetDelayMix,
    targetVolume
};

/** "motion.shape" choices; any value outside them draws a line. */
enum Shape : int
{
    shapeLine = 0,
    shapeAccel,
    shapeDecel,
    shapeSCurve,
    shapeImpulse,
    shapeRandom
};

/** "motion.direction" choices; any value other than down and upDown runs up. */
enum Direction : int
{
    directionUp = 0,
    directionDown,
    directionUpDown
};

/** Segments of the Random shape's value noise over the gesture (9 random levels). */
inline constexpr int kRandomSegments = 8;
/** Value of the curve when no target is chosen (the neutral middle). */
inline constexpr double kNeutralValue = 0.5;
/** Cutoff offset at full amount and the curve at either end: +-2 octaves. */
inline constexpr double kCutoffOctavesSpan = 4.0;
/** Pitch offset at full amount and the curve at either end: +-12 semitones. */
inline constexpr double kPitchSemitonesSpan = 24.0;

/** Motion amount 0..1 from "motion.amount" (percent) times the movement macro factor (0..2). */
double amount (float amountPercent, float movement) noexcept;

/** Level n (0..1) of the Random shape's noise for a seed. */
double randomLevel (juce::uint32 n, juce::uint32 seed) noexcept;

/** The Random shape at x (0..1): smooth value noise between 9 random levels. */
double randomCurve (double x, juce::uint32 seed) noexcept;

/** A shape's curve at x (0..1), before the direction is applied. */
double shapeValue (int shape, double x, juce::uint32 seed) noexcept;

/** The motion value m (0..1) at a progress (clamped to 0..1) for a shape and a direction. */
double value (int shape, int direction, double progress, juce::uint32 seed) noexcept;

/** What the motion does to the voice's settings at one progress. */
struct Factors
{
    double curve = kNeutralValue; ///< the motion value m, 0..1 (0.5 with no target)
    double amount = 0.0;          ///< 0..1
    float cutoffOctaves = 0.0f;   ///< added to the filter cutoff, in octaves
    float pitchSemitones = 0.0f;  ///< added to the pitch, in semitones
    float gateDepthScale = 1.0f;  ///< multiplies the gate depth
    float crushMixScale = 1.0f;   ///< multiplies the crush mix
    float delayMixScale = 1.0f;   ///< multiplies the delay mix
    float volume = 1.0f;          ///< the voice's output gain
};

/** The target factors from the gesture's motion values (target, shape and direction as stored
    floats, truncated here; amount in percent), the movement factor (0..2), the progress (0..1)
    and the Random shape's seed. */
Factors factors (float target, float shape, float direction, float amountPercent, float movement, double progress,
                 juce::uint32 seed) noexcept;
} // namespace motion
