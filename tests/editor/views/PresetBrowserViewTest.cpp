// The preset browser: what its filters let through and in which order, what a click on a row does
// (the star column marks a favourite, the rest loads the preset as one undo step, a preset that
// does not load leaves everything as it was), the star mark in a font that has no star, and the
// accent colours following a skin change.
//
// Rows are clicked through the list box's own row components; nothing goes on the desktop.

#include "editor/views/PresetBrowserView.h"

#include "editor/EditorTestSupport.h"
#include "engine/QuillmoorProcessor.h"
#include "look/BrenlowLookAndFeel.h"
#include "look/EmbeddedTypefaces.h"
#include "look/ThemeColours.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
using EditorTestSupport::findAs;

// Two checks derive positions from this size: a click 60 px from the right edge, and the outline
// read halfway down the left edge.
constexpr int kBrowserWidth = 600;
constexpr int kBrowserHeight = 480;
constexpr int kStarX = 12;  ///< a click on the star
constexpr int kNameX = 120; ///< a click on the name

const juce::Identifier dryWetId ("global.dryWet");

juce::File presetsFolder()
{
    return PresetManager::getPresetsFolder();
}

juce::StringArray namesOf (std::initializer_list<const char*> names)
{
    juce::StringArray result;
    for (const auto* name : names)
        result.add (name);
    return result;
}

class PresetBrowserViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Emptied before the processor is made, so its preset manager starts without user presets
        // from an earlier test. TearDown deletes no files; what a test saves stays until the next
        // SetUp. Subfolders are not searched.
        for (const auto& file : presetsFolder().findChildFiles (juce::File::findFiles, false, "*"))
            file.deleteFile();

        processor = std::make_unique<QuillmoorProcessor>();
        browser = std::make_unique<PresetBrowserView> (*processor);
        // Each load the browser reports is recorded by name, so a test can check which presets
        // loaded and also that none did.
        browser->onPresetLoaded = [this] (const juce::String& name) { loaded.add (name); };
        browser->setSize (kBrowserWidth, kBrowserHeight);
    }

    void TearDown() override
    {
        // The browser refers to the processor, so it is destroyed first.
        browser.reset();
        processor.reset();
    }

    PresetManager& presets() { return processor->presetManager; }

    // This and the three getters below search the browser by id on each call and dereference the
    // result at once, so a renamed child has to be renamed here too.
    juce::TextEditor& searchBox() { return *findAs<juce::TextEditor> (*browser, "searchBox"); }
    juce::ComboBox& categoryBox() { return *findAs<juce::ComboBox> (*browser, "categoryBox"); }
    juce::ToggleButton& favouritesToggle() { return *findAs<juce::ToggleButton> (*browser, "favouritesToggle"); }
    juce::ListBox& listBox() { return *findAs<juce::ListBox> (*browser, "listBox"); }

    /** Sets the three filters without notification, then refreshes once. */
    void filter (const juce::String& search, int categoryId, bool favouritesOnly)
    {
        searchBox().setText (search, false);
        categoryBox().setSelectedId (categoryId, juce::dontSendNotification);
        favouritesToggle().setToggleState (favouritesOnly, juce::dontSendNotification);
        browser->refreshList();
    }

    static int categoryIdOf (const juce::String& category)
    {
        const int index = PresetBrowserView::getCategoryNames().indexOf (category);
        // An empty name is not in the list and means all categories. A misspelt one would do the
        // same without any warning.
        return index < 0 ? PresetBrowserView::kAllCategoriesId : PresetBrowserView::kFirstCategoryId + index;
    }

    /** Presses and releases the mouse at x on the list's row `row`, through the list's own row
        component, as a user's click reaches it. */
    void clickRow (int row, int x)
    {
        auto& list = listBox();
        // The vertical middle of the row, in the list box's coordinates. This holds only while the
        // list is not scrolled.
        const juce::Point<int> inList (x, row * PresetBrowserView::kRowHeight + PresetBrowserView::kRowHeight / 2);
        auto* rowComponent = list.getComponentAt (inList);
        ASSERT_NE (rowComponent, nullptr);
        // getComponentAt returns the list box itself where no child covers the point, so this
        // catches a row beyond the end.
        ASSERT_NE (rowComponent, &list) << "no row component at row " << row;

        const auto at = rowComponent->getLocalPoint (&list, inList).toFloat();
        const auto mods = EditorTestSupport::buttonDown (juce::ModifierKeys::leftButtonModifier);
        // JUCE's row component reports a click on the press, or on the release if the row was
        // already selected. Sending both covers either case, including repeated clicks on one row.
        rowComponent->mouseDown (EditorTestSupport::mouseEventAt (*rowComponent, at, mods));
        rowComponent->mouseUp (EditorTestSupport::mouseEventAt (*rowComponent, at, mods));
    }

    // The parameter's normalised value from 0 to 1, the same scale setDryWet takes.
    float dryWet() { return processor->parameters.getParameter (dryWetId.toString())->getValue(); }
    void setDryWet (float normalised)
    {
        processor->parameters.getParameter (dryWetId.toString())->setValueNotifyingHost (normalised);
    }

    /** Saves the current state as the user preset `name` with dry/wet at `normalisedDryWet`. */
    void saveUserPreset (const juce::String& name, const juce::String& category, float normalisedDryWet = 0.5f)
    {
        // The value is set before saving because the preset stores the state as it is at that
        // moment.
        setDryWet (normalisedDryWet);
        // A failed ASSERT returns from this helper only; the test that called it carries on.
        ASSERT_TRUE (presets().savePreset (name, category));
    }

    std::unique_ptr<QuillmoorProcessor> processor;
    std::unique_ptr<PresetBrowserView> browser;
    juce::StringArray loaded;
};

