// The image and skin files under resources/ that the product embeds: every image decodes at the
// size the sprite look and the editor draw it for, the non-rectangular sprites are cut out, and the
// built-in skins are valid skin files with the colours and picture the skin menu offers.

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// The path is a preprocessor definition that the build must supply as an absolute path, which
// juce::File expects.
juce::File resourcesFolder()
{
    return juce::File (QUILLMOOR_RESOURCES_DIR);
}

// Picks the alpha expected in an image's four corners: 255 for opaque, 0 for cutOut. The centre
// pixel must be solid for both.
enum class Outline
{
    opaque, // fills its whole image
    cutOut, // round or rounded: transparent corners, opaque middle
};

struct ImageCase
{
    const char* fileName;
    int width;
    int height;
    Outline outline;
};

// Serves both as the exact list of files in the images folder and as the expected size and outline
// of each, so adding, renaming or resizing an image means editing its row.
const std::vector<ImageCase> imageCases {
    { "bg_advanced_dark.png", 2792, 1500, Outline::opaque },
    { "spr_knob_dark.png", 216, 216, Outline::cutOut },
    { "spr_knob_dark_photo.png", 174, 174, Outline::cutOut },
    { "spr_knob_stepped_dark.png", 216, 216, Outline::cutOut },
    { "spr_knob_stepped_fluo.png", 216, 216, Outline::cutOut },
    { "spr_knob_stepped_light.png", 216, 216, Outline::cutOut },
    { "spr_knob_needle_dark.png", 256, 256, Outline::cutOut },
    { "spr_knob_needle_light.png", 256, 256, Outline::cutOut },
    { "spr_fader_cap_dark.png", 120, 295, Outline::cutOut },
    { "spr_fader_cap_light.png", 120, 290, Outline::cutOut },
    { "spr_fader_cap_dark_green.png", 120, 295, Outline::cutOut },
    { "spr_fader_cap_light_green.png", 120, 290, Outline::cutOut },
    { "spr_pad_dark.png", 256, 256, Outline::cutOut },
    { "spr_pad_sel_dark.png", 256, 256, Outline::cutOut },
    { "spr_key_dark.png", 256, 96, Outline::cutOut },
    { "spr_key_on_dark.png", 256, 96, Outline::cutOut },
    { "spr_key_hot_dark.png", 256, 96, Outline::cutOut },
    { "spr_trigger_dark.png", 256, 96, Outline::cutOut },
    { "spr_switch_off_dark.png", 54, 34, Outline::cutOut },
    { "spr_switch_on_dark.png", 54, 34, Outline::cutOut },
    { "spr_thumb_dark.png", 24, 36, Outline::cutOut },
};

// Gives an invalid image when the file is missing or can't be decoded, so callers assert isValid()
// before they look at pixels.
juce::Image loadImage (const ImageCase& image)
{
    return juce::ImageFileFormat::loadFrom (resourcesFolder().getChildFile ("images").getChildFile (image.fileName));
}

// Lists the plain files directly inside the folder; subfolders are not searched. The names come
// back sorted because the file system promises no order.
juce::StringArray filesIn (const char* folder, const char* pattern)
{
    juce::StringArray names;

    for (const auto& file :
         resourcesFolder().getChildFile (folder).findChildFiles (juce::File::findFiles, false, pattern))
        names.add (file.getFileName());

    // The argument turns off case-insensitive sorting, so an expected list must be in
    // case-sensitive order too.
    names.sort (false);
    return names;
}

TEST (ArtworkImages, TheFolderHoldsExactlyTheTwentyOneImages)
{
    juce::StringArray expected;

    for (const auto& image : imageCases)
        expected.add (image.fileName);

    // Table rows are grouped by kind of sprite, so they need the same sort as filesIn before the
    // two lists can be compared.
    expected.sort (false);
    EXPECT_EQ (filesIn ("images", "*"), expected);
}

TEST (ArtworkImages, EveryImageDecodesAtItsSize)
{
    for (const auto& image : imageCases)
    {
        SCOPED_TRACE (image.fileName);
        const auto decoded = loadImage (image);
        // An image that fails to decode ends the whole test here and leaves later rows unchecked,
        // whereas a wrong size is reported and the loop goes on.
        ASSERT_TRUE (decoded.isValid());
        EXPECT_EQ (decoded.getWidth(), image.width);
        EXPECT_EQ (decoded.getHeight(), image.height);
    }
}

