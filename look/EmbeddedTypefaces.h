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

/** A typeface made from the embedded font resource. Characters the font lacks are taken from the
    other embedded fonts, and the symbols the views draw ("★", "●" and the like) from drawn
    outlines, so no character the interface uses draws as an empty box. Null when the resource is
    missing or is not a font. */
juce::Typeface::Ptr create (const char* resourceName);

/** Makes look the process's default look-and-feel (nullptr restores the framework's) and drops the
    framework's cached typefaces, which it would otherwise keep resolving through the previous
    default look. */
void installDefaultLook (juce::LookAndFeel* look);
} // namespace EmbeddedTypefaces
