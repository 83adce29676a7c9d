/*
 * Checks a peak limiter whose one gain follows the loudest channel and whose knee bounds what the
 * gain lets through. The two process helpers feed JUCE buffers to it, whole or in blocks, and the
 * tests read the samples and the gain left behind. Some tests compare with numbers worked out by
 * hand, others with a second run or with a plain reference loop. The limiter keeps its gain
 * between calls, so each run prepares it first and then sends blocks in time order.
 */
#include "engine/SafetyLimiter.h"
#include "support/SignalHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
/** The loudest sample the knee lets through. */
constexpr float kOutputLimit = SafetyLimiter::kCeiling + SafetyLimiter::kKneeWidth;

const double kSampleRates[] = { 44100.0, 48000.0, 96000.0 };

// Runs the limiter in place on one stretch of the buffer. The pointer array has two entries, so
// the buffer may have at most two channels, and start + numSamples must stay within its length.
void process (SafetyLimiter& limiter, juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    float* channels[2] = {};
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        channels[c] = buffer.getWritePointer (c, start);

    limiter.process (channels, buffer.getNumChannels(), numSamples);
}

void process (SafetyLimiter& limiter, juce::AudioBuffer<float>& buffer)
{
    process (limiter, buffer, 0, buffer.getNumSamples());
}

/** What the knee makes of a sample that is already scaled by the gain. */
float knee (float y)
{
    // Up to the ceiling the sample passes as it is. Above it, tanh squeezes the excess into less
    // than one knee width: an excess of one width comes out as tanh(1), about 0.76 of a width. The
    // magnitude is shaped and the sign put back, so both polarities bend alike.
    const auto magnitude = std::abs (y);
    if (magnitude <= SafetyLimiter::kCeiling)
        return y;

    return std::copysign (SafetyLimiter::kCeiling +
                              SafetyLimiter::kKneeWidth *
                                  std::tanh ((magnitude - SafetyLimiter::kCeiling) / SafetyLimiter::kKneeWidth),
                          y);
}
} // namespace

TEST (SafetyLimiter, CoefficientsFollowTheSampleRate)
{
    struct Case
    {
        double sampleRate;
        double attack, release;
    };

    // The values fit 1 - exp(-1 / n), with n the time constant in samples. At 48000 Hz the 80 ms
    // release is 3840 samples, which gives 0.000260; at 1000 Hz it is 80 samples, which gives
    // 0.012422. At 12.5 Hz it is exactly one sample, so release becomes 1 too. Zero, negative and
    // NaN rates must also give 1.
    const Case cases[] = {
        { 44100.0, 0.022421, 0.000283 },
        { 48000.0, 0.020618, 0.000260 },
        { 96000.0, 0.010363, 0.000130 },
        // When a time constant is one sample or less, the gain jumps straight to its target.
        { 1000.0, 1.0, 0.012422 },
        { 500.0, 1.0, 0.024690 },
        { 12.5, 1.0, 1.0 },
        { 10.0, 1.0, 1.0 },
        { 0.0, 1.0, 1.0 },
        { -48000.0, 1.0, 1.0 },
        { std::numeric_limits<double>::quiet_NaN(), 1.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        SafetyLimiter limiter;
        limiter.prepare (c.sampleRate);
        // The tolerance is half a unit in the sixth decimal, the precision to which the table is
        // rounded.
        EXPECT_NEAR (limiter.getAttackCoefficient(), c.attack, 5.0e-7) << c.sampleRate << " Hz";
        EXPECT_NEAR (limiter.getReleaseCoefficient(), c.release, 5.0e-7) << c.sampleRate << " Hz";
        EXPECT_EQ (limiter.getGain(), 1.0f);
    }
}

TEST (SafetyLimiter, QuietSignalPassesUnchanged)
{
    // 0.5 lies under the ceiling, so the target stays 1 and the gain never moves. Multiplying by
    // exactly 1 changes no bits, which is why the comparisons need no tolerance.
    SafetyLimiter limiter;
    limiter.prepare (48000.0);

    juce::AudioBuffer<float> buffer (2, 4096);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, buffer.getNumSamples());

    process (limiter, buffer);

    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < buffer.getNumSamples(); ++s)
            ASSERT_EQ (buffer.getSample (c, s), 0.5f) << "channel " << c << " sample " << s;

    EXPECT_EQ (limiter.getGain(), 1.0f);
}

