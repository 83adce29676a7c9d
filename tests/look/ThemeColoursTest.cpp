/*
 * Pins the look's colour tables and checks how skins change them. ThemeColours is one record
 * shared by the whole process, while each look owns a ThemePalette, and the ThemeUpdates functions
 * write to both together. The tests run sequences of these updates and compare every field of the
 * record and every palette entry with literal colours. The record's skinActive flag links the
 * calls: once a skin is applied, the factory accent is refused until the skin is removed. The last
 * tests cover the component properties that select a drawing style.
 */
#include "look/ThemeColours.h"
#include "look/StyleProperties.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Argb = juce::uint32;

// Every test that touches the shared record puts the start values back, so the cases do not
// depend on their order when they share one process.
class ThemeColoursTest : public ::testing::Test
{
protected:
    // Assigning a new record in place keeps the address returned by themeColours() the same, so
    // references to it stay valid. GoogleTest runs TearDown after a failed assertion too, so a
    // broken test does not pass its skin on to the next.
    void TearDown() override { themeColours() = ThemeColours(); }
};

//==============================================================================
// Constant tables.

TEST (ThemePalette, FactoryEntriesHoldTheFactoryColours)
{
    // The order follows the palette's indices: 0, 1, 2 and 6 are accent entries, 3 and 5 the dark
    // ink and 4 the bay grey. If numEntries grows, the missing values become 0 and the new entries
    // fail here until they are listed; if it shrinks, the table no longer compiles.
    const Argb expected[ThemePalette::numEntries] = {
        0xfffd3d01, 0xfffd3d01, 0xfffd3d01, 0xff12151b, 0xff3d3d3d, 0xff12151b, 0xfffd3d01,
    };

    for (int i = 0; i < ThemePalette::numEntries; ++i)
        EXPECT_EQ (factoryPalette()[i].getARGB(), expected[i]) << "entry " << i;

    // Out-of-range indices are clamped, never read past the table.
    EXPECT_EQ (factoryPalette()[-3].getARGB(), expected[0]);
    EXPECT_EQ (factoryPalette()[99].getARGB(), expected[ThemePalette::numEntries - 1]);
}

TEST (ThemePalette, WithAccentReplacesOnlyTheFourAccentEntries)
{
    const auto skinned = factoryPalette().withAccent (juce::Colour (0xff00ff88));
    // Entries 0, 1, 2 and 6 take the new accent. The ink and grey entries 3, 4 and 5 must stay as
    // in the factory table.
    const Argb expected[ThemePalette::numEntries] = {
        0xff00ff88, 0xff00ff88, 0xff00ff88, 0xff12151b, 0xff3d3d3d, 0xff12151b, 0xff00ff88,
    };

    for (int i = 0; i < ThemePalette::numEntries; ++i)
        EXPECT_EQ (skinned[i].getARGB(), expected[i]) << "entry " << i;
}

TEST (ThemeConstants, EveryNamedColourHoldsItsValue)
{
    struct Case
    {
        const char* name;
        juce::Colour colour;
        Argb expected;
    };
    const Case cases[] = {
        { "themeSteel", themeSteel, 0xff9d9e9b },       { "themeSilver", themeSilver, 0xffb9bec5 },
        { "themeTeal", themeTeal, 0xff3f6f68 },         { "themeGraphite", themeGraphite, 0xff45474a },
        { "themeMist", themeMist, 0xffe8eaed },         { "themeSlate", themeSlate, 0xff4a4c4f },
        { "themeCharcoal", themeCharcoal, 0xff26282c }, { "themeInk", themeInk, 0xff12151b },
        { "themeBayGrey", themeBayGrey, 0xff3d3d3d },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.colour.getARGB(), c.expected) << c.name;

    // Ink and bay grey exist both as named constants and as palette entries. These checks keep the
    // two in step when one of them is edited.
    EXPECT_EQ (themeInk, factoryPalette()[ThemePalette::ink]);
    EXPECT_EQ (themeBayGrey, factoryPalette()[ThemePalette::bayGrey]);
}

