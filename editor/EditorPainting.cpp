// The window's background: chassis, bays, bay titles and tagline; and the header text colours.

#include "editor/EditorLayout.h"
#include "editor/EditorSizeRules.h"
#include "editor/QuillmoorEditor.h"
#include "look/ThemeColours.h"

namespace
{
constexpr float kBayCorner = 4.0f;
// Titles keep this inset at any window size, while their x and y scale with the design canvas, so
// the gap to the bay's left edge is the same in a small and a large window.
constexpr float kTitleInsetPx = 9.0f; ///< window pixels, not scaled
constexpr float kTitleHeight = 16.0f;
constexpr float kTaglineAlphaDark = 0.6f, kTaglineAlphaLight = 0.75f;
const juce::Colour bayGrey { 0xff3d3d3d };
// The separators are UTF-8 bytes, so this text must go through String::fromUTF8, as
// paintBackground does; juce::String's plain char pointer constructor expects ASCII.
constexpr const char* kTagline = "16 GESTURES  \xc2\xb7  12 MODULES  \xc2\xb7  MOTION PER GESTURE";

/** A design rectangle in window pixels, x and width scaled by sx, y and height by sy. */
juce::Rectangle<float> scaled (float x, float y, float w, float h, float sx, float sy)
{
    return { x * sx, y * sy, w * sx, h * sy };
}

juce::Rectangle<int> roundedRect (float x, float y, float w, float h)
{
    return { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h) };
}

/** A rectangle grown by 4 on each side, never below zero size. */
juce::Rectangle<float> grownBay (const juce::Rectangle<int>& r)
{
    // Moves the corner up and left by 4 and adds 8 to both sizes, so a control at (20, 30, 100,
    // 50) gets a bay at (16, 26, 108, 58). The clamp acts on sizes below -8; an empty rectangle
    // still gives a bay of 8 x 8.
    return { (float) r.getX() - 4.0f, (float) r.getY() - 4.0f, (float) juce::jmax (r.getWidth() + 8, 0),
             (float) juce::jmax (r.getHeight() + 8, 0) };
}
} // namespace

// paint redraws the cached background as soon as one of these fields differs. Anything new that
// paintBackground reads must also enter the key and this comparison, or the window keeps showing
// the old picture.
bool QuillmoorEditor::BackgroundKey::operator== (const BackgroundKey& other) const noexcept
{
    return width == other.width && height == other.height && scalePercent == other.scalePercent && dark == other.dark &&
           lite == other.lite && spectrum == other.spectrum && motion == other.motion &&
           skinActive == other.skinActive && skinSerial == other.skinSerial && colours == other.colours;
}

QuillmoorEditor::BackgroundKey QuillmoorEditor::currentBackgroundKey (float scale) const
{
    // The theme is shared by every editor of the process, so its colours are part of the key.
    const auto& theme = themeColours();
    BackgroundKey key;
    key.width = getWidth();
    key.height = getHeight();
    // Stored as a whole percentage, so that the comparison is between integers: a density of 1.25
    // gives 125.
    key.scalePercent = juce::roundToInt (scale * 100.0f);
    key.dark = darkToggle.getToggleState();
    key.lite = liteToggle.getToggleState();
    key.spectrum = spectrumToggle.getToggleState();
    key.motion = motionToggle.getToggleState();
    key.skinActive = theme.skinActive;
    // Stands for what the key does not hold itself: the skin's picture, its opacity and its bays
    // and chassis flags. applySkin raises it at each change, so two skins with equal colours still
    // differ here.
    key.skinSerial = skinSerial;
    key.colours = { theme.chassis.getARGB(), theme.chassisDark.getARGB(), theme.bay.getARGB(), theme.bayDark.getARGB(),
                    theme.skinBay.getARGB() };
    return key;
}