TEST (SafetyLimiter, SpikeAfterSilenceTakesOneAttackStepAndTheKneeCatchesIt)
{
    constexpr int kSpikeAt = 1000;
    constexpr float kSpike = 2.0f;
    constexpr float kOtherChannel = 0.5f;

    for (const auto sampleRate : kSampleRates)
    {
        for (const int spikeChannel : { 0, 1 })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, spike on channel " << spikeChannel);
            const auto otherChannel = 1 - spikeChannel;
            SafetyLimiter limiter;
            limiter.prepare (sampleRate);

            // The spike is the last frame, so the gain read after processing has taken just one
            // attack step and no release step.
            juce::AudioBuffer<float> buffer (2, kSpikeAt + 1);
            // JUCE does not clear a new buffer's samples, and the silence before the spike must be
            // real for the gain to be still 1 there.
            buffer.clear();
            buffer.setSample (spikeChannel, kSpikeAt, kSpike);
            buffer.setSample (otherChannel, kSpikeAt, kOtherChannel);

            process (limiter, buffer);

            const auto target = SafetyLimiter::kCeiling / kSpike; // 0.4885
            // One step covers the attack coefficient's share of the way from 1 to the target. At
            // 48000 Hz that is 1 - 0.5115 * 0.020618 = 0.98945, so the spike is still about 1.979
            // when it reaches the knee.
            const auto expectedGain = 1.0f + (target - 1.0f) * limiter.getAttackCoefficient();
            EXPECT_NEAR (target, 0.4885f, 1.0e-6f);
            EXPECT_NEAR (limiter.getGain(), expectedGain, 1.0e-6f);

            EXPECT_EQ (testsignals::peak (buffer, 0, kSpikeAt), 0.0f);
            const auto limited = buffer.getSample (spikeChannel, kSpikeAt);
            EXPECT_LE (limited, kOutputLimit);
            // One value serves all three rates: the scaled spike is so far above the ceiling that
            // tanh has flattened out at 1, and small differences in gain no longer show.
            EXPECT_NEAR (limited, 0.9886f, 1.0e-5f);
            EXPECT_NEAR (limited, knee (kSpike * expectedGain), 1.0e-6f);

            // The loudest channel sets one gain for all, so the stereo image does not shift.
            EXPECT_NEAR (buffer.getSample (otherChannel, kSpikeAt), kOtherChannel * expectedGain, 1.0e-6f);

            // Preparing again must discard the reduced gain, not only recompute the coefficients.
            limiter.prepare (sampleRate);
            EXPECT_EQ (limiter.getGain(), 1.0f);
        }
    }
}

TEST (SafetyLimiter, LoudSineStaysBelowTheLimitAndRecoversWithTheRelease)
{
    constexpr double kFrequency = 1000.0;
    constexpr double kSeconds = 2.0;

    for (const auto sampleRate : kSampleRates)
    {
        SCOPED_TRACE (sampleRate);
        SafetyLimiter limiter;
        limiter.prepare (sampleRate);

        const auto length = (int) (kSeconds * sampleRate);
        juce::AudioBuffer<float> buffer (2, length);
        testsignals::fillSine (buffer, kFrequency, sampleRate, 1.0f);

        // Host-sized blocks: the gain carries from one to the next.
        constexpr int kBlock = 512;
        for (int start = 0; start < length; start += kBlock)
            process (limiter, buffer, start, std::min (kBlock, length - start));

        EXPECT_LE (testsignals::peak (buffer), kOutputLimit);
        // The second half starts one second in, more than twelve release time constants, so the
        // gain has settled and the start of the sine does not count.
        const auto steadyPeak = testsignals::peak (buffer, length / 2, length / 2);
        EXPECT_NEAR (steadyPeak, SafetyLimiter::kCeiling, 0.005f);

        // After the sine, silence: the gain climbs back to 1 along the 80 ms one-pole curve,
        // 1 - 1/e of the way after one time constant.
        const auto gainAfterSine = limiter.getGain();
        // The recovery below is divided by 1 - gainAfterSine, so it means something only if the
        // sine has pulled the gain clearly under 1.
        EXPECT_LT (gainAfterSine, 0.999f);

        // One release time constant in samples, for example 3840 at 48000 Hz.
        const auto timeConstant = (int) std::lround (SafetyLimiter::kReleaseSeconds * sampleRate);
        juce::AudioBuffer<float> silence (2, timeConstant);
        silence.clear();
        process (limiter, silence);

        EXPECT_EQ (testsignals::peak (silence), 0.0f);
        const auto recovered = (limiter.getGain() - gainAfterSine) / (1.0f - gainAfterSine);
        EXPECT_NEAR (recovered, 1.0 - std::exp (-1.0), 2.0e-3);

        // Each silent sample leaves 1 - release of the remaining distance to 1, so after n samples
        // that factor is raised to the power n. Over one time constant about 0.368 of the distance
        // is left.
        const auto expectedGain =
            1.0 - (1.0 - gainAfterSine) * std::pow (1.0 - limiter.getReleaseCoefficient(), timeConstant);
        EXPECT_NEAR (limiter.getGain(), expectedGain, 1.0e-4);
    }
}

