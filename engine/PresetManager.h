#pragma once

#include <juce_core/juce_core.h>

/** Presets, favourites and the per-user folder they live in (shared with the MIDI mapping file). */
class PresetManager
{
public:
    /** The per-user presets folder, "Zazazozuzov/Quillmoor/Presets" in the application-data
        folder; created when missing. Message thread or construction. */
    static juce::File getPresetsFolder();
};
