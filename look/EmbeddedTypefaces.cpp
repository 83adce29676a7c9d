#include "look/EmbeddedTypefaces.h"

#include "engine/Resources.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace EmbeddedTypefaces
{
namespace
{
// Glyph numbers of a FallbackTypeface carry the face a glyph comes from above the character
// code (every Unicode code point fits in 21 bits). Face 0 is the typeface's own font, whose glyph
// numbers are therefore exactly those its framework face uses.
constexpr int kCharacterBits = 21;
constexpr int kCharacterMask = (1 << kCharacterBits) - 1;
constexpr int kOwnFace = 0;
constexpr int kDrawnFace = 15;

// The symbols no embedded font has, drawn from code.
constexpr juce::juce_wchar kBlackStar = 0x2605;
constexpr juce::juce_wchar kWhiteStar = 0x2606;
constexpr juce::juce_wchar kBlackCircle = 0x25cf;
constexpr juce::juce_wchar kWhiteCircle = 0x25cb;

// Characters below this are control codes: they stay with the font's own face, so that text
// holding them measures as the framework measures it.
constexpr juce::juce_wchar kFirstPrintable = 0x20;

// Drawn symbols are sized from the face's cap height (the top of its "H"); lengths below are
// in cap heights. A five-pointed star from its top point to its lower points, on the baseline.
constexpr float kStarHeightInCaps = 1.05f;
// Inner to outer radius of a regular pentagram: 1 / golden ratio squared.
constexpr float kStarInnerRadiusRatio = 0.381966f;
constexpr int kStarPoints = 5;
// The smallest cut-out of an outlined symbol, as a part of the outline's size.
constexpr float kMinimumCutOutScale = 0.2f;
// A filled circle centred on half the cap height, the size of a bold bullet.
constexpr float kCircleDiameterInCaps = 0.78f;
// Blank space either side of a drawn symbol.
constexpr float kSideBearingInCaps = 0.09f;
// The least blank space either side of a glyph in a monospaced face's fixed advance.
constexpr float kMonospacedSideBearingInCaps = 0.03f;
// Stroke of an outlined symbol when the face's hyphen cannot tell its weight.
constexpr float kDefaultStrokeInCaps = 0.12f;
constexpr float kMinimumStrokeInCaps = 0.06f;
constexpr float kMaximumStrokeInCaps = 0.25f;
// Cap height, as a part of the ascent, of a face without an "H".
constexpr float kDefaultCapHeightInAscents = 0.7f;

/** A font file's character map and the traits the fallback needs, read from the file's own
    tables, so that the same code serves every platform's font renderer. */
struct FontFacts
{
    std::vector<juce::juce_wchar> characters; // sorted, each mapped to a glyph other than the missing-glyph box
    bool monospaced = false;
    float slant = 0.0f; // horizontal shift per unit of height, positive leaning right
};

/** Big-endian reads from a font file with every offset checked against its size. */
class FontFileReader
{
public:
    FontFileReader (const void* data, size_t size) noexcept
        : bytes (static_cast<const juce::uint8*> (data)), length (size)
    {
    }

    bool has (size_t offset, size_t count) const noexcept { return offset <= length && count <= length - offset; }

    juce::uint32 u16 (size_t offset) const noexcept
    {
        return has (offset, 2) ? (juce::uint32 (bytes[offset]) << 8) | bytes[offset + 1] : 0;
    }

    juce::uint32 u32 (size_t offset) const noexcept
    {
        return has (offset, 4) ? (u16 (offset) << 16) | u16 (offset + 2) : 0;
    }

    /** Offset and length of the table with the given tag, or nothing when the file has none that
        lies wholly inside it. */
    std::optional<std::pair<size_t, size_t>> findTable (const char* tag) const noexcept
    {
        const auto wanted = (juce::uint32 (juce::uint8 (tag[0])) << 24) | (juce::uint32 (juce::uint8 (tag[1])) << 16)
                            | (juce::uint32 (juce::uint8 (tag[2])) << 8) | juce::uint32 (juce::uint8 (tag[3]));
        const auto numTables = u16 (kNumTablesOffset);

        for (juce::uint32 i = 0; i < numTables; ++i)
        {
            const auto record = kTableRecordsOffset + i * kTableRecordSize;

            if (! has (record, kTableRecordSize))
                return std::nullopt;

            if (u32 (record) == wanted)
            {
                const size_t offset = u32 (record + 8), size = u32 (record + 12);

                if (! has (offset, size))
                    return std::nullopt;

                return std::make_pair (offset, size);
            }
        }

        return std::nullopt;
    }

    /** True when the file starts as a TrueType or OpenType font does. */
    bool isFont() const noexcept
    {
        const auto version = u32 (0);
        return has (0, kTableRecordsOffset) && (version == 0x00010000u || version == 0x4f54544fu /* OTTO */
                                                || version == 0x74727565u /* true */);
    }

private:
    static constexpr size_t kNumTablesOffset = 4;
    static constexpr size_t kTableRecordsOffset = 12;
    static constexpr size_t kTableRecordSize = 16;

    const juce::uint8* bytes;
    size_t length;
};

// A font's character map may in principle map every code point; no embedded font comes near this.
constexpr size_t kMaxMappedCharacters = 0x30000;

void addCharacter (std::vector<juce::juce_wchar>& characters, juce::uint32 code)
{
    if (code <= static_cast<juce::uint32> (kCharacterMask) && characters.size() < kMaxMappedCharacters)
        characters.push_back (static_cast<juce::juce_wchar> (code));
}

/** The characters of a segment-mapping ("format 4") subtable at offset. */
void readSegmentMap (const FontFileReader& file, size_t offset, std::vector<juce::juce_wchar>& characters)
{
    const size_t segments = file.u16 (offset + 6) / 2;
    const auto ends = offset + 14;
    const auto starts = ends + 2 * segments + 2;
    const auto deltas = starts + 2 * segments;
    const auto rangeOffsets = deltas + 2 * segments;

    if (! file.has (offset, 14 + 8 * segments + 2))
        return;

    for (size_t i = 0; i < segments; ++i)
    {
        const auto first = file.u16 (starts + 2 * i), last = file.u16 (ends + 2 * i);
        const auto delta = file.u16 (deltas + 2 * i);
        const auto rangeOffset = file.u16 (rangeOffsets + 2 * i);

        for (auto c = first; c <= last && c != 0xffff; ++c)
        {
            auto glyph = (c + delta) & 0xffffu;

            if (rangeOffset != 0)
            {
                const auto at = rangeOffsets + 2 * i + rangeOffset + 2 * (c - first);
                glyph = file.has (at, 2) ? file.u16 (at) : 0;

                if (glyph != 0)
                    glyph = (glyph + delta) & 0xffffu;
            }

            if (glyph != 0)
                addCharacter (characters, c);
        }
    }
}

/** The characters of a segmented-coverage ("format 12") subtable at offset. */
void readGroupMap (const FontFileReader& file, size_t offset, std::vector<juce::juce_wchar>& characters)
{
    const size_t groups = file.u32 (offset + 12);
    constexpr size_t groupSize = 12;

    if (! file.has (offset + 16, groups * groupSize))
        return;

    for (size_t i = 0; i < groups; ++i)
    {
        const auto group = offset + 16 + i * groupSize;
        const auto first = file.u32 (group), last = std::min (file.u32 (group + 4), juce::uint32 (kCharacterMask));
        const auto firstGlyph = file.u32 (group + 8);

        for (auto c = first; c <= last && characters.size() < kMaxMappedCharacters; ++c)
            if (firstGlyph + (c - first) != 0)
                addCharacter (characters, c);
    }
}

/** The facts of the font in data, or nothing when data is not a font with a Unicode character
    map. The framework's own loader dereferences a failed face, so nothing reaches it unchecked. */
std::optional<FontFacts> inspectFontData (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return std::nullopt;

    const FontFileReader file (data, size);
    const auto cmap = file.isFont() ? file.findTable ("cmap") : std::nullopt;

    if (! cmap.has_value())
        return std::nullopt;

    // The Unicode subtables: full-range (format 12) preferred over the 16-bit one (format 4).
    constexpr juce::uint32 unicodePlatform = 0, windowsPlatform = 3, windowsBmp = 1, windowsFull = 10;
    std::optional<size_t> segmentMap, groupMap;
    const auto base = cmap->first;
    const auto subtables = file.u16 (base + 2);

    for (juce::uint32 i = 0; i < subtables; ++i)
    {
        const auto record = base + 4 + i * 8;
        const auto platform = file.u16 (record), encoding = file.u16 (record + 2);
        const auto offset = base + file.u32 (record + 4);
        const bool unicode = platform == unicodePlatform
                             || (platform == windowsPlatform && (encoding == windowsBmp || encoding == windowsFull));

        if (! unicode || ! file.has (offset, 2))
            continue;

        if (file.u16 (offset) == 12 && ! groupMap)
            groupMap = offset;
        else if (file.u16 (offset) == 4 && ! segmentMap)
            segmentMap = offset;
    }

    FontFacts facts;

    if (groupMap)
        readGroupMap (file, *groupMap, facts.characters);
    else if (segmentMap)
        readSegmentMap (file, *segmentMap, facts.characters);
    else
        return std::nullopt;

    std::sort (facts.characters.begin(), facts.characters.end());
    facts.characters.erase (std::unique (facts.characters.begin(), facts.characters.end()), facts.characters.end());

    if (const auto post = file.findTable ("post"); post.has_value() && post->second >= 16)
    {
        // The italic angle is in degrees, signed 16.16 fixed point, counter-clockwise from vertical.
        constexpr double fixedOne = 65536.0;
        const auto degrees = static_cast<double> (static_cast<juce::int32> (file.u32 (post->first + 4))) / fixedOne;
        facts.slant = static_cast<float> (-std::tan (juce::degreesToRadians (degrees)));
        facts.monospaced = file.u32 (post->first + 12) != 0;
    }

    return facts;
}

/** One font a FallbackTypeface draws from: its framework face and what it holds. */
struct Source
{
    juce::Typeface::Ptr face;
    FontFacts facts;
    float capHeight = 0.0f; // in the face's normalised height units

    bool has (juce::juce_wchar c) const
    {
        return std::binary_search (facts.characters.begin(), facts.characters.end(), c);
    }
};

/** The face's glyph for c and its advance, both in the face's normalised units. */
bool getGlyph (juce::Typeface& face, juce::juce_wchar c, juce::Path& path, float& advance)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    face.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);

    if (glyphs.size() != 1 || offsets.size() != 2)
        return false;

    advance = offsets[1];
    path.clear();
    return face.getOutlineForGlyph (glyphs[0], path);
}

