#include "editor/views/PresetBrowserView.h"

#include "look/BrenlowLookAndFeel.h"
#include "look/ThemeColours.h"

namespace
{
constexpr int kPanelInsetPx = 14;
constexpr int kHeaderHeightPx = 24;
constexpr int kTitleWidthPx = 100;
constexpr int kCloseWidthPx = 70;
constexpr int kSectionGapPx = 8;
constexpr int kFilterRowHeightPx = 26;
constexpr int kSearchGapPx = 4; ///< taken off half the filter row for the search box
constexpr int kFilterGapPx = 6; ///< between the search box and the category filter
constexpr int kFavouritesWidthPx = 80;
constexpr int kCategoryInsetPx = 1; ///< at the top and the bottom of the category filter

constexpr float kTitleFontHeight = 16.0f;
constexpr float kStarFontHeight = 15.0f;
constexpr float kNameFontHeight = 13.0f;
constexpr float kCategoryFontHeight = 11.0f;

// Row columns, px: the star centred in its box, the name from 30 px to 180 px before the right
// edge, the category from 150 px to 8 px before it, so the two never overlap.
constexpr int kStarBoxX = 4;
constexpr int kStarBoxWidth = 20;
constexpr int kNameX = 30;
constexpr int kNameRightMargin = 180;
constexpr int kCategoryRightOffset = 150;
constexpr int kCategoryWidth = 142;

constexpr float kSelectedRowAlpha = 0.18f;
constexpr float kDimStarAlpha = 0.4f;
constexpr float kOutlineAlpha = 0.5f;
constexpr float kOutlineThickness = 1.5f;
constexpr float kOutlineInset = 0.5f;
constexpr float kCornerSize = 10.0f;

// The star drawn in place of a missing glyph: a five-pointed star with a regular pentagram's
// inner radius, its outer radius a part of the font height.
constexpr int kStarPoints = 5;
constexpr float kDrawnStarOuterRatio = 0.36f;  ///< of the font height
constexpr float kDrawnStarInnerRatio = 0.382f; ///< of the outer radius

constexpr juce::juce_wchar kBlackStar = 0x2605;
// A private-use code point no font maps: its outline is the font's missing-glyph shape.
constexpr juce::juce_wchar kUnmappedCharacter = 0x10fffd;

constexpr const char* kSearchHint = "Search...";

void placeFilterRow (juce::Rectangle<int> row, juce::Component& search, juce::Component& category,
                     juce::Component& favourites)
{
    search.setBounds (row.removeFromLeft (juce::jmax (0, row.getWidth() / 2 - kSearchGapPx)));
    row.removeFromLeft (kFilterGapPx);
    favourites.setBounds (row.removeFromRight (kFavouritesWidthPx));
    category.setBounds (row.reduced (0, kCategoryInsetPx));
}

juce::Path outlineOfCharacter (juce::Typeface& typeface, juce::juce_wchar character)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions (juce::String::charToString (character), glyphs, offsets);

    juce::Path outline;
    if (! glyphs.isEmpty())
        typeface.getOutlineForGlyph (glyphs.getFirst(), outline);
    return outline;
}
} // namespace

//==================================================================================================
PresetBrowserView::PresetBrowserView (QuillmoorProcessor& processorToUse)
    : processor (processorToUse)
{
    titleLabel.setComponentID ("titleLabel");
    titleLabel.setText ("Presets", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (kTitleFontHeight, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, themeColours().accent);
    addAndMakeVisible (titleLabel);

    searchBox.setComponentID ("searchBox");
    searchBox.onTextChange = [this] { refreshList(); };
    addAndMakeVisible (searchBox);

    categoryBox.setComponentID ("categoryBox");
    categoryBox.addItem ("All categories", kAllCategoriesId);
    const auto& categories = getCategoryNames();
    for (int i = 0; i < categories.size(); ++i)
        categoryBox.addItem (categories[i], kFirstCategoryId + i);
    categoryBox.setSelectedId (kAllCategoriesId, juce::dontSendNotification);
    categoryBox.onChange = [this] { refreshList(); };
    addAndMakeVisible (categoryBox);

    favouritesToggle.setComponentID ("favouritesToggle");
    favouritesToggle.onClick = [this] { refreshList(); };
    addAndMakeVisible (favouritesToggle);

    listBox.setComponentID ("listBox");
    listBox.setModel (this);
    listBox.setRowHeight (kRowHeight);
    addAndMakeVisible (listBox);

    closeButton.setComponentID ("closeButton");
    closeButton.onClick = [this]
    {
        // The owner may delete the browser from the callback: call a copy.
        if (auto callback = onCloseRequested)
            callback();
    };
    addAndMakeVisible (closeButton);

    applyColours();
    repaint();
}

PresetBrowserView::~PresetBrowserView()
{
    listBox.setModel (nullptr);
}

const juce::StringArray& PresetBrowserView::getCategoryNames()
{
    static const juce::StringArray names { "Subtle Movement", "Drum Fills",  "Vocal Glitch",
                                           "Transitions",     "Build Ups",   "Breakdowns",
                                           "Ambient",         "Destruction", "Live Performance" };
    return names;
}

//==================================================================================================
void PresetBrowserView::refreshList()
{
    const auto search = searchBox.getText().trim();
    const int categoryIndex = categoryBox.getSelectedId() - kFirstCategoryId;
    const auto category = getCategoryNames()[categoryIndex]; // empty for "All categories" or none
    const bool favouritesOnly = favouritesToggle.getToggleState();
    auto& presets = processor.presetManager;

    filteredNames.clearQuick();

    for (const auto& name : presets.getPresetNames())
    {
        // The cheap test first: the category and the favourites each read a file per name.
        if (search.isNotEmpty() && ! name.containsIgnoreCase (search))
            continue;

        if (category.isNotEmpty() && presets.getPresetCategory (name) != category)
            continue;

        if (favouritesOnly && ! presets.isFavourite (name))
            continue;

        filteredNames.add (name);
    }

    listBox.updateContent();
    listBox.repaint();
}

int PresetBrowserView::getNumRows()
{
    return filteredNames.size();
}

void PresetBrowserView::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (! juce::isPositiveAndBelow (rowNumber, filteredNames.size()))
        return;

    const auto& name = filteredNames[rowNumber];
    const auto& theme = themeColours();
    const auto& style = BrenlowLookAndFeel::getStyleColours (*this);
    auto& presets = processor.presetManager;

    if (rowIsSelected)
    {
        g.setColour (theme.accent.withAlpha (kSelectedRowAlpha));
        g.fillRect (0, 0, width, height);
    }

    const juce::Rectangle<int> starBox (kStarBoxX, 0, kStarBoxWidth, height);
    const juce::Font starFont (kStarFontHeight);
    g.setColour (presets.isFavourite (name) ? theme.accent : style.buttonText.withAlpha (kDimStarAlpha));

    if (fontHasStar (starFont))
    {
        g.setFont (starFont);
        g.drawText (juce::String::charToString (kBlackStar), starBox, juce::Justification::centred, false);
    }
    else
    {
        const float outer = kDrawnStarOuterRatio * kStarFontHeight;
        juce::Path star;
        star.addStar (starBox.toFloat().getCentre(), kStarPoints, kDrawnStarInnerRatio * outer, outer);
        g.fillPath (star);
    }

    g.setColour (style.text);
    g.setFont (juce::Font (kNameFontHeight));
    g.drawText (name, kNameX, 0, width - kNameRightMargin, height, juce::Justification::centredLeft, true);

    g.setColour (style.buttonText);
    g.setFont (juce::Font (kCategoryFontHeight));
    g.drawText (presets.getPresetCategory (name), width - kCategoryRightOffset, 0, kCategoryWidth, height,
                juce::Justification::centredRight, true);
}

