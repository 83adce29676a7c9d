/*
 * Drives a real editor over a real processor and checks sizes, visibility, painted pixels, stored
 * options and gesture edits. A test first writes options into the processor's state, then builds
 * the editor from them, then acts through clicks, mouse events or resizes, and finally reads the
 * result back from the components, the state or a snapshot. The processor outlives its editors, so
 * what one editor stores is what the next one opened in the same test starts from. Tests that loop
 * over cases therefore set each option they depend on again and close the editor at the end of a
 * pass. Timer callbacks are called by hand where a control's state follows from polling.
 */
#include "editor/QuillmoorEditor.h"
#include "editor/EditorLayout.h"
#include "editor/EditorSizeRules.h"
#include "editor/EditorTestSupport.h"
#include "engine/QuillmoorProcessor.h"
#include "look/ThemeColours.h"

#include <cmath>
#include <memory>
#include <set>

using namespace EditorTestSupport;

namespace
{
/** A processor whose state holds the options given before the editor opens, and the editor. */
class EditorFrameTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Skins recolour the whole process; the next test starts from the factory look.
        if (editor != nullptr && editor->currentSkin.has_value())
            editor->applySkin (nullptr);

        // The editor goes before the queue is drained, so messages it posted run without it, while
        // the processor is still alive for anything that needs it.
        editor.reset();
        runPendingMessages();
    }

    // View options such as `uiLiteMode` have to be stored before this call, because the tests
    // expect them to shape the editor as it opens. The reference is valid only until `editor` is
    // reset or replaced.
    QuillmoorEditor& open()
    {
        // Assigning over an open editor would build the new one before destroying the old one, so
        // the looping tests reset `editor` first and never have two alive by accident.
        editor = std::make_unique<QuillmoorEditor> (*processor);
        return *editor;
    }

    // Writes straight into the state of the current processor. A void `var` serves as "no value"
    // in the case tables, and it also wipes what the previous case left under that key.
    void store (const char* property, const juce::var& value)
    {
        processor->setStateProperty (juce::Identifier (property), value);
    }

    juce::var stored (const char* property) { return processor->getStateProperty (juce::Identifier (property)); }

    // Looks a control up by component id in the open editor, so `open()` must have run. It throws
    // on a miss because the ASSERT macros can't be used in a function that returns a value, and
    // going on would dereference null.
    template <typename ComponentType>
    ComponentType& control (const char* id)
    {
        auto* found = findAs<ComponentType> (*editor, id);

        if (found == nullptr)
            throw std::runtime_error (std::string ("missing control ") + id);

        return *found;
    }

    /** The gesture values of every pad of the active bank. */
    std::vector<float> activeBankValues() { return EditorTestSupport::activeBankValues (*processor); }

    /** A new processor, as the given wrapper creates it; the editor of the old one closes first. */
    void useWrapper (juce::AudioProcessor::WrapperType wrapper)
    {
        // The editor holds on to the processor it was built with, so it has to be gone before
        // `processor` is replaced below.
        editor.reset();
        // JUCE hands this type to the next `AudioProcessor` constructed, so it has to be set
        // before the constructor runs. Options stored earlier belong to the old processor and are
        // lost, which is why tests call `useWrapper` before `store`.
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        processor = std::make_unique<QuillmoorProcessor>();
        // Put back to undefined so that processors created later, in this test or another, do not
        // inherit the wrapper type.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    }

    // Declared before `editor` because members are destroyed in reverse order: should an editor
    // still be open, it goes first and never outlives its processor.
    std::unique_ptr<QuillmoorProcessor> processor = std::make_unique<QuillmoorProcessor>();
    std::unique_ptr<QuillmoorEditor> editor;
};

/** Keeps every menu the editor opens, with its callback, for the test to answer later. */
struct HeldMenus : MenuPresenter
{
    // Shows nothing and ignores the menu and its options. The callback is kept uncalled, so a test
    // decides when the answer arrives, even after the component that asked is gone.
    void show (const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void (int)> onResult) override
    {
        results.push_back (std::move (onResult));
    }

    // In the order the menus were opened. Each callback can be called more than once and with any
    // item id.
    std::vector<std::function<void (int)>> results;
};

// JUCE returns transparent black for a position outside the image, so a probe that misses the
// snapshot fails against the opaque colours expected here instead of passing unnoticed.
juce::Colour pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}
} // namespace

//==================================================================================================
// Opening: options, sizes and the controls' first states

