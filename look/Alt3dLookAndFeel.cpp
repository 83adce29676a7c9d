#include "look/Alt3dLookAndFeel.h"

#include "look/StyleProperties.h"

#include <algorithm>
#include <cmath>

namespace
{
//==============================================================================
// Buttons.
constexpr float keySpriteGrowth = 4.0f;    ///< px the key sprite reaches past the button on every side
constexpr int keySourceCorner = 28;        ///< image px of a key sprite's corner
constexpr float keyDestCorner = 14.0f;     ///< px the key sprite's corner is drawn at
constexpr float triggerCorner = 5.0f;      ///< px corner of the trigger's overlays
constexpr float plainCorner = 2.0f;        ///< px corner of any other button's overlays
constexpr float overlayInset = 0.5f;       ///< px the overlays keep inside the bounds
constexpr float dimOverlayAlpha = 0.45f;   ///< accent overlay of a dimmed module button
constexpr float downOverlayAlpha = 0.1f;   ///< white overlay while pressed
constexpr float hoverOverlayAlpha = 0.05f; ///< white overlay under the mouse

//==============================================================================
// Switch toggles, in px from the left of the bounds (x) and the vertical centre (cy).
constexpr float ledLeft = 3.5f;                ///< LED box left of x
constexpr float ledAbove = 3.0f;               ///< LED box top above cy
constexpr float ledSize = 6.0f;                ///< LED box side
constexpr float ledSpace = 14.5f;              ///< the switch moves right by this when it has an LED
constexpr float switchLeft = -3.0f;            ///< switch sprite left of x (the sprite has a shadow margin)
constexpr float switchAbove = 8.5f;            ///< switch sprite top above cy
constexpr float switchWidth = 27.0f;           ///< switch sprite width
constexpr float switchHeight = 17.0f;          ///< switch sprite height
constexpr float barLeft = 2.0f;                ///< lit bar left of x
constexpr float barAbove = 3.0f;               ///< lit bar top above cy
constexpr float barWidth = 6.7562f;            ///< lit bar width
constexpr float barHeight = 6.0f;              ///< lit bar height
constexpr float barCorner = 1.5f;              ///< lit bar corner
constexpr float thumbLeft = 10.7562f;          ///< thumb left of x, just right of the bar
constexpr float thumbAbove = 3.9281f;          ///< thumb top above cy
constexpr float thumbWidth = 9.7314f;          ///< thumb width
constexpr float thumbHeight = 7.8562f;         ///< thumb height
constexpr float thumbCorner = 2.0f;            ///< thumb corner
constexpr juce::uint32 thumbArgb = 0xff717274; ///< grey of the thumb in the on position
constexpr float toggleTrackWidth = 21.0f;      ///< px the switch occupies before its text
constexpr int toggleTextGap = 6;               ///< px between the switch and its text
constexpr float toggleTextHeight = 11.0f;      ///< px font height of the toggle's text

//==============================================================================
// Knobs. D is the knob diameter, R its radius; fractions are of D or R as named.
constexpr float knobDiameterOfBounds = 0.92f;       ///< D as a fraction of the smaller side
constexpr float knobShadowOffsetX = 0.02f;          ///< shadow offset right, of the shadowed diameter
constexpr float knobShadowOffsetY = 0.05f;          ///< shadow offset down, of the shadowed diameter
constexpr float knobShadowAlpha = 0.25f;            ///< black alpha of the knob shadow
constexpr float moduleNeedleOfDiameter = 0.93f;     ///< module knob: needle sprite side, of D
constexpr float pointerInnerOfRadius = 0.16f;       ///< pointer line start, of R
constexpr float modulePointerOuterOfRadius = 0.72f; ///< module knob: pointer line end, of R
constexpr float pointerThicknessOfRadius = 0.1f;    ///< pointer line thickness, of R
constexpr float pointerShadowAlpha = 0.5f;          ///< black alpha of the pointer's shadow
constexpr float pointerShadowDropOfRadius = 0.03f;  ///< pointer shadow drop, of R
constexpr float fallbackOutlineAlpha = 0.4f;        ///< black alpha of a sprite-less knob's outline
constexpr float fallbackOutlineInset = 0.5f;        ///< px inset of that outline
constexpr float fallbackOutlineThickness = 1.0f;    ///< px thickness of that outline
constexpr float dotRadiusOfRadius = 0.51f;          ///< value dot distance from the centre, of R
constexpr float fallbackDotOfRadius = 0.3f;         ///< module knob without sprite: dot diameter, of R
constexpr float bodyOfDiameter = 0.79f;             ///< knob body's disc diameter, of D
// The body sprites' disc fills this fraction of the image; the rest is their drop shadow.
constexpr float bodyDiscOfSprite = 0.8518519f;
constexpr float flatNeedleOfBody = 0.97f;         ///< flat knob: needle sprite side E, of the body
constexpr float flatPointerOuterOfNeedle = 0.36f; ///< flat knob: pointer line end, of E
constexpr float dotUnitOfRadius = 0.127f;         ///< value dot unit q, of R
constexpr float dotShadowOfUnit = 1.24f;          ///< value dot shadow diameter, of q
constexpr float dotShadowDrop = 0.6f;             ///< px the dot's shadow sits lower
constexpr float dotShadowAlpha = 0.5f;            ///< black alpha of the dot's shadow
constexpr float dotOfUnit = 1.1f;                 ///< value dot diameter, of q

//==============================================================================
// Faders, in px around the vertical centre cy.
constexpr float faderTrackHalfHeight = 4.0f;              ///< track and fill reach this far above and below cy
constexpr float faderTrackCorner = 4.0f;                  ///< track and fill corner
constexpr juce::uint32 faderTrackTopArgb = 0xff0f1116;    ///< track gradient top
constexpr juce::uint32 faderTrackBottomArgb = 0xff171a20; ///< track gradient bottom
constexpr float faderTrackOutlineAlpha = 0.5f;            ///< black alpha of the track outline
constexpr float faderTrackOutlineThickness = 1.0f;        ///< px thickness of the track outline
constexpr float greenCapMinHueDegrees = 60.0f;            ///< skin accents strictly above this hue get green caps
constexpr float greenCapMaxHueDegrees = 200.0f;           ///< ... and strictly below this one
constexpr float degreesPerTurn = 360.0f;                  ///< juce::Colour hues are in turns
// Hues are compared in thousandths of a degree, so that float noise cannot push an 8-bit colour
// whose hue is exactly 60 or 200 degrees across the boundary (neighbouring 8-bit hues lie at
// least 0.2 degrees apart).
constexpr float hueStepsPerDegree = 1000.0f;
constexpr float capHeight = 34.0f;           ///< cap height; its width keeps the sprite's aspect
constexpr float capFallbackWidth = 7.0f;     ///< cap width without a sprite
constexpr float capShadowDrop = 2.0f;        ///< px the cap's shadow sits lower
constexpr float capCorner = 3.0f;            ///< corner of the cap's shadow and fallback body
constexpr float capShadowAlpha = 0.35f;      ///< black alpha of the cap's shadow
constexpr float capFallbackBrighter = 0.15f; ///< fallback cap gradient top, brighter than the chassis
constexpr float capFallbackDarker = 0.1f;    ///< fallback cap gradient bottom, darker than the chassis
constexpr float capLineWidth = 1.5f;         ///< fallback cap centre line width
constexpr float capLineHalfHeight = 15.0f;   ///< fallback cap centre line reaches this far from cy

//==============================================================================
// Window frame.
constexpr float windowCorner = 10.0f;           ///< px corner of the window and of its title strip's top
constexpr int frameButtonRightMargin = 4;       ///< px between the close button and the right edge
constexpr float frameSymbolOfSide = 0.2f;       ///< half-size of a title-bar symbol, of the button's smaller side
constexpr float frameSymbolThickness = 1.4f;    ///< px line thickness of the symbols
constexpr float frameDarkBaseBrightness = 0.5f; ///< a base below this perceived brightness gets a light symbol
constexpr juce::uint32 frameDarkSymbolArgb = 0xff3d3d3d; ///< symbol on a light base
constexpr float frameDownAlpha = 1.0f;                   ///< symbol alpha while pressed
constexpr float frameHoverAlpha = 0.95f;                 ///< symbol alpha under the mouse
constexpr float frameIdleAlpha = 0.7f;                   ///< symbol alpha otherwise

//==============================================================================
/** The title-strip and title-button base colour: the skin's chassis while a skin is active, the
    factory chassis otherwise (in either mode). */
juce::Colour frameBaseColour()
{
    const auto& theme = themeColours();
    return theme.skinActive ? theme.skinChassis : juce::Colour (ThemeColours::factoryChassisArgb);
}

/** A point at distance rho from (cx, cy) along angle theta, clockwise from straight up. */
juce::Point<float> alongAngle (float cx, float cy, float theta, float rho)
{
    return { cx + std::sin (theta) * rho, cy - std::cos (theta) * rho };
}

/** The knob's pointer: a line from radius inner to radius outer along theta, with a dark copy
    below it so it reads on the light needle sprite. */
void drawPointerLine (juce::Graphics& g, float cx, float cy, float theta, float inner, float outer, float radius,
                      juce::Colour colour)
{
    juce::Path line;
    line.startNewSubPath (alongAngle (cx, cy, theta, inner));
    line.lineTo (alongAngle (cx, cy, theta, outer));

    const juce::PathStrokeType stroke (pointerThicknessOfRadius * radius, juce::PathStrokeType::curved,
                                       juce::PathStrokeType::rounded);

    g.setColour (juce::Colours::black.withAlpha (pointerShadowAlpha));
    g.strokePath (line, stroke, juce::AffineTransform::translation (0.0f, pointerShadowDropOfRadius * radius));
    g.setColour (colour);
    g.strokePath (line, stroke);
}

/** A square of the given side centred on (cx, cy). */
juce::Rectangle<float> squareAround (float cx, float cy, float side)
{
    return juce::Rectangle<float> (side, side).withCentre ({ cx, cy });
}

/** A sprite-less knob body: a filled disc with its outline. */
void drawFallbackDisc (juce::Graphics& g, juce::Rectangle<float> disc, juce::Colour fill)
{
    g.setColour (fill);
    g.fillEllipse (disc);
    g.setColour (juce::Colours::black.withAlpha (fallbackOutlineAlpha));
    g.drawEllipse (disc.reduced (fallbackOutlineInset), fallbackOutlineThickness);
}

/** The soft shadow under a knob of the given disc. */
void drawKnobShadow (juce::Graphics& g, juce::Rectangle<float> disc)
{
    g.setColour (juce::Colours::black.withAlpha (knobShadowAlpha));
    g.fillEllipse (disc.translated (knobShadowOffsetX * disc.getWidth(), knobShadowOffsetY * disc.getHeight()));
}

//==============================================================================
/** A title-bar button of a document window: a close cross or a minimise/maximise dash in a
    colour that reads on the title strip. Message thread. */
class FrameButton : public juce::Button
{
public:
    /** kind: the framework's title-bar button kind (DocumentWindow::minimiseButton,
        maximiseButton or closeButton). */
    explicit FrameButton (int kind)
        : juce::Button ({})
        , type (kind)
    {
    }

