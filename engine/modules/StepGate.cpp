#include "engine/modules/StepGate.h"

void StepGate::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    gain = 1.0f;
}

void StepGate::process (float* const*, int, int, int, juce::int64) noexcept
{
    // The pattern is not applied yet: the signal passes unchanged.
}
