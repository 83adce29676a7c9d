#pragma once

#include "engine/InputHistory.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <vector>

/** Helpers for the tests of the voice's players and modules: a stereo signal to render into, and
    a history filled with a known signal. */
namespace testsignals
{
/** A stereo signal buffer in the form the modules render into (an array of channel pointers). */
struct StereoSignal
{
    explicit StereoSignal (int numSamples, float fill = 0.0f)
        : left ((size_t) numSamples, fill)
        , right ((size_t) numSamples, fill)
    {
    }

    float* const* data() { return pointers.data(); }

    std::vector<float> left, right;
    std::array<float*, 2> pointers { left.data(), right.data() };
};

/** Pushes numSamples stereo samples into history in blocks of blockSize, sample i of channel c
    being valueAt (c, p) where p is its position among all samples the history was ever given. */
template <typename ValueAt>
void pushIntoHistory (InputHistory& history, int numSamples, ValueAt&& valueAt, int blockSize = 512)
{
    std::array<std::vector<float>, 2> block { std::vector<float> ((size_t) blockSize),
                                              std::vector<float> ((size_t) blockSize) };

    for (int done = 0; done < numSamples; done += blockSize)
    {
        const auto n = std::min (blockSize, numSamples - done);
        const auto position = history.getTotalWritten();

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                block[(size_t) c][(size_t) i] = valueAt (c, position + (juce::uint64) i);

        const float* channels[] = { block[0].data(), block[1].data() };
        history.push (channels, 2, n);
    }
}
} // namespace testsignals
