#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** Guards shared by every reader of an XML document from outside: host state blocks, preset
    files and the MIDI mapping file. The framework's XML reader trusts its text: some damaged
    texts make it read past the end of its buffer or never return, so each reader checks the text
    with isUnsafeToParse (or a host block with isUnsafeHostBlock) before handing it over. */
namespace stateXml
{
/** A state nests three levels deep ("ZembraState", "GESTURES", "GESTURE"); anything much deeper is
    damage or an attack on the framework's recursive XML reader. */
inline constexpr int kMaxNesting = 16;

/** True when XML text nests elements deeper than kMaxNesting; counts opening and closing tags
    without parsing, so it is safe on any bytes. */
bool nestsTooDeeply (const char* text, size_t numBytes) noexcept;

/** True when the bytes up to the first zero byte (or numBytes) are UTF-8 the framework's reader
    can step through: every lead byte is followed by its continuation bytes, no continuation
    byte stands alone, and no character lies above U+10FFFF. The reader skips as many bytes as
    a lead byte announces, so a broken sequence near the end takes it past the text. */
bool isSteppableUtf8 (const char* text, size_t numBytes) noexcept;

/** True when the framework's XML reader must not be given the text (read up to the first zero
    byte, where the reader stops, or numBytes): it is no steppable UTF-8, nests too deeply, has a
    document type declaration (entities that expand into themselves), holds a processing
    instruction ("<?...?>") after the first element has begun (the reader then loops forever on
    the text behind it), a hexadecimal character reference ("&#x") that is not closed by ';'
    (the reader steps over the end of the text behind it), or an '&' right before a '<' (the
    reader parses what follows up to the next ';' as a document of its own). None of these is in
    a file the product writes. Safe on any bytes. */
bool isUnsafeToParse (const char* text, size_t numBytes) noexcept;

/** isUnsafeToParse for text already in a string (the string's bytes as they are). */
bool isUnsafeToParse (const juce::String& text) noexcept;

/** True when the framework's host block reader (AudioProcessor::getXmlFromBinary) must not be
    given the block: the text it would parse is unsafe as above. A block that is no such block
    at all (too short, another marker, no text) is left to the reader, which refuses it. */
bool isUnsafeHostBlock (const void* data, size_t numBytes) noexcept;

/** The text of a file's bytes as the framework reads text files (UTF-8, or UTF-16 or Windows-1252
    when the bytes say so). The framework's conversion looks one byte past bytes that hold only
    a byte-order mark; this gives it a zero byte there. */
juce::String textOfFileBytes (const juce::MemoryBlock& bytes);

/** True when an element at any level names one attribute twice. The framework's value tree
    keeps both as two properties of one name, and removing the property removes only the first,
    so a preset's editor option could survive its removal. */
bool hasDuplicateAttributes (const juce::XmlElement& element);

/** Removes text elements at every level; a value tree has nothing to hold them in. */
void removeTextElements (juce::XmlElement& element);
} // namespace stateXml
