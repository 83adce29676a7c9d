// The pitch shifter's windows run in float over a chunk at a time. The voice filter glides its cutoff in blocks, makes
// its coefficients in float and filters both channels side by side in double. Each test here runs it beside a plain
// copy of the filter that glides sample by sample in float and takes a tangent on every sample, over long runs of noise
// in blocks of changing sizes (the pitch shifter beside its copy with a sine per window), and requires the difference
// to stay 90 dB below the signal.

#include "engine/modules/PitchShifter.h"
#include "engine/modules/VoiceFilter.h"
#include "support/ModuleComparison.h"
#include "support/ReferenceModules.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
using namespace modulecomparison;
using referencemodules::ReferenceFilter;

constexpr double kPi = 3.14159265358979323846;
constexpr double kSeconds = 10.0;
constexpr int kMaxBlock = 600;

/** How the cutoff moves from block to block. */
enum class Motion
{
    held,      ///< a new cutoff each gesture, then held: the glide settles
    drifting,  ///< a few tenths of a percent per block, as a slow motion moves it
    wandering, ///< a random walk of up to 5 % a block, as the random motion shape moves it
    jumping    ///< anywhere in 40 Hz..18 kHz every block
};

struct Case
{
    const char* name;
    Motion motion;
    /** Largest sweep either way, octaves (0: none). */
    float maxSweep;
    /** Channels the module is called with on each block: 2, or 1 now and then. */
    bool monoBlocks;
};

constexpr Case kCases[] = {
    { "held cutoffs, no sweep", Motion::held, 0.0f, false },
    { "held cutoffs, slow and steep sweeps", Motion::held, 8.0f, false },
    { "drifting cutoff", Motion::drifting, 0.0f, false },
    { "wandering cutoff with sweeps", Motion::wandering, 4.0f, false },
    { "jumping cutoff, some mono blocks", Motion::jumping, 2.0f, true },
};

/** Difference of the module's output from the reference's over both channels, dB below the
    reference. */
double runCase (const Case& c, double rate, juce::int64 seed)
{
    juce::Random generator (seed);
    const auto input = Stereo::halfScaleNoiseByChannel ((int) (kSeconds * rate), generator);

    VoiceFilter module;
    ReferenceFilter plain;
    module.prepare (rate, 2);
    plain.sampleRate = rate;

    GestureClock clock;
    auto logCutoff = std::log (1000.0);
    auto channels = 2;

    return compare (
        input, generator, kMaxBlock,
        [&] (juce::Random& random, int done)
        {
            if (clock.advance (random, done, rate, 0.02, 4.0))
            {
                // A new gesture of 20 ms .. 4 s with a new type, resonance (high ones often) and
                // sweep.
                module.type = plain.type = random.nextInt (3);
                module.resonance = plain.resonance =
                    random.nextBool() ? 1.0f - 0.1f * random.nextFloat() : random.nextFloat();
                module.sweep = plain.sweep = c.maxSweep * (2.0f * random.nextFloat() - 1.0f);
                logCutoff = std::log (40.0) + std::log (450.0) * random.nextDouble();
            }

            switch (c.motion)
            {
                case Motion::held:
                    break;
                case Motion::drifting:
                    logCutoff += 0.004 * (random.nextDouble() - 0.3);
                    break;
                case Motion::wandering:
                    logCutoff += 0.05 * (2.0 * random.nextDouble() - 1.0);
                    break;
                case Motion::jumping:
                    logCutoff = std::log (40.0) + std::log (450.0) * random.nextDouble();
                    break;
            }

            logCutoff = std::clamp (logCutoff, std::log (40.0), std::log (18000.0));
            module.cutoff = plain.cutoff = (float) std::exp (logCutoff);
            channels = c.monoBlocks && random.nextInt (5) == 0 ? 1 : 2;
        },
        [&] (int which, float* const* buffers, int start, int count)
        {
            if (which == 0)
                module.process (buffers, channels, start, count, clock.progress(), clock.step());
            else
                plain.process (buffers, channels, start, count, clock.progress(), clock.step());
        });
}

TEST (FilterSpeedModules, VoiceFilterStaysWithinTheBoundOfTheExactFilter)
{
    juce::int64 seed = 71;

    for (const auto& c : kCases)
        for (const auto rate : kSampleRates)
            expectWithinBound (juce::String ("VoiceFilter, ") + c.name + ",", rate, runCase (c, rate, ++seed));
}

