#pragma once

/** Tempo, sample rate, musical position and play state of the current audio block, whatever
    the tempo source; also the internal clock that runs when no other source rules.

    The processor fills it once per block before the engine runs. Audio thread only (and
    prepareToPlay). Beats are quarter notes.
*/
struct TransportState
{
    /** Sample counts computed here never exceed this (about six hours at 48 kHz), so a host
        tempo far below the parameter range cannot overflow the engine's integer arithmetic. */
    static constexpr int kMaxSamples = 1 << 30;

    /** A position this close after a grid line, in grid units, counts as on the line. */
    static constexpr double kGridTolerance = 1.0e-6;

    double bpm = 120.0;
    double sampleRate = 44100.0;
    double ppqPosition = 0.0;
    bool isPlaying = false;
    int timeSigNumerator = 4;
    int timeSigDenominator = 4;

    /** Stores the rate if it is above 0. */
    void setSampleRate (double newSampleRate) noexcept;

    /** Stores the tempo if it is above 0 (the internal clock's "clock.bpm" each block). */
    void setBpm (double newBpm) noexcept;

    /** Takes a block's transport from the host, MIDI clock or Link: the tempo only when above 0,
        position and play state always, numerator and denominator each only when above 0. */
    void updateFromHost (double newBpm, double ppq, bool playing, int numerator, int denominator) noexcept;

    /** Runs the internal clock: sets playing and moves the position on by numSamples. */
    void advanceInternalClock (int numSamples) noexcept;

    /** Beats per bar: a 6/8 bar has 3. */
    double beatsPerBar() const noexcept;

    double samplesPerBeat() const noexcept;

    /** Samples of the note value 1/denominator; type 0 straight, 1 dotted (x 1.5), 2 triplet
        (x 2/3). Rounded to the nearest sample, clamped to 0..kMaxSamples. */
    int samplesOfDivision (int denominator, int type) const noexcept;

    /** Samples from the block start to the next line of a grid of gridBeats beats, counted from
        position 0; 0 when stopped, when the grid is not positive, or when the position is on a
        line (within kGridTolerance). Clamped to 0..kMaxSamples. */
    int samplesToNextGrid (double gridBeats) const noexcept;
};