TEST (StyleColours, EveryFieldHoldsItsValue)
{
    struct Case
    {
        const char* name;
        // A pointer to member keeps name, field and expected value in one row. Many fields share
        // the same colour, so the name in the failure message is what identifies the wrong one.
        juce::Colour StyleColours::*field;
        Argb expected;
    };
    const Case cases[] = {
        { "text", &StyleColours::text, 0xff9d9e9b },
        { "buttonText", &StyleColours::buttonText, 0xff9d9e9b },
        { "toggleText", &StyleColours::toggleText, 0xff9d9e9b },
        { "buttonTop", &StyleColours::buttonTop, 0xff3d3d3d },
        { "buttonBottom", &StyleColours::buttonBottom, 0xff12151b },
        { "windowBackground", &StyleColours::windowBackground, 0xff3d3d3d },
        { "panelBackground", &StyleColours::panelBackground, 0xff3d3d3d },
        { "tooltipBackground", &StyleColours::tooltipBackground, 0xff3d3d3d },
        { "padText", &StyleColours::padText, 0xff9d9e9b },
        { "padSubText", &StyleColours::padSubText, 0xff9d9e9b },
        { "padTop", &StyleColours::padTop, 0xff3d3d3d },
        { "padMiddle", &StyleColours::padMiddle, 0xff3d3d3d },
        { "padBottom", &StyleColours::padBottom, 0xff12151b },
        { "listBackground", &StyleColours::listBackground, 0xff3d3d3d },
        { "sliderText", &StyleColours::sliderText, 0xff9d9e9b },
        { "triggerTop", &StyleColours::triggerTop, 0xff3d3d3d },
        { "triggerMiddle", &StyleColours::triggerMiddle, 0xff3d3d3d },
        { "triggerBottom", &StyleColours::triggerBottom, 0xff12151b },
    };
    // The two asserts work as a pair. A new colour in StyleColours changes its size and stops the
    // build at the second one; raising the count there and here then demands a new row in the
    // table. The size check relies on the struct holding nothing but colours.
    static_assert (std::size (cases) == 18, "every field of the table has a case");
    static_assert (sizeof (StyleColours) == 18 * sizeof (juce::Colour), "the table has 18 colours");

    // The inner parentheses are required: .* binds more loosely than a member call, so without
    // them getARGB() would be applied to the pointer c.field.
    for (const auto& c : cases)
        EXPECT_EQ ((styleColours().*c.field).getARGB(), c.expected) << c.name;

    // Comparing addresses shows that the function returns a reference to one object and not a
    // fresh copy for each call.
    EXPECT_EQ (&styleColours(), &styleColours()) << "one instance for every caller";
}

//==============================================================================
// The shared record.

struct ThemeState
{
    // States are written as positional lists: six colours in use, then the four remembered from
    // the skin, then the flag. All the colours have the same type, so reordering these fields
    // would silently give every list below a different meaning.
    Argb accent, accentFill, chassis, bay, chassisDark, bayDark;
    Argb skinAccent, skinChassis, skinBay, skinModules;
    bool skinActive;
};

// Uses EXPECT for each field, so one run shows every field that differs; the label tells which
// case or record it came from.
void expectTheme (const ThemeColours& theme, const ThemeState& expected, const std::string& label)
{
    EXPECT_EQ (theme.accent.getARGB(), expected.accent) << label << ": accent";
    EXPECT_EQ (theme.accentFill.getARGB(), expected.accentFill) << label << ": accentFill";
    EXPECT_EQ (theme.chassis.getARGB(), expected.chassis) << label << ": chassis";
    EXPECT_EQ (theme.bay.getARGB(), expected.bay) << label << ": bay";
    EXPECT_EQ (theme.chassisDark.getARGB(), expected.chassisDark) << label << ": chassisDark";
    EXPECT_EQ (theme.bayDark.getARGB(), expected.bayDark) << label << ": bayDark";
    EXPECT_EQ (theme.skinAccent.getARGB(), expected.skinAccent) << label << ": skinAccent";
    EXPECT_EQ (theme.skinChassis.getARGB(), expected.skinChassis) << label << ": skinChassis";
    EXPECT_EQ (theme.skinBay.getARGB(), expected.skinBay) << label << ": skinBay";
    EXPECT_EQ (theme.skinModules.getARGB(), expected.skinModules) << label << ": skinModules";
    EXPECT_EQ (theme.skinActive, expected.skinActive) << label << ": skinActive";
}

