#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Where every view and control of the editor sits on its design canvas, in design pixels
    (x, y, width, height). One record per use, built by a pure function of the view mode's flag;
    a rectangle a builder leaves at (0, 0, 0, 0) is not applied. The editor's painting uses the
    same numbers for the bays behind the controls. Any thread. */
struct LayoutTable
{
    using Rect = juce::Rectangle<int>;
    using Row = std::array<Rect, 4>;

    // Header
    Rect onToggle, titleLabel, darkToggle, skinButton, liteToggle;
    Rect previousPresetButton, nextPresetButton, presetBox, saveButton, favouriteButton, browseButton;
    Rect latchToggle, keysToggle, tempoLabel;
    Row bankButtons;
    Rect lengthLabel, lengthBox, quantizeLabel, quantizeBox;
    Rect intensitySelector, undoButton, redoButton, randomButton, randomAllButton;
    Rect linkToggle, clearButton, clearAllButton, presetMessageLabel;

    // GESTURES bay
    Rect gestureInfoLabel, legendLabel, gestureGrid;

    // ENGINE bay
    Row macroKnobLabels, macroKnobs, moduleKnobLabels, moduleKnobs;
    Rect gestureDisplayLabel, divToggle, visualiser, triggerButton;

    // MODULES and MOTION bays
    Rect motionToggle, modulePanel, motionPanel;

    // OUTPUT bay
    Rect dryWetLabel, dryWetSlider, outputLabel, outputSlider, limitToggle;

    // Overlays and lite-only controls
    Rect presetBrowser, spectrumToggle;
};

/** Sets every rectangle of table to (0, 0, 0, 0). */
void clearLayoutTable (LayoutTable& table) noexcept;

/** The normal view on its 1396 x 756 canvas; with motion the MODULES bay shares its column with
    the MOTION bay, without it the module panel takes the whole column. */
LayoutTable buildNormalLayoutTable (bool motion) noexcept;

/** The lite view on its 536-wide canvas (1072 high with the spectrum, 972 without): the knob rows,
    the visualiser when the spectrum shows, the banks, the grid and the Dry/Wet row. */
LayoutTable buildLiteLayoutTable (bool spectrum) noexcept;

/** True when a builder filled this rectangle (anything but (0, 0, 0, 0)). */
inline bool isPlaced (const juce::Rectangle<int>& r) noexcept
{
    return r != juce::Rectangle<int>();
}
