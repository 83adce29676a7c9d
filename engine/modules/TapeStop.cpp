#include "engine/modules/TapeStop.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
/** Samples whose speeds and gains are worked out together, ahead of the reading. */
constexpr int kChunk = 32;
/** Longest series a chunk takes; a chunk that would need more is worked out sample by sample. */
constexpr int kMaxTerms = TapeStop::kMaxSeriesTerms;
/** Largest relative step of the series' variable across a chunk (well inside its radius of 1). */
constexpr double kMaxSpread = 0.5;
/** The series stop where what is left out falls below these: absolute on the speed (a tenth of a
    double's step at 1, since the read head adds the speed up), relative on the gain. */
constexpr double kSpeedTolerance = 1.0e-17;
constexpr double kGainTolerance = 1.0e-10;
/** Chunks in a row that take their power and gain from the chunk before. */
constexpr int kMaxCarriedChunks = 8;

using Series = TapeStop::Series;

/** The coefficients c[m] of (1 + u)^power = sum c[m] u^m. */
constexpr Series binomialCoefficients (double power) noexcept
{
    Series c {};
    c[0] = 1.0;

    for (size_t m = 1; m < c.size(); ++m)
        c[m] = c[m - 1] * (power - (double) (m - 1)) / (double) m;

    return c;
}

constexpr Series kGainSeries = binomialCoefficients (TapeStop::kGainPower);

/** The fewest terms n of the series c (c[0..n]) for which the rest stays below tolerance / scale
    whenever |u| <= spread; -1 when kMaxTerms are not enough. The rest is at most twice the first
    term left out, as the terms shrink at least by half from there on. */
int seriesTerms (const Series& c, double spread, double scale, double tolerance) noexcept
{
    if (! (spread <= kMaxSpread))
        return -1;

    auto spreadPower = 1.0;

    for (int m = 1; m <= kMaxTerms; ++m)
    {
        spreadPower *= spread;

        // An integer power ends the series exactly.
        if (c[(size_t) m] == 0.0 || 2.0 * std::abs (c[(size_t) m]) * spreadPower * scale < tolerance)
            return m - 1;
    }

    return -1;
}

/** sums[i] = sum c[m] us[i]^m over m = 0..n for count samples, by Horner's rule, kGroup samples
    at a time kept in registers (so the samples' chains overlap). */
void sumSeries (const Series& c, int n, const double* us, double* sums, int count) noexcept
{
    constexpr int kGroup = 8;
    auto i = 0;

    for (; i + kGroup <= count; i += kGroup)
    {
        std::array<double, kGroup> acc, u;

        for (size_t k = 0; k < kGroup; ++k)
        {
            acc[k] = c[(size_t) n];
            u[k] = us[(size_t) i + k];
        }

        for (int m = n - 1; m >= 0; --m)
            for (size_t k = 0; k < kGroup; ++k)
                acc[k] = acc[k] * u[k] + c[(size_t) m];

        for (size_t k = 0; k < kGroup; ++k)
            sums[(size_t) i + k] = acc[k];
    }

    for (; i < count; ++i)
    {
        auto acc = c[(size_t) n];

        for (int m = n - 1; m >= 0; --m)
            acc = acc * us[i] + c[(size_t) m];

        sums[i] = acc;
    }
}
} // namespace

void TapeStop::prepare (double newSampleRate, int newChannels)
{
    sampleRate = newSampleRate;
    channels = std::clamp (newChannels, 0, 2);
    lineLength = std::max (0, (int) (kLineSeconds * sampleRate));
    // One channel at a time: a whole temporary channel would stay behind in the heap's free memory.
    lines.resize ((size_t) channels);

    // Each line keeps a guard frame past its end, a copy of its first, for the read beside it.
    for (auto& channel : lines)
        channel.assign ((size_t) lineLength + 1, 0.0f);

    clear();
}

void TapeStop::clear() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);

    writePosition = 0.0;
    readPosition = 0.0;
}

