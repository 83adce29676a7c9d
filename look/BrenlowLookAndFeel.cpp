/*
 * Draws the editor's controls from plain shapes and gradients: buttons, switches, combo boxes,
 * labels, horizontal faders, knobs, and the panels, LEDs and bays that views draw directly.
 * Colours reach the painting by two routes: applyColourScheme copies them into the framework's
 * colour ids, which text drawing reads back with findColour, while most shapes read the palette,
 * the style or the theme at paint time. A colour change therefore has to update the palette first
 * and then run applyColourScheme, or the ids keep the old values. Flags read through
 * StyleProperties pick variants of a button, toggle or label. Nothing here triggers a repaint.
 */
#include "look/BrenlowLookAndFeel.h"

#include "look/EmbeddedTypefaces.h"
#include "look/StyleProperties.h"

namespace
{
//==============================================================================
// Shared geometry and shading.
constexpr float halfPixel = 0.5f;          ///< px an outlined shape is pulled in so its 1-px stroke is crisp
constexpr float outlineThickness = 1.0f;   ///< px of every outline
constexpr float shadowAlpha = 0.55f;       ///< inner shadow at the top of panels and bays
constexpr float disabledAlpha = 0.5f;      ///< alpha multiplier of a disabled control's text
constexpr float fullAlpha = 1.0f;          ///< alpha multiplier of an enabled control's text
constexpr float menuHighlightAlpha = 0.3f; ///< accent behind a highlighted item of a framework menu

//==============================================================================
// Display panel.
constexpr float lcdCorner = 2.0f;         ///< px
constexpr float lcdGradientReach = 0.75f; ///< of the height: where the radial shading reaches the dark entry
constexpr float lcdShadowDepth = 6.0f;    ///< px of the inner shadow below the top edge
constexpr float lcdEdgeInset = 2.0f;      ///< px the bottom light edge stays clear of each side
constexpr float lcdEdgeAlpha = 0.09f;     ///< white of the bottom light edge
constexpr float lcdEdgeThickness = 1.0f;  ///< px

//==============================================================================
// LED.
constexpr float ledDotSize = 6.0f;   ///< px diameter of the dot
constexpr float ledGlowSize = 13.0f; ///< px diameter of the glow around a lit dot
constexpr float ledGlowAlpha = 0.4f;

//==============================================================================
// Bay.
constexpr float bayShadowDepth = 10.0f; ///< px of the inner shadow band at the top
constexpr float bayEdgeAlpha = 0.04f;   ///< white of the 1-px light line at the bottom
constexpr float bayEdgeHeight = 1.0f;   ///< px
constexpr float bayOutlineAlpha = 0.6f;

//==============================================================================
// Rotary knob; ratios are of the radius r (half the square's side) or of the side itself.
constexpr float arcRadiusRatio = 0.935f;     ///< of r
constexpr float arcThicknessRatio = 0.09f;   ///< of r
// At or below this position the knob shows only its track and pointer, so a control at its minimum
// has no stub of glow at the start of the arc.
constexpr float minVisiblePosition = 0.001f; ///< proportion below which no value arc is drawn
constexpr float arcTrackAlpha = 0.085f;      ///< white of the full-range track
constexpr float arcGlowAlpha = 0.27f;
constexpr float arcGlowExtraThickness = 3.0f; ///< px the glow is wider than the arc
constexpr float knobRadiusRatio = 0.78f;      ///< of r
constexpr float knobShadowAlpha = 0.45f;
constexpr float knobShadowDrop = 2.2f;    ///< px the shadow sits below the body
constexpr float knobLightXRatio = -0.16f; ///< of the knob radius: where the body's light stop sits
constexpr float knobLightYRatio = -0.36f;
// Matches the top of the knob body: the body leaves (1 - knobRadiusRatio) / 2 = 0.11 of the side
// above it. Change the two ratios together, or the rim line drifts away from the body's upper
// edge.
constexpr float knobRimRatio = 0.11f; ///< of the side: the rim line's distance from the square's top
constexpr float knobRimOffset = 1.0f; ///< px added to that distance
constexpr float knobRimHeight = 1.0f; ///< px
constexpr float knobRimAlpha = 0.09f;
constexpr float pointerWidthRatio = 0.045f; ///< of the side
constexpr float pointerLengthRatio = 0.24f; ///< of the side
constexpr float pointerTopRatio = 0.16f;    ///< of the side: pointer top below the square's top
// Larger than half the pointer's width at usual sizes (a 40 px knob has a 1.8 px pointer), and the
// path limits a corner to half the width, so the ends come out fully round.
constexpr float pointerCorner = 3.0f;       ///< px

//==============================================================================
// Horizontal fader.
constexpr float faderTrackHeight = 3.0f; ///< px
constexpr float faderTrackCorner = 1.5f; ///< px
constexpr float faderTrackOutlineAlpha = 0.6f;
constexpr float faderThumbWidth = 6.0f;   ///< px
constexpr float faderThumbHeight = 12.0f; ///< px
constexpr float faderThumbCorner = 2.0f;  ///< px
constexpr float faderThumbOutlineAlpha = 0.5f;

//==============================================================================
// Text buttons.
constexpr float triggerCorner = 5.0f;      ///< px
constexpr float plainCorner = 2.0f;        ///< px
constexpr double triggerMiddleStop = 0.55; ///< proportion of the height of the idle trigger's middle stop
constexpr float dimTopAlpha = 0.35f;       ///< accent at the top of a dimmed button
constexpr float dimBottomAlpha = 0.18f;    ///< accent at the bottom of a dimmed button
constexpr float downBrightening = 0.12f;
constexpr float hoverBrightening = 0.06f;
constexpr float highlightDrop = 1.0f; ///< px the top highlight sits below the top edge
constexpr float highlightOnAlpha = 0.35f;
constexpr float highlightOffAlpha = 0.18f;
constexpr float triggerHighlightThickness = 2.0f; ///< px
constexpr float plainHighlightThickness = 1.0f;   ///< px
constexpr float triggerBaseRise = 1.5f;           ///< px the trigger's dark base line sits above the bottom edge
constexpr float triggerBaseThickness = 3.0f;      ///< px
constexpr float triggerBaseAlpha = 0.35f;

constexpr float buttonFontRatio = 0.44f;      ///< of the button height
constexpr float buttonFontMin = 10.5f;        ///< px
constexpr float buttonFontMax = 13.0f;        ///< px
constexpr float triggerFontHeight = 16.0f;    ///< px
constexpr float triggerGapRatio = 0.34f;      ///< of the font height: space between the trigger's letters
constexpr float triggerBaselineRatio = 0.62f; ///< of the font height, for centring the baseline
constexpr int buttonTextInset = 4;            ///< px on every side of a fitted button text
constexpr int buttonTextMaxLines = 2;

constexpr int starPoints = 5;
constexpr float starOuterRatio = 0.3f;  ///< of the smaller side
constexpr float starInnerRatio = 0.42f; ///< of the outer radius

//==============================================================================
// Switch toggles.
constexpr float toggleLedLeft = 3.5f;      ///< px from the left edge
constexpr float toggleLedRise = 3.0f;      ///< px above the vertical centre (half the dot)
// Ends the LED's space just past its glow: the glow spans 0 to 13 px from the toggle's left edge,
// which leaves 1.5 px before the track.
constexpr float toggleLedSpace = 14.5f;    ///< px the LED moves the switch to the right
constexpr float switchWidth = 21.0f;       ///< px
constexpr float switchHeight = 11.0f;      ///< px
constexpr float switchCorner = 2.0f;       ///< px
constexpr float switchThumbWidth = 9.0f;   ///< px
constexpr float switchThumbHeight = 7.0f;  ///< px
constexpr float switchThumbCorner = 1.0f;  ///< px
// The on thumb spans 11 to 20 px of the 21 px track and the off thumb 1 to 10 px, so both stop 1
// px short of their end. Recompute both offsets if the track or thumb width changes.
constexpr float switchThumbOnLeft = 11.0f; ///< px from the track's left
constexpr float switchThumbOffLeft = 1.0f; ///< px from the track's left
constexpr int toggleTextGap = 6;           ///< px between the track and the text
constexpr float toggleFontHeight = 11.0f;  ///< px

//==============================================================================
// Combo boxes.
constexpr const char* comboFontName = "Courier New"; ///< resolves to the monospaced face
constexpr float comboFontRatio = 0.62f;              ///< of the box height
constexpr float comboFontMax = 11.5f;                ///< px
constexpr int comboTextLeft = 8;                     ///< px
constexpr int comboTextTop = 1;                      ///< px
// Covers the 8 px left margin plus 14 px on the right. The arrow begins 12.5 px from the right
// edge, so the text ends 1.5 px before it.
constexpr int comboTextWidthLoss = 22;               ///< px kept free for the margin and the arrow
constexpr int comboTextHeightLoss = 2;               ///< px
constexpr float arrowLeftInset = 12.5f;              ///< px from the right edge
constexpr float arrowRightInset = 5.5f;              ///< px from the right edge
constexpr float arrowTipInset = 9.0f;                ///< px from the right edge
constexpr float arrowRise = 2.0f;                    ///< px the arrow's top edge sits above the centre
constexpr float arrowDrop = 2.5f;                    ///< px the arrow's tip sits below the centre

//==============================================================================
// Labels.
constexpr float embossShadowAlpha = 0.45f;
constexpr float embossLightAlpha = 0.18f;
constexpr int embossOffset = 1; ///< px of each embossed copy
constexpr float labelMinHorizontalScale = 1.0f;

//==============================================================================

juce::Rectangle<float> reducedByHalfPixel (juce::Rectangle<float> r)
{
    // A 1 px stroke is centred on its path, so an edge at 0 would be smeared over two pixel rows;
    // at 0.5 it fills exactly the row from 0 to 1. A width of 100 becomes 99. The clamp to zero
    // keeps a very small component from producing a negative size.
    return { r.getX() + halfPixel, r.getY() + halfPixel, juce::jmax (r.getWidth() - 2.0f * halfPixel, 0.0f),
             juce::jmax (r.getHeight() - 2.0f * halfPixel, 0.0f) };
}

// Returns a path rather than drawing, so one shape can be filled, stroked and used as a clip
// region with identical edges.
juce::Path roundedRectangle (juce::Rectangle<float> r, float corner)
{
    juce::Path p;
    p.addRoundedRectangle (r, corner);
    return p;
}

/** A vertical gradient from top to bottom over r. */
juce::ColourGradient verticalGradient (juce::Colour top, juce::Colour bottom, juce::Rectangle<float> r)
{
    // Both ends share the same x, so the colour changes only with height. Stops added later are
    // proportions of r's height, counted from the top.
    return { top, r.getX(), r.getY(), bottom, r.getX(), r.getBottom(), false };
}
} // namespace

