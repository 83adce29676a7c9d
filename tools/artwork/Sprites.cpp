#include "Sprites.h"

#include "Backdrops.h"
#include "Shading.h"

#include <functional>

namespace artwork
{
namespace
{
/** Samples per axis and pixel: 16 per pixel for the sprites, 64 for the two tiny ones. */
constexpr int kSamples = 4;
constexpr int kSamplesFine = 8;

/** Azimuth of the light in the image plane (11 o'clock): spun metal shows its highlight wedges
    along this line. */
const float kLightAzimuth = std::atan2 (lightDirection().y, lightDirection().x);

inline float square (float v)
{
    return v * v;
}

//==============================================================================
/** A sample point seen from the centre of a round control. */
struct Polar
{
    float dx, dy, d, ux, uy, phi;
};

Polar polarAt (float x, float y, float centre)
{
    Polar p {};
    p.dx = x - centre;
    p.dy = y - centre;
    p.d = std::sqrt (p.dx * p.dx + p.dy * p.dy);
    p.ux = p.d > 0.0f ? p.dx / p.d : 0.0f;
    p.uy = p.d > 0.0f ? p.dy / p.d : 0.0f;
    p.phi = std::atan2 (p.dy, p.dx);
    return p;
}

/** Strengths of the brightness changes of spun (lathe-turned) metal. */
struct SpunMetal
{
    float rings;  // fine concentric rings of the turning tool
    float wedges; // the two narrow highlight wedges circular brushing shows under one light
    float broad;  // the wide bright and dark quarters around them
    int seed;
};

float spunMetal (const Polar& p, const SpunMetal& metal)
{
    const auto rings = fractalNoise1 (p.d * 1.3f, metal.seed, 3) - 0.5f;
    const auto c = std::cos (2.0f * (p.phi - kLightAzimuth));
    const auto wedge = std::pow (0.5f + 0.5f * c, 12.0f);
    return metal.rings * rings + metal.wedges * wedge + metal.broad * c;
}

/** Normal of the fluted side of a knob: tilted outward by slope, and sideways by the flutes. */
Vec3 flutedNormal (const Polar& p, float slope, float fluteSlope, int flutes)
{
    const auto sideways = fluteSlope * std::sin ((float) flutes * p.phi);
    return Vec3 { p.ux * slope - p.uy * sideways, p.uy * slope + p.ux * sideways, 1.0f }.normalised();
}

juce::Path discPath (float centre, float radius)
{
    juce::Path path;
    path.addEllipse (centre - radius, centre - radius, 2.0f * radius, 2.0f * radius);
    return path;
}

juce::DropShadow shadow (float alpha, int radius, int dx, int dy)
{
    return juce::DropShadow (juce::Colours::black.withAlpha (alpha), radius, { dx, dy });
}

//==============================================================================
/** The round knob with a fluted skirt, a bright chamfer and a spun-metal top. The sprite look
    draws it unrotated and puts its own value dot on the top at 0.65 of the cap radius, so the
    top carries no mark of its own. Decoration lets the stepped variants add their marks. */
struct RoundKnobStyle
{
    float skirtStart = 0.88f;   // where the fluted side begins, as a fraction of the cap radius
    float chamferStart = 0.85f; // where the top ends and the chamfer begins
    float skirtAlbedo = 0.30f;
    float chamferAlbedo = 0.55f;
    float faceValue = 0.20f;
    float topLight = 0.035f;
    int flutes = 48;
    SpunMetal metal { 0.035f, 0.10f, 0.025f, 11 };
};

using Decoration = std::function<Rgba (const Polar&, float r, Rgba)>;

juce::Image paintRoundKnob (int size, const RoundKnobStyle& style, const Decoration& decorate = {})
{
    const auto centre = (float) size * 0.5f;
    const auto radius = geometry::kKnobCapFraction * (float) size * 0.5f;
    auto body = makeImage (size, size);

    shadePixels (
        body,
        [&] (float x, float y) -> Rgba
        {
            const auto p = polarAt (x, y, centre);
            const auto alpha = coverage (p.d - radius, 0.5f);

            if (alpha <= 0.0f)
                return {};

            const auto r = p.d / radius;
            float v;

            if (r > style.skirtStart)
            {
                const auto n = flutedNormal (p, 1.5f, 0.75f, style.flutes);
                v = 0.04f + style.skirtAlbedo * diffuse (n) + 0.35f * specular (n, 20.0f);
                // the foot of the skirt meets the panel in shade
                v *= mixf (1.0f, 0.6f, smoothstep (0.95f, 1.0f, r));
            }
            else if (r > style.chamferStart)
            {
                const auto n = tiltedNormal (p.ux, p.uy, 0.9f);
                v = 0.06f + style.chamferAlbedo * diffuse (n) + 0.55f * specular (n, 30.0f);
            }
            else
            {
                v = style.faceValue + spunMetal (p, style.metal) - style.topLight * p.dy / radius;
                // a thin shadow line where the top meets the chamfer
                v *= mixf (1.0f, 0.7f, smoothstep (style.chamferStart - 0.02f, style.chamferStart, r));
            }

            auto colour = grey (clamp01 (v), alpha);
            return decorate ? decorate (p, r, colour) : colour;
        },
        kSamples);

    return withShadows (body, discPath (centre, radius), { shadow (0.5f, 10, 1, 5), shadow (0.45f, 3, 0, 2) });
}

/** Knob body for the light view: a dark fluted knob with a spun charcoal top. */
juce::Image paintKnobDark()
{
    return paintRoundKnob (216, {});
}

/** Knob body for the dark view: a polished metal collar around a soft-touch black top, bright
    enough at its rim to stand out on the black chassis. */
juce::Image paintKnobDarkPhoto()
{
    constexpr int kSize = 174;
    const auto centre = (float) kSize * 0.5f;
    const auto radius = geometry::kKnobCapFraction * (float) kSize * 0.5f;
    constexpr float kCollarStart = 0.88f, kGrooveStart = 0.85f;
    auto body = makeImage (kSize, kSize);

    shadePixels (
        body,
        [&] (float x, float y) -> Rgba
        {
            const auto p = polarAt (x, y, centre);
            const auto alpha = coverage (p.d - radius, 0.5f);

            if (alpha <= 0.0f)
                return {};

            const auto r = p.d / radius;
            float v;

            if (r > kCollarStart)
            {
                // a rounded collar: its surface turns from facing inward to facing outward
                const auto t = (r - kCollarStart) / (1.0f - kCollarStart);
                const auto n = tiltedNormal (p.ux, p.uy, mixf (-0.9f, 2.2f, t));
                const auto reflection = 0.5f - 0.5f * n.y; // the bright room above the desk
                v = 0.10f + 0.30f * reflection + 0.28f * diffuse (n) + 0.7f * specular (n, 40.0f);
                v += 0.03f * (fractalNoise1 (p.phi * 60.0f, 5, 2) - 0.5f);
                v *= mixf (1.0f, 0.65f, smoothstep (0.96f, 1.0f, r));
            }
            else if (r > kGrooveStart)
            {
                v = 0.045f;
            }
            else
            {
                // soft-touch top: a broad glossy sheen towards the light, a fine grain
                const auto sheen =
                    std::exp (-(square (p.dx / radius + 0.32f) + square (p.dy / radius + 0.42f)) / 0.16f);
                v = 0.085f + 0.10f * sheen - 0.02f * p.dy / radius;
                v += spunMetal (p, { 0.012f, 0.035f, 0.008f, 23 });
                v += 0.01f * (noise2 (x * 0.9f, y * 0.9f, 3) - 0.5f);
                v *= mixf (1.0f, 0.75f, smoothstep (kGrooveStart - 0.04f, kGrooveStart, r));
            }

            return grey (clamp01 (v), alpha);
        },
        kSamples);

    return withShadows (body, discPath (centre, radius), { shadow (0.55f, 8, 1, 4), shadow (0.5f, 2, 0, 2) });
}

//==============================================================================
/** The needle knob: a knurled disc around a flat spun top and a centre hub. The sprite look draws
    it unrotated and strokes its own accent needle from the hub outward, so the top is left clear
    of marks from 0.17 to 0.85 of its radius. */
juce::Image paintNeedleKnob (bool light)
{
    constexpr int kSize = 256;
    constexpr float kSkirtStart = 0.88f, kGrooveStart = 0.86f, kHubRadius = 0.135f, kHubSeam = 0.155f;
    const auto centre = (float) kSize * 0.5f;
    const auto radius = geometry::kNeedleDiscFraction * (float) kSize * 0.5f;
    const auto face = light ? 0.78f : 0.22f;
    const auto skirt = light ? 0.62f : 0.24f;
    const auto hub = light ? 0.30f : 0.55f;
    auto body = makeImage (kSize, kSize);

    shadePixels (
        body,
        [&] (float x, float y) -> Rgba
        {
            const auto p = polarAt (x, y, centre);
            const auto alpha = coverage (p.d - radius, 0.5f);

            if (alpha <= 0.0f)
                return {};

            const auto r = p.d / radius;
            float v;

            if (r > kSkirtStart)
            {
                const auto n = flutedNormal (p, 1.3f, 0.8f, 40);
                v = 0.05f + skirt * diffuse (n) + 0.3f * specular (n, 24.0f);
                v *= mixf (1.0f, 0.55f, smoothstep (0.95f, 1.0f, r));
            }
            else if (r > kGrooveStart)
            {
                v = face * 0.45f;
            }
            else if (r > kHubSeam)
            {
                v = face + spunMetal (p, { 0.03f, 0.07f, 0.02f, 31 }) - 0.04f * p.dy / radius;
                v *= mixf (1.0f, 0.88f, smoothstep (kGrooveStart - 0.04f, kGrooveStart, r));
            }
            else if (r > kHubRadius)
            {
                v = face * 0.4f;
            }
            else
            {
                // a low dome: its normal follows a sphere flattened to a third of its height
                const auto t = r / kHubRadius;
                const auto n = tiltedNormal (p.ux, p.uy, 0.6f * t / std::sqrt (juce::jmax (0.05f, 1.0f - t * t)));
                v = 0.04f + hub * diffuse (n) + 0.45f * specular (n, 30.0f);
            }

            return grey (clamp01 (v), alpha);
        },
        kSamples);

    return withShadows (body, discPath (centre, radius), { shadow (0.45f, 6, 1, 4), shadow (0.35f, 2, 0, 1) });
}

juce::Image paintNeedleKnobLight()
{
    return paintNeedleKnob (true);
}
juce::Image paintNeedleKnobDark()
{
    return paintNeedleKnob (false);
}

//==============================================================================
/** Stepped knobs: the round knob with eleven detent notches cut into its skirt and a pointer line
    on its top, pointing up. */
juce::Image paintSteppedKnob (float faceValue, float skirtAlbedo, Rgba markColour)
{
    RoundKnobStyle style;
    style.faceValue = faceValue;
    style.skirtAlbedo = skirtAlbedo;
    constexpr int kSteps = 11;
    constexpr float kSweep = 1.5f * kPi; // from 7 to 5 o'clock

    return paintRoundKnob (216, style,
                           [markColour] (const Polar& p, float r, Rgba colour)
                           {
                               // angle from the top, clockwise
                               const auto fromTop = std::atan2 (p.dx, -p.dy);
                               const auto stepWidth = kSweep / (float) (kSteps - 1);
                               const auto k = std::round ((fromTop + kSweep * 0.5f) / stepWidth);

                               if (r > 0.89f && k >= 0.0f && k < (float) kSteps)
                               {
                                   const auto offset = std::abs (fromTop + kSweep * 0.5f - k * stepWidth) * p.d;

                                   if (offset < 3.0f)
                                       colour = grey (colour.r * 0.25f, colour.a);
                               }

                               if (p.dy < 0.0f && std::abs (p.dx) < 4.0f && r > 0.3f && r < 0.8f)
                                   colour = over ({ markColour.r, markColour.g, markColour.b, colour.a }, colour);

                               return colour;
                           });
}

juce::Image paintSteppedKnobDarkImage()
{
    return paintSteppedKnob (0.20f, 0.30f, grey (0.85f));
}
juce::Image paintSteppedKnobFluoImage()
{
    return paintSteppedKnob (0.18f, 0.28f, rgb (0xff00ff88));
}
juce::Image paintSteppedKnobLightImage()
{
    return paintSteppedKnob (0.72f, 0.62f, grey (0.12f));
}

//==============================================================================
/** How the rounded edge of a pad, key or trigger catches the light. */
struct BevelStyle
{
    float corner; // corner radius, px
    float width;  // width of the rounded edge, px
    float slope;  // steepness at the very edge
    float gain;   // strength of the edge's light and shade
    float shine;  // strength of its specular highlight
    float shininess;
    float contact; // darkening of the outermost pixel, 0..1
};

/** A rounded body in a box: face (x, y, depth inside the edge) gives the brightness of the flat
    top, the bevel adds light and shade along the edge. */
template <typename FaceFunction>
juce::Image shadeBody (int width, int height, juce::Rectangle<float> box, const BevelStyle& bevel, FaceFunction&& face,
                       int samples = kSamples)
{
    auto body = makeImage (width, height);
    const auto flatLight = diffuse ({ 0.0f, 0.0f, 1.0f });

    shadePixels (
        body,
        [&] (float x, float y) -> Rgba
        {
            float gx = 0.0f, gy = 0.0f;
            const auto sd = roundedBoxDistance (x, y, box, bevel.corner, gx, gy);
            const auto alpha = coverage (sd, 0.5f);

            if (alpha <= 0.0f)
                return {};

            const auto depth = -sd;
            auto v = face (x, y, depth);

            if (depth < bevel.width)
            {
                const auto n = tiltedNormal (gx, gy, bevel.slope * square (1.0f - depth / bevel.width));
                v += bevel.gain * (diffuse (n) - flatLight) + bevel.shine * specular (n, bevel.shininess);
            }

            v *= 1.0f - bevel.contact * (1.0f - smoothstep (0.0f, 1.2f, depth));
            return grey (clamp01 (v), alpha);
        },
        samples);

    return body;
}

juce::Path roundedBoxPath (juce::Rectangle<float> box, float corner)
{
    juce::Path path;
    path.addRoundedRectangle (box, corner);
    return path;
}

//==============================================================================
/** Gesture pads: a dark rubber pad with a rounded edge, a soft light along its top and a faint
    glow in its middle; the selected pad glows along its rim. The pad is drawn stretched over the
    pad area, 4 px larger than the pad on every side, so the body keeps an 8 px margin for its
    shadow. The look also nine-slices the plain pad for module buttons (28 px corners), so the
    rows 28 px from the top and from the bottom are kept equally bright: a short button made of
    the two ends shows no step. The shadow is faint because nine-slicing draws the seams twice. */
juce::Image paintPad (bool selected)
{
    constexpr int kSize = 256;
    const auto m = geometry::kButtonMargin;
    const juce::Rectangle<float> box (m, m, (float) kSize - 2.0f * m, (float) kSize - 2.0f * m);
    const BevelStyle bevel { 11.0f, 7.0f, 1.6f, 0.6f, 0.22f, 24.0f, 0.75f };
    const auto centre = (float) kSize * 0.5f;

    auto body = shadeBody (kSize, kSize, box, bevel,
                           [selected, box, centre] (float x, float y, float depth)
                           {
                               auto v = 0.225f;
                               v += 0.07f * std::exp (-(y - box.getY()) / 9.0f);
                               v += 0.045f * std::exp (-(square (x - centre) + square (y - centre)) / square (100.0f));
                               v -= 0.05f * smoothstep (box.getBottom() - 24.0f, box.getBottom(), y);
                               v += 0.012f * (noise2 (x * 0.7f, y * 0.7f, 7) - 0.5f);

                               if (selected)
                               {
                                   v += 0.04f;
                                   v += 0.28f * std::exp (-square ((depth - 4.5f) / 2.2f));
                                   v += 0.10f * std::exp (-depth / 16.0f);
                               }

                               return v;
                           });

    return withShadows (body, roundedBoxPath (box, bevel.corner), { shadow (0.22f, 4, 0, 2) });
}

juce::Image paintPadImage()
{
    return paintPad (false);
}
juce::Image paintPadSelectedImage()
{
    return paintPad (true);
}

//==============================================================================
enum class KeyKind
{
    plain,
    lit,
    hot
};

/** Keys: a dark key cap with a rounded edge, a glossy band along its top and a shaded foot. The
    look nine-slices it with 28 px corners (drawn at half size), so all its shading lies within
    28 px of an edge and the middle is even: it stays whole when the middle row is left out on a
    short button, and tinted to a bright accent it keeps its shape through the darker foot and
    edge. The lit key glows along its rim; the hot key is the plain one a little brighter. */
juce::Image paintKey (KeyKind kind)
{
    constexpr int kWidth = 256, kHeight = 96;
    const auto m = geometry::kButtonMargin;
    const juce::Rectangle<float> box (m, m, (float) kWidth - 2.0f * m, (float) kHeight - 2.0f * m);
    const BevelStyle bevel { 5.0f, 5.0f, 1.5f, 0.6f, 0.25f, 24.0f, 0.75f };

    auto body =
        shadeBody (kWidth, kHeight, box, bevel,
                   [kind, box] (float x, float y, float depth)
                   {
                       const auto top = y - box.getY();
                       auto v = kind == KeyKind::lit ? 0.30f : (kind == KeyKind::hot ? 0.29f : 0.25f);
                       v += (kind == KeyKind::hot ? 0.10f : 0.075f) * std::exp (-top / 6.0f);
                       v -= 0.06f * smoothstep (box.getBottom() - 18.0f, box.getBottom(), y);
                       v += 0.006f * (noise2 (x * 0.8f, y * 0.8f, 17) - 0.5f);

                       if (kind == KeyKind::lit)
                           v += 0.24f * std::exp (-square ((depth - 3.0f) / 2.0f)) + 0.09f * std::exp (-depth / 8.0f);

                       return v;
                   });

    return withShadows (body, roundedBoxPath (box, bevel.corner), { shadow (0.22f, 3, 0, 2) });
}

juce::Image paintKeyImage()
{
    return paintKey (KeyKind::plain);
}
juce::Image paintKeyOnImage()
{
    return paintKey (KeyKind::lit);
}
juce::Image paintKeyHotImage()
{
    return paintKey (KeyKind::hot);
}

//==============================================================================
/** The TRIGGER button: a raised frame around a slightly sunken, horizontally brushed face, with a
    heavy lip along the bottom; nine-sliced like the keys. */
juce::Image paintTrigger()
{
    constexpr int kWidth = 256, kHeight = 96;
    constexpr float kFrame = 5.0f, kRim = 7.5f, kStep = 10.0f; // depths inside the edge, px
    const auto m = geometry::kButtonMargin;
    const juce::Rectangle<float> box (m, m, (float) kWidth - 2.0f * m, (float) kHeight - 2.0f * m);
    const BevelStyle bevel { 10.0f, kFrame, 1.6f, 0.6f, 0.3f, 30.0f, 0.75f };
    const auto flatLight = diffuse ({ 0.0f, 0.0f, 1.0f });

    auto body = shadeBody (kWidth, kHeight, box, bevel,
                           [&] (float x, float y, float depth)
                           {
                               if (depth < kRim)
                                   return 0.27f;

                               float gx = 0.0f, gy = 0.0f;
                               roundedBoxDistance (x, y, box, 10.0f, gx, gy);

                               if (depth < kStep)
                               {
                                   // the step down into the face faces inward
                                   const auto n = tiltedNormal (-gx, -gy, 0.7f);
                                   return 0.21f + 0.3f * (diffuse (n) - flatLight);
                               }

                               auto v = 0.19f + 0.035f * std::exp (-(y - box.getY() - kStep) / 8.0f);
                               v -= 0.03f * smoothstep (box.getBottom() - 26.0f, box.getBottom() - kStep, y);
                               v += 0.018f * (fractalNoise1 (y * 1.7f, 41, 3) - 0.5f);
                               v += 0.006f * (noise2 (x * 0.15f, y * 2.0f, 43) - 0.5f);
                               return v;
                           });

    // the heavy lip under the button
    {
        juce::Graphics g (body);
        g.reduceClipRegion (roundedBoxPath (box, 10.0f));
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.0f), 0.0f, box.getBottom() - 7.0f,
                                                 juce::Colours::black.withAlpha (0.45f), 0.0f, box.getBottom(), false));
        g.fillRect (box.withTop (box.getBottom() - 7.0f));
    }

    return withShadows (body, roundedBoxPath (box, 10.0f), { shadow (0.22f, 3, 0, 2) });
}

