// The preset manager: the list of user and factory presets, saving (legal names only, editor
// options left out, the pending gesture edit included), loading (user file first, editor options
// and bank kept, the state mended), categories, favourites, and damaged files and hostile names.

#include "engine/PresetManager.h"
#include "engine/QuillmoorProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace
{
// The listing test compares this array index by index, and both listing tests take its length, 27,
// as the factory count. A new factory preset therefore needs an entry here at its sorted place and
// a row in factoryCategories.
const char* const factoryNamesInOrder[] = {
    "Brenlow Destructor", "Brenlowpreset1", "Chaos Engine", "Cloud Chamber", "Concrete Break",
    "Detune Drop", "Dizize Divisions", "Fill Factory", "First Pulse", "Formant Twist",
    "Freefall", "Gentle Motion", "Gravel Pit", "Half Light", "Micro Cuts",
    "Night Console", "Ping Pong Alley", "Quantum Divide", "Reverse Tide", "Riser Console",
    "Slow Bloom", "Snare Roll", "Stage Ready", "Static Bloom", "Tape Sick",
    "Velvet Chop", "Wide Flange",
};

// The load test unpacks this pair with a structured binding, which goes by position, so the name
// has to stay the first field and the category the second.
struct FactoryCategory
{
    const char* name;
    const char* category;
};

// An empty category is an expected result too: the load test then wants empty text both in the
// loaded state and from getPresetCategory. The rows are loaded one after another into the same
// processor, so each load starts from what the row before left behind.
const FactoryCategory factoryCategories[] = {
    { "Dizize Divisions", "" },          { "Brenlow Destructor", "" },   { "Brenlowpreset1", "Live Performance" },
    { "Chaos Engine", "" },              { "Cloud Chamber", "" },        { "Concrete Break", "" },
    { "Detune Drop", "Build Ups" },      { "Fill Factory", "Drum Fills" }, { "First Pulse", "Live Performance" },
    { "Formant Twist", "Vocal Glitch" }, { "Freefall", "Breakdowns" },   { "Gentle Motion", "Subtle Movement" },
    { "Gravel Pit", "Destruction" },     { "Half Light", "Ambient" },    { "Micro Cuts", "Drum Fills" },
    { "Night Console", "Live Performance" }, { "Ping Pong Alley", "Transitions" }, { "Quantum Divide", "Build Ups" },
    { "Reverse Tide", "Transitions" },   { "Riser Console", "Build Ups" }, { "Slow Bloom", "Subtle Movement" },
    { "Snare Roll", "Drum Fills" },      { "Stage Ready", "Live Performance" }, { "Static Bloom", "Vocal Glitch" },
    { "Tape Sick", "Breakdowns" },       { "Velvet Chop", "Subtle Movement" }, { "Wide Flange", "Ambient" },
};

juce::File presetsFolder() { return PresetManager::getPresetsFolder(); }

// Adds the extension to the text as it stands, without cleaning it. Callers pass the name as it
// should look on disk, "My Preset" and not "My: Preset?".
juce::File userFile (const juce::String& fileNameWithoutExtension)
{
    return presetsFolder().getChildFile (fileNameWithoutExtension + ".zembra");
}

/** Writes exactly these bytes (an empty file too, which replaceWithData would delete). */
bool writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    // A juce::FileOutputStream opens an existing file at its end, so without this the new bytes
    // would follow the old ones.
    file.deleteFile();
    juce::FileOutputStream out (file);
    // An empty block has no data pointer, which the stream would hand to memcpy.
    return out.openedOk() && (bytes.getSize() == 0 || out.write (bytes.getData(), bytes.getSize()));
}

