#pragma once

#include "look/SkinFile.h"

/** Checks of a parsed skin shared by the skin targets. */
namespace fuzzing
{
/** Fails unless `skin`, read from the JSON object `json`, keeps the reader's promises: a name of
    at most 40 characters that begins the file's name, the five colours exactly those the file
    writes (opaque), an opacity in 0..1 (0.55 with chassis and no bays when "image" is no
    object), and an image, when there is one, within the size limits. */
void requireSkinMatchesItsFile (const Skin& skin, const juce::var& json);
} // namespace fuzzing
