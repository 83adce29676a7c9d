#include "engine/modules/PitchShifter.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;
/** Keeps the window normalisation finite where both windows touch 0. */
constexpr float kWindowSumFloor = 0.000001f;

/** Samples whose heads, windows and reads are worked out in turn. */
constexpr int kChunk = 64;

/** sin (pi x) for x in 0..1 in float, the heads' window: the sine of y = pi min (x, 1 - x) by its
    Taylor series up to the 11th power, whose first omitted term stays below 6e-8 on the range. It
    is exactly 0 at both ends, where a head reads the newest frame or the oldest. */
inline float windowAt (float x) noexcept
{
    const auto y = kPi * std::min (x, 1.0f - x);
    const auto t = y * y;
    auto sum = -1.0f / 39916800.0f;
    sum = sum * t + 1.0f / 362880.0f;
    sum = sum * t - 1.0f / 5040.0f;
    sum = sum * t + 1.0f / 120.0f;
    sum = sum * t - 1.0f / 6.0f;
    return y * (sum * t + 1.0f);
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

PitchShifter::Tap PitchShifter::tapAt (int writer, double frames) const noexcept
{
    // frames is within 0..window, so one wrap brings the read position into the line.
    auto position = (double) writer - frames;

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

    std::array<double, kChunk> delays, delays2;
    std::array<float, kChunk> weights1, weights2;

    for (int done = 0; done < numSamples; done += kChunk)
    {
        const auto count = std::min (kChunk, numSamples - done);
        const auto first = startSample + done;

        // The chunk goes into the lines first: the heads read at most a window behind the writer,
        // and the frames written ahead lie two windows behind it.
        for (int c = 0; c < numLines; ++c)
        {
            auto* const line = lines[(size_t) c].data();
            const auto* const x = buffers[c] + first;
            const auto before = std::min (count, lineLength - writePosition);
            std::copy (x, x + before, line + writePosition);
            std::copy (x + before, x + count, line);
        }

        // The heads' path: the only chain from sample to sample.
        for (int i = 0; i < count; ++i)
        {
            ratio += (target - ratio) * glide;

            // The ratio moves the head less than a window per sample, so one wrap brings it back
            // into the window: the same value std::fmod would give (the subtraction is exact).
            auto d = delay + 1.0 - ratio;
            d = d >= span ? d - span : d;
            d = d < 0.0 ? d + span : d;
            delay = d < span && d >= 0.0 ? d : 0.0;

            const auto d2 = delay + halfWindow;
            delays[(size_t) i] = delay;
            delays2[(size_t) i] = d2 >= span ? d2 - span : d2;
        }

        // The windows, normalised, four samples at a time.
        for (int i = 0; i < count; ++i)
        {
            const auto w1 = windowAt ((float) (delays[(size_t) i] * inverseSpan));
            const auto w2 = windowAt ((float) (delays2[(size_t) i] * inverseSpan));
            const auto norm = 1.0f / (w1 + w2 + kWindowSumFloor);
            weights1[(size_t) i] = w1 * norm;
            weights2[(size_t) i] = w2 * norm;
        }

        auto position = writePosition;

        for (int i = 0; i < count; ++i)
        {
            // Both channels read at the same places.
            const auto tap1 = tapAt (position, delays[(size_t) i]);
            const auto tap2 = tapAt (position, delays2[(size_t) i]);
            const auto w1 = weights1[(size_t) i], w2 = weights2[(size_t) i];

            for (int c = 0; c < numLines; ++c)
            {
                const auto& line = lines[(size_t) c];
                buffers[c][first + i] = read (line, tap1) * w1 + read (line, tap2) * w2;
            }

            position = position + 1 < lineLength ? position + 1 : 0;
        }

        writePosition = position;
    }
}
