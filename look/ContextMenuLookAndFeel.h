#pragma once

#include "look/BrenlowLookAndFeel.h"

/** The look of the pads' and banks' popup menus: the product look, built from the factory
    palette, with its own menu background and items (no ticks, arrows or icons). Message thread
    only; the owner keeps it alive while its menus are shown. */
class ContextMenuLookAndFeel : public BrenlowLookAndFeel
{
public:
    ContextMenuLookAndFeel();

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
};
