// MIDI mapping files: QuillmoorProcessor::loadMidiMappings of a "midi-mappings.xml" holding any
// bytes.
//
// Promises: a file the framework's parser must not be given (stateXml::isUnsafeToParse) or does
// not turn into a "QUILLMOOR_MIDIMAPPINGS" element changes nothing; after any file every target mapping is a
// controller, a note or none, every pad note a note or none, no two pads answer the same note, and reading writes no
// file.

#include "engine/MidiMappingFile.h"
#include "engine/StateXml.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ProcessorChecks.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzing::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static auto* processor = new QuillmoorProcessor();
    // The pads start where a new processor has them; two mappings show a file read in part.
    static const auto start = fuzzing::startingMapping();

    processor->midiMapping.apply (start);
    processor->midiMapping.mappingsDirty.store (false);

    const auto file = MidiMappingFile::getDefaultFile();
    fuzzing::writeInput (file, data, size);

    processor->loadMidiMappings();
    const auto values = processor->midiMapping.snapshot();

    const auto text = stateXml::textOfFileBytes (juce::MemoryBlock (data, size));
    const auto xml = stateXml::isUnsafeToParse (text) ? nullptr : juce::XmlDocument (text).getDocumentElement();

    if (xml == nullptr || xml->getTagName() != MidiMappingFile::kRootTag)
        fuzzing::require (values == start, "a file without mappings changed the mapping");

    for (const auto mapping : values.targetMappings)
        fuzzing::require (mapping >= MidiMapping::kNone && mapping <= MidiMapping::kMaxMapping,
                          "a target mapping is no controller, note or none");

    for (size_t pad = 0; pad < values.padNotes.size(); ++pad)
    {
        const auto note = values.padNotes[pad];
        fuzzing::require (note >= MidiMapping::kNone && note <= MidiMapping::kMaxMidiDataValue,
                          "a pad note is no note or none");

        for (size_t other = pad + 1; other < values.padNotes.size(); ++other)
            if (note != MidiMapping::kNone && values.padNotes[other] == note)
                fuzzing::fail ("pads " + juce::String (pad) + " and " + juce::String (other) + " both answer note " +
                               juce::String (note));
    }

    fuzzing::requireOnlyTheseFiles ({ ".config/Zazazozuzov/Quillmoor/Presets/midi-mappings.xml" });
    return 0;
}