TEST (FilterSpeedModules, VoiceFilterHeldCutoffSettlesWhereTheFloatGlideHalts)
{
    // After a long hold the smoothed cutoff stands exactly where a float glide halts short of its
    // target, whichever side it came from.
    for (const auto rate : kSampleRates)
    {
        for (const auto from : { 200.0f, 9000.0f })
        {
            VoiceFilter module;
            ReferenceFilter plain;
            module.prepare (rate, 2);
            plain.sampleRate = rate;
            std::vector<float> left (512), right (512);
            float* buffers[] = { left.data(), right.data() };

            module.cutoff = plain.cutoff = from;
            module.process (buffers, 2, 0, 1, 0.0, 0.0);
            plain.process (buffers, 2, 0, 1, 0.0, 0.0);
            module.cutoff = plain.cutoff = 1234.5f;

            for (int block = 0; block < 200; ++block)
            {
                module.process (buffers, 2, 0, 512, 0.0, 0.0);
                plain.process (buffers, 2, 0, 512, 0.0, 0.0);
            }

            EXPECT_EQ (module.getSmoothedCutoff(), plain.smoothed) << from << " Hz at " << rate;
            EXPECT_NE (module.getSmoothedCutoff(), 1234.5f) << from << " Hz at " << rate;
        }
    }
}
/** The pitch shifter computed with a sine per window and a remainder per sample, in double. */
struct ReferencePitch
{
    void prepare (double rate)
    {
        window = std::max (PitchShifter::kMinWindow, (int) (PitchShifter::kWindowSeconds * rate));
        lineLength = 2 * window + PitchShifter::kLineMargin;
        lines.assign (2, std::vector<float> ((size_t) lineLength, 0.0f));
    }

    float tap (const std::vector<float>& line, double frames) const
    {
        auto position = (double) writePosition - frames;

        if (position < 0.0)
            position += (double) lineLength;

        const auto whole = std::min ((int) position, lineLength - 1);
        const auto fraction = (float) (position - (double) whole);
        const auto next = whole + 1 < lineLength ? whole + 1 : 0;
        return line[(size_t) whole] + fraction * (line[(size_t) next] - line[(size_t) whole]);
    }

    void process (float* const* buffers, int startSample, int numSamples)
    {
        const auto span = (double) window;
        const auto halfWindow = (double) (window / 2);

        for (int i = startSample; i < startSample + numSamples; ++i)
        {
            ratio += (targetRatio - ratio) * glideCoefficient;

            for (int c = 0; c < 2; ++c)
                lines[(size_t) c][(size_t) writePosition] = buffers[c][i];

            delay = std::fmod (delay + 1.0 - ratio, span);

            if (delay < 0.0)
                delay += span;

            auto delay2 = delay + halfWindow;

            if (delay2 >= span)
                delay2 -= span;

            const auto w1 = std::sin (kPi * delay / span);
            const auto w2 = std::sin (kPi * delay2 / span);
            const auto norm = 1.0 / (w1 + w2 + 0.000001);

            for (int c = 0; c < 2; ++c)
            {
                const auto& line = lines[(size_t) c];
                buffers[c][i] = (float) (((double) tap (line, delay) * w1 + (double) tap (line, delay2) * w2) * norm);
            }

            writePosition = writePosition + 1 < lineLength ? writePosition + 1 : 0;
        }
    }

    double targetRatio = 1.0, glideCoefficient = 1.0;
    int window = 0, lineLength = 0, writePosition = 0;
    double delay = 0.0, ratio = 1.0;
    std::vector<std::vector<float>> lines;
};

TEST (FilterSpeedModules, PitchShifterStaysWithinTheBoundOfTheExactWindows)
{
    // Targets anywhere in +-36 semitones, often a new one every block, with glides from instant to
    // seconds long, in blocks of 1..600 samples (chunks split anywhere, the line wrapping mid-chunk).
    constexpr double kGlides[] = { 1.0, 0.01, 0.001, 0.0001 };

    for (const auto rate : kSampleRates)
    {
        juce::Random generator (81);
        const auto input = Stereo::halfScaleNoiseByChannel ((int) (kSeconds * rate), generator);
        PitchShifter module;
        ReferencePitch plain;
        module.prepare (rate, 2);
        plain.prepare (rate);

        const auto db = compare (
            input, generator, kMaxBlock,
            [&] (juce::Random& random, int)
            {
                if (random.nextInt (3) != 0)
                    return;

                module.targetRatio = plain.targetRatio =
                    PitchShifter::ratioOfSemitones (72.0 * random.nextDouble() - 36.0);
                module.glideCoefficient = plain.glideCoefficient = kGlides[random.nextInt (4)];
            },
            [&] (int which, float* const* buffers, int start, int count)
            {
                if (which == 0)
                    module.process (buffers, 2, start, count);
                else
                    plain.process (buffers, start, count);
            });

        expectWithinBound ("PitchShifter", rate, db);
        EXPECT_NEAR (module.getDelay(), plain.delay, 1.0e-6) << rate << " Hz";
    }
}
} // namespace
