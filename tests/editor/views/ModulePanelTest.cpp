/*
 * Drives a module panel from outside and checks its layout, its controls and its painting, first
 * alone on a processor and then inside the editor frame. Tests find child controls by component
 * ID, then click them, set parameters or write state properties. Sliders, lists and switches
 * follow their parameters at once, while the dimming of selector buttons and the lock switches are
 * brought up to date in timerCallback(), which the tests call by hand instead of waiting. One page
 * number from 0 to 11 serves as the index of the page table, of the selector buttons and of the
 * lock bits.
 */
#include "editor/views/ModulePanel.h"

#include "editor/ActiveKnobDrags.h"
#include "editor/EditorTestSupport.h"
#include "editor/QuillmoorEditor.h"
#include "engine/QuillmoorProcessor.h"
#include "look/Alt3dLookAndFeel.h"
#include "look/EmbeddedTypefaces.h"
#include "look/LookTestSupport.h"
#include "look/StyleProperties.h"
#include "look/ThemeColours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace EditorTestSupport;
using LookTestSupport::colourNear;

namespace
{
// The panel sizes the editor frame uses; the frame tests further down expect the same numbers.
// Four buttons of 100 px with gaps of 7 px take 421 of the 422 px.
constexpr int kPanelWidth = 422;
constexpr int kShortHeight = 304; // with the MOTION bay
constexpr int kTallHeight = 546;  // without it
constexpr int kNumPages = 12;

/** Counts writes of one property of a state tree. */
struct PropertyWrites : juce::ValueTree::Listener
{
    explicit PropertyWrites (juce::Identifier p)
        : property (std::move (p))
    {
    }

    // The tree that changed is not looked at, so a property of the same name in a child tree
    // counts too. JUCE calls this when a value really changes; setting an equal value is silent.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& changed) override
    {
        if (changed == property)
            ++count;
    }

    juce::Identifier property;
    int count = 0;
};

/** A panel on a fresh processor, with the product look as the process default as the editor
    installs it, so that fonts and bays draw as they do in the window. */
class ModulePanelTest : public ::testing::Test
{
protected:
    // The look is installed before the panel is built, so the panel's parts find it from the
    // start. The tests with fixed coordinates rely on the tall size set here.
    void SetUp() override
    {
        EmbeddedTypefaces::installDefaultLook (&look);
        panel = std::make_unique<ModulePanel> (processor);
        panel->setSize (kPanelWidth, kTallHeight);
    }

    // Order matters: the panel goes while its look and processor still exist, then any skin
    // colours a test applied are dropped, and last the look stops being the process default,
    // because it is a member and dies with the fixture.
    void TearDown() override
    {
        panel.reset();
        look.applySkinColours (nullptr);
        EmbeddedTypefaces::installDefaultLook (nullptr);
    }

    // Finds a part of the panel by component ID. A null result becomes an exception that names the
    // ID, so a renamed control fails its test with a readable message instead of a crash. The
    // panel owns the part, so the reference must not be kept beyond the panel's life.
    template <typename ComponentType>
    ComponentType& part (const juce::String& id)
    {
        auto* found = findAs<ComponentType> (*panel, id);

        if (found == nullptr)
            throw std::runtime_error ("missing " + id.toStdString());

        return *found;
    }

    // Builds the ID from the page number: page 4 gives "moduleButtons[4]".
    juce::TextButton& selector (int page)
    {
        return part<juce::TextButton> ("moduleButtons[" + juce::String (page) + "]");
    }
    juce::ToggleButton& lockOf (int page)
    {
        return part<juce::ToggleButton> ("pages[" + juce::String (page) + "].lockButton");
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* found = processor.parameters.getParameter (id);

        if (found == nullptr)
            throw std::runtime_error ("missing parameter " + id.toStdString());

        return *found;
    }

