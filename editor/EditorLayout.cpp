/*
 * Positions the editor's controls in two steps: a builder fills a table of fixed pixel rectangles
 * for the normal or the lite view, and the matching apply method copies them to the components.
 * The builders read nothing but their one flag, so the same flag gives the same table. A rectangle
 * left at its default is skipped, and that component keeps its previous bounds. Visibility is
 * handled apart from this, and in the normal view it has to be set before the layout runs, because
 * the layout has the last word on the motion panel.
 */
#include "editor/EditorLayout.h"

#include "editor/QuillmoorEditor.h"

// Replaces the whole table with a default-constructed one, so no entry from an earlier use
// survives and whatever a builder leaves out stays at the default.
void clearLayoutTable (LayoutTable& table) noexcept
{
    table = LayoutTable();
}

// The flag only changes how the right-hand column is split between the module and motion panels;
// the other rectangles are the same either way.
LayoutTable buildNormalLayoutTable (bool motion) noexcept
{
    LayoutTable t;
    clearLayoutTable (t);

    constexpr int headerY = 14, headerH = 30;
    t.onToggle = { 19, headerY, 76, headerH };
    t.titleLabel = { 103, headerY, 190, headerH };
    t.darkToggle = { 305, headerY, 76, headerH };
    t.skinButton = { 393, headerY, 76, headerH };
    t.liteToggle = { 481, headerY, 76, headerH };
    t.previousPresetButton = { 569, headerY, 26, headerH };
    t.nextPresetButton = { 599, headerY, 26, headerH };
    t.presetBox = { 631, headerY, 230, headerH };
    t.saveButton = { 867, headerY, 54, headerH };
    t.favouriteButton = { 925, headerY, 26, headerH };
    t.browseButton = { 957, headerY, 66, headerH };
    t.latchToggle = { 1074, headerY, 66, headerH };
    t.keysToggle = { 1146, headerY, 62, headerH };
    t.tempoLabel = { 1298, headerY, 78, headerH };

    // The pitch of 126 is the button width of 120 plus a gap of 6. The last button ends at 29 +
    // 378 + 120 = 527, which is also the right edge of the gesture grid (29 + 498), so a change to
    // one breaks the alignment with the other.
    for (int b = 0; b < 4; ++b)
        t.bankButtons[(size_t) b] = { 29 + 126 * b, 50, 120, 56 };

    constexpr int rowY = 50, rowH = 26;
    t.lengthLabel = { 536, rowY, 48, rowH };
    t.lengthBox = { 584, rowY, 74, rowH };
    t.quantizeLabel = { 664, rowY, 44, rowH };
    t.quantizeBox = { 708, rowY, 72, rowH };
    t.intensitySelector = { 920, rowY, 180, rowH };
    t.undoButton = { 1106, rowY, 52, rowH };
    t.redoButton = { 1162, rowY, 52, rowH };
    t.randomButton = { 1220, rowY, 96, rowH };
    t.randomAllButton = { 1324, rowY, 44, rowH };
    t.linkToggle = { 536, 80, 150, rowH };
    t.clearButton = { 1216, 80, 72, rowH };
    t.clearAllButton = { 1292, 80, 84, rowH };
    // Under the preset row, on the chassis between the Link toggle and CLEAR.
    t.presetMessageLabel = { 692, 80, 331, rowH };

    t.gestureInfoLabel = { 34, 130, 170, 28 };
    t.legendLabel = { 265, 130, 250, 28 };
    t.gestureGrid = { 29, 163, 498, 498 };

    // A label fills its 90 wide column, and the 82 wide knob starts 4 further right to sit centred
    // under it. For k = 2 the labels are at x 736 and the knobs at 740.
    for (int k = 0; k < 4; ++k)
    {
        const auto i = (size_t) k;
        t.macroKnobLabels[i] = { 556 + 90 * k, 129, 90, 14 };
        t.macroKnobs[i] = { 560 + 90 * k, 150, 82, 104 };
        t.moduleKnobLabels[i] = { 556 + 90 * k, 258, 90, 14 };
        t.moduleKnobs[i] = { 560 + 90 * k, 279, 82, 104 };
    }

    t.gestureDisplayLabel = { 626, 386, 275, 42 };
    t.divToggle = { 566, 398, 56, 18 };
    t.visualiser = { 556, 438, 360, 192 };
    t.triggerButton = { 556, 640, 360, 34 };

    t.motionToggle = { 1278, 112, 90, 18 };
    // Both variants end at y 675. With motion, the module panel ends at 129 + 304 = 433 and the
    // motion panel runs from 469 to 675; without it, the module panel takes the full 546.
    t.modulePanel = motion ? LayoutTable::Rect { 946, 129, 422, 304 } : LayoutTable::Rect { 946, 129, 422, 546 };
    t.motionPanel = motion ? LayoutTable::Rect { 946, 469, 422, 206 } : LayoutTable::Rect { 946, 675, 422, 0 };

    constexpr int outputY = 703, outputH = 34;
    t.dryWetLabel = { 31, outputY, 64, outputH };
    t.dryWetSlider = { 95, outputY, 375, outputH };
    t.outputLabel = { 486, outputY, 56, outputH };
    t.outputSlider = { 542, outputY, 350, outputH };
    t.limitToggle = { 908, outputY, 84, outputH };

    // These bounds overlap the grid, the knobs and the panels, so the browser has to be in front
    // of them while it shows.
    t.presetBrowser = { 170, 90, 1056, 576 };
    return t;
}

