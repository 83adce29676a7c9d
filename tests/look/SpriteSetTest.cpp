/*
 * Checks sprite recolouring, nine-slice drawing and the sprite set that builds on the recolouring.
 * Small images made in code go through tintSprite and drawNineSlice, and the result is read back
 * pixel by pixel against colours worked out by hand. The SpriteSet cases then use tintSprite as
 * their reference: after construction, after a skin is applied and after it is removed, the tinted
 * members must match a fresh tint of their source image or a newly loaded set. They lean on the
 * TintSprite cases, so when both fail, start with those.
 */
#include "look/SpriteSet.h"

#include "LookTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using LookTestSupport::samePixels;
using Argb = juce::uint32;
using SpriteDrawing::drawNineSlice;
using SpriteDrawing::tintSprite;

// Lays the colours out from left to right in a single row, so entry x of the list becomes pixel
// (x, 0). The list needs at least one colour, because JUCE does not allow an image of zero width.
juce::Image imageFromPixels (std::initializer_list<Argb> pixels)
{
    juce::Image image (juce::Image::ARGB, static_cast<int> (pixels.size()), 1, true);
    int x = 0;

    for (auto argb : pixels)
        image.setPixelAt (x++, 0, juce::Colour (argb));

    return image;
}

//==============================================================================
TEST (TintSprite, FollowsTheHueRulesAndKeepsAlpha)
{
    struct Case
    {
        const char* name;
        // An initializer_list does not own its elements. The arrays behind these lists live as
        // long as the table only because each Case is an aggregate, brace-initialised in place.
        // Giving Case a constructor, or keeping a copy of one after the table is gone, would leave
        // the lists dangling.
        std::initializer_list<Argb> source;
        Argb tint;
        std::initializer_list<Argb> expected;
    };

    // Expected brightness is the tint's brightness plus the pixel's lightness minus the mean,
    // clamped to 0..1. In "shading kept" the tint has brightness 1.0, so white gives 1.5, clamped
    // to 0xff, and black gives 0.5, which is 0x80. With tint 0xff330000, brightness 0.2, white
    // gives 0.7, which is 0xb2, and black gives -0.3, clamped to 0.
    const Case cases[] = {
        // One opaque pixel is its own mean, so it takes the tint's brightness exactly.
        { "grey pixel becomes the tint", { 0xff808080 }, 0xffff0000, { 0xffff0000 } },
        { "hue is replaced", { 0xff00ff00 }, 0xff0000ff, { 0xff0000ff } },
        { "saturation is replaced", { 0xffff0000 }, 0xff808080, { 0xff808080 } },
        // White and black average to 0.5: the shading is kept around the tint's brightness.
        { "shading kept", { 0xffffffff, 0xff000000 }, 0xff00ff00, { 0xff00ff00, 0xff008000 } },
        { "brightness clamped at zero", { 0xffffffff, 0xff000000 }, 0xff330000, { 0xffb20000, 0xff000000 } },
        // The translucent pixel keeps its alpha and is left out of the mean lightness.
        { "translucent pixel not in the mean", { 0xff808080, 0x40ffffff }, 0xff0000ff, { 0xff0000ff, 0x400000ff } },
        // With no pixel at least half opaque the mean lightness is 0.5.
        { "no opaque pixel uses mean 0.5", { 0x64ffffff }, 0xff003300, { 0x6400b200 } },
        { "transparent stays transparent", { 0x00000000, 0x00ffffff }, 0xfffd3d01, { 0x00000000, 0x00000000 } },
    };

    // The first pixel of the translucent case is what proves the mean rule: counting the white
    // pixel would raise the mean to about 0.75 and darken the grey one to about 0xbf instead of
    // 0xff.
    for (const auto& c : cases)
    {
        const auto tinted = tintSprite (imageFromPixels (c.source), juce::Colour (c.tint));

        // These checks are ASSERTs because the pixel loop below relies on them: a wrong size would
        // pair expected colours with pixels that do not exist. A failure here ends the whole test,
        // including the cases still to come.
        ASSERT_TRUE (tinted.isValid()) << c.name;
        ASSERT_EQ (tinted.getFormat(), juce::Image::ARGB) << c.name;
        ASSERT_EQ (tinted.getWidth(), static_cast<int> (c.expected.size())) << c.name;
        ASSERT_EQ (tinted.getHeight(), 1) << c.name;

        int x = 0;
        for (auto expected : c.expected)
        {
            // Colour channels pass through premultiplication and the tint rounds brightness to
            // 8 bits, so they may be a little off; alpha must be kept exactly.
            const auto pixel = tinted.getPixelAt (x, 0);
            EXPECT_TRUE (LookTestSupport::colourNear (pixel, juce::Colour (expected))) << c.name << ", pixel " << x;
            EXPECT_EQ (pixel.getAlpha(), juce::Colour (expected).getAlpha()) << c.name << ", pixel " << x;
            ++x;
        }
    }
}

