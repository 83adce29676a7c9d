#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The factory colours as raw ARGB values, usable in constant expressions and safe to read from
    any unit's static initialisation (juce::Colour itself has no constexpr constructor). */
namespace FactoryArgb
{
inline constexpr juce::uint32 accent = 0xfffd3d01;  ///< the factory orange accent
inline constexpr juce::uint32 ink = 0xff12151b;     ///< near-black ink of gradients and toggled text
inline constexpr juce::uint32 bayGrey = 0xff3d3d3d; ///< grey of the bays (panels)
} // namespace FactoryArgb

/** The seven colours a look-and-feel object is built from. Each look-and-feel keeps its own copy;
    only the skin operations (ThemeUpdates) replace it. Message thread only. */
struct ThemePalette
{
    /** Entry indices, in table order, named after the role the looks give each entry. */
    enum Entry : int
    {
        textAccent = 0,      ///< combo-box text, menu highlight, LED, slider fill end, fader line
        toggledAccent = 1,   ///< toggled button fill id, rotary arc, switch thumb when on, dim overlay
        sliderFillStart = 2, ///< start of the linear slider's fill gradient
        toggledText = 3,     ///< text colour of a toggled text button
        bayGrey = 4,         ///< combo-box background, top of display-panel and switch-track gradients
        ink = 5,             ///< bottom of the display-panel and switch-track gradients
        toggledFill = 6,     ///< fill of a toggled button
        numEntries = 7
    };

    std::array<juce::Colour, numEntries> colours;

    /** Entry i, with i clamped to 0..6. */
    juce::Colour operator[] (int i) const noexcept;

    /** This palette with the four accent entries (0, 1, 2 and 6) replaced by the given colour;
        the ink and bay entries are kept. */
    ThemePalette withAccent (juce::Colour newAccent) const noexcept;

    bool operator== (const ThemePalette& other) const noexcept { return colours == other.colours; }
    bool operator!= (const ThemePalette& other) const noexcept { return ! (*this == other); }
};

/** The one factory palette of the process, built on first use (so it is ready before the shared
    ThemeColours copies from it, whatever the order of static initialisation). Never changes. */
const ThemePalette& factoryPalette();