    /** The framework's title-bar button kind this button was made for. */
    const int type;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override
    {
        const auto base = frameBaseColour();
        const auto symbol =
            base.getPerceivedBrightness() < frameDarkBaseBrightness ? themeSilver : juce::Colour (frameDarkSymbolArgb);
        const auto alpha = shouldDrawButtonAsDown ? frameDownAlpha
                                                  : (shouldDrawButtonAsHighlighted ? frameHoverAlpha : frameIdleAlpha);

        const auto centre = getLocalBounds().toFloat().getCentre();
        const auto r = frameSymbolOfSide * static_cast<float> (std::min (getWidth(), getHeight()));

        // One path for both strokes of the cross, so their crossing is not painted twice.
        juce::Path shape;

        if (type == juce::DocumentWindow::closeButton)
        {
            shape.startNewSubPath (centre.x - r, centre.y - r);
            shape.lineTo (centre.x + r, centre.y + r);
            shape.startNewSubPath (centre.x + r, centre.y - r);
            shape.lineTo (centre.x - r, centre.y + r);
        }
        else
        {
            shape.startNewSubPath (centre.x - r, centre.y);
            shape.lineTo (centre.x + r, centre.y);
        }

        g.setColour (symbol.withAlpha (alpha));
        g.strokePath (shape, juce::PathStrokeType (frameSymbolThickness));
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrameButton)
};
} // namespace