// Taking the array by reference fixes its length in the type, so a table with another number of
// entries does not compile.
void expectPalette (const ThemePalette& palette, const Argb (&expected)[ThemePalette::numEntries],
                    const std::string& label)
{
    for (int i = 0; i < ThemePalette::numEntries; ++i)
        EXPECT_EQ (palette[i].getARGB(), expected[i]) << label << ": palette entry " << i;
}

// The skin colours are 0 because a default juce::Colour is transparent black. That differs from
// chassisDark, which is opaque black, 0xff000000.
constexpr ThemeState startState { 0xfffd3d01, 0xfffd3d01, 0xff929390, 0xff3d3d3d, 0xff000000, 0xff3d3d3d,
                                  0,          0,          0,          0,          false };

constexpr Argb factoryEntries[ThemePalette::numEntries] = {
    0xfffd3d01, 0xfffd3d01, 0xfffd3d01, 0xff12151b, 0xff3d3d3d, 0xff12151b, 0xfffd3d01,
};

TEST_F (ThemeColoursTest, StartsWithTheFactoryValues)
{
    // A local record and the shared one are both checked: the first shows the defaults themselves,
    // the second that the process starts from them or was put back by TearDown.
    expectTheme (ThemeColours(), startState, "a new record");
    expectTheme (themeColours(), startState, "the shared record");
    EXPECT_EQ (&themeColours(), &themeColours()) << "one record per process";
}

// Distinct colours in every field, so a field copied into the wrong place shows.
const SkinColours skinGreen { juce::Colour (0xff00ff88), juce::Colour (0xff202122), juce::Colour (0xff303132),
                              juce::Colour (0xff404142), juce::Colour (0xff505152) };
// No colour is shared with skinGreen, so a value left over from the earlier skin is visible after
// a switch. The fourth colour of each skin appears in no expected theme, because the record has no
// field for it.
const SkinColours skinBlue { juce::Colour (0xff1040f0), juce::Colour (0xffa0a1a2), juce::Colour (0xffb0b1b2),
                             juce::Colour (0xffc0c1c2), juce::Colour (0xffd0d1d2) };

// Names the operations so that a case can list them as data; the switch in the test turns each one
// into a call.
enum class Step
{
    applyGreen,
    applyBlue,
    removeSkin,
    factoryAccent
};