//==============================================================================
/** Slide switches: a sunken track with a grey thumb at the left (off); the "on" image moves the
    thumb to the right and opens a dark window at the left, which the look fills with the accent
    bar before it lays its own flat thumb over the right one. Geometry in image pixels: the look
    draws the image at half size. */
namespace switchGeometry
{
const juce::Rectangle<float> track (6.0f, 6.0f, 42.0f, 22.0f);
const juce::Rectangle<float> thumbOff (7.03f, 9.14f, 19.46f, 15.71f);
const juce::Rectangle<float> thumbOn (27.51f, 9.14f, 19.46f, 15.71f);
const juce::Rectangle<float> window (9.0f, 10.0f, 15.5f, 14.0f);
constexpr float kTrackCorner = 5.0f, kThumbCorner = 4.0f, kWindowCorner = 3.0f;
} // namespace switchGeometry

juce::Image paintSwitchTrack (bool withWindow)
{
    using namespace switchGeometry;
    auto image = makeImage (54, 34);

    shadePixels (
        image,
        [withWindow] (float x, float y) -> Rgba
        {
            float gx = 0.0f, gy = 0.0f;
            const auto sd = roundedBoxDistance (x, y, track, kTrackCorner, gx, gy);

            // the panel's edge around the hole: lit below the track, in shade above it
            if (sd > 0.0f)
                return grey (0.24f + 0.2f * juce::jmax (0.0f, gy) - 0.08f * juce::jmax (0.0f, -gy),
                             0.85f * coverage (sd - 1.4f, 0.8f));

            const auto depth = -sd;
            auto v = 0.05f + 0.07f * smoothstep (track.getY(), track.getBottom(), y);
            v *= mixf (0.55f, 1.0f, smoothstep (0.0f, 3.0f, depth + gy * 1.5f));

            if (withWindow)
            {
                const auto wd = roundedBoxDistance (x, y, window, kWindowCorner, gx, gy);

                if (wd < 0.0f)
                    v = 0.02f + 0.03f * smoothstep (window.getY(), window.getBottom(), y);
                else if (wd < 1.2f)
                    v = mixf (0.16f, v, smoothstep (0.0f, 1.2f, wd)) + 0.08f * juce::jmax (0.0f, gy);
            }

            return grey (v, coverage (sd, 0.5f));
        },
        kSamplesFine);

    return image;
}