//==============================================================================
Alt3dLookAndFeel::Alt3dLookAndFeel (const ThemePalette& paletteToUse)
    : BrenlowLookAndFeel (paletteToUse)
{
}

Alt3dLookAndFeel::~Alt3dLookAndFeel() = default;

void Alt3dLookAndFeel::applyComboTextColour()
{
    setColour (juce::ComboBox::textColourId, darkMode ? palette[ThemePalette::textAccent] : themeTeal);
}

void Alt3dLookAndFeel::setDarkMode (bool shouldBeDark)
{
    darkMode = shouldBeDark;
    applyComboTextColour();
}

void Alt3dLookAndFeel::applySkinColours (const SkinColours* skin)
{
    BrenlowLookAndFeel::applySkinColours (skin);
    applyComboTextColour();
    sprites.applyColours (skin, palette[ThemePalette::textAccent]);
}

void Alt3dLookAndFeel::applyFactoryAccent()
{
    BrenlowLookAndFeel::applyFactoryAccent();

    // While a skin is active its accent stays, and so do the sprites tinted to it.
    if (themeColours().skinActive)
        return;

    applyComboTextColour();
    sprites.applyAccent (palette[ThemePalette::textAccent]);
}

const juce::Image& Alt3dLookAndFeel::getPadSprite (bool selected) const noexcept
{
    return selected ? sprites.padSelected : sprites.pad;
}