    // Takes the value in the parameter's own units, such as 1200 for a cutoff, an index for a
    // list, or 1 and 0 for a switch, and converts it to the 0 to 1 range that
    // setValueNotifyingHost() expects. The parameter's listeners are told, which is how the
    // controls hear of it.
    void setFromOutside (const juce::String& id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    // The panel comes last so that it is destroyed before the processor and the look, and sits
    // behind a pointer because it may be built only once the look is installed.
    Alt3dLookAndFeel look { factoryPalette() };
    QuillmoorProcessor processor;
    std::unique_ptr<ModulePanel> panel;
};

} // namespace

//==============================================================================
TEST_F (ModulePanelTest, TheSelectorGridAndKnobsFollowThePanelHeight)
{
    struct Case
    {
        int height;
        int buttonHeight;
        int knobSide;
    };

    // Three rows with two gaps of 7 px make a grid of 314 px for buttons of 100, and of 116 px for
    // the smallest buttons of 34. At height 200 that leaves 84 px, and the knob ends up with no
    // size.
    const Case cases[] = {
        { kShortHeight, 34, 50 },
        { kTallHeight, 100, 58 },
        { 200, 34, 0 }, // less than 34 px a button row: the buttons stay 34 tall
        { 500, 96, 58 },
    };

    for (const auto& c : cases)
    {
        // The same panel is resized from case to case, so a layout that depended on the size
        // before would show here.
        panel->setSize (kPanelWidth, c.height);

        for (int page = 0; page < kNumPages; ++page)
        {
            // Pages fill the grid row by row, four to a row: page 6 is row 1, column 2, so its
            // button is at x = 214 and, in the tall panel, at y = 107.
            const int row = page / 4, column = page % 4;
            EXPECT_EQ (selector (page).getBounds(),
                       juce::Rectangle<int> (column * 107, row * (c.buttonHeight + 7), 100, c.buttonHeight))
                << "height " << c.height << ", button " << page;
        }

        const auto& knob = part<juce::Slider> ("stutter.smoothing");
        EXPECT_EQ (knob.getWidth(), c.knobSide) << "height " << c.height;
        EXPECT_EQ (knob.getHeight(), c.knobSide) << "height " << c.height;
    }
}

TEST_F (ModulePanelTest, APanelTooShortForTheGridLeavesThePageNothing)
{
    // 60 px is less than the 116 px of the smallest grid. The buttons keep their height, the areas
    // below them become empty, and painting must cope with that.
    panel->setSize (kPanelWidth, 60);

    EXPECT_EQ (selector (0).getHeight(), 34);
    EXPECT_TRUE (panel->getBayArea().isEmpty());
    EXPECT_TRUE (panel->getTitleArea().isEmpty());
    EXPECT_NO_THROW (snapshot (*panel));
}

TEST_F (ModulePanelTest, ShowPageClampsItsIndexAndShowsOnlyThatPage)
{
    struct Case
    {
        int requested;
        int shown;
    };

    // Covers both ends of the range and the values just outside them: -1 is shown as page 0, and
    // 12 as page 11.
    const Case cases[] = { { -1, 0 }, { -50, 0 }, { 0, 0 }, { 1, 1 }, { 5, 5 }, { 11, 11 }, { 12, 11 }, { 99, 11 } };
    const auto& table = ModulePanel::pageTable();
    // The loops index the table up to kNumPages, so a shorter table would be read past its end;
    // the test stops here instead.
    ASSERT_EQ ((int) table.size(), kNumPages);

    for (const auto& c : cases)
    {
        panel->showPage (c.requested);
        EXPECT_EQ (panel->getCurrentPage(), c.shown) << "showPage (" << c.requested << ")";

        for (int page = 0; page < kNumPages; ++page)
        {
            const bool shown = page == c.shown;
            const auto& entry = table[(size_t) page];
            EXPECT_EQ (part<juce::ToggleButton> (entry.onParamId).isVisible(), shown) << entry.onParamId;
            EXPECT_EQ (lockOf (page).isVisible(), shown) << page;
            EXPECT_EQ (selector (page).getToggleState(), shown) << "the shown page's button is lit, " << page;

            for (const auto& row : entry.rows)
            {
                // The control of a pattern row has the ID "gateEditor" and not that of its
                // parameter, so it is checked on its own after this loop.
                if (row.kind != ModulePanel::RowKind::pattern)
                {
                    EXPECT_EQ (part<juce::Component> (row.paramId).isVisible(), shown) << row.paramId;
                }

                // Toggle rows are not asked for a caption; the other kinds have one under the
                // parameter's ID with ".label" added.
                if (row.kind != ModulePanel::RowKind::toggle)
                {
                    EXPECT_EQ (part<juce::Label> (juce::String (row.paramId) + ".label").isVisible(), shown)
                        << row.paramId;
                }
            }
        }

        EXPECT_EQ (part<GatePatternEditor> ("gateEditor").isVisible(), c.shown == ModulePanel::kGatePage);
    }
}

TEST_F (ModulePanelTest, ASelectorButtonShowsItsPage)
{
    // Each click asks for a page other than the one before, so a button that did nothing would be
    // noticed.
    for (const int page : { 3, 11, 0, 1 })
    {
        click (selector (page));
        EXPECT_EQ (panel->getCurrentPage(), page);
        EXPECT_TRUE (selector (page).getToggleState());
    }
}

TEST_F (ModulePanelTest, EveryControlFollowsItsParameter)
{
    // No page is shown first: the controls of hidden pages must exist and follow their parameters
    // as well.
    for (const auto& page : ModulePanel::pageTable())
    {
        setFromOutside (page.onParamId, 1.0f);
        EXPECT_TRUE (part<juce::ToggleButton> (page.onParamId).getToggleState()) << page.onParamId;
        setFromOutside (page.onParamId, 0.0f);
        EXPECT_FALSE (part<juce::ToggleButton> (page.onParamId).getToggleState()) << page.onParamId;

        for (const auto& row : page.rows)
        {
            const juce::String id (row.paramId);
            auto& p = parameter (id);

            switch (row.kind)
            {
                case ModulePanel::RowKind::knob:
                {
                    p.setValueNotifyingHost (0.25f);
                    // The expected value is read back from the parameter instead of being worked
                    // out from 0.25, because a range with steps may have snapped it.
                    const auto expected = (double) p.convertFrom0to1 (p.getValue());
                    EXPECT_NEAR (part<juce::Slider> (id).getValue(), expected, 1.0e-3) << id;
                    EXPECT_EQ (part<juce::Label> (id + ".value").getText(), juce::String (expected, 1)) << id;
                    break;
                }
                case ModulePanel::RowKind::choice:
                {
                    auto& box = part<juce::ComboBox> (id);
                    const auto strings = p.getAllValueStrings();
                    // The last index is used below, so the list must have as many entries as the
                    // parameter has choices before that means anything.
                    ASSERT_EQ (box.getNumItems(), strings.size()) << id;
                    EXPECT_EQ (box.getItemText (0), strings[0]) << id;
                    // The plain value of a choice is its index, so with n entries the last one is
                    // n - 1.
                    setFromOutside (id, (float) (strings.size() - 1));
                    EXPECT_EQ (box.getSelectedItemIndex(), strings.size() - 1) << id;
                    break;
                }
                case ModulePanel::RowKind::toggle:
                    setFromOutside (id, 1.0f);
                    EXPECT_TRUE (part<juce::TextButton> (id).getToggleState()) << id;
                    setFromOutside (id, 0.0f);
                    EXPECT_FALSE (part<juce::TextButton> (id).getToggleState()) << id;
                    break;
                case ModulePanel::RowKind::pattern:
                    setFromOutside (id, 3.0f);
                    EXPECT_EQ (part<GatePatternEditor> ("gateEditor").getPattern(), 3);
                    break;
            }
        }
    }
}

TEST_F (ModulePanelTest, AKnobsValueLabelShowsOneDecimal)
{
    struct Case
    {
        const char* id;
        float value; // NaN: the default
        const char* text;
    };

    const Case cases[] = {
        { "stutter.smoothing", std::numeric_limits<float>::quiet_NaN(), "8.0" },
        { "filter.cutoff", 1200.0f, "1200.0" },
        { "pitch.semitones", -12.0f, "-12.0" },
        { "ringmod.freq", 220.0f, "220.0" },
    };

    for (const auto& c : cases)
    {
        // NaN is not equal even to itself, so it needs isnan(). Such a case leaves the parameter
        // alone and reads the label as it was first filled in.
        if (! std::isnan (c.value))
            setFromOutside (c.id, c.value);

        EXPECT_EQ (part<juce::Label> (juce::String (c.id) + ".value").getText(), c.text) << c.id;
    }
}

TEST_F (ModulePanelTest, KnobDragsCountInTheSharedDragCounter)
{
    // The counter is shared by the whole process, so the test compares with its value now and does
    // not assume 0.
    const int before = activeKnobDrags;
    auto& knob = part<juce::Slider> ("delay.feedback");
    // Calling an empty std::function throws, so both callbacks are checked first. They are then
    // called directly, without a mouse, and in a pair: a start with no end would leave the counter
    // raised for later tests.
    ASSERT_TRUE (knob.onDragStart != nullptr);
    ASSERT_TRUE (knob.onDragEnd != nullptr);

    knob.onDragStart();
    EXPECT_EQ (activeKnobDrags, before + 1);
    knob.onDragEnd();
    EXPECT_EQ (activeKnobDrags, before);
}

TEST_F (ModulePanelTest, AModuleSwitchedFromOutsideDimsOrLightsItsButtonAtTheNextTick)
{
    // The interval is in whole milliseconds, hence the integer division. Nothing below waits for
    // it.
    EXPECT_EQ (panel->getTimerInterval(), 1000 / ModulePanel::kRefreshHz);

    const auto& table = ModulePanel::pageTable();

    for (int page = 0; page < kNumPages; ++page)
    {
        const auto* id = table[(size_t) page].onParamId;

        // On, off and on again shows a change in both directions, whatever the module's default
        // is. The dim property is set while the module is on and cleared while it is off.
        for (const bool on : { true, false, true })
        {
            setFromOutside (id, on ? 1.0f : 0.0f);
            panel->timerCallback();
            EXPECT_EQ (StyleProperties::isSet (selector (page), StyleProperties::dim), on) << id;
        }

        // Leaves each module off, so that the undo part below starts with the filter, page 3,
        // switched off.
        setFromOutside (id, 0.0f);
    }

    // Undo brings back a module switched on by a pad change.
    panel->timerCallback();
    ASSERT_FALSE (StyleProperties::isSet (selector (3), StyleProperties::dim));
    // The snapshot has to be taken while the filter is still off, since that is the state undo()
    // must bring back.
    processor.pushUndoSnapshot();
    setFromOutside ("filter.on", 1.0f);
    panel->timerCallback();
    // Makes sure there is a change to undo; without it the final check could pass on a button that
    // was never dimmed.
    ASSERT_TRUE (StyleProperties::isSet (selector (3), StyleProperties::dim));
    ASSERT_TRUE (processor.undo());
    panel->timerCallback();
    EXPECT_FALSE (StyleProperties::isSet (selector (3), StyleProperties::dim));
}

TEST_F (ModulePanelTest, LockSwitchesFollowTheStoredBitsWithoutWritingThemBack)
{
    // Bit n belongs to page n: 1 << 3 is 8 and locks page 3 alone, the third mask is 2049 and
    // locks the first and last pages, and 0xfff locks all twelve. The closing 0 checks that the
    // switches also go off again.
    const int masks[] = { 0, 1 << 3, (1 << 0) | (1 << 11), 0xfff, 0 };
    PropertyWrites writes ("generateLocks");
    processor.parameters.state.addListener (&writes);

    for (const int mask : masks)
    {
        processor.setStateProperty ("generateLocks", mask);
        // Taken after the test's own write, so a difference can come only from the panel writing
        // the mask back while it sets its switches.
        const int writesBefore = writes.count;
        panel->timerCallback();
        EXPECT_EQ (writes.count, writesBefore) << "mask " << mask;

        for (int page = 0; page < kNumPages; ++page)
            EXPECT_EQ (lockOf (page).getToggleState(), ((mask >> page) & 1) != 0)
                << "mask " << mask << ", page " << page;
    }

    // The listener is a local variable, and the processor outlives it, so it must be removed
    // before the test returns.
    processor.parameters.state.removeListener (&writes);
}

TEST_F (ModulePanelTest, ALockSwitchClickedSetsOnlyItsModulesBit)
{
    // Starts from one lock, so a click that overwrote the mask instead of changing one bit would
    // lose it. The masks run 32, then 32 + 512 = 544, then 512.
    processor.setStateProperty ("generateLocks", 1 << 5);
    // The tick brings switch 5 to its stored state, so the click on it further down turns it off
    // and not on.
    panel->timerCallback();

    // A lock switch is visible only on its own page, so that page is shown before the click.
    panel->showPage (9);
    click (lockOf (9));
    EXPECT_EQ (processor.gestureBank.getGenerateLocks(), (1 << 5) | (1 << 9));

    panel->showPage (5);
    click (lockOf (5));
    EXPECT_EQ (processor.gestureBank.getGenerateLocks(), 1 << 9);
}

TEST_F (ModulePanelTest, SelectorOffTextFollowsTheSkinsModulesColourAndDarkMode)
{
    struct Case
    {
        bool skin;
        juce::uint32 modules;
        bool dark;
        juce::uint32 offText;
    };

    // Without a skin, dark mode picks the text colour and the modules value is ignored. With one,
    // the modules colour alone decides: light text on 0xff202428 and dark text on 0xffe0e4e8, in
    // either mode.
    const Case cases[] = {
        { false, 0, false, 0xff3d3d3d },         { false, 0, true, 0xff9d9e9b },
        { true, 0xff202428, false, 0xff9d9e9b }, // a dark modules colour: light text even in light mode
        { true, 0xff202428, true, 0xff9d9e9b },  { true, 0xffe0e4e8, false, 0xff3d3d3d },
        { true, 0xffe0e4e8, true, 0xff3d3d3d },
    };

    for (const auto& c : cases)
    {
        if (c.skin)
        {
            // Only the last colour changes from case to case; the other four are held fixed, so
            // they cannot be what switches the text.
            SkinColours colours { juce::Colour (0xff40c0a0), juce::Colour (0xff808080), juce::Colour (0xff505050),
                                  juce::Colour (0xff606060), juce::Colour (c.modules) };
            look.applySkinColours (&colours);
        }
        else
        {
            look.applySkinColours (nullptr);
        }

        panel->setDarkMode (c.dark);
        panel->timerCallback();

        for (int page = 0; page < kNumPages; ++page)
            EXPECT_EQ (selector (page).findColour (juce::TextButton::textColourOffId), juce::Colour (c.offText))
                << "skin " << c.skin << ", modules " << juce::String::toHexString ((int) c.modules) << ", dark "
                << c.dark;

        // The text of a lit button stays dark in all six cases; only the off text follows the skin
        // and the mode.
        EXPECT_EQ (selector (0).findColour (juce::TextButton::textColourOnId), juce::Colour (0xff3d3d3d));
    }
}

TEST_F (ModulePanelTest, TheGateEditorSitsInThePatternRowUnderTheDivisionRow)
{
    panel->showPage (ModulePanel::kGatePage);

    // At 422 x 546 the content area starts at (9, 359) and is 404 wide.
    EXPECT_EQ (part<juce::ComboBox> ("gate.division").getBounds(), juce::Rectangle<int> (75, 359, 338, 22));
    // The second row starts 29 px below the first, a row of 22 px and a gap of 7 px: 359 + 29 =
    // 388. Its label takes 66 px, so the control begins at 9 + 66 = 75 and gets 404 - 66 = 338 px.
    EXPECT_EQ (part<juce::Label> ("gate.pattern.label").getBounds(), juce::Rectangle<int> (9, 388, 66, 22));
    // The pattern editor sits 1 px inside its row at the top and bottom, hence y = 389 and a
    // height of 20 in a row of 22.
    EXPECT_EQ (part<GatePatternEditor> ("gateEditor").getBounds(), juce::Rectangle<int> (75, 389, 338, 20));
}

TEST_F (ModulePanelTest, TheToggleSitsAtTheRightOfTheFirstChoiceRowOrAtTheTopRight)
{
    struct Case
    {
        int page;
        const char* toggle;
        const char* firstChoice; // nullptr: the page has no list rows
    };

    const Case cases[] = {
        { 0, "stutter.reverse", "stutter.division" },
        { 6, "delay.pingpong", "delay.division" },
        { 9, "flanger.stereo", nullptr },
    };

    // The right edge is the content area's left plus its width, 9 + 404 = 413.
    constexpr int contentRight = 413, contentTop = 359;

    for (const auto& c : cases)
    {
        panel->showPage (c.page);
        const auto toggle = part<juce::TextButton> (c.toggle).getBounds();

        EXPECT_EQ (toggle.getRight(), contentRight) << c.toggle;
        // A toggle of 18 px in a row of 22 px leaves 2 px above and below.
        EXPECT_EQ (toggle.getY(), contentTop + 2) << c.toggle;
        EXPECT_EQ (toggle.getHeight(), 18) << c.toggle;
        EXPECT_GE (toggle.getWidth(), 36) << c.toggle;
        EXPECT_LE (toggle.getWidth(), 90) << c.toggle;

        if (c.firstChoice != nullptr)
        {
            const auto box = part<juce::ComboBox> (c.firstChoice).getBounds();
            // The first list gives up room for the toggle: it ends 8 px to the left of it,
            // wherever the toggle's width puts that edge.
            EXPECT_EQ (box.getRight(), toggle.getX() - 8) << c.firstChoice;
            EXPECT_EQ (box.getY(), contentTop) << c.firstChoice;
        }
    }

    // The stutter page's second choice row is a full row below the first.
    panel->showPage (0);
    EXPECT_EQ (part<juce::ComboBox> ("stutter.divisionType").getBounds(), juce::Rectangle<int> (75, 388, 338, 22));
}

TEST_F (ModulePanelTest, ThePanelAndBayPaintInTheirModesColours)
{
    panel->showPage (5); // "Tape": one knob, so the right of the bay is empty
    const auto bay = panel->getBayArea();
    const juce::Point<int> inBay (bay.getRight() - 20, bay.getCentreY());
    // A point of bare panel, 3 px above the title row. Its x of 211 also falls between the second
    // and third button columns, which end at 207 and begin at 214.
    const juce::Point<int> inGap (kPanelWidth / 2, panel->getTitleArea().getY() - 3);
    const auto& theme = themeColours();

    struct Case
    {
        bool dark;
        juce::Colour bayFill;
        juce::Colour panelFill;
    };

    // In light mode theme.bay is the fill of the panel around the bay, while the bay itself is
    // themeGraphite. In dark mode the panel takes bayDark and the bay chassisDark.
    const Case cases[] = {
        { false, themeGraphite, theme.bay },
        { true, theme.chassisDark, theme.bayDark },
    };

    for (const auto& c : cases)
    {
        panel->setDarkMode (c.dark);
        const auto image = snapshot (*panel);
        EXPECT_TRUE (colourNear (image.getPixelAt (inBay.x, inBay.y), c.bayFill)) << "dark " << c.dark;
        EXPECT_TRUE (colourNear (image.getPixelAt (inGap.x, inGap.y), c.panelFill)) << "dark " << c.dark;

        // The title "TAPE" in the accent, in the middle of the title row.
        const auto title = panel->getTitleArea().reduced (80, 0);
        // The helper counts pixels that are not the accent, so the area less that count gives
        // those that are: 4000 px with 3950 different leaves 50.
        const int accentPixels = title.getWidth() * title.getHeight() -
                                 LookTestSupport::countPixelsDifferentFrom (image, theme.accent, 8, title);
        EXPECT_GT (accentPixels, 20) << "dark " << c.dark;
    }
}

//==============================================================================
// Through the editor frame.
class ModulePanelInTheFrame : public ::testing::Test
{
protected:
    // The editor goes before the processor it was built on. Messages it left in the queue are then
    // run here, so that they do not arrive during the next test.
    void TearDown() override
    {
        editor.reset();
        runPendingMessages();
    }