TEST (ArtworkImages, CutOutSpritesHaveClearCornersAndASolidMiddle)
{
    for (const auto& image : imageCases)
    {
        SCOPED_TRACE (image.fileName);
        const auto decoded = loadImage (image);
        ASSERT_TRUE (decoded.isValid());
        // The last valid index is one below the size, 215 for a 216-pixel knob. JUCE returns
        // transparent black outside the image, so reading at 216 would make a cut-out corner pass
        // without testing anything.
        const auto right = decoded.getWidth() - 1, bottom = decoded.getHeight() - 1;
        const auto cornerAlpha = image.outline == Outline::cutOut ? 0 : 255;

        for (const auto& [x, y] :
             { std::pair { 0, 0 }, std::pair { right, 0 }, std::pair { 0, bottom }, std::pair { right, bottom } })
            EXPECT_EQ (decoded.getPixelAt (x, y).getAlpha(), cornerAlpha) << "corner " << x << ", " << y;

        EXPECT_EQ (decoded.getPixelAt (decoded.getWidth() / 2, decoded.getHeight() / 2).getAlpha(), 255);
    }
}

TEST (ArtworkImages, ShadowsAroundPadsAndKeysStayFaint)
{
    // The look nine-slices pads, keys and the trigger with overlapping seams, which draws the
    // margin around the body twice: a dark shadow there would show as ticks along the button's
    // edges. The body starts 8 pixels in; outside it (and its anti-aliased edge) only a faint
    // shadow is allowed.
    constexpr int kOutside = 7;
    // The limit itself is excluded: a strongest alpha of 63 passes and 64 fails, on a scale where
    // 255 is solid.
    constexpr int kFaintAlpha = 64;
    // These are the sprites drawn by nine-slicing; the list is kept by hand, apart from
    // imageCases.
    for (const auto* name : { "spr_pad_dark.png", "spr_pad_sel_dark.png", "spr_key_dark.png", "spr_key_on_dark.png",
                              "spr_key_hot_dark.png", "spr_trigger_dark.png" })
    {
        SCOPED_TRACE (name);
        const auto decoded =
            juce::ImageFileFormat::loadFrom (resourcesFolder().getChildFile ("images").getChildFile (name));
        ASSERT_TRUE (decoded.isValid());
        int strongest = 0;

        // Scans a frame 7 pixels wide along the four edges and leaves pixel 7 out for the body's
        // anti-aliased edge. In a 256 x 96 key that is columns 0 to 6 and 249 to 255, and rows 0
        // to 6 and 89 to 95.
        for (int y = 0; y < decoded.getHeight(); ++y)
            for (int x = 0; x < decoded.getWidth(); ++x)
                if (x < kOutside || y < kOutside || x >= decoded.getWidth() - kOutside ||
                    y >= decoded.getHeight() - kOutside)
                    strongest = juce::jmax (strongest, (int) decoded.getPixelAt (x, y).getAlpha());

        EXPECT_LT (strongest, kFaintAlpha);
    }
}

//==============================================================================
struct SkinCase
{
    const char* fileName;
    const char* name;
    // Compared as text, so the fraction of a second must match digit for digit.
    const char* created;
    const char* accent;
    const char* bay;
    bool withPicture;
};

// The two Fluo skins share their date and colours and differ in name and picture. Chassis, pads
// and modules are the same in all three skins, so the test spells those out itself.
const std::vector<SkinCase> skinCases {
    { "light-mint.quillskin", "Light Mint", "2026-09-21T00:00:00Z", "#3f6f68", "#3d3d3d", false },
    { "fluo-green.quillskin", "Fluo Green", "2026-09-21T12:35:02.250Z", "#00ff88", "#595454", false },
    { "fluo-full.quillskin", "Fluo Full", "2026-09-21T12:35:02.250Z", "#00ff88", "#595454", true },
};

// A missing file or malformed JSON gives a void value rather than an error, which callers catch
// with isObject().
juce::var readSkin (const char* fileName)
{
    return juce::JSON::parse (resourcesFolder().getChildFile ("skins").getChildFile (fileName).loadFileAsString());
}

// JUCE keeps properties in the order they were parsed, so comparing this list checks the order of
// keys in the file as well as their presence. A value that isn't an object gives an empty list.
std::vector<std::string> keysOf (const juce::var& object)
{
    std::vector<std::string> keys;

    if (auto* dynamic = object.getDynamicObject())
        for (const auto& property : dynamic->getProperties())
            keys.push_back (property.name.toString().toStdString());

    return keys;
}

TEST (ArtworkSkins, TheFolderHoldsExactlyTheThreeBuiltInSkins)
{
    EXPECT_EQ (filesIn ("skins", "*"),
               juce::StringArray ({ "fluo-full.quillskin", "fluo-green.quillskin", "light-mint.quillskin" }));
}