const juce::Image& Alt3dLookAndFeel::getAccentPadSprite() const noexcept
{
    return sprites.accentPad;
}

juce::Image Alt3dLookAndFeel::tintSprite (const juce::Image& image, juce::Colour colour)
{
    return SpriteDrawing::tintSprite (image, colour);
}

void Alt3dLookAndFeel::drawNineSlice (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area,
                                      int sourceCorner, float destCorner)
{
    SpriteDrawing::drawNineSlice (g, image, area, sourceCorner, destCorner);
}

//==============================================================================
void Alt3dLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                             const juce::Colour& backgroundColour, bool shouldDrawButtonAsHighlighted,
                                             bool shouldDrawButtonAsDown)
{
    const auto trigger = StyleProperties::isTriggerStyle (button);
    const auto on = button.getToggleState();
    const auto dimmed = StyleProperties::isSet (button, StyleProperties::dim);

    // Without a skin, the dark panel's module buttons match the pads rather than the grey keys.
    const juce::Image* sprite = &sprites.key;

    if (trigger)
        sprite = on ? &sprites.accentKey : &sprites.trigger;
    else if (on)
        sprite = &sprites.accentKey;
    else if (dimmed)
        sprite = &sprites.keyLit;
    else if (StyleProperties::isSet (button, StyleProperties::moduleButton))
        sprite = (darkMode && ! themeColours().skinActive) ? &sprites.pad : &sprites.modulesKey;
    else if (StyleProperties::isSet (button, StyleProperties::headerButton))
        sprite = &sprites.bayKey;

    if (! sprite->isValid())
    {
        BrenlowLookAndFeel::drawButtonBackground (g, button, backgroundColour, shouldDrawButtonAsHighlighted,
                                                  shouldDrawButtonAsDown);
        return;
    }

    const auto bounds = button.getLocalBounds().toFloat();
    drawNineSlice (g, *sprite, bounds.expanded (keySpriteGrowth), keySourceCorner, keyDestCorner);

    const auto corner = trigger ? triggerCorner : plainCorner;
    const auto overlay = juce::Rectangle<float> (bounds.getX() + overlayInset, bounds.getY() + overlayInset,
                                                 std::max (bounds.getWidth() - 2.0f * overlayInset, 0.0f),
                                                 std::max (bounds.getHeight() - 2.0f * overlayInset, 0.0f));

    if (dimmed)
    {
        g.setColour (palette[ThemePalette::toggledAccent].withAlpha (dimOverlayAlpha));
        g.fillRoundedRectangle (overlay, corner);
    }

    if (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted)
    {
        g.setColour (juce::Colours::white.withAlpha (shouldDrawButtonAsDown ? downOverlayAlpha : hoverOverlayAlpha));
        g.fillRoundedRectangle (overlay, corner);
    }
}

