#include "look/SkinFile.h"

#include "engine/StateXml.h"

#include <jpeglib.h>
#include <zlib.h>

#include <csetjmp>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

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
// The framework's PNG decoder cannot survive an error of the system libpng: its error callback
// returns where libpng expects a jump, and libpng then jumps into a frame that is gone. So a PNG
// goes to the decoder only when nothing in it can make libpng fail: every chunk whole with the
// right CRC, a valid header, a palette and transparency that fit it, and an image stream that
// inflates to exactly the rows the header promises, each with a known filter. The decoder gets
// a copy of just the chunks it uses (header, palette, transparency, data, end), so no other
// chunk is ever parsed; libpng's warnings are harmless.

constexpr juce::uint32 pngChunkIhdr = 0x49484452;
constexpr juce::uint32 pngChunkPlte = 0x504c5445;
constexpr juce::uint32 pngChunkTrns = 0x74524e53;
constexpr juce::uint32 pngChunkIdat = 0x49444154;
constexpr juce::uint32 pngChunkIend = 0x49454e44;
constexpr size_t pngChunkOverheadBytes = 12; // length, type, CRC
constexpr size_t pngIhdrDataBytes = 13;
constexpr juce::int64 pngMaxChunkLength = 0x7fffffff;
constexpr int pngMaxFilterType = 4;
constexpr size_t pngInflateBufferBytes = 65536;

struct PngHeader
{
    juce::uint32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    bool interlaced = false;
};

int pngChannels (int colourType) noexcept
{
    switch (colourType)
    {
        case 0:
            return 1; // grey
        case 2:
            return 3; // RGB
        case 3:
            return 1; // palette index
        case 4:
            return 2; // grey and alpha
        case 6:
            return 4; // RGBA
        default:
            return 0;
    }
}

bool isValidPngDepth (int colourType, int bitDepth) noexcept
{
    switch (colourType)
    {
        case 0:
            return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
        case 3:
            return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
        case 2:
        case 4:
        case 6:
            return bitDepth == 8 || bitDepth == 16;
        default:
            return false;
    }
}

std::optional<PngHeader> readPngHeader (Bytes data, size_t length)
{
    if (length != pngIhdrDataBytes)
        return {};

    PngHeader header;
    header.width = (juce::uint32) readBigEndian32 (data);
    header.height = (juce::uint32) readBigEndian32 (data + 4);
    header.bitDepth = data[8];
    header.colourType = data[9];

    const auto compression = data[10], filter = data[11], interlace = data[12];

    if (! isAcceptableSkinImageSize (
            (int) juce::jmin (header.width, (juce::uint32) std::numeric_limits<int>::max()),
            (int) juce::jmin (header.height, (juce::uint32) std::numeric_limits<int>::max())) ||
        ! isValidPngDepth (header.colourType, header.bitDepth) || compression != 0 || filter != 0 || interlace > 1)
        return {};

    header.interlaced = interlace == 1;
    return header;
}

/** One filtered pass of the image: its rows and the bytes in each after the filter byte. */
struct PngPass
{
    size_t rows = 0, rowBytes = 0;
};

std::vector<PngPass> pngPasses (const PngHeader& header)
{
    const auto bitsPerPixel = (size_t) pngChannels (header.colourType) * (size_t) header.bitDepth;
    const auto rowBytes = [bitsPerPixel] (size_t pixels) { return (pixels * bitsPerPixel + 7) / 8; };

    if (! header.interlaced)
        return { { header.height, rowBytes (header.width) } };

    // Adam7: the start and step of each of the seven passes, across and down.
    static constexpr std::array<size_t, 7> startX { 0, 4, 0, 2, 0, 1, 0 }, stepX { 8, 8, 4, 4, 2, 2, 1 };
    static constexpr std::array<size_t, 7> startY { 0, 0, 4, 0, 2, 0, 1 }, stepY { 8, 8, 8, 4, 4, 2, 2 };
    std::vector<PngPass> passes;

    for (size_t i = 0; i < startX.size(); ++i)
    {
        const auto columns = header.width > startX[i] ? (header.width - startX[i] + stepX[i] - 1) / stepX[i] : 0;
        const auto rows = header.height > startY[i] ? (header.height - startY[i] + stepY[i] - 1) / stepY[i] : 0;

        if (columns > 0 && rows > 0) // empty passes have no rows in the stream at all
            passes.push_back ({ rows, rowBytes (columns) });
    }

    return passes;
}

