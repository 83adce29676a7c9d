#pragma once

#include "look/BrenlowLookAndFeel.h"
#include "look/SpriteSet.h"

/** The editor's main look-and-feel, installed as the editor's own look and as the process
    default: buttons, switches, knobs and faders drawn from photographic sprites, some of them
    tinted to the accent and skin colours, with a dark mode. Wherever a sprite it needs is missing
    it draws as BrenlowLookAndFeel does. It also gives document windows (the standalone's main
    window) their frame: a chassis-coloured background, no border, no drawn title, and its own
    title-bar buttons. Sprites are tinted only by the constructor and the colour operations, never
    while painting. Create, use and destroy on the message thread; it must outlive the components
    that use it. */
class Alt3dLookAndFeel : public BrenlowLookAndFeel
{
public:
    /** Builds the base look from the palette, then loads and tints the sprites; light mode. */
    explicit Alt3dLookAndFeel (const ThemePalette& palette);
    ~Alt3dLookAndFeel() override;

    /** Switches dark mode and sets the combo-box text colour for it (the palette's accent when
        dark, teal when light). Does not repaint anything; the caller repaints its views. */
    void setDarkMode (bool shouldBeDark);

    /** True while dark mode is on. */
    bool isDarkMode() const noexcept { return darkMode; }

    /** Applies a skin's colours, or with nullptr returns to the factory look: the base operation
        (theme colours, palette, colour scheme), then the combo-box text colour of the current
        mode, then re-tints the pad, key and accent sprites for the new colours. */
    void applySkinColours (const SkinColours* skin) override;

    /** The base operation; then, unless a skin is active, the combo-box text colour of the
        current mode and the accent key and accent pad sprites re-tinted to the palette's accent. */
    void applyFactoryAccent() override;

    /** The pad sprite the gesture pads draw: the selected pad image when selected. Tinted by
        skins; the reference stays valid until the next colour operation replaces the image. */
    const juce::Image& getPadSprite (bool selected) const noexcept;

    /** The pad sprite tinted to the accent, for a playing pad. */
    const juce::Image& getAccentPadSprite() const noexcept;

    /** A tinted copy of image that keeps its shading and alpha (see SpriteDrawing::tintSprite). */
    static juce::Image tintSprite (const juce::Image& image, juce::Colour colour);

    /** Draws image over area as a nine-slice, corners of sourceCorner image pixels drawn at
        destCorner pixels (see SpriteDrawing::drawNineSlice). */
    static void drawNineSlice (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                               int sourceCorner, float destCorner);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    /** Fills the window with the chassis colour of the current mode (rounded corners), and the
        title strip of a document window (border top plus title bar) with the skin's chassis
        colour, or the factory chassis without a skin. */
    void fillResizableWindowBackground (juce::Graphics&, int w, int h, const juce::BorderSize<int>&,
                                        juce::ResizableWindow&) override;
    /** Draws nothing: the frame has no border. */
    void drawResizableWindowBorder (juce::Graphics&, int w, int h, const juce::BorderSize<int>& border,
                                    juce::ResizableWindow&) override;
    /** Draws nothing: no title text and no icon. */
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                     int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    /** A new title-bar button of the framework's kind (minimise, maximise or close); the window
        owns it. */
    juce::Button* createDocumentWindowButton (int buttonType) override;
    /** Places the buttons as squares of the title bar's height on its row, from the right: close,
        then maximise, then minimise; a missing button takes no place. The buttons always sit on
        the right, whatever the window asks for. */
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW,
                                        int titleBarH, juce::Button* minimiseButton, juce::Button* maximiseButton,
                                        juce::Button* closeButton, bool positionTitleBarButtonsOnLeft) override;

private:
    /** Sets the combo-box text colour for the current mode. */
    void applyComboTextColour();

    SpriteSet sprites;
    bool darkMode = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Alt3dLookAndFeel)
};
