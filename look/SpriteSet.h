#pragma once

#include "look/SkinColours.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** Image operations the sprite look uses. Message thread only; each call makes or draws a whole
    image, so they run when colours change or while painting, never on the audio thread. */
namespace SpriteDrawing
{
/** A tinted copy of image (ARGB, same size): every pixel takes the colour's hue and saturation
    and keeps its own alpha; its lightness, shifted so that the image's mean lightness (over the
    pixels at least half opaque) lands on the colour's brightness, becomes the brightness.
    An invalid image gives an invalid image. */
juce::Image tintSprite (const juce::Image& image, juce::Colour colour);

/** Draws image stretched over area as a nine-slice: the four corners of sourceCorner pixels are
    drawn at destCorner pixels (both limited to half the image and half the area), the edges are
    stretched along their length and the centre both ways. Draws nothing for an image without
    pixels. The corners are drawn last, so the overlap that hides seams between the stretched
    cells never covers them. */
void drawNineSlice (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, int sourceCorner,
                    float destCorner);
} // namespace SpriteDrawing

/** The sprite images of the sprite look, loaded once from the embedded resources, and the tinted
    images made from them. The tinted images are remade only by applyColours and applyAccent, so
    painting never tints. An image whose resource is missing stays invalid; the look then draws
    without it. Message thread only. */
struct SpriteSet
{
    /** Tint the accent images are made with before the first accent is applied. */
    static constexpr juce::uint32 startAccentArgb = 0xfffc3c01;
    /** Tint of the module-panel key sprite without a skin. */
    static constexpr juce::uint32 factoryModulesArgb = 0xff929390;
    /** Tint of the header (bay) key sprite without a skin. */
    static constexpr juce::uint32 factoryBayArgb = 0xff3d3d3d;

    /** One loaded image: its resource name, its pixel size as shipped, and the member it fills. */
    struct LoadedSprite
    {
        const char* resourceName;
        int width, height;
        juce::Image SpriteSet::*member;
    };

    /** The table of images loaded from resources, in the order they are loaded. */
    static const std::vector<LoadedSprite>& loadedSprites();

    /** Loads every image of loadedSprites(), keeps the untinted copies and tints the accent,
        module and bay images with their start colours. */
    SpriteSet();

    /** Re-tints for new skin colours (nullptr for the factory look) and the given accent: with a
        skin, the pads take the skin's pad colour, the lit key a darker, less saturated skin
        accent, and the module and bay keys the skin's colours; without one, the pads and lit key
        return to the loaded images and the module and bay keys to their factory tints. Then
        applyAccent (accent). */
    void applyColours (const SkinColours* skin, juce::Colour accent);

    /** Re-tints the accent key and accent pad with accent. */
    void applyAccent (juce::Colour accent);

    juce::Image knob, knobPhoto, needle;
    juce::Image pad, padSelected;                 ///< tinted by skins
    juce::Image padOriginal, padSelectedOriginal; ///< pad and padSelected as loaded
    juce::Image accentPad;                        ///< padOriginal tinted to the accent
    juce::Image key, keyLit;                      ///< keyLit is tinted by skins
    juce::Image keyLitOriginal;                   ///< keyLit as loaded
    juce::Image accentKey, modulesKey, bayKey;    ///< key tinted to accent, modules and bay colours
    juce::Image trigger, switchOff, switchOn;
    juce::Image faderCapDark, faderCapLight, faderCapDarkGreen, faderCapLightGreen;
};
