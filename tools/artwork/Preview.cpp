/*
 * Paints contact sheets that show the artwork tinted, nine-sliced and scaled. paintPreview reads
 * the sprite PNGs back from a folder into a Sprites set, recolours some with tint and lays them
 * out in fixed rows through the small draw helpers, so the PNGs have to be on disk before it is
 * called. paintSkinPreview needs only the encoded JPEG, which it blends over a mock-up of the
 * window. The helpers keep no state of their own, but they leave their last colour and opacity in
 * the Graphics they are given, so each sets what it needs before it draws.
 */
#include "Preview.h"

#include "Backdrops.h"

#include <cmath>

namespace artwork
{
namespace
{
// Colours the product draws the sprites with and on.
const juce::Colour kFactoryAccent (0xfffd3d01);
const juce::Colour kFluoAccent (0xff00ff88);
// kChassis, kBay and kSkinBay are fill colours and also targets for tint, so changing one moves
// the field and the keys tinted to match it together.
const juce::Colour kChassis (0xff929390);
const juce::Colour kChassisDark (0xff000000);
const juce::Colour kBay (0xff3d3d3d);
const juce::Colour kSkinPads (0xff46474b);
const juce::Colour kSkinBay (0xff595454);
const juce::Colour kTextGrey (0xff9d9e9b);
const juce::Colour kOnThumb (0xff717274);

// Rotary sweep of the product's knobs: 7 to 5 o'clock, in radians clockwise from 12 o'clock.
constexpr float kStartAngle = 1.25f * juce::MathConstants<float>::pi;
// The end lies above a full turn so that the angle grows steadily with the position: 0.5 gives 2
// pi, straight up, with no wrap in between.
constexpr float kEndAngle = 2.75f * juce::MathConstants<float>::pi;

// The result is not checked here: paintPreview relies on each named file being present and
// readable.
juce::Image load (const juce::File& folder, const char* name)
{
    return juce::ImageFileFormat::loadFrom (folder.getChildFile (name));
}

/** The look's tint: hue and saturation from the colour, brightness from each pixel's lightness
    moved so that the mean lightness of the opaque pixels lands on the colour's brightness. */
juce::Image tint (const juce::Image& source, juce::Colour colour)
{
    // Works in two passes, the first for the mean lightness and the second for the new pixels. The
    // source is only read, so one sprite can be tinted to several colours.
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    // Halfway between the strongest and the weakest channel, scaled to 0..1. For 0xff3d3d3d that
    // is 61 / 255, about 0.24.
    auto lightness = [] (juce::Colour c)
    {
        const auto high = juce::jmax (c.getRed(), c.getGreen(), c.getBlue());
        const auto low = juce::jmin (c.getRed(), c.getGreen(), c.getBlue());
        return ((double) high + (double) low) / 2.0 / 255.0;
    };

    // Pixels under half opacity are left out of the mean, so that soft shadows and empty margins
    // do not pull it away from the lightness of the body.
    double sum = 0.0;
    int count = 0;

    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            if (const auto c = in.getPixelColour (x, y); c.getAlpha() >= 128)
            {
                sum += lightness (c);
                ++count;
            }

    // The fallback avoids a division by zero when no pixel is opaque enough to count.
    const auto mean = count > 0 ? sum / count : 0.5;
    juce::Image result (juce::Image::ARGB, source.getWidth(), source.getHeight(), true, juce::SoftwareImageType());
    juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
        {
            const auto c = in.getPixelColour (x, y);
            // Shading survives as the distance from the mean. With a mean of 0.25 and kBay
            // (brightness 0.24), a pixel of lightness 0.30 becomes 0.29. A very bright target such
            // as kFactoryAccent (0.99) pushes highlights over 1, where the limit flattens them.
            const auto v = juce::jlimit (0.0, 1.0, lightness (c) - mean + colour.getBrightness());
            // Alpha is taken over unchanged, so the tinted sprite keeps its outline and soft edges
            // and can be drawn in the same place as the source.
            out.setPixelColour (
                x, y, juce::Colour::fromHSV (colour.getHue(), colour.getSaturation(), (float) v, c.getFloatAlpha()));
        }

    return result;
}

/** The look's nine-slice drawing: corners kept at destCorner, edges and middle stretched. */
void drawNineSlice (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, int sourceCorner,
                    float destCorner)
{
    // Corners may take at most half of each side, or they would cross over. A key of 96 x 18
    // arrives here as 104 x 26, so a destCorner of 14 shrinks to 13.
    const auto d = juce::jmin (destCorner, area.getWidth() * 0.5f, area.getHeight() * 0.5f);
    const auto s = juce::jmin (sourceCorner, image.getWidth() / 2, image.getHeight() / 2);
    // Four cut positions on each axis bound three columns and three rows. The target cuts and the
    // source cuts share their indices, so cell (column, row) is always filled from the matching
    // part of the image.
    const float dx[] = { area.getX(), area.getX() + d, area.getRight() - d, area.getRight() };
    const float dy[] = { area.getY(), area.getY() + d, area.getBottom() - d, area.getBottom() };
    const int sx[] = { 0, s, image.getWidth() - s, image.getWidth() };
    const int sy[] = { 0, s, image.getHeight() - s, image.getHeight() };
    constexpr float kOverlap = 1.5f;
    // Images are drawn with the opacity of the current fill, so a translucent colour left by an
    // earlier call would fade the sprite.
    g.setOpacity (1.0f);

    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            juce::Rectangle<float> cell (dx[column], dy[row], dx[column + 1] - dx[column], dy[row + 1] - dy[row]);

            // When the corners use up the whole height or width, the middle cells are empty. This
            // has to be tested before the overlap is added, which would give them a size again.
            if (cell.getWidth() <= 0.0f || cell.getHeight() <= 0.0f)
                continue;

            // Only the stretched cells grow, each along the axis on which it is stretched. They
            // reach 1.5 units under or over their neighbours, which hides the hairline gaps that
            // antialiased edges leave at fractional positions.
            if (column == 1)
                cell = cell.expanded (kOverlap, 0.0f);
            if (row == 1)
                cell = cell.expanded (0.0f, kOverlap);

            // Cutting out the part first lets drawImage stretch it alone to the cell, with a
            // different factor for each axis.
            const auto part =
                image.getClippedImage ({ sx[column], sy[row], sx[column + 1] - sx[column], sy[row + 1] - sy[row] });
            g.drawImage (part, cell, juce::RectanglePlacement::stretchToFit);
        }
}

// The twenty sprites of one sheet, read from disk when the set is built. The draw helpers borrow
// them by reference, and paintPreview also takes pointers to them, so the set has to outlive the
// drawing.
struct Sprites
{
    explicit Sprites (const juce::File& folder)
        : knob (load (folder, "spr_knob_dark.png"))
        , knobPhoto (load (folder, "spr_knob_dark_photo.png"))
        , needle (load (folder, "spr_knob_needle_light.png"))
        , needleDark (load (folder, "spr_knob_needle_dark.png"))
        , steppedDark (load (folder, "spr_knob_stepped_dark.png"))
        , steppedFluo (load (folder, "spr_knob_stepped_fluo.png"))
        , steppedLight (load (folder, "spr_knob_stepped_light.png"))
        , capDark (load (folder, "spr_fader_cap_dark.png"))
        , capLight (load (folder, "spr_fader_cap_light.png"))
        , capDarkGreen (load (folder, "spr_fader_cap_dark_green.png"))
        , capLightGreen (load (folder, "spr_fader_cap_light_green.png"))
        , pad (load (folder, "spr_pad_dark.png"))
        , padSelected (load (folder, "spr_pad_sel_dark.png"))
        , key (load (folder, "spr_key_dark.png"))
        , keyLit (load (folder, "spr_key_on_dark.png"))
        , keyHot (load (folder, "spr_key_hot_dark.png"))
        , trigger (load (folder, "spr_trigger_dark.png"))
        , switchOff (load (folder, "spr_switch_off_dark.png"))
        , switchOn (load (folder, "spr_switch_on_dark.png"))
        , thumb (load (folder, "spr_thumb_dark.png"))
    {
    }

