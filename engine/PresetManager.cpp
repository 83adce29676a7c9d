#include "engine/PresetManager.h"

juce::File PresetManager::getPresetsFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile ("Zazazozuzov/Quillmoor/Presets");
    folder.createDirectory();
    return folder;
}