TEST (TintSprite, InvalidImageGivesInvalidImage)
{
    // A default-constructed juce::Image has no pixel data, so tintSprite has to hand back an
    // invalid image rather than read pixels or create an empty picture.
    EXPECT_FALSE (tintSprite (juce::Image(), juce::Colour (0xffff0000)).isValid());
}

//==============================================================================
// A 12 x 12 image in which every pixel has its own colour, so a shifted or stretched corner
// cannot match by chance.
juce::Image patternImage()
{
    juce::Image image (juce::Image::ARGB, 12, 12, true);

    // Red encodes the column and green the row in steps of 20. The largest value is 20 * 11 + 10 =
    // 230, so the casts to 8 bits lose nothing. Full alpha keeps the channels unchanged by
    // premultiplication, which allows exact comparison later.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt (x, y,
                              juce::Colour (static_cast<juce::uint8> (20 * x + 10),
                                            static_cast<juce::uint8> (20 * y + 10), juce::uint8 { 0x80 },
                                            juce::uint8 { 0xff }));
    return image;
}

TEST (DrawNineSlice, KeepsTheCornersPixelForPixel)
{
    // The same corner size is used in the source and in the destination, so corners are copied at
    // scale 1:1 and must match exactly. It also leaves a middle cell of 12 - 2 * 4 = 4 pixels for
    // stretching.
    constexpr int corner = 4;
    const auto source = patternImage();
    juce::Image dest (juce::Image::ARGB, 40, 30, true);

    {
        // The Graphics object ends with this scope, so drawing is finished before any pixel is
        // read.
        juce::Graphics g (dest);
        drawNineSlice (g, source, dest.getBounds().toFloat(), corner, static_cast<float> (corner));
    }

    struct Corner
    {
        const char* name;
        int sourceX, sourceY, destX, destY;
    };
    // Each row pairs the origin of a source corner with its place in the 40 x 30 destination. The
    // bottom right corner, for example, starts at (8, 8) in the source and must land at (36, 26).
    const Corner corners[] = {
        { "top left", 0, 0, 0, 0 },
        { "top right", 12 - corner, 0, 40 - corner, 0 },
        { "bottom left", 0, 12 - corner, 0, 30 - corner },
        { "bottom right", 12 - corner, 12 - corner, 40 - corner, 30 - corner },
    };

    for (const auto& c : corners)
        for (int y = 0; y < corner; ++y)
            for (int x = 0; x < corner; ++x)
                EXPECT_EQ (dest.getPixelAt (c.destX + x, c.destY + y).getARGB(),
                           source.getPixelAt (c.sourceX + x, c.sourceY + y).getARGB())
                    << c.name << " at " << x << ", " << y;

    // The centre is stretched from the image's middle cell: opaque, with red and green from the
    // middle columns and rows (source pixels 4..7).
    const auto centre = dest.getPixelAt (20, 15);
    // Source columns and rows 4..7 hold values from 20 * 4 + 10 = 90 to 20 * 7 + 10 = 150.
    // Interpolation can give anything between them, hence the ranges for red and green, while blue
    // is 0x80 in every source pixel and stays exact.
    EXPECT_EQ (centre.getAlpha(), 0xff);
    EXPECT_EQ (centre.getBlue(), 0x80);
    EXPECT_GE (centre.getRed(), 90);
    EXPECT_LE (centre.getRed(), 150);
    EXPECT_GE (centre.getGreen(), 90);
    EXPECT_LE (centre.getGreen(), 150);
}

