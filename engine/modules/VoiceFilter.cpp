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
/** The glide runs in blocks of this many samples: within a block every sample follows from the
    block's start alone, so only one step per block waits on the one before. */
constexpr int kGlideBlock = 4;
constexpr double kLn2 = 0.69314718055994530942;
/** Largest per-sample step of the sweep's exponent (in natural-log units) for which its series is
    used: the first omitted term is then below 3e-18. */
constexpr double kMaxSeriesStep = 0.25;
/** Relative distance from its target below which the glide is followed in float step by step
    (2^-6, well before the steps shrink to a few float steps). */
constexpr double kNearTarget = 1.0 / 64.0;

#if defined(__GNUC__)
/** Both channels side by side in one register. */
using Pair = double __attribute__ ((vector_size (16)));
#else
/** Both channels side by side, for compilers without vector types: the same element-wise
    arithmetic, left to the optimiser. */
struct Pair
{
    double lanes[2];

    double operator[] (int i) const noexcept { return lanes[i]; }
    friend Pair operator+ (Pair a, Pair b) noexcept { return { a.lanes[0] + b.lanes[0], a.lanes[1] + b.lanes[1] }; }
    friend Pair operator- (Pair a, Pair b) noexcept { return { a.lanes[0] - b.lanes[0], a.lanes[1] - b.lanes[1] }; }
    friend Pair operator* (Pair a, Pair b) noexcept { return { a.lanes[0] * b.lanes[0], a.lanes[1] * b.lanes[1] }; }
};
#endif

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

/** One step of the cutoff's glide, in float. */
inline float floatGlideStep (float smoothed, float target) noexcept
{
    return smoothed + (target - smoothed) * VoiceFilter::kCutoffGlidePerSample;
}

/** Glides count samples toward their targets from smoothed, in double, into cutoffs: in blocks
    whose samples are s[m] = q^(m+1) s + (the block's own targets' share), the share independent of
    the glide so far, so only one step per block waits on the one before. False (cutoffs unusable)
    when the glide comes within kNearTarget of a target, where the float glide's rounding decides
    where it halts. */
bool glideFar (double* targets, int count, double q, double g, const std::array<double, kGlideBlock>& qPowers,
               double* local, double* cutoffs, double smoothed) noexcept
{
    const auto padded = (count + kGlideBlock - 1) / kGlideBlock * kGlideBlock;
    std::fill (targets + count, targets + padded, targets[count - 1]);

    for (int i = 0; i < padded; i += kGlideBlock)
    {
        auto sum = 0.0;

        for (int m = 0; m < kGlideBlock; ++m)
        {
            sum = q * sum + g * targets[i + m];
            local[i + m] = sum;
        }
    }

    auto s = smoothed;

    for (int i = 0; i < padded; i += kGlideBlock)
    {
        for (int m = 0; m < kGlideBlock; ++m)
            cutoffs[i + m] = qPowers[(size_t) m] * s + local[i + m];

        s = cutoffs[i + kGlideBlock - 1];
    }

    auto approaching = false;

    for (int i = 0; i < count; ++i)
        approaching = approaching || std::abs (targets[i] - cutoffs[i]) < kNearTarget * cutoffs[i];

    return ! approaching;
}

/** The per-sample coefficients of the filter in its update form, from g = tan x:
    s1' = s1 - decay s1 + gain (x - s2) and s2' = s2 + gain s1 + low (x - s2), with
    decay = 2 (1 - a1), gain = 2 a2, low = 2 a3 of the usual a1 = 1 / (1 + g (g + k)), a2 = g a1,
    a3 = g a2. None of them is near 1 at low cutoffs, so float keeps them to their relative
    precision. */
struct Coefficients
{
    std::array<float, kChunk> decay, gain, low;
};

/** sin x and cos x for 0 <= x <= 0.45 pi in float, from their Taylor series to the 13th and 14th
    powers (the first omitted terms stay below 2e-10), then the coefficients over the one
    denominator c^2 + s (s + k c). Written so the loop runs four samples at a time. */
