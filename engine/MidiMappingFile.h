#pragma once

#include "engine/MidiMapping.h"

#include <juce_data_structures/juce_data_structures.h>

/** The per-user mapping file "midi-mappings.xml" in the presets folder, shared by every instance
    and both deliverables: the XML of a value tree with a "QUILLMOOR_MIDIMAPPINGS" root, twelve
    "TARGET" children ("index", "name", "mapping") and one "PADNOTE" ("index", "note") per pad
    that is not on its default note.

    Reading never fails loudly: a missing, unreadable, oversized, malformed or foreign file leaves
    the values as they were, a value the rest of the product cannot use reads as -1, and of pads
    that would share a note the lowest keeps it while the others fall back to their default note
    or none (MidiMappingValues::keepEachNoteOnOnePad). Writing
    goes to a temporary file beside the target that is then renamed over it, so a crash or another
    instance never sees the file half written. Construction or message thread; never the audio
    thread. */
namespace MidiMappingFile
{
inline constexpr const char* kFileName = "midi-mappings.xml";
inline constexpr const char* kRootTag = "QUILLMOOR_MIDIMAPPINGS";
inline constexpr const char* kTargetTag = "TARGET";
inline constexpr const char* kPadNoteTag = "PADNOTE";

/** Files larger than this are not mapping files (the product writes about 1.2 kB). */
inline constexpr juce::int64 kMaxFileBytes = 1 << 20;

/** The shared file: the presets folder (created when missing) child "midi-mappings.xml". */
juce::File getDefaultFile();

/** Applies the children of a mapping document, in order, on top of values. Returns false, with
    values untouched, when the text does not parse without error up to the end of a root element
    tagged exactly "QUILLMOOR_MIDIMAPPINGS", or holds a document type declaration (the product
    never writes one, and what it declares, entities and external files, would be resolved by
    the framework's partial resolver). */
bool parseText (const juce::String& text, MidiMappingValues& values);

/** parseText on the file's contents; false, with values untouched, when it is not a readable
    file of at most kMaxFileBytes. Safe against a concurrent write: it reads the old file or the
    new one. */
bool read (const juce::File& file, MidiMappingValues& values);

/** The file's value tree for values. */
juce::ValueTree createTree (const MidiMappingValues& values);

/** The file's text for values: the framework's default XML format (declaration, UTF-8). */
juce::String createText (const MidiMappingValues& values);

/** Replaces the file (its folder created when missing) with values, through a temporary file
    renamed over it. False when anything failed; the file is then left as it was. */
bool write (const juce::File& file, const MidiMappingValues& values);
} // namespace MidiMappingFile
