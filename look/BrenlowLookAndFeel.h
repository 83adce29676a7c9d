#pragma once

#include "look/SkinColours.h"
#include "look/ThemeColours.h"
#include "look/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The product's base look-and-feel: draws the framework's standard controls in the product
    style (bevelled buttons, switch toggles, display-panel combo boxes, embossed labels, arc knobs,
    thin faders), maps every font to one of four embedded typefaces, and owns the colour-scheme
    step that skins and the factory accent go through. The views also call drawLcdPanel, drawLed
    and drawBay directly. Component properties named in StyleProperties choose drawing variants.
    Create, use and destroy on the message thread; it must outlive the components that use it. */
class BrenlowLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Copies the palette, loads the four embedded typefaces and applies the colour scheme. */
    explicit BrenlowLookAndFeel (const ThemePalette& palette);
    ~BrenlowLookAndFeel() override;

    /** Resolves a font to an embedded typeface: a name containing "Courier" or "Mono" gives the
        monospaced face, an italic font the italic slab face, a bold font the bold face, any other
        the semi-bold face. Falls back to the framework's face if an embedded one is missing. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    /** Rewrites the shared theme colours and this object's palette for a skin (nullptr returns
        to the factory look), then re-applies the colour scheme. */
    virtual void applySkinColours (const SkinColours* skin);

    /** Returns the accent to the factory one unless a skin is active, re-applying the colour
        scheme when it changed anything. Called at construction of the editor and after every skin
        change. */
    virtual void applyFactoryAccent();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    /** Draws the recessed display panel (tempo display, combo boxes) over r, in pixels. */
    void drawLcdPanel (juce::Graphics& g, juce::Rectangle<float> r) const;

    /** Draws a 6-pixel LED centred in r: lit in c with a glow, or dark when off. */
    void drawLed (juce::Graphics& g, juce::Rectangle<float> r, bool on, juce::Colour c) const;

    /** Draws a recessed bay (panel) over r with the given corner size; a fully transparent fill
        takes the theme's chassis colour (its dark-mode one when dark). */
    void drawBay (juce::Graphics& g, juce::Rectangle<float> r, bool dark, float cornerSize, juce::Colour fill) const;

    /** This object's palette, as last set by the constructor or a skin operation. */
    const ThemePalette& getPalette() const noexcept { return palette; }

    /** The constant style colour table, for any component. */
    static const StyleColours& getStyleColours (juce::Component&) { return styleColours(); }

protected:
    /** Sets the framework colour ids the standard controls read from the palette and the style
        colours. */
    void applyColourScheme();

    /** The four embedded faces; null only if an embedded font could not be read. */
    struct Typefaces
    {
        juce::Typeface::Ptr semiBold, bold, mono, italic;
    };

    ThemePalette palette;
    Typefaces typefaces;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrenlowLookAndFeel)
};