TEST_F (ThemeColoursTest, SkinOperationsRewriteTheThemeAndThePalette)
{
    struct Case
    {
        const char* name;
        // Steps run in the listed order on the same theme and palette, and only the final state is
        // compared.
        std::vector<Step> steps;
        ThemeState theme;
        Argb palette[ThemePalette::numEntries];
    };

    // Some results are easy to miss. With a skin, bayDark follows the skin's bay while chassisDark
    // stays black, and the palette changes only in its accent entries, so its bay grey remains
    // 0xff3d3d3d. Removal clears skinActive but leaves the skin colours in place, so those fields
    // mean something only while the flag is true. The last case starts with the blue skin to show
    // that such leftovers are overwritten by the next one.
    const Case cases[] = {
        { "a skin sets every colour and the accent entries",
          { Step::applyGreen },
          { 0xff00ff88, 0xff00ff88, 0xff202122, 0xff303132, 0xff000000, 0xff303132, 0xff00ff88, 0xff202122, 0xff303132,
            0xff505152, true },
          { 0xff00ff88, 0xff00ff88, 0xff00ff88, 0xff12151b, 0xff3d3d3d, 0xff12151b, 0xff00ff88 } },
        { "a second skin replaces the first",
          { Step::applyGreen, Step::applyBlue },
          { 0xff1040f0, 0xff1040f0, 0xffa0a1a2, 0xffb0b1b2, 0xff000000, 0xffb0b1b2, 0xff1040f0, 0xffa0a1a2, 0xffb0b1b2,
            0xffd0d1d2, true },
          { 0xff1040f0, 0xff1040f0, 0xff1040f0, 0xff12151b, 0xff3d3d3d, 0xff12151b, 0xff1040f0 } },
        { "removing the skin restores the factory look but keeps the skin fields",
          { Step::applyGreen, Step::removeSkin },
          { 0xfffd3d01, 0xfffd3d01, 0xff929390, 0xff3d3d3d, 0xff000000, 0xff3d3d3d, 0xff00ff88, 0xff202122, 0xff303132,
            0xff505152, false },
          { 0xfffd3d01, 0xfffd3d01, 0xfffd3d01, 0xff12151b, 0xff3d3d3d, 0xff12151b, 0xfffd3d01 } },
        { "removing when no skin was ever applied keeps the start values",
          { Step::removeSkin },
          startState,
          { 0xfffd3d01, 0xfffd3d01, 0xfffd3d01, 0xff12151b, 0xff3d3d3d, 0xff12151b, 0xfffd3d01 } },
        { "the factory accent leaves an active skin alone",
          { Step::applyGreen, Step::factoryAccent },
          { 0xff00ff88, 0xff00ff88, 0xff202122, 0xff303132, 0xff000000, 0xff303132, 0xff00ff88, 0xff202122, 0xff303132,
            0xff505152, true },
          { 0xff00ff88, 0xff00ff88, 0xff00ff88, 0xff12151b, 0xff3d3d3d, 0xff12151b, 0xff00ff88 } },
        { "after removal a skin applies again in full",
          { Step::applyBlue, Step::removeSkin, Step::factoryAccent, Step::applyGreen },
          { 0xff00ff88, 0xff00ff88, 0xff202122, 0xff303132, 0xff000000, 0xff303132, 0xff00ff88, 0xff202122, 0xff303132,
            0xff505152, true },
          { 0xff00ff88, 0xff00ff88, 0xff00ff88, 0xff12151b, 0xff3d3d3d, 0xff12151b, 0xff00ff88 } },
    };

    for (const auto& c : cases)
    {
        // Local objects give each case a clean start and leave the shared record alone.
        ThemeColours theme;
        // The palette is a copy, so the updates below cannot alter the factory table that other
        // tests read.
        auto palette = factoryPalette();

        for (auto step : c.steps)
        {
            switch (step)
            {
                case Step::applyGreen:
                    ThemeUpdates::applySkinColours (theme, palette, &skinGreen);
                    break;
                case Step::applyBlue:
                    ThemeUpdates::applySkinColours (theme, palette, &skinBlue);
                    break;
                case Step::removeSkin:
                    // A null skin pointer means removal: the live colours and the palette return
                    // to factory values.
                    ThemeUpdates::applySkinColours (theme, palette, nullptr);
                    break;
                case Step::factoryAccent:
                    // The returned flag is ignored here, since the final state already shows
                    // whether the call took effect. The next test checks it.
                    ThemeUpdates::applyFactoryAccent (theme, palette);
                    break;
            }
        }

        expectTheme (theme, c.theme, c.name);
        expectPalette (palette, c.palette, c.name);
    }
}

