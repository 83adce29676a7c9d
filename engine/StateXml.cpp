#include "engine/StateXml.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace stateXml
{
namespace
{
/** The framework's marker at the start of a host block, followed by the text's length. */
constexpr juce::uint32 kHostBlockMarker = 0x21324356;
constexpr size_t kHostBlockHeaderBytes = 8;

/** Where the reader stops: the first zero byte, or the end. */
size_t lengthUpToZero (const char* text, size_t numBytes) noexcept
{
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes));
    return zero != nullptr ? (size_t) (zero - text) : numBytes;
}

bool startsWith (const char* text, size_t numBytes, size_t at, const char* prefix) noexcept
{
    const auto length = std::strlen (prefix);
    return at + length <= numBytes && std::memcmp (text + at, prefix, length) == 0;
}

/** The position just behind the next `terminator` at or after `at`, or numBytes when none. */
size_t skipPast (const char* text, size_t numBytes, size_t at, const char* terminator) noexcept
{
    const auto length = std::strlen (terminator);

    for (size_t i = at; i + length <= numBytes; ++i)
        if (std::memcmp (text + i, terminator, length) == 0)
            return i + length;

    return numBytes;
}

bool isXmlWhiteSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool hasDocumentType (const char* text, size_t numBytes) noexcept
{
    static constexpr char kDocType[] = "doctype"; // behind "<!", in any case
    const auto length = sizeof (kDocType) - 1;

    for (size_t i = 0; i + 2 + length <= numBytes; ++i)
    {
        if (text[i] != '<' || text[i + 1] != '!')
            continue;

        size_t matched = 0;

        while (matched < length && (text[i + 2 + matched] | 0x20) == kDocType[matched])
            ++matched;

        if (matched == length)
            return true;
    }

    return false;
}

/** The reader skips processing instructions and comments where it looks for the next element,
    then steps back when text follows, and skips them again: inside an element that never ends.
    Before the first element (the XML declaration and the like) they are harmless. */
bool hasInstructionAfterFirstElement (const char* text, size_t numBytes) noexcept
{
    size_t i = startsWith (text, numBytes, 0, "\xef\xbb\xbf") ? 3 : 0;

    for (;;)
    {
        while (i < numBytes && isXmlWhiteSpace (text[i]))
            ++i;

        if (startsWith (text, numBytes, i, "<?"))
            i = skipPast (text, numBytes, i + 2, "?>");
        else if (startsWith (text, numBytes, i, "<!--"))
            i = skipPast (text, numBytes, i + 4, "-->");
        else
            break;
    }

    for (; i + 1 < numBytes; ++i)
        if (text[i] == '<' && text[i + 1] == '?')
            return true;

    return false;
}

bool isHexDigit (char c) noexcept
{
    return juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) c) >= 0;
}

/** "&#x" and hexadecimal digits up to the end of the text: the reader steps over the end
    looking for the ';'. */
bool hasUnclosedHexReferenceAtEnd (const char* text, size_t numBytes) noexcept
{
    for (size_t i = 0; i + 3 <= numBytes; ++i)
    {
        if (text[i] != '&' || text[i + 1] != '#' || (text[i + 2] != 'x' && text[i + 2] != 'X'))
            continue;

        auto end = i + 3;

        while (end < numBytes && isHexDigit (text[end]))
            ++end;

        if (end == numBytes)
            return true;
    }

    return false;
}
/** An '&' right before a '<': the reader takes what follows up to the next ';' for an entity
    it does not know and parses that text as elements on its own, where no check reaches (an
    open "&#x" at its end takes the reader past it). */
bool hasEntityOfElements (const char* text, size_t numBytes) noexcept
{
    for (size_t i = 0; i + 1 < numBytes; ++i)
        if (text[i] == '&' && text[i + 1] == '<')
            return true;

    return false;
}
} // namespace

