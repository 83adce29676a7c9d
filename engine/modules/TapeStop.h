#pragma once

#include <array>
#include <vector>

/** The tape stop module of a voice: a read head that follows the writer at normal speed when the
    gesture starts and slows to a halt at its end, along a curve set by the exponent. Audio thread,
    apart from prepare. */
class TapeStop
{
public:
    static constexpr double kLineSeconds = 8.0;
    /** Range of the speed curve's exponent ("tape.curve" 0..100). */
    static constexpr double kMinExponent = 1.0;
    static constexpr double kMaxExponent = 4.0;
    /** Gain follows the speed to this power, so the sound fades as the tape slows. */
    static constexpr double kGainPower = 0.4;
    /** The read head plays only while it is less than the line length minus this behind the writer. */
    static constexpr double kReadMargin = 2.0;

    /** Sizes the lines to 8 seconds (the only allocation), then clears. */
    void prepare (double sampleRate, int channels);

    /** Lines zeroed, write and read positions 0. */
    void clear() noexcept;

    /** Puts the read head on the writer, so a new gesture starts at normal speed from now. */
    void rewindReadHead() noexcept { readPosition = writePosition; }

    /** Slows numSamples samples from startSample on, in place; progress is the gesture's progress
        at startSample and progressStep its increase per sample (1 / the gesture's length). At
        progress p the head reads at speed 1 - p^exponent with gain speed^0.4; once it falls more
        than the line behind the writer the output is silent. Channels beyond the prepared ones are
        left alone. */
    void process (float* const* buffers, int numChannels, int startSample, int numSamples, double progress,
                  double progressStep) noexcept;

    /** The read speed at a progress (clamped to 0..1) for an exponent (clamped to 1..4). */
    static double speedAt (double progress, double exponent) noexcept;

    int getLineLength() const noexcept { return lineLength; }
    double getWritePosition() const noexcept { return writePosition; }
    double getReadPosition() const noexcept { return readPosition; }

    /** Speed curve: speed = 1 - progress^exponent, 1..4. */
    double exponent = 2.5;

    /** Longest binomial series the speed curve takes over a chunk, and its coefficients. */
    static constexpr int kMaxSeriesTerms = 16;
    using Series = std::array<double, kMaxSeriesTerms + 1>;

private:
    /** What one chunk of the curve hands the next: the power and the gain at its first sample
        (0 when it has none) and how many chunks in a row have carried them. */
    struct Carry
    {
        double power = 0.0;
        double gain = 0.0;
        int chunks = 0;
    };

    /** The speeds and gains of count samples from the call's sample first on, as speedAt and
        speed^0.4 give them; where worked out by series, also those of the sample after, in
        speeds[count] and gains[count] (the arrays hold count + 1). carry comes from the chunk
        before in the same call and is left for the next. */
    void fillCurve (double progress, double progressStep, int first, int count, double* speeds, double* gains,
                    Carry& carry) const noexcept;

    /** The binomial series of the clamped exponent seriesExponent (none yet at -1). */
    double seriesExponent = -1.0;
    Series speedSeries {};

    double sampleRate = 48000.0;
    int channels = 2;
    int lineLength = 0;
    double writePosition = 0.0;
    double readPosition = 0.0;
    std::vector<std::vector<float>> lines;
};