double TapeStop::speedAt (double progress, double curveExponent) noexcept
{
    // Values that are not numbers count as the start of the gesture and the straightest curve.
    const auto p = progress >= 0.0 ? std::min (progress, 1.0) : 0.0;
    const auto e = curveExponent >= kMinExponent ? std::min (curveExponent, kMaxExponent) : kMinExponent;
    // At progress 0.5 an exponent of 1 gives speed 0.5, and an exponent of 2 gives 0.75.
    return std::max (0.0, 1.0 - std::pow (p, e));
}

void TapeStop::fillCurve (double progress, double progressStep, int first, int count, double* speeds, double* gains,
                          Carry& carry) const noexcept
{
    const auto e = exponent >= kMinExponent ? std::min (exponent, kMaxExponent) : kMinExponent;
    const auto start = progress + (double) first * progressStep;
    // The series run one sample past the chunk: its power and gain start the next chunk.
    const auto end = progress + (double) (first + count) * progressStep;
    // A chain of carried values is cut now and then, so their rounding never builds up.
    const auto carried = carry.chunks < kMaxCarriedChunks ? carry : Carry {};
    carry = Carry {};

    // Within a chunk p^e = p0^e (1 + u)^e with u = (p - p0) / p0 small, so the power is taken
    // once at the chunk's first sample and the binomial series carries it along; likewise the
    // gain from the first sample's speed. Chunks at the ends of the curve, where u is not small
    // or the head must halt exactly, take the powers sample by sample (the gain too where the
    // speed falls by much across the chunk).
    auto speedTerms = -1;
    auto startPower = 0.0;
    std::array<double, kChunk + 1> us, sums;

    if (start > 0.0 && end < 1.0 && progressStep >= 0.0)
    {
        startPower = carried.power > 0.0 ? carried.power : std::pow (start, e);
        speedTerms = seriesTerms (speedSeries, (end - start) / start, startPower, kSpeedTolerance);
    }

    // Without the series the speeds are taken sample by sample, and only those of the chunk.
    auto points = count;

    if (speedTerms < 0)
    {
        for (int i = 0; i < count; ++i)
            speeds[i] = speedAt (progress + (double) (first + i) * progressStep, exponent);
    }
    else
    {
        points = count + 1;
        const auto inverseStart = 1.0 / start;

        for (int i = 0; i < points; ++i)
            us[(size_t) i] = (progress + (double) (first + i) * progressStep - start) * inverseStart;

        sumSeries (speedSeries, speedTerms, us.data(), sums.data(), points);

        for (int i = 0; i < points; ++i)
            speeds[i] = std::max (0.0, 1.0 - startPower * sums[(size_t) i]);

        carry.power = startPower * sums[(size_t) count];
        carry.chunks = (carried.power > 0.0 ? carried.chunks : 0) + 1;
    }

    const auto startSpeed = speeds[0];
    const auto gainTerms = startSpeed > 0.0 ? seriesTerms (kGainSeries, (startSpeed - speeds[points - 1]) / startSpeed,
                                                           1.0, kGainTolerance)
                                            : -1;

    if (gainTerms < 0)
    {
        for (int i = 0; i < count; ++i)
            gains[i] = std::pow (speeds[i], kGainPower);

        return;
    }

    const auto startGain = carried.gain > 0.0 && carried.power > 0.0 ? carried.gain : std::pow (startSpeed, kGainPower);
    const auto inverseSpeed = 1.0 / startSpeed;

    for (int i = 0; i < points; ++i)
        us[(size_t) i] = (speeds[i] - startSpeed) * inverseSpeed;

    sumSeries (kGainSeries, gainTerms, us.data(), sums.data(), points);

    for (int i = 0; i < points; ++i)
        gains[i] = startGain * sums[(size_t) i];

    // Carried only beside the power it belongs with.
    if (points > count)
        carry.gain = gains[count];
}