juce::Image paintSwitchThumb (juce::Rectangle<float> thumb)
{
    using namespace switchGeometry;
    const BevelStyle bevel { kThumbCorner, 2.2f, 1.6f, 0.6f, 0.35f, 20.0f, 0.3f };
    const auto centreX = thumb.getCentreX();

    return shadeBody (
        54, 34, thumb, bevel,
        [thumb, centreX] (float x, float y, float)
        {
            auto v = 0.50f - 0.09f * smoothstep (thumb.getY(), thumb.getBottom(), y);

            // two finger grooves across the thumb
            for (const auto offset : { -2.6f, 2.6f })
            {
                const auto u = x - (centreX + offset);

                if (std::abs (u) < 1.6f && y > thumb.getY() + 3.5f && y < thumb.getBottom() - 3.5f)
                    v += u < 0.0f ? -0.14f : 0.08f;
            }

            return v;
        },
        kSamplesFine);
}

juce::Image paintSwitch (bool on)
{
    using namespace switchGeometry;
    auto image = paintSwitchTrack (on);
    const auto thumbBox = on ? thumbOn : thumbOff;
    const auto thumb = paintSwitchThumb (thumbBox);

    juce::Graphics g (image);
    g.reduceClipRegion (roundedBoxPath (track, kTrackCorner));
    shadow (0.6f, 2, 1, 2).drawForPath (g, roundedBoxPath (thumbBox, kThumbCorner));
    g.setOpacity (1.0f);
    g.drawImageAt (thumb, 0, 0);
    return image;
}