TEST_F (ThemeColoursTest, FactoryAccentChangesOnlyTheAccentWithoutASkin)
{
    // A theme and palette that differ from the factory everywhere, so every kept and every
    // rewritten field is visible.
    const auto odd = juce::Colour (0xff112233);
    struct Case
    {
        const char* name;
        bool skinActive;
        bool expectedResult;
        Argb expectedAccent;
        Argb expectedPalette[ThemePalette::numEntries];
    };
    // Without a skin the call resets all palette entries, ink and grey included, but in the theme
    // only accent and accentFill. That is narrower than removing a skin, which also restores
    // chassis and bay. With a skin it writes nothing and reports this by returning false.
    const Case cases[] = {
        { "no skin: accent and palette go back to the factory",
          false,
          true,
          0xfffd3d01,
          { 0xfffd3d01, 0xfffd3d01, 0xfffd3d01, 0xff12151b, 0xff3d3d3d, 0xff12151b, 0xfffd3d01 } },
        { "skin active: nothing changes",
          true,
          false,
          0xff112233,
          { 0xff112233, 0xff112233, 0xff112233, 0xff112233, 0xff112233, 0xff112233, 0xff112233 } },
    };

    for (const auto& c : cases)
    {
        ThemeColours theme;
        // Every colour gets the same odd value, which occurs in no factory table, so a rewritten
        // field cannot be mistaken for a kept one.
        theme.accent = theme.accentFill = odd;
        theme.chassis = theme.bay = theme.chassisDark = theme.bayDark = odd;
        theme.skinAccent = theme.skinChassis = theme.skinBay = theme.skinModules = odd;
        theme.skinActive = c.skinActive;
        ThemePalette palette;
        palette.colours.fill (odd);

        EXPECT_EQ (ThemeUpdates::applyFactoryAccent (theme, palette), c.expectedResult) << c.name;

        // Only the first two values depend on the case; the other colours must still be the odd
        // one, and skinActive must come out as it went in.
        const ThemeState expected { c.expectedAccent, c.expectedAccent, 0xff112233, 0xff112233, 0xff112233,  0xff112233,
                                    0xff112233,       0xff112233,       0xff112233, 0xff112233, c.skinActive };
        expectTheme (theme, expected, c.name);
        expectPalette (palette, c.expectedPalette, c.name);
    }
}

TEST_F (ThemeColoursTest, TwoLooksShareTheThemeButKeepTheirOwnPalettes)
{
    // The skinned look of one editor, the popup-menu look of the same editor (which only ever
    // gets the factory accent) and the skinned look of a second editor in the same process.
    auto firstEditorLook = factoryPalette();
    // Each look holds its own copy, so a change to one palette cannot reach the others.
    auto popupLook = factoryPalette();
    auto secondEditorLook = factoryPalette();

    // This one call writes the shared record and the first look's palette. The other two palettes
    // are not passed in and so remain at factory values.
    ThemeUpdates::applySkinColours (themeColours(), firstEditorLook, &skinGreen);
    // All three calls return false, because the check reads skinActive in the shared record and
    // not anything in the palette. The popup and second looks are refused too, although no skin
    // was ever applied to them.
    EXPECT_FALSE (ThemeUpdates::applyFactoryAccent (themeColours(), firstEditorLook));
    EXPECT_FALSE (ThemeUpdates::applyFactoryAccent (themeColours(), popupLook));
    EXPECT_FALSE (ThemeUpdates::applyFactoryAccent (themeColours(), secondEditorLook));

    // The second editor reads the colours the first one applied.
    EXPECT_TRUE (themeColours().skinActive);
    EXPECT_EQ (themeColours().accent.getARGB(), 0xff00ff88u);
    EXPECT_EQ (themeColours().chassis.getARGB(), 0xff202122u);

    // The shared theme is already green for everyone, but a look's palette turns green only when
    // that palette itself is passed to applySkinColours. Code that sets up a second look therefore
    // has to make that call for it.
    EXPECT_EQ (firstEditorLook[ThemePalette::textAccent].getARGB(), 0xff00ff88u);
    expectPalette (popupLook, factoryEntries, "popup look");
    expectPalette (secondEditorLook, factoryEntries, "second editor's look");
}

