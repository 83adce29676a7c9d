/*
 * Converts tempo, sample rate and song position into whole sample counts for scheduling. The
 * update methods keep the previous value when a tempo, rate or time-signature number is not above
 * zero, which keeps later divisions meaningful. Note lengths and grid distances are worked out in
 * beats, scaled by samplesPerBeat, then rounded and bounded by toSampleCount.
 */
#include "engine/TransportState.h"

#include <cmath>

namespace
{
/** Rounds a non-negative sample count to the nearest sample, within 0..kMaxSamples. */
int toSampleCount (double samples) noexcept
{
    if (! (samples > 0.0)) // also catches NaN
        return 0;

    const auto rounded = samples + 0.5;
    // The bound is tested before the cast because converting a double beyond int's range is
    // undefined; infinity therefore also yields kMaxSamples.
    return rounded >= (double) TransportState::kMaxSamples ? TransportState::kMaxSamples : (int) rounded;
}
} // namespace

void TransportState::setSampleRate (double newSampleRate) noexcept
{
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;
}

void TransportState::setBpm (double newBpm) noexcept
{
    if (newBpm > 0.0)
        bpm = newBpm;
}

void TransportState::updateFromHost (double newBpm, double ppq, bool playing, int numerator, int denominator) noexcept
{
    if (newBpm > 0.0)
        bpm = newBpm;

    ppqPosition = ppq;
    isPlaying = playing;

    if (numerator > 0)
        timeSigNumerator = numerator;

    if (denominator > 0)
        timeSigDenominator = denominator;
}

void TransportState::advanceInternalClock (int numSamples) noexcept
{
    isPlaying = true;

    const auto perBeat = samplesPerBeat();

    if (numSamples > 0 && perBeat > 0.0)
        ppqPosition += numSamples / perBeat;
}

double TransportState::beatsPerBar() const noexcept
{
    return timeSigNumerator * 4.0 / timeSigDenominator;
}

double TransportState::samplesPerBeat() const noexcept
{
    return 60.0 / bpm * sampleRate;
}

int TransportState::samplesOfDivision (int denominator, int type) const noexcept
{
    if (denominator <= 0)
        return 0;

    // A dotted eighth at 120 BPM and 48 kHz is 4 / 8 * 1.5 = 0.75 beats of 24000 samples, so
    // 18000.
    auto beats = 4.0 / denominator;

    if (type == 1)
        beats *= 1.5;
    else if (type == 2)
        beats *= 2.0 / 3.0;

    return toSampleCount (samplesPerBeat() * beats);
}

int TransportState::samplesToNextGrid (double gridBeats) const noexcept
{
    if (! isPlaying || ! (gridBeats > 0.0))
        return 0;

    const auto line = std::ceil (ppqPosition / gridBeats - kGridTolerance) * gridBeats;
    const auto distance = line > ppqPosition ? line - ppqPosition : 0.0;
    return toSampleCount (samplesPerBeat() * distance);
}