std::optional<Source> makeSource (const char* resourceName)
{
    int size = 0;
    const auto* data = Resources::getNamed (resourceName, size);

    if (data == nullptr || size <= 0)
        return std::nullopt;

    auto facts = inspectFontData (data, static_cast<size_t> (size));

    if (! facts.has_value())
        return std::nullopt;

    Source source;
    source.face = juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));

    if (source.face == nullptr)
        return std::nullopt;

    source.facts = std::move (*facts);
    source.capHeight = source.face->getAscent() * kDefaultCapHeightInAscents;

    juce::Path capital;
    float advance = 0.0f;

    if (source.has ('H') && getGlyph (*source.face, 'H', capital, advance) && ! capital.isEmpty())
        source.capHeight = -capital.getBounds().getY();

    return source;
}

/** A five-pointed star of the given outer radius, its top point up. */
juce::Path makeStar (juce::Point<float> centre, float outerRadius)
{
    juce::Path star;
    star.addStar (centre, kStarPoints, outerRadius * kStarInnerRadiusRatio, outerRadius);
    return star;
}

/** A typeface that draws every character its own font has exactly as the framework's face of
    that font does (same glyph numbers, outlines, advances and kerning), takes the characters it
    lacks from the other embedded fonts, scaled to the same cap height and slanted to the same
    angle, and draws the symbols no font has from code. A character found nowhere is left to the
    own font, which draws its missing-glyph box. Glyphs from other faces are made on first use
    and kept. */
