#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace artwork
{
/** One built-in skin file the generator writes to resources/skins. */
struct SkinDescription
{
    const char* fileName;
    const char* name;
    const char* created; // ISO 8601, UTC
    const char* accent;  // "#rrggbb"
    const char* bay;
    bool withPicture; // carries the "Fluo Full" picture as a JPEG data URL
};

/** The three built-in skins. */
const std::vector<SkinDescription>& skinTable();

/** The text of a skin file: one JSON object with the keys in the order format, version, product,
    name, created, colours (accent, chassis, bay, pads, modules) and image. jpeg is the picture's
    file when the skin has one (it becomes a Base64 data URL), else null. */
juce::String makeSkinText (const SkinDescription& skin, const juce::MemoryBlock* jpeg);

/** The "Fluo Full" picture as a baseline JPEG file, made with the framework's JPEG writer. */
juce::MemoryBlock encodeFluoPicture();
} // namespace artwork