void QuillmoorEditor::paint (juce::Graphics& g)
{
    // Only the two bottom corners are rounded. The clip is set before the cached image is drawn,
    // so it cuts that image too and the image itself can stay rectangular.
    if (hostWindowRestyled)
    {
        juce::Path outline;
        const auto bounds = getLocalBounds().toFloat();
        const auto corner = HostWindowStyle::bottomCornerRadius;
        outline.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), corner,
                                     corner, false, false, true, true);
        g.reduceClipRegion (outline);
    }

    // An image needs at least one pixel each way, and paintBackground derives its scale factors
    // from these sizes.
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // The background changes only with the window's size, mode and colours; it is drawn once into
    // an image at the screen's pixel density and copied at every other paint.
    const auto scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto key = currentBackgroundKey (scale);

    if (backgroundImage.isNull() || ! (key == backgroundKey))
    {
        // The image has no alpha channel and is not cleared, so its pixels start undefined.
        // paintBackground therefore has to fill the whole bounds before anything else, which
        // paintChassis does in both views.
        backgroundImage = juce::Image (juce::Image::RGB, juce::roundToInt ((float) getWidth() * scale),
                                       juce::roundToInt ((float) getHeight() * scale), false);
        juce::Graphics background (backgroundImage);
        // With this transform paintBackground can work in window coordinates whatever the density:
        // at scale 2 a window 1237 wide is drawn into an image 2474 wide.
        background.addTransform (juce::AffineTransform::scale (scale));
        paintBackground (background);
        backgroundKey = key;
    }

    // At 100 percent the image maps pixel for pixel and needs no resampling. Otherwise it is drawn
    // at the inverse scale, so the 2474 pixels of the example cover 1237 units again.
    if (key.scalePercent == 100)
        g.drawImageAt (backgroundImage, 0, 0);
    else
        g.drawImageTransformed (backgroundImage, juce::AffineTransform::scale (1.0f / scale));
}