class FallbackTypeface final : public juce::Typeface
{
public:
    FallbackTypeface (Source ownFont, std::vector<Source> otherFonts)
        : Typeface (ownFont.face->getName(), ownFont.face->getStyle())
        , own (std::move (ownFont))
        , others (std::move (otherFonts))
    {
        juce::Path path;
        float advance = 0.0f;

        if (own.facts.monospaced && getGlyph (*own.face, '0', path, advance))
            monospacedAdvance = advance;

        // The hyphen's thickness is the face's horizontal stroke weight.
        strokeWeight = own.capHeight * kDefaultStrokeInCaps;

        if (own.has ('-') && getGlyph (*own.face, '-', path, advance) && ! path.isEmpty())
            strokeWeight = juce::jlimit (own.capHeight * kMinimumStrokeInCaps, own.capHeight * kMaximumStrokeInCaps,
                                         path.getBounds().getHeight());
    }

    float getAscent() const override { return own.face->getAscent(); }
    float getDescent() const override { return own.face->getDescent(); }
    float getHeightToPointsFactor() const override { return own.face->getHeightToPointsFactor(); }
    bool isHinted() const override { return own.face->isHinted(); }

    float getStringWidth (const juce::String& text) override
    {
        float width = 0.0f;

        forEachRun (
            text, [&] (const juce::String& ownRun) { width += own.face->getStringWidth (ownRun); },
            [&] (int, const Glyph& glyph) { width += glyph.advance; });

        return width;
    }

    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
    {
        xOffsets.add (0.0f);
        float x = 0.0f;

        forEachRun (
            text,
            [&] (const juce::String& ownRun)
            {
                juce::Array<int> runGlyphs;
                juce::Array<float> runOffsets;
                own.face->getGlyphPositions (ownRun, runGlyphs, runOffsets);

                for (int i = 0; i < runGlyphs.size(); ++i)
                {
                    glyphs.add (runGlyphs.getUnchecked (i));
                    xOffsets.add (x + runOffsets[i + 1]);
                }

                x += runOffsets.getLast();
            },
            [&] (int glyphNumber, const Glyph& glyph)
            {
                x += glyph.advance;
                glyphs.add (glyphNumber);
                xOffsets.add (x);
            });
    }

    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override
    {
        if (faceOf (glyphNumber) == kOwnFace)
            return own.face->getOutlineForGlyph (glyphNumber, path);

        if (const auto* glyph = findGlyph (glyphNumber))
        {
            path = glyph->path;
            return true;
        }

        return false;
    }

    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                           float fontHeight) override
    {
        if (faceOf (glyphNumber) == kOwnFace)
            return own.face->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);

        const auto* glyph = findGlyph (glyphNumber);

        if (glyph == nullptr || glyph->path.isEmpty())
            return nullptr;

        // Rasterised as the framework rasterises its own outline glyphs.
        return new juce::EdgeTable (
            glyph->path.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (1, 0), glyph->path,
            transform);
    }