void Alt3dLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto on = button.getToggleState();
    const auto& sprite = on ? sprites.switchOn : sprites.switchOff;

    if (! sprite.isValid())
    {
        BrenlowLookAndFeel::drawToggleButton (g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }

    const auto bounds = button.getLocalBounds();
    auto x = static_cast<float> (bounds.getX());
    // Whole-pixel centre, so the switch sits on the same rows at every odd and even height.
    const auto cy = static_cast<float> (bounds.getY() + bounds.getHeight() / 2);
    const auto accent = palette[ThemePalette::textAccent];

    if (StyleProperties::isSet (button, StyleProperties::led))
    {
        drawLed (g, { x + ledLeft, cy - ledAbove, ledSize, ledSize }, on, accent);
        x += ledSpace;
    }

    g.setOpacity (1.0f);
    g.drawImage (sprite, { x + switchLeft, cy - switchAbove, switchWidth, switchHeight });

    if (on)
    {
        g.setColour (accent);
        g.fillRoundedRectangle ({ x + barLeft, cy - barAbove, barWidth, barHeight }, barCorner);
        g.setColour (juce::Colour (thumbArgb));
        g.fillRoundedRectangle ({ x + thumbLeft, cy - thumbAbove, thumbWidth, thumbHeight }, thumbCorner);
    }

    const auto text = button.getButtonText();

    if (text.isEmpty())
        return;

    const auto textLeft =
        bounds.getX() + juce::roundToInt (x + toggleTrackWidth - static_cast<float> (bounds.getX())) + toggleTextGap;
    const auto textArea = bounds.withLeft (std::min (textLeft, bounds.getRight()));

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (juce::Font (toggleTextHeight, juce::Font::plain));
    g.drawText (text, textArea, juce::Justification::centredLeft, true);
}

