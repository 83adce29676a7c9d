/*
 * Records the input into one circular line per channel and replays it at a falling speed. Both
 * positions are running frame counts that are reduced modulo the line length only for indexing, so
 * their difference is directly the read head's lag. The lines must be sized by prepare first, and
 * rewindReadHead removes the lag before a new gesture.
 */
#include "engine/modules/TapeStop.h"

#include <algorithm>
#include <cmath>

void TapeStop::prepare (double newSampleRate, int newChannels)
{
    sampleRate = newSampleRate;
    channels = std::clamp (newChannels, 0, 2);
    // A rate of 0 or less gives an empty line, which makes process return before any modulo by the
    // length.
    lineLength = std::max (0, (int) (kLineSeconds * sampleRate));
    lines.assign ((size_t) channels, std::vector<float> ((size_t) lineLength, 0.0f));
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

void TapeStop::process (float* const* buffers, int numChannels, int startSample, int numSamples, double progress,
                        double progressStep) noexcept
{
    const auto numLines = std::min ({ channels, numChannels, (int) lines.size() });

    if (buffers == nullptr || numLines <= 0 || lineLength <= 0)
        return;

    const auto length = (double) lineLength;
    const auto step = std::isfinite (progressStep) ? progressStep : 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto n = startSample + i;
        const auto writeIndex = (size_t) std::fmod (writePosition, length);

        // Writing comes before reading, so a head with no lag reads the sample just stored and
        // returns the input unchanged at speed 1.
        for (int c = 0; c < numLines; ++c)
            lines[(size_t) c][writeIndex] = buffers[c][n];

        const auto speed = speedAt (progress + (double) i * step, exponent);

        // The margin keeps both interpolated frames from being overwritten by the writer.
        if (length - kReadMargin > writePosition - readPosition)
        {
            const auto gain = (float) std::pow (speed, kGainPower);
            const auto readAt = std::fmod (readPosition, length);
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
        // The lag grows by 1 - speed per sample, a quarter of a frame at speed 0.75, even while
        // the output is silent.
        readPosition += speed;
    }
}