TEST_F (EditorFrameTest, AFreshStateOpensTheNormalViewWithTheDefaultOptions)
{
    auto& e = open();

    EXPECT_EQ (e.getWidth(), 1237);
    EXPECT_EQ (e.getHeight(), 670);
    EXPECT_TRUE (e.keysToggle.getToggleState());
    EXPECT_FALSE (e.darkToggle.getToggleState());
    EXPECT_FALSE (e.liteToggle.getToggleState());
    EXPECT_FALSE (e.motionToggle.getToggleState());
    // The spectrum option is on by default even though its toggle is hidden, since that toggle
    // appears only in the lite view.
    EXPECT_TRUE (e.spectrumToggle.getToggleState());
    EXPECT_FALSE (e.spectrumToggle.isVisible());
    EXPECT_EQ (e.presetBox.getTextWhenNothingSelected(), "Presets...");

    // Runs one poll by hand so that the lit button reflects the stored option. With nothing stored
    // the intensity is 1, so the middle button is the one expected to be lit.
    e.intensitySelector->timerCallback();
    const auto litAt = [&e] (const char* id)
    { return findAs<juce::Button> (*e.intensitySelector, id)->getToggleState(); };
    const std::array<bool, 3> lit { litAt ("buttons[0]"), litAt ("buttons[1]"), litAt ("buttons[2]") };
    EXPECT_EQ (lit, (std::array<bool, 3> { false, true, false })) << "CREATIVE is lit";

    // Opening does not store a size: only a size the host or the user chooses is remembered.
    EXPECT_TRUE (stored ("uiWidth").isVoid());
    EXPECT_TRUE (stored ("uiHeight").isVoid());
}

// Only the width counts when opening; the height follows from the 1396 by 756 design. A stored
// 1500 gives 1500 * 756 / 1396 = 812.3, so 812. Widths are held between 1108 and 1778: -40 opens
// at 1108 by 600, and 5000 at 1778 by 963. Numeric text such as "1300" is accepted as a number.
TEST_F (EditorFrameTest, AStoredWidthOpensAtTheSizeTheRulesGiveIt)
{
    struct Case
    {
        juce::var width;
        int expectedWidth, expectedHeight;
    };

    const Case cases[] = {
        { 5000, 1778, 963 },   { 100, 1108, 600 },           { 1237, 1237, 670 },
        { 1500, 1500, 812 },   { -40, 1108, 600 },           { 1.0e9, 1778, 963 },
        { "1300", 1300, 704 }, { std::nan (""), 1237, 670 }, // not a number: as if absent
    };

    for (const auto& c : cases)
    {
        store ("uiWidth", c.width);
        auto& e = open();
        EXPECT_EQ (e.getWidth(), c.expectedWidth) << c.width.toString();
        EXPECT_EQ (e.getHeight(), c.expectedHeight) << c.width.toString();
        // The stored width matters only to the next editor opened, so each case needs a new one.
        editor.reset();
    }
}

// The lite design is 536 wide and 1072 high with the spectrum, 972 without it. The default width
// of 412 therefore gives 824, or 412 * 972 / 536 = 747.1, so 747. Widths are held between 350 and
// 700: a stored 10 opens at 350, and without the spectrum that is 634.7 high, rounded to 635.
TEST_F (EditorFrameTest, TheLiteViewOpensAtItsOwnWidthWithOrWithoutTheSpectrum)
{
    struct Case
    {
        bool spectrum;
        juce::var liteWidth;
        int expectedWidth, expectedHeight;
    };

    const Case cases[] = { { true, {}, 412, 824 },
                           { false, {}, 412, 747 },
                           { true, 700, 700, 1400 },
                           { true, 90000, 700, 1400 },
                           { false, 10, 350, 635 } };

    for (const auto& c : cases)
    {
        store ("uiLiteMode", true);
        store ("uiLiteSpectrum", c.spectrum);
        store ("uiLiteWidth", c.liteWidth);
        auto& e = open();
        EXPECT_EQ (e.getWidth(), c.expectedWidth);
        EXPECT_EQ (e.getHeight(), c.expectedHeight);
        EXPECT_TRUE (e.spectrumToggle.isVisible());
        editor.reset();
    }
}

TEST_F (EditorFrameTest, AHostResizeIsStoredUnderTheKeysOfTheViewMode)
{
    auto& e = open();
    // `setSize` stands in for the host here: a resize that does not come from the editor's own
    // view switch is the kind that gets remembered.
    e.setSize (1400, 758);
    EXPECT_EQ (stored ("uiWidth"), juce::var (1400));
    EXPECT_EQ (stored ("uiHeight"), juce::var (758));
    EXPECT_TRUE (stored ("uiLiteWidth").isVoid());

    // The processor stays, so the 1400 stored above is still in its state when the lite editor
    // opens. That is what lets the last check show that the two views do not overwrite each
    // other's size.
    editor.reset();
    store ("uiLiteMode", true);
    auto& lite = open();
    lite.setSize (500, 1000);
    EXPECT_EQ (stored ("uiLiteWidth"), juce::var (500));
    EXPECT_EQ (stored ("uiLiteHeight"), juce::var (1000));
    EXPECT_EQ (stored ("uiWidth"), juce::var (1400)) << "the normal view's size stays as it was";
}