//==================================================================================================
TEST_F (PresetBrowserViewTest, FiltersKeepTheManagersOrder)
{
    // User presets beside the factory ones: one in "Drum Fills" that sorts before the factory
    // drum fills, one whose category differs only in case, and one with "bloom" in its name.
    saveUserPreset ("Alpha Fill", "Drum Fills");
    saveUserPreset ("Zed Fill", "drum fills");
    saveUserPreset ("bloomfield", "Ambient");
    presets().setFavourite ("Snare Roll", true);
    presets().setFavourite ("Half Light", true);

    // An empty expected list is ambiguous, so allNames tells "every preset" apart from "nothing
    // matches".
    struct Case
    {
        const char* label;
        const char* search;
        const char* category; // empty: "All categories"
        bool favouritesOnly;
        juce::StringArray expected; // empty with allNames: every preset
        bool allNames;
    };

    // The order ignores case: "bloomfield" comes before "Slow Bloom", though plain character order
    // would put lower case last. "Zed Fill" is missing under "Drum Fills" because its category is
    // spelt in lower case.
    const std::vector<Case> cases {
        { "lower-case search ignores case", "bloom", "", false,
          namesOf ({ "bloomfield", "Slow Bloom", "Static Bloom" }), false },
        { "search trimmed", "  BLOOM\t", "", false, namesOf ({ "bloomfield", "Slow Bloom", "Static Bloom" }), false },
        { "only spaces filter nothing", "   ", "", false, {}, true },
        { "no filter", "", "", false, {}, true },
        { "category is exact", "", "Drum Fills", false,
          namesOf ({ "Alpha Fill", "Fill Factory", "Micro Cuts", "Snare Roll" }), false },
        { "category and search", "bloom", "Vocal Glitch", false, namesOf ({ "Static Bloom" }), false },
        { "favourites only", "", "", true, namesOf ({ "Half Light", "Snare Roll" }), false },
        { "favourites in a category", "", "Drum Fills", true, namesOf ({ "Snare Roll" }), false },
        { "nothing matches", "no such preset", "", false, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        filter (c.search, categoryIdOf (c.category), c.favouritesOnly);

        // The full list is taken from the preset manager itself, so those cases check that the
        // browser passes its order on unchanged.
        const auto expected = c.allNames ? presets().getPresetNames() : c.expected;
        EXPECT_EQ (browser->getFilteredNames(), expected);
        EXPECT_EQ (browser->getNumRows(), expected.size());
        // The list box asks its model for the row count, so the model must agree with the filtered
        // names.
        EXPECT_EQ (listBox().getModel()->getNumRows(), expected.size());
    }
}

TEST_F (PresetBrowserViewTest, FavouritesOnlyShowsNothingWithoutFavouritesAndExactlyTheOne)
{
    filter ("", PresetBrowserView::kAllCategoriesId, true);
    EXPECT_EQ (browser->getNumRows(), 0);

    // Marked through the manager and not by a click, so the test refreshes the list itself before
    // looking.
    presets().setFavourite ("Gravel Pit", true);
    browser->refreshList();
    EXPECT_EQ (browser->getFilteredNames(), namesOf ({ "Gravel Pit" }));
}

TEST_F (PresetBrowserViewTest, EveryFilterControlRefiltersOnItsChange)
{
    // The list stays empty until its first refresh, so this is needed to learn the full count.
    browser->refreshList();
    const int all = browser->getNumRows();
    ASSERT_EQ (all, 27);

    // The search box reports its text changes asynchronously, once per keystroke.
    searchBox().setText ("bloom", true);
    // Delivers the queued text change; without it the list would still show the old filter.
    EditorTestSupport::runPendingMessages();
    EXPECT_EQ (browser->getFilteredNames(), namesOf ({ "Slow Bloom", "Static Bloom" }));

    searchBox().setText ("", true);
    EditorTestSupport::runPendingMessages();
    EXPECT_EQ (browser->getNumRows(), all);

    categoryBox().setSelectedId (categoryIdOf ("Ambient"), juce::sendNotificationSync);
    EXPECT_EQ (browser->getFilteredNames(), namesOf ({ "Half Light", "Wide Flange" }));

    // The category is still "Ambient", so the single row expected next shows that the two filters
    // apply together.
    presets().setFavourite ("Wide Flange", true);
    favouritesToggle().setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (browser->getFilteredNames(), namesOf ({ "Wide Flange" }));

    categoryBox().setSelectedId (PresetBrowserView::kAllCategoriesId, juce::sendNotificationSync);
    favouritesToggle().setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (browser->getNumRows(), all);
}

TEST_F (PresetBrowserViewTest, CategoryFilterListsAllCategoriesThenTheNine)
{
    auto& box = categoryBox();
    ASSERT_EQ (box.getNumItems(), 10);
    EXPECT_EQ (box.getItemText (0), "All categories");
    EXPECT_EQ (box.getItemId (0), PresetBrowserView::kAllCategoriesId);
    EXPECT_EQ (box.getSelectedId(), PresetBrowserView::kAllCategoriesId);

    const auto nine = namesOf ({ "Subtle Movement", "Drum Fills", "Vocal Glitch", "Transitions", "Build Ups",
                                 "Breakdowns", "Ambient", "Destruction", "Live Performance" });
    for (int i = 0; i < nine.size(); ++i)
    {
        EXPECT_EQ (box.getItemText (i + 1), nine[i]);
        // Id 1 belongs to "All categories", so the nine run from 2 to 10. JUCE keeps id 0 for
        // "nothing selected".
        EXPECT_EQ (box.getItemId (i + 1), i + 2);
    }
}

//==================================================================================================
TEST_F (PresetBrowserViewTest, StarColumnTogglesTheFavouriteElsewhereTheRowLoads)
{
    struct Case
    {
        int x;
        bool togglesStar;
    };

    // The clicks fall on both sides of the column's edge: kStarColumnWidth - 1 is its last pixel
    // and kStarColumnWidth is the first that loads.
    const Case cases[] = { { 0, true },
                           { kStarX, true },
                           { PresetBrowserView::kStarColumnWidth - 1, true },
                           { PresetBrowserView::kStarColumnWidth, false },
                           { kNameX, false },
                           { kBrowserWidth - 60, false } };

    // Saved at 0.25 while each case starts from 0.75, so the value alone shows whether the preset
    // was loaded.
    saveUserPreset ("Marked", "", 0.25f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        // Each case starts unmarked, with an empty history and no recorded loads, so the counts
        // below belong to its one click.
        presets().setFavourite ("Marked", false);
        setDryWet (0.75f);
        processor->stateHistory.clear();
        loaded.clear();
        // Leaves a single row, so row 0 is certain to be "Marked".
        filter ("Marked", PresetBrowserView::kAllCategoriesId, false);
        ASSERT_EQ (browser->getFilteredNames(), namesOf ({ "Marked" }));

        clickRow (0, c.x);

        if (c.togglesStar)
        {
            EXPECT_TRUE (presets().isFavourite ("Marked"));
            EXPECT_EQ (processor->stateHistory.getNumUndoSteps(), 0);
            EXPECT_TRUE (loaded.isEmpty());
            EXPECT_FLOAT_EQ (dryWet(), 0.75f);

            // The second click on the same spot takes the mark off again, which shows that the
            // star toggles and does not merely set.
            clickRow (0, c.x);
            EXPECT_FALSE (presets().isFavourite ("Marked"));
        }
        else
        {
            EXPECT_FALSE (presets().isFavourite ("Marked"));
            EXPECT_EQ (loaded, namesOf ({ "Marked" }));
            EXPECT_FLOAT_EQ (dryWet(), 0.25f);

            // One step, holding the state from before the load.
            EXPECT_EQ (processor->stateHistory.getNumUndoSteps(), 1);
            ASSERT_TRUE (processor->undo());
            // Lets any messages posted by the undo run before the value is read.
            EditorTestSupport::runPendingMessages();
            EXPECT_FLOAT_EQ (dryWet(), 0.75f);
        }
    }
}

TEST_F (PresetBrowserViewTest, UnmarkedFavouriteStaysUntilTheFilterChanges)
{
    presets().setFavourite ("Freefall", true);
    presets().setFavourite ("Tape Sick", true);
    filter ("", PresetBrowserView::kAllCategoriesId, true);
    ASSERT_EQ (browser->getFilteredNames(), namesOf ({ "Freefall", "Tape Sick" }));

    clickRow (0, kStarX);
    EXPECT_FALSE (presets().isFavourite ("Freefall"));
    // Taking the mark off does not rebuild the list, so row 0 is still "Freefall" for the next
    // click, even though it no longer passes the filter.
    EXPECT_EQ (browser->getFilteredNames(), namesOf ({ "Freefall", "Tape Sick" }));

    // Marking it again from the kept row works too.
    clickRow (0, kStarX);
    EXPECT_TRUE (presets().isFavourite ("Freefall"));
    // The third click leaves "Freefall" unmarked, ready for the refilter below.
    clickRow (0, kStarX);

    // Both names contain an "e", so the search alone would keep both. "Freefall" drops out only
    // because the refilter looks at the favourites again.
    searchBox().setText ("e", true);
    EditorTestSupport::runPendingMessages();
    EXPECT_EQ (browser->getFilteredNames(), namesOf ({ "Tape Sick" }));
}

TEST_F (PresetBrowserViewTest, ClicksDoNothingBeforeTheFirstRefreshOrPastTheLastRow)
{
    // The list box makes no row component past its rows, so the clicks go to the model directly,
    // as a row component would pass them on.
    const auto clickModel = [this] (int row, int x)
    {
        const juce::Point<float> at ((float) x, (float) PresetBrowserView::kRowHeight / 2);
        browser->listBoxItemClicked (
            row, EditorTestSupport::mouseEventAt (
                     listBox(), at, EditorTestSupport::buttonDown (juce::ModifierKeys::leftButtonModifier)));
    };

    EXPECT_EQ (browser->getNumRows(), 0);
    EXPECT_EQ (listBox().getModel()->getNumRows(), 0);

    // A click on row 0 of an empty list, once in each column, must neither mark nor load a preset.
    for (const int x : { kStarX, kNameX })
        clickModel (0, x);

    EXPECT_TRUE (loaded.isEmpty());
    EXPECT_EQ (processor->stateHistory.getNumUndoSteps(), 0);
    EXPECT_FALSE (presets().isFavourite ("Brenlow Destructor"));

    filter ("bloom", PresetBrowserView::kAllCategoriesId, false);
    ASSERT_EQ (browser->getNumRows(), 2);

    // With two rows, 0 and 1 are valid: -1 lies before them, 2 is the first past the end and 3 is
    // further out.
    for (const int row : { -1, 2, 3 })
        for (const int x : { kStarX, kNameX })
            clickModel (row, x);

    EXPECT_TRUE (loaded.isEmpty());
    EXPECT_EQ (processor->stateHistory.getNumUndoSteps(), 0);
    EXPECT_FALSE (presets().isFavourite ("Slow Bloom"));
    EXPECT_FALSE (presets().isFavourite ("Static Bloom"));
}

TEST_F (PresetBrowserViewTest, PresetThatDoesNotLoadTakesNoUndoStepAndReportsNothing)
{
    struct Case
    {
        const char* label;
        const char* fileText; // nullptr: the file is deleted after the list was built
    };

    // The three files fail at different stages: the first cannot be parsed, the second parses but
    // has the wrong root element, and the third cannot be read at all.
    const Case cases[] = {
        { "not XML", "this is not a preset" },
        { "another root", "<?xml version=\"1.0\"?>\r\n<OtherState presetCategory=\"Ambient\"/>" },
        { "gone since the list was built", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto file = presetsFolder().getChildFile ("Broken.zembra");
        // The deletion case first needs a file with the right root element, so that "Broken" gets
        // into the list.
        ASSERT_TRUE (file.replaceWithText (c.fileText != nullptr ? c.fileText : "<ZembraState/>"));

        // One step to undo and one to redo, both of which a failed load must keep.
        processor->stateHistory.clear();
        setDryWet (0.2f);
        // The snapshots hold 0.2 and 0.4. Undoing from 0.6 goes back to 0.4 and leaves one step in
        // each direction.
        processor->pushUndoSnapshot();
        setDryWet (0.4f);
        processor->pushUndoSnapshot();
        setDryWet (0.6f);
        ASSERT_TRUE (processor->undo());
        EditorTestSupport::runPendingMessages();
        ASSERT_EQ (processor->stateHistory.getNumUndoSteps(), 1);
        ASSERT_EQ (processor->stateHistory.getNumRedoSteps(), 1);
        const float before = dryWet();
        loaded.clear();

        filter ("Broken", PresetBrowserView::kAllCategoriesId, false);
        ASSERT_EQ (browser->getFilteredNames(), namesOf ({ "Broken" }));

        // Deleted only after the filter has run, so the row is still there to be clicked.
        if (c.fileText == nullptr)
        {
            ASSERT_TRUE (file.deleteFile());
        }

        clickRow (0, kNameX);

        EXPECT_TRUE (loaded.isEmpty());
        // A snapshot pushed before the load turned out to fail would appear here as a second undo
        // step.
        EXPECT_EQ (processor->stateHistory.getNumUndoSteps(), 1);
        EXPECT_EQ (processor->stateHistory.getNumRedoSteps(), 1);
        EXPECT_FLOAT_EQ (dryWet(), before);
        // Removes the file before the next case. When it is already gone, deleteFile has nothing
        // to do.
        file.deleteFile();
    }
}

TEST_F (PresetBrowserViewTest, CloseButtonAsksTheOwner)
{
    int closeRequests = 0;
    browser->setVisible (true);
    browser->onCloseRequested = [&closeRequests] { ++closeRequests; };

    auto& close = *findAs<juce::TextButton> (*browser, "closeButton");
    EXPECT_EQ (close.getButtonText(), "Close");
    // triggerClick only posts the click, so the messages have to run before the counter is read.
    close.triggerClick();
    EditorTestSupport::runPendingMessages();

    EXPECT_EQ (closeRequests, 1);
    EXPECT_TRUE (browser->isVisible()); // the browser never hides itself
}

//==================================================================================================
/** A typeface with no glyph at all, and a look whose every font is it. */
struct StarlessLook : juce::LookAndFeel_V4
{
    // Sets the name, an ascent of 0.8, no bold or italic, and no default character. As no glyph is
    // ever added, text in this typeface draws nothing.
    StarlessLook() { typeface->setCharacteristics ("Starless", 0.8f, false, false, 0); }

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override { return typeface; }

    // The initialiser runs before the constructor's body, which already uses the typeface. The
    // pointer counts references, so the typeface lives as long as any font still holds it.
    juce::ReferenceCountedObjectPtr<juce::CustomTypeface> typeface { new juce::CustomTypeface() };
};

/** Pixels in area of image within a small distance of colour, per channel. */
int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    constexpr int kTolerance = 24;
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // The channels are bytes that C++ widens to int before subtracting, so a difference
            // can be negative and abs works as expected.
            if (std::abs (p.getRed() - colour.getRed()) <= kTolerance &&
                std::abs (p.getGreen() - colour.getGreen()) <= kTolerance &&
                std::abs (p.getBlue() - colour.getBlue()) <= kTolerance)
                ++count;
        }

    return count;
}

