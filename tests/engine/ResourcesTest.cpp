/*
 * Checks the Resources lookups against two references: the generated BinaryData table and the
 * source files under resources/. Helpers work out on their own what the generator should have
 * produced, such as the name and hash for a file name, and small readers take names and sizes
 * straight from the TTF and PNG bytes. Parameterised suites cover single lookups and listings by
 * extension, while the plain tests go through the table, fonts and images as a whole. Several
 * tests skip when source files they need are absent, but the count by kind fails on a missing
 * file.
 */
#include "engine/Resources.h"

#include "BinaryData.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace
{
/** One kind of embedded file: its extension, its folder under resources/ and how many the
    finished table holds. */
struct Kind
{
    const char* extension;
    const char* folder;
    int expectedCount;
};

// The counts add up to 21 + 3 + 5 + 27 = 56, the value of kExpectedResources. A new file needs its
// kind's count, that total and its name in kExpectedFiles changed together.
const Kind kKinds[] = {
    { ".png", "images", 21 },
    { ".quillskin", "skins", 3 },
    { ".ttf", "fonts", 5 },
    { ".zembra", "presets", 27 },
};

constexpr int kExpectedResources = 56;

/** Every source file of the finished table. */
const char* const kExpectedFiles[] = {
    "bg_advanced_dark.png",
    "spr_knob_dark.png",
    "spr_knob_dark_photo.png",
    "spr_knob_stepped_dark.png",
    "spr_knob_stepped_fluo.png",
    "spr_knob_stepped_light.png",
    "spr_knob_needle_dark.png",
    "spr_knob_needle_light.png",
    "spr_fader_cap_dark.png",
    "spr_fader_cap_light.png",
    "spr_fader_cap_dark_green.png",
    "spr_fader_cap_light_green.png",
    "spr_pad_dark.png",
    "spr_pad_sel_dark.png",
    "spr_key_dark.png",
    "spr_key_on_dark.png",
    "spr_key_hot_dark.png",
    "spr_trigger_dark.png",
    "spr_switch_off_dark.png",
    "spr_switch_on_dark.png",
    "spr_thumb_dark.png",
    "light-mint.quillskin",
    "fluo-green.quillskin",
    "fluo-full.quillskin",
    "chakra-petch-500.ttf",
    "chakra-petch-600.ttf",
    "chakra-petch-700.ttf",
    "share-tech-mono-400.ttf",
    "zilla-slab-500-italic.ttf",
    "Dizize Divisions.zembra",
    "Brenlow Destructor.zembra",
    "Brenlowpreset1.zembra",
    "Chaos Engine.zembra",
    "Cloud Chamber.zembra",
    "Concrete Break.zembra",
    "Detune Drop.zembra",
    "Fill Factory.zembra",
    "First Pulse.zembra",
    "Formant Twist.zembra",
    "Freefall.zembra",
    "Gentle Motion.zembra",
    "Gravel Pit.zembra",
    "Half Light.zembra",
    "Micro Cuts.zembra",
    "Night Console.zembra",
    "Ping Pong Alley.zembra",
    "Quantum Divide.zembra",
    "Reverse Tide.zembra",
    "Riser Console.zembra",
    "Slow Bloom.zembra",
    "Snare Roll.zembra",
    "Stage Ready.zembra",
    "Static Bloom.zembra",
    "Tape Sick.zembra",
    "Velvet Chop.zembra",
    "Wide Flange.zembra",
};

constexpr std::string_view kPngSignature ("\x89PNG\r\n\x1a\n", 8);
// The length is given explicitly because the first byte is zero: measured as a C string, this
// would be empty.
constexpr std::string_view kTrueTypeVersion ("\0\1\0\0", 4);

struct Entry
{
    std::string name;
    std::string fileName;
};

/** The generated table, in its order. */
std::vector<Entry> tableEntries()
{
    // namedResourceList and originalFilenames are parallel arrays, so one index gives both names
    // of a resource.
    std::vector<Entry> entries;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        entries.push_back ({ BinaryData::namedResourceList[i], BinaryData::originalFilenames[i] });
    return entries;
}

// Standard containers can be sorted and compared with std algorithms, and a failed comparison
// prints their elements.
std::vector<std::string> toVector (const juce::StringArray& strings)
{
    std::vector<std::string> result;
    for (const auto& s : strings)
        result.push_back (s.toStdString());
    return result;
}

/** The entry's position in the generated table; -1 when it is not there. */
int tableIndexOf (const std::string& name)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (name == BinaryData::namedResourceList[i])
            return i;
    return -1;
}