// One editor serves every case, which shows that the option is read from the state at each call
// and not cached on opening. Out-of-range values go to the nearest end, 7 to 2 and -3 to 0, while
// a missing value gives the middle choice, 1.
TEST_F (EditorFrameTest, TheGenerateIntensityIsClampedToItsThreeChoices)
{
    struct Case
    {
        juce::var storedValue;
        int expected;
    };

    const Case cases[] = { { {}, 1 }, { 0, 0 }, { 2, 2 }, { 7, 2 }, { -3, 0 } };
    auto& e = open();

    for (const auto& c : cases)
    {
        store ("generateIntensity", c.storedValue);
        EXPECT_EQ (e.getGenerateIntensity(), c.expected) << c.storedValue.toString();
    }
}

TEST_F (EditorFrameTest, TheLinkToggleShowsOnlyInTheStandaloneNormalView)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType wrapper;
        bool lite;
        bool visible;
    };

    // All four pairings of wrapper and view; only standalone together with the normal view shows
    // the toggle.
    const Case cases[] = { { juce::AudioProcessor::wrapperType_VST3, false, false },
                           { juce::AudioProcessor::wrapperType_VST3, true, false },
                           { juce::AudioProcessor::wrapperType_Standalone, false, true },
                           { juce::AudioProcessor::wrapperType_Standalone, true, false } };

    for (const auto& c : cases)
    {
        // A new processor for each case also drops the `uiLiteMode` that the click below leaves in
        // the state.
        useWrapper (c.wrapper);
        store ("uiLiteMode", c.lite);
        auto& e = open();
        EXPECT_EQ (e.linkToggle.isVisible(), c.visible) << (int) c.wrapper << " lite " << c.lite;

        // The other view mode, switched to, keeps the rule.
        click (e.liteToggle);
        // The click has flipped the view, so the expectation is inverted: a case that began in the
        // lite view is now in the normal one, and only there can the standalone toggle show.
        EXPECT_EQ (e.linkToggle.isVisible(), c.wrapper == juce::AudioProcessor::wrapperType_Standalone && c.lite);
        editor.reset();
    }
}

// Other tests find controls by these ids, and a renamed or missing one would make their lookups
// fail.
TEST_F (EditorFrameTest, EveryControlCarriesItsMemberNameAsComponentId)
{
    auto& e = open();
    const char* ids[] = { "gestureGrid",
                          "pad[0]",
                          "pad[15]",
                          "bankButtons[0]",
                          "bankButtons[3]",
                          "macroKnobs[0]",
                          "macroKnobs[3]",
                          "moduleKnobs[2]",
                          "macroKnobLabels[1]",
                          "moduleKnobLabels[3]",
                          "triggerButton",
                          "randomButton",
                          "randomAllButton",
                          "clearButton",
                          "clearAllButton",
                          "undoButton",
                          "redoButton",
                          "intensitySelector",
                          "presetBox",
                          "saveButton",
                          "favouriteButton",
                          "browseButton",
                          "previousPresetButton",
                          "nextPresetButton",
                          "onToggle",
                          "latchToggle",
                          "keysToggle",
                          "linkToggle",
                          "skinButton",
                          "darkToggle",
                          "liteToggle",
                          "spectrumToggle",
                          "motionToggle",
                          "limitToggle",
                          "divToggle",
                          "lengthBox",
                          "quantizeBox",
                          "dryWetSlider",
                          "outputSlider",
                          "titleLabel",
                          "gestureInfoLabel",
                          "legendLabel",
                          "gestureDisplayLabel",
                          "dryWetLabel",
                          "outputLabel",
                          "lengthLabel",
                          "quantizeLabel",
                          "tempoLabel" };

    for (const auto* id : ids)
        EXPECT_NE (findById (e, id), nullptr) << id;

    // Covers what the list above can't: a control later added directly to the canvas without an id
    // fails here even if nobody extends the list. Components nested deeper are not visited.
    for (auto* child : e.canvas.getChildren())
        EXPECT_TRUE (child->getComponentID().isNotEmpty()) << "a canvas child without an id";
}

TEST_F (EditorFrameTest, TheKnobsAndSlidersReturnToTheirTableValueOnDoubleClick)
{
    struct Case
    {
        const char* id;
        double value;
    };

    const Case cases[] = { { "macroKnobs[0]", 50.0 },   { "macroKnobs[3]", 0.0 },   { "moduleKnobs[0]", 220.0 },
                           { "moduleKnobs[1]", -12.0 }, { "moduleKnobs[2]", 35.0 }, { "moduleKnobs[3]", 1200.0 },
                           { "dryWetSlider", 100.0 },   { "outputSlider", 0.0 } };
    auto& e = open();

    for (const auto& c : cases)
    {
        auto* slider = findAs<juce::Slider> (e, c.id);
        ASSERT_NE (slider, nullptr);
        EXPECT_TRUE (slider->isDoubleClickReturnEnabled()) << c.id;
        EXPECT_DOUBLE_EQ (slider->getDoubleClickReturnValue(), c.value) << c.id;
    }
}