    // The processor must stay declared first, because the initialiser of the editor uses it.
    QuillmoorProcessor processor;
    std::unique_ptr<QuillmoorEditor> editor = std::make_unique<QuillmoorEditor> (processor);
};

TEST_F (ModulePanelInTheFrame, TheMotionSwitchShrinksAndGrowsThePanel)
{
    auto& panel = *findAs<ModulePanel> (*editor, "modulePanel");
    // Shows that the ID and the member lead to the same panel, so the other frame tests can use
    // the member directly.
    ASSERT_EQ (&panel, &editor->modulePanel);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (946, 129, 422, 546));
    EXPECT_TRUE (panel.isVisible());

    click (editor->motionToggle);
    ASSERT_TRUE (editor->motionToggle.getToggleState());
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (946, 129, 422, 304));
    // The panel must also lay out its children again: button 4 opens the second row, at 34 + 7 =
    // 41 instead of 107.
    EXPECT_EQ (panel.findChildWithID ("moduleButtons[4]")->getBounds(), juce::Rectangle<int> (0, 41, 100, 34));

    click (editor->motionToggle);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (946, 129, 422, 546));
}

TEST_F (ModulePanelInTheFrame, TheDarkSwitchReachesThePanelAndTheLiteViewHidesIt)
{
    EXPECT_FALSE (editor->modulePanel.isDarkMode());
    click (editor->darkToggle);
    EXPECT_TRUE (editor->modulePanel.isDarkMode());
    click (editor->darkToggle);
    EXPECT_FALSE (editor->modulePanel.isDarkMode());

    click (editor->liteToggle);
    EXPECT_FALSE (editor->modulePanel.isVisible());
    click (editor->liteToggle);
    EXPECT_TRUE (editor->modulePanel.isVisible());
}

