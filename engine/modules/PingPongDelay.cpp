#include "engine/modules/PingPongDelay.h"

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QUILLMOOR_DELAY_SSE 1
#else
#define QUILLMOOR_DELAY_SSE 0
#endif

namespace
{
constexpr int kMaxChannels = 2;
constexpr int kFloatsPerCacheLine = 16;

void prefetchForWriting (float* address) noexcept
{
#if defined(__GNUC__)
    __builtin_prefetch (address, 1);
#else
    (void) address;
#endif
}

/** Clamps to lo..hi, NaN to lo: a setting that is not a number must not reach the line. */
float clampSetting (float value, float lo, float hi) noexcept
{
    if (! (value >= lo))
        return lo;

    return value > hi ? hi : value;
}

/** The echo read, x, added times the mix into an output, and the feedback path: the one-pole
    low-pass y[i] = a y[i - 1] + b x[i] (b the coefficient, a = 1 - b) of it, times the feedback,
    added to the send and written into the line.

    The low-pass is worked four samples at a time: each output of a group is the last output
    before the group times a power of a, plus the group's inputs weighted by b and the powers of a
    below it. Only that one multiply-add waits on the group before, instead of every sample
    waiting on the one before. */
class FeedbackPath
{
public:
    FeedbackPath (float coefficient, float feedbackGain, float mix) noexcept
        : gain (feedbackGain)
        , wet (mix)
    {
        const auto b = (double) coefficient;
        const auto a = 1.0 - b;
        double power[kGroup + 1] { 1.0 };

        for (int k = 1; k <= kGroup; ++k)
            power[k] = power[k - 1] * a;

        for (int k = 0; k < kGroup; ++k)
        {
            decay[k] = (float) power[k + 1];

            for (int j = 0; j < kGroup; ++j)
                weights[j][k] = k >= j ? (float) (b * power[k - j]) : 0.0f;
        }
    }

    /** n samples of both lines: echoes xLeft/xRight in, added into echoLeft/echoRight, sendLeft/
        sendRight added to the feedback, lineLeft/lineRight written; the low-pass states carried in
        lpLeft/lpRight. */
    void run (const float* xLeft, const float* xRight, float* echoLeft, float* echoRight, const float* sendLeft,
              const float* sendRight, float* lineLeft, float* lineRight, int n, float& lpLeft,
              float& lpRight) const noexcept
    {
        int i = 0;
#if QUILLMOOR_DELAY_SSE
        const Lanes lanes (*this);
        auto yLeft = _mm_set1_ps (lpLeft);
        auto yRight = _mm_set1_ps (lpRight);

        for (; i + kGroup <= n; i += kGroup)
        {
            yLeft = lanes.group (xLeft + i, echoLeft + i, yLeft, sendLeft + i, lineLeft + i);
            yRight = lanes.group (xRight + i, echoRight + i, yRight, sendRight + i, lineRight + i);
        }

        lpLeft = _mm_cvtss_f32 (yLeft);
        lpRight = _mm_cvtss_f32 (yRight);
#endif
        for (; i < n; ++i)
        {
            echoLeft[i] += xLeft[i] * wet;
            echoRight[i] += xRight[i] * wet;
            lpLeft = decay[0] * lpLeft + weights[0][0] * xLeft[i];
            lpRight = decay[0] * lpRight + weights[0][0] * xRight[i];
            lineLeft[i] = sendLeft[i] + lpLeft * gain;
            lineRight[i] = sendRight[i] + lpRight * gain;
        }
    }