bool endsWith (const std::string& text, std::string_view suffix)
{
    // The size test comes first because text.size() - suffix.size() is unsigned and would wrap for
    // a text shorter than the suffix. The comparison is case-sensitive.
    return text.size() >= suffix.size() && text.compare (text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The result points into kKinds and so stays valid for the whole run. It is null for a file name
// with none of the four extensions.
const Kind* kindOf (const std::string& fileName)
{
    for (const auto& kind : kKinds)
        if (endsWith (fileName, kind.extension))
            return &kind;
    return nullptr;
}

juce::File resourcesFolder()
{
    // The fixtures live in tests/fixtures of the source tree, beside resources/.
    return juce::File (QUILLMOOR_FIXTURES_DIR).getParentDirectory().getParentDirectory().getChildFile ("resources");
}

/** The file under resources/ that a source file name of the table comes from. */
juce::File sourceFileOf (const std::string& fileName)
{
    const auto* kind = kindOf (fileName);
    return resourcesFolder().getChildFile (kind != nullptr ? kind->folder : "").getChildFile (fileName);
}

/** The resource name the generator must give a source file name. */
std::string resourceNameOf (const std::string& fileName)
{
    // Space and dot become an underscore, a dash vanishes and the case stays:
    // "share-tech-mono-400.ttf" gives "sharetechmono400_ttf" and "Half Light.zembra" gives
    // "Half_Light_zembra". Two files that differ just by a dash would therefore get the same name.
    std::string name;
    for (const char c : fileName)
    {
        if (c == ' ' || c == '.')
            name += '_';
        else if (c != '-')
            name += c;
    }
    return name;
}

/** The name's lookup hash: 31 × hash + byte, each byte read as a signed char, in wrapping
    unsigned 32-bit arithmetic. */
uint32_t nameHash (const std::string& name)
{
    // For "ab" this gives 31 × 97 + 98 = 3105. The cast to signed char fixes how bytes from 0x80
    // up are read, since the signedness of plain char depends on the platform.
    uint32_t hash = 0;
    for (const char c : name)
        hash = 31u * hash + (uint32_t) (signed char) c;
    return hash;
}

/** Another printable name with the same hash: one byte up by 1 and the next down by 31 leave
    31 × a + b unchanged. Empty when no pair of bytes allows it. */
std::string sameHashName (const std::string& name)
{
    const auto printable = [] (int c) { return c > ' ' && c < 0x7f; };

    // For "spr_knob_dark_png" the first pair already works: 's' becomes 't' and 'p' becomes 'Q',
    // and 31 × 115 + 112 equals 31 × 116 + 81, both 3677. The second byte has to be 64 or higher
    // to stay printable, which holds for letters and the underscore but not for digits.
    for (size_t i = 0; i + 1 < name.size(); ++i)
    {
        const int raised = name[i] + 1;
        const int lowered = name[i + 1] - 31;

        if (printable (raised) && printable (lowered))
        {
            auto other = name;
            other[i] = (char) raised;
            other[i + 1] = (char) lowered;
            return other;
        }
    }
    return {};
}

// Gives a view of the embedded data without copying it. A name that is not found comes back as an
// empty view, which callers take as missing.
std::string_view bytesOf (const char* name)
{
    int size = 0;
    const char* data = Resources::getNamed (name, size);
    return data != nullptr ? std::string_view (data, (size_t) size) : std::string_view();
}

// Bytes 0x04 0x09 give 0x0409. The cast to uint8_t keeps a byte above 0x7f from being
// sign-extended into the higher bits. There is no bounds check, so callers compare the size first,
// and count must not exceed 4.
uint32_t readBigEndian (std::string_view bytes, size_t offset, size_t count)
{
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i)
        value = (value << 8) | (uint8_t) bytes[offset + i];
    return value;
}

struct FontNames
{
    std::string family;
    std::string style;
};

/** The family and style a TrueType font's name table gives (the typographic names 16 and 17,
    else the names 1 and 2, in the Windows English records); nothing when the data is not a
    TrueType font with glyph outlines and a name table. */
std::optional<FontNames> readFontNames (std::string_view font)
{
    // The fixed sizes in bytes of the parts that are walked through: the font header, one record
    // per table, the name table's header and one record per name.
    constexpr size_t kTableDirectory = 12, kTableRecord = 16, kNameHeader = 6, kNameRecord = 12;
    constexpr uint32_t kWindows = 3, kUnicodeBmp = 1, kEnglishUs = 0x409;

    if (font.size() < kTableDirectory || font.substr (0, kTrueTypeVersion.size()) != kTrueTypeVersion)
        return std::nullopt;

    const auto numTables = readBigEndian (font, 4, 2);
    // The whole directory has to fit before it is read; with 10 tables that is 12 + 10 × 16 = 172
    // bytes.
    if (font.size() < kTableDirectory + numTables * kTableRecord)
        return std::nullopt;

    std::map<std::string, size_t> tables;
    for (size_t t = 0; t < numTables; ++t)
    {
        const auto record = kTableDirectory + t * kTableRecord;
        // A record holds the tag, a checksum, the offset and the length, four bytes each. The
        // offset counts from the start of the file, and it is the one number kept here.
        tables[std::string (font.substr (record, 4))] = readBigEndian (font, record + 8, 4);
    }

    // A font without "glyf" keeps its outlines in another format, so it is turned down even if its
    // names could be read.
    if (tables.count ("glyf") == 0 || tables.count ("name") == 0)
        return std::nullopt;

    const auto base = tables["name"];
    if (font.size() < base + kNameHeader)
        return std::nullopt;

    const auto count = readBigEndian (font, base + 2, 2);
    // The texts lie in a storage area whose offset counts from the start of the name table. Each
    // record's own offset then counts from this area.
    const auto strings = base + readBigEndian (font, base + 4, 2);
    std::map<uint32_t, std::string> names;

    for (size_t r = 0; r < count; ++r)
    {
        const auto record = base + kNameHeader + r * kNameRecord;
        if (font.size() < record + kNameRecord)
            return std::nullopt;

        // The same name is usually stored for several platforms and languages. Skipping the others
        // keeps a translated or differently encoded text from overwriting the one wanted.
        if (readBigEndian (font, record, 2) != kWindows || readBigEndian (font, record + 2, 2) != kUnicodeBmp ||
            readBigEndian (font, record + 4, 2) != kEnglishUs)
            continue;

        const auto length = readBigEndian (font, record + 8, 2);
        const auto start = strings + readBigEndian (font, record + 10, 2);
        if (font.size() < start + length)
            return std::nullopt;

        // UTF-16 big-endian; the names checked here are ASCII.
        std::string text;
        // Takes two bytes per character and keeps the low one when the value is below 0x80: 0x00
        // 0x42 becomes 'B'. Other characters turn into '?', so they fail the comparison visibly,
        // and an odd last byte is ignored.
        for (size_t i = 0; i + 1 < length; i += 2)
            text += readBigEndian (font, start + i, 2) < 0x80 ? (char) font[start + i + 1] : '?';
        names[readBigEndian (font, record + 6, 2)] = text;
    }

    // Names 1 and 2 traditionally cover just regular, bold, italic and bold italic, so a weight
    // like Medium needs 16 and 17. When both the preferred and the fallback name are absent, the
    // lookup gives an empty string and not a failure.
    const auto pick = [&names] (uint32_t preferred, uint32_t fallback)
    { return names.count (preferred) != 0 ? names[preferred] : names[fallback]; };

    return FontNames { pick (16, 1), pick (17, 2) };
}

// ---------------------------------------------------------------------------------------------
// Lookups by name.

struct LookupCase
{
    const char* label;
    // Passed to Resources as it stands; it may be a source file name, empty or null.
    const char* name;
    /** The file under resources/ the case needs; it is skipped until the file is there. */
    const char* requiredFile;
    /** The source file name the name must find; null when it must find nothing. */
    const char* originalFilename;
    /** The first bytes of the resource. */
    std::string_view leadingBytes;
};

// Pairs a resource name that must be found with near misses: the original file name and a
// different case find nothing. Rows with empty leadingBytes leave the content unchecked, because a
// comparison of zero bytes holds for any data. The font rows need no file, so they cannot be
// skipped.
const LookupCase kLookupCases[] = {
    { "ImageByResourceName", "spr_knob_dark_png", "images/spr_knob_dark.png", "spr_knob_dark.png", kPngSignature },
    { "ImageByFileName", "spr_knob_dark.png", "images/spr_knob_dark.png", nullptr, {} },
    { "FontByResourceName", "sharetechmono400_ttf", nullptr, "share-tech-mono-400.ttf", kTrueTypeVersion },
    { "FontByFileName", "share-tech-mono-400.ttf", nullptr, nullptr, {} },
    { "FontByNameInOtherCase", "ShareTechMono400_ttf", nullptr, nullptr, {} },
    { "SkinWithDashDropped", "lightmint_quillskin", "skins/light-mint.quillskin", "light-mint.quillskin", {} },
    { "PresetWithSpaceTurned", "Half_Light_zembra", "presets/Half Light.zembra", "Half Light.zembra", {} },
    { "PresetByFileName", "Half Light.zembra", "presets/Half Light.zembra", nullptr, {} },
    { "UnknownName", "spr_knob_none_png", nullptr, nullptr, {} },
    { "EmptyName", "", nullptr, nullptr, {} },
    { "NullName", nullptr, nullptr, nullptr, {} },
};

// GoogleTest finds this by argument type and prints the label, where it would otherwise dump the
// raw bytes of the struct.
void PrintTo (const LookupCase& c, std::ostream* out)
{
    *out << c.label;
}

class ResourceLookup : public testing::TestWithParam<LookupCase>
{
};

TEST_P (ResourceLookup, FindsTheSourceFileOrNothing)
{
    const auto& c = GetParam();

    if (c.requiredFile != nullptr && ! resourcesFolder().getChildFile (c.requiredFile).existsAsFile())
        GTEST_SKIP() << "resources/" << c.requiredFile << " is not there yet";

    // A size no lookup should return. If getNamed left the argument untouched on a miss, the check
    // for 0 would catch it.
    constexpr int kUnwritten = -1;
    int size = kUnwritten;
    const char* data = Resources::getNamed (c.name, size);
    const char* fileName = Resources::getOriginalFilename (c.name);

    if (c.originalFilename == nullptr)
    {
        EXPECT_EQ (data, nullptr);
        EXPECT_EQ (size, 0);
        EXPECT_EQ (fileName, nullptr);
        return;
    }

    ASSERT_NE (data, nullptr);
    EXPECT_STREQ (fileName, c.originalFilename);
    // The size is compared with the file on disk and not with the table, so an outdated embedded
    // copy of another length fails here.
    EXPECT_EQ (size, sourceFileOf (c.originalFilename).getSize());
    EXPECT_EQ (std::string_view (data, (size_t) size).substr (0, c.leadingBytes.size()), c.leadingBytes);
}

// The labels become part of the test names, so they have to be unique and may hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P (Names, ResourceLookup, testing::ValuesIn (kLookupCases),
                          [] (const testing::TestParamInfo<LookupCase>& caseInfo) { return caseInfo.param.label; });