TEST (SafetyLimiter, NegativeSamplesAreLimitedSymmetrically)
{
    juce::AudioBuffer<float> positive (2, 20000);
    testsignals::fillNoise (positive, 3.0f);
    // The copy has to be taken before processing, which overwrites its buffer.
    juce::AudioBuffer<float> negative (positive);
    for (int c = 0; c < negative.getNumChannels(); ++c)
        juce::FloatVectorOperations::negate (negative.getWritePointer (c), negative.getReadPointer (c),
                                             negative.getNumSamples());

    // Two limiters, because the gain left by the first run would otherwise carry into the second.
    SafetyLimiter a, b;
    a.prepare (48000.0);
    b.prepare (48000.0);
    process (a, positive);
    process (b, negative);

    // The gain depends on magnitudes only, so mirrored input must give the very same gain, not
    // just a close one.
    EXPECT_EQ (a.getGain(), b.getGain());
    EXPECT_LE (testsignals::peak (positive), kOutputLimit);

    for (int c = 0; c < positive.getNumChannels(); ++c)
        for (int s = 0; s < positive.getNumSamples(); ++s)
            ASSERT_EQ (negative.getSample (c, s), -positive.getSample (c, s)) << "channel " << c << " sample " << s;
}

TEST (SafetyLimiter, BlockSizeDoesNotChangeTheResult)
{
    juce::AudioBuffer<float> whole (2, 9000);
    testsignals::fillNoise (whole, 2.5f, 99);
    juce::AudioBuffer<float> pieces (whole);

    SafetyLimiter one, many;
    one.prepare (44100.0);
    many.prepare (44100.0);
    process (one, whole);

    // One round of these sizes covers 5503 samples. The second round reaches 6910 after its sixth
    // block, and the final 4096 is cut to the 2090 that remain.
    const int blockSizes[] = { 1, 7, 64, 1000, 333, 2, 4096 };
    int start = 0;
    for (int b = 0; start < pieces.getNumSamples(); ++b)
    {
        const auto size = std::min (blockSizes[b % (int) std::size (blockSizes)], pieces.getNumSamples() - start);
        process (many, pieces, start, size);
        start += size;
    }

    EXPECT_EQ (one.getGain(), many.getGain());
    EXPECT_EQ (testsignals::maxDifference (whole, pieces), 0.0f);
}

namespace
{
/** The limiter as first written, one frame at a time: the output the faster one must give. */
struct FrameByFrameLimiter
{
    // Takes over the coefficients, so the limiter must be prepared beforehand. The gain starts at
    // 1, as it does after prepare.
    explicit FrameByFrameLimiter (const SafetyLimiter& prepared)
        : attack (prepared.getAttackCoefficient())
        , release (prepared.getReleaseCoefficient())
    {
    }

