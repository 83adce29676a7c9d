#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The embedded fonts as typefaces the framework can draw with, and the step that makes a newly
    installed look's fonts the ones drawn. Message thread only. */
namespace EmbeddedTypefaces
{
/** Resource names of the four embedded faces. */
inline constexpr const char* semiBoldResource = "chakrapetch600_ttf";
inline constexpr const char* boldResource = "chakrapetch700_ttf";
inline constexpr const char* monoResource = "sharetechmono400_ttf";
inline constexpr const char* italicResource = "zillaslab500italic_ttf";

/** A typeface made from the embedded font resource. Every character the font has is measured and
    drawn exactly as the framework's own face of that font draws it. Characters the font lacks are
    taken from the other embedded fonts (brought to this face's cap height and slant, and in the
    monospaced face centred in, and if need be shrunk to, its fixed advance), and the symbols the
    views draw that no font has ("★", "☆", "●", "○") from outlines drawn in code, so no character
    the interface uses draws as an empty box. A character found nowhere keeps the font's own
    missing-glyph box. Null when the resource is missing or is not a font. Creating one takes
    about a millisecond; create it once per look, not per paint. */
juce::Typeface::Ptr create (const char* resourceName);

/** Makes look the process's default look-and-feel (nullptr restores the framework's). First drops
    what the framework keeps from fonts resolved through the previous default look: its cached
    typefaces and glyph images, and the glyph arrangements its text drawing calls keep, so that
    fonts and texts resolved or drawn from then on go through the new look. A juce::Font object
    that already resolved its typeface keeps it. */
void installDefaultLook (juce::LookAndFeel* look);
} // namespace EmbeddedTypefaces