/** Every file and folder under the private home folder, outside the presets folder. */
std::set<juce::String> filesOutsidePresetsFolder()
{
    // A sorted set of full paths does not depend on the order in which the folder walk finds
    // things, so two snapshots can be compared directly.
    std::set<juce::String> paths;
    const auto folder = presetsFolder();

    // The walk is recursive. Leaving symbolic links alone keeps it inside the home folder and
    // stops it from going round in circles.
    for (const auto& file : juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                .findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
        if (! file.isAChildOf (folder) && file != folder)
            paths.insert (file.getFullPathName());

    return paths;
}

// Gives each test an emptied presets folder and a new processor, whose own preset manager is the
// one under test. The folder on disk is shared by all tests on this fixture, so two of them must
// not run at the same time on the same home folder.
class PresetManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Clears what is left from earlier tests before the processor is built, so that it starts
        // with no user presets. Only the contents go, the folder itself stays.
        for (const auto& file : presetsFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            file.deleteRecursively();

        processor = std::make_unique<QuillmoorProcessor>();
    }

    PresetManager& manager() { return processor->presetManager; }
    // A juce::ValueTree is a handle to shared data, so properties set on the returned copy land in
    // the live state. The tests that load ask for it again afterwards instead of keeping an old
    // handle.
    juce::ValueTree state() { return processor->parameters.state; }

    // Takes the value in the parameter's own units and converts it to the 0 to 1 range that
    // setValueNotifyingHost expects. The assertion returns from this helper only: an unknown id
    // marks the test as failed, but the test carries on.
    void setParameter (const char* id, float value)
    {
        auto* parameter = processor->parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // The id must exist, because getRawParameterValue returns null for an unknown one and the
    // result is dereferenced at once.
    float rawValue (const char* id) { return processor->parameters.getRawParameterValue (id)->load(); }

    // copyState first writes pending parameter values into the tree, so two equal texts mean that
    // neither a parameter nor a property has changed in between.
    juce::String stateText() { return processor->parameters.copyState().toXmlString(); }

    /** The current state as a preset file's XML, for tests that write their own files. */
    std::unique_ptr<juce::XmlElement> stateXml() { return processor->parameters.copyState().createXml(); }

    std::unique_ptr<QuillmoorProcessor> processor;
};

//==================================================================================================
using PresetList = PresetManagerTest;

TEST_F (PresetList, WithoutUserPresetsListsTheFactoryPresetsBrenlowDestructorFirstThenNaturalOrder)
{
    const auto names = manager().getPresetNames();

    ASSERT_EQ (names.size(), static_cast<int> (std::size (factoryNamesInOrder)));
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ (names[i], factoryNamesInOrder[i]) << i;

    // Checks the built-in set apart from the list shown to the user, so a preset present in one
    // and absent from the other is noticed.
    EXPECT_EQ (PresetManager::getFactoryPresets().size(), std::size (factoryNamesInOrder));
}

TEST_F (PresetList, UserPresetsSortNaturallyAndOneNamedLikeAFactoryPresetIsListedOnce)
{
    for (const auto* name : { "Take 10", "Take 2", "alpha", "Chaos Engine", "zulu" })
        ASSERT_TRUE (manager().savePreset (name, {})) << name;

    const auto names = manager().getPresetNames();

    // Five presets were saved but only four names are new: "Chaos Engine" is already among the 27
    // factory names, which makes 31.
    ASSERT_EQ (names.size(), static_cast<int> (std::size (factoryNamesInOrder)) + 4);
    // Sorted by name it would come after "alpha", so this shows that the first place is reserved
    // for it.
    EXPECT_EQ (names[0], "Brenlow Destructor");
    EXPECT_EQ (names[1], "alpha"); // case-insensitive: before "Brenlowpreset1"
    EXPECT_EQ (names[2], "Brenlowpreset1");
    // Natural order compares digits as numbers, 2 before 10. Plain text order would put "Take 10"
    // first.
    EXPECT_EQ (names.indexOf ("Take 2") + 1, names.indexOf ("Take 10"));
    EXPECT_EQ (names[names.size() - 1], "zulu");

    int chaos = 0;
    for (const auto& name : names)
        chaos += name == "Chaos Engine" ? 1 : 0;
    EXPECT_EQ (chaos, 1);
}

//==================================================================================================
using PresetSave = PresetManagerTest;

// Puts editor options, ordinary properties and a parameter into the live state, saves once, and
// then reads the written file as XML rather than through the manager. A mistake shared by saving
// and loading therefore can't hide.
TEST_F (PresetSave, WritesTheStateWithItsCategoryAndWithoutTheEditorOptions)
{
    auto root = state();
    root.setProperty ("uiSkin", "Mine", nullptr);
    root.setProperty ("uiWidth", 1500, nullptr);
    root.setProperty ("padKey3", 65, nullptr);
    root.setProperty ("uiHeight", 800, nullptr);
    root.setProperty ("currentPresetName", "Before", nullptr);
    setParameter ("global.dryWet", 37.0f);

    // The colon and the question mark are dropped and the outer spaces trimmed, so the file is "My
    // Preset.zembra".
    ASSERT_TRUE (manager().savePreset ("  My: Preset?  ", "Ambient"));

    const auto file = userFile ("My Preset");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "ZembraState");
    EXPECT_EQ (xml->getStringAttribute ("presetCategory"), "Ambient");

    // Walks the manager's own list, so an option added there is covered here without a change to
    // the test.
    for (const auto& id : PresetManager::getUiPropertyIds())
        EXPECT_FALSE (xml->hasAttribute (id)) << id;

    // The height and the current preset's name look like editor options but are part of the
    // preset, so they must be written.
    EXPECT_EQ (xml->getIntAttribute ("uiHeight"), 800);
    EXPECT_EQ (xml->getStringAttribute ("currentPresetName"), "Before");
    EXPECT_FALSE (xml->hasAttribute ("uiActiveBank"));
    ASSERT_NE (xml->getChildByName ("GESTURES"), nullptr);
    EXPECT_EQ (xml->getChildByName ("GESTURES")->getNumChildElements(), kNumSlots);

    // Stays false if the parameter is absent and also if its value is wrong. The file holds the
    // value in the parameter's own units, 37 and not a fraction.
    bool foundDryWet = false;
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "global.dryWet")
            foundDryWet = juce::approximatelyEqual (param->getDoubleAttribute ("value"), 37.0);
    EXPECT_TRUE (foundDryWet);

    // The live state keeps its options.
    EXPECT_EQ (state()["uiSkin"].toString(), "Mine");
}

