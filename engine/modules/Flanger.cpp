#include "engine/modules/Flanger.h"

#include "engine/ClampFinite.h"

#include <juce_core/juce_core.h>

#include <algorithm>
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
    lines.assign ((size_t) channels, std::vector<float> ((size_t) lineLength, 0.0f));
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
    // One step of the rotation: the sine of the next phase is s cos(step) + c sin(step).
    const auto stepSin = std::sin (increment);
    const auto stepCos = std::cos (increment);

    for (int done = 0; done < numSamples; done += kLfoResyncFrames)
    {
        const auto end = std::min (numSamples, done + kLfoResyncFrames);
        // The second channel runs a quarter cycle ahead: sin (phase + pi / 2) is the cosine.
        auto lfoSin = std::sin (phase);
        auto lfoCos = std::cos (phase);

        for (int i = done; i < end; ++i)
        {
            const auto l0 = lfoSin;
            const auto l1 = stereoLfo ? lfoCos : l0;

            for (int c = 0; c < numProcessed; ++c)
            {
                auto& line = lines[(size_t) c];
                auto& x = buffers[c][startSample + i];

                // The clamp keeps the delay within the line, so one wrap brings the read position
                // into range (a read never laps the line).
                const auto d = std::clamp ((c == 0 ? l0 : l1) * swing + middle, kMinDelayFrames, maxDelayFrames);
                auto r = (double) writePosition - d;

                if (r < 0.0)
                    r += length;

                auto i0 = (int) r;
                const auto f = (float) (r - (double) i0);

                if (i0 >= lineLength)
                    i0 -= lineLength;

                const auto i1 = i0 + 1 < lineLength ? i0 + 1 : 0;
                const auto y = (1.0f - f) * line[(size_t) i0] + f * line[(size_t) i1];

                line[(size_t) writePosition] = x + y * fb;
                x = dry * x + wet * y;
            }

            writePosition = writePosition + 1 < lineLength ? writePosition + 1 : 0;
            phase += increment;

            if (phase > kTwoPi)
                phase -= kTwoPi;

            const auto nextSin = lfoSin * stepCos + lfoCos * stepSin;
            lfoCos = lfoCos * stepCos - lfoSin * stepSin;
            lfoSin = nextSin;
        }
    }
}
