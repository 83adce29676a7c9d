#include "look/EmbeddedTypefaces.h"

#include "engine/Resources.h"

namespace EmbeddedTypefaces
{
// Stub: the plain embedded face, without the glyph fallback.
juce::Typeface::Ptr create (const char* resourceName)
{
    int size = 0;
    const auto* data = Resources::getNamed (resourceName, size);

    if (data == nullptr || size <= 0)
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
}

void installDefaultLook (juce::LookAndFeel* look)
{
    juce::LookAndFeel::setDefaultLookAndFeel (look);
    juce::Typeface::clearTypefaceCache();
}
} // namespace EmbeddedTypefaces
