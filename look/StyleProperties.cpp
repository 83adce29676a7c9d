#include "look/StyleProperties.h"

namespace StyleProperties
{
bool isSet (const juce::Component& component, const char* flag)
{
    return (bool) component.getProperties().getWithDefault (flag, false);
}

bool isTriggerStyle (const juce::Component& component)
{
    const auto* value = component.getProperties().getVarPointer (style);
    // Only a string counts; any other value type, like an absent property, means a plain button.
    return value != nullptr && value->isString() && value->toString() == triggerStyle;
}
} // namespace StyleProperties
