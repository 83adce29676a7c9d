#include "engine/modules/VoiceFilter.h"

#include "engine/ClampFinite.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kDefaultSampleRate = 48000.0;
/** Samples whose coefficients are worked out together, ahead of the filtering. */
constexpr int kChunk = 64;
constexpr double kLn2 = 0.69314718055994530942;
/** Largest step of the sweep's exponent (in natural-log units) within a chunk for which its
    series is used (an eight-octave sweep over a sixteenth at 300 BPM stays within it): the first
    omitted term is then below 3e-18. */
constexpr double kMaxSeriesStep = 0.25;

/** sin x and cos x for 0 <= x <= 0.45 pi, from their Taylor series to the 21st and 22nd powers,
    whose first omitted terms stay below 1e-17 of the cosine on the range. */
struct SineCosine
{
    double sine, cosine;
};

SineCosine sineCosine (double x) noexcept
{
    const auto t = x * x;
    auto sine = -1.0 / 51090942171709440000.0;
    sine = sine * t + 1.0 / 121645100408832000.0;
    sine = sine * t - 1.0 / 355687428096000.0;
    sine = sine * t + 1.0 / 1307674368000.0;
    sine = sine * t - 1.0 / 6227020800.0;
    sine = sine * t + 1.0 / 39916800.0;
    sine = sine * t - 1.0 / 362880.0;
    sine = sine * t + 1.0 / 5040.0;
    sine = sine * t - 1.0 / 120.0;
    sine = sine * t + 1.0 / 6.0;
    sine = (1.0 - sine * t) * x;

    auto cosine = -1.0 / 1124000727777607680000.0;
    cosine = cosine * t + 1.0 / 2432902008176640000.0;
    cosine = cosine * t - 1.0 / 6402373705728000.0;
    cosine = cosine * t + 1.0 / 20922789888000.0;
    cosine = cosine * t - 1.0 / 87178291200.0;
    cosine = cosine * t + 1.0 / 479001600.0;
    cosine = cosine * t - 1.0 / 3628800.0;
    cosine = cosine * t + 1.0 / 40320.0;
    cosine = cosine * t - 1.0 / 720.0;
    cosine = cosine * t + 1.0 / 24.0;
    cosine = cosine * t - 0.5;
    cosine = cosine * t + 1.0;
    return { sine, cosine };
}

/** e^y for |y| <= kMaxSeriesStep, by its Taylor series to the 12th power. */
double smallExp (double y) noexcept
{
    auto sum = 1.0 / 479001600.0;
    sum = sum * y + 1.0 / 39916800.0;
    sum = sum * y + 1.0 / 3628800.0;
    sum = sum * y + 1.0 / 362880.0;
    sum = sum * y + 1.0 / 40320.0;
    sum = sum * y + 1.0 / 5040.0;
    sum = sum * y + 1.0 / 720.0;
    sum = sum * y + 1.0 / 120.0;
    sum = sum * y + 1.0 / 24.0;
    sum = sum * y + 1.0 / 6.0;
    sum = sum * y + 0.5;
    sum = sum * y + 1.0;
    return sum * y + 1.0;
}

/** One sample of one channel through the filter, in place. */
inline void filterSample (float& x, float& s1, float& s2, double a1, double a2, double a3, double k, int type) noexcept
{
    const auto t3 = (double) x - (double) s2;
    const auto t1 = a1 * (double) s1 + a2 * t3;
    const auto t2 = (double) s2 + a2 * (double) s1 + a3 * t3;
    s1 = (float) (2.0 * t1 - (double) s1);
    s2 = (float) (2.0 * t2 - (double) s2);

    switch (type)
    {
        case VoiceFilter::lowPass:
            x = (float) t2;
            break;
        case VoiceFilter::highPass:
            x = (float) ((double) x - k * t1 - t2);
            break;
        default:
            x = (float) t1;
            break;
    }
}
} // namespace

void VoiceFilter::prepare (double newSampleRate, int newChannels) noexcept
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : kDefaultSampleRate;
    channels = std::clamp (newChannels, 1, 2);
    clear();
}

void VoiceFilter::clear() noexcept
{
    state1 = {};
    state2 = {};
    smoothedCutoff = -1.0f;
    coefficientCutoff = -1.0f;
}

