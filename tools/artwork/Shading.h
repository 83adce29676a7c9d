#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdint>

/** Small drawing helpers shared by the artwork generator: straight-alpha colours, a supersampling
    pixel shader, value noise, distance functions for rounded boxes, a fixed light, and the layering
    of soft shadows drawn with the framework's DropShadow. Everything runs on the generator's one
    thread. */
namespace artwork
{
constexpr float kPi = juce::MathConstants<float>::pi;

/** A colour with straight (not premultiplied) alpha; components 0..1. */
struct Rgba
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

inline float clamp01 (float v)
{
    return juce::jlimit (0.0f, 1.0f, v);
}

inline float mixf (float a, float b, float t)
{
    return a + (b - a) * t;
}

inline float smoothstep (float edge0, float edge1, float x)
{
    const auto t = clamp01 ((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

inline Rgba grey (float value, float alpha = 1.0f)
{
    return { value, value, value, alpha };
}

inline Rgba rgb (juce::uint32 argb, float alpha = 1.0f)
{
    const juce::Colour c (argb);
    return { c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), alpha };
}

inline Rgba mix (Rgba a, Rgba b, float t)
{
    return { mixf (a.r, b.r, t), mixf (a.g, b.g, t), mixf (a.b, b.b, t), mixf (a.a, b.a, t) };
}

/** Straight-alpha "source over" of top on bottom. */
Rgba over (Rgba top, Rgba bottom);

/** A unit vector in the drawing's frame: x to the right, y down, z towards the viewer. */
struct Vec3
{
    float x = 0.0f, y = 0.0f, z = 1.0f;

    Vec3 normalised() const
    {
        const auto length = std::sqrt (x * x + y * y + z * z);
        return { x / length, y / length, z / length };
    }

    float dot (Vec3 other) const { return x * other.x + y * other.y + z * other.z; }
};

/** The one light of every sprite: above, a little left of and in front of the control, so that
    shading agrees with the look's shadows, which fall down and slightly to the right. */
Vec3 lightDirection();

/** Diffuse term of a surface normal, 0..1. */
float diffuse (Vec3 normal);

/** Blinn specular term of a surface normal for a viewer straight in front, 0..1. */
float specular (Vec3 normal, float shininess);

/** The normal of a surface tilted outward along the unit direction (dx, dy) by the given slope
    (rise over run; 0 is flat, larger is steeper). */
Vec3 tiltedNormal (float dx, float dy, float slope);

/** Deterministic hash of integer coordinates to 0..1. */
float hash01 (int x, int y, int seed);

/** Smooth value noise along a line, 0..1, with features about one unit apart. */
float noise1 (float x, int seed);

/** Smooth value noise in the plane, 0..1, with features about one unit apart. */
float noise2 (float x, float y, int seed);

/** Sum of octaves of noise1, each twice as fine and half as strong, normalised to 0..1. */
float fractalNoise1 (float x, int seed, int octaves);

/** Signed distance from a point to a rounded box (negative inside), with the outward unit
    gradient of that distance written to gradX and gradY. */
float roundedBoxDistance (float px, float py, juce::Rectangle<float> box, float corner, float& gradX, float& gradY);

/** Fraction of a sample covered by a shape whose edge is at signed distance d, over a soft edge
    of the given width in pixels. */
inline float coverage (float d, float edgeWidth)
{
    return clamp01 (0.5f - d / edgeWidth);
}

/** A transparent ARGB image. */
juce::Image makeImage (int width, int height);

/** Writes every pixel of an ARGB image from shade (x, y), averaged over samplesPerAxis squared
    sample points inside the pixel (in premultiplied form, so edges blend correctly). */
template <typename ShadeFunction>
void shadePixels (juce::Image& image, ShadeFunction&& shade, int samplesPerAxis)
{
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    const auto step = 1.0f / (float) samplesPerAxis;
    const auto weight = step * step;

    for (int y = 0; y < data.height; ++y)
    {
        for (int x = 0; x < data.width; ++x)
        {
            float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

            for (int j = 0; j < samplesPerAxis; ++j)
            {
                for (int i = 0; i < samplesPerAxis; ++i)
                {
                    const Rgba s = shade ((float) x + ((float) i + 0.5f) * step, (float) y + ((float) j + 0.5f) * step);
                    r += s.r * s.a;
                    g += s.g * s.a;
                    b += s.b * s.a;
                    a += s.a;
                }
            }

            r *= weight;
            g *= weight;
            b *= weight;
            a *= weight;

            if (a <= 0.0f)
                data.setPixelColour (x, y, juce::Colours::transparentBlack);
            else
                data.setPixelColour (
                    x, y, juce::Colour::fromFloatRGBA (clamp01 (r / a), clamp01 (g / a), clamp01 (b / a), clamp01 (a)));
        }
    }
}

/** A new image of the same size: the shadows painted first, then the body over them. */
juce::Image withShadows (const juce::Image& body, const juce::Path& shape,
                         std::initializer_list<juce::DropShadow> shadows);
} // namespace artwork
