/*
 * Derives tempo and position from MIDI clock by counting samples between ticks. advance
 * accumulates the elapsed samples, onClock turns them into an interval and resets the count, and
 * getPositionBeats adds the time since the last tick to the last counted position. Elapsed time
 * must therefore be advanced before each message is handled.
 */
#include "engine/MidiClockFollower.h"

void MidiClockFollower::prepare (double newSampleRate) noexcept
{
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    bpm = 120.0;
    valid = running = haveTick = false;
    tickCount = 0;
    positionBeats = 0.0;
    samplesSinceTick = 0.0;
    intervalCount = intervalWrite = 0;
}

double MidiClockFollower::advance (int samples) noexcept
{
    if (samples > 0)
        samplesSinceTick += samples;

    // More than a second without a tick: the clock has gone away.
    if (samplesSinceTick > sampleRate)
    {
        // Dropping the stored intervals makes a returning clock average afresh; the last tempo and
        // position stay.
        valid = running = haveTick = false;
        intervalCount = intervalWrite = 0;
    }

    return samplesSinceTick;
}

void MidiClockFollower::onClock() noexcept
{
    // The first tick has no predecessor to measure from, so it only arms the measurement.
    if (haveTick)
    {
        const auto interval = samplesSinceTick;

        // A quarter note between 0.15 s and 3 s: 400 to 20 BPM. Anything else is jitter or a
        // duplicated tick and leaves the tempo alone.
        if (interval >= sampleRate * 0.15 / kTicksPerBeat && interval <= sampleRate * 3.0 / kTicksPerBeat)
        {
            intervals[intervalWrite] = interval;
            intervalWrite = (intervalWrite + 1) % kIntervalRing;

            if (intervalCount < kIntervalRing)
                ++intervalCount;

            double sum = 0.0;
            // Count and write index are reset together, so the first intervalCount slots are the
            // filled ones even before the ring is full.
            for (int i = 0; i < intervalCount; ++i)
                sum += intervals[i];

            const auto mean = sum / intervalCount;

            if (mean > 0.0)
            {
                valid = running = true;
                // At 48000 Hz, a mean of 1000 samples per tick gives 120 BPM.
                bpm = sampleRate * 60.0 / (mean * kTicksPerBeat);
            }
        }
    }
    else
    {
        haveTick = true;
    }

    ++tickCount;
    positionBeats = (double) tickCount / kTicksPerBeat;
    samplesSinceTick = 0.0;
}

void MidiClockFollower::onStart() noexcept
{
    running = true;
    tickCount = 0;
    positionBeats = 0.0;
    samplesSinceTick = 0.0;
    // The gap before the next tick is not a clock interval, so that tick must not measure it.
    haveTick = false;
}

void MidiClockFollower::onContinue() noexcept
{
    // Unlike onStart, the tick count and position are kept, so counting resumes where it was.
    samplesSinceTick = 0.0;
    haveTick = false;
    running = true;
}

void MidiClockFollower::onStop() noexcept
{
    running = false;
}

void MidiClockFollower::onSongPosition (int midiBeats) noexcept
{
    if (midiBeats < 0)
        return;

    samplesSinceTick = 0.0;
    haveTick = false;
    positionBeats = midiBeats * 0.25;
    // onClock recomputes the position from tickCount, so both must agree: 5 sixteenths are 1.25
    // beats, or 30 ticks.
    tickCount = (juce::int64) (midiBeats * 0.25 * kTicksPerBeat + 0.5);
}

double MidiClockFollower::getPositionBeats() const noexcept
{
    if (! valid)
        return positionBeats;

    // At 48000 Hz and 120 BPM a beat is 24000 samples, so 500 samples after a tick add about 0.021
    // beats.
    const auto samplesPerBeat = 60.0 / bpm * sampleRate;
    return samplesPerBeat > 0.0 ? positionBeats + samplesSinceTick / samplesPerBeat : positionBeats;
}