juce::Image paintSwitchOffImage()
{
    return paintSwitch (false);
}
juce::Image paintSwitchOnImage()
{
    return paintSwitch (true);
}

//==============================================================================
/** Fader caps: a tall narrow cap across the horizontal fader track, drawn about 14 x 34 px, so
    every detail is broad: rounded ends and sides, a shallow dish across the width, grip ridges
    above and below the middle, and a painted centre line that marks the value. The plain caps
    have a neutral line; the green ones a fluorescent green line with a faint glow. */
juce::Image paintFaderCap (int height, bool light, bool green)
{
    constexpr int kWidth = 120;
    constexpr float kCorner = 24.0f, kEdge = 12.0f, kEdgeHeight = 7.0f, kDish = 2.5f;
    constexpr float kRidgePeriod = 24.0f, kRidgeDepth = 2.2f, kLineHalfWidth = 6.5f, kLineEnd = 22.0f;
    const juce::Rectangle<float> box (1.0f, 1.0f, (float) kWidth - 2.0f, (float) height - 2.0f);
    const auto centreX = box.getCentreX();
    const auto middle = box.getCentreY();
    const auto ridgeZone = juce::Range<float> (42.0f, box.getHeight() * 0.5f - 20.0f); // distance from the middle
    const auto albedo = light ? 0.78f : 0.21f;
    const auto lineColour = green ? rgb (0xff00f07e) : (light ? grey (0.1f) : grey (0.94f));

    auto heightAt = [&] (float x, float y)
    {
        float gx = 0.0f, gy = 0.0f;
        const auto depth = -roundedBoxDistance (x, y, box, kCorner, gx, gy);
        const auto edge = juce::jlimit (0.0f, 1.0f, depth / kEdge);
        auto h = kEdgeHeight * (1.0f - square (1.0f - edge));
        const auto across = (x - centreX) / (box.getWidth() * 0.5f);
        h -= kDish * (1.0f - square (across)) * edge;

        const auto fromMiddle = std::abs (y - middle);

        if (ridgeZone.contains (fromMiddle))
        {
            const auto phase = std::fmod (fromMiddle - ridgeZone.getStart(), kRidgePeriod) / kRidgePeriod;
            h -= kRidgeDepth * smoothstep (0.0f, 0.15f, phase) * (1.0f - smoothstep (0.45f, 0.6f, phase)) * edge;
        }

        return h;
    };

    auto body = makeImage (kWidth, height);
    shadePixels (
        body,
        [&] (float x, float y) -> Rgba
        {
            float gx = 0.0f, gy = 0.0f;
            const auto sd = roundedBoxDistance (x, y, box, kCorner, gx, gy);
            const auto alpha = coverage (sd, 0.6f);

            if (alpha <= 0.0f)
                return {};

            constexpr float kStep = 0.75f;
            const auto dhx = (heightAt (x + kStep, y) - heightAt (x - kStep, y)) / (2.0f * kStep);
            const auto dhy = (heightAt (x, y + kStep) - heightAt (x, y - kStep)) / (2.0f * kStep);
            const auto n = Vec3 { -dhx, -dhy, 1.0f }.normalised();
            const auto shade = 0.3f + 0.8f * diffuse (n);
            const auto gloss = (light ? 0.25f : 0.4f) * specular (n, 26.0f);

            Rgba colour = grey (clamp01 (albedo * shade + gloss), alpha);
            const auto lineDistance = std::abs (x - centreX) - kLineHalfWidth;
            const auto alongLine = y > box.getY() + kLineEnd && y < box.getBottom() - kLineEnd;

            if (alongLine)
            {
                const auto paint = coverage (lineDistance, 1.5f);
                const Rgba lit { clamp01 (lineColour.r * shade + gloss), clamp01 (lineColour.g * shade + gloss),
                                 clamp01 (lineColour.b * shade + gloss), alpha };
                colour = mix (colour, lit, paint);

                if (green)
                {
                    const auto glow = 0.35f * std::exp (-juce::jmax (0.0f, lineDistance) / 7.0f) * (1.0f - paint);
                    colour =
                        mix (colour, { lineColour.r, lineColour.g, lineColour.b, alpha }, glow * (light ? 0.5f : 1.0f));
                }
            }

            return colour;
        },
        kSamples);

    return body;
}