// A parameter edit belongs to the selected gesture and may not have reached the tree when the user
// saves. Without writing it out first, the file would hold the gesture's old cutoff.
TEST_F (PresetSave, CarriesTheGestureEditNotYetWrittenToTheTree)
{
    // Read before the edit, since this is the gesture the edit goes to.
    const auto selected = processor->gestureBank.selectedGesture.load();
    setParameter ("filter.cutoff", 4321.0f);

    ASSERT_TRUE (manager().savePreset ("Edited", {}));

    const auto xml = juce::parseXML (userFile ("Edited"));
    ASSERT_NE (xml, nullptr);
    // The gestures are stored in slot order, so the selected index also picks the child. Its
    // attributes are named after the parameter ids with an underscore for the dot.
    const auto* gesture = xml->getChildByName ("GESTURES")->getChildElement (selected);
    ASSERT_NE (gesture, nullptr);
    // The tolerance covers the rounding of a float that was converted to the 0 to 1 range and
    // back.
    EXPECT_NEAR (gesture->getDoubleAttribute ("filter_cutoff"), 4321.0, 0.01);
}

struct NameCase
{
    const char* name;
    const char* fileName; // nullptr: refused
};

TEST_F (PresetSave, NamesBecomeLegalFileNamesInThePresetsFolderOrAreRefused)
{
    const juce::String longest = juce::String::repeatedString ("n", PresetManager::kMaxNameLength);
    // One character over the limit must be refused, not cut to fit.
    const juce::String tooLong = longest + "x";

    // Four characters over the limit as typed, yet accepted: the length counts after the outer
    // spaces are trimmed.
    const juce::String padded = "  " + longest + "  ";
    const NameCase cases[] = {
        { "  My: Preset?  ", "My Preset" },
        { "???", nullptr },
        { "", nullptr },
        { "   \t ", nullptr },
        { "../x", "x" },
        { "../../Keep", "Keep" }, // the same folder's "Keep", which a save may replace
        { "a/b", "ab" },
        { "C:\\x", "Cx" },
        { "..", nullptr },
        { ".hidden", "hidden" },
        { "/etc/passwd", "etcpasswd" },
        { "line\nbreak", "linebreak" },
        { longest.toRawUTF8(), longest.toRawUTF8() },
        { tooLong.toRawUTF8(), nullptr },
        { padded.toRawUTF8(), longest.toRawUTF8() },
    };

    // Copies, so the table owns its texts.
    std::vector<std::pair<juce::String, juce::String>> table;
    // A null file name becomes an empty string, which from here on marks a name that must be
    // refused.
    for (const auto& c : cases)
        table.emplace_back (juce::String::fromUTF8 (c.name), c.fileName == nullptr ? juce::String() : juce::String::fromUTF8 (c.fileName));

    // One snapshot before all the saves and one after them show whether any name in the table
    // wrote outside the folder.
    const auto outsideBefore = filesOutsidePresetsFolder();

    for (const auto& [name, fileName] : table)
    {
        SCOPED_TRACE (name);

        // The number of entries before the save; a refused name must leave it as it was.
        const auto before = presetsFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size();
        const auto saved = manager().savePreset (name, "Ambient");
        EXPECT_EQ (saved, fileName.isNotEmpty());
        EXPECT_EQ (PresetManager::getStoredPresetName (name), fileName) << "the name the editor shows after saving";

        if (fileName.isNotEmpty())
        {
            EXPECT_TRUE (userFile (fileName).existsAsFile());
            // The lookup gets the name as typed, not the cleaned one, so it must apply the same
            // cleaning as the save did.
            EXPECT_EQ (manager().getPresetCategory (name), "Ambient");
            // Two rows end in the same file, the longest name and its padded form. Deleting it
            // here makes the second one prove that it writes the file itself.
            userFile (fileName).deleteFile();
        }
        else
        {
            EXPECT_EQ (presetsFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), before);
        }
    }

    EXPECT_EQ (filesOutsidePresetsFolder(), outsideBefore);
}