TEST_F (PresetBrowserViewTest, StarShowsInEveryFontAccentForAFavourite)
{
    struct Case
    {
        const char* label;
        std::unique_ptr<juce::LookAndFeel> look;
    };

    // The looks are held in unique_ptrs, so each case is moved into the vector. They stay alive
    // until the test ends.
    std::vector<Case> cases;
    cases.push_back ({ "a font without the star", std::make_unique<StarlessLook>() });
    cases.push_back ({ "the product's fonts", std::make_unique<BrenlowLookAndFeel> (factoryPalette()) });

    // A 15 px star covers about 20 px fully; its anti-aliased edge does not count.
    constexpr int kLeastStarPixels = 10;
    presets().setFavourite ("Detune Drop", true);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Installed as the default look and not on the browser itself, so the browser has to be
        // told of the change separately.
        EmbeddedTypefaces::installDefaultLook (c.look.get());
        browser->sendLookAndFeelChange();

        // "de" puts a preset that is not a favourite in row 0 and the favourite in row 1, so one
        // picture shows both kinds of star.
        filter ("de", PresetBrowserView::kAllCategoriesId, false);
        ASSERT_EQ (browser->getFilteredNames()[0], "Brenlow Destructor");
        ASSERT_EQ (browser->getFilteredNames().indexOf ("Detune Drop"), 1);

        const auto image = EditorTestSupport::snapshot (*browser);
        const auto listArea = listBox().getBounds();
        // A 20 px wide box at the left of the row, starting 4 px in, which takes in the star and
        // leaves out the name.
        const auto starBox = [&] (int row)
        {
            return juce::Rectangle<int> (listArea.getX() + 4, listArea.getY() + row * PresetBrowserView::kRowHeight, 20,
                                         PresetBrowserView::kRowHeight);
        };

        const auto accent = themeColours().accent;
        const auto background = styleColours().listBackground;
        // The unmarked star's colour: 40 percent of the way from the list background to the button
        // text.
        const auto dimStar = background.interpolatedWith (styleColours().buttonText, 0.4f);

        // Row 1 is the favourite, row 0 is not: an accent star against a dim one.
        EXPECT_GT (pixelsNear (image, starBox (1), accent), kLeastStarPixels);
        EXPECT_EQ (pixelsNear (image, starBox (0), accent), 0);
        // The dim star must really be there; finding no accent in row 0 would also be true of an
        // empty cell.
        EXPECT_GT (pixelsNear (image, starBox (0), dimStar), kLeastStarPixels);

        // The default look must be taken out before the vector that owns it is destroyed.
        EmbeddedTypefaces::installDefaultLook (nullptr);
    }

    // Tells the browser once more, now that the last test look is no longer the default.
    browser->sendLookAndFeelChange();
}

