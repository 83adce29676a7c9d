#pragma once

#include "look/SkinColours.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

/** A parsed ".quillskin" file: the colours that recolour the interface and an optional
    background image with the way the editor draws it. A plain value type; message thread only. */
struct Skin
{
    static constexpr float defaultImageOpacity = 0.55f; ///< opacity of a skin whose "image" is absent

    juce::String name;                   ///< display name, at most maxSkinNameChars characters; may be empty
    SkinColours colours;                 ///< the five colours, each opaque
    juce::Image image;                   ///< background image; invalid when the skin has none
    float opacity = defaultImageOpacity; ///< alpha, 0 to 1, with which the editor draws the image
    bool chassis = true;                 ///< the editor draws the image over its chassis
    bool bays = false;                   ///< the editor draws the image inside its bays
};

/** Limits a skin file has to keep. The image limits are checked on the image's own header
    before anything is decoded, so a small file cannot make the decoder allocate gigabytes. */
namespace SkinLimits
{
constexpr juce::int64 maxFileBytes = 12582912;   ///< largest skin file read (12 MiB)
constexpr int maxImageDataUrlChars = 8388608;    ///< longest image data URL decoded (characters)
constexpr int maxSkinNameChars = 40;             ///< longer names are cut to this many characters
constexpr int maxImageSidePixels = 8192;         ///< widest and tallest background image
constexpr juce::int64 maxImagePixels = 40000000; ///< largest background image (width x height)
} // namespace SkinLimits

/** Reads a ".quillskin" file: when it exists as a file of at most SkinLimits::maxFileBytes
    bytes, its text goes to parseSkinJson; a larger file is not read. Empty for any failure.
    Message thread. */
std::optional<Skin> readSkinFile (const juce::File& file);

/** Parses the JSON text of a skin; empty when the text is not a valid skin. A skin whose image
    cannot be used (not a Base64 data URL, too long, undecodable, or declaring a pixel size above
    the SkinLimits) is still valid, without an image. Message thread. */
std::optional<Skin> parseSkinJson (const juce::String& text);

/** An opaque colour from a string of "#" and six hexadecimal digits (RGB), white space around it
    allowed; empty for anything else. Any thread. */
std::optional<juce::Colour> parseSkinColour (const juce::var& value);

/** The pixel size an encoded PNG, JPEG or GIF image declares in its header (for a GIF, its first
    frame), read without decoding; empty when the bytes are none of these or end too early.
    Any thread. */
std::optional<juce::Point<int>> readDeclaredImageSize (const void* data, size_t numBytes);

/** True when an image of width x height pixels is within the SkinLimits (both sides above 0). */
bool isAcceptableSkinImageSize (int width, int height) noexcept;

/** The per-user folder of skin files: the application-data folder / "Brenlow Audio" /
    "Quillmoor" / "Skins". The folder is not created. Any thread. */
juce::File getSkinsFolder();