//==============================================================================
// Style properties.

TEST (StyleProperties, NamesAreTheOnesTheViewsSet)
{
    struct Case
    {
        // Here name holds the constant under test, not a label for the case. The strings are part
        // of a contract: a view that sets a property by its literal text stops matching if the
        // constant changes.
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        { StyleProperties::style, "brenlowStyle" },
        { StyleProperties::triggerStyle, "trigger" },
        { StyleProperties::led, "brenlowLed" },
        { StyleProperties::dim, "brenlowDim" },
        { StyleProperties::star, "brenlowStar" },
        { StyleProperties::emboss, "brenlowEmboss" },
        { StyleProperties::headerButton, "brenlowHeaderButton" },
        { StyleProperties::moduleButton, "brenlowModuleButton" },
        { StyleProperties::flatBody, "brenlowFlatBody" },
        { StyleProperties::moduleKnob, "brenlowModuleKnob" },
    };

    // EXPECT_STREQ compares the characters. EXPECT_EQ on two const char pointers would compare
    // addresses, which says nothing about the text.
    for (const auto& c : cases)
        EXPECT_STREQ (c.name, c.expected);
}

TEST (StyleProperties, OnlyTheExactTriggerStringSelectsTheTriggerLook)
{
    struct Case
    {
        const char* name;
        // A separate flag is needed because a property that was never set differs from one that
        // holds an empty value; only the flag decides whether set() is called.
        bool hasValue;
        juce::var value;
        bool expected;
    };
    // The match is on the whole string, with case and spaces counting, so "Trigger" and "trigger "
    // both select the ordinary look. A value of another type, such as a bool, must not match
    // either.
    const Case cases[] = {
        { "absent", false, {}, false },
        { "exact", true, "trigger", true },
        { "capitalised", true, "Trigger", false },
        { "trailing space", true, "trigger ", false },
        { "other style", true, "header", false },
        { "empty", true, "", false },
        { "a bool", true, true, false },
    };

    for (const auto& c : cases)
    {
        // A new component for each case starts without properties, so the absent case really tests
        // a missing one.
        juce::Component component;
        if (c.hasValue)
            component.getProperties().set (StyleProperties::style, c.value);

        EXPECT_EQ (StyleProperties::isTriggerStyle (component), c.expected) << c.name;
    }
}

TEST (StyleProperties, BooleanFlagsReadFalseUnlessSet)
{
    struct Case
    {
        const char* name;
        bool hasValue;
        juce::var value;
        bool expected;
    };
    const Case cases[] = {
        { "absent", false, {}, false },
        { "true", true, true, true },
        { "false", true, false, false },
    };
    // Only the boolean properties belong here. style is left out because it holds text, and
    // triggerStyle because it is a value stored under style and not a property name.
    const char* flags[] = {
        StyleProperties::led,      StyleProperties::dim,          StyleProperties::star,
        StyleProperties::emboss,   StyleProperties::headerButton, StyleProperties::moduleButton,
        StyleProperties::flatBody, StyleProperties::moduleKnob,
    };

    for (const auto* flag : flags)
    {
        for (const auto& c : cases)
        {
            // The component lives for one combination of flag and case, so at most one property is
            // set when the other flags are read.
            juce::Component component;
            if (c.hasValue)
                component.getProperties().set (flag, c.value);

            EXPECT_EQ (StyleProperties::isSet (component, flag), c.expected) << flag << ": " << c.name;

            // A flag never leaks into another flag's reading.
            for (const auto* other : flags)
            {
                // Comparing pointers is enough, as both loops take them from the same array: equal
                // pointers mean the same flag. Each of the other flags must read false even when
                // this one was set to true, which would fail if two constants had the same text.
                if (other != flag)
                {
                    EXPECT_FALSE (StyleProperties::isSet (component, other)) << flag << " read as " << other;
                }
            }
        }
    }
}
} // namespace