// JUCE's default look is one pointer for the whole process, and each editor that opens installs
// its own `mainLook` there. On closing, an editor may take the default away only if it is still
// its own; otherwise the first editor's exit would strip the look from the second.
TEST_F (EditorFrameTest, ClosingAnEditorLeavesAnotherEditorsDefaultLookInPlace)
{
    auto first = std::make_unique<QuillmoorEditor> (*processor);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &first->mainLook);

    // Declared before `second`, so it is destroyed after it even if the test ends early.
    QuillmoorProcessor otherProcessor;
    auto second = std::make_unique<QuillmoorEditor> (otherProcessor);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &second->mainLook);

    first.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &second->mainLook);

    // Kept for its address alone. Once `second` is reset the object no longer exists, so the
    // pointer is compared but never followed.
    auto* closingLook = &second->mainLook;
    second.reset();
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), closingLook);
}

//==================================================================================================
// Layout and view modes

TEST_F (EditorFrameTest, TheMotionToggleSplitsTheModulesColumn)
{
    const auto off = buildNormalLayoutTable (false);
    const auto on = buildNormalLayoutTable (true);
    EXPECT_EQ (off.modulePanel, juce::Rectangle<int> (946, 129, 422, 546));
    EXPECT_EQ (on.modulePanel, juce::Rectangle<int> (946, 129, 422, 304));
    EXPECT_EQ (on.motionPanel, juce::Rectangle<int> (946, 469, 422, 206));

    auto& e = open();
    click (e.motionToggle);
    EXPECT_TRUE (e.motionToggle.getToggleState());
    EXPECT_EQ (stored ("uiMotionEnabled"), juce::var (true));
}

// Without the spectrum, the 90-high visualiser and the 10 below it drop out, so the banks move up
// by 100, from 446 to 346, and the grid from 512 to 412. The grid keeps its size; the design
// canvas gets shorter instead.
TEST_F (EditorFrameTest, TheLiteViewStacksTheVisualiserBanksAndGrid)
{
    const auto withSpectrum = buildLiteLayoutTable (true);
    const auto without = buildLiteLayoutTable (false);
    EXPECT_EQ (withSpectrum.visualiser, juce::Rectangle<int> (19, 346, 498, 90));
    EXPECT_FALSE (isPlaced (without.visualiser));

    struct Case
    {
        bool spectrum;
        int banksY;
        juce::Rectangle<int> grid;
    };

    for (const auto& c : { Case { true, 446, { 19, 512, 498, 498 } }, Case { false, 346, { 19, 412, 498, 498 } } })
    {
        store ("uiLiteMode", true);
        store ("uiLiteSpectrum", c.spectrum);
        auto& e = open();

        // Bounds are in design units, whatever the size of the window, because the canvas is
        // scaled by a transform. Four buttons 120 wide at a step of 126 span 19 to 19 + 3 * 126 +
        // 120 = 517, the same right edge as the 498-wide grid.
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ (e.bankButtons[(size_t) b].getBounds(), juce::Rectangle<int> (19 + 126 * b, c.banksY, 120, 56));

        EXPECT_EQ (e.gestureGrid.getBounds(), c.grid);
        EXPECT_EQ (e.canvas.getBounds(), EditorSizeRules::designCanvas (true, c.spectrum));
        editor.reset();
    }
}

TEST_F (EditorFrameTest, TheLiteViewHidesEveryHeaderControlButTitleDarkSkinAndLite)
{
    // Standalone is the wrapper in which the link toggle shows in the normal view. With any other,
    // its absence from the lite view would prove nothing, and the check after switching back would
    // fail on it.
    useWrapper (juce::AudioProcessor::wrapperType_Standalone);
    auto& e = open();
    click (e.liteToggle);
    ASSERT_TRUE (e.liteToggle.getToggleState());

    // Comparing whole sets of ids catches both a control that should have been hidden and one that
    // is missing from the view.
    std::set<juce::String> visible;

    for (auto* child : e.canvas.getChildren())
        if (child->isVisible())
            visible.insert (child->getComponentID());

    std::set<juce::String> expected {
        "titleLabel",          "darkToggle",          "skinButton",         "liteToggle",         "spectrumToggle",
        "gestureGrid",         "dryWetLabel",         "dryWetSlider",       "bankButtons[0]",     "bankButtons[1]",
        "bankButtons[2]",      "bankButtons[3]",      "macroKnobs[0]",      "macroKnobs[1]",      "macroKnobs[2]",
        "macroKnobs[3]",       "moduleKnobs[0]",      "moduleKnobs[1]",     "moduleKnobs[2]",     "moduleKnobs[3]",
        "macroKnobLabels[0]",  "macroKnobLabels[1]",  "macroKnobLabels[2]", "macroKnobLabels[3]", "moduleKnobLabels[0]",
        "moduleKnobLabels[1]", "moduleKnobLabels[2]", "moduleKnobLabels[3]"
    };
    expected.insert ("visualiser"); // "Spectrum" is on
    EXPECT_EQ (visible, expected);

    // Back to the normal view, everything shows again but the browser, which waits for "BROWSE",
    // and the motion panel, which shows only with "Motion" on.
    click (e.liteToggle);

    for (auto* child : e.canvas.getChildren())
        EXPECT_EQ (child->isVisible(),
                   child != &e.spectrumToggle && child != &e.motionPanel && child != &e.presetBrowser)
            << child->getComponentID();
}

