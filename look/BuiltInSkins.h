#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** A skin built into the program: its id (as stored in the editor's "uiSkin" option), its menu
    name and its embedded ".quillskin" JSON text, which the editor hands to parseSkinJson. */
struct BuiltInSkin
{
    juce::String id;            ///< "light-mint", "fluo-green" or "fluo-full"
    juce::String name;          ///< display name
    const char* data = nullptr; ///< the embedded JSON text (UTF-8, not null-terminated); null if missing
    int size = 0;               ///< bytes of data
};

/** The built-in skins in menu order: Light Mint, Fluo Green, Fluo Full. Built on first use
    (safe from any thread) and constant until the process ends; the editor exposes it as
    QuillmoorEditor::getBuiltInSkins. */
const std::vector<BuiltInSkin>& builtInSkins();
