#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Names of the component properties by which a view asks the look-and-feel classes for a
    drawing style (juce::Component::getProperties). A view sets them; the looks read them while
    drawing that component. An absent property reads as false, or as an empty string. */
namespace StyleProperties
{
/** String; the TRIGGER button sets it to triggerStyle for the trigger look. */
inline constexpr const char* style = "brenlowStyle";
/** The one value of "brenlowStyle" that selects the trigger look (exact, case-sensitive). */
inline constexpr const char* triggerStyle = "trigger";

/** Bool, module on/off buttons: dimmed accent look. */
inline constexpr const char* dim = "brenlowDim";
/** Bool, the "On" and "Limit" toggles: an LED dot left of the switch. */
inline constexpr const char* led = "brenlowLed";
/** Bool, the favourite button: a five-pointed star instead of the text. */
inline constexpr const char* star = "brenlowStar";
/** Bool, the title label: embossed text. */
inline constexpr const char* emboss = "brenlowEmboss";
/** Bool, header and choice-bank buttons: bay-tinted key sprite. */
inline constexpr const char* headerButton = "brenlowHeaderButton";
/** Bool, the module panel's buttons: modules-tinted key sprite. */
inline constexpr const char* moduleButton = "brenlowModuleButton";
/** Bool, the macro knobs: needle sprite instead of the photographic body. */
inline constexpr const char* flatBody = "brenlowFlatBody";
/** Bool, the knobs of a module row: shadowed needle knob with a line pointer. */
inline constexpr const char* moduleKnob = "brenlowModuleKnob";

/** True when the component has the boolean style flag set; absent or non-boolean-true is false.
    Message thread. */
bool isSet (const juce::Component& component, const char* flag);

/** True when the component asks for the trigger look: "brenlowStyle" is exactly "trigger".
    Message thread. */
bool isTriggerStyle (const juce::Component& component);
} // namespace StyleProperties
