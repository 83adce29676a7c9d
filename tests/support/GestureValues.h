#pragma once

#include "engine/EngineVoice.h"
#include "engine/GestureBank.h"

#include <array>

/** The 60 values of one gesture, in value-index order. */
using Values = std::array<float, kNumGestureValues>;

/** The default gesture with every module switched off, the stutter included: it passes the input
    through its level ramp, so a test can switch on just the module it looks at. */
inline Values quietGesture()
{
    Values values {};

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = gestureParamTable[i].defaultValue;

    for (const auto index : EngineVoice::kModuleSwitches)
        values[(size_t) index] = 0.0f;

    return values;
}
