#pragma once

#include "engine/QuillmoorProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The preset browser: the user and factory presets in the preset manager's order, narrowed by a
    search text (ignoring case), a category and a favourites-only switch. A click on a row's star
    marks or unmarks the preset as a favourite; a click anywhere else on the row loads the preset
    as one undo step. The owner shows and hides the browser, calls refreshList before showing it
    and assigns the two callbacks once; the browser never shows or hides itself. Its controls carry
    their member names as componentIDs. Message thread only. */
class PresetBrowserView : public juce::Component, public juce::ListBoxModel
{
public:
    /** Height of a row, px. */
    static constexpr int kRowHeight = 26;
    /** Width of the star column at the left of a row: a click left of it toggles the favourite. */
    static constexpr int kStarColumnWidth = 28;
    /** The category filter's item id of "All categories"; category i of getCategoryNames has id
        kFirstCategoryId + i. */
    static constexpr int kAllCategoriesId = 1;
    static constexpr int kFirstCategoryId = 2;

    explicit PresetBrowserView (QuillmoorProcessor& processorToUse);
    ~PresetBrowserView() override;

    /** The nine preset categories, in the order the category filter lists them. */
    static const juce::StringArray& getCategoryNames();

    /** Rebuilds the list from the preset manager with the current search text, category and
        favourites switch, then updates and repaints the list box. The three filter controls call
        it on every change; the owner calls it before it shows the browser. Until the first call
        the list has no rows. */
    void refreshList();

    /** The names shown, in row order (as of the last refreshList). */
    const juce::StringArray& getFilteredNames() const noexcept { return filteredNames; }

    //==============================================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;

    int getNumRows() override;
    void paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;

    //==============================================================================================
    /** Called with the preset's name after a row's preset has loaded; never after a failed load.
        Set by the owner. */
    std::function<void (const juce::String&)> onPresetLoaded;

    /** Called with the preset's name when a row's preset could not be loaded (nothing changed).
        Set by the owner. */
    std::function<void (const juce::String&)> onPresetLoadFailed;

    /** Called by the "Close" button. Set by the owner. */
    std::function<void()> onCloseRequested;

private:
    /** Loads the preset `name` as one undo step and reports it; a preset that does not load leaves
        the undo history as it was and reports nothing. */
    void loadPresetFromRow (const juce::String& name);

    /** Search hint, list background and title colours from the current look and theme. */
    void applyColours();

    /** True when `font` draws the star character from a glyph of its own; otherwise rows draw
        it as a path. Remembered for the last typeface asked about. */
    bool fontHasStar (const juce::Font& font);

    QuillmoorProcessor& processor;

    juce::Label titleLabel;
    juce::TextEditor searchBox;
    juce::ComboBox categoryBox;
    juce::ToggleButton favouritesToggle { "Favorites" };
    juce::ListBox listBox;
    juce::TextButton closeButton { "Close" };

    juce::StringArray filteredNames;

    juce::Typeface::Ptr starCheckedTypeface;
    bool starCheckedHasGlyph = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserView)
};