    juce::Image knob, knobPhoto, needle, needleDark, steppedDark, steppedFluo, steppedLight;
    juce::Image capDark, capLight, capDarkGreen, capLightGreen, pad, padSelected, key, keyLit, keyHot, trigger;
    juce::Image switchOff, switchOn, thumb;
};

// Point at a distance from the centre, for an angle measured clockwise from 12 o'clock. Hence sine
// for x and minus cosine for y, which grows downwards: 2.5 pi gives (1, 0), 3 o'clock.
juce::Point<float> along (juce::Point<float> centre, float angle, float radius)
{
    return { centre.x + std::sin (angle) * radius, centre.y - std::cos (angle) * radius };
}

/** A knob with the photographic body and the look's value dot. */
void drawBodyKnob (juce::Graphics& g, const juce::Image& body, juce::Rectangle<float> bounds, float pos,
                   juce::Colour accent)
{
    // All sizes derive from the shorter side, so the knob stays round in any bounds. For 82 x 82
    // the diameter is 75.4 and the body image is drawn about 70 wide.
    const auto diameter = 0.92f * juce::jmin (bounds.getWidth(), bounds.getHeight());
    const auto r = diameter * 0.5f;
    const auto centre = bounds.getCentre();
    const auto angle = kStartAngle + pos * (kEndAngle - kStartAngle);
    const auto side = 0.79f * diameter / 0.8518519f;
    g.setOpacity (1.0f);
    g.drawImage (body, juce::Rectangle<float> (side, side).withCentre (centre), juce::RectanglePlacement::stretchToFit);

    // The dot scales with the knob: at 82 x 82 its radius is about 2.6 and it sits about 19 from
    // the centre. Its shadow is slightly larger, lies 0.6 lower and is drawn first, so that only a
    // dark rim shows.
    const auto q = 0.127f * r;
    const auto dot = along (centre, angle, 0.51f * r);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillEllipse (dot.x - 0.62f * q, dot.y + 0.6f - 0.62f * q, 1.24f * q, 1.24f * q);
    g.setColour (accent);
    g.fillEllipse (dot.x - 0.55f * q, dot.y - 0.55f * q, 1.1f * q, 1.1f * q);
}

// Strokes a radial line between two distances from the centre. The same path is drawn twice, first
// in black moved down by shadowDrop, then in the accent on top. The drop is always straight down,
// whatever the angle, so the light seems to come from above at every position. The round caps add
// half the thickness at both ends.
void drawPointer (juce::Graphics& g, juce::Point<float> centre, float angle, float from, float to, float thickness,
                  float shadowDrop, juce::Colour accent)
{
    juce::Path line;
    line.startNewSubPath (along (centre, angle, from));
    line.lineTo (along (centre, angle, to));
    const juce::PathStrokeType stroke (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.strokePath (line, stroke, juce::AffineTransform::translation (0.0f, shadowDrop));
    g.setColour (accent);
    g.strokePath (line, stroke);
}

/** A macro knob: the needle image as a flat body with the look's needle. */
void drawFlatKnob (juce::Graphics& g, const juce::Image& needle, juce::Rectangle<float> bounds, float pos,
                   juce::Colour accent)
{
    const auto diameter = 0.92f * juce::jmin (bounds.getWidth(), bounds.getHeight());
    const auto r = diameter * 0.5f;
    const auto centre = bounds.getCentre();
    const auto angle = kStartAngle + pos * (kEndAngle - kStartAngle);
    // The needle length is tied to the body size e, not to r. At 82 x 82 e is about 58, so the
    // line runs from 6 to 21 from the centre and ends well inside the body's half width of 29.
    const auto e = 0.97f * 0.79f * diameter;
    g.setOpacity (1.0f);
    g.drawImage (needle, juce::Rectangle<float> (e, e).withCentre (centre), juce::RectanglePlacement::stretchToFit);
    drawPointer (g, centre, angle, 0.16f * r, 0.36f * e, 0.1f * r, 0.03f * r, accent);
}

/** A module knob: shadow disc, the needle image and the look's needle. */
void drawModuleKnob (juce::Graphics& g, const juce::Image& needle, juce::Rectangle<float> bounds, float pos,
                     juce::Colour accent)
{
    const auto diameter = 0.92f * juce::jmin (bounds.getWidth(), bounds.getHeight());
    const auto r = diameter * 0.5f;
    const auto centre = bounds.getCentre();
    const auto angle = kStartAngle + pos * (kEndAngle - kStartAngle);
    // The shadow is as wide as the full diameter and moved right and down, while the body covers
    // only 93 % of it. For 52 x 52 the shadow is 47.8 wide and the body 44.5, which leaves a soft
    // rim mostly at the lower right.
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.fillEllipse (centre.x - r + 0.02f * diameter, centre.y - r + 0.05f * diameter, diameter, diameter);
    const auto side = 0.93f * diameter;
    g.setOpacity (1.0f);
    g.drawImage (needle, juce::Rectangle<float> (side, side).withCentre (centre),
                 juce::RectanglePlacement::stretchToFit);
    drawPointer (g, centre, angle, 0.16f * r, 0.72f * r, 0.1f * r, 0.03f * r, accent);
}

void drawFader (juce::Graphics& g, const juce::Image& cap, juce::Rectangle<float> bounds, float pos,
                juce::Colour accent)
{
    // pos is 0..1 from left to right. The cap is centred on x, so at either end half of it hangs
    // over the track and the caller has to leave room beside the bounds. The track is 8 high and
    // the cap 34 high, whatever the height of the bounds.
    const auto cy = bounds.getCentreY();
    const auto x = bounds.getX() + pos * bounds.getWidth();
    const juce::Rectangle<float> track (bounds.getX(), cy - 4.0f, bounds.getWidth(), 8.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff0f1116), track.getY(),
                                                       juce::Colour (0xff171a20), track.getBottom()));
    g.fillRoundedRectangle (track, 4.0f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawRoundedRectangle (track, 4.0f, 1.0f);
    g.setGradientFill (juce::ColourGradient::horizontal (accent, bounds.getX(), accent, x));
    // Covers the track from its left end to the middle of the cap. The cap is drawn later and
    // hides the rounded right end of the fill.
    g.fillRoundedRectangle (track.withRight (x), 4.0f);

    // Width that keeps the proportions of the cap image at a height of 34: an image twice as tall
    // as it is wide gives 17.
    const auto u = (float) cap.getWidth() * 34.0f / (float) cap.getHeight();
    const juce::Rectangle<float> capArea (x - u * 0.5f, cy - 17.0f, u, 34.0f);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle (capArea.translated (0.0f, 2.0f), 3.0f);
    g.setOpacity (1.0f);
    g.drawImage (cap, capArea, juce::RectanglePlacement::centred);
}

// Draws a key of any size from one sprite. The corner radius applies to the overlay alone; the
// shape of the key itself comes from the sprite. The default overlay is transparent and is
// skipped.
void drawKey (juce::Graphics& g, const juce::Image& sprite, juce::Rectangle<float> bounds, const juce::String& text,
              juce::Colour textColour, float corner = 2.0f, juce::Colour overlay = {})
{
    // The sprite is drawn 4 units beyond the bounds on each side, so bounds describe the key
    // without that margin. Its 28 pixel source corners become 14 units, half size at scale 1 and
    // pixel for pixel at scale 2.
    drawNineSlice (g, sprite, bounds.expanded (4.0f), 28, 14.0f);

    if (! overlay.isTransparent())
    {
        g.setColour (overlay);
        g.fillRoundedRectangle (bounds.reduced (0.5f), corner);
    }

    g.setColour (textColour);
    // The text follows the key height within limits: a height of 20 would give 8.8 and is raised
    // to 10.5, 26 gives 11.4, and 30 would give 13.2 and is cut to 13.
    g.setFont (juce::Font (juce::jlimit (10.5f, 13.0f, 0.44f * bounds.getHeight()), juce::Font::bold));
    g.drawFittedText (text, bounds.toNearestInt(), juce::Justification::centred, 1);
}

// x is the left edge and cy the vertical middle; the sprite reaches 3 units further left. Off is
// the sprite alone, so the accent matters only when the switch is on.
void drawSwitch (juce::Graphics& g, const Sprites& sprites, float x, float cy, bool on, juce::Colour accent)
{
    g.setOpacity (1.0f);
    g.drawImage (on ? sprites.switchOn : sprites.switchOff, { x - 3.0f, cy - 8.5f, 27.0f, 17.0f },
                 juce::RectanglePlacement::stretchToFit);

    if (on)
    {
        g.setColour (accent);
        g.fillRoundedRectangle ({ x + 2.0f, cy - 3.0f, 6.7562f, 6.0f }, 1.5f);
        g.setColour (kOnThumb);
        g.fillRoundedRectangle ({ x + 10.7562f, cy - 3.9281f, 9.7314f, 7.8562f }, 2.0f);
    }
}

// Layers a pad from its face, an optional lit image and two lines of text. A null lit means unlit.
// The lit image goes over the face in the same rectangle, so the face shows only where the lit one
// is transparent.
void drawPad (juce::Graphics& g, const juce::Image& face, const juce::Image* lit, juce::Rectangle<int> bounds,
              const juce::String& name)
{
    // Bounds of 120 become 118 and then 126, the size at which the sprite is drawn, 3 units beyond
    // the bounds on each side.
    const auto f = bounds.toFloat().reduced (1.0f);
    const auto s = f.expanded (4.0f);
    g.setOpacity (1.0f);
    g.drawImage (face, s, juce::RectanglePlacement::stretchToFit);

    if (lit != nullptr)
        g.drawImage (*lit, s, juce::RectanglePlacement::stretchToFit);

    g.setColour (kTextGrey);
    g.setFont (juce::Font (18.0f, juce::Font::bold));
    // The name sits at the bottom of its box and the second line at the top of the next one. Both
    // boxes meet at y + 54, which keeps the two lines together although their fonts differ.
    g.drawText (name, bounds.getX() + 16, bounds.getY() + 30, bounds.getWidth() - 30, 24,
                juce::Justification::bottomLeft);
    g.setFont (juce::Font (11.5f));
    g.drawText ("1/16 x4", bounds.getX() + 16, bounds.getY() + 54, bounds.getWidth() - 30, 16,
                juce::Justification::topLeft);
}

void drawCaption (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, juce::Colour colour)
{
    g.setColour (colour);
    g.setFont (juce::Font (11.0f));
    g.drawText (text, area, juce::Justification::centredTop);
}
} // namespace