// ---------------------------------------------------------------------------------------------
// The table as a whole.

TEST (ResourceTable, EveryResourceHoldsItsSourceFileUnderItsRuleName)
{
    const auto entries = tableEntries();
    // An empty table would make the loop below pass without checking anything.
    ASSERT_FALSE (entries.empty());

    for (const auto& entry : entries)
    {
        SCOPED_TRACE (entry.fileName);
        EXPECT_EQ (entry.name, resourceNameOf (entry.fileName));
        EXPECT_NE (kindOf (entry.fileName), nullptr) << "not a kind the table embeds";

        juce::MemoryBlock source;
        // An unreadable source file ends the test at that entry, since its bytes could not be
        // compared.
        ASSERT_TRUE (sourceFileOf (entry.fileName).loadFileAsData (source));
        // Compares length and content in one go, and reaches the data through the name, so it
        // covers the lookup as well as the embedding.
        EXPECT_EQ (bytesOf (entry.name.c_str()), std::string_view ((const char*) source.getData(), source.getSize()));
        EXPECT_STREQ (Resources::getOriginalFilename (entry.name.c_str()), entry.fileName.c_str());
    }
}

TEST (ResourceTable, NamesAreFoundByTheirHashAlone)
{
    const auto entries = tableEntries();
    std::map<uint32_t, std::string> byHash;

    for (const auto& entry : entries)
    {
        SCOPED_TRACE (entry.name);

        // Two names with one hash would leave one of them unreachable.
        const auto [other, inserted] = byHash.emplace (nameHash (entry.name), entry.name);
        EXPECT_TRUE (inserted) << "same hash as " << other->second;

        // The twin is a different text with the same hash. It shows that getNamed goes by the
        // hash: the twin has to return the same pointer and size as the real name.
        const auto twin = sameHashName (entry.name);
        ASSERT_FALSE (twin.empty());
        ASSERT_EQ (nameHash (twin), nameHash (entry.name));

        int size = 0, twinSize = 0;
        const char* data = Resources::getNamed (entry.name.c_str(), size);
        EXPECT_EQ (Resources::getNamed (twin.c_str(), twinSize), data) << twin;
        EXPECT_EQ (twinSize, size);
        // getOriginalFilename has to tell the twin from the real name, so unlike getNamed it
        // cannot go by the hash alone.
        EXPECT_EQ (Resources::getOriginalFilename (twin.c_str()), nullptr) << twin;
    }
}

