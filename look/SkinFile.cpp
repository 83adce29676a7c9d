#include "look/SkinFile.h"

namespace
{
constexpr const char* skinFormatName = "quillskin";
constexpr int skinFormatVersion = 1;
constexpr const char* imageDataUrlPrefix = "data:image/";
constexpr const char* base64DataUrlMarker = ";base64";
constexpr int skinColourChars = 7; // "#" and six hexadecimal digits
constexpr juce::uint32 opaqueAlpha = 0xff000000;

//==============================================================================
// Header readers for the formats the framework's decoder picks, in the order it tries them.
// Anything they cannot follow is refused: refusing never decodes, so it is always safe.

using Bytes = const juce::uint8*;

int readBigEndian16 (Bytes p) noexcept
{
    return (p[0] << 8) | p[1];
}
int readLittleEndian16 (Bytes p) noexcept
{
    return p[0] | (p[1] << 8);
}

juce::int64 readBigEndian32 (Bytes p) noexcept
{
    return ((juce::int64) p[0] << 24) | ((juce::int64) p[1] << 16) | ((juce::int64) p[2] << 8) | p[3];
}

std::optional<juce::Point<int>> makeSize (juce::int64 width, juce::int64 height)
{
    // Sizes past int cannot be acceptable; clamp them so the caller still sees them as too big.
    const auto limit = (juce::int64) std::numeric_limits<int>::max();
    return juce::Point<int> ((int) juce::jmin (width, limit), (int) juce::jmin (height, limit));
}

// The decoder recognises a PNG by "PNG" in bytes 1 to 3; the first chunk must be IHDR.
constexpr size_t pngSignatureBytes = 8;
constexpr size_t pngIhdrEnd = 24; // signature, chunk length, "IHDR", width, height
const juce::uint8 pngSignature[pngSignatureBytes] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };

bool looksLikePng (Bytes p, size_t n) noexcept
{
    return n >= 4 && p[1] == 'P' && p[2] == 'N' && p[3] == 'G';
}

std::optional<juce::Point<int>> readPngSize (Bytes p, size_t n)
{
    if (n < pngIhdrEnd || std::memcmp (p, pngSignature, pngSignatureBytes) != 0 || std::memcmp (p + 12, "IHDR", 4) != 0)
        return {};

    return makeSize (readBigEndian32 (p + 16), readBigEndian32 (p + 20));
}

// The decoder recognises a JPEG by FF D8 FF in a stream of at least 24 bytes.
constexpr size_t jpegRecognisedBytes = 24;

bool looksLikeJpeg (Bytes p, size_t n) noexcept
{
    return n >= jpegRecognisedBytes && p[0] == 0xff && p[1] == 0xd8 && p[2] == 0xff;
}

bool isJpegStartOfFrame (int marker) noexcept
{
    // C0 to CF are frame headers except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

bool isJpegMarkerWithoutLength (int marker) noexcept
{
    return marker == 0x01 || marker == 0xd8 || (marker >= 0xd0 && marker <= 0xd7);
}

std::optional<juce::Point<int>> readJpegSize (Bytes p, size_t n)
{
    constexpr size_t frameHeaderBytes = 7; // length, precision, height, width
    size_t pos = 2;

    while (pos < n)
    {
        if (p[pos] != 0xff)
            return {};

        while (pos < n && p[pos] == 0xff) // fill bytes
            ++pos;

        if (pos >= n)
            return {};

        const int marker = p[pos++];

        if (isJpegMarkerWithoutLength (marker))
            continue;

        // The scan or the end of the image before any frame header: the size is unknown.
        if (marker == 0xda || marker == 0xd9 || pos + 2 > n)
            return {};

        const auto length = (size_t) readBigEndian16 (p + pos);

        if (length < 2)
            return {};

        if (isJpegStartOfFrame (marker))
        {
            if (length < frameHeaderBytes || pos + frameHeaderBytes > n)
                return {};

            return makeSize (readBigEndian16 (p + pos + 5), readBigEndian16 (p + pos + 3));
        }

        pos += length;
    }

    return {};
}

// The decoder allocates the size of the first frame, found by walking the blocks the way it does.
bool looksLikeGif (Bytes p, size_t n) noexcept
{
    return n >= 4 && p[0] == 'G' && p[1] == 'I' && p[2] == 'F';
}

std::optional<juce::Point<int>> readGifSize (Bytes p, size_t n)
{
    constexpr size_t screenDescriptorEnd = 13; // signature and version, then 7 bytes
    constexpr size_t frameDescriptorBytes = 9;
    constexpr juce::uint8 colourTableFlag = 0x80;
    constexpr int colourTableSizeMask = 7;
    constexpr size_t bytesPerPaletteEntry = 3;
    constexpr juce::uint8 graphicControlLabel = 0xf9;

    if (n < screenDescriptorEnd || (std::memcmp (p, "GIF87a", 6) != 0 && std::memcmp (p, "GIF89a", 6) != 0))
        return {};

    size_t pos = screenDescriptorEnd;
    const auto packed = p[10];

    if ((packed & colourTableFlag) != 0)
        pos += bytesPerPaletteEntry * (size_t) (2 << (packed & colourTableSizeMask));

    while (pos < n)
    {
        const auto block = p[pos++];

        if (block == ';')
            return {};

        if (block == '!')
        {
            if (pos >= n)
                return {};

            // The decoder takes the first sub-block of a graphic control extension whatever its
            // size, then sub-blocks up to and including an empty one.
            if (p[pos++] == graphicControlLabel && pos < n)
                pos += 1 + (size_t) p[pos];

            while (pos < n && p[pos] != 0)
                pos += 1 + (size_t) p[pos];

            if (pos >= n)
                return {};

            ++pos;
            continue;
        }

        if (block != ',')
            continue;

        if (pos + frameDescriptorBytes > n)
            return {};

        return makeSize (readLittleEndian16 (p + pos + 4), readLittleEndian16 (p + pos + 6));
    }

    return {};
}

//==============================================================================
juce::Image decodeImageDataUrl (const juce::var& data)
{
    if (! data.isString())
        return {};

    const auto url = data.toString();
    const int comma = url.indexOfChar (',');

    if (comma < 0 || ! url.startsWith (imageDataUrlPrefix) || url.length() > SkinLimits::maxImageDataUrlChars)
        return {};

    // Only Base64 payloads: any other data URL would hand raw text to the decoder.
    if (! url.substring (0, comma).endsWithIgnoreCase (base64DataUrlMarker))
        return {};

    juce::MemoryOutputStream bytes;

    if (! juce::Base64::convertFromBase64 (bytes, url.substring (comma + 1)))
        return {};

    const auto size = readDeclaredImageSize (bytes.getData(), bytes.getDataSize());

    if (! size.has_value() || ! isAcceptableSkinImageSize (size->x, size->y))
        return {};

    return juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getDataSize());
}
} // namespace

