#include "engine/SlicePlayer.h"

#include "engine/InputHistory.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kDefaultSampleRate = 44100.0;
constexpr double kMsToSeconds = 0.001;
constexpr float kMinSmoothingMs = 1.0f;
constexpr float kMaxSmoothingMs = 50.0f;
/** The crossfade never takes more than this share of the loop. */
constexpr int kCrossfadeDivisor = 4;
} // namespace

void SlicePlayer::prepare (double newSampleRate, int newChannels, int newCapacity)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : kDefaultSampleRate;
    capacity = std::max (kMinCapacity, newCapacity);
    channels = std::clamp (newChannels, 1, 2);
    buffers.assign ((size_t) channels, std::vector<float> ((size_t) capacity, 0.0f));
    active = false;
    position = 0.0;
    captured = 0;
    loopLength = 0;
}

void SlicePlayer::reset() noexcept
{
    active = false;
    position = 0.0;
    captured = 0;
    loopLength = 0;
}

int SlicePlayer::smoothingFrames (float ms) const noexcept
{
    return (int) ((double) std::clamp (ms, kMinSmoothingMs, kMaxSmoothingMs) * kMsToSeconds * sampleRate);
}

void SlicePlayer::capture (const InputHistory& history, int captureLength, int repeatLength, float smoothingMs,
                           bool playReverse) noexcept
{
    const auto total = history.getTotalWritten();

    if (total == 0 || capacity == 0)
        return;

    const auto available =
        (int) std::min<juce::uint64> (total, (juce::uint64) std::min (history.getLength(), capacity));

    if (available <= 0)
        return;

    smoothing = smoothingFrames (smoothingMs);

    const auto wanted = std::max (captureLength, repeatLength);
    const auto frames = std::clamp (wanted, std::min (available, kMinLoop), available);
    const auto first = total - (juce::uint64) frames;

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* buffer = buffers[(size_t) ch].data();

        for (int k = 0; k < frames; ++k)
            buffer[k] = history.readSample (ch, first + (juce::uint64) k);
    }

    captured = frames;
    reverse = playReverse;
    position = 0.0;
    active = true;
    loopLength = std::clamp (repeatLength, std::min (captured, kMinLoop), captured);
    crossfade = std::min (loopLength / kCrossfadeDivisor, smoothing);
}

void SlicePlayer::setRepeatLength (int frames) noexcept
{
    if (! active || captured < 1)
        return;

    const auto newLength = std::clamp (frames, std::min (captured, kMinLoop), captured);

    if (newLength == loopLength)
        return;

    loopLength = newLength;
    crossfade = std::min (loopLength / kCrossfadeDivisor, smoothing);

    if (position >= (double) loopLength)
        position = std::fmod (position, (double) loopLength);
}

void SlicePlayer::setSmoothing (float ms) noexcept
{
    smoothing = smoothingFrames (ms);

    if (loopLength > 0)
        crossfade = std::min (loopLength / kCrossfadeDivisor, smoothing);
}

void SlicePlayer::render (float* const* signal, int numChannels, int startSample, int numSamples) noexcept
{
    if (! active || loopLength <= 0 || channels <= 0)
        return;

    const auto length = (double) loopLength;
    const auto fade = (double) crossfade;
    const auto fadeStart = length - fade;
    const auto loopOffset = captured - loopLength;
    const auto lastFrame = captured - 1;

    // The loop's frame at a play position; positions are whole numbers, so there is nothing to
    // interpolate.
    auto frameAt = [&] (const float* buffer, double p)
    {
        const auto index = std::clamp (loopOffset + (int) std::max (p, 0.0), 0, lastFrame);
        return buffer[index];
    };

    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        const auto inFade = crossfade > 0 && position >= fadeStart;
        const auto playPosition = reverse ? length - 1.0 - position : position;

        for (int c = 0; c < numChannels; ++c)
        {
            const auto* buffer = buffers[(size_t) std::min (c, channels - 1)].data();

            if (inFade)
            {
                const auto o = position - fadeStart;
                const auto angle = o / fade * juce::MathConstants<double>::halfPi;
                const auto tail = frameAt (buffer, playPosition);
                const auto head = frameAt (buffer, reverse ? length - 1.0 - o : o);
                signal[c][i] = (float) (std::sin (angle) * head + std::cos (angle) * tail);
            }
            else
            {
                signal[c][i] = frameAt (buffer, playPosition);
            }
        }

        position += 1.0;

        if (position >= length)
            position = fade;
    }
}