private:
    struct Glyph
    {
        juce::Path path;
        float advance = 0.0f;
    };

    Source own;
    std::vector<Source> others;
    float monospacedAdvance = 0.0f; // zero for a proportional face
    float strokeWeight = 0.0f;

    juce::CriticalSection glyphLock;
    std::map<int, Glyph> glyphCache;

    static int faceOf (int glyphNumber) noexcept { return glyphNumber >> kCharacterBits; }
    static juce::juce_wchar characterOf (int glyphNumber) noexcept
    {
        return static_cast<juce::juce_wchar> (glyphNumber & kCharacterMask);
    }
    static int glyphNumberFor (int face, juce::juce_wchar c) noexcept
    {
        return (face << kCharacterBits) | static_cast<int> (c);
    }

    static bool isDrawnSymbol (juce::juce_wchar c) noexcept
    {
        return c == kBlackStar || c == kWhiteStar || c == kBlackCircle || c == kWhiteCircle;
    }

    /** The face that draws c: the own font, another font (1 + its index) or the drawn symbols. */
    int faceFor (juce::juce_wchar c) const
    {
        if (c < kFirstPrintable || c > static_cast<juce::juce_wchar> (kCharacterMask) || own.has (c))
            return kOwnFace;

        for (size_t i = 0; i < others.size(); ++i)
            if (others[i].has (c))
                return static_cast<int> (i) + 1;

        return isDrawnSymbol (c) ? kDrawnFace : kOwnFace;
    }

    /** Splits text into runs of characters the own font draws, handed over as strings so that its
        face measures and kerns them exactly as it would alone, and single characters drawn by the
        other faces. */
    template <typename OwnRun, typename OtherGlyph>
    void forEachRun (const juce::String& text, OwnRun&& ownRun, OtherGlyph&& otherGlyph)
    {
        auto runStart = text.getCharPointer();

        for (auto t = text.getCharPointer(); ! t.isEmpty();)
        {
            const auto here = t;
            const auto c = t.getAndAdvance();
            const auto face = faceFor (c);

            if (face == kOwnFace)
                continue;

            const auto glyphNumber = glyphNumberFor (face, c);
            const auto* glyph = findGlyph (glyphNumber);

            // Every character keeps a glyph (the framework lays text out one glyph per
            // character), so one that cannot be borrowed stays with the own font's box.
            if (glyph == nullptr)
                continue;

            if (runStart != here)
                ownRun (juce::String (runStart, here));

            otherGlyph (glyphNumber, *glyph);
            runStart = t;
        }

        if (! runStart.isEmpty())
            ownRun (runStart == text.getCharPointer() ? text : juce::String (runStart));
    }

    /** The glyph of another face, made on first use. */
    const Glyph* findGlyph (int glyphNumber)
    {
        const juce::ScopedLock lock (glyphLock);

        if (auto found = glyphCache.find (glyphNumber); found != glyphCache.end())
            return &found->second;

        const auto face = faceOf (glyphNumber);
        const auto c = characterOf (glyphNumber);
        std::optional<Glyph> made;

        if (face == kDrawnFace)
            made = makeDrawnGlyph (c);
        else if (face > kOwnFace && static_cast<size_t> (face) <= others.size())
            made = makeBorrowedGlyph (others[static_cast<size_t> (face) - 1], c);

        if (! made.has_value())
            return nullptr;

        return &glyphCache.emplace (glyphNumber, std::move (*made)).first->second;
    }

    /** c from another font, brought to this face's cap height and slant. */
    std::optional<Glyph> makeBorrowedGlyph (const Source& source, juce::juce_wchar c) const
    {
        Glyph glyph;

        if (! getGlyph (*source.face, c, glyph.path, glyph.advance))
            return std::nullopt;

        const auto scale = source.capHeight > 0.0f ? own.capHeight / source.capHeight : 1.0f;
        glyph.advance *= scale;

        auto transform = juce::AffineTransform::scale (scale).followedBy (
            juce::AffineTransform::shear (source.facts.slant - own.facts.slant, 0.0f));

        return placeInCell (std::move (glyph), transform);
    }

    std::optional<Glyph> makeDrawnGlyph (juce::juce_wchar c) const
    {
        const auto cap = own.capHeight;
        const auto bearing = cap * kSideBearingInCaps;
        Glyph glyph;

        if (c == kBlackStar || c == kWhiteStar)
        {
            // With the top point straight up, the two lower points lie cos 36 degrees of the outer
            // radius below the centre; they stand on the baseline.
            const auto pointAngle = juce::MathConstants<float>::twoPi / static_cast<float> (kStarPoints);
            const auto lowerPointDrop = std::cos (pointAngle * 0.5f);
            const auto naturalOuter = cap * kStarHeightInCaps / (1.0f + lowerPointDrop);
            const auto widthPerOuter = 2.0f * std::sin (pointAngle);
            const auto outer = naturalOuter * fitToCell (naturalOuter * widthPerOuter);
            const auto width = outer * widthPerOuter;
            const juce::Point<float> centre (bearing + width * 0.5f, -outer * lowerPointDrop);
            glyph.path = makeStar (centre, outer);

            if (c == kWhiteStar)
            {
                // A concentric star cut out; the edges of a regular pentagram lie cos 72 degrees of
                // the outer radius from its centre, so this scale leaves a band one stroke wide.
                const auto edgeDistance = outer * std::cos (pointAngle);
                const auto innerScale = juce::jmax (kMinimumCutOutScale, 1.0f - strokeWeight / edgeDistance);
                glyph.path.addPath (makeStar (centre, outer * innerScale));
                glyph.path.setUsingNonZeroWinding (false);
            }

            glyph.advance = width + 2.0f * bearing;
        }
        else if (c == kBlackCircle || c == kWhiteCircle)
        {
            const auto naturalDiameter = cap * kCircleDiameterInCaps;
            const auto diameter = naturalDiameter * fitToCell (naturalDiameter);
            const auto centreY = -cap * 0.5f;
            glyph.path.addEllipse (bearing, centreY - diameter * 0.5f, diameter, diameter);

            if (c == kWhiteCircle)
            {
                const auto inner = diameter - 2.0f * strokeWeight;
                glyph.path.addEllipse (bearing + strokeWeight, centreY - inner * 0.5f, inner, inner);
                glyph.path.setUsingNonZeroWinding (false);
            }

            glyph.advance = diameter + 2.0f * bearing;
        }
        else
        {
            return std::nullopt;
        }

        return placeInCell (std::move (glyph), {});
    }

    /** The scale that fits a shape this wide into a monospaced face's fixed advance, less a side
        bearing each side; 1 when it fits or the face is proportional. */
    float fitToCell (float width) const
    {
        const auto room = monospacedAdvance - 2.0f * own.capHeight * kMonospacedSideBearingInCaps;
        return monospacedAdvance > 0.0f && room > 0.0f && width > room ? room / width : 1.0f;
    }

    /** In a monospaced face, centres the glyph in the face's fixed advance after transform, made
        smaller about the baseline first when it would not fit. */
    Glyph placeInCell (Glyph glyph, juce::AffineTransform transform) const
    {
        glyph.path.applyTransform (transform);

        if (monospacedAdvance > 0.0f)
        {
            const auto shrink = fitToCell (glyph.path.getBounds().getWidth());
            glyph.path.applyTransform (juce::AffineTransform::scale (shrink));
            glyph.advance *= shrink;

            glyph.path.applyTransform (
                juce::AffineTransform::translation ((monospacedAdvance - glyph.advance) * 0.5f, 0.0f));
            glyph.advance = monospacedAdvance;
        }

        return glyph;
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FallbackTypeface)
};

