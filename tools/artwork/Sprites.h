#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace artwork
{
/** One image the generator writes to resources/images: its file name, its size in pixels and the
    function that draws it. */
struct ImageDescription
{
    const char* fileName;
    int width;
    int height;
    juce::Image (*paint)();
};

/** The 21 images of the product, in the order of the resource table: the editor background and
    the twenty sprites. */
const std::vector<ImageDescription>& imageTable();

/** Geometry the sprite look relies on when it draws the sprites, shared with the preview. */
namespace geometry
{
/** Part of a round knob body image's side that the cap covers; the rest is room for its shadow. */
constexpr float kKnobCapFraction = 0.8518519f;
/** Part of the needle knob image's side that its disc covers. */
constexpr float kNeedleDiscFraction = 0.94f;
/** Transparent margin around pads, keys and the trigger: the look draws them 4 px larger than the
    control on every side, at half the image's scale at the corners. */
constexpr float kButtonMargin = 8.0f;
} // namespace geometry
} // namespace artwork