    /** The same for one channel. */
    void run (const float* x, float* echo, const float* sendSamples, float* line, int n, float& lp) const noexcept
    {
        int i = 0;
#if QUILLMOOR_DELAY_SSE
        const Lanes lanes (*this);
        auto y = _mm_set1_ps (lp);

        for (; i + kGroup <= n; i += kGroup)
            y = lanes.group (x + i, echo + i, y, sendSamples + i, line + i);

        lp = _mm_cvtss_f32 (y);
#endif
        for (; i < n; ++i)
        {
            echo[i] += x[i] * wet;
            lp = decay[0] * lp + weights[0][0] * x[i];
            line[i] = sendSamples[i] + lp * gain;
        }
    }

private:
    static constexpr int kGroup = 4;

#if QUILLMOOR_DELAY_SSE
    struct Lanes
    {
        explicit Lanes (const FeedbackPath& path) noexcept
            : decay (_mm_loadu_ps (path.decay))
            , w0 (_mm_loadu_ps (path.weights[0]))
            , w1 (_mm_loadu_ps (path.weights[1]))
            , w2 (_mm_loadu_ps (path.weights[2]))
            , w3 (_mm_loadu_ps (path.weights[3]))
            , gain (_mm_set1_ps (path.gain))
            , wet (_mm_set1_ps (path.wet))
        {
        }

        /** One group: previous holds the last output before it in every lane; returns the
            group's last output in every lane. */
        __m128 group (const float* x, float* echo, __m128 previous, const float* sendSamples,
                      float* line) const noexcept
        {
            const auto in = _mm_loadu_ps (x);
            _mm_storeu_ps (echo, _mm_add_ps (_mm_loadu_ps (echo), _mm_mul_ps (in, wet)));
            auto y = _mm_mul_ps (w0, _mm_shuffle_ps (in, in, 0x00));
            y = _mm_add_ps (y, _mm_mul_ps (w1, _mm_shuffle_ps (in, in, 0x55)));
            y = _mm_add_ps (y, _mm_mul_ps (w2, _mm_shuffle_ps (in, in, 0xaa)));
            y = _mm_add_ps (y, _mm_mul_ps (w3, _mm_shuffle_ps (in, in, 0xff)));
            y = _mm_add_ps (y, _mm_mul_ps (decay, previous));
            _mm_storeu_ps (line, _mm_add_ps (_mm_loadu_ps (sendSamples), _mm_mul_ps (y, gain)));
            return _mm_shuffle_ps (y, y, 0xff);
        }

        __m128 decay, w0, w1, w2, w3, gain, wet;
    };
#endif

    float decay[kGroup] {};
    float weights[kGroup][kGroup] {};
    float gain = 0.0f;
    float wet = 0.0f;
};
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
    const FeedbackPath path (coefficient, gain, wet);

    auto* left = lines[0].data();
    auto* right = stereo ? lines[1].data() : left;

    // In stretches where neither the read nor the write position wraps and no sample written is
    // read again: every read of a stretch then comes before its writes, so the stretch can be
    // taken a pass at a time.
    const auto longest = std::min (delaySamples, lineLength - delaySamples);

    for (int done = 0; done < numSamples;)
    {
        auto read = writePosition - delaySamples;

        if (read < 0)
            read += lineLength;

        const auto n = std::min ({ numSamples - done, lineLength - writePosition, lineLength - read, longest });
        const auto start = startSample + done;
        const auto* yLeft = left + read;

        // With ping-pong each line is fed by the other's echo, so an echo alternates sides.
        if (stereo)
        {
            const auto* yRight = right + read;
            auto* outLeft = out[0] + start;
            auto* outRight = out[1] + start;
            path.run (crossFeed ? yRight : yLeft, crossFeed ? yLeft : yRight, crossFeed ? outRight : outLeft,
                      crossFeed ? outLeft : outRight, send[0] + start, send[1] + start, left + writePosition,
                      right + writePosition, n, lowPassState[0], lowPassState[1]);
        }
        else
        {
            path.run (yLeft, out[0] + start, send[0] + start, left + writePosition, n, lowPassState[0]);
        }

        done += n;
        writePosition += n;

        if (writePosition >= lineLength)
            writePosition = 0;
    }

    // The part of the lines the next call writes was last touched a line length ago: ask for it
    // now, so that the writes do not wait on memory.
    const auto ahead = std::min (numSamples, lineLength - writePosition);

    for (int i = 0; i < ahead; i += kFloatsPerCacheLine)
    {
        prefetchForWriting (left + writePosition + i);

        if (stereo)
            prefetchForWriting (right + writePosition + i);
    }
}