/** Follows the inflated stream through the rows, checking each row's filter byte. */
class PngRowChecker
{
public:
    explicit PngRowChecker (std::vector<PngPass> passesToUse)
        : passes (std::move (passesToUse))
    {
    }

    bool take (Bytes bytes, size_t numBytes)
    {
        for (size_t i = 0; i < numBytes;)
        {
            if (pass >= passes.size())
                return false; // more data than the rows

            if (leftInRow == 0)
            {
                if (bytes[i++] > pngMaxFilterType)
                    return false;

                leftInRow = passes[pass].rowBytes;
            }

            const auto step = juce::jmin (leftInRow, numBytes - i);
            i += step;
            leftInRow -= step;

            if (leftInRow == 0 && ++row == passes[pass].rows)
            {
                row = 0;
                ++pass;
            }
        }

        return true;
    }

    bool isComplete() const noexcept { return pass == passes.size() && leftInRow == 0; }

private:
    std::vector<PngPass> passes;
    size_t pass = 0, row = 0, leftInRow = 0;
};

/** The image data (the IDAT chunks' contents in order) inflates, with its check, to exactly
    the rows of `header`. */
bool isCompletePngImageData (const std::vector<std::pair<Bytes, size_t>>& data, const PngHeader& header)
{
    z_stream stream {};

    if (inflateInit (&stream) != Z_OK)
        return false;

    PngRowChecker rows (pngPasses (header));
    std::vector<juce::uint8> out (pngInflateBufferBytes);
    bool ended = false, failed = false;

    for (size_t chunk = 0; chunk < data.size() && ! ended && ! failed; ++chunk)
    {
        stream.next_in = const_cast<Bytef*> (data[chunk].first);
        stream.avail_in = (uInt) data[chunk].second;

        while (stream.avail_in > 0 && ! ended && ! failed)
        {
            stream.next_out = out.data();
            stream.avail_out = (uInt) out.size();
            const auto result = inflate (&stream, Z_NO_FLUSH);

            failed =
                (result != Z_OK && result != Z_STREAM_END) || ! rows.take (out.data(), out.size() - stream.avail_out);
            ended = result == Z_STREAM_END;
        }
    }

    inflateEnd (&stream);
    return ended && ! failed && rows.isComplete();
}

/** When `png` holds a PNG the framework's decoder can read without an error, the chunks it
    uses, in a new PNG; otherwise empty. */