TEST (ResourceTable, HoldsAllFiftySixResourcesByKind)
{
    // Holds each file name once, so a name listed twice in the table raises the total checked at
    // the end but not the count of its kind.
    std::set<std::string> found;
    for (const auto& entry : tableEntries())
        found.insert (entry.fileName);

    for (const auto& kind : kKinds)
    {
        // Gathers the names per kind, so that one failure message lists what is absent or surplus
        // and not just a wrong number.
        std::string missing, unexpected;
        int count = 0;

        for (const char* file : kExpectedFiles)
            if (endsWith (file, kind.extension) && found.count (file) == 0)
                missing += std::string (missing.empty() ? "" : ", ") + file;

        for (const auto& file : found)
        {
            if (! endsWith (file, kind.extension))
                continue;
            ++count;
            // A file outside the list is reported by name. This also catches a swap, where one
            // file is replaced by another and the count still fits.
            if (std::find_if (std::begin (kExpectedFiles), std::end (kExpectedFiles),
                              [&file] (const char* f) { return file == f; }) == std::end (kExpectedFiles))
                unexpected += std::string (unexpected.empty() ? "" : ", ") + file;
        }

        EXPECT_EQ (count, kind.expectedCount)
            << "kind " << kind.extension << " (resources/" << kind.folder << "): " << count << " of "
            << kind.expectedCount << (missing.empty() ? "" : "; missing: ") << missing;
        EXPECT_TRUE (unexpected.empty()) << "kind " << kind.extension << ": not in the product: " << unexpected;
    }

    // The loop looks at known extensions alone; the total also catches an entry with any other
    // extension.
    EXPECT_EQ (BinaryData::namedResourceListSize, kExpectedResources);
}

