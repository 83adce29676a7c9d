#pragma once

#include "editor/views/GatePatternEditor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class QuillmoorProcessor;

/** Edits the twelve effect modules of the gesture being edited. A grid of twelve selector
    buttons sits at the top; below it one page at a time shows the module's title with its
    "Active" switch (the module's on parameter) and "Lock" switch (its generate lock), then its
    choice rows, toggle and knobs, all bound to the processor's parameters. The selector buttons
    show which modules are on and the lock switches follow the stored lock bits; an 8 Hz timer
    keeps both in step with changes made elsewhere (automation, undo, presets, pad changes).

    The pages are built from one table (pageTable). componentIDs: "moduleButtons[i]" for the
    selector buttons, "gateEditor", every page control by its parameter ID ("filter.cutoff";
    the "Active" switch by the on parameter, "filter.on"), its name label and value label by the
    ID with ".label" and ".value", and the lock switches "pages[i].lockButton".

    Message thread only; the timer reads raw parameter values (atomics) and the lock property. */
class ModulePanel : public juce::Component, public juce::Timer
{
public:
    /** Rate of the timer that follows module switches and lock bits. */
    static constexpr int kRefreshHz = 8;
    /** Page of the gate module, the one that shows the step editor. */
    static constexpr int kGatePage = 1;
    /** Off-state text of the selector buttons on a light background, and their on-state text. */
    static constexpr juce::uint32 kDarkButtonTextArgb = 0xff3d3d3d;

    enum class RowKind
    {
        knob,    ///< name label, rotary slider, value label
        choice,  ///< label, combo box
        toggle,  ///< text button that toggles, no label
        pattern, ///< label only; the gate step editor stands in the control's place
    };

    /** One row of a page in the page table. */
    struct RowSpec
    {
        RowKind kind;
        const char* paramId;
        const char* label;
    };

    /** One page of the table: the page index is also the module's bit in the generate locks. */
    struct PageSpec
    {
        const char* title;
        const char* onParamId;
        std::vector<RowSpec> rows;
    };

    /** The twelve pages in selector order. */
    static const std::vector<PageSpec>& pageTable();

    /** A built row: label (may be null), control (null on the pattern row), value label (knob
        rows only). */
    struct Row
    {
        std::unique_ptr<juce::Label> label;
        std::unique_ptr<juce::Component> control;
        std::unique_ptr<juce::Label> valueLabel;
    };

    struct Page
    {
        juce::String title;
        juce::String onParamId;
        std::unique_ptr<juce::ToggleButton> activeButton;
        std::unique_ptr<juce::ToggleButton> lockButton;
        std::vector<Row> rows;
    };

    /** Builds every page's controls once (hidden), shows page 0 and starts the timer. */
    explicit ModulePanel (QuillmoorProcessor& processorToEdit);
    ~ModulePanel() override;

    /** Shows page index (negative gives 0, beyond the last gives the last) and hides the others;
        the gate step editor shows only on the gate page. Lays out, refreshes the selector buttons
        and repaints. */
    void showPage (int index);

    /** The page shown. */
    int getCurrentPage() const noexcept { return currentPage; }

    /** Dark colours for the panel's background; repaints only on a change. The selector buttons'
        text follows at the next tick. */
    void setDarkMode (bool shouldBeDark);
    bool isDarkMode() const noexcept { return darkMode; }

    /** The page area drawn as a bay, and the page's title row; empty until laid out. */
    juce::Rectangle<int> getBayArea() const noexcept { return bayArea; }
    juce::Rectangle<int> getTitleArea() const noexcept { return titleArea; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Lock switches from the stored lock bits (without writing them back), selector buttons
        dimmed or lit by their module's on parameter, their text colour for the skin and dark
        mode, and the shown page's button drawn as on. */
    void timerCallback() override;

private:
    void addSliderRow (Page& page, const char* paramId, const juce::String& label);
    void addChoiceRow (Page& page, const char* paramId, const juce::String& label);
    void addToggleRow (Page& page, const char* paramId, const juce::String& label);
    void addPatternRow (Page& page, const char* paramId, const juce::String& label);

    /** Lays out the selector grid and returns its height. */
    int layoutSelectorGrid (juce::Rectangle<int> bounds);
    /** Places the current page's list rows, toggle and knobs inside the content area. */
    void layoutPageContent (Page& page, juce::Rectangle<int> content);

    juce::Rectangle<int> bayArea;
    juce::Rectangle<int> titleArea;
    QuillmoorProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;
    std::vector<Page> pages;
    juce::OwnedArray<juce::TextButton> moduleButtons;
    std::unique_ptr<GatePatternEditor> gateEditor;
    int currentPage = 0;
    bool darkMode = false;

    // After the controls, so that they are destroyed first.
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> comboAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulePanel)
};
