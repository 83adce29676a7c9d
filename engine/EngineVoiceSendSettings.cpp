#include "engine/EngineVoice.h"

#include <algorithm>
#include <cmath>

// Settings of the delay and reverb sends, derived from the voice's snapshot once per sub-block.
// Both mixes are scaled by the Space macro (0..2) and then clamped, so Space 2 can double a mix up
// to full level.

namespace
{
constexpr float kPercent = 0.01f;
/** A stored switch counts as on above this. */
constexpr float kOnThreshold = 0.5f;
constexpr double kTwoPi = juce::MathConstants<double>::twoPi;

/** Clamps to lo..hi, NaN to lo, so that no stored value that is not a number reaches a send. */
float clampSetting (float value, float lo, float hi) noexcept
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
} // namespace

void EngineVoice::updateDelaySettings() noexcept
{
    if (! moduleOn[moduleDelay])
        return;

    delay.delay = std::clamp (delaySamples, 1, std::max (1, delay.getLineLength() - 1));
    delay.feedback = fromPercent (snapshot[gv::delayFeedback], PingPongDelay::kMaxFeedback);

    // One-pole low-pass at "delay.filterFreq" Hz in the feedback path.
    const auto cutoff = (double) snapshot[gv::delayFilterFreq];
    delay.lowPassCoefficient = clampSetting ((float) (1.0 - std::exp (-kTwoPi * cutoff / sampleRate)), 0.0f, 1.0f);

    delay.mix = clampSetting (snapshot[gv::delayMix] * kPercent * motionFactors.delayMixScale * space, 0.0f, 1.0f);
    delay.pingPong = snapshot[gv::delayPingpong] > kOnThreshold;
}

void EngineVoice::updateReverbSettings() noexcept
{
    if (! moduleOn[moduleReverb])
        return;

    reverb.reverb.setParameters (
        ReverbSend::sendParameters (fromPercent (snapshot[gv::reverbSize]), fromPercent (snapshot[gv::reverbDamp])));

    reverb.sendLevel = clampSetting (snapshot[gv::reverbMix] * kPercent * space, 0.0f, 1.0f);
}