// ---------------------------------------------------------------------------------------------
// The files' contents.

struct FontCase
{
    const char* resource;
    const char* family;
    const char* style;
};

// Each row gives the typographic family and style, so the three weights of Chakra Petch share one
// family name.
const FontCase kFontCases[] = {
    { "chakrapetch500_ttf", "Chakra Petch", "Medium" },
    { "chakrapetch600_ttf", "Chakra Petch", "SemiBold" },
    { "chakrapetch700_ttf", "Chakra Petch", "Bold" },
    { "sharetechmono400_ttf", "Share Tech Mono", "Regular" },
    { "zillaslab500italic_ttf", "Zilla Slab", "Medium Italic" },
};

TEST (ResourceFonts, EachIsTheTrueTypeFontOfItsFamilyAndStyle)
{
    std::vector<std::string> expected;
    for (const auto& font : kFontCases)
        expected.push_back (font.resource);

    // The listing comes in table order and the cases in their own, so both are sorted before the
    // comparison. Equality means that no font is missing and none is without a case.
    auto listed = toVector (Resources::namesWithExtension (".ttf"));
    std::sort (listed.begin(), listed.end());
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (listed, expected);

    for (const auto& font : kFontCases)
    {
        SCOPED_TRACE (font.resource);
        const auto bytes = bytesOf (font.resource);
        ASSERT_FALSE (bytes.empty());

        const auto names = readFontNames (bytes);
        // Asserted because the names are read from the optional right after; an empty one must not
        // be dereferenced.
        ASSERT_TRUE (names.has_value()) << "not a TrueType font with a name table";
        EXPECT_EQ (names->family, font.family);
        EXPECT_EQ (names->style, font.style);

        // The look turns the same bytes into typefaces.
        const auto typeface = juce::Typeface::createSystemTypefaceFor (bytes.data(), bytes.size());
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName().toStdString(), font.family);
        EXPECT_EQ (typeface->getStyle().toStdString(), font.style);
    }
}