TEST_F (PresetBrowserViewTest, TitleAndOutlineFollowANewSkinAccent)
{
    const SkinColours skin { juce::Colour (0xff00ff88), juce::Colour (0xff202020), juce::Colour (0xff303030),
                             juce::Colour (0xff404040), juce::Colour (0xff505050) };
    auto palette = factoryPalette();
    auto& title = *findAs<juce::Label> (*browser, "titleLabel");
    EXPECT_EQ (title.getText(), "Presets");
    // A copy, because applying the skin overwrites the colours that themeColours() returns.
    const auto factoryAccent = themeColours().accent;
    ASSERT_NE (factoryAccent, skin.accent);
    EXPECT_EQ (title.findColour (juce::Label::textColourId), factoryAccent);

    // Changes colours that are shared beyond this browser, so they have to be put back before the
    // test ends.
    ThemeUpdates::applySkinColours (themeColours(), palette, &skin);
    browser->sendLookAndFeelChange();
    // The picture and the title colour are both taken while the skin is on. The factory colours
    // return right after that, before either result is checked.
    const auto image = EditorTestSupport::snapshot (*browser);
    const auto titleColour = title.findColour (juce::Label::textColourId);
    ThemeUpdates::applySkinColours (themeColours(), palette, nullptr);

    EXPECT_EQ (titleColour, skin.accent);
    // The outline on the left edge, halfway down: half the accent over the panel.
    const auto edge = image.getPixelAt (0, kBrowserHeight / 2);
    const auto expected = styleColours().panelBackground.interpolatedWith (skin.accent, 0.5f);
    EXPECT_NEAR (edge.getGreen(), expected.getGreen(), 40);
    // The skin's accent has full green and no red, so half of it over the panel must look clearly
    // greener than red. A plain grey edge would fail here even if its green happened to be within
    // the tolerance above.
    EXPECT_GT (edge.getGreen(), edge.getRed() + 40);
}
} // namespace