TEST_F (PresetSave, RefusedAndPathLikeNamesLeaveOtherPresetsAlone)
{
    const juce::String keepText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ZembraState presetCategory=\"Ambient\"/>\r\n";
    ASSERT_TRUE (userFile ("Keep").replaceWithText (keepText));
    ASSERT_TRUE (presetsFolder().getChildFile ("favorites.txt").replaceWithText ("Keep"));
    const auto elsewhere = presetsFolder().getParentDirectory().getChildFile ("Keep.zembra");

    // Cut to the length limit and then trimmed, this name would turn into "Keep".
    const juce::String longKeep = "Keep" + juce::String::repeatedString (" ", PresetManager::kMaxNameLength) + "x";

    // Some of these names are accepted after cleaning and others are refused. The results are
    // ignored because only the neighbouring files matter here.
    for (const auto& name : { juce::String ("???"), juce::String ("../Keep"), juce::String ("favorites.txt/.."),
                              juce::String ("midi-mappings.xml"), juce::String ("..\\Keep"), longKeep })
        manager().savePreset (name, {});

    EXPECT_FALSE (elsewhere.exists());
    EXPECT_EQ (presetsFolder().getChildFile ("favorites.txt").loadFileAsString(), "Keep");
    EXPECT_FALSE (presetsFolder().getChildFile ("midi-mappings.xml").exists());
}

//==================================================================================================
using PresetLoad = PresetManagerTest;

TEST_F (PresetLoad, EveryFactoryPresetLoadsWithItsCategoryAndSixtyFourGestures)
{
    // A bank other than the first, so that a load which reset the bank would show below.
    processor->setActiveBank (2);

    for (const auto& [name, category] : factoryCategories)
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (manager().loadPreset (name));

        const auto gestures = state().getChildWithName ("GESTURES");
        EXPECT_EQ (gestures.getNumChildren(), kNumSlots);
        EXPECT_EQ (state()["presetCategory"].toString(), category);
        // The category is checked in two ways: as a property of the state just loaded and as the
        // manager's lookup by name, which the editor can use without loading.
        EXPECT_EQ (manager().getPresetCategory (name), category);
        EXPECT_EQ (processor->gestureBank.activeBank.load(), 2);

        // The current state has no pad keys, and a load keeps the pad keys of the current state,
        // so none may appear.
        for (int pad = 0; pad < kNumPads; ++pad)
            EXPECT_FALSE (state().hasProperty ("padKey" + juce::String (pad))) << pad;
    }
}

// The factory preset has no category, so "Destruction" can only come from the user's file.
TEST_F (PresetLoad, AUserPresetOfAFactoryNameOverridesIt)
{
    ASSERT_TRUE (manager().loadPreset ("Chaos Engine"));
    setParameter ("global.dryWet", 33.0f);
    ASSERT_TRUE (manager().savePreset ("Chaos Engine", "Destruction"));

    // Moves the value away from the saved 33, so that finding 33 again proves that the load set
    // it.
    setParameter ("global.dryWet", 80.0f);
    ASSERT_TRUE (manager().loadPreset ("Chaos Engine"));

    EXPECT_FLOAT_EQ (rawValue ("global.dryWet"), 33.0f);
    EXPECT_EQ (manager().getPresetCategory ("Chaos Engine"), "Destruction");
    EXPECT_EQ (state()["presetCategory"].toString(), "Destruction");
}

