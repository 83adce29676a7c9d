#pragma once

#include <juce_core/juce_core.h>

/** Lookups in the embedded resource table (sprite images, built-in skins, fonts and factory
    presets, generated at build time from the files under resources/ into the BinaryData
    namespace of "BinaryData.h").

    A resource is named after its source file with each space and "." turned into "_" and each
    "-" dropped: "light-mint.quillskin" is "lightmint_quillskin", "Half Light.zembra" is
    "Half_Light_zembra". Code that knows a resource at compile time may use its identifier
    (BinaryData::spr_knob_dark_png and BinaryData::spr_knob_dark_pngSize) directly; code that
    looks one up by name uses these functions rather than the generated ones, which read a null
    name.

    The table is constant: getNamed and getOriginalFilename are pure, allocate nothing and may be
    called from any thread. namesWithExtension allocates, so not from the audio thread. */
namespace Resources
{
/** The bytes of the resource called resourceName and, in sizeInBytes, their number; null and 0
    for a null or empty name (not read) and for a name that is not in the table. A name is found
    by its 32-bit hash alone, so a different name with the same hash finds that resource. */
const char* getNamed (const char* resourceName, int& sizeInBytes) noexcept;

/** The source file name ("Half Light.zembra") of the resource called resourceName
    ("Half_Light_zembra"); null for a null or empty name (not read) and for a name that is not
    exactly one in the table. */
const char* getOriginalFilename (const char* resourceName) noexcept;

/** The names of the resources whose source file name has the extension (".zembra" or "zembra",
    compared ignoring case), in table order; empty for an empty extension. */
juce::StringArray namesWithExtension (juce::StringRef extension);
} // namespace Resources
