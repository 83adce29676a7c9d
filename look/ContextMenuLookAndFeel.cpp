#include "look/ContextMenuLookAndFeel.h"

namespace
{
constexpr float borderAlpha = 0.6f;           ///< black of the menu's 1-px border
constexpr int borderThickness = 1;            ///< px
constexpr int separatorInset = 8;             ///< px the separator line stays clear of each side
constexpr float separatorAlpha = 0.2f;        ///< of the text colour
constexpr int separatorThickness = 1;         ///< px
constexpr int itemTextInset = 12;             ///< px of free space left and right of an item's text
constexpr float highlightAlpha = 0.18f;       ///< accent behind a highlighted item
constexpr float inactiveTextAlpha = 0.4f;     ///< of the button-text colour
constexpr float itemFontHeight = 13.0f;       ///< px
constexpr float shortcutFontHeight = 11.0f;   ///< px
constexpr float shortcutActiveAlpha = 0.75f;  ///< of the button-text colour
constexpr float shortcutInactiveAlpha = 0.3f; ///< of the button-text colour
} // namespace

ContextMenuLookAndFeel::ContextMenuLookAndFeel()
    : BrenlowLookAndFeel (factoryPalette())
{
}

void ContextMenuLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (styleColours().listBackground);
    g.setColour (juce::Colours::black.withAlpha (borderAlpha));
    g.drawRect (0, 0, width, height, borderThickness);
}

void ContextMenuLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                                bool isActive, bool isHighlighted, bool, bool, const juce::String& text,
                                                const juce::String& shortcutKeyText, const juce::Drawable*,
                                                const juce::Colour*)
{
    const auto& style = styleColours();

    if (isSeparator)
    {
        g.setColour (style.text.withAlpha (separatorAlpha));
        g.fillRect (area.getX() + separatorInset, area.getY() + area.getHeight() / 2,
                    juce::jmax (area.getWidth() - 2 * separatorInset, 0), separatorThickness);
        return;
    }

    if (isHighlighted && isActive)
    {
        g.setColour (palette[ThemePalette::textAccent].withAlpha (highlightAlpha));
        g.fillRect (area);
    }

    // Narrow items keep an empty text area rather than a negative one.
    const juce::Rectangle<int> textArea (area.getX() + itemTextInset, area.getY(),
                                         juce::jmax (area.getWidth() - 2 * itemTextInset, 0), area.getHeight());

    g.setColour (isActive ? style.text : style.buttonText.withAlpha (inactiveTextAlpha));
    g.setFont (juce::Font (itemFontHeight));
    g.drawText (text, textArea, juce::Justification::centredLeft, true);

    if (shortcutKeyText.isNotEmpty())
    {
        g.setColour (style.buttonText.withAlpha (isActive ? shortcutActiveAlpha : shortcutInactiveAlpha));
        g.setFont (juce::Font (shortcutFontHeight));
        g.drawText (shortcutKeyText, textArea, juce::Justification::centredRight, true);
    }
}
