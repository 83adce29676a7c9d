#include "engine/StateXml.h"

namespace stateXml
{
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

void removeTextElements (juce::XmlElement& element)
{
    element.deleteAllTextElements();

    for (auto* child : element.getChildIterator())
        removeTextElements (*child);
}
} // namespace stateXml