    void process (float* const* channels, int numChannels, int numSamples)
    {
        constexpr auto ceiling = SafetyLimiter::kCeiling;
        constexpr auto width = SafetyLimiter::kKneeWidth;

        for (int s = 0; s < numSamples; ++s)
        {
            float peak = 0.0f;
            // fmax ignores a NaN operand, so a NaN sample cannot get into the gain and spoil every
            // later frame.
            for (int c = 0; c < numChannels; ++c)
                peak = std::fmax (peak, std::abs (channels[c][s]));

            // An infinite peak gives a target of 0, and the gain steps towards it while staying
            // finite. Silence takes the other branch, so there is no division by zero.
            const auto target = peak > ceiling ? ceiling / peak : 1.0f;
            const auto coefficient = gain > target ? attack : release;
            // The gain moves before it is applied, so a loud frame is already turned down by its
            // own step.
            gain += (target - gain) * coefficient;

            for (int c = 0; c < numChannels; ++c)
            {
                auto y = channels[c][s] * gain;
                const auto magnitude = std::abs (y);
                // A NaN fails this comparison and is written back as NaN. An infinite sample
                // passes it, tanh gives 1, and the output is ceiling + width with the sample's
                // sign.
                if (magnitude > ceiling)
                    y = std::copysign (ceiling + width * std::tanh ((magnitude - ceiling) / width), y);
                channels[c][s] = y;
            }
        }
    }

    // Persists between calls, so blocks join up without a jump.
    float gain = 1.0f;
    float attack;
    float release;
};
} // namespace

TEST (SafetyLimiter, GivesExactlyTheFrameByFrameOutput)
{
    constexpr int kLength = 24000;
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

    struct Signal
    {
        const char* name;
        float amplitude; ///< of the noise in the first half; the second half is at a tenth of it
        bool withNonFinite;
    };

    // Loud stretches that hold the gain down, quiet ones where it recovers (and comes to rest
    // short of 1), and samples that are no numbers at all.
    const Signal signals[] = {
        { "quiet", 0.9f, false },     { "full scale", 1.0f, false },          { "hot", 3.0f, false },
        { "very hot", 20.0f, false }, { "hot with inf and NaN", 3.0f, true },
    };
    // Several sizes do not divide 24000, so short last blocks are covered too: blocks of 7 end
    // with 4 samples, blocks of 1024 with 448.
    const int blockSizes[] = { 1, 7, 128, 129, 300, 1024 };

    for (const auto sampleRate : kSampleRates)
    {
        for (const auto& signal : signals)
        {
            for (const int numChannels : { 1, 2 })
            {
                juce::AudioBuffer<float> input (numChannels, kLength);
                testsignals::fillNoise (input, signal.amplitude, 7);
                // Scales the second half down in place. The "hot" noise drops to 0.3, under the
                // ceiling, while "very hot" only drops to 2.0 and keeps the limiter working.
                for (int c = 0; c < numChannels; ++c)
                    juce::FloatVectorOperations::multiply (input.getWritePointer (c, kLength / 2), 0.1f, kLength / 2);

                if (signal.withNonFinite)
                {
                    input.setSample (0, 1000, kNaN);
                    // With two channels the positive infinity lands on the second one; with one
                    // channel all three odd samples share channel 0.
                    input.setSample (numChannels - 1, 2000, kInf);
                    input.setSample (0, 3000, -kInf);
                }

                for (const int blockSize : blockSizes)
                {
                    SCOPED_TRACE (testing::Message() << sampleRate << " Hz, " << signal.name << ", " << numChannels
                                                     << " channels, blocks of " << blockSize);
                    SafetyLimiter limiter;
                    limiter.prepare (sampleRate);
                    FrameByFrameLimiter reference (limiter);

                    // Both work on copies, so every block size starts from the same untouched
                    // input.
                    juce::AudioBuffer<float> fast (input);
                    juce::AudioBuffer<float> expected (input);

                    for (int start = 0; start < kLength; start += blockSize)
                    {
                        const auto size = std::min (blockSize, kLength - start);
                        process (limiter, fast, start, size);

                        float* channels[2] = {};
                        for (int c = 0; c < numChannels; ++c)
                            channels[c] = expected.getWritePointer (c, start);
                        reference.process (channels, numChannels, size);

                        // Comparing after each block shows where the two first part, which the
                        // sample comparison at the end would not tell.
                        ASSERT_EQ (limiter.getGain(), reference.gain) << "after the block at " << start;
                    }

                    // Bit for bit, so that a NaN compares too.
                    for (int c = 0; c < numChannels; ++c)
                        ASSERT_EQ (std::memcmp (fast.getReadPointer (c), expected.getReadPointer (c),
                                                sizeof (float) * (size_t) kLength),
                                   0)
                            << "channel " << c;
                }
            }
        }
    }
}
