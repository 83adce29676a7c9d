/*
 * Adds decaying echoes of a send signal to an output, using one circular line per channel. For
 * each sample the delayed values are read and added to the output, then low-passed, scaled by the
 * feedback and written back together with the new send sample. Ping-pong only swaps which line
 * each echo returns to. The write position and filter states persist between calls, so echoes
 * carry on across blocks; prepare has to size the lines before anything sounds.
 */
#include "engine/modules/PingPongDelay.h"

#include <algorithm>

namespace
{
constexpr int kMaxChannels = 2;

/** Clamps to lo..hi, NaN to lo: a setting that is not a number must not reach the line. */
float clampSetting (float value, float lo, float hi) noexcept
{
    if (! (value >= lo))
        return lo;

    return value > hi ? hi : value;
}
} // namespace

void PingPongDelay::prepare (double newSampleRate, int newChannels)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 0.0;
    channels = std::clamp (newChannels, 1, kMaxChannels);
    lineLength = std::max (0, (int) (kLineSeconds * sampleRate));

    // In mono the second line is emptied, so process must not index it.
    for (size_t c = 0; c < lines.size(); ++c)
        lines[c].assign (c < (size_t) channels ? (size_t) lineLength : 0, 0.0f);

    clear();
}

void PingPongDelay::clear() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);

    writePosition = 0;
    lowPassState = {};
}

int PingPongDelay::getEffectiveDelay() const noexcept
{
    // The inner max keeps the upper bound from falling below 1 when the line is empty or tiny;
    // std::clamp is undefined with reversed bounds.
    return std::clamp (delay, 1, std::max (1, lineLength - 1));
}

void PingPongDelay::process (const float* const* send, float* const* out, int numChannels, int startSample,
                             int numSamples) noexcept
{
    const auto ch = std::min (channels, numChannels);

    // A line of one sample cannot delay anything (never prepared, or a rate below 1 Hz).
    if (numSamples <= 0 || ch <= 0 || lineLength < 2 || send == nullptr || out == nullptr)
        return;

    const auto delaySamples = getEffectiveDelay();
    const auto gain = clampSetting (feedback, 0.0f, kMaxFeedback);
    const auto coefficient = clampSetting (lowPassCoefficient, 0.0f, 1.0f);
    const auto wet = clampSetting (mix, 0.0f, 1.0f);
    const auto stereo = ch > 1;
    const auto crossFeed = stereo && pingPong;

    auto* left = lines[0].data();
    auto* right = stereo ? lines[1].data() : left;
    const auto* sendLeft = send[0] + startSample;
    const auto* sendRight = stereo ? send[1] + startSample : sendLeft;
    auto* outLeft = out[0] + startSample;
    auto* outRight = stereo ? out[1] + startSample : nullptr;
    auto lpLeft = lowPassState[0];
    auto lpRight = lowPassState[1];

    for (int i = 0; i < numSamples; ++i)
    {
        // The delay is at most the line length less one, so a single wrap suffices: in a line of
        // 192000, write position 100 and delay 24000 give -23900, then 168100.
        auto read = writePosition - delaySamples;

        if (read < 0)
            read += lineLength;

        const auto yLeft = left[read];
        const auto yRight = stereo ? right[read] : yLeft;

        // The output is written before the send is read below, so if both were the same buffer,
        // this echo would enter the line again as input.
        outLeft[i] += yLeft * wet;

        if (stereo)
            outRight[i] += yRight * wet;

        // With ping-pong each line is fed by the other's echo, so an echo alternates sides.
        const auto feedLeft = crossFeed ? yRight : yLeft;
        const auto feedRight = crossFeed ? yLeft : yRight;

        // The filter sits only in the feedback path, so the first echo is heard unfiltered and
        // each repeat passes through it once more. With coefficient 1, feedback 0.4 and ping-pong,
        // a left impulse of 1 returns as 1 left, 0.4 right, then 0.16 left, before the mix.
        lpLeft += (feedLeft - lpLeft) * coefficient;
        lpRight += (feedRight - lpRight) * coefficient;

        left[writePosition] = sendLeft[i] + lpLeft * gain;

        if (stereo)
            right[writePosition] = sendRight[i] + lpRight * gain;

        if (++writePosition >= lineLength)
            writePosition = 0;
    }

    // The loop works on local copies, so without this store the filters would restart from old
    // values at the next block.
    lowPassState = { lpLeft, lpRight };
}