TEST_F (EditorFrameTest, EveryPlacedControlLiesInsideItsDesignCanvas)
{
    for (const bool lite : { false, true })
    {
        store ("uiLiteMode", lite);
        // Motion on brings the extra panel into the normal view, so the fuller of the two column
        // layouts is the one checked.
        store ("uiMotionEnabled", true);
        auto& e = open();
        const auto canvas = e.canvas.getLocalBounds();

        for (auto* child : e.canvas.getChildren())
        {
            // A hidden child is skipped, as its bounds have no bearing on what the view shows.
            if (! child->isVisible())
                continue;

            EXPECT_TRUE (canvas.contains (child->getBounds()))
                << child->getComponentID() << " at " << child->getBounds().toString() << (lite ? " lite" : "");
        }

        editor.reset();
    }
}

TEST_F (EditorFrameTest, TheCanvasScalesUniformlyToTheWindow)
{
    auto& e = open();
    e.setSize (1778, 963);
    // The smaller ratio wins, so the canvas fits both ways. Here 1778 / 1396 = 1.27364 is just
    // below 963 / 756 = 1.27381, so the width decides. The scale lives in the transform only,
    // which is why the canvas bounds checked last stay at the design size.
    const auto expectedScale = juce::jmin (963.0f / 756.0f, 1778.0f / 1396.0f);
    const auto corner = juce::Point<float> (1396.0f, 756.0f).transformedBy (e.canvas.getTransform());
    EXPECT_NEAR (corner.x, 1396.0f * expectedScale, 0.01f);
    EXPECT_NEAR (corner.y, 756.0f * expectedScale, 0.01f);
    EXPECT_EQ (e.canvas.getBounds(), juce::Rectangle<int> (0, 0, 1396, 756));
}

//==================================================================================================
// Painting

TEST_F (EditorFrameTest, TheChassisAndBaysPaintInTheirColours)
{
    struct Case
    {
        bool dark;
        bool motion;
        int x, y;
        juce::uint32 expected;
        const char* what;
    };

    // The probe at (1100, 448) appears twice because it lies between the two panels, which end at
    // 433 and start at 469 with motion on. It shows the bay while the column is whole and the
    // chassis once it is split.
    const Case cases[] = {
        { false, false, 5, 5, 0xff929390, "light chassis" },
        { false, false, 478, 720, 0xff3d3d3d, "OUTPUT bay" },
        { false, false, 100, 672, 0xff3d3d3d, "GESTURES bay" },
        { false, false, 1100, 448, 0xff3d3d3d, "MODULES bay without motion covers the gap" },
        { false, true, 1100, 448, 0xff929390, "the chassis between MODULES and MOTION" },
        { false, true, 940, 600, 0xff3d3d3d, "MOTION bay, beside the motion panel" },
        { false, false, 540, 400, 0xff929390, "chassis between GESTURES and ENGINE" },
        { true, false, 5, 5, 0xff000000, "dark chassis" },
    };

    for (const auto& c : cases)
    {
        store ("uiDarkMode", c.dark);
        store ("uiMotionEnabled", c.motion);
        auto& e = open();
        // At the design size one pixel is one design unit, so the probes can be given in layout
        // coordinates.
        e.setSize (1396, 756);
        const auto image = snapshot (e);
        EXPECT_EQ (pixel (image, c.x, c.y).getARGB(), c.expected) << c.what;
        editor.reset();
    }
}

TEST_F (EditorFrameTest, TheBackgroundIsDrawnAgainWhenWhatItShowsChanges)
{
    auto& e = open();
    e.setSize (1396, 756);
    // Takes a new snapshot at each call, so every check below repaints the editor and would expose
    // a background kept from before the change.
    const auto gap = [&e] { return snapshot (e).getPixelAt (1100, 448).getARGB(); };
    ASSERT_EQ (gap(), 0xff3d3d3dU);

    click (e.motionToggle);
    EXPECT_EQ (gap(), 0xff929390U) << "the MOTION bay splits the column";

    click (e.darkToggle);
    EXPECT_EQ (gap(), 0xff000000U);

    // Dark mode goes off again first, so that the skin is compared with the light chassis it
    // replaces.
    click (e.darkToggle);
    e.selectBuiltInSkin ("fluo-full");
    const auto skinned = gap();
    EXPECT_NE (skinned, 0xff929390U) << "the skin's chassis shows";

    e.applySkin (nullptr);
    EXPECT_EQ (gap(), 0xff929390U);

    // The probe at x 1770 lies beyond the earlier width of 1396, so a background still drawn at
    // the old size would leave it uncovered.
    e.setSize (1778, 963);
    EXPECT_EQ (snapshot (e).getPixelAt (1770, 5).getARGB(), 0xff929390U) << "the larger window is covered";
}

