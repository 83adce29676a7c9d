#pragma once

#include "look/SkinColours.h"
#include "look/ThemePalette.h"

/** Named colours every view unit shares; each unit that includes this header holds its own
    copy, and they never change. */
const juce::Colour themeSteel { 0xff9d9e9b };
const juce::Colour themeSilver { 0xffb9bec5 };
const juce::Colour themeTeal { 0xff3f6f68 };
const juce::Colour themeGraphite { 0xff45474a };
const juce::Colour themeMist { 0xffe8eaed };
const juce::Colour themeSlate { 0xff4a4c4f };
const juce::Colour themeCharcoal { 0xff26282c };
const juce::Colour themeInk { FactoryArgb::ink };         ///< factory palette entry 5
const juce::Colour themeBayGrey { FactoryArgb::bayGrey }; ///< factory palette entry 4

/** The process-wide colours every view reads while painting, shared by every editor and every
    look-and-feel object in the process. Only ThemeUpdates rewrites it, and only on the message
    thread; it has no lock and the audio thread never reads it. A default-constructed record holds
    the start values. */
struct ThemeColours
{
    static constexpr juce::uint32 factoryChassisArgb = 0xff929390;           ///< light-mode chassis
    static constexpr juce::uint32 factoryBayArgb = FactoryArgb::bayGrey;     ///< light-mode bay
    static constexpr juce::uint32 darkChassisArgb = 0xff000000;              ///< dark-mode chassis
    static constexpr juce::uint32 factoryBayDarkArgb = FactoryArgb::bayGrey; ///< dark-mode bay

    ThemeColours();

    juce::Colour accent;      ///< the accent every view paints with
    juce::Colour accentFill;  ///< accent fill of a pad without a sprite; always equal to accent
    juce::Colour chassis;     ///< chassis colour in light mode
    juce::Colour bay;         ///< bay (panel) colour in light mode
    juce::Colour chassisDark; ///< chassis colour in dark mode
    juce::Colour bayDark;     ///< bay colour in dark mode; sprite-less knob bodies in dark mode

    /** Colours of the last applied skin; meaningful only while skinActive, and kept after the
        skin is removed. Transparent black until a skin is first applied. */
    juce::Colour skinAccent, skinChassis, skinBay, skinModules;
    bool skinActive = false; ///< a skin is applied
};

/** The one ThemeColours record of the process, created with its start values on first use. */
ThemeColours& themeColours();

/** The constant 18-colour table of text, button, menu, pad and trigger colours. One instance,
    reached through styleColours(); never changed at run time. */
struct StyleColours
{
    juce::Colour text;              ///< labels, popup-menu and tooltip text, menu separators
    juce::Colour buttonText;        ///< text-button text (off), inactive menu items, editor labels
    juce::Colour toggleText;        ///< toggle-button text, combo-box arrow
    juce::Colour buttonTop;         ///< text-button colour id; top of a plain button's gradient
    juce::Colour buttonBottom;      ///< bottom of a plain button's gradient
    juce::Colour windowBackground;  ///< resizable-window background colour id
    juce::Colour panelBackground;   ///< popup-menu background id; preset browser background
    juce::Colour tooltipBackground; ///< tooltip background colour id
    juce::Colour padText;           ///< first text colour of a gesture pad
    juce::Colour padSubText;        ///< second text colour of a gesture pad
    juce::Colour padTop;            ///< top of a sprite-less pad's gradient
    juce::Colour padMiddle;         ///< pad gradient stop at 0.45
    juce::Colour padBottom;         ///< bottom of a pad's gradient
    juce::Colour listBackground;    ///< context-menu background; preset list background id
    juce::Colour sliderText;        ///< slider text-box text colour id
    juce::Colour triggerTop;        ///< top of the idle trigger button's gradient
    juce::Colour triggerMiddle;     ///< trigger gradient stop at 0.55
    juce::Colour triggerBottom;     ///< bottom of the trigger gradient
};

/** The one StyleColours table (BrenlowLookAndFeel::getStyleColours returns this reference). */
const StyleColours& styleColours();

/** The two operations that rewrite ThemeColours when a skin is applied or removed. The
    look-and-feel classes call them with the shared record and their own palette, then re-apply
    their colour scheme when asked to. Message thread only. */
namespace ThemeUpdates
{
/** Applies a skin's colours (or, with nullptr, returns to the factory look): rewrites the theme
    and sets the look's palette. The caller always re-applies its colour scheme afterwards. */
void applySkinColours (ThemeColours& theme, ThemePalette& lookPalette, const SkinColours* skin);

/** Returns the theme accent and the look's palette to the factory ones unless a skin is active.
    Returns true when it changed them, i.e. when the caller must re-apply its colour scheme. */
bool applyFactoryAccent (ThemeColours& theme, ThemePalette& lookPalette);
} // namespace ThemeUpdates