// Creates the four faces once, so that getTypefaceForFont only has to choose among them. A face
// that is null is tolerated there and falls back to the framework's own lookup.
BrenlowLookAndFeel::BrenlowLookAndFeel (const ThemePalette& paletteToUse)
    : palette (paletteToUse)
{
    typefaces.semiBold = EmbeddedTypefaces::create (EmbeddedTypefaces::semiBoldResource);
    typefaces.bold = EmbeddedTypefaces::create (EmbeddedTypefaces::boldResource);
    typefaces.mono = EmbeddedTypefaces::create (EmbeddedTypefaces::monoResource);
    typefaces.italic = EmbeddedTypefaces::create (EmbeddedTypefaces::italicResource);

    // Reads the palette, so it has to come after the initialiser list has set it.
    applyColourScheme();
}

BrenlowLookAndFeel::~BrenlowLookAndFeel() = default;

// Copies the current style and palette colours into the framework's colour ids. The ids hold
// values, not links, so this must run again after each change to the source colours. It also
// overwrites colours set on the look-and-feel from outside, such as a different combo-box text
// colour, which a subclass then has to set again afterwards.
void BrenlowLookAndFeel::applyColourScheme()
{
    const auto& style = styleColours();

    setColour (juce::ResizableWindow::backgroundColourId, style.windowBackground);
    setColour (juce::Slider::textBoxTextColourId, style.sliderText);
    // A transparent outline and background leave only the number visible in a slider's text box.
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, style.text);
    // drawButtonBackground takes its fills straight from the style and palette, so changing this
    // id or buttonOnColourId does not alter the buttons it draws. The two text colour ids do
    // matter, because drawButtonText looks them up.
    setColour (juce::TextButton::buttonColourId, style.buttonTop);
    setColour (juce::TextButton::textColourOffId, style.buttonText);
    setColour (juce::TextButton::buttonOnColourId, palette[ThemePalette::toggledAccent]);
    setColour (juce::TextButton::textColourOnId, palette[ThemePalette::toggledText]);
    setColour (juce::ToggleButton::textColourId, style.toggleText);
    // Of the four combo-box ids, the code here reads back only the text colour, in
    // positionComboBoxText; drawComboBox gets its panel and arrow colours directly from the
    // palette and style.
    setColour (juce::ComboBox::backgroundColourId, palette[ThemePalette::bayGrey]);
    setColour (juce::ComboBox::textColourId, palette[ThemePalette::textAccent]);
    setColour (juce::ComboBox::outlineColourId, juce::Colours::black);
    setColour (juce::ComboBox::arrowColourId, style.toggleText);
    setColour (juce::PopupMenu::backgroundColourId, style.panelBackground);
    setColour (juce::PopupMenu::textColourId, style.text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId,
               palette[ThemePalette::textAccent].withAlpha (menuHighlightAlpha));
    setColour (juce::PopupMenu::highlightedTextColourId, style.text);
    setColour (juce::TooltipWindow::backgroundColourId, style.tooltipBackground);
    setColour (juce::TooltipWindow::textColourId, style.text);
}