// Draws everything in units of a 1040 x 760 sheet and lets the transform enlarge it, so a scale of
// 2 gives 2080 x 1520 pixels with the same layout and more detail from the sprites. The areas are
// painted from back to front: a field of colour first, then the sprites on it.
juce::Image paintPreview (const juce::File& imagesFolder, float scale)
{
    constexpr int kWidth = 1040, kHeight = 760;
    const Sprites sprites (imagesFolder);
    juce::Image sheet (juce::Image::RGB, juce::roundToInt (kWidth * scale), juce::roundToInt (kHeight * scale), true,
                       juce::SoftwareImageType());
    juce::Graphics g (sheet);
    g.addTransform (juce::AffineTransform::scale (scale));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // Each tint visits all pixels of its sprite twice, so the recoloured images are made once here
    // and reused. All of them start from the untinted sprites, never from another tint.
    const auto accentKey = tint (sprites.key, kFactoryAccent);
    const auto accentPad = tint (sprites.pad, kFactoryAccent);
    const auto bayKey = tint (sprites.key, kBay);
    const auto modulesKey = tint (sprites.key, kChassis);
    const auto skinPad = tint (sprites.pad, kSkinPads);
    const auto skinPadSelected = tint (sprites.padSelected, kSkinPads);
    const auto skinKeyLit = tint (sprites.key, kFluoAccent.darker (0.35f).withMultipliedSaturation (0.7f));
    const auto fluoKey = tint (sprites.key, kFluoAccent);
    const auto fluoPad = tint (sprites.pad, kFluoAccent);
    const auto skinModulesKey = tint (sprites.key, juce::Colour (0xff979795));
    const auto skinBayKey = tint (sprites.key, kSkinBay);

    // light chassis: knobs and switches of the light view
    g.fillAll (kChassis);
    {
        // x walks to the right through the row, and each group starts where the last one ended.
        // The captions use fixed positions instead: three knobs of 90 lead from 20 to 290, where
        // the next caption begins. Adding or resizing an item means moving the captions too.
        float x = 20.0f;

        for (const auto pos : { 0.0f, 0.5f, 1.0f })
        {
            drawBodyKnob (g, sprites.knob, { x, 20.0f, 82.0f, 82.0f }, pos, kFactoryAccent);
            x += 90.0f;
        }

        drawCaption (g, { 20.0f, 105.0f, 260.0f, 14.0f }, "knob (light view)", kBay);

        // Goes over pointers, so the images are used in place and not copied into the list.
        for (const auto& stepped : { &sprites.steppedDark, &sprites.steppedFluo, &sprites.steppedLight })
        {
            g.setOpacity (1.0f);
            g.drawImage (*stepped, { x, 26.0f, 70.0f, 70.0f }, juce::RectanglePlacement::stretchToFit);
            x += 76.0f;
        }

        drawCaption (g, { 290.0f, 105.0f, 220.0f, 14.0f }, "stepped (unused)", kBay);

        for (const auto& [pos, on] : { std::pair { 0.0f, false }, std::pair { 1.0f, true } })
        {
            // The upper switch uses the factory accent and the lower one the fluo accent. In the
            // first round both are off and look the same.
            drawSwitch (g, sprites, x + 4.0f, 44.0f, on, kFactoryAccent);
            drawSwitch (g, sprites, x + 4.0f, 74.0f, on, kFluoAccent);
            x += 40.0f;
            juce::ignoreUnused (pos);
        }

        g.setOpacity (1.0f);

        g.drawImage (sprites.thumb, { x, 40.0f, 12.0f, 18.0f }, juce::RectanglePlacement::stretchToFit);
        x += 24.0f;

        drawKey (g, bayKey, { x, 20.0f, 76.0f, 30.0f }, "SKIN", kTextGrey);
        drawKey (g, bayKey, { x + 84.0f, 20.0f, 26.0f, 30.0f }, "<", kTextGrey);
        drawKey (g, skinBayKey, { x, 62.0f, 76.0f, 30.0f }, "SKIN", kTextGrey);
        drawKey (g, accentKey, { x + 84.0f, 62.0f, 66.0f, 30.0f }, "BROWSE", juce::Colour (0xff12151b));
        drawCaption (g, { x, 105.0f, 160.0f, 14.0f }, "header keys", kBay);
        x += 170.0f;

        drawFader (g, sprites.capLight, { x, 40.0f, 200.0f, 34.0f }, 0.6f, kFactoryAccent);
        drawFader (g, sprites.capLightGreen, { x, 80.0f, 200.0f, 34.0f }, 0.35f, kFluoAccent);
    }

    // a bay of the light view: macro and module knobs, pads, keys, trigger
    g.setColour (kBay);
    // Opaque, and drawn before anything that stands on it. It spans y from 130 to 510, so the rows
    // below have to stay inside that range.
    g.fillRoundedRectangle ({ 10.0f, 130.0f, 1020.0f, 380.0f }, 4.0f);
    {
        float x = 24.0f;

        for (const auto pos : { 0.0f, 0.5f, 1.0f })
        {
            drawFlatKnob (g, sprites.needle, { x, 140.0f, 82.0f, 82.0f }, pos, kFactoryAccent);
            x += 90.0f;
        }

        drawFlatKnob (g, sprites.needle, { x, 140.0f, 82.0f, 82.0f }, 0.7f, kFluoAccent);
        x += 90.0f;
        drawCaption (g, { 24.0f, 224.0f, 350.0f, 14.0f }, "macro knobs (needle, flat body)", kTextGrey);

        for (const auto pos : { 0.0f, 0.3f, 0.8f })
        {
            drawModuleKnob (g, sprites.needle, { x, 150.0f, 52.0f, 52.0f }, pos, kFactoryAccent);
            x += 60.0f;
        }

        // The same knob with the dark needle image, beside the light ones for comparison.
        drawModuleKnob (g, sprites.needleDark, { x, 150.0f, 52.0f, 52.0f }, 0.5f, kFactoryAccent);
        x += 60.0f;
        drawCaption (g, { 384.0f, 224.0f, 240.0f, 14.0f }, "module knobs", kTextGrey);

        // module panel keys
        drawKey (g, modulesKey, { x, 150.0f, 62.0f, 20.0f }, "LOCK", juce::Colour (0xff3d3d3d));
        // The dim state is an overlay of the accent at 45 % on an already lit key, while the full
        // "ON" state beside it is a tinted sprite without overlay.
        drawKey (g, sprites.keyLit, { x, 180.0f, 62.0f, 20.0f }, "DIM", kTextGrey, 2.0f,
                 kFactoryAccent.withAlpha (0.45f));
        drawKey (g, accentKey, { x + 70.0f, 150.0f, 62.0f, 20.0f }, "ON", juce::Colour (0xff12151b));
        drawKey (g, sprites.pad, { x + 70.0f, 180.0f, 62.0f, 20.0f }, "DARK", kTextGrey);
        drawKey (g, sprites.keyHot, { x + 140.0f, 150.0f, 62.0f, 20.0f }, "HOT", kTextGrey);
        drawKey (g, skinKeyLit, { x + 140.0f, 180.0f, 62.0f, 20.0f }, "SKIN DIM", kTextGrey, 2.0f,
                 kFluoAccent.withAlpha (0.45f));
        drawKey (g, skinModulesKey, { x + 210.0f, 150.0f, 62.0f, 20.0f }, "LOCK", juce::Colour (0xff3d3d3d));
        drawKey (g, fluoKey, { x + 210.0f, 180.0f, 62.0f, 20.0f }, "ON", juce::Colour (0xff12151b));

        // pads
        const char* names[] = { "Stutter", "Lit", "Selected", "Skin", "Skin sel", "Fluo lit" };
        // names, faces and lits are read with the same index, so a new pad needs an entry in all
        // three and a higher loop limit. Entry 1, for example, is the plain pad with the
        // accent-tinted pad over it.
        const juce::Image* faces[] = { &sprites.pad, &sprites.pad,     &sprites.padSelected,
                                       &skinPad,     &skinPadSelected, &skinPad };
        const juce::Image* lits[] = { nullptr, &accentPad, nullptr, nullptr, nullptr, &fluoPad };

        // The step of 126 equals the drawn width of a pad sprite, so neighbouring sprites touch
        // without overlapping: the first covers 21 to 147 and the second starts at 147. The last
        // pad ends at 774, just before the bank buttons at 790.
        for (int i = 0; i < 6; ++i)
            drawPad (g, *faces[i], lits[i], { 24 + i * 126, 250, 120, 120 }, names[i]);

        // bank buttons and keys of several sizes
        drawKey (g, sprites.key, { 790.0f, 250.0f, 120.0f, 56.0f }, "BANK A", kTextGrey);
        drawKey (g, accentKey, { 790.0f, 314.0f, 120.0f, 56.0f }, "BANK B", juce::Colour (0xff12151b));
        drawKey (g, sprites.key, { 918.0f, 250.0f, 52.0f, 26.0f }, "UNDO", kTextGrey);
        drawKey (g, sprites.keyLit, { 918.0f, 282.0f, 52.0f, 26.0f }, "LIT", kTextGrey);
        drawKey (g, sprites.key, { 918.0f, 314.0f, 96.0f, 18.0f }, "SMALL", kTextGrey);

        // the trigger, idle and pressed
        drawKey (g, sprites.trigger, { 24.0f, 390.0f, 360.0f, 34.0f }, "T R I G G E R", kTextGrey, 5.0f);
        // The pressed trigger is the tinted key sprite stretched to the trigger's size, not a tint
        // of the trigger sprite.
        drawKey (g, accentKey, { 24.0f, 436.0f, 360.0f, 34.0f }, "T R I G G E R", juce::Colour (0xff12151b), 5.0f);
        drawKey (g, fluoKey, { 400.0f, 436.0f, 360.0f, 34.0f }, "T R I G G E R", juce::Colour (0xff12151b), 5.0f);
        drawKey (g, sprites.trigger, { 400.0f, 390.0f, 120.0f, 20.0f }, "SHORT", kTextGrey, 5.0f);
        drawCaption (g, { 24.0f, 476.0f, 740.0f, 14.0f }, "trigger (idle, on) and nine-sliced sizes", kTextGrey);
    }

    // black chassis: the dark view
    g.setColour (kChassisDark);
    // Fills the rest of the sheet from y = 520 down, so the light chassis remains as a strip of 10
    // between the bay and the dark view.
    g.fillRect (0.0f, 520.0f, (float) kWidth, (float) kHeight - 520.0f);
    {
        float x = 20.0f;

        for (const auto pos : { 0.0f, 0.5f, 1.0f })
        {
            drawBodyKnob (g, sprites.knobPhoto, { x, 540.0f, 82.0f, 82.0f }, pos, kFactoryAccent);
            x += 90.0f;
        }

        // One more knob in the fluo accent, placed after the three positions of the factory
        // accent.
        drawBodyKnob (g, sprites.knobPhoto, { x, 540.0f, 82.0f, 82.0f }, 0.3f, kFluoAccent);
        x += 90.0f;
        drawCaption (g, { 20.0f, 625.0f, 350.0f, 14.0f }, "knob photo (dark view)", kTextGrey);

        drawFader (g, sprites.capDark, { x, 560.0f, 260.0f, 34.0f }, 0.6f, kFactoryAccent);
        drawFader (g, sprites.capDarkGreen, { x, 610.0f, 260.0f, 34.0f }, 0.3f, kFluoAccent);
        x += 290.0f;

        for (const auto& [pos, on] : { std::pair { 0.0f, false }, std::pair { 1.0f, true } })
        {
            drawSwitch (g, sprites, x, 570.0f, on, kFactoryAccent);
            x += 40.0f;
            juce::ignoreUnused (pos);
        }

        drawKey (g, sprites.pad, { x, 560.0f, 90.0f, 22.0f }, "MODULE", kTextGrey);
        drawKey (g, accentKey, { x, 592.0f, 90.0f, 22.0f }, "MODULE", juce::Colour (0xff12151b));
    }

    // the big images, small
    g.setOpacity (1.0f);
    // A last row with whole images, not nine-sliced. Most are stretched to their box, but the two
    // fader caps use centred placement, which keeps their proportions inside 36 x 90.
    g.drawImage (sprites.knob, { 20.0f, 660.0f, 90.0f, 90.0f }, juce::RectanglePlacement::stretchToFit);
    g.setOpacity (1.0f);
    g.drawImage (sprites.needle, { 120.0f, 660.0f, 90.0f, 90.0f }, juce::RectanglePlacement::stretchToFit);
    g.setOpacity (1.0f);
    g.drawImage (sprites.pad, { 220.0f, 660.0f, 90.0f, 90.0f }, juce::RectanglePlacement::stretchToFit);
    g.setOpacity (1.0f);
    g.drawImage (sprites.padSelected, { 320.0f, 660.0f, 90.0f, 90.0f }, juce::RectanglePlacement::stretchToFit);
    g.setOpacity (1.0f);
    g.drawImage (sprites.capDark, { 420.0f, 660.0f, 36.0f, 90.0f }, juce::RectanglePlacement::centred);
    g.setOpacity (1.0f);
    g.drawImage (sprites.capLightGreen, { 460.0f, 660.0f, 36.0f, 90.0f }, juce::RectanglePlacement::centred);
    g.setOpacity (1.0f);
    g.drawImage (sprites.trigger, { 510.0f, 680.0f, 128.0f, 48.0f }, juce::RectanglePlacement::stretchToFit);
    g.setOpacity (1.0f);
    g.drawImage (sprites.key, { 650.0f, 680.0f, 128.0f, 48.0f }, juce::RectanglePlacement::stretchToFit);
    g.setOpacity (1.0f);
    g.drawImage (sprites.keyLit, { 790.0f, 680.0f, 128.0f, 48.0f }, juce::RectanglePlacement::stretchToFit);
    g.setOpacity (1.0f);
    g.drawImage (fluoPad, { 930.0f, 660.0f, 90.0f, 90.0f }, juce::RectanglePlacement::stretchToFit);
    return sheet;
}

