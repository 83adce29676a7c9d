/*
 * Plays a stretch of the input history as a loop, with its end crossfaded into its beginning. A
 * successful capture sets the length, crossfade, rate and read position that render then works
 * from, sample by sample. The rate and smoothing can change while the loop runs, and the read
 * position carries on from one render call to the next.
 */
#include "engine/modules/DividePlayer.h"

#include "engine/InputHistory.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr double kHalfPi = juce::MathConstants<double>::halfPi;
} // namespace

void DividePlayer::prepare (double newSampleRate, int newChannels, int newCapacity, int maxBlockSize,
                            CaptureBuffer* sharedStorage)
{
    if (sharedStorage != nullptr)
        buffer.prepareShared (newSampleRate, *sharedStorage, maxBlockSize);
    else
        buffer.prepare (newSampleRate, newChannels, newCapacity, maxBlockSize);

    active = false;
    readPosition = 0.0;
    length = 0;
    crossfade = 0;
}

// The rate is left as it is, since the next successful capture sets it.
void DividePlayer::reset() noexcept
{
    buffer.release();
    active = false;
    length = 0;
    crossfade = 0;
    readPosition = 0.0;
}

int DividePlayer::smoothingFrames (float smoothingMs) const noexcept
{
    return buffer.msToFrames (smoothingMs, kMinSmoothingMs, kMaxSmoothingMs);
}

void DividePlayer::capture (const InputHistory& history, int captureLength, float smoothingMs, double newRate) noexcept
{
    const auto frames = buffer.beginCapture (history, captureLength, kMinCapture);

    // With no frames taken, the length, read position and play state stay as they were.
    if (frames == 0)
        return;

    length = frames;
    // Whole-number division: 64 frames allow a crossfade of at most 16, and fewer than 4 allow
    // none.
    crossfade = std::min (frames / kCrossfadeDivisor, smoothingFrames (smoothingMs));

    readPosition = 0.0;
    active = true;
    setRate (newRate);
}

void DividePlayer::setRate (double newRate) noexcept
{
    // The comparison is false for a value that is not a number, which so ends up at kMinRate.
    rate = newRate >= kMinRate ? std::min (newRate, kMaxRate) : kMinRate;
}

void DividePlayer::setSmoothing (float smoothingMs) noexcept
{
    if (length > 0)
        crossfade = std::min (length / kCrossfadeDivisor, smoothingFrames (smoothingMs));
}

float DividePlayer::readFrame (const CaptureBuffer::Reader& frames, double position) const noexcept
{
    // On the last frame the neighbour is that frame itself: with length 64, position 63.5 blends
    // frame 63 with frame 63.
    const auto i = std::clamp ((int) position, 0, length - 1);
    const auto f = (float) (position - (double) i);
    return (1.0f - f) * frames[i] + f * frames[std::min (i + 1, length - 1)];
}

void DividePlayer::render (float* const* signal, int numChannels, int startSample, int numSamples) noexcept
{
    // A length of at least 1 keeps readFrame's clamp range valid and the cycle above 0 for fmod.
    if (! active || length <= 0 || signal == nullptr)
        return;

    buffer.keepAhead();

    std::array<CaptureBuffer::Reader, CaptureBuffer::kMaxChannels> readers;

    for (int c = 0; c < CaptureBuffer::kMaxChannels; ++c)
        readers[(size_t) c] = buffer.getReader (c);

    auto readerOf = [&] (int c) -> const CaptureBuffer::Reader&
    { return readers[(size_t) std::min (c, CaptureBuffer::kMaxChannels - 1)]; };

    const auto end = (double) length;
    // The wrap zone is the last X frames; after the first pass the loop cycles over frames
    // X..L-1, so it repeats every L - X frames (at least 1, since X <= L / 4).
    const auto fadeStart = (double) (length - crossfade);
    const auto cycle = fadeStart;

    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        // Without a crossfade there is no zone to divide by.
        if (crossfade > 0 && readPosition >= fadeStart)
        {
            // Equal power from the capture's end into its head.
            const auto offset = readPosition - fadeStart;
            const auto angle = offset / (double) crossfade * kHalfPi;
            const auto tailGain = (float) std::cos (angle);
            const auto headGain = (float) std::sin (angle);

            for (int c = 0; c < numChannels; ++c)
            {
                const auto& frames = readerOf (c);
                signal[c][i] = tailGain * readFrame (frames, readPosition) + headGain * readFrame (frames, offset);
            }
        }
        else
        {
            for (int c = 0; c < numChannels; ++c)
                signal[c][i] = readFrame (readerOf (c), readPosition);
        }

        readPosition += rate;

        // Subtracting the cycle once is not enough when the rate exceeds it (a capture of a few
        // frames at a high rate): the remainder keeps the position inside the loop in fixed time.
        if (readPosition >= end)
        {
            // The head has already sounded up to frame X during the fade, so the loop resumes
            // there: with length 64 and crossfade 16, position 65.5 becomes 16 + 1.5 = 17.5.
            readPosition = (double) crossfade + std::fmod (readPosition - end, cycle);

            // Catches a sum rounded up to the end, and a position that is not a number.
            if (! (readPosition < end))
                readPosition = (double) crossfade;
        }
    }
}
