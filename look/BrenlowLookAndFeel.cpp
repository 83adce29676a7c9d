#include "look/BrenlowLookAndFeel.h"

#include "look/EmbeddedTypefaces.h"

BrenlowLookAndFeel::BrenlowLookAndFeel (const ThemePalette& paletteToUse)
    : palette (paletteToUse)
{
    typefaces.semiBold = EmbeddedTypefaces::create (EmbeddedTypefaces::semiBoldResource);
    typefaces.bold = EmbeddedTypefaces::create (EmbeddedTypefaces::boldResource);
    typefaces.mono = EmbeddedTypefaces::create (EmbeddedTypefaces::monoResource);
    typefaces.italic = EmbeddedTypefaces::create (EmbeddedTypefaces::italicResource);

    applyColourScheme();
}

BrenlowLookAndFeel::~BrenlowLookAndFeel() = default;

void BrenlowLookAndFeel::applyColourScheme()
{
    const auto& style = styleColours();

    setColour (juce::ResizableWindow::backgroundColourId, style.windowBackground);
    setColour (juce::Slider::textBoxTextColourId, style.sliderText);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, style.text);
    setColour (juce::TextButton::buttonColourId, style.buttonTop);
    setColour (juce::TextButton::textColourOffId, style.buttonText);
    setColour (juce::TextButton::buttonOnColourId, palette[ThemePalette::toggledAccent]);
    setColour (juce::TextButton::textColourOnId, palette[ThemePalette::toggledText]);
    setColour (juce::ToggleButton::textColourId, style.toggleText);
    setColour (juce::ComboBox::backgroundColourId, palette[ThemePalette::bayGrey]);
    setColour (juce::ComboBox::textColourId, palette[ThemePalette::textAccent]);
    setColour (juce::ComboBox::outlineColourId, juce::Colours::black);
    setColour (juce::ComboBox::arrowColourId, style.toggleText);
    setColour (juce::PopupMenu::backgroundColourId, style.panelBackground);
    setColour (juce::PopupMenu::textColourId, style.text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, palette[ThemePalette::textAccent].withAlpha (0.3f));
    setColour (juce::PopupMenu::highlightedTextColourId, style.text);
    setColour (juce::TooltipWindow::backgroundColourId, style.tooltipBackground);
    setColour (juce::TooltipWindow::textColourId, style.text);
}

void BrenlowLookAndFeel::applySkinColours (const SkinColours* skin)
{
    ThemeUpdates::applySkinColours (themeColours(), palette, skin);
    applyColourScheme();
}

void BrenlowLookAndFeel::applyFactoryAccent()
{
    if (ThemeUpdates::applyFactoryAccent (themeColours(), palette))
        applyColourScheme();
}

// ---- drawing (stubs: the framework's drawing until the product drawing lands) ----

juce::Typeface::Ptr BrenlowLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    return LookAndFeel_V4::getTypefaceForFont (font);
}

void BrenlowLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour& c, bool h,
                                               bool d)
{
    LookAndFeel_V4::drawButtonBackground (g, b, c, h, d);
}

juce::Font BrenlowLookAndFeel::getTextButtonFont (juce::TextButton& b, int h)
{
    return LookAndFeel_V4::getTextButtonFont (b, h);
}

void BrenlowLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool h, bool d)
{
    LookAndFeel_V4::drawButtonText (g, b, h, d);
}

void BrenlowLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& b, bool h, bool d)
{
    LookAndFeel_V4::drawToggleButton (g, b, h, d);
}

void BrenlowLookAndFeel::drawComboBox (juce::Graphics& g, int w, int h, bool down, int bx, int by, int bw, int bh,
                                       juce::ComboBox& box)
{
    LookAndFeel_V4::drawComboBox (g, w, h, down, bx, by, bw, bh, box);
}

juce::Font BrenlowLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return LookAndFeel_V4::getComboBoxFont (box);
}

void BrenlowLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    LookAndFeel_V4::positionComboBoxText (box, label);
}

void BrenlowLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    LookAndFeel_V4::drawLabel (g, label);
}

juce::Font BrenlowLookAndFeel::getLabelFont (juce::Label& label)
{
    return LookAndFeel_V4::getLabelFont (label);
}

void BrenlowLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int w, int h, float pos, float minPos,
                                           float maxPos, juce::Slider::SliderStyle style, juce::Slider& s)
{
    LookAndFeel_V4::drawLinearSlider (g, x, y, w, h, pos, minPos, maxPos, style, s);
}

void BrenlowLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int w, int h, float pos, float start,
                                           float end, juce::Slider& s)
{
    LookAndFeel_V4::drawRotarySlider (g, x, y, w, h, pos, start, end, s);
}

void BrenlowLookAndFeel::drawLcdPanel (juce::Graphics&, juce::Rectangle<float>) const {}

void BrenlowLookAndFeel::drawLed (juce::Graphics&, juce::Rectangle<float>, bool, juce::Colour) const {}

void BrenlowLookAndFeel::drawBay (juce::Graphics&, juce::Rectangle<float>, bool, float, juce::Colour) const {}
