/*
 * Supplies the arithmetic behind shaded pixels: alpha blending, light terms, repeatable noise and
 * box distances, plus the step that lays a body over its shadows. The light terms and the tilted
 * normals all start from unit vectors, so their dot products are cosines. Noise is built in
 * layers: a hash gives values at whole coordinates, the noise functions blend between them, and
 * octaves add finer detail. Nothing here draws on a random source, so equal arguments give equal
 * results.
 */
#include "Shading.h"

namespace artwork
{
Rgba over (Rgba top, Rgba bottom)
{
    const auto a = top.a + bottom.a * (1.0f - top.a);

    // Nothing is visible here, and blend would divide by zero.
    if (a <= 0.0f)
        return {};

    // Divides by the joint alpha to get back to straight colour: white at alpha 0.5 over opaque
    // black gives a = 1 and 0.5 grey.
    const auto blend = [&] (float t, float b) { return (t * top.a + b * bottom.a * (1.0f - top.a)) / a; };
    return { blend (top.r, bottom.r), blend (top.g, bottom.g), blend (top.b, bottom.b), a };
}

Vec3 lightDirection()
{
    // Normalised z is about 0.75, so a flat face gets diffuse 0.75, not 1; surfaces leaning
    // towards the light get more.
    static const Vec3 light = Vec3 { -0.32f, -0.78f, 0.95f }.normalised();
    return light;
}

float diffuse (Vec3 normal)
{
    return juce::jmax (0.0f, normal.dot (lightDirection()));
}

float specular (Vec3 normal, float shininess)
{
    const auto light = lightDirection();
    // Halfway between the light and a viewer at (0, 0, 1); the highlight peaks where the normal
    // matches it.
    const auto half = Vec3 { light.x, light.y, light.z + 1.0f }.normalised();
    return std::pow (juce::jmax (0.0f, normal.dot (half)), shininess);
}

Vec3 tiltedNormal (float dx, float dy, float slope)
{
    return Vec3 { dx * slope, dy * slope, 1.0f }.normalised();
}

float hash01 (int x, int y, int seed)
{
    auto h = (std::uint32_t) x * 0x8da6b343u ^ (std::uint32_t) y * 0xd8163841u ^ (std::uint32_t) seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // Keeps 24 bits, which a float holds exactly, and divides by 2^24, so the result stays below
    // 1.
    return (float) (h & 0xffffffu) / (float) 0x1000000;
}

namespace
{
float fade (float t)
{
    return t * t * (3.0f - 2.0f * t);
}
} // namespace

float noise1 (float x, int seed)
{
    // floor, not a plain cast, keeps x - cell in 0..1 for negative x: -0.25 lies in cell -1 at
    // 0.75.
    const auto cell = std::floor (x);
    const auto i = (int) cell;
    return mixf (hash01 (i, 0, seed), hash01 (i + 1, 0, seed), fade (x - cell));
}

float noise2 (float x, float y, int seed)
{
    const auto cx = std::floor (x), cy = std::floor (y);
    const auto i = (int) cx, j = (int) cy;
    const auto tx = fade (x - cx), ty = fade (y - cy);
    const auto top = mixf (hash01 (i, j, seed), hash01 (i + 1, j, seed), tx);
    const auto bottom = mixf (hash01 (i, j + 1, seed), hash01 (i + 1, j + 1, seed), tx);
    return mixf (top, bottom, ty);
}

float fractalNoise1 (float x, int seed, int octaves)
{
    float sum = 0.0f, total = 0.0f, strength = 1.0f, scale = 1.0f;

    for (int octave = 0; octave < octaves; ++octave)
    {
        sum += strength * noise1 (x * scale, seed + octave * 101);
        // Dividing by the summed strengths (1.75 for three octaves) keeps the range; octaves must
        // be at least 1.
        total += strength;
        strength *= 0.5f;
        scale *= 2.0f;
    }

    return sum / total;
}

float roundedBoxDistance (float px, float py, juce::Rectangle<float> box, float corner, float& gradX, float& gradY)
{
    const auto centre = box.getCentre();
    const auto dx = px - centre.x, dy = py - centre.y;
    // Measured from the inner box, shrunk by corner: with width 100 and corner 10, a point 45
    // right of the centre has qx = 5, so on the middle row of a wide side the distance is -5.
    const auto qx = std::abs (dx) - (box.getWidth() * 0.5f - corner);
    const auto qy = std::abs (dy) - (box.getHeight() * 0.5f - corner);
    const auto signX = dx < 0.0f ? -1.0f : 1.0f;
    const auto signY = dy < 0.0f ? -1.0f : 1.0f;

    if (qx > 0.0f && qy > 0.0f)
    {
        const auto length = std::sqrt (qx * qx + qy * qy);
        gradX = signX * qx / length;
        gradY = signY * qy / length;
        return length - corner;
    }

    if (qx > qy)
    {
        gradX = signX;
        gradY = 0.0f;
        return qx - corner;
    }

    gradX = 0.0f;
    gradY = signY;
    return qy - corner;
}

juce::Image makeImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

juce::Image withShadows (const juce::Image& body, const juce::Path& shape,
                         std::initializer_list<juce::DropShadow> shadows)
{
    auto result = makeImage (body.getWidth(), body.getHeight());
    juce::Graphics g (result);

    for (const auto& shadow : shadows)
        shadow.drawForPath (g, shape);

    // the shadows leave their colour's alpha as the context's opacity
    g.setOpacity (1.0f);
    g.drawImageAt (body, 0, 0);
    return result;
}
} // namespace artwork