TEST (ArtworkSkins, EverySkinIsAQuillskinWithItsColoursInOrder)
{
    for (const auto& skin : skinCases)
    {
        SCOPED_TRACE (skin.fileName);
        const auto root = readSkin (skin.fileName);
        ASSERT_TRUE (root.isObject());

        EXPECT_EQ (keysOf (root), (std::vector<std::string> { "format", "version", "product", "name", "created",
                                                              "colours", "image" }));
        EXPECT_TRUE (root["format"].isString());
        EXPECT_EQ (root["format"].toString(), "quillskin");
        // The type is checked first because the conversion below would also turn the string "1"
        // into 1.
        EXPECT_TRUE (root["version"].isInt() || root["version"].isInt64());
        EXPECT_EQ ((int) root["version"], 1);
        EXPECT_EQ (root["product"].toString(), "Quillmoor");
        EXPECT_EQ (root["name"].toString(), skin.name);
        EXPECT_EQ (root["created"].toString(), skin.created);

        const auto colours = root["colours"];
        EXPECT_EQ (keysOf (colours), (std::vector<std::string> { "accent", "chassis", "bay", "pads", "modules" }));
        EXPECT_EQ (colours["accent"].toString(), skin.accent);
        EXPECT_EQ (colours["chassis"].toString(), "#929390");
        EXPECT_EQ (colours["bay"].toString(), skin.bay);
        EXPECT_EQ (colours["pads"].toString(), "#46474b");
        EXPECT_EQ (colours["modules"].toString(), "#979795");

        EXPECT_EQ (root["image"].isObject(), skin.withPicture);

        if (! skin.withPicture)
        {
            // A missing key would read as void too; the key list checked above is what proves that
            // image is present and null.
            EXPECT_TRUE (root["image"].isVoid()) << "the image of a skin without a picture is null";
        }
    }
}

/** The segment markers of a JPEG file up to its first scan. */
std::set<int> jpegMarkers (const juce::MemoryBlock& jpeg)
{
    // A set drops repeated markers, so count() on the result tells whether a marker occurs, not
    // how often.
    std::set<int> markers;
    const auto* bytes = static_cast<const juce::uint8*> (jpeg.getData());
    // Skips the two start-of-image bytes, which have no length field.
    size_t offset = 2;

    // A step reads four bytes: 0xff, the marker and a two-byte length. The walk ends quietly when
    // fewer remain or the next byte isn't 0xff.
    while (offset + 4 <= jpeg.getSize() && bytes[offset] == 0xff)
    {
        const int marker = bytes[offset + 1];
        markers.insert (marker);

        // Compressed data follows the scan header, so segment lengths can't lead any further. The
        // marker is already in the set at this point.
        if (marker == 0xda)
            break;

        // The length is big-endian and counts its own two bytes but not the marker's: bytes 00 10
        // mean 16, so the next segment starts 18 bytes on.
        offset += 2 + (size_t) ((bytes[offset + 2] << 8) | bytes[offset + 3]);
    }

    return markers;
}

TEST (ArtworkSkins, FluoFullCarriesABaselineJpegOfFourteenHundredByNineHundred)
{
    const auto file = resourcesFolder().getChildFile ("skins").getChildFile ("fluo-full.quillskin");
    const auto image = readSkin ("fluo-full.quillskin")["image"];
    ASSERT_TRUE (image.isObject());

    EXPECT_DOUBLE_EQ ((double) image["opacity"], 0.55);
    // A nonzero number would also convert to true, so the JSON type is checked as well.
    EXPECT_TRUE (image["chassis"].isBool() && (bool) image["chassis"]);
    EXPECT_TRUE (image["bays"].isBool() && (bool) image["bays"]);

    // within what the skin reader accepts: a 12 MiB file and an 8 MiB data URL
    EXPECT_LE (file.getSize(), 12582912);
    const auto url = image["data"].toString();
    // Base64 spends four characters on three bytes, so this limit leaves room for a picture of
    // just under 6 MiB.
    EXPECT_LE (url.length(), 8388608);

    const juce::String prefix ("data:image/jpeg;base64,");
    ASSERT_TRUE (url.startsWith (prefix));
    juce::MemoryOutputStream decodedBytes;
    ASSERT_TRUE (juce::Base64::convertFromBase64 (decodedBytes, url.substring (prefix.length())));
    const auto jpeg = decodedBytes.getMemoryBlock();

    // Guards the two byte reads below and the walk in jpegMarkers, which starts at offset 2.
    ASSERT_GT (jpeg.getSize(), 2u);
    EXPECT_EQ (static_cast<const juce::uint8*> (jpeg.getData())[0], 0xff);
    EXPECT_EQ (static_cast<const juce::uint8*> (jpeg.getData())[1], 0xd8);

    const auto markers = jpegMarkers (jpeg);
    EXPECT_EQ (markers.count (0xc0), 1u) << "baseline frame";
    EXPECT_EQ (markers.count (0xc2), 0u) << "no progressive frame";
    // Without this, a walk that stopped early would let the check for no progressive frame pass
    // unproven.
    EXPECT_EQ (markers.count (0xda), 1u) << "reached the first scan";

    const auto picture = juce::ImageFileFormat::loadFrom (jpeg.getData(), jpeg.getSize());
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), 1400);
    EXPECT_EQ (picture.getHeight(), 900);
}
} // namespace