TEST_F (EditorFrameTest, TheBaysFollowTheWindowWhereTheCanvasLeavesAMargin)
{
    auto& e = open();
    // Twice as wide as the aspect ratio allows (a host ignoring the constrainer).
    e.setBounds (0, 0, 2792, 756);
    // The controls' canvas scales uniformly, here by 1, but the bays stretch with each side of the
    // window: 2792 / 1396 doubles the horizontal positions. The two probes sit on either side of
    // the bay's right edge at 1376 * 2 = 2752.
    const auto image = snapshot (e);
    // The OUTPUT bay reaches 1376 design units, 2752 pixels at this width.
    EXPECT_EQ (pixel (image, 2740, 720).getARGB(), 0xff3d3d3dU);
    EXPECT_EQ (pixel (image, 2770, 720).getARGB(), 0xff929390U);
}

TEST_F (EditorFrameTest, TheLiteViewPaintsThreeOrFourBaysAndNoText)
{
    struct Case
    {
        bool spectrum;
        int y;
        bool bay;
    };

    // Design y at the lite view's design size; the window opens at 412 wide, so scale the probe.
    const Case cases[] = { { true, 390, true }, { false, 330, false }, { true, 330, false }, { false, 500, true } };

    // Each case probes at x 8, outside the bays, and at x 17, just left of the controls that start
    // at 19. With the spectrum, y 390 falls within the visualiser at 346 to 436, while y 330 lies
    // above it, between two bays.
    for (const auto& c : cases)
    {
        store ("uiLiteMode", true);
        store ("uiLiteSpectrum", c.spectrum);
        auto& e = open();
        const auto design = EditorSizeRules::designCanvas (true, c.spectrum);
        e.setSize (design.getWidth(), design.getHeight());
        const auto image = snapshot (e);
        EXPECT_EQ (pixel (image, 8, c.y).getARGB(), 0xff929390U) << "left margin is chassis";
        EXPECT_EQ (pixel (image, 17, c.y).getARGB() == 0xff3d3d3dU, c.bay) << "spectrum " << c.spectrum << " y " << c.y;
        editor.reset();
    }
}

// Header texts sit directly on the chassis, which turns black in dark mode, so their colour has to
// change with it: the bay colour on the light chassis, silver on the dark one.
TEST_F (EditorFrameTest, DarkModeRecoloursTheHeaderTexts)
{
    auto& e = open();
    EXPECT_EQ (e.titleLabel.findColour (juce::Label::textColourId), themeColours().bay);

    click (e.darkToggle);
    EXPECT_EQ (stored ("uiDarkMode"), juce::var (true));
    EXPECT_EQ (e.titleLabel.findColour (juce::Label::textColourId), themeSilver);
    EXPECT_EQ (e.keysToggle.findColour (juce::ToggleButton::textColourId), themeSilver);
    EXPECT_EQ (snapshot (e).getPixelAt (5, 5).getARGB(), 0xff000000U);
}

//==================================================================================================
// Header actions

TEST_F (EditorFrameTest, TheTriggerButtonHoldsTheTriggerParameterWhilePressed)
{
    auto& e = open();
    auto* trigger = processor->parameters.getParameter ("stutter.trigger");
    ASSERT_NE (trigger, nullptr);

    // Both mouse buttons have to act as a hold. The parameter's normalised value must be back at 0
    // after each release, or the next pass would start with the trigger already down.
    for (const int buttonFlag : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier })
    {
        const auto centre = e.triggerButton.getLocalBounds().toFloat().getCentre();
        e.triggerButton.mouseDown (mouseEventAt (e.triggerButton, centre, buttonDown (buttonFlag)));
        EXPECT_FLOAT_EQ (trigger->getValue(), 1.0f);
        EXPECT_TRUE (e.triggerButton.getToggleState());

        e.triggerButton.mouseUp (mouseEventAt (e.triggerButton, centre, buttonDown (buttonFlag)));
        EXPECT_FLOAT_EQ (trigger->getValue(), 0.0f);
        EXPECT_FALSE (e.triggerButton.getToggleState());
    }
}