//==============================================================================
void Alt3dLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                         float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                         juce::Slider& slider)
{
    const auto& theme = themeColours();
    const auto diameter = knobDiameterOfBounds * static_cast<float> (std::min (width, height));
    const auto radius = diameter / 2.0f;
    const auto cx = static_cast<float> (x) + static_cast<float> (width) / 2.0f;
    const auto cy = static_cast<float> (y) + static_cast<float> (height) / 2.0f;
    const auto theta = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const auto pointerColour = palette[ThemePalette::toggledAccent];
    const auto fallbackFill = darkMode ? theme.bayDark : theme.chassis;

    if (StyleProperties::isSet (slider, StyleProperties::moduleKnob))
    {
        const auto disc = squareAround (cx, cy, diameter);
        drawKnobShadow (g, disc);

        if (sprites.needle.isValid())
        {
            g.setOpacity (1.0f);
            g.drawImage (sprites.needle, squareAround (cx, cy, moduleNeedleOfDiameter * diameter));
            drawPointerLine (g, cx, cy, theta, pointerInnerOfRadius * radius, modulePointerOuterOfRadius * radius,
                             radius, pointerColour);
            return;
        }

        drawFallbackDisc (g, disc, fallbackFill);
        g.setColour (pointerColour);
        const auto dotCentre = alongAngle (cx, cy, theta, dotRadiusOfRadius * radius);
        g.fillEllipse (squareAround (dotCentre.x, dotCentre.y, fallbackDotOfRadius * radius));
        return;
    }

    const auto& body = darkMode ? sprites.knobPhoto : sprites.knob;

    if (! body.isValid())
    {
        BrenlowLookAndFeel::drawRotarySlider (g, x, y, width, height, sliderPosProportional, rotaryStartAngle,
                                              rotaryEndAngle, slider);
        return;
    }

    g.setOpacity (1.0f);
    const auto bodyDiameter = bodyOfDiameter * diameter;

    if (! StyleProperties::isSet (slider, StyleProperties::flatBody))
    {
        g.drawImage (body, squareAround (cx, cy, bodyDiameter / bodyDiscOfSprite));
    }
    else if (sprites.needle.isValid())
    {
        const auto needleSide = flatNeedleOfBody * bodyDiameter;
        g.drawImage (sprites.needle, squareAround (cx, cy, needleSide));
        drawPointerLine (g, cx, cy, theta, pointerInnerOfRadius * radius, flatPointerOuterOfNeedle * needleSide, radius,
                         pointerColour);
        return;
    }
    else
    {
        const auto disc = squareAround (cx, cy, bodyDiameter);
        drawKnobShadow (g, disc);
        drawFallbackDisc (g, disc, fallbackFill);
    }

    const auto unit = dotUnitOfRadius * radius;
    const auto dotCentre = alongAngle (cx, cy, theta, dotRadiusOfRadius * radius);
    const auto shadowDiameter = dotShadowOfUnit * unit;
    const auto dotDiameter = dotOfUnit * unit;

    g.setColour (juce::Colours::black.withAlpha (dotShadowAlpha));
    g.fillEllipse (dotCentre.x - shadowDiameter / 2.0f, dotCentre.y + dotShadowDrop - shadowDiameter / 2.0f,
                   shadowDiameter, shadowDiameter);
    g.setColour (pointerColour);
    g.fillEllipse (dotCentre.x - dotDiameter / 2.0f, dotCentre.y - dotDiameter / 2.0f, dotDiameter, dotDiameter);
}

