/*
 * Looks up palette entries and derives skin palettes from one constant factory table; a new accent
 * goes into a copy, so the factory table stays as built.
 */
#include "look/ThemePalette.h"

juce::Colour ThemePalette::operator[] (int i) const noexcept
{
    // Out-of-range indices land on the nearest end: -1 reads entry 0 and 9 reads entry 6.
    return colours[(size_t) juce::jlimit (0, numEntries - 1, i)];
}

ThemePalette ThemePalette::withAccent (juce::Colour newAccent) const noexcept
{
    auto result = *this;

    for (auto entry : { textAccent, toggledAccent, sliderFillStart, toggledFill })
        result.colours[(size_t) entry] = newAccent;

    return result;
}

const ThemePalette& factoryPalette()
{
    static const ThemePalette palette { { juce::Colour (FactoryArgb::accent), juce::Colour (FactoryArgb::accent),
                                          juce::Colour (FactoryArgb::accent), juce::Colour (FactoryArgb::ink),
                                          juce::Colour (FactoryArgb::bayGrey), juce::Colour (FactoryArgb::ink),
                                          juce::Colour (FactoryArgb::accent) } };
    return palette;
}