bool nestsTooDeeply (const char* text, size_t numBytes) noexcept
{
    // Never below zero, so that stray closing tags cannot hide the opening tags after them.
    int depth = 0;

    for (size_t i = 0; i + 1 < numBytes; ++i)
    {
        if (text[i] == '<')
        {
            const auto next = text[i + 1];

            if (next == '/')
                depth = juce::jmax (0, depth - 1);
            else if (next != '!' && next != '?')
                ++depth;

            if (depth > kMaxNesting)
                return true;
        }
        else if (text[i] == '/' && text[i + 1] == '>')
        {
            depth = juce::jmax (0, depth - 1);
        }
    }

    return false;
}

bool isSteppableUtf8 (const char* text, size_t numBytes) noexcept
{
    const auto length = lengthUpToZero (text, numBytes);
    const auto* bytes = reinterpret_cast<const juce::uint8*> (text);

    for (size_t i = 0; i < length;)
    {
        const auto lead = bytes[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        juce::uint32 code = 0;

        if ((lead & 0xe0) == 0xc0)
        {
            extra = 1;
            code = lead & 0x1fu;
        }
        else if ((lead & 0xf0) == 0xe0)
        {
            extra = 2;
            code = lead & 0x0fu;
        }
        else if ((lead & 0xf8) == 0xf0)
        {
            extra = 3;
            code = lead & 0x07u;
        }
        else
        {
            return false; // a continuation byte alone, or a lead byte of five or more
        }

        if (i + extra >= length)
            return false; // the text ends inside the character

        for (size_t k = 1; k <= extra; ++k)
        {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

            code = (code << 6) | (bytes[i + k] & 0x3fu);
        }

        if (code > 0x10ffff)
            return false;

        i += extra + 1;
    }

    return true;
}

bool isUnsafeToParse (const char* text, size_t numBytes) noexcept
{
    if (text == nullptr)
        return false;

    const auto length = lengthUpToZero (text, numBytes);

    return ! isSteppableUtf8 (text, length) || nestsTooDeeply (text, length) || hasDocumentType (text, length) ||
           hasInstructionAfterFirstElement (text, length) || hasUnclosedHexReferenceAtEnd (text, length) ||
           hasEntityOfElements (text, length);
}

bool isUnsafeToParse (const juce::String& text) noexcept
{
    const auto* bytes = text.toRawUTF8();
    return isUnsafeToParse (bytes, std::strlen (bytes));
}

bool isUnsafeHostBlock (const void* data, size_t numBytes) noexcept
{
    if (data == nullptr || numBytes <= kHostBlockHeaderBytes ||
        juce::ByteOrder::littleEndianInt (data) != kHostBlockMarker)
        return false;

    // The reader parses the text length it finds in the header, or the rest of the block when
    // that is shorter.
    const auto declared = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (declared <= 0)
        return false;

    const auto available = numBytes - kHostBlockHeaderBytes;
    const auto length = juce::jmin (available, (size_t) declared);
    return isUnsafeToParse (static_cast<const char*> (data) + kHostBlockHeaderBytes, length);
}

juce::String textOfFileBytes (const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock terminated (bytes.getSize() + 1, true);
    terminated.copyFrom (bytes.getData(), 0, bytes.getSize());
    return juce::String::createStringFromData (terminated.getData(), (int) bytes.getSize());
}

bool hasDuplicateAttributes (const juce::XmlElement& element)
{
    std::vector<juce::String> names;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        names.push_back (element.getAttributeName (i));

    std::sort (names.begin(), names.end());

    if (std::adjacent_find (names.begin(), names.end()) != names.end())
        return true;

    for (const auto* child : element.getChildIterator())
        if (hasDuplicateAttributes (*child))
            return true;

    return false;
}

void removeTextElements (juce::XmlElement& element)
{
    element.deleteAllTextElements();

    for (auto* child : element.getChildIterator())
        removeTextElements (*child);
}
} // namespace stateXml