TEST (DrawNineSlice, NarrowAreaShrinksTheCornerToHalfItsWidth)
{
    // Four uniform 4 x 4 quadrants, drawn into 20 x 40 with a destination corner of 14: the
    // corner must shrink to 10 (half the width), which leaves no middle column.
    const Argb topLeft = 0xffff0000, topRight = 0xff00ff00, bottomLeft = 0xff0000ff, bottomRight = 0xffffff00;
    // With a source corner of 4, an 8 x 8 image is used up by its corners, so it has no middle
    // column or row to stretch.
    juce::Image source (juce::Image::ARGB, 8, 8, true);
    {
        juce::Graphics g (source);
        g.setColour (juce::Colour (topLeft));
        g.fillRect (0, 0, 4, 4);
        g.setColour (juce::Colour (topRight));
        g.fillRect (4, 0, 4, 4);
        g.setColour (juce::Colour (bottomLeft));
        g.fillRect (0, 4, 4, 4);
        g.setColour (juce::Colour (bottomRight));
        g.fillRect (4, 4, 4, 4);
    }

    juce::Image dest (juce::Image::ARGB, 20, 40, true);
    {
        juce::Graphics g (dest);
        // Low quality takes the nearest source pixel without blending, so the quadrants keep their
        // pure colours up to the seams and can be compared exactly.
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        // Two corners of 14 would need 28 of the 20 columns. The height of 40 would have room for
        // them, yet the corner shrinks to 10 in both directions and stays square.
        drawNineSlice (g, source, dest.getBounds().toFloat(), 4, 14.0f);
    }

    struct Probe
    {
        int x, y;
        Argb expected;
    };
    // Columns 9 and 10 lie on either side of the vertical seam. Row 9 is the last of the top
    // corners and row 30 the first of the bottom ones, so rows 10..29 are the empty gap that the
    // last probe samples.
    const Probe probes[] = {
        { 0, 0, topLeft },
        { 9, 9, topLeft },
        { 10, 0, topRight },
        { 18, 9, topRight },
        { 0, 30, bottomLeft },
        { 9, 39, bottomLeft },
        { 10, 30, bottomRight },
        { 18, 38, bottomRight },
        // The image has no middle row, so nothing is drawn between the corners. (The outermost
        // column and row are left out: the scaled draw softens the area's far edge.)
        { 5, 20, 0x00000000 },
    };

    for (const auto& p : probes)
        EXPECT_EQ (dest.getPixelAt (p.x, p.y).getARGB(), p.expected) << "at " << p.x << ", " << p.y;
}

//==============================================================================
TEST (SpriteSet, EveryLoadedSpriteHasItsShippedSize)
{
    struct Case
    {
        const char* name;
        // A pointer to member lets one loop reach every listed image through the same SpriteSet
        // object.
        juce::Image SpriteSet::*member;
        int width, height;
    };
    const Case cases[] = {
        { "knob", &SpriteSet::knob, 216, 216 },
        { "knobPhoto", &SpriteSet::knobPhoto, 174, 174 },
        { "needle", &SpriteSet::needle, 256, 256 },
        { "pad", &SpriteSet::pad, 256, 256 },
        { "padSelected", &SpriteSet::padSelected, 256, 256 },
        { "padOriginal", &SpriteSet::padOriginal, 256, 256 },
        { "padSelectedOriginal", &SpriteSet::padSelectedOriginal, 256, 256 },
        { "accentPad", &SpriteSet::accentPad, 256, 256 },
        { "key", &SpriteSet::key, 256, 96 },
        { "keyLit", &SpriteSet::keyLit, 256, 96 },
        { "keyLitOriginal", &SpriteSet::keyLitOriginal, 256, 96 },
        { "accentKey", &SpriteSet::accentKey, 256, 96 },
        { "modulesKey", &SpriteSet::modulesKey, 256, 96 },
        { "bayKey", &SpriteSet::bayKey, 256, 96 },
        { "trigger", &SpriteSet::trigger, 256, 96 },
        { "switchOff", &SpriteSet::switchOff, 54, 34 },
        { "switchOn", &SpriteSet::switchOn, 54, 34 },
        { "faderCapDark", &SpriteSet::faderCapDark, 120, 295 },
        { "faderCapLight", &SpriteSet::faderCapLight, 120, 290 },
        { "faderCapDarkGreen", &SpriteSet::faderCapDarkGreen, 120, 295 },
        { "faderCapLightGreen", &SpriteSet::faderCapLightGreen, 120, 290 },
    };

    const SpriteSet sprites;

    for (const auto& c : cases)
    {
        const auto& image = sprites.*(c.member);
        // Validity is an ASSERT, so a sprite that failed to load is reported by name before its
        // format and size are looked at.
        ASSERT_TRUE (image.isValid()) << c.name;
        EXPECT_EQ (image.getFormat(), juce::Image::ARGB) << c.name;
        EXPECT_EQ (image.getWidth(), c.width) << c.name;
        EXPECT_EQ (image.getHeight(), c.height) << c.name;
    }

    // The loading table names the same sizes.
    for (const auto& entry : SpriteSet::loadedSprites())
    {
        // The literals above pin the sizes independently; this pass ties the set's own table to
        // the images, so an entry pointing at the wrong member or size shows up under its resource
        // name.
        const auto& image = sprites.*(entry.member);
        EXPECT_EQ (image.getWidth(), entry.width) << entry.resourceName;
        EXPECT_EQ (image.getHeight(), entry.height) << entry.resourceName;
    }
}

