#include "engine/MidiMappingFile.h"

#include "engine/PresetManager.h"
#include "engine/StateXml.h"

#include <array>

namespace MidiMappingFile
{
namespace
{
const juce::Identifier kIndexProperty ("index");
const juce::Identifier kNameProperty ("name");
const juce::Identifier kMappingProperty ("mapping");
const juce::Identifier kNoteProperty ("note");

/** Every value the file holds is far below this; longer digit strings are rejected before they
    could overflow. */
constexpr juce::int64 kMaxParsedMagnitude = 1000000;

constexpr size_t kReadChunkBytes = 4096;

constexpr size_t at (int index) noexcept
{
    return (size_t) index;
}

/** A decimal integer in min..max: optional surrounding white space and sign, digits only. Unlike
    the framework's lenient conversion ("21abc" is 21, "4294967298" wraps to 2, "nan" is 0) this
    refuses anything else. */
bool parseInteger (const juce::String& text, int min, int max, int& result)
{
    const auto trimmed = text.trim();
    auto p = trimmed.getCharPointer();
    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    if (p.isEmpty())
        return false;

    juce::int64 magnitude = 0;

    for (; ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c < '0' || c > '9')
            return false;

        magnitude = magnitude * 10 + (c - '0');

        if (magnitude > kMaxParsedMagnitude)
            return false;
    }

    const auto value = negative ? -magnitude : magnitude;

    if (value < min || value > max)
        return false;

    result = (int) value;
    return true;
}

/** The attribute as an integer in min..max: fallbackWhenAbsent when it is missing, -1 when it is
    there but not such an integer. */
int readValue (const juce::XmlElement& element, const juce::Identifier& name, int min, int max, int fallbackWhenAbsent)
{
    if (! element.hasAttribute (name.toString()))
        return fallbackWhenAbsent;

    int value = MidiMapping::kNone;
    return parseInteger (element.getStringAttribute (name), min, max, value) ? value : MidiMapping::kNone;
}

/** The child's index in 0..count - 1, or -1 (absent, malformed or out of range: ignored). */
int readIndex (const juce::XmlElement& element, int count)
{
    int index = MidiMapping::kNone;

    if (! parseInteger (element.getStringAttribute (kIndexProperty), 0, count - 1, index))
        return MidiMapping::kNone;

    return index;
}
} // namespace

juce::File getDefaultFile()
{
    return PresetManager::getPresetsFolder().getChildFile (kFileName);
}

bool parseText (const juce::String& text, MidiMappingValues& values)
{
    // No document type either: its entities can expand into themselves.
    if (stateXml::isUnsafeToParse (text))
        return false;

    juce::XmlDocument document (text);
    const auto xml = document.getDocumentElement();

    // Any parse error counts, even those the framework reads past: a damaged file is not read
    // in part. What follows a complete root element is not looked at.
    if (xml == nullptr || document.getLastParseError().isNotEmpty() || xml->getTagName() != kRootTag)
        return false;

    auto result = values;

    for (const auto* child : xml->getChildIterator())
    {
        if (child->isTextElement())
            continue;

        // Tags compare exactly, as XML and value-tree types do.
        if (child->getTagName() == kPadNoteTag)
        {
            const auto pad = readIndex (*child, MidiMapping::kNumPadNotes);

            if (pad >= 0)
                result.padNotes[at (pad)] =
                    readValue (*child, kNoteProperty, MidiMapping::kNone, MidiMapping::kMaxMidiDataValue,
                               MidiMapping::defaultPadNote (pad));
        }
        else
        {
            const auto target = readIndex (*child, MidiMapping::kNumTargets);

            if (target >= 0)
                result.targetMappings[at (target)] = readValue (*child, kMappingProperty, MidiMapping::kNone,
                                                                MidiMapping::kMaxMapping, MidiMapping::kNone);
        }
    }

    // A file written by hand, or by a version that let two pads meet on one note, must not put
    // one note on two pads here: the second could never be played.
    MidiMappingValues::keepEachNoteOnOnePad (result.padNotes);

    values = result;
    return true;
}

bool read (const juce::File& file, MidiMappingValues& values)
{
    if (! file.existsAsFile())
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    // Read from the opened file until it ends, never by the size under its name: the framework's
    // stream asks the name for its length, and another instance may rename a new file of
    // another size over it meanwhile, which would cut the old one short.
    juce::MemoryBlock data;
    std::array<char, kReadChunkBytes> chunk {};

    for (;;)
    {
        const auto numRead = in.read (chunk.data(), (int) chunk.size());

        if (numRead <= 0)
            break;

        data.append (chunk.data(), (size_t) numRead);

        if ((juce::int64) data.getSize() > kMaxFileBytes)
            return false;
    }

    return parseText (stateXml::textOfFileBytes (data), values);
}

juce::ValueTree createTree (const MidiMappingValues& values)
{
    juce::ValueTree tree (kRootTag);

    for (int k = 0; k < MidiMapping::kNumTargets; ++k)
    {
        juce::ValueTree target (kTargetTag);
        target.setProperty (kIndexProperty, k, nullptr);
        target.setProperty (kNameProperty, MidiMapping::midiTargetNames[at (k)], nullptr);
        target.setProperty (kMappingProperty, values.targetMappings[at (k)], nullptr);
        tree.appendChild (target, nullptr);
    }

    for (int pad = 0; pad < MidiMapping::kNumPadNotes; ++pad)
    {
        const auto note = values.padNotes[at (pad)];

        if (note == MidiMapping::defaultPadNote (pad))
            continue;

        juce::ValueTree padNote (kPadNoteTag);
        padNote.setProperty (kIndexProperty, pad, nullptr);
        padNote.setProperty (kNoteProperty, note, nullptr);
        tree.appendChild (padNote, nullptr);
    }

    return tree;
}

juce::String createText (const MidiMappingValues& values)
{
    const auto xml = createTree (values).createXml();
    return xml != nullptr ? xml->toString() : juce::String();
}

bool write (const juce::File& file, const MidiMappingValues& values)
{
    // A folder of that name is not ours to replace.
    if (file.isDirectory() || ! file.getParentDirectory().createDirectory().wasOk())
        return false;

    const auto xml = createTree (values).createXml();

    if (xml == nullptr)
        return false;

    // Written beside the target and renamed over it, so that a reader (another instance, the
    // other deliverable) sees the old file or the new one, never a part of either.
    const juce::TemporaryFile temporary (file);
    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return false;

        xml->writeTo (out);
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace MidiMappingFile
