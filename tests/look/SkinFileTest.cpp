/*
 * Checks that a skin text becomes the right colours, options and image, or is turned down. Small
 * builders make image bytes, wrap them as Base64 data URLs and put them into JSON; the table of
 * files then goes through a real file on disk, while the PNG table hands its text straight to the
 * parser. Two outcomes are kept apart throughout: a bad text yields no skin at all, while a bad
 * image leaves a valid skin with an empty image. Further tests feed crafted headers to the size
 * checks and compare the built-in skins with their source files. The cases share no changing
 * state, but the last test needs a home without a skins folder.
 */
#include "look/SkinFile.h"
#include "look/BuiltInSkins.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include <functional>
#include <vector>

namespace
{
using Argb = juce::uint32;

//==============================================================================
// Building skin texts and images.

// The members of a skin file as raw JSON values; an empty value leaves the key out.
struct SkinText
{
    // The quotes are part of the value. That lets a case put a number, null or broken text where a
    // string belongs.
    juce::String format = "\"quillskin\"";
    juce::String version = "1";
    juce::String product = "\"Quillmoor\"";
    juce::String name = "\"Test Skin\"";
    juce::String accent = "\"#00ff88\"";
    juce::String chassis = "\"#929390\"";
    juce::String bay = "\"#595454\"";
    juce::String pads = "\"#46474b\"";
    juce::String modules = "\"#979795\"";
    juce::String colours; // replaces the whole "colours" value when set
    juce::String image = "null";

