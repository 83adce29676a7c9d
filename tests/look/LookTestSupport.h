#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>

/** Helpers the look tests share: painting a component with a given look into an image (no
    display needed), and comparing the pixels that come out. */
namespace LookTestSupport
{
/** Paints component, sized width × height and using look, into a new ARGB image cleared to
    background. The component is not put on the desktop. */
inline juce::Image renderComponent (juce::Component& component, juce::LookAndFeel& look, int width, int height,
                                    juce::Colour background = juce::Colours::transparentBlack)
{
    component.setLookAndFeel (&look);
    component.setSize (width, height);

    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (image);
        g.fillAll (background);
        component.paintEntireComponent (g, false);
    }

    component.setLookAndFeel (nullptr);
    return image;
}

/** Runs draw into a new ARGB image of the given size, cleared to background. */
template <typename DrawFunction>
juce::Image renderWith (int width, int height, DrawFunction&& draw,
                        juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);
    draw (g);
    return image;
}

/** Number of pixels of image (within area, or all of it) that differ from colour in any channel
    by more than tolerance. */
inline int countPixelsDifferentFrom (const juce::Image& image, juce::Colour colour, int tolerance = 0,
                                     juce::Rectangle<int> area = {})
{
    if (area.isEmpty())
        area = image.getBounds();

    area = area.getIntersection (image.getBounds());
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            const auto far = [tolerance] (int a, int b) { return std::abs (a - b) > tolerance; };

            if (far (p.getAlpha(), colour.getAlpha()) || far (p.getRed(), colour.getRed())
                || far (p.getGreen(), colour.getGreen()) || far (p.getBlue(), colour.getBlue()))
                ++count;
        }

    return count;
}

/** Success when every channel of actual (alpha included) lies within tolerance of expected. */
inline ::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };

    if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
        && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "got " << actual.toDisplayString (true) << ", expected "
                                         << expected.toDisplayString (true);
}

/** Two images of the same size with identical pixels. */
inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}
} // namespace LookTestSupport