LayoutTable buildLiteLayoutTable (bool spectrum) noexcept
{
    LayoutTable t;
    clearLayoutTable (t);

    t.titleLabel = { 19, 14, 220, 30 };
    t.darkToggle = { 249, 14, 70, 30 };
    t.skinButton = { 327, 14, 70, 30 };
    t.liteToggle = { 405, 14, 70, 30 };

    // Knobs are centred in columns 124 wide: (124 - 82) / 2 = 21, so the first one starts at 19 +
    // 21 = 40.
    for (int k = 0; k < 4; ++k)
    {
        const auto i = (size_t) k;
        t.macroKnobLabels[i] = { 19 + 124 * k, 54, 124, 14 };
        t.macroKnobs[i] = { 40 + 124 * k, 75, 82, 104 };
        t.moduleKnobLabels[i] = { 19 + 124 * k, 183, 124, 14 };
        t.moduleKnobs[i] = { 40 + 124 * k, 204, 82, 104 };
    }

    t.spectrumToggle = { 19, 318, 150, 18 };

    if (spectrum)
        t.visualiser = { 19, 346, 498, 90 };

    // The banks start below the visualiser when it shows, and take its place when it does not.
    const int banksY = spectrum ? 446 : 346;

    for (int b = 0; b < 4; ++b)
        t.bankButtons[(size_t) b] = { 19 + 126 * b, banksY, 120, 56 };

    // The rows from here down hang on banksY and shift by 100 with the spectrum: the grid starts
    // at 512 or 412, the dry/wet row at 1024 or 924.
    t.gestureGrid = { 19, banksY + 66, 498, 498 };
    t.dryWetLabel = { 19, banksY + 578, 64, 34 };
    t.dryWetSlider = { 83, banksY + 578, 434, 34 };
    return t;
}

namespace
{
// The test lets a table omit a component without collapsing it to an empty rectangle.
void place (juce::Component& component, const juce::Rectangle<int>& r)
{
    if (isPlaced (r))
        component.setBounds (r);
}

// A template, because the rows belong to arrays of different component types. The loop counts the
// row's entries, so components needs at least as many elements, in the same order.
template <typename Components>
void placeRow (Components& components, const LayoutTable::Row& row)
{
    for (size_t i = 0; i < row.size(); ++i)
        place (components[i], row[i]);
}
} // namespace

// The motion toggle is read on each run, so a change of the toggle takes effect only when this is
// called again.
void QuillmoorEditor::applyNormalLayout()
{
    const bool motion = motionToggle.getToggleState();
    const auto t = buildNormalLayoutTable (motion);

    place (onToggle, t.onToggle);
    place (titleLabel, t.titleLabel);
    place (darkToggle, t.darkToggle);
    place (skinButton, t.skinButton);
    place (liteToggle, t.liteToggle);
    place (previousPresetButton, t.previousPresetButton);
    place (nextPresetButton, t.nextPresetButton);
    place (presetBox, t.presetBox);
    place (saveButton, t.saveButton);
    place (favouriteButton, t.favouriteButton);
    place (browseButton, t.browseButton);
    place (latchToggle, t.latchToggle);
    place (keysToggle, t.keysToggle);
    place (tempoLabel, t.tempoLabel);
    placeRow (bankButtons, t.bankButtons);
    place (lengthLabel, t.lengthLabel);
    place (lengthBox, t.lengthBox);
    place (quantizeLabel, t.quantizeLabel);
    place (quantizeBox, t.quantizeBox);
    // Dereferenced without a check, so the selector must have been created before the first normal
    // layout.
    place (*intensitySelector, t.intensitySelector);
    place (undoButton, t.undoButton);
    place (redoButton, t.redoButton);
    place (randomButton, t.randomButton);
    place (randomAllButton, t.randomAllButton);
    place (linkToggle, t.linkToggle);
    place (clearButton, t.clearButton);
    place (clearAllButton, t.clearAllButton);
    place (presetMessageLabel, t.presetMessageLabel);
    place (presetBrowser, t.presetBrowser);

    place (gestureInfoLabel, t.gestureInfoLabel);
    place (legendLabel, t.legendLabel);
    place (gestureGrid, t.gestureGrid);

    placeRow (macroKnobLabels, t.macroKnobLabels);
    placeRow (macroKnobs, t.macroKnobs);
    placeRow (moduleKnobLabels, t.moduleKnobLabels);
    placeRow (moduleKnobs, t.moduleKnobs);
    place (gestureDisplayLabel, t.gestureDisplayLabel);
    place (divToggle, t.divToggle);
    place (triggerButton, t.triggerButton);
    place (motionToggle, t.motionToggle);
    place (modulePanel, t.modulePanel);
    place (visualiser, t.visualiser);
    place (motionPanel, t.motionPanel);
    // updateViewModeVisibility shows this panel in the normal view whatever the toggle says. Run
    // in the opposite order, the panel would appear with motion off.
    motionPanel.setVisible (motion);

    place (dryWetLabel, t.dryWetLabel);
    place (dryWetSlider, t.dryWetSlider);
    place (outputLabel, t.outputLabel);
    place (outputSlider, t.outputSlider);
    place (limitToggle, t.limitToggle);
}