void VoiceFilter::process (float* const* buffers, int numChannels, int startSample, int numSamples, double progress,
                           double progressStep) noexcept
{
    const auto numProcessed = std::min (channels, numChannels);

    if (buffers == nullptr || numProcessed <= 0 || numSamples <= 0)
        return;

    const auto limit = kMaxCutoffRatio * sampleRate;
    const auto k = kMaxDamping - kDampingRange * clampFinite ((double) resonance, 0.0, 1.0);
    const auto piOverRate = juce::MathConstants<double>::pi / sampleRate;
    const auto octaves = (double) sweep;
    const auto base = (double) cutoff;

    std::array<float, kChunk> cutoffs;
    std::array<double, kChunk> a1, a2, a3;

    for (int done = 0; done < numSamples; done += kChunk)
    {
        const auto count = std::min (kChunk, numSamples - done);
        const auto progressAt = [&] (int i)
        { return clampFinite (progress + (double) (done + i) * progressStep, 0.0, 1.0); };

        // The sweep's factor 2^(p x octaves) is taken exactly at the chunk's first sample and
        // carried to the others by the series of e^y, while the chunk spans a small step of it.
        const auto first = progressAt (0);
        const auto last = progress + (double) (done + count - 1) * progressStep;
        const auto spread = (last - first) * octaves * kLn2;
        const auto firstFactor = std::exp2 (first * octaves);
        // Only where the progress needs no clamping anywhere in the chunk.
        const auto bySeries = first == progress + (double) done * progressStep && last >= 0.0 && last <= 1.0 &&
                              std::isfinite (firstFactor) && std::abs (spread) <= kMaxSeriesStep;
        // Without a sweep the factor is 1 throughout (p is always a number).
        const auto flat = octaves == 0.0;
        auto steady = k == coefficientDamping;

        // The targets first (no chain between samples), then the glide through them.
        if (flat || ! bySeries)
        {
            for (int i = 0; i < count; ++i)
            {
                const auto factor = flat ? 1.0 : std::exp2 (progressAt (i) * octaves);
                // A sweep or cutoff that is not a number gives a product that is not one, taken as the floor.
                cutoffs[(size_t) i] = (float) clampFinite (base * factor, (double) kMinCutoffHz, limit);
            }
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                const auto p = progress + (double) (done + i) * progressStep;
                const auto factor = firstFactor * smallExp ((p - first) * octaves * kLn2);
                cutoffs[(size_t) i] = (float) clampFinite (base * factor, (double) kMinCutoffHz, limit);
            }
        }

        for (int i = 0; i < count; ++i)
        {
            const auto target = cutoffs[(size_t) i];
            smoothedCutoff =
                smoothedCutoff < 0.0f ? target : smoothedCutoff + (target - smoothedCutoff) * kCutoffGlidePerSample;
            cutoffs[(size_t) i] = smoothedCutoff;
            steady = steady && smoothedCutoff == coefficientCutoff;
        }

        // Once the glide has settled, the cutoff stays the same to the last bit and so do the
        // coefficients.
        if (steady)
        {
            std::fill (a1.begin(), a1.begin() + count, coefficient1);
            std::fill (a2.begin(), a2.begin() + count, coefficient2);
            std::fill (a3.begin(), a3.begin() + count, coefficient3);
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                // With g = tan x = s / c: a1 = 1 / (1 + g (g + k)), a2 = g a1 and a3 = g a2, all
                // over the one denominator c^2 + s (s + k c).
                const auto [s, c] = sineCosine (piOverRate * (double) cutoffs[(size_t) i]);
                const auto scale = 1.0 / (c * c + s * (s + k * c));
                a1[(size_t) i] = c * c * scale;
                a2[(size_t) i] = s * c * scale;
                a3[(size_t) i] = s * s * scale;
            }

            coefficientCutoff = cutoffs[(size_t) count - 1];
            coefficientDamping = k;
            coefficient1 = a1[(size_t) count - 1];
            coefficient2 = a2[(size_t) count - 1];
            coefficient3 = a3[(size_t) count - 1];
        }

        // The channels run side by side, so the two filters' dependency chains overlap.
        auto* const left = buffers[0] + startSample + done;
        auto* const right = numProcessed > 1 ? buffers[1] + startSample + done : nullptr;

        // Local states, so they stay in registers whatever the buffers alias.
        auto s1Left = state1[0], s2Left = state2[0], s1Right = state1[1], s2Right = state2[1];

        for (int i = 0; i < count; ++i)
        {
            filterSample (left[i], s1Left, s2Left, a1[(size_t) i], a2[(size_t) i], a3[(size_t) i], k, type);

            if (right != nullptr)
                filterSample (right[i], s1Right, s2Right, a1[(size_t) i], a2[(size_t) i], a3[(size_t) i], k, type);
        }

        state1 = { s1Left, s1Right };
        state2 = { s2Left, s2Right };
    }
}
