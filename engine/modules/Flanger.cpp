#include "engine/modules/Flanger.h"

#include "engine/ClampFinite.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr double kDefaultSampleRate = 48000.0;
constexpr double kMsToSeconds = 0.001;
constexpr double kTwoPi = juce::MathConstants<double>::twoPi;
/** An LFO at the Nyquist rate; anything faster is meaningless and would defeat the phase wrap. */
constexpr double kMaxPhaseIncrement = juce::MathConstants<double>::pi;
/** The LFO turns by rotating its sine and cosine one step per sample; every this many samples they
    are taken afresh from the phase, so rounding never builds up. */
constexpr int kLfoResyncFrames = 256;
/** Samples whose LFO values and read positions are worked out together, ahead of the lines. */
constexpr int kChunk = 64;
constexpr auto kLanes = LaneOscillator::kLanes;
static_assert (kLfoResyncFrames % kChunk == 0 && kChunk % (int) kLanes == 0);
} // namespace

double Flanger::maxDelayFramesFor (double sampleRate) noexcept
{
    const auto maxDepthFrames = kMaxDepthMs * kMsToSeconds * sampleRate;
    // centre = depth + offset, and the LFO adds up to the depth again.
    return 2.0 * maxDepthFrames + kCentreOffsetFrames;
}

void Flanger::prepare (double newSampleRate, int newChannels)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : kDefaultSampleRate;
    channels = std::clamp (newChannels, 1, 2);
    lineLength = kLineMargin + (int) std::ceil (maxDelayFramesFor (sampleRate));
    maxDelayFrames = (double) (lineLength - kLineMargin);
    lines.assign ((size_t) channels, std::vector<float> ((size_t) lineLength + 1, 0.0f));
    clear();
}

void Flanger::clear() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);

    writePosition = 0;
    phase = 0.0;
}

void Flanger::process (float* const* buffers, int numChannels, int startSample, int numSamples) noexcept
{
    const auto numProcessed = std::min ({ channels, numChannels, (int) lines.size() });

    if (buffers == nullptr || numProcessed <= 0 || numSamples <= 0 || lineLength <= kLineMargin)
        return;

    const auto stereoLfo = stereo && numProcessed > 1;
    const auto increment = clampFinite (phaseIncrement, 0.0, kMaxPhaseIncrement);
    const auto swing = clampFinite ((double) depth, 0.0, maxDelayFrames);
    const auto middle = clampFinite ((double) centre, kMinDelayFrames, maxDelayFrames);
    const auto fb = (float) clampFinite ((double) feedback, 0.0, (double) kMaxFeedback);
    const auto wet = (float) clampFinite ((double) mix, 0.0, 1.0);
    const auto dry = 1.0f - wet;
    const auto length = (double) lineLength;

    // The LFO turns by rotation, taken afresh from the exact phase every kLfoResyncFrames.
    oscillator.setIncrement (increment);

    // A chunk is never longer than the line, which only at very low sample rates is shorter than
    // kChunk.
    const auto chunkLength = std::min (kChunk, lineLength / (int) kLanes * (int) kLanes);
    std::array<double, kChunk> lfoSin, lfoCos;
    std::array<int, kChunk> wholes;
    std::array<float, kChunk> fractions;

    for (int done = 0; done < numSamples; done += kLfoResyncFrames)
    {
        const auto resyncEnd = std::min (numSamples, done + kLfoResyncFrames);
        // The second channel runs a quarter cycle ahead: sin (phase + pi / 2) is the cosine.
        oscillator.restart (phase);

        for (int first = done; first < resyncEnd; first += chunkLength)
        {
            // Chunks and resync stretches are whole numbers of lane groups, so only the last chunk
            // of a call leaves its lanes part way through a group.
            const auto count = std::min (chunkLength, resyncEnd - first);

            oscillator.fill (lfoSin.data(), lfoCos.data(), count);

            for (int c = 0; c < numProcessed; ++c)
            {
                const auto& lfo = c > 0 && stereoLfo ? lfoCos : lfoSin;
                // A line ahead, so the read position is never below 0; as the delay stays within
                // the line and a chunk is no longer than the line, it is less than three lines on,
                // and two wraps bring it into range (whole-number steps, so the loop vectorises).
                const auto base = (double) writePosition + length;

                for (int i = 0; i < count; ++i)
                {
                    const auto d =
                        std::min (std::max (lfo[(size_t) i] * swing + middle, kMinDelayFrames), maxDelayFrames);
                    const auto r = base + (double) i - d;
                    auto i0 = (int) r;
                    fractions[(size_t) i] = (float) (r - (double) i0);
                    i0 -= i0 >= lineLength ? lineLength : 0;
                    wholes[(size_t) i] = i0 >= lineLength ? i0 - lineLength : i0;
                }

                auto* const line = lines[(size_t) c].data();
                auto* const x = buffers[c] + startSample + first;
                auto write = writePosition;

                for (int i = 0; i < count; ++i)
                {
                    const auto i0 = wholes[(size_t) i];
                    const auto f = fractions[(size_t) i];
                    const auto y = (1.0f - f) * line[i0] + f * line[i0 + 1];
                    const auto in = x[i];
                    line[write] = in + y * fb;

                    // The guard frame past the end repeats the first, for the read beside it.
                    if (write == 0)
                        line[lineLength] = line[0];

                    x[i] = dry * in + wet * y;
                    write = write + 1 < lineLength ? write + 1 : 0;
                }
            }

            writePosition += count;
            writePosition -= writePosition >= lineLength ? lineLength : 0;

            phase += (double) count * increment;

            if (phase > kTwoPi)
                phase = std::fmod (phase, kTwoPi);
        }
    }
}
