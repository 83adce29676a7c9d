#include "engine/OutputMix.h"

#include <algorithm>
#include <array>

namespace
{
/** Samples whose smoothed values are taken ahead of the mix. */
constexpr int kRun = 64;

void mixSteady (float* wet, const float* dry, float w, float g, int n) noexcept
{
    const auto d = 1.0f - w;

    for (int i = 0; i < n; ++i)
        wet[i] = (d * dry[i] + w * wet[i]) * g;
}

void mixRamp (float* wet, const float* dry, const float* w, const float* g, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        wet[i] = ((1.0f - w[i]) * dry[i] + w[i] * wet[i]) * g[i];
}
} // namespace

void outputMix::apply (float* const* wet, const float* const* dry, int numChannels, int numSamples,
                       juce::LinearSmoothedValue<float>& dryWet, juce::LinearSmoothedValue<float>& gain) noexcept
{
    // Settled smoothers give their target on every sample: the whole block takes one pass.
    if (! dryWet.isSmoothing() && ! gain.isSmoothing())
    {
        const auto w = dryWet.getTargetValue();
        const auto g = gain.getTargetValue();

        for (int c = 0; c < numChannels; ++c)
            mixSteady (wet[c], dry[c], w, g, numSamples);

        return;
    }

    // The ramps run on local copies, which stay in registers while they fill the runs.
    auto wetRamp = dryWet;
    auto gainRamp = gain;
    std::array<float, kRun> w, g;

    for (int done = 0; done < numSamples; done += kRun)
    {
        const auto n = std::min (kRun, numSamples - done);

        for (int i = 0; i < n; ++i)
            w[(size_t) i] = wetRamp.getNextValue();

        for (int i = 0; i < n; ++i)
            g[(size_t) i] = gainRamp.getNextValue();

        for (int c = 0; c < numChannels; ++c)
            mixRamp (wet[c] + done, dry[c] + done, w.data(), g.data(), n);
    }

    dryWet = wetRamp;
    gain = gainRamp;
}
