#include "engine/EngineVoice.h"

#include <algorithm>
#include <cmath>

// Settings of the filter, flanger, drive, ring modulator, crusher and destroy crusher, derived from
// the voice's snapshot once per sub-block. Every value is clamped to the range that its parameter,
// the motion and the macros can reach before it reaches a module (a value that is not a number
// counts as the lowest of its range), so a module's cost per sample is fixed and its reads stay in
// its buffers whatever the stored values hold.

namespace
{
constexpr float kPercent = 0.01f;
constexpr double kMsToSeconds = 0.001;
constexpr double kTwoPi = juce::MathConstants<double>::twoPi;
/** A stored switch counts as on above this. */
constexpr float kOnThreshold = 0.5f;

/** "filter.cutoff" range, Hz, and the octaves the cutoff motion moves it each way at full amount. */
constexpr float kMinCutoffHz = 40.0f;
constexpr float kMaxCutoffHz = 18000.0f;
constexpr float kMaxCutoffMotionOctaves = (float) (motion::kCutoffOctavesSpan / 2.0);
/** "filter.mod" range, octaves, before the movement macro (0..2) scales it. */
constexpr float kMaxFilterModOctaves = 4.0f;
constexpr float kMaxMovement = 2.0f;
constexpr float kMaxSweepOctaves = kMaxFilterModOctaves * kMaxMovement;
/** "filter.type" choices: 0 low-pass, 1 high-pass, anything else band-pass (-1 and 2 here). */
constexpr float kLowestFilterType = -1.0f;
constexpr float kHighestFilterType = 2.0f;

/** LFO rate range of the flanger, Hz. */
constexpr double kMinFlangerRateHz = 0.02;
constexpr double kMaxFlangerRateHz = 10.0;

/** Carrier range of the ring modulator, Hz. */
constexpr double kMinRingFrequencyHz = 1.0;
constexpr double kMaxRingFrequencyHz = 4000.0;

/** The drive's tone low-pass: 800 Hz at tone 0, 4.5 octaves higher at tone 1, at most 18 kHz. */
constexpr double kToneBaseHz = 800.0;
constexpr double kToneOctaves = 4.5;
constexpr double kMaxToneHz = 18000.0;

/** "crush.bits" and "crush.rate" ranges. */
constexpr float kMinCrushBits = 2.0f;
constexpr float kMaxCrushBits = BitCrusher::kMaxBits;
constexpr float kMinCrushHold = (float) BitCrusher::kMinHold;
constexpr float kMaxCrushHold = (float) BitCrusher::kMaxHold;

/** The destroy crusher runs above this destroy factor, from 16 bits, a hold of 1 sample and the
    destroy factor as its mix, down to 3 bits and a hold of 21 samples at full destroy. */
constexpr float kDestroyStartBits = 16.0f;
constexpr float kDestroyBitsRange = 13.0f;
constexpr float kDestroyStartHold = 1.0f;
constexpr float kDestroyHoldRange = 20.0f;

/** lo..hi, with anything that is not a number taken as lo. */
float clampSetting (float value, float lo, float hi) noexcept
{
    if (! (value >= lo))
        return lo;

    return value > hi ? hi : value;
}

double clampSetting (double value, double lo, double hi) noexcept
{
    if (! (value >= lo))
        return lo;

    return value > hi ? hi : value;
}

/** Percent to 0..1 (and on to at most hi). */
float fromPercent (float percent, float hi = 1.0f) noexcept
{
    return clampSetting (percent * kPercent, 0.0f, hi);
}

bool isOn (float storedSwitch) noexcept
{
    return storedSwitch > kOnThreshold;
}
} // namespace