juce::Image paintFaderCapDarkImage()
{
    return paintFaderCap (295, false, false);
}
juce::Image paintFaderCapLightImage()
{
    return paintFaderCap (290, true, false);
}
juce::Image paintFaderCapDarkGreenImage()
{
    return paintFaderCap (295, false, true);
}
juce::Image paintFaderCapLightGreenImage()
{
    return paintFaderCap (290, true, true);
}

//==============================================================================
/** A small vertical slider thumb with three grip grooves. */
juce::Image paintThumb()
{
    constexpr int kWidth = 24, kHeight = 36;
    const juce::Rectangle<float> box (3.0f, 2.0f, 18.0f, 30.0f);
    const BevelStyle bevel { 4.0f, 2.5f, 1.6f, 0.6f, 0.35f, 20.0f, 0.3f };

    auto body = shadeBody (
        kWidth, kHeight, box, bevel,
        [box] (float, float y, float)
        {
            auto v = 0.52f - 0.08f * smoothstep (box.getY(), box.getBottom(), y);

            for (const auto offset : { -5.0f, 0.0f, 5.0f })
            {
                const auto u = y - (box.getCentreY() + offset);

                if (std::abs (u) < 1.2f)
                    v += u < 0.0f ? -0.15f : 0.08f;
            }

            return v;
        },
        kSamplesFine);

    return withShadows (body, roundedBoxPath (box, bevel.corner), { shadow (0.5f, 2, 0, 2) });
}
} // namespace