void makeCoefficients (const double* cutoffs, int count, double piOverRate, double k, Coefficients& out) noexcept
{
    const auto kf = (float) k;

    for (int i = 0; i < count; ++i)
    {
        const auto x = (float) (piOverRate * cutoffs[i]);
        const auto t = x * x;
        auto sine = 1.0f / 6227020800.0f;
        sine = sine * t - 1.0f / 39916800.0f;
        sine = sine * t + 1.0f / 362880.0f;
        sine = sine * t - 1.0f / 5040.0f;
        sine = sine * t + 1.0f / 120.0f;
        sine = sine * t - 1.0f / 6.0f;
        sine = (sine * t + 1.0f) * x;

        auto cosine = -1.0f / 87178291200.0f;
        cosine = cosine * t + 1.0f / 479001600.0f;
        cosine = cosine * t - 1.0f / 3628800.0f;
        cosine = cosine * t + 1.0f / 40320.0f;
        cosine = cosine * t - 1.0f / 720.0f;
        cosine = cosine * t + 1.0f / 24.0f;
        cosine = cosine * t - 0.5f;
        cosine = cosine * t + 1.0f;

        const auto damped = sine * (sine + kf * cosine);
        const auto scale = 2.0f / (cosine * cosine + damped);
        out.decay[(size_t) i] = damped * scale;
        out.gain[(size_t) i] = sine * cosine * scale;
        out.low[(size_t) i] = sine * sine * scale;
    }
}

