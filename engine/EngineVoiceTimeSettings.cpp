#include "engine/EngineVoice.h"

#include <algorithm>
#include <cmath>

// Settings of the divide player, tape stop, gate and pitch shifter, derived from the voice's
// snapshot once per sub-block. Every value is clamped to the range its parameter and the motion
// can reach before it is handed on, and a value that is not a number takes the neutral end, so
// a damaged gesture can neither slow a module down nor make it read outside its lines.

namespace
{
constexpr double kPercent = 0.01;
constexpr double kMsToSeconds = 0.001;

/** The tape stop's speed curve exponent spans 1..4 over "tape.curve" 0..100. */
constexpr double kTapeExponentRange = TapeStop::kMaxExponent - TapeStop::kMinExponent;

/** Longest smoothing times the gate and glide parameters allow, in ms. */
constexpr float kMaxGateAttackMs = 50.0f;
constexpr float kMaxGateReleaseMs = 200.0f;
constexpr float kMaxGlideMs = 500.0f;

/** "pitch.semitones" spans +-24; the motion adds at most +-12 on top. */
constexpr float kMaxPitchSemitones = 24.0f;
constexpr float kMaxMotionSemitones = (float) (motion::kPitchSemitonesSpan / 2.0);

/** Stored patterns are 0..255; anything far outside is cut down before truncation. */
constexpr float kPatternLimit = 65536.0f;

/** Clamps to lo..hi; a value that is not a number becomes fallback. */
template <typename T>
T clampOr (T value, T lo, T hi, T fallback) noexcept
{
    if (std::isnan (value))
        return fallback;

    return std::clamp (value, lo, hi);
}

/** Percent to 0..1; not a number counts as 0. */
double unitFromPercent (double percent) noexcept
{
    return clampOr (percent * kPercent, 0.0, 1.0, 0.0);
}

/** One-pole coefficient for a time constant of ms milliseconds (0..maxMs): 1 - e^(-1/t) for t
    samples, 1 when t <= 1 or the time is not a number. */
float smoothingCoefficient (float ms, float maxMs, double sampleRate) noexcept
{
    const auto t = (double) clampOr (ms, 0.0f, maxMs, 0.0f) * kMsToSeconds * sampleRate;
    return t > 1.0 ? (float) (1.0 - std::exp (-1.0 / t)) : 1.0f;
}
} // namespace

void EngineVoice::updateDivideSettings() noexcept
{
    if (! moduleOn[moduleDivide])
        return;

    // The player ignores this while it holds no capture.
    dividePlayer.setSmoothing (snapshot[gv::divideSmoothing]);
}

void EngineVoice::updateTapeSettings() noexcept
{
    if (! moduleOn[moduleTapeStop])
        return;

    tapeStop.exponent =
        TapeStop::kMinExponent + kTapeExponentRange * unitFromPercent ((double) snapshot[gv::tapeCurve]);
}

void EngineVoice::updateGateSettings() noexcept
{
    if (! moduleOn[moduleGate])
        return;

    gate.step = std::max (1, gateStep);
    gate.pattern =
        (int) clampOr (snapshot[gv::gatePattern], -kPatternLimit, kPatternLimit, 0.0f) & StepGate::kPatternMask;

    // The Gate Depth motion scales the depth: with a full amount the gate opens fully where the
    // curve is 0.
    const auto depth = (double) snapshot[gv::gateDepth] * (double) motionFactors.gateDepthScale;
    gate.floorLevel = (float) (1.0 - unitFromPercent (depth));

    const auto rate = gate.getSampleRate();
    gate.attackCoefficient = smoothingCoefficient (snapshot[gv::gateAttack], kMaxGateAttackMs, rate);
    gate.releaseCoefficient = smoothingCoefficient (snapshot[gv::gateRelease], kMaxGateReleaseMs, rate);
}

void EngineVoice::updatePitchSettings() noexcept
{
    if (! moduleOn[modulePitch])
        return;

    // The Pitch motion adds its offset to the set transposition.
    const auto semitones = clampOr (snapshot[gv::pitchSemitones], -kMaxPitchSemitones, kMaxPitchSemitones, 0.0f) +
                           clampOr (motionFactors.pitchSemitones, -kMaxMotionSemitones, kMaxMotionSemitones, 0.0f);
    pitchShifter.targetRatio = PitchShifter::ratioOfSemitones ((double) semitones);
    pitchShifter.glideCoefficient = (double) smoothingCoefficient (snapshot[gv::pitchGlide], kMaxGlideMs, sampleRate);
}