std::optional<juce::MemoryBlock> safePngForDecoder (Bytes png, size_t numBytes)
{
    if (numBytes < pngSignatureBytes || std::memcmp (png, pngSignature, pngSignatureBytes) != 0)
        return {};

    juce::MemoryOutputStream kept;
    kept.write (png, pngSignatureBytes);

    std::optional<PngHeader> header;
    std::vector<std::pair<Bytes, size_t>> imageData;
    size_t paletteEntries = 0;
    bool seenTransparency = false, imageDataEnded = false;

    for (size_t pos = pngSignatureBytes;;)
    {
        if (numBytes - pos < pngChunkOverheadBytes)
            return {};

        const auto length = readBigEndian32 (png + pos);
        const auto type = (juce::uint32) readBigEndian32 (png + pos + 4);

        if (length > pngMaxChunkLength || (juce::uint64) length > numBytes - pos - pngChunkOverheadBytes)
            return {};

        for (size_t i = 4; i < 8; ++i)
            if (! ((png[pos + i] >= 'A' && png[pos + i] <= 'Z') || (png[pos + i] >= 'a' && png[pos + i] <= 'z')))
                return {};

        const auto* chunkData = png + pos + 8;
        const auto chunkLength = (size_t) length;
        const auto crc = (juce::uint32) crc32 (0, png + pos + 4, (uInt) (chunkLength + 4));

        if (crc != (juce::uint32) readBigEndian32 (chunkData + chunkLength))
            return {};

        const auto chunkBytes = chunkLength + pngChunkOverheadBytes;
        const bool critical = (png[pos + 4] & 0x20) == 0;
        bool keep = true;

        if (! header.has_value())
        {
            if (type != pngChunkIhdr || ! (header = readPngHeader (chunkData, chunkLength)).has_value())
                return {};
        }
        else if (type == pngChunkIdat)
        {
            if (imageDataEnded)
                return {}; // data chunks must follow one another
            imageData.emplace_back (chunkData, chunkLength);
        }
        else if (! imageData.empty())
        {
            imageDataEnded = true;
            keep = type == pngChunkIend;

            if (critical && ! keep)
                return {};
        }
        else if (type == pngChunkPlte)
        {
            const auto colourType = header->colourType;

            if (paletteEntries != 0)
                return {}; // a second palette

            paletteEntries = chunkLength / 3;

            if (paletteEntries == 0 || chunkLength % 3 != 0 || paletteEntries > 256 || seenTransparency ||
                colourType == 0 || colourType == 4 ||
                (colourType == 3 && paletteEntries > ((size_t) 1 << header->bitDepth)))
                return {};
        }
        else if (type == pngChunkTrns)
        {
            const auto colourType = header->colourType;
            const bool fits = (colourType == 0 && chunkLength == 2) || (colourType == 2 && chunkLength == 6) ||
                              (colourType == 3 && chunkLength >= 1 && chunkLength <= paletteEntries);

            if (! fits || seenTransparency)
                return {};

            seenTransparency = true;
        }
        else if (critical)
        {
            return {}; // a second header, an end before any data, or a chunk nobody knows
        }
        else
        {
            keep = false;
        }

        if (keep)
            kept.write (png + pos, chunkBytes);

        if (type == pngChunkIend)
            break;

        pos += chunkBytes;
    }

    if (imageData.empty() || (header->colourType == 3 && paletteEntries == 0) ||
        ! isCompletePngImageData (imageData, *header))
        return {};

    return kept.getMemoryBlock();
}

//==============================================================================
// The framework's JPEG decoder has libjpeg's error handler return, which libjpeg does not allow:
// a damaged JPEG then crashes inside libjpeg. JPEGs are decoded here instead, with the same
// settings (RGB output, into an RGB image) and an error handler that leaves libjpeg by a jump.
// No object with a destructor lives where a jump can cross it.

class JpegReader
{
public:
    JpegReader()
    {
        info.err = jpeg_std_error (&errors.manager);
        errors.manager.error_exit = leave;
        errors.manager.emit_message = [] (j_common_ptr, int) {};
        errors.manager.output_message = [] (j_common_ptr) {};
        jpeg_create_decompress (&info);
    }

    ~JpegReader() { jpeg_destroy_decompress (&info); }

    JpegReader (const JpegReader&) = delete;
    JpegReader& operator= (const JpegReader&) = delete;

    /** Reads the header and starts decoding to RGB; false for any error. */
    bool start (Bytes data, size_t numBytes)
    {
        if (setjmp (errors.jump) != 0)
            return false;

        jpeg_mem_src (&info, data, (unsigned long) numBytes);
        jpeg_read_header (&info, TRUE);
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress (&info);
        return info.output_components == 3;
    }

    /** Decodes the next row into `row` (width x 3 bytes); false for any error. */
    bool readRow (JSAMPROW row)
    {
        if (setjmp (errors.jump) != 0)
            return false;

        return jpeg_read_scanlines (&info, &row, 1) == 1;
    }

    int width() const noexcept { return (int) info.output_width; }
    int height() const noexcept { return (int) info.output_height; }

private:
    struct Errors
    {
        jpeg_error_mgr manager;
        std::jmp_buf jump;
    };

    static void leave (j_common_ptr common) { std::longjmp (reinterpret_cast<Errors*> (common->err)->jump, 1); }

    jpeg_decompress_struct info {};
    Errors errors {};
};