// The framework keeps the glyph arrangements of the last texts drawn with drawSingleLineText,
// drawMultiLineText, drawText and drawFittedText, each looked up by the font's name, style and
// size but not its typeface, and clearing the typeface cache does not reach them: a text drawn
// before a new look is installed would go on being drawn with the previous faces. Each of the
// four keeps a fixed number (128 in this framework version) and drops the oldest, so drawing
// more texts than that through each, all different and all a blank, pushes every earlier one
// out.
constexpr int kArrangementsToFlush = 256;
constexpr float kFlushFontHeight = 1.0f;
constexpr float kFlushFontHeightStep = 1.0f / 1024.0f;
constexpr float kFlushBlankAdvance = 0.25f;

void flushTextArrangements()
{
    // A face of one blank glyph, so the flush resolves no font and draws nothing.
    auto* blankFace = new juce::CustomTypeface();
    blankFace->setCharacteristics ("QuillmoorArrangementFlush", 1.0f, false, false, ' ');
    blankFace->addGlyph (' ', {}, kFlushBlankAdvance);
    const juce::Typeface::Ptr face (blankFace);

    juce::Image image (juce::Image::ARGB, 1, 1, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    const juce::Rectangle<int> area (0, 0, 1, 1);
    const juce::String blank (" ");

    for (int i = 0; i < kArrangementsToFlush; ++i)
    {
        g.setFont (juce::Font (face).withHeight (kFlushFontHeight + kFlushFontHeightStep * static_cast<float> (i)));
        g.drawSingleLineText (blank, 0, 0);
        g.drawMultiLineText (blank, 0, 0, 1);
        g.drawText (blank, area.toFloat(), juce::Justification::left, false);
        g.drawFittedText (blank, area, juce::Justification::left, 1);
    }
}
} // namespace

juce::Typeface::Ptr create (const char* resourceName)
{
    auto own = makeSource (resourceName);

    if (! own.has_value())
        return nullptr;

    // Chakra Petch's two weights first, so that each borrows from its sibling before the others.
    const char* const fallbackOrder[] = { semiBoldResource, boldResource, monoResource, italicResource };
    std::vector<Source> others;

    for (const auto* name : fallbackOrder)
        if (juce::String (name) != juce::String (resourceName))
            if (auto other = makeSource (name))
                others.push_back (std::move (*other));

    return new FallbackTypeface (std::move (*own), std::move (others));
}

void installDefaultLook (juce::LookAndFeel* look)
{
    juce::Typeface::clearTypefaceCache();
    flushTextArrangements();
    juce::LookAndFeel::setDefaultLookAndFeel (look);
}
} // namespace EmbeddedTypefaces
