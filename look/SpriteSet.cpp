/*
 * Turns embedded image bytes into ready-to-draw sprites and recolours them in two passes, first
 * measuring an image's mean lightness and then shifting each pixel towards the wanted brightness.
 * The constructor walks a table of resource names and member pointers, saves the loaded pads and
 * lit key, then makes the first tints. Later colour changes start again from those saved images or
 * from the plain key, so tints do not pile up. The nine-slice drawing keeps no state and works on
 * whatever image it is given.
 */
#include "look/SpriteSet.h"

#include "engine/Resources.h"

#include <algorithm>

namespace
{
constexpr int minOpaqueAlpha = 128;           ///< pixels below this alpha do not set the mean lightness
constexpr double lightnessWhenNoOpaque = 0.5; ///< mean lightness of an image with no such pixel
constexpr float maxChannel = 255.0f;          ///< full scale of an 8-bit channel
constexpr float middleCellOverlap = 1.5f;     ///< px each middle cell reaches into its neighbours
constexpr float litKeyDarkening = 0.35f;      ///< how much darker than the skin accent a lit key is
constexpr float litKeySaturationScale = 0.7f; ///< lit key saturation relative to the skin accent

// Lightness in 0..1: the mean of the largest and smallest channel.
float lightnessOf (juce::Colour c) noexcept
{
    const auto r = c.getRed(), gr = c.getGreen(), b = c.getBlue();
    const auto hi = std::max ({ r, gr, b });
    const auto lo = std::min ({ r, gr, b });
    // This is not HSV brightness: pure red gives (255 + 0) / 2 / 255 = 0.5, though its brightness
    // is 1.
    return (static_cast<float> (hi) + static_cast<float> (lo)) / 2.0f / maxChannel;
}

juce::Image loadSprite (const char* resourceName)
{
    int size = 0;
    const auto* data = Resources::getNamed (resourceName, size);

    if (data == nullptr || size <= 0)
        return {};

    // The cache may hand the same pixels to other callers, so treat the result as read-only.
    auto image = juce::ImageCache::getFromMemory (data, size);

    // The tint reads and writes alpha, so every sprite is held as ARGB whatever its file held.
    if (image.isValid() && image.getFormat() != juce::Image::ARGB)
        image = image.convertedToFormat (juce::Image::ARGB);

    return image;
}
} // namespace

namespace SpriteDrawing
{
juce::Image tintSprite (const juce::Image& image, juce::Colour colour)
{
    // The constructor relies on this: when the key resource is missing, the tinted keys just come
    // out invalid too.
    if (! image.isValid())
        return {};

    const auto hue = colour.getHue();
    const auto saturation = colour.getSaturation();
    const auto brightness = colour.getBrightness();
    const auto width = image.getWidth();
    const auto height = image.getHeight();

    // getPixelColour returns unpremultiplied colours, so lightness is not darkened by alpha.
    const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);

    double lightnessSum = 0.0;
    int opaqueCount = 0;

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto pixel = source.getPixelColour (x, y);

            // Faint pixels, such as soft edges, are left out of the mean but are still tinted in
            // the second pass.
            if (pixel.getAlpha() >= minOpaqueAlpha)
            {
                lightnessSum += static_cast<double> (lightnessOf (pixel));
                ++opaqueCount;
            }
        }
    }

    // The fallback avoids dividing by zero for an image that is transparent or faint throughout.
    const auto meanLightness =
        opaqueCount > 0 ? lightnessSum / static_cast<double> (opaqueCount) : lightnessWhenNoOpaque;
    const auto shift = brightness - static_cast<float> (meanLightness);

    juce::Image result (juce::Image::ARGB, width, height, true);
    const juce::Image::BitmapData dest (result, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto pixel = source.getPixelColour (x, y);
            // With a mean of 0.3 and a colour brightness of 0.6 the shift is 0.3: a pixel at 0.5
            // becomes 0.8, while one at 0.8 is clamped to 1, so strong shifts flatten highlights
            // or shadows.
            const auto value = juce::jlimit (0.0f, 1.0f, lightnessOf (pixel) + shift);
            dest.setPixelColour (x, y, juce::Colour::fromHSV (hue, saturation, value, pixel.getFloatAlpha()));
        }
    }

    return result;
}