/** The filter over one chunk of both channels (right may be null), in place. */
template <int filterType>
void runFilter (float* left, float* right, int count, const Coefficients& co, double k, Pair& s1, Pair& s2) noexcept
{
    constexpr Pair half { 0.5, 0.5 };
    const Pair damping { k, k };

    for (int i = 0; i < count; ++i)
    {
        const auto l = (double) left[i];
        const Pair x { l, right != nullptr ? (double) right[i] : l };
        const auto d = (double) co.decay[(size_t) i];
        const auto g = (double) co.gain[(size_t) i];
        const auto w = (double) co.low[(size_t) i];
        const Pair decay { d, d }, gain { g, g }, low { w, w };

        const auto t3 = x - s2;
        const auto next1 = (s1 - decay * s1) + gain * t3;
        const auto next2 = (s2 + gain * s1) + low * t3;

        // t1 and t2 of the trapezoidal update are the means of each state's old and new values.
        Pair y;

        if constexpr (filterType == VoiceFilter::lowPass)
            y = (s2 + next2) * half;
        else if constexpr (filterType == VoiceFilter::highPass)
            y = x - damping * ((s1 + next1) * half) - (s2 + next2) * half;
        else
            y = (s1 + next1) * half;

        s1 = next1;
        s2 = next2;
        left[i] = (float) y[0];

        if (right != nullptr)
            right[i] = (float) y[1];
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
    smoothedCutoff = -1.0;
    coefficientCutoff = -1.0;
}

void VoiceFilter::process (float* const* buffers, int numChannels, int startSample, int numSamples, double progress,
                           double progressStep) noexcept
{
    const auto numProcessed = std::min (channels, numChannels);

    if (buffers == nullptr || numProcessed <= 0 || numSamples <= 0)
        return;

    const auto limit = kMaxCutoffRatio * sampleRate;
    const auto lowest = (double) kMinCutoffHz;
    const auto k = kMaxDamping - kDampingRange * clampFinite ((double) resonance, 0.0, 1.0);
    const auto piOverRate = juce::MathConstants<double>::pi / sampleRate;
    const auto octaves = (double) sweep;
    const auto base = (double) cutoff;
    // Without a sweep the factor is 1 throughout (p is always a number).
    const auto flat = octaves == 0.0;
    // The sweep's factor from one sample to the next, when its series holds.
    const auto exponentStep = progressStep * octaves * kLn2;
    const auto ratio = std::abs (exponentStep) <= kMaxSeriesStep ? smallExp (exponentStep) : 0.0;
    const auto ratio2 = ratio * ratio, ratio3 = ratio2 * ratio, ratio4 = ratio2 * ratio2;

    // The glide s' = q s + g t, and its powers across a block.
    const auto g = (double) kCutoffGlidePerSample;
    const auto q = 1.0 - g;
    const std::array<double, kGlideBlock> qPowers { q, q * q, q * q * q, q * q * q * q };

    constexpr auto padded = (kChunk + kGlideBlock - 1) / kGlideBlock * kGlideBlock;
    std::array<double, padded> targets, local, cutoffs;
    Coefficients co;

    Pair s1 { state1[0], state1[1] };
    Pair s2 { state2[0], state2[1] };

    for (int done = 0; done < numSamples; done += kChunk)
    {
        const auto count = std::min (kChunk, numSamples - done);
        const auto progressAt = [&] (int i)
        { return clampFinite (progress + (double) (done + i) * progressStep, 0.0, 1.0); };

        // The targets first: the sweep's factor 2^(p x octaves) is taken exactly at the chunk's
        // first sample and carried to the others by powers of its per-sample ratio, where the
        // progress needs no clamping anywhere in the chunk.
        const auto first = progressAt (0);
        const auto last = progress + (double) (done + count - 1) * progressStep;
        const auto firstFactor = flat ? 1.0 : std::exp2 (first * octaves);
        const auto bySeries = ! flat && ratio > 0.0 && first == progress + (double) done * progressStep &&
                              last >= 0.0 && last <= 1.0 && std::isfinite (firstFactor);

        // A sweep or cutoff that is not a number gives a product that is not one, taken as the floor.
        if (flat)
        {
            std::fill (targets.begin(), targets.begin() + count, clampFinite (base, lowest, limit));
        }
        else if (bySeries)
        {
            std::array<double, kGlideBlock> factors { firstFactor, firstFactor * ratio, firstFactor * ratio2,
                                                      firstFactor * ratio3 };

            for (int i = 0; i < count; i += kGlideBlock)
            {
                for (int m = 0; m < kGlideBlock; ++m)
                {
                    targets[(size_t) (i + m)] = clampFinite (base * factors[(size_t) m], lowest, limit);
                    factors[(size_t) m] *= ratio4;
                }
            }
        }
        else
        {
            for (int i = 0; i < count; ++i)
                targets[(size_t) i] = clampFinite (base * std::exp2 (progressAt (i) * octaves), lowest, limit);
        }

        // The cutoff glides in float, as its target is one.
        for (int i = 0; i < count; ++i)
            targets[(size_t) i] = (double) (float) targets[(size_t) i];

        if (smoothedCutoff < 0.0)
            smoothedCutoff = targets[0];

        const auto lastTarget = targets[(size_t) count - 1];
        const auto constantTarget =
            std::all_of (targets.begin(), targets.begin() + count, [lastTarget] (double t) { return t == lastTarget; });
        // A float glide stops short of its target once a step rounds to nothing.
        const auto held =
            constantTarget && floatGlideStep ((float) smoothedCutoff, (float) lastTarget) == (float) smoothedCutoff;

        if (held)
            std::fill (cutoffs.begin(), cutoffs.begin() + count, smoothedCutoff);
        else if (! glideFar (targets.data(), count, q, g, qPowers, local.data(), cutoffs.data(), smoothedCutoff))
        {
            // Near its target a float glide moves by whole float steps and halts where a step
            // rounds to nothing: it is followed step by step there, so it halts where it always has.
            auto s = (float) smoothedCutoff;

            for (int i = 0; i < count; ++i)
            {
                s = floatGlideStep (s, (float) targets[(size_t) i]);
                cutoffs[(size_t) i] = (double) s;
            }
        }

        smoothedCutoff = cutoffs[(size_t) count - 1];

        // A held cutoff keeps its coefficients.
        if (held && smoothedCutoff == coefficientCutoff && k == coefficientDamping)
        {
            std::fill (co.decay.begin(), co.decay.begin() + count, coefficientDecay);
            std::fill (co.gain.begin(), co.gain.begin() + count, coefficientGain);
            std::fill (co.low.begin(), co.low.begin() + count, coefficientLowGain);
        }
        else
        {
            makeCoefficients (cutoffs.data(), count, piOverRate, k, co);
            coefficientCutoff = held ? smoothedCutoff : -1.0;
            coefficientDamping = k;
            coefficientDecay = co.decay[(size_t) count - 1];
            coefficientGain = co.gain[(size_t) count - 1];
            coefficientLowGain = co.low[(size_t) count - 1];
        }

        auto* const left = buffers[0] + startSample + done;
        auto* const right = numProcessed > 1 ? buffers[1] + startSample + done : nullptr;

        switch (type)
        {
            case lowPass:
                runFilter<lowPass> (left, right, count, co, k, s1, s2);
                break;
            case highPass:
                runFilter<highPass> (left, right, count, co, k, s1, s2);
                break;
            default:
                runFilter<bandPass> (left, right, count, co, k, s1, s2);
                break;
        }
    }

    // A mono call leaves the second channel's states as they were.
    state1 = { s1[0], numProcessed > 1 ? s1[1] : state1[1] };
    state2 = { s2[0], numProcessed > 1 ? s2[1] : state2[1] };
}
