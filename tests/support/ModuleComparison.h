#pragma once

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

/** The harness of the tests that run a module beside a plain copy of it (the reference) over long
    runs of noise in blocks of random sizes, and measure how far the two outputs drift apart. */
namespace modulecomparison
{
constexpr double kSampleRates[] = { 44100.0, 48000.0, 96000.0 };
/** How far below the reference's signal the difference must stay. */
constexpr double kBoundDb = -90.0;
/** What differenceDb gives when the two outputs are identical. */
constexpr double kIdenticalDb = -400.0;

/** Two channels of samples; silent unless filled by one of the makers below. */
struct Stereo
{
    explicit Stereo (int numSamples)
        : left ((size_t) numSamples)
        , right ((size_t) numSamples)
    {
    }

    /** Noise at half scale, drawn sample by sample, left then right. */
    static Stereo halfScaleNoise (int numSamples, juce::int64 seed)
    {
        Stereo signal (numSamples);
        juce::Random random (seed);

        for (size_t i = 0; i < signal.left.size(); ++i)
        {
            signal.left[i] = random.nextFloat() - 0.5f;
            signal.right[i] = random.nextFloat() - 0.5f;
        }

        return signal;
    }

    /** Noise at half scale drawn from random, the whole left channel first, then the right. */
    static Stereo halfScaleNoiseByChannel (int numSamples, juce::Random& random)
    {
        Stereo signal (numSamples);

        for (auto* channel : { &signal.left, &signal.right })
            for (auto& x : *channel)
                x = random.nextFloat() - 0.5f;

        return signal;
    }

    /** Noise whose level sweeps from -60 dB to full scale and back every 1.5 s, so that shapers
        meet both small and large samples. */
    static Stereo sweptNoise (int numSamples, double rate, juce::int64 seed)
    {
        Stereo signal (numSamples);
        juce::Random random (seed);
        const auto period = 1.5 * rate;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto phase = std::fmod ((double) i / period, 1.0);
            const auto level = (float) std::pow (10.0, -3.0 * std::abs (1.0 - 2.0 * phase));
            signal.left[(size_t) i] = level * (2.0f * random.nextFloat() - 1.0f);
            signal.right[(size_t) i] = level * (2.0f * random.nextFloat() - 1.0f);
        }

        return signal;
    }

    int size() const noexcept { return (int) left.size(); }
    const float* const* read() noexcept { return (pointers = { left.data(), right.data() }).data(); }
    float* const* write() noexcept { return (pointers = { left.data(), right.data() }).data(); }

    std::vector<float> left, right;
    std::array<float*, 2> pointers {};
};

/** The difference of an output from the reference's, decibels below the reference (RMS over the
    first numChannels channels); kIdenticalDb when they are the same, 0 when the reference is
    silent. */
inline double differenceDb (const Stereo& output, const Stereo& reference, int numChannels = 2)
{
    double difference = 0.0, signal = 0.0;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto& got = c == 0 ? output.left : output.right;
        const auto& expected = c == 0 ? reference.left : reference.right;

        for (size_t i = 0; i < got.size(); ++i)
        {
            const auto d = (double) got[i] - (double) expected[i];
            difference += d * d;
            signal += (double) expected[i] * (double) expected[i];
        }
    }

    if (signal <= 0.0)
        return 0.0;

    return difference <= 0.0 ? kIdenticalDb : 10.0 * std::log10 (difference / signal);
}

/** Runs a module and its reference side by side over input, in blocks of 1..maxBlock samples
    whose sizes are drawn from random. Before each block, change (random, done) sets both alike
    (done: the first sample of the block); run (which, buffers, start, count) then processes the
    block on one of them (which 0: the module, 1: the reference). Stops at a fatal failure.
    Returns differenceDb over the first numChannels channels. */
template <typename Change, typename Run>
double compare (const Stereo& input, juce::Random& random, int maxBlock, Change&& change, Run&& run,
                int numChannels = 2)
{
    Stereo output = input, reference = input;

    for (int done = 0; done < input.size() && ! ::testing::Test::HasFatalFailure();)
    {
        const auto count = std::min (input.size() - done, 1 + random.nextInt (maxBlock));
        change (random, done);
        run (0, output.write(), done, count);
        run (1, reference.write(), done, count);
        done += count;
    }

    return differenceDb (output, reference, numChannels);
}

/** compare with the block sizes and the changes drawn from a generator seeded with seed. */
template <typename Change, typename Run>
double compare (const Stereo& input, juce::int64 seed, int maxBlock, Change&& change, Run&& run, int numChannels = 2)
{
    juce::Random random (seed);
    return compare (input, random, maxBlock, change, run, numChannels);
}

/** Prints the difference and expects it below kBoundDb. */
inline void expectWithinBound (const juce::String& what, double sampleRate, double db)
{
    std::printf ("[ difference ] %s at %.0f Hz: %.1f dB\n", what.toRawUTF8(), sampleRate, db);
    EXPECT_LT (db, kBoundDb) << what << " at " << sampleRate << " Hz";
}

/** Gestures one after another, each with its own length, as a voice's progress runs over them. */
struct GestureClock
{
    /** Moves on to the block starting at done; true when a new gesture begins there, its length
        drawn from shortestSeconds up to longestSeconds, evenly in the logarithm. */
    bool advance (juce::Random& random, int done, double sampleRate, double shortestSeconds, double longestSeconds)
    {
        elapsed += done - lastDone;
        lastDone = done;

        if (done > 0 && elapsed < length)
            return false;

        length =
            (int) (sampleRate * shortestSeconds * std::pow (longestSeconds / shortestSeconds, random.nextDouble()));
        elapsed = 0;
        return true;
    }

    double progress() const noexcept { return std::clamp ((double) elapsed / (double) length, 0.0, 1.0); }
    double step() const noexcept { return 1.0 / (double) length; }

    int elapsed = 0, lastDone = 0, length = 1;
};
} // namespace modulecomparison
