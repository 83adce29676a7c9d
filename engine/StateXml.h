#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** Guards shared by every reader of a state document (host blocks and preset files). */
namespace stateXml
{
/** A state nests three levels deep ("ZembraState", "GESTURES", "GESTURE"); anything much deeper is
    damage or an attack on the framework's recursive XML reader. */
inline constexpr int kMaxNesting = 16;

/** True when XML text nests elements deeper than kMaxNesting; counts opening and closing tags
    without parsing, so it is safe on any bytes. */
bool nestsTooDeeply (const char* text, size_t numBytes) noexcept;

/** Removes text elements at every level; a value tree has nothing to hold them in. */
void removeTextElements (juce::XmlElement& element);
} // namespace stateXml