// Components that only the normal view uses keep their old bounds here, and rely on
// updateViewModeVisibility (true) to keep them from being drawn over this layout.
void QuillmoorEditor::applyLiteLayout()
{
    const auto t = buildLiteLayoutTable (spectrumToggle.getToggleState());

    place (titleLabel, t.titleLabel);
    place (darkToggle, t.darkToggle);
    place (skinButton, t.skinButton);
    place (liteToggle, t.liteToggle);
    placeRow (macroKnobLabels, t.macroKnobLabels);
    placeRow (macroKnobs, t.macroKnobs);
    placeRow (moduleKnobLabels, t.moduleKnobLabels);
    placeRow (moduleKnobs, t.moduleKnobs);
    place (spectrumToggle, t.spectrumToggle);
    place (visualiser, t.visualiser); // unplaced without the spectrum: it keeps its last bounds
    placeRow (bankButtons, t.bankButtons);
    place (gestureGrid, t.gestureGrid);
    place (dryWetLabel, t.dryWetLabel);
    place (dryWetSlider, t.dryWetSlider);
}

// Moves nothing, so a change of view also needs the matching apply method. The title, the knobs,
// the bank buttons and the gesture grid are not touched, as both layouts place them.
void QuillmoorEditor::updateViewModeVisibility (bool lite)
{
    const bool normal = ! lite;

    // A component that only the normal layout places belongs in this list, or it stays visible in
    // the lite view at its old position. The Link toggle and the preset browser are handled below
    // because they follow conditions of their own.
    juce::Component* normalOnly[] = { &onToggle,
                                      &lengthLabel,
                                      &lengthBox,
                                      &quantizeLabel,
                                      &quantizeBox,
                                      &latchToggle,
                                      &keysToggle,
                                      &tempoLabel,
                                      &previousPresetButton,
                                      &nextPresetButton,
                                      &presetBox,
                                      &saveButton,
                                      &favouriteButton,
                                      &browseButton,
                                      &presetMessageLabel,
                                      &undoButton,
                                      &redoButton,
                                      intensitySelector.get(),
                                      &randomButton,
                                      &randomAllButton,
                                      &clearButton,
                                      &clearAllButton,
                                      &gestureInfoLabel,
                                      &legendLabel,
                                      &divToggle,
                                      &gestureDisplayLabel,
                                      &triggerButton,
                                      &modulePanel,
                                      &motionToggle,
                                      &motionPanel,
                                      &outputLabel,
                                      &outputSlider,
                                      &limitToggle };

    // Only the pointer taken from intensitySelector can be null; the others are addresses of
    // members.
    for (auto* component : normalOnly)
        if (component != nullptr)
            component->setVisible (normal);

    // Inside a host the toggle stays hidden in both views.
    linkToggle.setVisible (normal && processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone);
    skinButton.setVisible (true);
    dryWetLabel.setVisible (true);
    dryWetSlider.setVisible (true);
    spectrumToggle.setVisible (lite);
    // Lite with the spectrum off is the one case that hides the visualiser, and there the banks
    // take over its space. In the normal view the spectrum toggle has no effect.
    visualiser.setVisible (normal || spectrumToggle.getToggleState());

    // The browser shows only on "BROWSE", and never in the lite view.
    if (lite)
        presetBrowser.setVisible (false);
}