// Shows the skin picture as it looks over the chassis and the bays. It is decoded from the encoded
// bytes, so the sheet includes the losses of the JPEG compression.
juce::Image paintSkinPreview (const juce::MemoryBlock& jpeg)
{
    constexpr int kWidth = 698, kHeight = 378; // the normal view at half size
    const auto picture = juce::ImageFileFormat::loadFrom (jpeg.getData(), jpeg.getSize());
    juce::Image sheet (juce::Image::RGB, kWidth, kHeight, true, juce::SoftwareImageType());
    juce::Graphics g (sheet);
    const auto whole = sheet.getBounds().toFloat();

    // Blends the picture at 55 % into one region. It is always placed over the whole sheet and
    // only the clip changes, so the waves run on unbroken from the chassis into the bays. The
    // saved state brings back the full clip and the old opacity afterwards; without it, the next
    // bay would be cut off by the clip of the last.
    auto drawPicture = [&] (juce::Rectangle<float> clip)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (clip.toNearestInt());
        g.setOpacity (0.55f);
        // fillDestination covers the sheet and lets the excess fall outside: 1400 x 900 is scaled
        // by 0.499 to 698 x 449, which loses about 35 rows at the top and at the bottom.
        g.drawImage (picture, whole, juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination);
    };

    g.fillAll (kChassis);
    drawPicture (whole);

    for (const auto& bay :
         { juce::Rectangle<float> (8.0f, 58.0f, 260.0f, 280.0f), juce::Rectangle<float> (272.0f, 58.0f, 195.0f, 285.0f),
           juce::Rectangle<float> (469.0f, 58.0f, 220.0f, 285.0f),
           juce::Rectangle<float> (8.0f, 346.0f, 490.0f, 26.0f) })
    {
        // The opaque fill hides the chassis and the picture already there, then the picture is
        // blended in again. Inside a bay a red value of 20 in the picture over 89 in kSkinBay
        // gives 0.55 * 20 + 0.45 * 89, about 51.
        g.setColour (kSkinBay);
        g.fillRoundedRectangle (bay, 2.0f);
        drawPicture (bay);
    }

    g.setColour (juce::Colour (0xff3d3d3d));
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText ("QUILLMOOR", 52, 7, 95, 15, juce::Justification::centredLeft);
    // Drawn after the pictures, so the accent bar in the middle bay keeps its pure colour.
    g.setColour (kFluoAccent);
    g.fillRoundedRectangle ({ 278.0f, 320.0f, 180.0f, 17.0f }, 2.5f);
    return sheet;
}
} // namespace artwork