void drawNineSlice (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, int sourceCorner,
                    float destCorner)
{
    if (! image.isValid() || image.getWidth() <= 0 || image.getHeight() <= 0)
        return;

    const auto imageWidth = image.getWidth();
    const auto imageHeight = image.getHeight();
    // Halving keeps opposite corners from crossing: an area 20 wide and 100 high with destCorner
    // 16 gets d = 10, which leaves the middle column no width.
    const auto d = std::min ({ destCorner, area.getWidth() / 2.0f, area.getHeight() / 2.0f });
    const auto s = std::min ({ sourceCorner, imageWidth / 2, imageHeight / 2 });

    // Four boundaries per axis make three cells; cell i runs from entry i to entry i + 1, in the
    // source arrays as well.
    const float destX[] = { area.getX(), area.getX() + d, area.getRight() - d, area.getRight() };
    const float destY[] = { area.getY(), area.getY() + d, area.getBottom() - d, area.getBottom() };
    const int sourceX[] = { 0, s, imageWidth - s, imageWidth };
    const int sourceY[] = { 0, s, imageHeight - s, imageHeight };

    // Images are drawn with the opacity of the current fill, so a translucent colour set earlier
    // would fade the sprite. The setting stays on g after the call.
    g.setOpacity (1.0f);

    const auto drawCell = [&] (int column, int row)
    {
        const auto sourceCell = juce::Rectangle<int>::leftTopRightBottom (sourceX[column], sourceY[row],
                                                                          sourceX[column + 1], sourceY[row + 1]);
        auto destCell =
            juce::Rectangle<float>::leftTopRightBottom (destX[column], destY[row], destX[column + 1], destY[row + 1]);

        // This test has to precede the overlap, which would turn an empty middle column into a
        // strip 3 px wide.
        if (destCell.getWidth() <= 0.0f || destCell.getHeight() <= 0.0f || sourceCell.isEmpty())
            return;

        // Neighbouring stretched cells overlap a little so no seam shows between them.
        if (column == 1)
            destCell = destCell.expanded (middleCellOverlap, 0.0f);
        if (row == 1)
            destCell = destCell.expanded (0.0f, middleCellOverlap);

        // The clipped image refers to the original pixels instead of copying them, and drawImage
        // stretches it to fill destCell without keeping its proportions.
        g.drawImage (image.getClippedImage (sourceCell), destCell);
    };

    // Centre and edges first, corners last: the corners stay exactly as drawn.
    const int stretchedCells[][2] = { { 1, 1 }, { 1, 0 }, { 1, 2 }, { 0, 1 }, { 2, 1 } };
    const int cornerCells[][2] = { { 0, 0 }, { 2, 0 }, { 0, 2 }, { 2, 2 } };

    for (const auto& cell : stretchedCells)
        drawCell (cell[0], cell[1]);
    for (const auto& cell : cornerCells)
        drawCell (cell[0], cell[1]);
}
} // namespace SpriteDrawing

//==============================================================================
const std::vector<SpriteSet::LoadedSprite>& SpriteSet::loadedSprites()
{
    // Built on the first call and kept for the life of the process. The constructor uses the name
    // and the member pointer, so a new sprite needs a row here and a member to fill.
    static const std::vector<LoadedSprite> table {
        { "spr_knob_dark_png", 216, 216, &SpriteSet::knob },
        { "spr_knob_dark_photo_png", 174, 174, &SpriteSet::knobPhoto },
        { "spr_knob_needle_light_png", 256, 256, &SpriteSet::needle },
        { "spr_pad_dark_png", 256, 256, &SpriteSet::pad },
        { "spr_pad_sel_dark_png", 256, 256, &SpriteSet::padSelected },
        { "spr_key_dark_png", 256, 96, &SpriteSet::key },
        { "spr_key_on_dark_png", 256, 96, &SpriteSet::keyLit },
        { "spr_trigger_dark_png", 256, 96, &SpriteSet::trigger },
        { "spr_switch_off_dark_png", 54, 34, &SpriteSet::switchOff },
        { "spr_switch_on_dark_png", 54, 34, &SpriteSet::switchOn },
        { "spr_fader_cap_dark_png", 120, 295, &SpriteSet::faderCapDark },
        { "spr_fader_cap_light_png", 120, 290, &SpriteSet::faderCapLight },
        { "spr_fader_cap_dark_green_png", 120, 295, &SpriteSet::faderCapDarkGreen },
        { "spr_fader_cap_light_green_png", 120, 290, &SpriteSet::faderCapLightGreen },
    };
    return table;
}

SpriteSet::SpriteSet()
{
    // This loop must run first, since the saved copies and the tints below read the members it
    // fills.
    for (const auto& sprite : loadedSprites())
        this->*(sprite.member) = loadSprite (sprite.resourceName);

    // Images are shared, never written in place: the originals stay as loaded because the
    // tinted images replace pad, padSelected and keyLit rather than changing their pixels.
    padOriginal = pad;
    padSelectedOriginal = padSelected;
    keyLitOriginal = keyLit;

    modulesKey = SpriteDrawing::tintSprite (key, juce::Colour (factoryModulesArgb));
    bayKey = SpriteDrawing::tintSprite (key, juce::Colour (factoryBayArgb));
    // Needs padOriginal to be set already, because the accent pad is tinted from it.
    applyAccent (juce::Colour (startAccentArgb));
}

void SpriteSet::applyColours (const SkinColours* skin, juce::Colour accent)
{
    using SpriteDrawing::tintSprite;

    if (skin != nullptr)
    {
        pad = tintSprite (padOriginal, skin->pads);
        padSelected = tintSprite (padSelectedOriginal, skin->pads);
        // Made from the plain key, not the loaded lit one. darker divides each channel by 1.35, so
        // a brightness of 1 drops to about 0.74 with the hue unchanged; a saturation of 1 then
        // becomes 0.7.
        keyLit =
            tintSprite (key, skin->accent.darker (litKeyDarkening).withMultipliedSaturation (litKeySaturationScale));
        modulesKey = tintSprite (key, skin->modules);
        bayKey = tintSprite (key, skin->bay);
    }
    else
    {
        // These assignments share the saved pixels, so going back to the factory look costs no
        // tinting for them.
        pad = padOriginal;
        padSelected = padSelectedOriginal;
        keyLit = keyLitOriginal;
        modulesKey = tintSprite (key, juce::Colour (factoryModulesArgb));
        bayKey = tintSprite (key, juce::Colour (factoryBayArgb));
    }

    // Runs with or without a skin, and uses the accent passed in, which may differ from
    // skin->accent.
    applyAccent (accent);
}

void SpriteSet::applyAccent (juce::Colour accent)
{
    accentKey = SpriteDrawing::tintSprite (key, accent);
    // Starts from padOriginal because pad may already carry a skin's tint, whose shifted and
    // clamped lightness would alter the result.
    accentPad = SpriteDrawing::tintSprite (padOriginal, accent);
}