void EngineVoice::updateFilterSettings() noexcept
{
    if (! moduleOn[moduleFilter])
        return;

    filter.type = (int) clampSetting (snapshot[gv::filterType], kLowestFilterType, kHighestFilterType);

    // The cutoff motion moves the stored cutoff up to two octaves each way.
    const auto cutoff = clampSetting (snapshot[gv::filterCutoff], kMinCutoffHz, kMaxCutoffHz);
    const auto octaves = clampSetting (motionFactors.cutoffOctaves, -kMaxCutoffMotionOctaves, kMaxCutoffMotionOctaves);
    filter.cutoff = cutoff * std::exp2 (octaves);

    filter.resonance = fromPercent (snapshot[gv::filterResonance]);
    filter.sweep = clampSetting (movement * snapshot[gv::filterMod], -kMaxSweepOctaves, kMaxSweepOctaves);
}

void EngineVoice::updateFlangerSettings() noexcept
{
    if (! moduleOn[moduleFlanger])
        return;

    flanger.stereo = isOn (snapshot[gv::flangerStereo]);

    const auto rate = clampSetting ((double) snapshot[gv::flangerRate], kMinFlangerRateHz, kMaxFlangerRateHz);
    flanger.phaseIncrement = rate * kTwoPi / sampleRate;

    // The flanger's line is sized for the largest depth, so the sweep always stays inside it.
    const auto depthMs = clampSetting ((double) snapshot[gv::flangerDepth], Flanger::kMinDepthMs, Flanger::kMaxDepthMs);
    const auto depthFrames = depthMs * kMsToSeconds * sampleRate;
    flanger.depth = (float) depthFrames;
    flanger.centre = (float) (depthFrames + Flanger::kCentreOffsetFrames);

    flanger.feedback = fromPercent (snapshot[gv::flangerFeedback], Flanger::kMaxFeedback);
    flanger.mix = fromPercent (snapshot[gv::flangerMix]);
}

void EngineVoice::updateDriveSettings() noexcept
{
    if (! moduleOn[moduleDrive])
        return;

    const auto amount = fromPercent (snapshot[gv::driveAmount]);
    drive.preGain = DriveShaper::kMinPreGain + DriveShaper::kPreGainRange * amount * amount;
    drive.makeUpGain = DriveShaper::makeUpGainFor (amount);
    drive.mix = fromPercent (snapshot[gv::driveMix]);

    const auto tone = (double) fromPercent (snapshot[gv::driveTone]);
    const auto toneHz = std::min (kMaxToneHz, kToneBaseHz * std::exp2 (kToneOctaves * tone));
    drive.toneCoefficient = clampSetting ((float) (1.0 - std::exp (-kTwoPi * toneHz / sampleRate)), 0.0f, 1.0f);
}

void EngineVoice::updateRingModulatorSettings() noexcept
{
    if (! moduleOn[moduleRingModulator])
        return;

    const auto frequency = clampSetting ((double) snapshot[gv::ringmodFreq], kMinRingFrequencyHz, kMaxRingFrequencyHz);
    ringModulator.phaseIncrement = frequency * kTwoPi / sampleRate;
    ringModulator.mix = fromPercent (snapshot[gv::ringmodMix]);
}

void EngineVoice::updateCrushSettings() noexcept
{
    if (! moduleOn[moduleCrush])
        return;

    // The Crush Mix motion scales the mix by 0..1.
    const auto mixScale = clampSetting (motionFactors.crushMixScale, 0.0f, 1.0f);
    crusher.configure (clampSetting (snapshot[gv::crushBits], kMinCrushBits, kMaxCrushBits),
                       clampSetting (snapshot[gv::crushRate], kMinCrushHold, kMaxCrushHold),
                       fromPercent (snapshot[gv::crushMix]) * mixScale);
}

void EngineVoice::updateDestroySettings() noexcept
{
    // Whatever the module flags: the destroy macro alone decides.
    if (! (destroy > kDestroyThreshold))
        return;

    const auto d = clampSetting (destroy, 0.0f, 1.0f);
    destroyCrusher.configure (kDestroyStartBits - kDestroyBitsRange * d, kDestroyStartHold + kDestroyHoldRange * d, d);
}