void QuillmoorEditor::paintBackground (juce::Graphics& g)
{
    const bool dark = darkToggle.getToggleState();
    const auto& theme = themeColours();
    const bool skinned = currentSkin.has_value();

    // Paints one bay in the plain colour first and the skin's picture over it, since the picture
    // may be partly transparent. drawSkinImage positions the picture by the window, so
    // neighbouring bays show adjoining parts of one picture.
    const auto fillBay = [&] (juce::Rectangle<float> bay)
    {
        g.setColour (dark ? theme.bayDark : theme.bay);
        g.fillRoundedRectangle (bay, kBayCorner);

        if (skinned && currentSkin->bays)
            drawSkinImage (g, bay);
    };

    // Must run before the first fillBay, because it covers the whole window.
    const auto paintChassis = [&]
    {
        g.setColour (dark ? theme.chassisDark : theme.chassis);
        g.fillRect (getLocalBounds());

        if (skinned && currentSkin->chassis)
            drawSkinImage (g, getLocalBounds().toFloat());
    };

    if (liteToggle.getToggleState())
    {
        const bool spectrum = spectrumToggle.getToggleState();
        const auto design = EditorSizeRules::designCanvas (true, spectrum);
        // The two axes get their own factor because the window height is rounded to whole pixels:
        // 412 x 747 without the spectrum gives 0.76866 across and 0.76852 down.
        const float sx = (float) getWidth() / (float) design.getWidth();
        const float sy = (float) getHeight() / (float) design.getHeight();
        paintChassis();

        const auto t = buildLiteLayoutTable (spectrum);
        const auto banksY = (float) t.bankButtons[0].getY();
        const auto toWindow = [sx, sy] (juce::Rectangle<float> r)
        { return scaled (r.getX(), r.getY(), r.getWidth(), r.getHeight(), sx, sy); };

        fillBay (scaled (15, 50, 506, 264, sx, sy));

        if (spectrum)
            fillBay (toWindow (grownBay (t.visualiser)));

        // One bay holds the bank buttons and the grid, with a margin of 4 above and below: banks
        // at y 400 and a grid ending at 800 give a top of 396 and a height of 408, so it ends at
        // 804.
        fillBay (scaled (15, banksY - 4, 506, (float) t.gestureGrid.getBottom() - banksY + 8, sx, sy));

        // If only one of label and slider has been placed, the bay follows that one; with both it
        // spans their union.
        auto output = t.dryWetLabel.isEmpty()    ? t.dryWetSlider
                      : t.dryWetSlider.isEmpty() ? t.dryWetLabel
                                                 : t.dryWetLabel.getUnion (t.dryWetSlider);
        fillBay (toWindow (grownBay (output)));
        return;
    }

    const float sx = (float) getWidth() / (float) EditorSizeRules::kNormalDesignWidth;
    const float sy = (float) getHeight() / (float) EditorSizeRules::kNormalDesignHeight;
    const bool motion = motionToggle.getToggleState();
    paintChassis();

    // The columns share the top 114 and the bottom 684. In the split column 114 + 328 ends at 442
    // and the next bay starts at 454, so 454 + 230 reaches 684 again; a change to one height needs
    // the others adjusted.
    fillBay (scaled (19, 114, 516, 570, sx, sy));
    fillBay (scaled (546, 114, 379, 570, sx, sy));

    if (motion)
    {
        fillBay (scaled (937, 114, 439, 328, sx, sy));
        fillBay (scaled (937, 454, 439, 230, sx, sy));
    }
    else
    {
        fillBay (scaled (937, 114, 439, 570, sx, sy));
    }

    fillBay (scaled (19, 699, 1357, 40, sx, sy));

    // With an active skin the brightness of its bay colour decides and the dark toggle has no say;
    // without one the toggle decides.
    const auto titleColour = [&]
    {
        if (theme.skinActive)
            return theme.skinBay.getPerceivedBrightness() < 0.5f ? themeSteel : bayGrey;

        return dark ? themeSteel : theme.chassis;
    };

    struct BayTitle
    {
        const char* text;
        float x, y, w;
    };

    static constexpr BayTitle titles[] = { { "GESTURES", 19, 114, 90 },
                                           { "ENGINE", 546, 114, 90 },
                                           { "MODULES", 937, 114, 110 },
                                           { "MOTION", 937, 455, 100 },
                                           { "OUTPUT", 19, 699, 110 } };

    g.setColour (titleColour());
    g.setFont (juce::Font (12.0f, juce::Font::bold));

    for (const auto& title : titles)
    {
        // Without motion its bay is not painted, and the title would land in the middle of the
        // MODULES bay. Wrapping the text in a String compares characters, not pointers.
        if (! motion && juce::String (title.text) == "MOTION")
            continue;

        g.drawText (title.text,
                    roundedRect (title.x * sx + kTitleInsetPx, title.y * sy,
                                 juce::jmax (title.w * sx - kTitleInsetPx, 0.0f), kTitleHeight * sy),
                    juce::Justification::centredLeft, true);
    }

    g.setColour (titleColour().withAlpha (dark ? kTaglineAlphaDark : kTaglineAlphaLight));
    g.setFont (juce::Font (11.0f));
    // The right edge is 1000 + 364 = 1364, which leaves 12 design pixels to the OUTPUT bay's edge
    // at 1376.
    g.drawText (juce::String::fromUTF8 (kTagline), roundedRect (1000 * sx, 703 * sy, 364 * sx, 34 * sy),
                juce::Justification::centredRight, true);
}

// JUCE calls this hook when a look-and-feel change reaches the editor, and applySkin also calls it
// directly. Dark mode comes first, then the brightness of the skin's chassis, then the theme's bay
// colour.
void QuillmoorEditor::lookAndFeelChanged()
{
    const auto& theme = themeColours();
    const bool dark = darkToggle.getToggleState();

    juce::Colour headerText = theme.bay;

    if (dark)
        headerText = themeSilver;
    else if (currentSkin.has_value())
        headerText = theme.skinChassis.getPerceivedBrightness() < 0.5f ? themeSilver : juce::Colour (0xff3d3d3d);

    for (auto* label : { &titleLabel, &lengthLabel, &quantizeLabel })
        label->setColour (juce::Label::textColourId, headerText);

    for (auto* toggle :
         { &onToggle, &latchToggle, &keysToggle, &linkToggle, &darkToggle, &liteToggle, &spectrumToggle })
        toggle->setColour (juce::ToggleButton::textColourId, headerText);

    // The tempo readout takes the combo box text colour instead of the header colour, so it has to
    // be looked up again whenever the look changes.
    tempoLabel.setColour (juce::Label::textColourId, tempoLabel.findColour (juce::ComboBox::textColourId));
    gestureInfoLabel.setColour (juce::Label::textColourId, theme.accent);
    favouriteButton.setColour (juce::TextButton::buttonOnColourId, theme.accent);
}
