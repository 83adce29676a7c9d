#pragma once

#include <juce_core/juce_core.h>

/** Turns incoming MIDI clock (24 ticks per quarter note), start, continue, stop and song position
    into a tempo, a running flag and a musical position. Averages the last 24 accepted tick
    intervals, accepts only 20 to 400 BPM, and becomes invalid after one second without a tick.

    Audio thread only (prepare on the host's preparing thread). The processor calls advance() up
    to each clock message's sample position, then the message's operation, then advance() to the
    block end, so the follower moves by exactly one block per block. bpm, valid and running are
    read directly.
*/
class MidiClockFollower
{
public:
    static constexpr int kTicksPerBeat = 24;
    static constexpr int kIntervalRing = 24;

    void prepare (double newSampleRate) noexcept;

    /** Time passes; returns the samples since the last tick. */
    double advance (int samples) noexcept;

    void onClock() noexcept;
    void onStart() noexcept;
    void onContinue() noexcept;
    void onStop() noexcept;
    /** Song position pointer, in sixteenth notes; negative values are ignored. */
    void onSongPosition (int midiBeats) noexcept;

    /** Position in quarter notes, interpolated between ticks at the measured tempo while valid. */
    double getPositionBeats() const noexcept;

    double sampleRate = 44100.0;
    double bpm = 120.0;
    bool valid = false;
    bool running = false;
    juce::int64 tickCount = 0;
    double positionBeats = 0.0;
    double samplesSinceTick = 0.0;
    bool haveTick = false;
    double intervals[kIntervalRing] {};
    int intervalCount = 0;
    int intervalWrite = 0;
};
