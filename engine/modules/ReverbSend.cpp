#include "engine/modules/ReverbSend.h"

void ReverbSend::prepare (double sampleRate)
{
    reverb.setSampleRate (sampleRate);
    reverb.reset();
}

void ReverbSend::process (const float* const*, float* const*, int, int, int, float*, float*) noexcept
{
    // The wet signal is not built yet: nothing is added to the output.
}