TEST (SpriteSet, StartTintsAndSkinRoundTrip)
{
    SpriteSet sprites;

    // The start accent is 0xfffc3c01, while the last applyColours call passes 0xfffd3d01. That is
    // why accentPad is compared with its own tint at the end and not with a newly loaded set.
    EXPECT_TRUE (samePixels (sprites.accentKey, tintSprite (sprites.key, juce::Colour (0xfffc3c01))));
    EXPECT_TRUE (samePixels (sprites.accentPad, tintSprite (sprites.padOriginal, juce::Colour (0xfffc3c01))));
    EXPECT_TRUE (samePixels (sprites.modulesKey, tintSprite (sprites.key, juce::Colour (0xff929390))));
    EXPECT_TRUE (samePixels (sprites.bayKey, tintSprite (sprites.key, juce::Colour (0xff3d3d3d))));

    const SkinColours skin { juce::Colour (0xff20c0a0), juce::Colour (0xff506070), juce::Colour (0xff203040),
                             juce::Colour (0xff4080ff), juce::Colour (0xffa0a040) };
    const juce::Colour accent (0xff20c0a0);
    // The accent is a separate argument because it is needed even when the skin pointer is null,
    // as in the second call. Here it has the same value as skin.accent.
    sprites.applyColours (&skin, accent);

    // Tints start from the untouched originals, never from the current pad, so applying one skin
    // after another does not pile up colour changes.
    EXPECT_TRUE (samePixels (sprites.pad, tintSprite (sprites.padOriginal, skin.pads)));
    EXPECT_TRUE (samePixels (sprites.padSelected, tintSprite (sprites.padSelectedOriginal, skin.pads)));
    // The lit key uses a muted accent: darker (0.35f) divides each channel by 1.35, so green goes
    // from 192 to 142, and the saturation is then multiplied by 0.7.
    EXPECT_TRUE (samePixels (sprites.keyLit,
                             tintSprite (sprites.key, skin.accent.darker (0.35f).withMultipliedSaturation (0.7f))));
    EXPECT_TRUE (samePixels (sprites.modulesKey, tintSprite (sprites.key, skin.modules)));
    EXPECT_TRUE (samePixels (sprites.bayKey, tintSprite (sprites.key, skin.bay)));
    EXPECT_TRUE (samePixels (sprites.accentKey, tintSprite (sprites.key, accent)));
    // Guards the comparisons above: they would also hold if tinting changed nothing at all.
    EXPECT_FALSE (samePixels (sprites.pad, sprites.padOriginal));

    // A second set that never saw a skin is the reference for the state after removal.
    const SpriteSet loaded;
    sprites.applyColours (nullptr, juce::Colour (0xfffd3d01));

    EXPECT_TRUE (samePixels (sprites.pad, loaded.pad));
    EXPECT_TRUE (samePixels (sprites.padSelected, loaded.padSelected));
    EXPECT_TRUE (samePixels (sprites.keyLit, loaded.keyLit));
    EXPECT_TRUE (samePixels (sprites.padOriginal, loaded.padOriginal));
    // Without a skin these two return to their start tints, while the accent sprites follow the
    // accent argument.
    EXPECT_TRUE (samePixels (sprites.modulesKey, tintSprite (sprites.key, juce::Colour (0xff929390))));
    EXPECT_TRUE (samePixels (sprites.bayKey, tintSprite (sprites.key, juce::Colour (0xff3d3d3d))));
    EXPECT_TRUE (samePixels (sprites.accentPad, tintSprite (sprites.padOriginal, juce::Colour (0xfffd3d01))));
}
} // namespace