struct ImageCase
{
    const char* resource;
    uint32_t width;
    uint32_t height;
};

// Sizes in pixels as they stand in the PNG header. An image replaced by one of another size needs
// its row changed too.
const ImageCase kImageCases[] = {
    { "bg_advanced_dark_png", 2792, 1500 },
    { "spr_knob_dark_png", 216, 216 },
    { "spr_knob_dark_photo_png", 174, 174 },
    { "spr_knob_stepped_dark_png", 216, 216 },
    { "spr_knob_stepped_fluo_png", 216, 216 },
    { "spr_knob_stepped_light_png", 216, 216 },
    { "spr_knob_needle_dark_png", 256, 256 },
    { "spr_knob_needle_light_png", 256, 256 },
    { "spr_fader_cap_dark_png", 120, 295 },
    { "spr_fader_cap_light_png", 120, 290 },
    { "spr_fader_cap_dark_green_png", 120, 295 },
    { "spr_fader_cap_light_green_png", 120, 290 },
    { "spr_pad_dark_png", 256, 256 },
    { "spr_pad_sel_dark_png", 256, 256 },
    { "spr_key_dark_png", 256, 96 },
    { "spr_key_on_dark_png", 256, 96 },
    { "spr_key_hot_dark_png", 256, 96 },
    { "spr_trigger_dark_png", 256, 96 },
    { "spr_switch_off_dark_png", 54, 34 },
    { "spr_switch_on_dark_png", 54, 34 },
    { "spr_thumb_dark_png", 24, 36 },
};

