#include "engine/modules/PitchShifter.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kPi = juce::MathConstants<double>::pi;
/** Keeps the window normalisation finite where both windows touch 0. */
constexpr double kWindowSumFloor = 0.000001;

/** sin (pi x) for x in 0..1, the heads' window: the sine of y = pi min (x, 1 - x) by its Taylor
    series up to the 15th power, whose first omitted term stays below 7e-12 on the range, in a form
    with short dependency chains. It is exactly 0 at both ends, where a head reads the newest
    frame or the oldest. */
double windowAt (double x) noexcept
{
    const auto y = kPi * std::min (x, 1.0 - x);
    const auto t = y * y;
    const auto t2 = t * t;
    const auto t4 = t2 * t2;
    const auto low = (1.0 - t * (1.0 / 6.0)) + t2 * (1.0 / 120.0 - t * (1.0 / 5040.0));
    const auto high =
        (1.0 / 362880.0 - t * (1.0 / 39916800.0)) + t2 * (1.0 / 6227020800.0 - t * (1.0 / 1307674368000.0));
    return y * (low + t4 * high);
}
} // namespace

void PitchShifter::prepare (double newSampleRate, int newChannels)
{
    sampleRate = newSampleRate;
    channels = std::clamp (newChannels, 0, 2);
    window = std::max (kMinWindow, (int) (kWindowSeconds * sampleRate));
    lineLength = 2 * window + kLineMargin;
    lines.assign ((size_t) channels, std::vector<float> ((size_t) lineLength, 0.0f));
    clear();
}

void PitchShifter::clear() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);

    writePosition = 0;
    delay = 0.0;
    ratio = 1.0;
}

double PitchShifter::ratioOfSemitones (double semitones) noexcept
{
    const auto shift = semitones >= -kMaxShiftSemitones ? std::min (semitones, kMaxShiftSemitones)
                                                        : (semitones < 0.0 ? -kMaxShiftSemitones : 0.0);
    return std::exp2 (shift / kSemitonesPerOctave);
}

PitchShifter::Tap PitchShifter::tapAt (double frames) const noexcept
{
    // frames is within 0..window, so one wrap brings the read position into the line.
    auto position = (double) writePosition - frames;

    if (position < 0.0)
        position += (double) lineLength;

    const auto whole = std::min ((int) position, lineLength - 1);
    return { (size_t) whole, (size_t) (whole + 1 < lineLength ? whole + 1 : 0), (float) (position - (double) whole) };
}

float PitchShifter::read (const std::vector<float>& line, const Tap& at) noexcept
{
    return line[at.whole] + at.fraction * (line[at.next] - line[at.whole]);
}

void PitchShifter::process (float* const* buffers, int numChannels, int startSample, int numSamples) noexcept
{
    const auto numLines = std::min ({ channels, numChannels, (int) lines.size() });

    if (buffers == nullptr || numLines <= 0 || lineLength <= 0)
        return;

    // Settings are clamped once per call, so the heads never move more than a few frames per
    // sample and every step below costs the same whatever the settings.
    const auto target =
        targetRatio >= kMinRatio ? std::min (targetRatio, kMaxRatio) : (targetRatio < kMinRatio ? kMinRatio : 1.0);
    const auto glide = glideCoefficient >= 0.0 ? std::min (glideCoefficient, 1.0) : 1.0;
    const auto span = (double) window;
    const auto inverseSpan = 1.0 / span;
    const auto halfWindow = (double) (window / 2);

    if (! std::isfinite (ratio))
        ratio = 1.0;

    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        ratio += (target - ratio) * glide;

        for (int c = 0; c < numLines; ++c)
            lines[(size_t) c][(size_t) writePosition] = buffers[c][i];

        // The ratio moves the head less than a window per sample, so one wrap brings it back
        // into the window: the same value std::fmod would give (the subtraction is exact).
        delay = delay + 1.0 - ratio;

        if (delay >= span)
            delay -= span;

        if (delay < 0.0)
            delay += span;

        if (! (delay < span) || ! (delay >= 0.0))
            delay = 0.0;

        auto delay2 = delay + halfWindow;

        if (delay2 >= span)
            delay2 -= span;

        const auto w1 = windowAt (delay * inverseSpan);
        const auto w2 = windowAt (delay2 * inverseSpan);
        const auto norm = 1.0 / (w1 + w2 + kWindowSumFloor);

        // Both channels read at the same places.
        const auto tap1 = tapAt (delay);
        const auto tap2 = tapAt (delay2);

        for (int c = 0; c < numLines; ++c)
        {
            const auto& line = lines[(size_t) c];
            buffers[c][i] = (float) (((double) read (line, tap1) * w1 + (double) read (line, tap2) * w2) * norm);
        }

        writePosition = writePosition + 1 < lineLength ? writePosition + 1 : 0;
    }
}
