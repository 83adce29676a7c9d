#pragma once

// The settings and per-block motion of the voice modules as the heaviest gesture drives them,
// shared by the benchmarks that time those modules (or plain copies of them) on blocks of noise.

#include "BenchSupport.h"

#include "engine/modules/Flanger.h"

namespace bench
{
/** A flanger of the heaviest gesture: a 0.5 Hz LFO, 6 ms each side, half feedback, half wet. */
template <typename Module>
void setUpFlanger (Module& module) noexcept
{
    module.phaseIncrement = 0.5 * kTwoPi / kSampleRate;
    module.depth = (float) (0.006 * kSampleRate);
    module.centre = module.depth + (float) Flanger::kCentreOffsetFrames;
    module.feedback = 0.5f;
    module.mix = 0.5f;
}

/** A ring modulator of the heaviest gesture: a 440 Hz carrier, 60 % wet. */
template <typename Module>
void setUpRing (Module& module) noexcept
{
    module.phaseIncrement = 440.0 * kTwoPi / kSampleRate;
    module.mix = 0.6f;
}

/** One block of the tape stop a time, its curve's exponent 2.5, the gesture (and the read head)
    starting again every kGestureSamples. */
template <typename Module>
auto stoppingTape (Module& module)
{
    module.exponent = 2.5;

    return [&module, progress = GestureProgress {}] (float* const* channels) mutable
    {
        module.process (channels, kNumChannels, 0, kBlockSize, progress.at(), GestureProgress::step());

        if (progress.advance())
            module.rewindReadHead();
    };
}

/** One block of the pitch shifter a time, a new target ratio every gesture so it is always
    gliding. */
template <typename Module>
auto glidingPitch (Module& module)
{
    module.glideCoefficient = 0.001;

    return [&module, progress = GestureProgress {}, up = true] (float* const* channels) mutable
    {
        if (progress.advance())
            up = ! up;

        module.targetRatio = up ? 1.5 : 0.7;
        module.process (channels, kNumChannels, 0, kBlockSize);
    };
}
} // namespace bench