TEST_F (PresetLoad, TheEditorOptionsOfTheCurrentStateSurviveTheLoad)
{
    // The copy is taken before the live state is changed, and the file's options are set on the
    // copy alone, so the two sides differ in each option checked.
    auto xml = stateXml();
    xml->setAttribute ("uiSkin", "Theirs");
    xml->setAttribute ("uiWidth", 999);
    xml->setAttribute ("uiHeight", 700);
    ASSERT_TRUE (xml->writeTo (userFile ("Options")));

    state().setProperty ("uiSkin", "Mine", nullptr);
    // Removing the width covers the other half of the rule: an option that the current state lacks
    // stays absent, and the 999 in the file must not come in.
    state().removeProperty ("uiWidth", nullptr);

    ASSERT_TRUE (manager().loadPreset ("Options"));

    EXPECT_EQ (state()["uiSkin"].toString(), "Mine");
    EXPECT_FALSE (state().hasProperty ("uiWidth"));
    EXPECT_EQ (static_cast<int> (state()["uiHeight"]), 700); // travels with presets

    // The second load repeats this for the skin, which had a value the first time.
    state().removeProperty ("uiSkin", nullptr);
    ASSERT_TRUE (manager().loadPreset ("Options"));
    EXPECT_FALSE (state().hasProperty ("uiSkin"));
}

TEST_F (PresetLoad, ADamagedPresetIsMendedLikeARestoredState)
{
    auto xml = stateXml();

    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
    {
        // A huge but finite number is clamped to the end of the range, so dry/wet must come out as
        // 100.
        if (param->getStringAttribute ("id") == "global.dryWet")
            param->setAttribute ("value", "1e30");
        // Not a number has no nearest end to be clamped to, so the test only asks for a finite
        // value within the range.
        if (param->getStringAttribute ("id") == "global.outputGain")
            param->setAttribute ("value", "nan");
    }

    auto* gestures = xml->getChildByName ("GESTURES");
    ASSERT_NE (gestures, nullptr);
    constexpr int kExtraGestures = 100;
    // Leaves kNumSlots + 100 children, which the load must bring back to kNumSlots. The element
    // takes ownership of the copies added to it.
    for (int i = 0; i < kExtraGestures; ++i)
        gestures->addChildElement (new juce::XmlElement (*gestures->getChildElement (0)));
    xml->setAttribute ("padKey2", 66);
    ASSERT_TRUE (xml->writeTo (userFile ("Damaged")));

    ASSERT_TRUE (manager().loadPreset ("Damaged"));

    EXPECT_FLOAT_EQ (rawValue ("global.dryWet"), 100.0f);
    const auto gain = rawValue ("global.outputGain");
    const auto& range = processor->parameters.getParameter ("global.outputGain")->getNormalisableRange();
    EXPECT_TRUE (std::isfinite (gain) && gain >= range.start && gain <= range.end) << gain;
    EXPECT_EQ (state().getChildWithName ("GESTURES").getNumChildren(), kNumSlots);
    EXPECT_FALSE (state().hasProperty ("padKey2"));
}

TEST_F (PresetLoad, TheCategoryIsReadFromTheRootEvenWhenItsStartTagIsLong)
{
    auto xml = stateXml();
    xml->setAttribute ("presetCategory", "Drum Fills");
    // Attributes before the category that run past the head of the file the category is read from.
    xml->setAttribute ("aLongNote", juce::String::repeatedString ("x", 10000));
    ASSERT_TRUE (xml->writeTo (userFile ("Long Root")));
    EXPECT_EQ (manager().getPresetCategory ("Long Root"), "Drum Fills");

    // The renamed root still carries the category attribute, so an empty answer shows that the
    // lookup also checks the root's name.
    xml->setTagName ("OtherState");
    ASSERT_TRUE (xml->writeTo (userFile ("Other Root")));
    EXPECT_EQ (manager().getPresetCategory ("Other Root"), juce::String());
}