void Alt3dLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                         float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                         juce::Slider& slider)
{
    if (style != juce::Slider::LinearHorizontal)
    {
        BrenlowLookAndFeel::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                              slider);
        return;
    }

    const auto& theme = themeColours();
    const auto left = static_cast<float> (x);
    const auto cy = static_cast<float> (y) + static_cast<float> (height) / 2.0f;
    const juce::Rectangle<float> track (left, cy - faderTrackHalfHeight, static_cast<float> (width),
                                        2.0f * faderTrackHalfHeight);

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (faderTrackTopArgb), track.getY(),
                                                       juce::Colour (faderTrackBottomArgb), track.getBottom()));
    g.fillRoundedRectangle (track, faderTrackCorner);
    g.setColour (juce::Colours::black.withAlpha (faderTrackOutlineAlpha));
    g.drawRoundedRectangle (track, faderTrackCorner, faderTrackOutlineThickness);

    if (sliderPos > left)
    {
        g.setGradientFill (juce::ColourGradient::horizontal (palette[ThemePalette::sliderFillStart], left,
                                                             palette[ThemePalette::textAccent], sliderPos));
        g.fillRoundedRectangle (track.withWidth (sliderPos - left), faderTrackCorner);
    }

    auto green = false;

    if (theme.skinActive)
    {
        const auto hue =
            std::round (theme.skinAccent.getHue() * degreesPerTurn * hueStepsPerDegree) / hueStepsPerDegree;
        green = hue > greenCapMinHueDegrees && hue < greenCapMaxHueDegrees;
    }

    const auto& cap = darkMode ? (green ? sprites.faderCapDarkGreen : sprites.faderCapDark)
                               : (green ? sprites.faderCapLightGreen : sprites.faderCapLight);

    const auto capWidth = cap.isValid()
                              ? static_cast<float> (cap.getWidth()) * capHeight / static_cast<float> (cap.getHeight())
                              : capFallbackWidth;
    const juce::Rectangle<float> capArea (sliderPos - capWidth / 2.0f, cy - capHeight / 2.0f, capWidth, capHeight);

    g.setColour (juce::Colours::black.withAlpha (capShadowAlpha));
    g.fillRoundedRectangle (capArea.translated (0.0f, capShadowDrop), capCorner);
    g.setOpacity (1.0f);

    if (cap.isValid())
    {
        g.drawImage (cap, capArea, juce::RectanglePlacement::centred);
        return;
    }

    const auto base = darkMode ? theme.chassisDark : theme.chassis;
    g.setGradientFill (juce::ColourGradient::vertical (base.brighter (capFallbackBrighter), capArea.getY(),
                                                       base.darker (capFallbackDarker), capArea.getBottom()));
    g.fillRoundedRectangle (capArea, capCorner);
    g.setColour (palette[ThemePalette::textAccent]);
    g.fillRect (sliderPos - capLineWidth / 2.0f, cy - capLineHalfHeight, capLineWidth, 2.0f * capLineHalfHeight);
}

//==============================================================================
void Alt3dLookAndFeel::fillResizableWindowBackground (juce::Graphics& g, int w, int h,
                                                      const juce::BorderSize<int>& border,
                                                      juce::ResizableWindow& window)
{
    const auto& theme = themeColours();
    const auto width = static_cast<float> (w);

    g.setColour (darkMode ? theme.chassisDark : theme.chassis);
    g.fillRoundedRectangle (0.0f, 0.0f, width, static_cast<float> (h), windowCorner);

    const auto* document = dynamic_cast<juce::DocumentWindow*> (&window);
    const auto stripHeight = border.getTop() + (document != nullptr ? document->getTitleBarHeight() : 0);

    if (stripHeight <= 0)
        return;

    juce::Path strip;
    strip.addRoundedRectangle (0.0f, 0.0f, width, static_cast<float> (stripHeight), windowCorner, windowCorner, true,
                               true, false, false);
    g.setColour (frameBaseColour());
    g.fillPath (strip);
}

void Alt3dLookAndFeel::drawResizableWindowBorder (juce::Graphics&, int, int, const juce::BorderSize<int>&,
                                                  juce::ResizableWindow&)
{
}

void Alt3dLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int, int, int, int,
                                                   const juce::Image*, bool)
{
}

juce::Button* Alt3dLookAndFeel::createDocumentWindowButton (int buttonType)
{
    return new FrameButton (buttonType);
}

void Alt3dLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY,
                                                      int titleBarW, int titleBarH, juce::Button* minimiseButton,
                                                      juce::Button* maximiseButton, juce::Button* closeButton, bool)
{
    auto buttonX = titleBarX + titleBarW - titleBarH - frameButtonRightMargin;

    for (auto* button : { closeButton, maximiseButton, minimiseButton })
    {
        if (button == nullptr)
            continue;

        button->setBounds (buttonX, titleBarY, titleBarH, titleBarH);
        buttonX -= titleBarH;
    }
}
