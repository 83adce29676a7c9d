#include "look/ContextMenuLookAndFeel.h"

ContextMenuLookAndFeel::ContextMenuLookAndFeel()
    : BrenlowLookAndFeel (factoryPalette())
{
}

void ContextMenuLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    BrenlowLookAndFeel::drawPopupMenuBackground (g, width, height);
}

void ContextMenuLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                                bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                                const juce::String& text, const juce::String& shortcutKeyText,
                                                const juce::Drawable* icon, const juce::Colour* textColour)
{
    BrenlowLookAndFeel::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                           shortcutKeyText, icon, textColour);
}