// One way to spoil a file. The function gets the text of a valid preset, so a case can change a
// single detail and leave the rest readable, or ignore the text and make its own bytes.
struct BadFileCase
{
    const char* what;
    std::function<juce::MemoryBlock (const juce::String& validText)> make;
};

TEST_F (PresetLoad, UnreadablePresetFilesLoadNothingAndChangeNothing)
{
    auto xmlElement = stateXml();
    const auto valid = xmlElement->toString();

    // The byte count leaves out the terminating null, so none ends up in the file.
    auto textBlock = [] (const juce::String& text) { return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()); };

    const BadFileCase cases[] = {
        { "empty", [] (const juce::String&) { return juce::MemoryBlock(); } },
        { "truncated", [&] (const juce::String& text) { return textBlock (text.substring (0, text.length() / 2)); } },
        { "binary", [] (const juce::String&)
          {
              juce::MemoryBlock block;
              // The fixed seed gives the same bytes on each run, so a failure can be repeated.
              juce::Random random (42);
              constexpr int kBytes = 4096;
              for (int i = 0; i < kBytes; ++i)
                  block.append (&"\x00\xff<>&\x01"[random.nextInt (6)], 1);
              return block;
          } },
        { "another root", [&] (const juce::String& text) { return textBlock (text.replace ("ZembraState", "OtherState")); } },
        { "an editor option twice",
          [&] (const juce::String& text) { return textBlock (text.replace ("<ZembraState", "<ZembraState uiSkin=\"a\" uiSkin=\"b\"")); } },
        { "the root in another case",
          [&] (const juce::String& text) { return textBlock (text.replace ("ZembraState", "zembraSTATE")); } },
        { "deeply nested", [&] (const juce::String&)
          {
              // The elements are opened and never closed. A reader that calls itself for each
              // level would run out of stack at this depth.
              constexpr int kDepth = 200000;
              return textBlock ("<ZembraState>" + juce::String::repeatedString ("<a>", kDepth));
          } },
        // What the framework's reader would hang on or read past the end of.
        { "an instruction inside the root",
          [&] (const juce::String& text) { return textBlock (text.replace ("<GESTURES", "<?note?>text<GESTURES")); } },
        { "an entity of elements",
          [&] (const juce::String& text) { return textBlock (text.replace ("<GESTURES", "&<a b=\"&#x4;<GESTURES")); } },
        { "a byte-order mark only", [] (const juce::String&) { return juce::MemoryBlock ("\xef\xbb\xbf", 3); } },
        { "an open character reference at the end", [&] (const juce::String& text)
          { return textBlock (text.upToFirstOccurrenceOf ("<GESTURES", false, false) + "<a v=\"&#x4"); } },
        { "a document type", [&] (const juce::String& text)
          {
              // Replaces the XML declaration by a document type whose entity contains itself
              // twice, so expanding it would never end.
              return textBlock ("<!DOCTYPE ZembraState [<!ENTITY e \"&e;&e;\">]>" +
                                text.fromFirstOccurrenceOf ("?>", false, false));
          } },
        { "huge", [&] (const juce::String& text)
          {
              // The spaces alone fill the size limit, and the remaining text takes the file over
              // it. Extra spaces in a tag are legal XML, so size is the only reason to refuse it.
              const auto padding = juce::String::repeatedString (" ", static_cast<int> (PresetManager::kMaxPresetFileBytes));
              return textBlock (text.replace ("<ZembraState", "<ZembraState" + padding));
          } },
    };

    int afterLoadCalls = 0;
    // A second manager on the same parameters, whose callback counts. The callback must run after
    // a good load and not after a refused one.
    PresetManager counting (processor->parameters, [&] { ++afterLoadCalls; }, {});

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // "Bad" exists only as a user file, while "Chaos Engine" is a factory name too. An
        // unreadable user file must fail the load and not fall back to the factory preset.
        for (const auto* name : { "Bad", "Chaos Engine" })
        {
            ASSERT_TRUE (writeBytes (userFile (name), c.make (valid)));
            const auto before = stateText();

            EXPECT_FALSE (manager().loadPreset (name)) << name;
            EXPECT_FALSE (counting.loadPreset (name)) << name;
            EXPECT_EQ (stateText(), before);
            EXPECT_EQ (afterLoadCalls, 0);
            EXPECT_EQ (manager().getPresetCategory (name), juce::String());
            EXPECT_TRUE (userFile (name).existsAsFile());
        }
    }

    // The same counter sees a good load.
    userFile ("Chaos Engine").deleteFile();
    // With the spoilt user file gone, the factory preset of that name can be loaded again.
    EXPECT_TRUE (counting.loadPreset ("Chaos Engine"));
    EXPECT_EQ (afterLoadCalls, 1);
}