TEST (ResourceImages, EachPresentImageIsAPngOfItsPixelSize)
{
    // The header chunk follows the signature: length, "IHDR", then width and height.
    constexpr size_t kChunkTypeOffset = 12, kWidthOffset = 16, kHeightOffset = 20, kHeaderEnd = 24;
    int present = 0;

    for (const auto& image : kImageCases)
    {
        const auto bytes = bytesOf (image.resource);
        if (bytes.empty())
            continue; // counted as missing by HoldsAllFiftySixResourcesByKind

        SCOPED_TRACE (image.resource);
        ++present;
        // Guards the reads below, as readBigEndian does not check its range. A width of 2792 is
        // stored as 00 00 0A E8.
        ASSERT_GE (bytes.size(), kHeaderEnd);
        EXPECT_EQ (bytes.substr (0, kPngSignature.size()), kPngSignature);
        EXPECT_EQ (bytes.substr (kChunkTypeOffset, 4), "IHDR");
        EXPECT_EQ (readBigEndian (bytes, kWidthOffset, 4), image.width);
        EXPECT_EQ (readBigEndian (bytes, kHeightOffset, 4), image.height);
    }

    // Without a single image the loop has checked nothing, so the test reports a skip and not a
    // pass.
    if (present == 0)
        GTEST_SKIP() << "no image in resources/images yet";
}

// ---------------------------------------------------------------------------------------------
// Listing by extension.

struct ExtensionCase
{
    const char* label;
    const char* extension;
    /** The folder under resources/ and the file pattern of the kind it lists; null when it lists
        none. */
    const char* folder;
    const char* pattern;
};

// The leading dot is optional and the case does not matter, but the extension has to match as a
// whole: ".tt" is part of ".ttf" and lists nothing. "_ttf" ends the resource names of the fonts
// and still lists nothing.
const ExtensionCase kExtensionCases[] = {
    { "WithDot", ".ttf", "fonts", "*.ttf" },
    { "WithoutDot", "ttf", "fonts", "*.ttf" },
    { "InOtherCase", ".TTF", "fonts", "*.ttf" },
    { "Presets", ".zembra", "presets", "*.zembra" },
    { "Skins", "quillskin", "skins", "*.quillskin" },
    { "PartOfAnExtension", ".tt", nullptr, nullptr },
    { "EndOfAName", "_ttf", nullptr, nullptr },
    { "DotAlone", ".", nullptr, nullptr },
    { "Empty", "", nullptr, nullptr },
};

void PrintTo (const ExtensionCase& c, std::ostream* out)
{
    *out << c.label;
}

class ResourceExtensions : public testing::TestWithParam<ExtensionCase>
{
};

TEST_P (ResourceExtensions, ListTheResourcesOfOneKindInTableOrder)
{
    const auto& c = GetParam();
    std::vector<std::string> expected;

    // The expected names come from the files on disk, put through the naming rule. A null folder
    // leaves the list empty, so the listing must be empty too and the test is not skipped.
    if (c.folder != nullptr)
    {
        for (const auto& file :
             resourcesFolder().getChildFile (c.folder).findChildFiles (juce::File::findFiles, false, c.pattern))
            expected.push_back (resourceNameOf (file.getFileName().toStdString()));

        if (expected.empty())
            GTEST_SKIP() << "resources/" << c.folder << " holds no file yet";
    }

    const auto listed = toVector (Resources::namesWithExtension (c.extension));

    // The order is checked through positions in the table: they have to rise along the listing.
    // This happens on the unsorted result, before the copies below are sorted.
    std::vector<int> tableIndices;
    for (const auto& name : listed)
        tableIndices.push_back (tableIndexOf (name));
    EXPECT_TRUE (std::is_sorted (tableIndices.begin(), tableIndices.end()));

    // The search on disk promises no particular order, so the contents are compared as sorted
    // lists; the table order has been checked separately above.
    auto sortedListed = listed;
    std::sort (sortedListed.begin(), sortedListed.end());
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (sortedListed, expected);
}

INSTANTIATE_TEST_SUITE_P (Kinds, ResourceExtensions, testing::ValuesIn (kExtensionCases),
                          [] (const testing::TestParamInfo<ExtensionCase>& caseInfo) { return caseInfo.param.label; });
} // namespace