    // Values are pasted in without escaping or checking, so a case may carry more than one member:
    // a name of "x", "f": 0.1 adds a key f. The image goes last, so the case whose image value
    // stops at a minus has nothing but the closing brace after it.
    juce::String toJson() const
    {
        juce::StringArray members;
        const auto add = [&members] (const char* key, const juce::String& value)
        {
            // An empty value adds nothing to the list, and the join below puts commas between the
            // members present, so a dropped key leaves no stray comma that would make the text
            // invalid for another reason.
            if (value.isNotEmpty())
                members.add (juce::String ("\"") + key + "\": " + value);
        };

        // The colours are gathered in a list of their own because they form a nested object;
        // emptying one field drops that colour and keeps the object well formed.
        juce::StringArray colourMembers;
        const auto addColour = [&colourMembers] (const char* key, const juce::String& value)
        {
            if (value.isNotEmpty())
                colourMembers.add (juce::String ("\"") + key + "\": " + value);
        };
        addColour ("accent", accent);
        addColour ("chassis", chassis);
        addColour ("bay", bay);
        addColour ("pads", pads);
        addColour ("modules", modules);

        add ("format", format);
        add ("version", version);
        add ("product", product);
        add ("name", name);
        // The same in each text: no field changes it and no expectation looks at it.
        add ("created", "\"2026-09-21T12:35:02.250Z\"");
        // With colours set to null the member reads "colours": null and the five colour fields
        // have no effect.
        add ("colours", colours.isNotEmpty() ? colours : "{ " + colourMembers.joinIntoString (", ") + " }");
        add ("image", image);
        return "{\n" + members.joinIntoString (",\n") + "\n}\n";
    }
};

// Fills the image with one opaque colour, so even a picture thousands of pixels wide encodes to
// few bytes. A failed write is reported with EXPECT, since ASSERT cannot be used in a function
// that returns a value; the caller then still gets whatever was written.
juce::MemoryBlock encodeImage (juce::ImageFileFormat& format, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    image.clear (image.getBounds(), juce::Colour (0xff336699));
    juce::MemoryOutputStream out;
    EXPECT_TRUE (format.writeImageToStream (image, out));
    return out.getMemoryBlock();
}

juce::MemoryBlock pngBytes (int width, int height)
{
    juce::PNGImageFormat png;
    return encodeImage (png, width, height);
}

juce::MemoryBlock jpegBytes (int width, int height)
{
    juce::JPEGImageFormat jpeg;
    return encodeImage (jpeg, width, height);
}

// Uses juce::Base64, which writes the standard alphabet that data URLs need. MemoryBlock's own
// toBase64Encoding has a different format, with the size in front, and would not do here.
juce::String base64Of (const juce::MemoryBlock& bytes)
{
    return juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
}

juce::String pngDataUrl (int width, int height)
{
    return "data:image/png;base64," + base64Of (pngBytes (width, height));
}

// PNG stores its numbers high byte first. The shifts 24, 16, 8 and 0 write 30000 (0x7530) as 00 00
// 75 30.
void appendBigEndian32 (juce::MemoryOutputStream& out, juce::uint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.writeByte ((char) ((value >> shift) & 0xff));
}

// A PNG signature and IHDR chunk declaring width x height, with no pixel data: a few dozen bytes.
juce::MemoryBlock pngHeaderOnly (juce::uint32 width, juce::uint32 height)
{
    // The result is 45 bytes whatever size it declares: 8 of signature, 25 of IHDR chunk and 12 of
    // IEND chunk.
    juce::MemoryOutputStream out;
    const unsigned char signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    out.write (signature, sizeof (signature));
    // A chunk's length counts its data alone, not the type or CRC: two sides of 4 bytes plus five
    // single bytes make 13.
    appendBigEndian32 (out, 13);
    out.write ("IHDR", 4);
    appendBigEndian32 (out, width);
    appendBigEndian32 (out, height);
    const unsigned char rest[] = { 8, 6, 0, 0, 0, 0, 0, 0, 0 }; // depth, RGBA, methods, CRC
    out.write (rest, sizeof (rest));
    appendBigEndian32 (out, 0);
    out.write ("IEND", 4);
    // Both CRCs are written as zero, not computed. The header test still expects the declared size
    // from these bytes, so a size reader that checked CRCs would fail it.
    appendBigEndian32 (out, 0);
    return out.getMemoryBlock();
}

// A PNG data URL of exactly totalChars characters: zero bytes after IEND, which the decoder
// ignores, fill the Base64 text, and the media type (which plays no part) takes up the rest.
juce::String pngDataUrlOfLength (int totalChars)
{
    // Whole groups of four Base64 characters must fill the space after the prefix, so the prefix
    // is lengthened first. For 1000 characters, 1000 - 22 leaves 978, which is 2 over a multiple
    // of four (the payload is itself a multiple of four); two passes turn png into pngxx and leave
    // 976. totalChars must be larger than prefix and payload together.
    const auto payload = base64Of (pngBytes (2, 2));
    juce::String prefix ("data:image/png;base64,");

    while ((totalChars - prefix.length() - payload.length()) % 4 != 0)
        prefix = prefix.replace ("png", "pngx");

    // Each A stands for six zero bits, so four of them add three zero bytes.
    return prefix + payload + juce::String::repeatedString ("A", totalChars - prefix.length() - payload.length());
}

// moreMembers is pasted in directly after the data and so must start with its own comma. Without
// it the image object has no opacity, chassis or bays, which the tables expect to read as 0, false
// and false, unlike the defaults that apply when image is null.
juce::String imageObject (const juce::String& dataUrl, const juce::String& moreMembers = {})
{
    return "{ \"data\": \"" + dataUrl + "\"" + moreMembers + " }";
}

// Sends the text through a real file, so the reader's size limit and byte conversion are covered
// along with the parser. A padToBytes of 0 means no padding; any other value must be at least the
// text's length, because the fill length is an unsigned difference.
std::optional<Skin> readText (const juce::String& text, juce::int64 padToBytes)
{
    juce::MemoryBlock bytes (text.toRawUTF8(), text.getNumBytesAsUTF8());

    if (padToBytes > 0)
    {
        // Taken before the block grows, as it marks where the padding starts.
        const auto start = bytes.getSize();
        // setSize leaves the added bytes uninitialised, so they are filled with spaces next.
        // Spaces after the closing brace are plain JSON whitespace: the file gets longer without
        // its meaning changing.
        bytes.setSize ((size_t) padToBytes);
        std::memset (static_cast<char*> (bytes.getData()) + start, ' ', bytes.getSize() - start);
    }

    // Picks a name not yet taken, so an existing file in the home folder is not overwritten.
    const auto file =
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("case", ".quillskin");
    // EXPECT rather than ASSERT: the function returns a value, and it has to go on to the deletion
    // below. The size on disk is checked too, because the byte-limit cases differ by a single
    // byte.
    EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_EQ (file.getSize(), (juce::int64) bytes.getSize());
    auto skin = readSkinFile (file);
    file.deleteFile();
    return skin;
}

//==============================================================================
// The reader and parser: every case is a file on disk read through readSkinFile.

struct ParseCase
{
    // Rows fill these members by position, so a new member belongs at the end or every longer row
    // shifts. The defaults describe the unedited SkinText, which is why many rows give just a
    // name, an edit and the verdict.
    const char* what;
    // May be empty, which leaves the text as it is; the loop tests for that, since calling an
    // empty std::function throws.
    std::function<void (SkinText&)> edit;
    bool valid;
    juce::int64 padToBytes = 0; // pad the file with trailing spaces to this size
    int imageWidth = 0;         // 0: no image expected
    int imageHeight = 0;
    // Rows that go on to later members repeat this default as 0.55f, so a change of the constant
    // means changing them as well.
    float opacity = Skin::defaultImageOpacity;
    bool chassis = true;
    bool bays = false;
    juce::String name = "Test Skin";
    Argb accent = 0xff00ff88;
};

// Each row edits a complete, valid skin in one respect, so a wrong verdict points at that edit.
TEST (SkinFile, ReadsAndParsesTheTableOfFiles)
{
    // Sixty characters, of which the parser is expected to keep the first forty.
    const auto sixty = juce::String::repeatedString ("abcdefghij", 6);
    // The other side is a single pixel, so the pixel count stays tiny and the side limit alone is
    // put to the test, at the limit here and one past it in the next two.
    const auto bigPng = pngDataUrl (SkinLimits::maxImageSidePixels, 1);
    const auto widePng = pngDataUrl (SkinLimits::maxImageSidePixels + 1, 1);
    const auto tallPng = pngDataUrl (1, SkinLimits::maxImageSidePixels + 1);
    const auto hugeHeader = "data:image/png;base64," + base64Of (pngHeaderOnly (30000, 30000));
    // Both sides are below 8192, but together they make 40,960,000 pixels. The size test further
    // down accepts 8192 x 4882 = 39,993,344 and refuses 8192 x 4883 = 40,001,536.
    const auto overPixelHeader = "data:image/png;base64," + base64Of (pngHeaderOnly (6400, 6400));
    const auto longestUrl = pngDataUrlOfLength (SkinLimits::maxImageDataUrlChars);
    // Four more characters are one more Base64 group, so this URL has the same prefix as the
    // longest one and differs from it in length alone.
    const auto tooLongUrl = pngDataUrlOfLength (SkinLimits::maxImageDataUrlChars + 4);
    const auto jpegUrl = "data:image/jpeg;base64," + base64Of (jpegBytes (16, 8));
    // Used both in the well-formed PNG row and in rows with a malformed URL, so those rows fail on
    // the wrapping and not on the image. Width and height differ so that swapping them would show.
    const auto pngPayload = base64Of (pngBytes (3, 2));
    auto jpeg12Bit = jpegBytes (16, 8);
    // Starts behind the two-byte start marker and looks for the baseline frame header, ff c0. Two
    // length bytes follow the marker, so the precision is at offset 4: ff c0 00 11 08 becomes ff
    // c0 00 11 0c. If no header were found the picture would stay decodable and the row expecting
    // no image would fail.
    for (size_t i = 2; i + 4 < jpeg12Bit.getSize(); ++i)
        if ((juce::uint8) jpeg12Bit[i] == 0xff && (juce::uint8) jpeg12Bit[i + 1] == 0xc0) // the frame header
        {
            jpeg12Bit[i + 4] = 12;
            break;
        }
    const auto jpeg12BitUrl = "data:image/jpeg;base64," + base64Of (jpeg12Bit);
    const auto fullJpeg = jpegBytes (16, 8);
    // The two bytes cut off are the end marker, ff d9. The picture data before it is whole, so the
    // row still expects a 16 x 8 image.
    const auto cutJpegUrl =
        "data:image/jpeg;base64," + base64Of (juce::MemoryBlock (fullJpeg.getData(), fullJpeg.getSize() - 2));
    // A complete 1 x 1 picture. The length is given as a number because the bytes contain zeros,
    // at which a plain C string would end.
    const auto gifUrl = "data:image/gif;base64," +
                        base64Of (juce::MemoryBlock ("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00,"
                                                     "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                                                     35));

    // Columns follow ParseCase. A row marked false expects no skin; a row marked true with width 0
    // expects a skin without a picture, whose other image options still count: the URL that is not
    // Base64 yields no image but opacity 0.5. Opacity is held to 0..1, so 3 gives 1 and -1 gives
    // 0. The number rows mostly sit in product, whose value does not affect the result, so just
    // the number's form decides. The edits capture the strings above by reference and must run
    // within this function.
    const std::vector<ParseCase> cases = {
        { "complete skin without image", {}, true },
        { "another product", [] (SkinText& s) { s.product = "\"Other\""; }, true },
        { "no product", [] (SkinText& s) { s.product = {}; }, true },
        { "no name", [] (SkinText& s) { s.name = {}; }, true, 0, 0, 0, 0.55f, true, false, "" },
        { "60-character name", [&] (SkinText& s) { s.name = "\"" + sixty + "\""; }, true, 0, 0, 0, 0.55f, true, false,
          sixty.substring (0, 40) },
        { "format in capitals", [] (SkinText& s) { s.format = "\"QUILLSKIN\""; }, false },
        { "other format", [] (SkinText& s) { s.format = "\"zembraskin\""; }, false },
        { "no format", [] (SkinText& s) { s.format = {}; }, false },
        { "version 2", [] (SkinText& s) { s.version = "2"; }, false },
        { "version 0", [] (SkinText& s) { s.version = "0"; }, false },
        { "no version", [] (SkinText& s) { s.version = {}; }, false },
        { "version 1.0", [] (SkinText& s) { s.version = "1.0"; }, true },
        // The framework converts a double to int without a range check.
        { "version 1e300", [] (SkinText& s) { s.version = "1e300"; }, false },
        // Numbers the framework's JSON reader overflows on (or reads past the end after) are
        // refused before it sees them; the longest it gathers safely still read.
        { "an 18-digit integer", [] (SkinText& s) { s.product = "-999999999999999999"; }, true },
        { "a 19-digit integer", [] (SkinText& s) { s.product = "1111111111111111111"; }, false },
        { "a 19-digit integer before a fraction", [] (SkinText& s) { s.product = "1111111111111111111.5"; }, false },
        { "many digits in a string and a fraction",
          [] (SkinText& s) { s.name = "\"11111111111111111111\", \"f\": 0.11111111111111111111"; }, true, 0, 0, 0,
          0.55f, true, false, "11111111111111111111" },
        { "a nine-digit exponent", [] (SkinText& s) { s.product = "1e-999999999"; }, true },
        { "a ten-digit exponent", [] (SkinText& s) { s.product = "1e9999999999"; }, false },
        { "a minus at the end", [] (SkinText& s) { s.image = "{ \"opacity\": -"; }, false },
        { "no colours", [] (SkinText& s) { s.colours = "null"; }, false },
        { "colours as a string", [] (SkinText& s) { s.colours = "\"#00ff88\""; }, false },
        { "upper-case colour with spaces", [] (SkinText& s) { s.accent = "\"  #00FF88 \""; }, true },
        { "other accent", [] (SkinText& s) { s.accent = "\"#3f6f68\""; }, true, 0, 0, 0, 0.55f, true, false,
          "Test Skin", 0xff3f6f68 },
        { "three-digit colour", [] (SkinText& s) { s.accent = "\"#0f8\""; }, false },
        { "eight-digit colour", [] (SkinText& s) { s.bay = "\"#00ff8800\""; }, false },
        { "colour without #", [] (SkinText& s) { s.pads = "\"00ff88\""; }, false },
        { "colour with a non-hex digit", [] (SkinText& s) { s.chassis = "\"#00ff8g\""; }, false },
        { "colour as a number", [] (SkinText& s) { s.modules = "65416"; }, false },
        { "missing colour", [] (SkinText& s) { s.modules = {}; }, false },
        { "PNG image",
          [&] (SkinText& s)
          {
              // All three options differ from what a skin without an image gets (0.55, true,
              // false), so an option the parser passed over would show.
              s.image = imageObject ("data:image/png;base64," + pngPayload,
                                     ", \"opacity\": 0.8, \"chassis\": false, \"bays\": true");
          },
          true, 0, 3, 2, 0.8f, false, true },
        { "JPEG image",
          [&] (SkinText& s)
          { s.image = imageObject (jpegUrl, ", \"opacity\": 0.25, \"chassis\": true, \"bays\": true"); },
          true, 0, 16, 8, 0.25f, true, true },
        // libjpeg's errors end the decoding, which the framework's own decoder crashes on.
        { "JPEG of 12-bit precision", [&] (SkinText& s) { s.image = imageObject (jpeg12BitUrl); }, true, 0, 0, 0, 0.0f,
          false, false },
        { "JPEG without its end marker (a warning only)", [&] (SkinText& s) { s.image = imageObject (cutJpegUrl); },
          true, 0, 16, 8, 0.0f, false, false },
        // The framework's GIF decoder reads before its buffer on every image.
        { "GIF image", [&] (SkinText& s) { s.image = imageObject (gifUrl); }, true, 0, 0, 0, 0.0f, false, false },
        { "data URL not Base64",
          [&] (SkinText& s) { s.image = imageObject ("data:image/png," + pngPayload, ", \"opacity\": 0.5"); }, true, 0,
          0, 0, 0.5f, false, false },
        { "Base64 marker not last",
          [&] (SkinText& s) { s.image = imageObject ("data:image/png;base64;x," + pngPayload); }, true, 0, 0, 0, 0.0f,
          false, false },
        { "data URL of another media",
          [&] (SkinText& s) { s.image = imageObject ("data:text/plain;base64," + pngPayload); }, true, 0, 0, 0, 0.0f,
          false, false },
        { "text that is not Base64", [] (SkinText& s) { s.image = imageObject ("data:image/png;base64,not*base64!"); },
          true, 0, 0, 0, 0.0f, false, false },
        { "opacity 3", [] (SkinText& s) { s.image = "{ \"opacity\": 3, \"chassis\": true }"; }, true, 0, 0, 0, 1.0f,
          true, false },
        { "opacity -1", [] (SkinText& s) { s.image = "{ \"opacity\": -1, \"bays\": true }"; }, true, 0, 0, 0, 0.0f,
          false, true },
        { "image not an object", [] (SkinText& s) { s.image = "\"picture.png\""; }, true },
        { "image at the side limit", [&] (SkinText& s) { s.image = imageObject (bigPng); }, true, 0,
          SkinLimits::maxImageSidePixels, 1, 0.0f, false, false },
        { "image one pixel too wide", [&] (SkinText& s) { s.image = imageObject (widePng); }, true, 0, 0, 0, 0.0f,
          false, false },
        { "image one pixel too tall", [&] (SkinText& s) { s.image = imageObject (tallPng); }, true, 0, 0, 0, 0.0f,
          false, false },
        { "small file declaring 30000 x 30000", [&] (SkinText& s) { s.image = imageObject (hugeHeader); }, true, 0, 0,
          0, 0.0f, false, false },
        { "header over the pixel count", [&] (SkinText& s) { s.image = imageObject (overPixelHeader); }, true, 0, 0, 0,
          0.0f, false, false },
        { "data URL at the length limit", [&] (SkinText& s) { s.image = imageObject (longestUrl); }, true, 0, 2, 2,
          0.0f, false, false },
        { "data URL over the length limit", [&] (SkinText& s) { s.image = imageObject (tooLongUrl); }, true, 0, 0, 0,
          0.0f, false, false },
        { "file at the byte limit", {}, true, SkinLimits::maxFileBytes },
        { "file one byte over the limit", {}, false, SkinLimits::maxFileBytes + 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SkinText text;

        if (c.edit)
            c.edit (text);

        const auto skin = readText (text.toJson(), c.padToBytes);
        // Must stop the test on a mismatch, as the code below dereferences the skin.
        ASSERT_EQ (skin.has_value(), c.valid);

        if (! c.valid)
            continue;

        EXPECT_EQ (skin->name, c.name);
        EXPECT_EQ (skin->colours.accent.getARGB(), c.accent);
        // No row marked valid changes these four colours, so the values are fixed here instead of
        // being a column.
        EXPECT_EQ (skin->colours.chassis.getARGB(), 0xff929390u);
        EXPECT_EQ (skin->colours.bay.getARGB(), 0xff595454u);
        EXPECT_EQ (skin->colours.pads.getARGB(), 0xff46474bu);
        EXPECT_EQ (skin->colours.modules.getARGB(), 0xff979795u);
        // An empty juce::Image reports a width and height of 0, so the size checks below hold for
        // rows without a picture too.
        EXPECT_EQ (skin->image.isValid(), c.imageWidth > 0);
        EXPECT_EQ (skin->image.getWidth(), c.imageWidth);
        EXPECT_EQ (skin->image.getHeight(), c.imageHeight);
        EXPECT_FLOAT_EQ (skin->opacity, c.opacity);
        EXPECT_EQ (skin->chassis, c.chassis);
        EXPECT_EQ (skin->bays, c.bays);
    }
}

//==============================================================================
// PNG images built chunk by chunk. The framework's decoder crashes on any error of libpng, so
// the reader hands it only PNGs in which libpng can find none.

struct PngChunk
{
    // Four characters; pngOfChunks copies exactly four bytes from here.
    const char* type;
    juce::MemoryBlock data;
};

// Writes signature and chunks as given, with right lengths and CRCs but no check of their order or
// content. A case can thus break one rule of the format while the rest of the file stays correct.
juce::MemoryBlock pngOfChunks (const std::vector<PngChunk>& chunks)
{
    juce::MemoryOutputStream out;
    const unsigned char signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    out.write (signature, sizeof (signature));

    for (const auto& chunk : chunks)
    {
        // Type and data are joined because the CRC covers both, but not the length. An IEND chunk
        // has length 0 and a CRC over its four type letters.
        juce::MemoryBlock typeAndData (chunk.type, 4);
        typeAndData.append (chunk.data.getData(), chunk.data.getSize());
        appendBigEndian32 (out, (juce::uint32) chunk.data.getSize());
        out.write (typeAndData.getData(), typeAndData.getSize());
        appendBigEndian32 (out, (juce::uint32) crc32 (0, static_cast<const Bytef*> (typeAndData.getData()),
                                                      (uInt) typeAndData.getSize()));
    }

    return out.getMemoryBlock();
}

// Gives the 13 data bytes of an IHDR chunk. The values are not checked against each other, so a
// case can ask for a combination PNG forbids, such as 16-bit depth with a palette (colour type 3).
juce::MemoryBlock ihdrOf (int width, int height, int depth, int colourType, int interlace)
{
    juce::MemoryOutputStream out;
    appendBigEndian32 (out, (juce::uint32) width);
    appendBigEndian32 (out, (juce::uint32) height);
    // The two zeros are the compression and filter methods, for which PNG defines no other value.
    for (const int value : { depth, colourType, 0, 0, interlace })
        out.writeByte ((char) value);
    return out.getMemoryBlock();
}

/** Filtered rows of `rowBytes` bytes each (a filter byte of `filter` first), zlib-compressed. */
juce::MemoryBlock compressedRows (const std::vector<int>& rowBytes, int filter = 0)
{
    // The caller works out the row lengths: a 2 x 2 RGBA image at 8 bits has rows of 2 * 4 = 8
    // bytes, so { 8, 8 } gives 18 raw bytes with the filter bytes. Nine grey pixels of one bit
    // need 2 bytes a row.
    juce::MemoryBlock raw;
    for (const auto bytes : rowBytes)
    {
        // Appends the first byte of the int, which holds its value on a little-endian machine.
        raw.append (&filter, 1);
        for (int i = 0; i < bytes; ++i)
            raw.append ("\x5a", 1);
    }

    // An upper bound for the buffer; compress replaces it with the length actually written.
    auto size = compressBound ((uLong) raw.getSize());
    juce::MemoryBlock packed (size);
    EXPECT_EQ (compress (static_cast<Bytef*> (packed.getData()), &size, static_cast<const Bytef*> (raw.getData()),
                         (uLong) raw.getSize()),
               Z_OK);
    // Cuts the block to the real stream. Without this, leftover bytes would follow the stream
    // inside the IDAT chunk.
    packed.setSize (size);
    return packed;
}

// Ends at the first zero byte, so chunk data that contains one is built with an explicit size
// instead.
juce::MemoryBlock bytesOfText (const char* text)
{
    return juce::MemoryBlock (text, std::strlen (text));
}

// The first five cases must decode; the others each break a rule of the format and expect an empty
// image in a skin that is still valid.
TEST (SkinImagePng, OnlyPngsWithoutAnErrorForLibpngAreDecoded)
{
    const auto rgba2x2 = ihdrOf (2, 2, 8, 6, 0);
    const auto rows2x2 = compressedRows ({ 8, 8 });
    // Adam7 passes of a 3 x 3 image hold rows of 1, 1, 2, 1, 1 and 3 pixels.
    const auto interlacedRows = compressedRows ({ 4, 4, 8, 4, 4, 12 });
    // Two entries of three bytes, red and green. A tRNS chunk may therefore hold at most two
    // values, and the case with three is refused.
    const juce::MemoryBlock palette ("\xff\x00\x00\x00\xff\x00", 6);

    // The same stream over two chunks.
    const juce::MemoryBlock dataStart (rows2x2.getData(), 5);
    // PNG joins the data of consecutive IDAT chunks into one zlib stream, so the cut may fall
    // anywhere. The same two halves are refused when a text chunk stands between them.
    const juce::MemoryBlock dataRest (static_cast<const char*> (rows2x2.getData()) + 5, rows2x2.getSize() - 5);

    // The rows still unpack to the right bytes. pngOfChunks computes the chunk's CRC over the
    // changed data, so that one matches and just the stream's own check fails.
    auto badCheck = rows2x2;
    badCheck[badCheck.getSize() - 1] ^= 0x01; // the stream's Adler-32 check

    struct Case
    {
        const char* what;
        std::vector<PngChunk> chunks;
        int width; ///< 0: no image
        int height;
        bool damageCrc = false; ///< flip a bit of the last chunk's CRC
    };

    // Where a case is about a forbidden combination, the rows still have the length the header
    // asks for: two 16-bit palette pixels get their 4 bytes. A row too few unpacks to 9 bytes
    // instead of 18, a byte too many to 19.
    const Case cases[] = {
        { "RGBA", { { "IHDR", rgba2x2 }, { "IDAT", rows2x2 }, { "IEND", {} } }, 2, 2 },
        { "grey, one bit per pixel",
          { { "IHDR", ihdrOf (9, 2, 1, 0, 0) }, { "IDAT", compressedRows ({ 2, 2 }) }, { "IEND", {} } },
          9,
          2 },
        { "palette with transparency",
          { { "IHDR", ihdrOf (2, 1, 8, 3, 0) },
            { "PLTE", palette },
            { "tRNS", bytesOfText ("\x80") },
            { "IDAT", compressedRows ({ 2 }) },
            { "IEND", {} } },
          2,
          1 },
        { "interlaced", { { "IHDR", ihdrOf (3, 3, 8, 6, 1) }, { "IDAT", interlacedRows }, { "IEND", {} } }, 3, 3 },
        { "data over two chunks, text and gamma chunks around them",
          { { "IHDR", rgba2x2 },
            { "gAMA", juce::MemoryBlock ("\x00\x00\xb1\x8f", 4) },
            { "IDAT", dataStart },
            { "IDAT", dataRest },
            { "tEXt", juce::MemoryBlock ("Comment\0hand made", 17) },
            { "IEND", {} } },
          2,
          2 },

        { "the stream's check fails", { { "IHDR", rgba2x2 }, { "IDAT", badCheck }, { "IEND", {} } }, 0, 0 },
        { "a chunk's CRC is wrong", { { "IHDR", rgba2x2 }, { "IDAT", rows2x2 }, { "IEND", {} } }, 0, 0, true },
        { "a row too few", { { "IHDR", rgba2x2 }, { "IDAT", compressedRows ({ 8 }) }, { "IEND", {} } }, 0, 0 },
        { "a byte too many", { { "IHDR", rgba2x2 }, { "IDAT", compressedRows ({ 8, 9 }) }, { "IEND", {} } }, 0, 0 },
        { "filter type 5", { { "IHDR", rgba2x2 }, { "IDAT", compressedRows ({ 8, 8 }, 5) }, { "IEND", {} } }, 0, 0 },
        { "no end chunk", { { "IHDR", rgba2x2 }, { "IDAT", rows2x2 } }, 0, 0 },
        { "no data", { { "IHDR", rgba2x2 }, { "IEND", {} } }, 0, 0 },
        { "an unknown critical chunk",
          { { "IHDR", rgba2x2 }, { "QUIL", {} }, { "IDAT", rows2x2 }, { "IEND", {} } },
          0,
          0 },
        { "data chunks apart",
          { { "IHDR", rgba2x2 },
            { "IDAT", dataStart },
            { "tEXt", juce::MemoryBlock ("a\0b", 3) },
            { "IDAT", dataRest },
            { "IEND", {} } },
          0,
          0 },
        { "depth 16 with a palette",
          { { "IHDR", ihdrOf (2, 1, 16, 3, 0) },
            { "PLTE", palette },
            { "IDAT", compressedRows ({ 4 }) },
            { "IEND", {} } },
          0,
          0 },
        { "a palette image without palette",
          { { "IHDR", ihdrOf (2, 1, 8, 3, 0) }, { "IDAT", compressedRows ({ 2 }) }, { "IEND", {} } },
          0,
          0 },
        { "a palette in a grey image",
          { { "IHDR", ihdrOf (2, 1, 8, 0, 0) },
            { "PLTE", palette },
            { "IDAT", compressedRows ({ 2 }) },
            { "IEND", {} } },
          0,
          0 },
        { "more transparency than palette",
          { { "IHDR", ihdrOf (2, 1, 8, 3, 0) },
            { "PLTE", palette },
            { "tRNS", bytesOfText ("\x80\x80\x80") },
            { "IDAT", compressedRows ({ 2 }) },
            { "IEND", {} } },
          0,
          0 },
        { "interlace method 2", { { "IHDR", ihdrOf (2, 2, 8, 6, 2) }, { "IDAT", rows2x2 }, { "IEND", {} } }, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto png = pngOfChunks (c.chunks);

        // The file's last byte belongs to the CRC of its last chunk, here IEND, so the picture
        // data itself is untouched.
        if (c.damageCrc)
            png[png.getSize() - 1] ^= 0x01;

        const auto skin =
            parseSkinJson ("{ \"format\": \"quillskin\", \"version\": 1, \"colours\": { \"accent\": \"#00ff88\", "
                           "\"chassis\": \"#929390\", \"bay\": \"#595454\", \"pads\": \"#46474b\", "
                           "\"modules\": \"#979795\" }, \"image\": " +
                           imageObject ("data:image/png;base64," + base64Of (png)) + " }");
        ASSERT_TRUE (skin.has_value()) << "an image that fails to decode leaves the skin valid";
        EXPECT_EQ (skin->image.getWidth(), c.width);
        EXPECT_EQ (skin->image.getHeight(), c.height);
    }
}

TEST (SkinFile, TextThatIsNoSkinObjectIsRejected)
{
    // Empty text, no JSON, an array, a bare string and an object that is not closed.
    for (const char* text : { "", "not json", "[1, 2]", "\"quillskin\"", "{ \"format\": \"quillskin\"" })
        EXPECT_FALSE (parseSkinJson (text).has_value()) << text;

    EXPECT_FALSE (
        readSkinFile (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("absent.quillskin"))
            .has_value());
    // A folder in place of a file.
    EXPECT_FALSE (readSkinFile (juce::File::getSpecialLocation (juce::File::tempDirectory)).has_value());

    // The framework's conversion of a file's bytes looks one byte past a lone byte-order mark.
    const auto markOnly =
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("mark", ".quillskin");
    // If the write failed, the read below would also give no skin, but for want of a file, so the
    // test stops here.
    ASSERT_TRUE (markOnly.replaceWithData ("\xef\xbb\xbf", 3));
    EXPECT_FALSE (readSkinFile (markOnly).has_value());
    markOnly.deleteFile();
}

//==============================================================================
// The image header checks, on crafted headers that are never decoded.

juce::MemoryBlock bytesOf (std::initializer_list<int> values)
{
    juce::MemoryBlock block;

    for (auto v : values)
        block.append (&v, 1); // little-endian: the low byte first

    return block;
}

TEST (SkinImageHeader, ReadsTheDeclaredSizeOfEachFormat)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        bool known;
        int width, height;
    };

    // SOI, APP0 of 16 bytes, DQT stub, SOF2 (progressive) 900 x 1400, then filler for the 24-byte minimum.
    const auto progressiveJpeg =
        bytesOf ({ 0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0,    1,    1,    0,    0,    1,
                   0,    1,    0,    0,    0xff, 0xff, 0xdb, 0x00, 0x03, 0x00, 0xff, 0xc2, 0x00, 0x11, 0x08, 0x03,
                   0x84, 0x05, 0x78, 0x03, 0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0 });
    // The scan segment (ff da, length 8) ends right where a 1400 x 900 frame header begins. The
    // reader is expected to give up at the scan and not report that size.
    const auto scanFirstJpeg = bytesOf ({ 0xff, 0xd8, 0xff, 0xda, 0x00, 0x08, 1,    2,    3,    4, 5, 6, 0xff,
                                          0xc0, 0x00, 0x11, 0x08, 0x03, 0x84, 0x05, 0x78, 0x03, 0, 0, 0, 0 });
    // GIF89a, screen 1 x 1 without colour table, a graphic control extension, then a 20000 x 300 frame.
    const auto gif = bytesOf ({ 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0,    0,    0,    '!',  0xf9, 4,
                                1,   0,   0,   0,   0,   ',', 0, 0, 0, 0, 0x20, 0x4e, 0x2c, 0x01, 0 });
    // Twenty bytes hold the signature, the chunk's length and type, and the width; the height is
    // cut off.
    auto truncatedPng = pngHeaderOnly (640, 480);
    truncatedPng.setSize (20);

    // A width of 0xffffffff is expected as the largest int, not as a negative number that could
    // slip under a limit. For the GIF the frame's size counts, not the 1 x 1 screen. JPEG stores
    // the height first, so 03 84 05 78 reads as width 1400 and height 900.
    const Case cases[] = {
        { "PNG", pngHeaderOnly (30000, 30000), true, 30000, 30000 },
        { "PNG past int", pngHeaderOnly (0xffffffffu, 2), true, std::numeric_limits<int>::max(), 2 },
        { "encoded PNG", pngBytes (5, 7), true, 5, 7 },
        { "encoded JPEG", jpegBytes (12, 9), true, 12, 9 },
        { "progressive JPEG after other segments", progressiveJpeg, true, 1400, 900 },
        { "JPEG scan before the frame", scanFirstJpeg, false, 0, 0 },
        { "GIF frame after an extension", gif, true, 20000, 300 },
        { "truncated PNG", truncatedPng, false, 0, 0 },
        { "unknown bytes", bytesOf ({ 'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8 }), false, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto size = readDeclaredImageSize (c.bytes.getData(), c.bytes.getSize());
        ASSERT_EQ (size.has_value(), c.known);

        if (c.known)
        {
            EXPECT_EQ (size->x, c.width);
            EXPECT_EQ (size->y, c.height);
        }
    }
}

TEST (SkinImageHeader, AcceptsSizesWithinBothLimits)
{
    struct Case
    {
        int width, height;
        bool accepted;
    };
    // The pairs straddle both limits: 6324 x 6324 = 39,992,976 passes and 6325 x 6325 = 40,005,625
    // does not, while 8193 x 1 fails on its side alone. Zero and negative sides are refused.
    const Case cases[] = {
        { 1400, 900, true },   { 8192, 4882, true }, { 8192, 4883, false },   { 6324, 6324, true },
        { 6325, 6325, false }, { 8193, 1, false },   { 1, 8193, false },      { 0, 10, false },
        { 10, 0, false },      { -5, 10, false },    { 30000, 30000, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isAcceptableSkinImageSize (c.width, c.height), c.accepted) << c.width << " x " << c.height;
}

//==============================================================================
// The three built-in skins, from the source files and from the embedded resource table.

struct BuiltInCase
{
    const char* id;
    const char* file;
    const char* name;
    Argb accent, chassis, bay, pads, modules;
    // Also decides whether bays is expected to be on, and an image of 1400 x 900.
    bool hasImage;
};

// The order matters: the embedded list is compared with this table index by index.
const BuiltInCase builtInCases[] = {
    { "light-mint", "light-mint.quillskin", "Light Mint", 0xff3f6f68, 0xff929390, 0xff3d3d3d, 0xff46474b, 0xff979795,
      false },
    { "fluo-green", "fluo-green.quillskin", "Fluo Green", 0xff00ff88, 0xff929390, 0xff595454, 0xff46474b, 0xff979795,
      false },
    { "fluo-full", "fluo-full.quillskin", "Fluo Full", 0xff00ff88, 0xff929390, 0xff595454, 0xff46474b, 0xff979795,
      true },
};

// Returns void so that ASSERT can leave it. A failure ends the checks for this skin, and the
// caller's loop goes on to the next.
void expectBuiltInSkin (const std::optional<Skin>& skin, const BuiltInCase& c)
{
    ASSERT_TRUE (skin.has_value());
    EXPECT_EQ (skin->name, c.name);
    EXPECT_EQ (skin->colours.accent.getARGB(), c.accent);
    EXPECT_EQ (skin->colours.chassis.getARGB(), c.chassis);
    EXPECT_EQ (skin->colours.bay.getARGB(), c.bay);
    EXPECT_EQ (skin->colours.pads.getARGB(), c.pads);
    EXPECT_EQ (skin->colours.modules.getARGB(), c.modules);
    EXPECT_FLOAT_EQ (skin->opacity, 0.55f);
    EXPECT_TRUE (skin->chassis);
    EXPECT_EQ (skin->bays, c.hasImage);
    EXPECT_EQ (skin->image.getWidth(), c.hasImage ? 1400 : 0);
    EXPECT_EQ (skin->image.getHeight(), c.hasImage ? 900 : 0);
}

TEST (BuiltInSkins, SourceFilesParseWithTheirValues)
{
    // The build has to define QUILLMOOR_RESOURCES_DIR as a string holding the resource folder's
    // path.
    const juce::File folder (juce::String (QUILLMOOR_RESOURCES_DIR) + "/skins");

    for (const auto& c : builtInCases)
    {
        SCOPED_TRACE (c.id);
        expectBuiltInSkin (readSkinFile (folder.getChildFile (c.file)), c);
    }
}

TEST (BuiltInSkins, ListHoldsTheEmbeddedSkinsInOrder)
{
    const auto& skins = builtInSkins();
    // Has to hold before the loop, which uses one index for both lists.
    ASSERT_EQ (skins.size(), std::size (builtInCases));
    EXPECT_EQ (&skins, &builtInSkins()); // one list for the process

    const juce::File folder (juce::String (QUILLMOOR_RESOURCES_DIR) + "/skins");

    for (size_t i = 0; i < skins.size(); ++i)
    {
        const auto& c = builtInCases[i];
        SCOPED_TRACE (c.id);
        EXPECT_EQ (skins[i].id, c.id);
        EXPECT_EQ (skins[i].name, c.name);
        ASSERT_NE (skins[i].data, nullptr);
        // The embedded bytes must be as many as in the source file, so a copy cut short or
        // carrying a counted terminator fails here.
        EXPECT_EQ ((juce::int64) skins[i].size, folder.getChildFile (c.file).getSize());
        // Parses the embedded bytes directly, without the file reader, and expects the same values
        // as from the source file.
        expectBuiltInSkin (parseSkinJson (juce::String::fromUTF8 (skins[i].data, skins[i].size)), c);
    }
}

TEST (SkinsFolder, IsThePerUserFolderAndIsNotCreated)
{
    const auto expected = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                              .getChildFile ("Brenlow Audio/Quillmoor/Skins");
    EXPECT_EQ (getSkinsFolder().getFullPathName(), expected.getFullPathName());
    // Written with forward slashes, so it fits platforms whose full paths use them.
    EXPECT_TRUE (getSkinsFolder().getFullPathName().endsWith ("/Brenlow Audio/Quillmoor/Skins"));
    // Comes after the calls above, so it shows that asking for the folder does not create it. It
    // also fails if the user running the test already has such a folder.
    EXPECT_FALSE (getSkinsFolder().exists());
}
} // namespace