void BrenlowLookAndFeel::applySkinColours (const SkinColours* skin)
{
    // The theme and palette are handed over first because applyColourScheme reads them afterwards;
    // in the opposite order the ids would stay one change behind. A null skin is passed on as it
    // is.
    ThemeUpdates::applySkinColours (themeColours(), palette, skin);
    applyColourScheme();
}

void BrenlowLookAndFeel::applyFactoryAccent()
{
    // The ids are rewritten only when the update returns true. On false they keep their values,
    // including any set individually since the last applyColourScheme.
    if (ThemeUpdates::applyFactoryAccent (themeColours(), palette))
        applyColourScheme();
}

//==============================================================================
// Fonts.

juce::Typeface::Ptr BrenlowLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Picks one of the four faces by testing in a fixed order: mono name, italic, bold, and
    // semi-bold for the rest. The first match wins, so bold Courier New gives the mono face and a
    // bold italic font gives the italic one. Apart from the mono test the family name plays no
    // part, and a plain font also comes out semi-bold.
    const auto name = font.getTypefaceName();
    juce::Typeface::Ptr face;

    // The framework's monospaced placeholder ("<Monospaced>") counts as a mono name too.
    if (name.containsIgnoreCase ("Courier") || name.containsIgnoreCase ("Mono"))
        face = typefaces.mono;
    else if (font.getTypefaceStyle().containsIgnoreCase ("Italic") || font.isItalic())
        face = typefaces.italic;
    else if (font.isBold())
        face = typefaces.bold;
    else
        face = typefaces.semiBold;

    // Without this fallback, text in a face that could not be created would have no typeface to
    // draw with.
    if (face == nullptr)
        return LookAndFeel_V4::getTypefaceForFont (font);

    return face;
}

