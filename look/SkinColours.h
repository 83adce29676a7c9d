#pragma once

#include <juce_graphics/juce_graphics.h>

/** The colour part of a parsed skin: the five colours a skin file gives, in this order.
    A plain value type, passed to BrenlowLookAndFeel::applySkinColours; message thread only. */
struct SkinColours
{
    juce::Colour accent;  ///< accent: LEDs, fills, value arcs, menu highlight
    juce::Colour chassis; ///< chassis (editor background) colour in light mode
    juce::Colour bay;     ///< bay (panel) colour, light and dark mode
    juce::Colour pads;    ///< tint of the gesture pads' sprites
    juce::Colour modules; ///< tint of the module panel's button sprites
};
