/*
 * Holds the process-wide colours that views paint with and switches them between the factory look
 * and a skin. Each switch rewrites the shared record and the caller's palette in the same call, so
 * their accents agree. The skinActive flag set by applySkinColours then decides whether
 * applyFactoryAccent may act.
 */
#include "look/ThemeColours.h"

namespace
{
constexpr juce::uint32 styleTextArgb = 0xff9d9e9b;

// Reads both accents back from the palette it has just assigned; entries 0 and 6 share one factory
// colour, which keeps accentFill equal to accent.
void setFactoryAccent (ThemeColours& theme, ThemePalette& lookPalette)
{
    lookPalette = factoryPalette();
    theme.accent = lookPalette[ThemePalette::textAccent];
    theme.accentFill = lookPalette[ThemePalette::toggledFill];
}
} // namespace

ThemeColours::ThemeColours()
    : accent (factoryPalette()[ThemePalette::textAccent])
    , accentFill (factoryPalette()[ThemePalette::toggledFill])
    , chassis (factoryChassisArgb)
    , bay (factoryBayArgb)
    , chassisDark (darkChassisArgb)
    , bayDark (factoryBayDarkArgb)
{
}

ThemeColours& themeColours()
{
    static ThemeColours theme;
    return theme;
}

const StyleColours& styleColours()
{
    const juce::Colour text { styleTextArgb };
    const juce::Colour grey { FactoryArgb::bayGrey };
    const juce::Colour ink { FactoryArgb::ink };

    // Filled by position, so the order here must follow the members of StyleColours.
    static const StyleColours table {
        text, // text
        text, // buttonText
        text, // toggleText
        grey, // buttonTop
        ink,  // buttonBottom
        grey, // windowBackground
        grey, // panelBackground
        grey, // tooltipBackground
        text, // padText
        text, // padSubText
        grey, // padTop
        grey, // padMiddle
        ink,  // padBottom
        grey, // listBackground
        text, // sliderText
        grey, // triggerTop
        grey, // triggerMiddle
        ink,  // triggerBottom
    };
    return table;
}

namespace ThemeUpdates
{
void applySkinColours (ThemeColours& theme, ThemePalette& lookPalette, const SkinColours* skin)
{
    // Set ahead of the branch because the dark chassis stays black with or without a skin.
    theme.chassisDark = juce::Colour (ThemeColours::darkChassisArgb);

    if (skin == nullptr)
    {
        // The skin fields keep the last skin's colours; only the flag says they are stale.
        theme.skinActive = false;
        theme.chassis = juce::Colour (ThemeColours::factoryChassisArgb);
        theme.bay = juce::Colour (ThemeColours::factoryBayArgb);
        theme.bayDark = juce::Colour (ThemeColours::factoryBayDarkArgb);
        setFactoryAccent (theme, lookPalette);
        return;
    }

    theme.skinActive = true;
    theme.skinAccent = skin->accent;
    theme.skinChassis = skin->chassis;
    theme.skinBay = skin->bay;
    theme.skinModules = skin->modules;

    theme.chassis = skin->chassis;
    theme.bay = skin->bay;
    theme.bayDark = skin->bay;
    theme.accent = skin->accent;
    theme.accentFill = skin->accent;

    // Starts from the factory palette rather than lookPalette, so the ink and bay entries don't
    // depend on what the look held before.
    lookPalette = factoryPalette().withAccent (skin->accent);
}

bool applyFactoryAccent (ThemeColours& theme, ThemePalette& lookPalette)
{
    if (theme.skinActive)
        return false;

    setFactoryAccent (theme, lookPalette);
    return true;
}
} // namespace ThemeUpdates