juce::Font BrenlowLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Scales with the button between two limits: a 20 px button gives 8.8, raised to 10.5; 26 px
    // gives 11.44; 40 px gives 17.6, cut to 13. Trigger buttons do not use this size when
    // drawButtonText draws them.
    return { juce::jlimit (buttonFontMin, buttonFontMax, buttonFontRatio * (float) buttonHeight), juce::Font::bold };
}

juce::Font BrenlowLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // The font name contains "Courier", which is what makes getTypefaceForFont choose the mono
    // face. A 16 px box gives 9.92 px text and a 22 px box 13.64, cut to 11.5; there is no lower
    // limit.
    return { comboFontName, juce::jmin (comboFontRatio * (float) box.getHeight(), comboFontMax), juce::Font::bold };
}

juce::Font BrenlowLookAndFeel::getLabelFont (juce::Label& label)
{
    // drawLabel both draws with this font and derives its number of lines from the font's height.
    return label.getFont();
}

//==============================================================================
// Buttons.

void BrenlowLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The colour passed in by the framework is ignored; the fill depends on the button's style
    // flags and toggle state alone. The body is pulled in by half a pixel so that its outline
    // stays inside the component.
    const auto r = reducedByHalfPixel (button.getLocalBounds().toFloat());
    const bool trigger = StyleProperties::isTriggerStyle (button);
    const bool on = button.getToggleState();
    const float corner = trigger ? triggerCorner : plainCorner;
    const auto& style = styleColours();

    // The middle colour is set and used only for the idle trigger; for the other cases it stays at
    // its default and threeStops keeps it out of the gradient.
    juce::Colour top, middle, bottom;
    bool threeStops = false;

    // The order of the tests sets the priority: idle trigger, then toggled on, then dim, then
    // plain. A trigger that is on takes the toggled fill but keeps its larger corners, thicker
    // highlight and base line, and the dim flag counts only for a button that is neither a trigger
    // nor on.
    if (trigger && ! on)
    {
        top = style.triggerTop;
        middle = style.triggerMiddle;
        bottom = style.triggerBottom;
        threeStops = true;
    }
    else if (on)
    {
        // Equal ends make the gradient a flat fill, so the shared drawing code below needs no
        // special case.
        top = bottom = palette[ThemePalette::toggledFill];
    }
    else if (StyleProperties::isSet (button, StyleProperties::dim))
    {
        // These colours are translucent, so whatever lies behind the button shows through it.
        const auto accent = palette[ThemePalette::textAccent];
        top = accent.withAlpha (dimTopAlpha);
        bottom = accent.withAlpha (dimBottomAlpha);
    }
    else
    {
        top = style.buttonTop;
        bottom = style.buttonBottom;
    }

    // Pressed takes precedence over hover and the two do not add up: a button that is pressed
    // under the mouse is brightened by 0.12, not 0.18.
    const float brightening = shouldDrawButtonAsDown          ? downBrightening
                              : shouldDrawButtonAsHighlighted ? hoverBrightening
                                                              : 0.0f;
    if (brightening > 0.0f)
    {
        top = top.brighter (brightening);
        middle = middle.brighter (brightening);
        bottom = bottom.brighter (brightening);
    }

    // The gradient takes copies of the colours, so it has to be built after the brightening.
    auto gradient = verticalGradient (top, bottom, r);
    if (threeStops)
        gradient.addColour (triggerMiddleStop, middle);

    // The fill comes first and the outline over it, so the outline's inner half is not painted
    // over.
    const auto body = roundedRectangle (r, corner);
    g.setGradientFill (gradient);
    g.fillPath (body);
    g.setColour (juce::Colours::black);
    g.strokePath (body, juce::PathStrokeType (outlineThickness));

    // The line is shortened by the corner size at both ends to keep it off the rounded corners.
    // For a button at y 0 the body starts at 0.5 and the outline fills 0 to 1; the plain highlight
    // is centred on 1.5 and fills 1 to 2, directly below the outline.
    g.setColour (juce::Colours::white.withAlpha (on ? highlightOnAlpha : highlightOffAlpha));
    g.drawLine (r.getX() + corner, r.getY() + highlightDrop, r.getRight() - corner, r.getY() + highlightDrop,
                trigger ? triggerHighlightThickness : plainHighlightThickness);

    if (trigger)
    {
        // A 3 px line centred 1.5 px above the bottom edge covers exactly the lowest 3 px of the
        // body, so triggerBaseRise has to stay half of triggerBaseThickness.
        g.setColour (juce::Colours::black.withAlpha (triggerBaseAlpha));
        g.drawLine (r.getX() + corner, r.getBottom() - triggerBaseRise, r.getRight() - corner,
                    r.getBottom() - triggerBaseRise, triggerBaseThickness);
    }
}

void BrenlowLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Draws one of three things in the same colour: a star, the spaced letters of a trigger, or
    // ordinary fitted text. Hover and press do not change the text.
    const bool trigger = StyleProperties::isTriggerStyle (button);
    const auto font =
        trigger ? juce::Font (triggerFontHeight, juce::Font::bold) : getTextButtonFont (button, button.getHeight());
    const auto colourId =
        button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    // findColour prefers a colour set on the button itself to the one in this look-and-feel.
    // Multiplying the alpha, rather than replacing it, keeps a colour that is already translucent
    // in proportion when the button is disabled.
    g.setColour (button.findColour (colourId).withMultipliedAlpha (button.isEnabled() ? fullAlpha : disabledAlpha));
    g.setFont (font);

    const float width = (float) button.getWidth();
    const float height = (float) button.getHeight();
    const auto text = button.getButtonText();

    // Tested first, so a button with the star flag shows the star instead of its text, even if it
    // is also a trigger.
    if (StyleProperties::isSet (button, StyleProperties::star))
    {
        // On a 30 by 20 px button the tips lie 0.3 * 20 = 6 px from the centre and the notches
        // 2.52 px.
        const float outer = starOuterRatio * juce::jmin (width, height);
        const float inner = starInnerRatio * outer;
        const float cx = width * 0.5f;
        const float cy = height * 0.5f;
        juce::Path star;

        // Ten points, 36 degrees apart, run clockwise from -90 degrees. Point 0 is the tip at (cx
        // - outer, cy) and point 5, at +90 degrees, is the notch at (cx + inner, cy), so the star
        // lies on its side. Tips and notches alternate only because the count is twice starPoints.
        for (int i = 0; i < 2 * starPoints; ++i)
        {
            // Even points are the tips, odd ones the notches; the first lies left of the centre.
            const float theta = ((float) i / (float) starPoints - 0.5f) * juce::MathConstants<float>::pi;
            const float rho = (i % 2 == 0) ? outer : inner;
            const juce::Point<float> p (cx + std::sin (theta) * rho, cy - std::cos (theta) * rho);

            if (i == 0)
                star.startNewSubPath (p);
            else
                star.lineTo (p);
        }

        star.closeSubPath();
        g.fillPath (star);
        return;
    }

    // Empty text goes on to the fitted text below, which then draws nothing; here it would give a
    // count of -1 gaps.
    if (trigger && text.isNotEmpty())
    {
        const float gap = triggerGapRatio * font.getHeight();
        const int letters = text.length();
        // There is one gap fewer than there are letters: four letters at 16 px have three gaps of
        // 5.44 px, or 16.32 px, before their own widths are added. Measuring letter by letter
        // matches the way they are drawn below.
        float total = gap * (float) (letters - 1);

        for (int i = 0; i < letters; ++i)
            total += font.getStringWidthFloat (juce::String::charToString (text[i]));

        // The letters are not shrunk to fit. If they are wider than the button, x becomes negative
        // and the overhang is the same on both sides.
        float x = (width - total) * 0.5f;
        // Puts the baseline below the centre by half of the assumed letter height: on a 40 px
        // button, (0.62 * 16 + 40) / 2 = 24.96, rounded to 25.
        const int baseline = juce::roundToInt ((triggerBaselineRatio * font.getHeight() + height) * 0.5f);

        for (int i = 0; i < letters; ++i)
        {
            const auto letter = juce::String::charToString (text[i]);
            g.drawSingleLineText (letter, juce::roundToInt (x), baseline, juce::Justification::left);
            // x stays fractional and is rounded only for drawing, so rounding errors do not add up
            // along the word.
            x += font.getStringWidthFloat (letter) + gap;
        }

        return;
    }

    // The lower limit of 1 keeps the text area from becoming empty or negative on a button of 8 px
    // or less.
    g.drawFittedText (text, buttonTextInset, buttonTextInset, juce::jmax (button.getWidth() - 2 * buttonTextInset, 1),
                      juce::jmax (button.getHeight() - 2 * buttonTextInset, 1), juce::Justification::centred,
                      buttonTextMaxLines);
}

void BrenlowLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // Lays the toggle out from left to right, with x as the running position: the optional LED,
    // then the switch track, then the text. Everything is centred on cy, which is a whole pixel
    // because of the integer division.
    const auto bounds = button.getLocalBounds();
    float x = (float) bounds.getX();
    const int cy = bounds.getY() + bounds.getHeight() / 2;

    if (StyleProperties::isSet (button, StyleProperties::led))
    {
        // The dot starts 3.5 px in, which is also how far the glow reaches beyond it, so the glow
        // of a lit LED begins exactly at the toggle's left edge.
        drawLed (g, { x + toggleLedLeft, (float) cy - toggleLedRise, ledDotSize, ledDotSize }, button.getToggleState(),
                 palette[ThemePalette::textAccent]);
        x += toggleLedSpace;
    }

    // An odd track height around a whole cy puts the top and bottom on half pixels: with cy 10
    // they are 4.5 and 15.5, so the 1 px outline fills rows 4 and 15 cleanly without
    // reducedByHalfPixel. An even switchHeight would blur them.
    const juce::Rectangle<float> track (x, (float) cy - switchHeight * 0.5f, switchWidth, switchHeight);
    const auto trackPath = roundedRectangle (track, switchCorner);
    g.setGradientFill (verticalGradient (palette[ThemePalette::bayGrey], palette[ThemePalette::ink], track));
    g.fillPath (trackPath);
    g.setColour (juce::Colours::black);
    g.strokePath (trackPath, juce::PathStrokeType (outlineThickness));

    // The 7 px thumb in the 11 px track leaves 2 px above and below.
    const float thumbTop = (float) cy - switchThumbHeight * 0.5f;

    if (button.getToggleState())
    {
        g.setColour (palette[ThemePalette::toggledAccent]);
        g.fillRoundedRectangle (x + switchThumbOnLeft, thumbTop, switchThumbWidth, switchThumbHeight,
                                switchThumbCorner);
    }
    else
    {
        const juce::Rectangle<float> thumb (x + switchThumbOffLeft, thumbTop, switchThumbWidth, switchThumbHeight);
        g.setGradientFill (verticalGradient (themeSteel, themeBayGrey, thumb));
        g.fillRoundedRectangle (thumb, switchThumbCorner);
    }

    const auto text = button.getButtonText();

    if (text.isNotEmpty())
    {
        // Works from the track's right edge: without an LED the text starts at 21 + 6 = 27 px;
        // with one, x is 14.5, the track ends at 35.5, rounded to 36, and the text starts at 42.
        const int left = bounds.getX() + juce::roundToInt (x + switchWidth - (float) bounds.getX()) + toggleTextGap;
        g.setColour (button.findColour (juce::ToggleButton::textColourId));
        g.setFont (juce::Font (toggleFontHeight));
        g.drawText (text, juce::Rectangle<int> (left, bounds.getY(), bounds.getRight() - left, bounds.getHeight()),
                    juce::Justification::centredLeft, true);
    }
}

//==============================================================================
// Combo boxes.

void BrenlowLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                       juce::ComboBox&)
{
    // Paints only the panel and the arrow, over the whole box, whether or not it is pressed. The
    // text belongs to the box's label, which positionComboBoxText places clear of the arrow.
    const float w = (float) width;
    const float midY = (float) height * 0.5f;

    drawLcdPanel (g, { 0.0f, 0.0f, w, (float) height });

    juce::Path arrow;
    // The tip's inset of 9 is midway between 12.5 and 5.5, which keeps the arrow symmetrical. In a
    // 100 by 20 px box the corners are (87.5, 8), (94.5, 8) and (91, 12.5).
    arrow.addTriangle (w - arrowLeftInset, midY - arrowRise, w - arrowRightInset, midY - arrowRise, w - arrowTipInset,
                       midY + arrowDrop);
    g.setColour (styleColours().toggleText);
    g.fillPath (arrow);
}

void BrenlowLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // In a 100 px wide box the label runs from 8 to 86 px, and the arrow begins at 87.5.
    label.setBounds (comboTextLeft, comboTextTop, box.getWidth() - comboTextWidthLoss,
                     box.getHeight() - comboTextHeightLoss);
    label.setFont (getComboBoxFont (box));
    // The colour is copied into the label, so a later change of the combo-box text colour reaches
    // the text only when this method runs again.
    label.setColour (juce::Label::textColourId, box.findColour (juce::ComboBox::textColourId));
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setJustificationType (juce::Justification::centredLeft);
}

//==============================================================================
// Labels.

void BrenlowLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The background is painted even during editing; only the text is left out then, since the
    // label's editor shows it and both would overlap.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    if (label.isBeingEdited())
        return;

    const float alpha = label.isEnabled() ? fullAlpha : disabledAlpha;
    const auto font = getLabelFont (label);
    const auto area = label.getLocalBounds();
    // The number of whole lines that fit: a 30 px label with a 12 px font gives 2. The minimum of
    // 1 still draws text in a label lower than its font.
    const int lines = juce::jmax (1, (int) ((float) label.getHeight() / font.getHeight()));
    const auto justification = label.getJustificationType();
    const auto text = label.getText();

    g.setFont (font);

    // The dark copy goes 1 px down and right, the light copy 1 px up and left, and the real text
    // last, so that only their edges show around it. Both alphas include the disabled factor, so
    // the relief fades along with the text.
    if (StyleProperties::isSet (label, StyleProperties::emboss))
    {
        g.setColour (juce::Colours::black.withAlpha (embossShadowAlpha * alpha));
        g.drawFittedText (text, area.translated (embossOffset, embossOffset), justification, lines,
                          labelMinHorizontalScale);
        g.setColour (juce::Colours::white.withAlpha (embossLightAlpha * alpha));
        g.drawFittedText (text, area.translated (-embossOffset, -embossOffset), justification, lines,
                          labelMinHorizontalScale);
    }

    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    // A minimum horizontal scale of 1 means the text is never squeezed; what does not fit is
    // wrapped within the line limit or cut short.
    g.drawFittedText (text, area, justification, lines, labelMinHorizontalScale);
}

//==============================================================================
// Sliders.

void BrenlowLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                           juce::Slider& slider)
{
    // Vertical, bar and multi-value styles keep the framework's drawing; the code below handles a
    // single horizontal thumb only.
    if (style != juce::Slider::LinearHorizontal)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    // sliderPos is a pixel position in the same coordinates as x, not a proportion, so it can be
    // compared with left and used directly as the thumb's centre.
    const float left = (float) x;
    const float cy = (float) y + (float) height * 0.5f;
    const float trackTop = cy - faderTrackHeight * 0.5f;

    const juce::Rectangle<float> track (left, trackTop, (float) width, faderTrackHeight);
    g.setColour (themeInk);
    g.fillRoundedRectangle (track, faderTrackCorner);
    g.setColour (juce::Colours::black.withAlpha (faderTrackOutlineAlpha));
    g.drawRoundedRectangle (track, faderTrackCorner, outlineThickness);

    // At the minimum the fill would have no width and its gradient no length, so it is skipped.
    // The gradient ends at the thumb rather than at the track's end, so the full accent colour
    // sits at the thumb for each value.
    if (sliderPos > left)
    {
        g.setGradientFill (juce::ColourGradient (palette[ThemePalette::sliderFillStart], left, cy,
                                                 palette[ThemePalette::textAccent], sliderPos, cy, false));
        g.fillRoundedRectangle (left, trackTop, sliderPos - left, faderTrackHeight, faderTrackCorner);
    }

    // Centred on the value, so with sliderPos at the track's left end the thumb sticks out 3 px
    // beyond it.
    const juce::Rectangle<float> thumb (sliderPos - faderThumbWidth * 0.5f, cy - faderThumbHeight * 0.5f,
                                        faderThumbWidth, faderThumbHeight);
    g.setColour (themeSteel);
    g.fillRoundedRectangle (thumb, faderThumbCorner);
    g.setColour (juce::Colours::black.withAlpha (faderThumbOutlineAlpha));
    g.drawRoundedRectangle (thumb, faderThumbCorner, outlineThickness);
}

void BrenlowLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float pos,
                                           float startAngle, float endAngle, juce::Slider&)
{
    // The knob is drawn in the largest square that fits, centred in the area: 60 by 40 px gives a
    // side of 40 and a radius of 20. Sizes given as ratios scale with it; the shadow drop, rim
    // height and extra glow stay in pixels.
    const float size = (float) juce::jmin (width, height);
    const float radius = size * 0.5f;
    const float cx = (float) x + (float) width * 0.5f;
    const float cy = (float) y + (float) height * 0.5f;
    const float squareTop = cy - radius;
    const float arcRadius = arcRadiusRatio * radius;
    const float arcThickness = arcThicknessRatio * radius;
    // Maps the position, 0 to 1, linearly onto the angle range, in radians clockwise from twelve
    // o'clock. The value arc and the pointer share this angle, so they stay in step.
    const float valueAngle = startAngle + pos * (endAngle - startAngle);

    // Each arc begins at startAngle, so the track, glow and value lie exactly on top of one
    // another and differ only in where they end and how thick they are.
    const auto strokeArc = [&] (float toAngle, float thickness)
    {
        juce::Path arc;
        arc.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, startAngle, toAngle, true);
        g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    };

    g.setColour (juce::Colours::white.withAlpha (arcTrackAlpha));
    strokeArc (endAngle, arcThickness);

    if (pos > minVisiblePosition)
    {
        const auto accent = palette[ThemePalette::toggledAccent];
        g.setColour (accent.withAlpha (arcGlowAlpha));
        // The glow is drawn before the arc and is 3 px thicker, so 1.5 px of it shows along each
        // side.
        strokeArc (valueAngle, arcThickness + arcGlowExtraThickness);
        g.setColour (accent);
        strokeArc (valueAngle, arcThickness);
    }

    // With a radius of 20 the body reaches 15.6 px and the inner edge of the arc lies at 18.7 -
    // 0.9 = 17.8 px, which leaves a ring of 2.2 px between them.
    const float knob = knobRadiusRatio * radius;
    const auto body = juce::Rectangle<float> (2.0f * knob, 2.0f * knob).withCentre ({ cx, cy });

    // Has to be drawn before the body, which covers all of the shadow but a crescent at the
    // bottom.
    g.setColour (juce::Colours::black.withAlpha (knobShadowAlpha));
    g.fillEllipse (body.translated (0.0f, knobShadowDrop));

    g.setGradientFill (juce::ColourGradient (themeBayGrey, cx + knobLightXRatio * knob, cy + knobLightYRatio * knob,
                                             themeInk, cx, cy + knob, false));
    g.fillEllipse (body);

    {
        // The rim line is a rectangle as wide as the body, so it is clipped to the circle. The
        // scope removes the clip again before the pointer is drawn.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path bodyPath;
        bodyPath.addEllipse (body);
        g.reduceClipRegion (bodyPath);
        g.setColour (juce::Colours::white.withAlpha (knobRimAlpha));
        g.fillRect (juce::Rectangle<float> (body.getX(), squareTop + knobRimRatio * size + knobRimOffset,
                                            body.getWidth(), knobRimHeight));
    }

    const float pointerWidth = pointerWidthRatio * size;
    juce::Path pointer;
    // Built pointing straight up and then turned about the knob's centre, so angle 0 is twelve
    // o'clock, as for the arcs. With a side of 40 it runs from 6.4 to 16 px below the square's
    // top, inside the body and 4 px short of the centre.
    pointer.addRoundedRectangle (cx - pointerWidth * 0.5f, squareTop + pointerTopRatio * size, pointerWidth,
                                 pointerLengthRatio * size, pointerCorner);
    pointer.applyTransform (juce::AffineTransform::rotation (valueAngle, cx, cy));
    g.setColour (themeSteel);
    g.fillPath (pointer);
}