const std::vector<ImageDescription>& imageTable()
{
    static const std::vector<ImageDescription> table {
        { "bg_advanced_dark.png", 2792, 1500, paintAdvancedBackground },
        { "spr_knob_dark.png", 216, 216, paintKnobDark },
        { "spr_knob_dark_photo.png", 174, 174, paintKnobDarkPhoto },
        { "spr_knob_stepped_dark.png", 216, 216, paintSteppedKnobDarkImage },
        { "spr_knob_stepped_fluo.png", 216, 216, paintSteppedKnobFluoImage },
        { "spr_knob_stepped_light.png", 216, 216, paintSteppedKnobLightImage },
        { "spr_knob_needle_dark.png", 256, 256, paintNeedleKnobDark },
        { "spr_knob_needle_light.png", 256, 256, paintNeedleKnobLight },
        { "spr_fader_cap_dark.png", 120, 295, paintFaderCapDarkImage },
        { "spr_fader_cap_light.png", 120, 290, paintFaderCapLightImage },
        { "spr_fader_cap_dark_green.png", 120, 295, paintFaderCapDarkGreenImage },
        { "spr_fader_cap_light_green.png", 120, 290, paintFaderCapLightGreenImage },
        { "spr_pad_dark.png", 256, 256, paintPadImage },
        { "spr_pad_sel_dark.png", 256, 256, paintPadSelectedImage },
        { "spr_key_dark.png", 256, 96, paintKeyImage },
        { "spr_key_on_dark.png", 256, 96, paintKeyOnImage },
        { "spr_key_hot_dark.png", 256, 96, paintKeyHotImage },
        { "spr_trigger_dark.png", 256, 96, paintTrigger },
        { "spr_switch_off_dark.png", 54, 34, paintSwitchOffImage },
        { "spr_switch_on_dark.png", 54, 34, paintSwitchOnImage },
        { "spr_thumb_dark.png", 24, 36, paintThumb },
    };
    return table;
}
} // namespace artwork