void TapeStop::process (float* const* buffers, int numChannels, int startSample, int numSamples, double progress,
                        double progressStep) noexcept
{
    const auto numLines = std::min ({ channels, numChannels, (int) lines.size() });

    if (buffers == nullptr || numLines <= 0 || lineLength <= 0)
        return;

    const auto length = (double) lineLength;
    const auto step = std::isfinite (progressStep) ? progressStep : 0.0;
    const auto e = exponent >= kMinExponent ? std::min (exponent, kMaxExponent) : kMinExponent;

    // The speed's series depends on the exponent alone, which holds for a whole gesture.
    if (e != seriesExponent)
    {
        seriesExponent = e;
        speedSeries = binomialCoefficients (e);
    }

    // Both heads wrap by counting whole lines: position - base is exactly the remainder of the
    // position over the line length, as both are whole numbers of frames below 2^53.
    auto writeIndex = (int) std::fmod (writePosition, length);
    auto readBase = readPosition - std::fmod (readPosition, length);

    std::array<double, kChunk + 1> speeds, gains;
    std::array<int, kChunk> wholes;
    std::array<float, kChunk> fractions;
    Carry carry;

    for (int done = 0; done < numSamples; done += kChunk)
    {
        const auto count = std::min (kChunk, numSamples - done);
        fillCurve (progress, step, done, count, speeds.data(), gains.data(), carry);
        const auto first = startSample + done;

        // The head falls behind by at most a frame a sample, so while it stays this far behind the
        // writer the whole chunk plays, and it reads no frame the chunk is about to overwrite: the
        // chunk is written first and read after.
        if (writePosition - readPosition + (double) (2 * count) + kReadMargin < length)
        {
            const auto firstRun = std::min (count, lineLength - writeIndex);

            for (int c = 0; c < numLines; ++c)
            {
                auto* const line = lines[(size_t) c].data();
                std::copy (buffers[c] + first, buffers[c] + first + firstRun, line + writeIndex);
                std::copy (buffers[c] + first + firstRun, buffers[c] + first + count, line);

                if (firstRun < count || writeIndex == 0)
                    line[lineLength] = line[0];
            }

            for (int i = 0; i < count; ++i)
            {
                auto readAt = readPosition - readBase;

                while (readAt >= length)
                {
                    readBase += length;
                    readAt = readPosition - readBase;
                }

                const auto whole = std::clamp ((int) readAt, 0, lineLength - 1);
                wholes[(size_t) i] = whole;
                fractions[(size_t) i] = (float) (readAt - (double) whole);
                readPosition += speeds[(size_t) i];
            }

            for (int c = 0; c < numLines; ++c)
            {
                const auto* const line = lines[(size_t) c].data();
                auto* const x = buffers[c] + first;

                for (int i = 0; i < count; ++i)
                {
                    const auto a = line[wholes[(size_t) i]];
                    const auto b = line[wholes[(size_t) i] + 1];
                    x[i] = (float) gains[(size_t) i] * (a + fractions[(size_t) i] * (b - a));
                }
            }

            writePosition += (double) count;
            writeIndex += count;
            writeIndex -= writeIndex >= lineLength ? lineLength : 0;
            continue;
        }

        for (int i = 0; i < count; ++i)
        {
            const auto n = first + i;

            for (int c = 0; c < numLines; ++c)
            {
                auto& line = lines[(size_t) c];
                line[(size_t) writeIndex] = buffers[c][n];

                if (writeIndex == 0)
                    line[(size_t) lineLength] = line[0];
            }

            if (length - kReadMargin > writePosition - readPosition)
            {
                const auto gain = (float) gains[(size_t) i];
                auto readAt = readPosition - readBase;

                while (readAt >= length)
                {
                    readBase += length;
                    readAt = readPosition - readBase;
                }

                const auto whole = std::clamp ((int) readAt, 0, lineLength - 1);
                const auto fraction = (float) (readAt - (double) whole);
                const auto next = (size_t) (whole + 1 < lineLength ? whole + 1 : 0);

                for (int c = 0; c < numLines; ++c)
                {
                    const auto& line = lines[(size_t) c];
                    const auto a = line[(size_t) whole];
                    buffers[c][n] = gain * (a + fraction * (line[next] - a));
                }
            }
            else
            {
                for (int c = 0; c < numLines; ++c)
                    buffers[c][n] = 0.0f;
            }

            writePosition += 1.0;
            readPosition += speeds[(size_t) i];
            writeIndex = writeIndex + 1 < lineLength ? writeIndex + 1 : 0;
        }
    }
}