TEST_F (ModulePanelInTheFrame, AStoredDarkModeOpensADarkPanel)
{
    // The fixture's editor is destroyed before the property is written, so the dark mode seen
    // below can only come from the new editor reading it as it opens.
    editor.reset();
    processor.setStateProperty ("uiDarkMode", true);
    editor = std::make_unique<QuillmoorEditor> (processor);
    EXPECT_TRUE (editor->modulePanel.isDarkMode());
}

TEST_F (ModulePanelTest, TheSelectorButtonsAreDrawnAgainWhenDarkModeChanges)
{
    // The buttons keep their last picture; dark mode draws them with another sprite.
    const auto button = selector (4).getBounds();
    // Samples a point 6 px below the button's top edge. On a button 100 px tall that is far from
    // the middle, so the sprite is compared and not the caption.
    const auto centreOf = [&button] (const juce::Image& image)
    { return image.getPixelAt (button.getCentreX(), button.getY() + 6); };

    const auto light = centreOf (snapshot (*panel));
    // The look and the panel are switched separately. The look goes first, so that the buttons the
    // panel has drawn again are drawn in the new mode.
    look.setDarkMode (true);
    panel->setDarkMode (true);
    const auto dark = centreOf (snapshot (*panel));
    look.setDarkMode (false);
    panel->setDarkMode (false);
    const auto lightAgain = centreOf (snapshot (*panel));

    EXPECT_NE (light, dark);
    // Going back must give the first picture exactly, so the kept picture has to be dropped in
    // both directions.
    EXPECT_EQ (light, lightAgain);
}