// Clearing a gesture also has to silence it if it is playing, so the button leaves a stop request
// for the engine: the index of the selected gesture, or -1 for all of them. The random buttons
// replace values without asking for a stop.
TEST_F (EditorFrameTest, ClearStopsTheGestureItClearedAndClearAllStopsEverything)
{
    struct Case
    {
        const char* button;
        int expectedStop;
    };

    const Case cases[] = { { "clearButton", 5 },
                           { "clearAllButton", -1 },
                           { "randomButton", GestureEngine::kNoStopRequest },
                           { "randomAllButton", GestureEngine::kNoStopRequest } };
    open();

    for (const auto& c : cases)
    {
        processor->gestureBank.selectGesture (5);
        // No audio is processed in this test, so a request left by the previous case has to be
        // reset by hand. Otherwise the random buttons would appear to have asked for the stop of
        // "clearAllButton".
        processor->gestureEngine.stopRequest.store (GestureEngine::kNoStopRequest);
        click (control<juce::Button> (c.button));
        EXPECT_EQ (processor->gestureEngine.stopRequest.load(), c.expectedStop) << c.button;
    }
}

TEST_F (EditorFrameTest, EachGestureEditIsUndoneByOneUndo)
{
    auto& e = open();
    processor->gestureBank.generateActiveBank (2);
    processor->gestureBank.selectGesture (3);

    for (const char* id : { "randomButton", "randomAllButton", "clearButton", "clearAllButton" })
    {
        // Filled again in each pass, because the redo at the end of the previous one leaves the
        // bank changed. After "clearAllButton", for example, another clear would find nothing to
        // change.
        processor->gestureBank.generateActiveBank (2);
        const auto before = activeBankValues();
        click (control<juce::Button> (id));
        // Guards the undo check below: if the button had done nothing, the values would match
        // afterwards without any undo taking place.
        EXPECT_NE (activeBankValues(), before) << id << " changed nothing";

        // The enabled state of Undo and Redo is refreshed by this timer, so it runs once after the
        // edit and again after the undo, before either button is clicked.
        e.timerCallback();
        ASSERT_TRUE (e.undoButton.isEnabled()) << id;
        click (e.undoButton);
        EXPECT_EQ (activeBankValues(), before) << id << " not undone by one Undo";

        e.timerCallback();
        ASSERT_TRUE (e.redoButton.isEnabled());
        click (e.redoButton);
        EXPECT_NE (activeBankValues(), before) << id << " not redone";
    }
}

TEST_F (EditorFrameTest, TheIntensitySelectorWritesTheOptionThatRandomReads)
{
    auto& e = open();
    click (*findAs<juce::Button> (*e.intensitySelector, "buttons[2]"));
    EXPECT_EQ (stored ("generateIntensity"), juce::var (2));
    EXPECT_EQ (e.getGenerateIntensity(), 2);
}

TEST_F (EditorFrameTest, TheLiteSwitchSetsTheLimitsAndAspectOfTheLiteView)
{
    struct Case
    {
        bool spectrum;
        int maxHeight;
        double aspect;
        int height;
    };

    // The height limit is the widest lite size at the view's own aspect: 700 * 1072 / 536 = 1400
    // with the spectrum, and 700 * 972 / 536 = 1269.4, so 1269, without it.
    for (const auto& c : { Case { true, 1400, 536.0 / 1072.0, 824 }, Case { false, 1269, 536.0 / 972.0, 747 } })
    {
        // Each pass starts in the normal view because the second click of the previous one
        // switched back to it. The lite options are stored beforehand for the switch to pick up.
        store ("uiLiteWidth", 412);
        store ("uiLiteSpectrum", c.spectrum);
        auto& e = open();
        click (e.liteToggle);

        auto* constrainer = e.getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        EXPECT_EQ (constrainer->getMinimumWidth(), 350);
        EXPECT_EQ (constrainer->getMaximumWidth(), 700);
        EXPECT_EQ (constrainer->getMinimumHeight(), 60);
        EXPECT_EQ (constrainer->getMaximumHeight(), c.maxHeight);
        EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), c.aspect);
        EXPECT_EQ (e.getWidth(), 412);
        EXPECT_EQ (e.getHeight(), c.height);
        EXPECT_EQ (stored ("uiLiteMode"), juce::var (true));
        EXPECT_EQ (stored ("uiLiteHeight"), juce::var()) << "the switch's own resize is not stored";

        // And back: the normal view at its stored size, with its own limits.
        click (e.liteToggle);
        EXPECT_EQ (e.getWidth(), 1237);
        EXPECT_EQ (constrainer->getMaximumHeight(), 963);
        EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), EditorSizeRules::kNormalAspectRatio);
        editor.reset();
    }
}

// Unlike switching the view, toggling the spectrum does store the new size. The width is kept and
// the height recomputed for the shorter design: 412 * 972 / 536 gives 747.
TEST_F (EditorFrameTest, HidingTheSpectrumInTheLiteViewResizesAndStoresTheSize)
{
    store ("uiLiteMode", true);
    store ("uiLiteWidth", 412);
    auto& e = open();
    click (e.spectrumToggle);

    EXPECT_EQ (e.getWidth(), 412);
    EXPECT_EQ (e.getHeight(), 747);
    EXPECT_EQ (stored ("uiLiteSpectrum"), juce::var (false));
    EXPECT_EQ (stored ("uiLiteHeight"), juce::var (747));
}

