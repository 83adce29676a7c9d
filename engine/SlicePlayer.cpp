/*
 * Loops the newest part of a stretch of input over the signal it is given. A capture fixes how
 * many frames there are, and the loop length and crossfade are derived from that count; both
 * setters derive the crossfade again, so it stays within its share of the loop. Rendering walks
 * one shared position through the loop for all channels and takes frames from the capture buffer,
 * which has to be prepared first.
 */
#include "engine/SlicePlayer.h"

#include "engine/InputHistory.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr float kMinSmoothingMs = 1.0f;
constexpr float kMaxSmoothingMs = 50.0f;
/** The crossfade never takes more than this share of the loop. */
constexpr int kCrossfadeDivisor = 4;
} // namespace

void SlicePlayer::prepare (double newSampleRate, int newChannels, int newCapacity, int maxBlockSize)
{
    buffer.prepare (newSampleRate, newChannels, newCapacity, maxBlockSize);
    active = false;
    position = 0.0;
    captured = 0;
    loopLength = 0;
}

// Crossfade and smoothing keep their old values; capture sets both before render can use them
// again.
void SlicePlayer::reset() noexcept
{
    buffer.release();
    active = false;
    position = 0.0;
    captured = 0;
    loopLength = 0;
}

int SlicePlayer::smoothingFrames (float ms) const noexcept
{
    return buffer.msToFrames (ms, kMinSmoothingMs, kMaxSmoothingMs);
}

void SlicePlayer::capture (const InputHistory& history, int captureLength, int repeatLength, float smoothingMs,
                           bool playReverse) noexcept
{
    const auto frames = buffer.beginCapture (history, std::max (captureLength, repeatLength), kMinLoop);

    if (frames == 0)
        return;

    smoothing = smoothingFrames (smoothingMs);
    captured = frames;
    reverse = playReverse;
    position = 0.0;
    active = true;
    // The lower bound shrinks with a short capture so that it never exceeds the upper one: with 20
    // frames captured, a request for 5 gives a loop of 20.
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

    // Keeps the phase instead of restarting: at position 900, a new length of 400 continues at
    // 100.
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
    if (! active || loopLength <= 0 || buffer.getNumChannels() <= 0)
        return;

    buffer.keepAhead();

    std::array<CaptureBuffer::Reader, CaptureBuffer::kMaxChannels> readers;

    for (int c = 0; c < CaptureBuffer::kMaxChannels; ++c)
        readers[(size_t) c] = buffer.getReader (c);

    const auto length = (double) loopLength;
    const auto fade = (double) crossfade;
    const auto fadeStart = length - fade;
    // Anchors the loop to the end of the capture: 1000 captured frames and a loop of 400 play
    // frames 600 to 999.
    const auto loopOffset = captured - loopLength;
    const auto lastFrame = captured - 1;

    // The loop's frame at a play position; positions are whole numbers, so there is nothing to
    // interpolate.
    auto frameAt = [&] (const CaptureBuffer::Reader& channelFrames, double p)
    {
        const auto index = std::clamp (loopOffset + (int) std::max (p, 0.0), 0, lastFrame);
        return channelFrames[index];
    };

    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        const auto inFade = crossfade > 0 && position >= fadeStart;
        // The position counts up in both directions; reverse only mirrors the frame read, so in a
        // loop of 400 position 0 reads loop frame 399.
        const auto playPosition = reverse ? length - 1.0 - position : position;

        for (int c = 0; c < numChannels; ++c)
        {
            const auto& frames = readers[(size_t) std::min (c, CaptureBuffer::kMaxChannels - 1)];

            if (inFade)
            {
                const auto o = position - fadeStart;
                const auto angle = o / fade * juce::MathConstants<double>::halfPi;
                const auto tail = frameAt (frames, playPosition);
                const auto head = frameAt (frames, reverse ? length - 1.0 - o : o);
                signal[c][i] = (float) (std::sin (angle) * head + std::cos (angle) * tail);
            }
            else
            {
                signal[c][i] = frameAt (frames, playPosition);
            }
        }

        position += 1.0;

        // The fade has already played the first frames as its head, so the next pass starts behind
        // them. With a length of 400 and a fade of 100, positions 300 to 399 blend in 0 to 99,
        // play resumes at 100, and the loop repeats every 300 samples.
        if (position >= length)
            position = fade;
    }
}