void PresetBrowserView::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    if (! juce::isPositiveAndBelow (row, filteredNames.size()))
        return;

    const auto name = filteredNames[row];

    if (event.x < kStarColumnWidth)
    {
        auto& presets = processor.presetManager;
        presets.setFavourite (name, ! presets.isFavourite (name));
        // Not filtered again: with "Favorites" on, an unmarked row stays until the filter changes.
        listBox.repaint();
        return;
    }

    loadPresetFromRow (name);
}

void PresetBrowserView::loadPresetFromRow (const juce::String& name)
{
    // The snapshot has to be taken before the state is replaced, yet a preset that does not load
    // must leave no undo step (and must not clear the redo steps): keep the history to put back.
    const auto historyBeforeLoad = processor.stateHistory;
    processor.pushUndoSnapshot();

    const juce::Component::SafePointer<PresetBrowserView> self (this);

    if (! processor.presetManager.loadPreset (name))
    {
        processor.stateHistory = historyBeforeLoad;
        if (auto callback = onPresetLoadFailed)
            callback (name);
        return;
    }

    // Replacing the state reaches the editor, which may have let the browser go meanwhile.
    if (self == nullptr)
        return;

    if (auto callback = onPresetLoaded)
        callback (name);
}

//==================================================================================================
void PresetBrowserView::resized()
{
    auto area = getLocalBounds().reduced (kPanelInsetPx);

    auto header = area.removeFromTop (kHeaderHeightPx);
    titleLabel.setBounds (header.removeFromLeft (kTitleWidthPx));
    closeButton.setBounds (header.removeFromRight (kCloseWidthPx));

    area.removeFromTop (kSectionGapPx);
    placeFilterRow (area.removeFromTop (kFilterRowHeightPx), searchBox, categoryBox, favouritesToggle);

    area.removeFromTop (kSectionGapPx);
    listBox.setBounds (area);
}

void PresetBrowserView::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto& style = BrenlowLookAndFeel::getStyleColours (*this);

    g.setColour (style.panelBackground);
    g.fillRoundedRectangle (bounds, kCornerSize);

    g.setColour (themeColours().accent.withAlpha (kOutlineAlpha));
    g.drawRoundedRectangle (bounds.reduced (kOutlineInset), kCornerSize, kOutlineThickness);
}

void PresetBrowserView::lookAndFeelChanged()
{
    applyColours();
    repaint();
}

void PresetBrowserView::applyColours()
{
    const auto& style = BrenlowLookAndFeel::getStyleColours (*this);
    searchBox.setTextToShowWhenEmpty (kSearchHint, style.buttonText);
    listBox.setColour (juce::ListBox::backgroundColourId, style.listBackground);
    titleLabel.setColour (juce::Label::textColourId, themeColours().accent);
}

bool PresetBrowserView::fontHasStar (const juce::Font& font)
{
    auto typeface = font.getTypefacePtr();

    if (typeface == nullptr)
        return false;

    if (typeface != starCheckedTypeface)
    {
        // A font without the character draws its missing-glyph box, or nothing at all.
        const auto star = outlineOfCharacter (*typeface, kBlackStar);
        starCheckedHasGlyph = ! star.isEmpty() && star != outlineOfCharacter (*typeface, kUnmappedCharacter);
        starCheckedTypeface = typeface;
    }

    return starCheckedHasGlyph;
}
