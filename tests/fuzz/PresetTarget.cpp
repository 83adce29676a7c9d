// Preset files: PresetManager::loadPreset of a user preset file holding any bytes.
//
// Promises: a file the framework's parser must not be given (stateXml::isUnsafeToParse) or does
// not turn into a "ZembraState" element loads nothing and changes nothing; a loaded one keeps the editor's options and
// the active bank of the state it replaced and the MIDI mapping as it was, leaves every value the audio thread reads in
// range and a state that restores to itself; loading writes no file.

#include "engine/StateXml.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ProcessorChecks.h"

namespace
{
constexpr const char* kPresetName = "Fuzzed";
constexpr const char* kPresetPath = ".config/Zazazozuzov/Quillmoor/Presets/Fuzzed.zembra";
/** The editor's options on a state's root, absent ones included as such. */
juce::NamedValueSet editorOptionsOf (const juce::ValueTree& state)
{
    juce::NamedValueSet options;

    for (const auto& id : PresetManager::getUiPropertyIds())
        if (state.hasProperty (id))
            options.set (id, state.getProperty (id));

    return options;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzing::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static fuzzing::ProcessorUnderTest underTest;
    auto* processor = &underTest.processor;

    const auto before = underTest.prepareForInput();
    const auto options = editorOptionsOf (processor->parameters.state);
    const auto file = PresetManager::getPresetFile (kPresetName);
    fuzzing::writeInput (file, data, size);

    const auto loaded = processor->presetManager.loadPreset (kPresetName);
    processor->handleUpdateNowIfNeeded();

    // Only a file that loaded is parsed here, to see that it holds a state (the framework's
    // reader is the slowest part of an input).
    if (loaded)
    {
        const auto text = file.loadFileAsString();
        const auto xml = stateXml::isUnsafeToParse (text) ? nullptr : juce::parseXML (text);
        fuzzing::require (xml != nullptr && xml->getTagName() == "ZembraState", "a file without a state loaded");
    }

    if (! loaded)
    {
        fuzzing::requireUnchanged (underTest, before, "a preset that did not load");
    }
    else
    {
        fuzzing::require (editorOptionsOf (processor->parameters.state) == options,
                          "an editor option came from the preset");

        fuzzing::require (processor->gestureBank.activeBank.load() == before.activeBank,
                          "a preset changed the active bank");
        fuzzing::require (processor->midiMapping.snapshot() == before.mapping && ! processor->midiMapping.mappingsDirty,
                          "a preset changed the MIDI mapping");
    }

    fuzzing::requireEverythingInRange (*processor);
    fuzzing::requireOnlyTheseFiles ({ kPresetPath });

    return 0;
}
