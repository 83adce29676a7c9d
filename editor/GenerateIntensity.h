#pragma once

#include "engine/QuillmoorProcessor.h"

/** The generate intensity option "generateIntensity" of the state tree, which the editor's
    RANDOM and ALL buttons and the pads' and banks' regenerate read. Message thread. */
namespace GenerateIntensity
{
inline const juce::Identifier property { "generateIntensity" };
inline constexpr int subtle = 0, creative = 1, extreme = 2;

/** The stored intensity: creative when absent, a value outside subtle..extreme clamped. */
inline int read (QuillmoorProcessor& quillmoor)
{
    const auto stored = quillmoor.getStateProperty (property);
    return juce::jlimit (subtle, extreme, stored.isVoid() ? creative : static_cast<int> (stored));
}
} // namespace GenerateIntensity