TEST_F (EditorFrameTest, TheLiteSwitchsLateResizeDoesNothingOnceTheEditorIsGone)
{
    auto& e = open();
    click (e.liteToggle);
    editor.reset();
    // The order is the point of the test: the click queues a resize, the editor is destroyed, and
    // only then does the queue run. There is nothing left to compare afterwards, so getting
    // through this call is the result.
    runPendingMessages(); // the posted resize finds no editor
    SUCCEED();
}

TEST_F (EditorFrameTest, TheStandaloneWindowIsRestyledOnceAroundTheEditor)
{
    useWrapper (juce::AudioProcessor::wrapperType_Standalone);
    auto& e = open();

    // The window the standalone wrapper builds, with its "Options" button; never on the desktop.
    juce::DocumentWindow window ("Quillmoor", juce::Colours::black, juce::DocumentWindow::allButtons, false);
    juce::TextButton options ("Options");
    // `ResizableWindow` has its own version of this call to discourage adding children directly,
    // hence the explicit `Component::`. The button has to be in place before the editor becomes
    // the content, since that is the moment the window is searched and restyled.
    window.Component::addAndMakeVisible (options);
    // Non-owned, because the fixture's `editor` still owns the component; an owning window would
    // delete it a second time.
    window.setContentNonOwned (&e, true);

    EXPECT_TRUE (e.hostWindowRestyled);
    EXPECT_EQ (options.getButtonText(), "OPTIONS");
    EXPECT_TRUE (static_cast<bool> (options.getProperties()["brenlowHeaderButton"]));
    EXPECT_EQ (options.findColour (juce::TextButton::textColourOffId).getARGB(), 0xff929390U);
    EXPECT_EQ (window.getTitleBarHeight(), 26);
    EXPECT_FALSE (e.isOpaque());
    EXPECT_NE (findById (window, "gestureGrid"), nullptr) << "the product's editor is the window's content";

    // Once per editor: a later hierarchy change leaves a new button alone.
    juce::TextButton later ("Options");
    window.Component::addAndMakeVisible (later);
    // Taking the editor out and putting it back triggers the same hierarchy change as the first
    // time, so only the `hostWindowRestyled` flag keeps the new button untouched.
    window.clearContentComponent();
    window.setContentNonOwned (&e, true);
    EXPECT_EQ (later.getButtonText(), "Options");
    // Detaches the editor while the window still exists. The window is local and goes at the end
    // of the test, before the fixture closes the editor.
    window.clearContentComponent();
}

// The window and button are set up as in the standalone test, so the wrapper type alone makes the
// difference. A host's window is not the editor's to change, even when it happens to be a
// `DocumentWindow`.
TEST_F (EditorFrameTest, ThePluginWindowIsNeverRestyled)
{
    useWrapper (juce::AudioProcessor::wrapperType_VST3);
    auto& e = open();
    juce::DocumentWindow window ("Host", juce::Colours::black, juce::DocumentWindow::allButtons, false);
    juce::TextButton options ("Options");
    window.Component::addAndMakeVisible (options);
    window.setContentNonOwned (&e, true);

    EXPECT_FALSE (e.hostWindowRestyled);
    EXPECT_EQ (options.getButtonText(), "Options");
    window.clearContentComponent();
}

//==================================================================================================
// Menus answered after the editor closed

TEST_F (EditorFrameTest, APadMenuAnsweredAfterTheEditorClosedDoesNothing)
{
    // Declared in the test and not owned by the editor, so the held callback is still there to
    // call after the editor is destroyed.
    HeldMenus menus;
    auto& e = open();
    e.setMenuPresenter (menus);
    auto& pad = *findAs<juce::Component> (e, "pad[4]");
    const auto centre = pad.getLocalBounds().toFloat().getCentre();
    pad.mouseDown (mouseEventAt (pad, centre, buttonDown (juce::ModifierKeys::rightButtonModifier)));
    ASSERT_EQ (menus.results.size(), 1u) << "the right click opened the pad menu through the editor's presenter";

    // Taken after the menu opened and before any answer, so a change made by one of the items
    // would show up in the comparison at the end.
    const auto before = activeBankValues();
    editor.reset();

    // Every item: regenerate, clear, copy, paste, learn, restore; the editor is gone for each.
    for (int item = 1; item <= 6; ++item)
        menus.results.front() (item);

    EXPECT_EQ (activeBankValues(), before);
    // -1 means that no pad is waiting for a MIDI note, so the learn item did not arm the processor
    // either. The bank values alone would not reveal that.
    EXPECT_EQ (processor->midiMapping.learnTarget.load(), -1);
}