TEST_F (PresetLoad, UnknownAndHostileNamesLoadNothing)
{
    // A valid preset one level above the folder, so "../Outside" would load if the path were
    // followed.
    ASSERT_TRUE (presetsFolder().getParentDirectory().getChildFile ("Outside.zembra").replaceWithText (stateXml()->toString()));

    // The last name differs from a factory preset only in case, so a match has to be exact.
    for (const auto* name : { "", "Nothing Here", "../Outside", "..", "chaos engine" })
    {
        const auto before = stateText();
        EXPECT_FALSE (manager().loadPreset (name)) << name;
        EXPECT_EQ (stateText(), before) << name;
    }
}

//==================================================================================================
using PresetFavourites = PresetManagerTest;

// Favourites are plain names: no preset called "A" or "B" exists here. Adding "A" a second time
// changes nothing, and removing the last name leaves an empty file instead of deleting it.
TEST_F (PresetFavourites, AreStoredOnePerLineWithCrLfAndNoFinalLineEnd)
{
    const auto file = PresetManager::getFavouritesFile();
    EXPECT_EQ (file, presetsFolder().getChildFile ("favorites.txt"));

    EXPECT_FALSE (manager().isFavourite ("A"));
    manager().setFavourite ("A", true);
    manager().setFavourite ("B", true);
    manager().setFavourite ("A", true);
    EXPECT_EQ (file.loadFileAsString(), "A\r\nB");
    EXPECT_TRUE (manager().isFavourite ("A"));
    EXPECT_FALSE (manager().isFavourite ("a"));

    manager().setFavourite ("A", false);
    EXPECT_EQ (file.loadFileAsString(), "B");
    manager().setFavourite ("B", false);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getSize(), 0);
}

TEST_F (PresetFavourites, BlankLinesAndLfLineEndsReadAndAreRewrittenWithCrLf)
{
    const auto file = PresetManager::getFavouritesFile();
    // Holds two names among an empty line, a line of spaces and a final line end. Reading skips
    // the blanks, and the next change writes the list without them.
    ASSERT_TRUE (file.replaceWithText ("A\n\n   \nB\n"));

    EXPECT_TRUE (manager().isFavourite ("A"));
    EXPECT_TRUE (manager().isFavourite ("B"));
    EXPECT_FALSE (manager().isFavourite (""));

    manager().setFavourite ("C", true);
    EXPECT_EQ (file.loadFileAsString(), "A\r\nB\r\nC");

    // Names that would vanish or split a line are never added.
    manager().setFavourite ("", true);
    manager().setFavourite ("  ", true);
    manager().setFavourite ("x\r\ny", true);
    EXPECT_EQ (file.loadFileAsString(), "A\r\nB\r\nC");
}

TEST_F (PresetFavourites, AnOversizedOrBinaryFileReadsAsNoFavourites)
{
    const auto file = PresetManager::getFavouritesFile();
    // Starts with a proper entry, so "A" not being a favourite shows that a file over the limit is
    // ignored as a whole and not read up to the limit.
    const auto huge = "A\r\n" + juce::String::repeatedString ("x", static_cast<int> (PresetManager::kMaxFavouritesFileBytes));
    ASSERT_TRUE (file.replaceWithText (huge));
    EXPECT_FALSE (manager().isFavourite ("A"));

    // A char array without a terminator, so sizeof gives exactly the six bytes, among them a null
    // and a byte that is not valid UTF-8. Adding a name must still work on top of such a file.
    const char binary[] = { 'A', '\0', '\xff', '\r', '\n', 'B' };
    ASSERT_TRUE (file.replaceWithData (binary, sizeof (binary)));
    EXPECT_FALSE (manager().isFavourite ("C"));
    manager().setFavourite ("C", true);
    EXPECT_TRUE (manager().isFavourite ("C"));
}
} // namespace
