#pragma once

#include "editor/MenuPresenter.h"
#include "editor/views/GestureGridView.h"
#include "engine/QuillmoorProcessor.h"

#include "editor/EditorTestSupport.h"

#include <array>
#include <functional>
#include <vector>

/** A presenter that shows nothing: it keeps every menu it was handed and the callback that
    carries out the chosen id, so a test can read the items and answer later. */
struct RecordingMenuPresenter : MenuPresenter
{
    void show (const juce::PopupMenu& menu, const juce::PopupMenu::Options&,
               std::function<void (int)> onResult) override
    {
        menus.push_back (menu);
        results.push_back (std::move (onResult));
    }

    std::vector<juce::PopupMenu> menus;
    std::vector<std::function<void (int)>> results;
};

/** One item of a menu as the user sees it. */
struct MenuLine
{
    juce::String text;
    int id = 0;
    juce::String shortcut;
    bool enabled = true;
    bool separator = false;
};

inline std::vector<MenuLine> linesOf (const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    juce::PopupMenu::MenuItemIterator it (menu);

    while (it.next())
    {
        const auto& item = it.getItem();
        lines.push_back ({ item.text, item.itemID, item.shortcutKeyDescription, item.isEnabled, item.isSeparator });
    }

    return lines;
}

using SlotValues = std::array<float, kNumGestureValues>;

inline SlotValues slotValues (const GestureBank& bank, int slot)
{
    SlotValues values {};

    for (int i = 0; i < kNumGestureValues; ++i)
        values[(size_t) i] = bank.getValue (slot, i);

    return values;
}

/** A prepared processor with its gesture grid (498 x 498: 120 px pads), whose menus go to a
    recording presenter. Quantise is off, so a pad press starts its gesture in the next block, and
    the gesture length is "Hold", so a release ends it. The pads sit on their default notes
    whatever an earlier test of the process wrote to the shared mapping file. */
struct GestureGridRig
{
    static constexpr double kRate = 48000.0;
    static constexpr int kBlock = 256;
    static constexpr int kGridSize = 498;

    GestureGridRig()
    {
        processor.midiMapping.apply (MidiMappingValues::defaults());
        processor.midiMapping.learnTarget.store (MidiMapping::kNone);
        processor.setPlayConfigDetails (2, 2, kRate, kBlock);
        processor.prepareToPlay (kRate, kBlock);
        setChoice ("global.quantize", 0);
        setChoice ("global.gestureLength", GestureEngine::kHoldLengthIndex);
        grid.setMenuPresenter (&presenter);
        grid.setSize (kGridSize, kGridSize);
    }

    void setChoice (const char* id, int index)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
    }

    /** One silent block through the processor, with the given MIDI. */
    void runBlock (const juce::MidiBuffer& midi = {})
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        buffer.clear();
        auto events = midi;
        processor.processBlock (buffer, events);
    }

    int selected() const { return processor.gestureBank.selectedGesture.load(); }
    int undoSteps() const { return processor.stateHistory.getNumUndoSteps(); }

    QuillmoorProcessor processor;
    RecordingMenuPresenter presenter; // outlives the grid
    GestureGridView grid { processor };
};