//==============================================================================
std::optional<juce::Point<int>> readDeclaredImageSize (const void* data, size_t numBytes)
{
    if (data == nullptr)
        return {};

    const auto p = static_cast<Bytes> (data);

    if (looksLikePng (p, numBytes))
        return readPngSize (p, numBytes);

    if (looksLikeJpeg (p, numBytes))
        return readJpegSize (p, numBytes);

    if (looksLikeGif (p, numBytes))
        return readGifSize (p, numBytes);

    return {};
}

bool isAcceptableSkinImageSize (int width, int height) noexcept
{
    return width > 0 && height > 0 && width <= SkinLimits::maxImageSidePixels &&
           height <= SkinLimits::maxImageSidePixels && (juce::int64) width * height <= SkinLimits::maxImagePixels;
}

std::optional<juce::Colour> parseSkinColour (const juce::var& value)
{
    if (! value.isString())
        return {};

    const auto text = value.toString().trim();

    if (text.length() != skinColourChars || ! text.startsWithChar ('#') ||
        ! text.substring (1).containsOnly ("0123456789abcdefABCDEF"))
        return {};

    return juce::Colour (opaqueAlpha | (juce::uint32) text.substring (1).getHexValue32());
}

std::optional<Skin> parseSkinJson (const juce::String& text)
{
    const auto root = juce::JSON::parse (text);

    if (! root.isObject())
        return {};

    if (root.getProperty ("format", {}).toString() != skinFormatName)
        return {};

    if (static_cast<int> (root.getProperty ("version", {})) != skinFormatVersion)
        return {};

    const auto colours = root.getProperty ("colours", {});

    if (! colours.isObject())
        return {};

    Skin skin;
    skin.name = root.getProperty ("name", {}).toString().substring (0, SkinLimits::maxSkinNameChars);

    struct ColourSlot
    {
        const char* key;
        juce::Colour SkinColours::*field;
    };
    static constexpr ColourSlot slots[] = {
        { "accent", &SkinColours::accent }, { "chassis", &SkinColours::chassis }, { "bay", &SkinColours::bay },
        { "pads", &SkinColours::pads },     { "modules", &SkinColours::modules },
    };

    for (const auto& slot : slots)
    {
        const auto colour = parseSkinColour (colours.getProperty (slot.key, {}));

        if (! colour.has_value())
            return {};

        skin.colours.*slot.field = *colour;
    }

    const auto image = root.getProperty ("image", {});

    if (image.isObject())
    {
        skin.image = decodeImageDataUrl (image.getProperty ("data", {}));
        skin.opacity = juce::jlimit (0.0f, 1.0f, static_cast<float> (image.getProperty ("opacity", {})));
        skin.chassis = static_cast<bool> (image.getProperty ("chassis", {}));
        skin.bays = static_cast<bool> (image.getProperty ("bays", {}));
    }

    return skin;
}

std::optional<Skin> readSkinFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > SkinLimits::maxFileBytes)
        return {};

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return {};

    // Read one byte past the limit so a file that grew since its size was taken is refused too.
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, (ssize_t) SkinLimits::maxFileBytes + 1);

    if ((juce::int64) bytes.getSize() > SkinLimits::maxFileBytes)
        return {};

    return parseSkinJson (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()));
}

juce::File getSkinsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Brenlow Audio")
        .getChildFile ("Quillmoor")
        .getChildFile ("Skins");
}
