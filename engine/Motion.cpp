/*
 * Turns a gesture's progress into one curve value and applies it as an offset or a scale to a
 * single voice setting. Control enters at factors, which limits the amount, decodes the stored
 * choices and asks value for the curve; value applies the direction around shapeValue, which
 * passes Random on to randomCurve. No state is kept between calls, so equal arguments, seed
 * included, give equal results.
 */
#include "engine/Motion.h"

#include <algorithm>
#include <cmath>

namespace motion
{
namespace
{
constexpr double kPercent = 0.01;
constexpr double kImpulseDecay = 5.0;

// Constants of the integer hash behind the Random shape's levels.
constexpr juce::uint32 kHashMultiplier = 2654435761u;
constexpr juce::uint32 kHashMix = 1274126177u;
constexpr int kHashShiftFirst = 13;
constexpr int kHashShiftSecond = 16;
constexpr juce::uint32 kLevelMask = 65535u;

double smoothStep (double t) noexcept
{
    return t * t * (3.0 - 2.0 * t);
}

// The range test is negated so that NaN takes the -1 path too. That -1 counts as off for a target,
// as a line for a shape and as up for a direction.
int truncateChoice (float storedChoice) noexcept
{
    // The choices are small whole numbers; anything outside int range is meaningless anyway.
    if (! (std::abs (storedChoice) < 1.0e6f))
        return -1;

    return (int) storedChoice;
}
} // namespace

double amount (float amountPercent, float movement) noexcept
{
    const auto scaled = (double) amountPercent * kPercent * (double) movement;
    return scaled >= 0.0 ? std::min (scaled, 1.0) : 0.0; // NaN reads as no motion
}

double randomLevel (juce::uint32 n, juce::uint32 seed) noexcept
{
    auto h = (juce::uint32) (n * kHashMultiplier) ^ seed;
    h ^= h >> kHashShiftFirst;
    h = (juce::uint32) (h * kHashMix);
    h ^= h >> kHashShiftSecond;
    return (double) (h & kLevelMask) / (double) kLevelMask;
}

double randomCurve (double x, juce::uint32 seed) noexcept
{
    // At x = 0.3, u is 2.4, so levels 2 and 3 are blended with t = 0.352. At x = 1 the pair is 8
    // and 9, but level 9 then has weight 0.
    const auto u = std::clamp (x, 0.0, 1.0) * kRandomSegments;
    const auto i = (juce::uint32) u;
    const auto t = smoothStep (u - (double) i);
    return randomLevel (i, seed) * (1.0 - t) + randomLevel (i + 1, seed) * t;
}

double shapeValue (int shape, double x, juce::uint32 seed) noexcept
{
    switch (shape)
    {
        case shapeAccel:
            return x * x;
        case shapeDecel:
            return 1.0 - (1.0 - x) * (1.0 - x);
        case shapeSCurve:
            return smoothStep (x);
        case shapeImpulse:
            return std::exp (-kImpulseDecay * x) * (1.0 - x);
        case shapeRandom:
            return randomCurve (x, seed);
        case shapeLine:
        default:
            return x;
    }
}

double value (int shape, int direction, double progress, juce::uint32 seed) noexcept
{
    const auto p = std::clamp (progress, 0.0, 1.0);
    // Up-down folds the progress before shaping: 0.25 gives 0.5, 0.5 gives 1 and 1 is back at 0,
    // so the second half retraces the first.
    const auto x = direction == directionUpDown ? 1.0 - std::abs (2.0 * p - 1.0) : p;
    const auto s = shapeValue (shape, x, seed);
    // Down flips the result, not the time: Accel halfway through gives 0.75.
    return direction == directionDown ? 1.0 - s : s;
}

Factors factors (float target, float shape, float direction, float amountPercent, float movement, double progress,
                 juce::uint32 seed) noexcept
{
    Factors result;
    result.amount = amount (amountPercent, movement);

    const auto chosen = truncateChoice (target);

    if (chosen <= targetOff)
        return result;

    result.curve = value (truncateChoice (shape), truncateChoice (direction), progress, seed);

    const auto a = result.amount;
    const auto m = result.curve;
    // A zero amount leaves 1 and a full amount follows the curve; a = 0.5 with m = 0 halves the
    // setting.
    const auto scale = (float) ((1.0 - a) + a * m);

    switch (chosen)
    {
        case targetFilterCutoff:
            result.cutoffOctaves = (float) ((m - kNeutralValue) * kCutoffOctavesSpan * a);
            break;
        case targetPitch:
            result.pitchSemitones = (float) ((m - kNeutralValue) * kPitchSemitonesSpan * a);
            break;
        case targetGateDepth:
            result.gateDepthScale = scale;
            break;
        case targetCrushMix:
            result.crushMixScale = scale;
            break;
        case targetDelayMix:
            result.delayMixScale = scale;
            break;
        case targetVolume:
            result.volume = scale;
            break;
        default:
            break;
    }

    return result;
}
} // namespace motion