//==============================================================================
// Drawing the views call directly.

void BrenlowLookAndFeel::drawLcdPanel (juce::Graphics& g, juce::Rectangle<float> r) const
{
    const auto panel = reducedByHalfPixel (r);
    const auto shape = roundedRectangle (panel, lcdCorner);
    const auto dark = palette[ThemePalette::ink];

    // A radial gradient centred on the middle of the top edge; its second point only sets the
    // radius, 0.75 of the height. The extra stop makes it fully dark at 0.75 of that radius: in a
    // panel 20 px high the radius is 15 px and the dark colour is reached 11.25 px from the
    // centre.
    juce::ColourGradient shading (palette[ThemePalette::bayGrey], panel.getCentreX(), panel.getY(), dark,
                                  panel.getCentreX(), panel.getY() + lcdGradientReach * panel.getHeight(), true);
    shading.addColour (lcdGradientReach, dark);
    g.setGradientFill (shading);
    g.fillPath (shape);

    {
        // The clip ends with this scope because the outline below is centred on the shape's edge;
        // still clipped, it would lose its outer half.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (shape);
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (shadowAlpha), 0.0f, panel.getY(),
                                                 juce::Colours::transparentBlack, 0.0f, panel.getY() + lcdShadowDepth,
                                                 false));
        g.fillPath (shape);
    }

    g.setColour (juce::Colours::black);
    g.strokePath (shape, juce::PathStrokeType (outlineThickness));

    // Drawn after the black outline and along the same bottom edge, since the outline would
    // otherwise cover it.
    g.setColour (juce::Colours::white.withAlpha (lcdEdgeAlpha));
    g.drawLine (panel.getX() + lcdEdgeInset, panel.getBottom(), panel.getRight() - lcdEdgeInset, panel.getBottom(),
                lcdEdgeThickness);
}

void BrenlowLookAndFeel::drawLed (juce::Graphics& g, juce::Rectangle<float> r, bool on, juce::Colour c) const
{
    // Only the centre of r counts: the dot and glow have fixed sizes, so a lit LED may paint
    // outside r. The toggle's 6 px rectangle, for example, gets a 13 px glow.
    const auto centre = r.getCentre();
    const auto dot =
        juce::Rectangle<float> (centre.x - ledDotSize * 0.5f, centre.y - ledDotSize * 0.5f, ledDotSize, ledDotSize);

    if (on)
    {
        const float glowInset = (ledGlowSize - ledDotSize) * 0.5f;
        g.setColour (c.withAlpha (ledGlowAlpha));
        g.fillEllipse (dot.getX() - glowInset, dot.getY() - glowInset, ledGlowSize, ledGlowSize);
        g.setColour (c);
    }
    else
    {
        // An unlit LED ignores c and has no glow; both branches leave the dot's colour set for the
        // shared fill below.
        g.setColour (themeInk);
    }

    g.fillEllipse (dot);
}

void BrenlowLookAndFeel::drawBay (juce::Graphics& g, juce::Rectangle<float> r, bool dark, float cornerSize,
                                  juce::Colour fill) const
{
    const auto& theme = themeColours();
    // A fully transparent fill stands for "use the theme", and only then does dark matter; any
    // other fill, even a faint one, is used as given. The theme is read on each call, so a changed
    // chassis colour shows at the next paint.
    const auto colour = ! fill.isTransparent() ? fill : (dark ? theme.chassisDark : theme.chassis);
    const auto shape = roundedRectangle (r, cornerSize);

    g.setColour (colour);
    g.fillPath (shape);

    {
        // Keeps the shadow band and the light line within the rounded corners, and cuts the 10 px
        // band off in a bay that is lower than that.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (shape);
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (shadowAlpha), 0.0f, r.getY(),
                                                 juce::Colours::black.withAlpha (0.0f), 0.0f, r.getY() + bayShadowDepth,
                                                 false));
        g.fillRect (r.withHeight (bayShadowDepth));
        g.setColour (juce::Colours::white.withAlpha (bayEdgeAlpha));
        g.fillRect (r.withY (r.getBottom() - bayEdgeHeight).withHeight (bayEdgeHeight));
    }

    // The fill uses the whole of r and only the outline is pulled in, so the stroke lies on the
    // bay's outermost pixel. It comes last and partly darkens the light line in the bottom row.
    g.setColour (juce::Colours::black.withAlpha (bayOutlineAlpha));
    g.drawRoundedRectangle (reducedByHalfPixel (r), cornerSize, outlineThickness);
}
