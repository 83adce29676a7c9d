/*
 * Paints two large opaque pictures in code, with no input files. The editor background is computed
 * pixel by pixel from a vertical gradient, a vignette and noise, while the skin picture is built
 * up in layers with juce::Graphics, each blended over the last, so the order of its steps decides
 * the look. Neither function takes random input.
 */
#include "Backdrops.h"

#include "Shading.h"

namespace artwork
{
juce::Image paintAdvancedBackground()
{
    constexpr int kWidth = 2792, kHeight = 1500;
    constexpr float kTop = 0.105f, kBottom = 0.055f; // graphite, lighter where the light falls
    constexpr float kVignette = 0.35f, kGrain = 0.012f;
    // The image is not cleared first, because the loops below write every pixel.
    juce::Image image (juce::Image::RGB, kWidth, kHeight, false, juce::SoftwareImageType());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < kHeight; ++y)
    {
        const auto v = (float) y / (float) (kHeight - 1);
        // brushed grain: one value per row, drifting slowly along it
        const auto grain = kGrain * (fractalNoise1 ((float) y * 0.9f, 3, 3) - 0.5f);

        for (int x = 0; x < kWidth; ++x)
        {
            const auto u = (float) x / (float) (kWidth - 1);
            // Squared distance from a point slightly above the middle (v = 0.45). In a bottom
            // corner it is 0.25 * 1.2 + 0.3025 * 1.6 = 0.784, so the vignette leaves 1 - 0.35 *
            // 0.784, about 73 % of the brightness there.
            const auto corner = (u - 0.5f) * (u - 0.5f) * 1.2f + (v - 0.45f) * (v - 0.45f) * 1.6f;
            // The y term shifts the noise from row to row, so the drift does not line up into
            // vertical bands.
            const auto drift = 0.004f * (noise1 ((float) x * 0.004f + (float) y * 0.37f, 9) - 0.5f);
            auto value = mixf (kTop, kBottom, v) * (1.0f - kVignette * corner) + grain + drift;
            value = clamp01 (value);
            data.setPixelColour (x, y, juce::Colour::fromFloatRGBA (value, value * 1.02f, value * 1.08f, 1.0f));
        }
    }

    return image;
}

juce::Image paintFluoPicture()
{
    const auto width = (float) kFluoPictureWidth, height = (float) kFluoPictureHeight;
    const juce::Colour fluo (0xff00ff88);
    juce::Image image (juce::Image::RGB, kFluoPictureWidth, kFluoPictureHeight, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // graphite field, lighter at the upper left
    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xff34383d), 0.0f, 0.0f, juce::Colour (0xff121416), width, height, false));
    g.fillAll();

    // soft green light pooling behind the waves
    for (const auto& [x, y, radius, alpha] :
         { std::tuple { 1040.0f, 300.0f, 620.0f, 0.16f }, std::tuple { 260.0f, 700.0f, 520.0f, 0.12f },
           std::tuple { 720.0f, 520.0f, 300.0f, 0.08f } })
    {
        // The gradient ends at x + radius with alpha 0, exactly on the rim of the ellipse filled
        // below, so the glow has no visible edge.
        g.setGradientFill (
            juce::ColourGradient (fluo.withAlpha (alpha), x, y, fluo.withAlpha (0.0f), x + radius, y, true));
        g.fillEllipse (x - radius, y - radius, 2.0f * radius, 2.0f * radius);
    }

    // two ribbons of wave lines: each line a sum of two slow sines whose phase and height drift
    // across the ribbon, drawn as a wide faint glow, a middle halo and a bright core
    struct Ribbon
    {
        int lines;
        float top, spread, amplitude, wavelength, phaseDrift, coreAlpha;
    };

    for (const auto& ribbon : { Ribbon { 22, 330.0f, 210.0f, 120.0f, 1180.0f, 1.3f, 0.75f },
                                Ribbon { 12, 610.0f, 120.0f, 70.0f, 760.0f, -0.9f, 0.45f } })
    {
        for (int i = 0; i < ribbon.lines; ++i)
        {
            // Runs from 0 at the first line to 1 at the last, so a ribbon needs at least two
            // lines.
            const auto t = (float) i / (float) (ribbon.lines - 1);
            juce::Path wave;

            // The lines run 20 pixels past both sides, which keeps the round ends of even the 14
            // pixel stroke out of the picture.
            for (float x = -20.0f; x <= width + 20.0f; x += 6.0f)
            {
                const auto phase = juce::MathConstants<float>::twoPi * x / ribbon.wavelength + ribbon.phaseDrift * t;
                const auto y = ribbon.top + ribbon.spread * t +
                               ribbon.amplitude * (0.7f + 0.3f * t) * std::sin (phase) +
                               0.35f * ribbon.amplitude * std::sin (2.3f * phase + 2.0f * t);

                // True for the first point alone: x starts at -20 and the next value is -14.
                if (x < -19.0f)
                    wave.startNewSubPath (x, y);
                else
                    wave.lineTo (x, y);
            }

            // lines in the middle of a ribbon are the brightest
            const auto weight = 0.35f + 0.65f * std::sin (kPi * t);

            g.setColour (fluo.withAlpha (0.035f * weight));
            g.strokePath (wave,
                          juce::PathStrokeType (14.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            g.setColour (fluo.withAlpha (0.10f * weight));
            g.strokePath (wave,
                          juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            g.setColour (fluo.interpolatedWith (juce::Colours::white, 0.25f).withAlpha (ribbon.coreAlpha * weight));
            g.strokePath (wave,
                          juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }

    // darker corners keep the eye on the middle
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, width * 0.5f, height * 0.5f,
                                             juce::Colours::black.withAlpha (0.45f), 0.0f, 0.0f, true));
    // The radius reaches from the centre to a corner, so all four corners get the full 45 % black
    // and the middle stays as it was.
    g.fillAll();
    return image;
}
} // namespace artwork