juce::Image decodeJpeg (Bytes data, size_t numBytes, juce::Point<int> declared)
{
    JpegReader reader;

    if (! reader.start (data, numBytes) || ! isAcceptableSkinImageSize (reader.width(), reader.height()) ||
        reader.width() > declared.x || reader.height() > declared.y)
        return {};

    juce::Image image (juce::Image::RGB, reader.width(), reader.height(), false);
    image.getProperties()->set ("originalImageHadAlpha", false);
    std::vector<JSAMPLE> row ((size_t) reader.width() * 3);

    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        const bool hasAlpha = image.hasAlphaChannel(); // the native image type may differ

        for (int y = 0; y < reader.height(); ++y)
        {
            if (! reader.readRow (row.data()))
                return {};

            auto* dest = pixels.getLinePointer (y);

            for (int x = 0; x < reader.width(); ++x, dest += pixels.pixelStride)
            {
                const auto* rgb = row.data() + 3 * x;

                if (hasAlpha)
                    reinterpret_cast<juce::PixelARGB*> (dest)->setARGB (0xff, rgb[0], rgb[1], rgb[2]);
                else
                    reinterpret_cast<juce::PixelRGB*> (dest)->setARGB (0xff, rgb[0], rgb[1], rgb[2]);
            }
        }
    }

    return image;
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

    const auto* encoded = static_cast<Bytes> (bytes.getData());

    if (looksLikePng (encoded, bytes.getDataSize()))
    {
        const auto png = safePngForDecoder (encoded, bytes.getDataSize());
        return png.has_value() ? juce::ImageFileFormat::loadFrom (png->getData(), png->getSize()) : juce::Image();
    }

    if (looksLikeJpeg (encoded, bytes.getDataSize()))
        return decodeJpeg (encoded, bytes.getDataSize(), *size);

    // The framework's GIF decoder reads before the start of its buffer on every image; no GIF
    // goes to it.
    return {};
}

//==============================================================================
// The framework's JSON reader gathers a number's digits in a 64-bit integer and its exponent's
// in an int, both without a limit, and after a '-' it reads the next character even when the
// text has ended. A skin with such a number is refused before the reader sees it.
constexpr int jsonMaxIntegerDigits = 18; // below 2^63 whatever the digits
constexpr int jsonMaxExponentDigits = 9; // below 2^31

bool isJsonDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

bool isJsonSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

/** True when the text, outside its strings, holds a number with more integer or exponent digits
    than the reader can gather, or a '-' that no digit follows. */
bool holdsNumberTheJsonReaderCannotRead (const char* text) noexcept
{
    char quote = 0;

    for (auto* p = text; *p != 0; ++p)
    {
        const auto c = *p;

        if (quote != 0)
        {
            if (c == '\\' && p[1] != 0)
                ++p; // the escaped character, a quote included
            else if (c == quote)
                quote = 0;

            continue;
        }

        if (c == '"' || c == '\'')
        {
            quote = c;
            continue;
        }

        if (c == '-')
        {
            auto* next = p + 1;

            while (isJsonSpace (*next))
                ++next;

            if (! isJsonDigit (*next))
                return true;

            continue;
        }

        if (! isJsonDigit (c))
            continue;

        int digits = 0;

        for (; isJsonDigit (*p); ++p)
            ++digits;

        if (digits > jsonMaxIntegerDigits)
            return true;

        if (*p == '.')
            for (++p; isJsonDigit (*p); ++p)
            {
            }

        if (*p == 'e' || *p == 'E')
        {
            if (p[1] == '+' || p[1] == '-')
                ++p;

            digits = 0;

            for (++p; isJsonDigit (*p); ++p)
                ++digits;

            if (digits > jsonMaxExponentDigits)
                return true;
        }

        --p; // the loop steps onto the character after the number
    }

    return false;
}

/** The skin format version, read without the framework's conversion of a double to int, which
    is undefined for values out of int's range. */
bool isSkinFormatVersion (const juce::var& value)
{
    if (value.isDouble())
    {
        const auto number = static_cast<double> (value);

        if (! std::isfinite (number) || std::abs (number) >= (double) std::numeric_limits<int>::max())
            return false;
    }

    return static_cast<int> (value) == skinFormatVersion;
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
    if (holdsNumberTheJsonReaderCannotRead (text.toRawUTF8()))
        return {};

    const auto root = juce::JSON::parse (text);

    if (! root.isObject())
        return {};

    if (root.getProperty ("format", {}).toString() != skinFormatName)
        return {};

    if (! isSkinFormatVersion (root.getProperty ("version", {})))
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

    return parseSkinJson (stateXml::textOfFileBytes (bytes));
}

juce::File getSkinsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Brenlow Audio")
        .getChildFile ("Quillmoor")
        .getChildFile ("Skins");
}
