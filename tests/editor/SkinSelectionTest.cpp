#include "editor/SkinSelection.h"

#include "editor/EditorTestSupport.h"
#include "editor/QuillmoorEditor.h"
#include "engine/QuillmoorProcessor.h"
#include "look/ThemeColours.h"

#include <memory>
#include <vector>

using namespace EditorTestSupport;
using namespace SkinSelection;

namespace
{
// The bytes are UTF-8, hence fromUTF8 instead of the plain constructor, which is meant for ASCII.
// Neither marker is a prefix of the other, so startsWith is enough to tell a marked item from an
// unmarked one.
const juce::String inUse = juce::String::fromUTF8 ("\xe2\x97\x8f  ");
const juce::String notInUse { "    " };

/** Keeps the menus the editor opens, with their callbacks, for the test to read and answer. */
struct HeldSkinMenus : MenuPresenter
{
    void show (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
               std::function<void (int)> onResult) override
    {
        // The three vectors grow together, so one index describes one menu. Nothing is answered
        // here: the call returns at once and the choice happens only when a test runs the stored
        // result.
        menus.push_back (menu);
        targets.push_back (options.getTargetComponent());
        results.push_back (std::move (onResult));
    }

    std::vector<juce::PopupMenu> menus;
    std::vector<juce::Component*> targets;
    std::vector<std::function<void (int)>> results;
};

/** Records what the skins ask of the desktop; nothing is shown. */
struct RecordingDesktop : SkinDesktop
{
    void chooseSkinFile (std::unique_ptr<juce::FileChooser>&, const juce::File& start,
                         std::function<void (const juce::File&)> onChosen) override
    {
        // The chooser pointer is left untouched, so no native dialog is made. Only the latest
        // callback is kept, while the start folders accumulate until a test clears them.
        chooserStarts.push_back (start);
        chosen = std::move (onChosen);
    }

    void revealFolder (const juce::File& folder) override { revealed.push_back (folder); }

    void showWarning (const juce::String& title, const juce::String& message) override
    {
        // Title and message are joined into one string so a single comparison covers both, for
        // example "Quillmoor|" followed by the text.
        warnings.add (title + "|" + message);
    }

    std::vector<juce::File> chooserStarts;
    std::function<void (const juce::File&)> chosen;
    std::vector<juce::File> revealed;
    juce::StringArray warnings;
};

// A flat copy of the parts of a menu item the tests compare. It holds its own strings, so it stays
// usable after the menu it came from has gone.
struct Item
{
    int id = 0;
    juce::String text;
    bool enabled = false, ticked = false, separator = false;
};

std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;

    // next() has to run before the first getItem(), which is why it is the loop condition. The
    // iterator is not asked to enter submenus, so the result is the top level in display order.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked, item.isSeparator });
    }

    return items;
}

/** The ids of the menu's items, 0 for a separator. */
std::vector<int> idsOf (const juce::PopupMenu& menu)
{
    std::vector<int> ids;

    // 0 is free to stand for a separator because JUCE reserves it for "nothing chosen", so a
    // selectable item cannot have it.
    for (const auto& item : itemsOf (menu))
        ids.push_back (item.separator ? 0 : item.id);

    return ids;
}

/** The ids of the items marked as in use. */
std::vector<int> markedIdsOf (const juce::PopupMenu& menu)
{
    std::vector<int> ids;

    // The mark is looked for in the text, not in the tick flag, since the menu shows the skin in
    // use by its prefix and leaves items unticked.
    for (const auto& item : itemsOf (menu))
        if (item.text.startsWith (inUse))
            ids.push_back (item.id);

    return ids;
}

/** A skin file's text with the given accent and version, and an optional "image" object. */
juce::String skinText (const juce::String& accent, int version = 1, const juce::String& image = "null")
{
    // With the defaults this is a file the editor accepts; version 2 makes one it refuses. The
    // image argument is pasted in unquoted, so it must already be JSON: an object or null. An
    // accent such as "#224466" is later expected as the opaque colour 0xff224466.
    return "{ \"format\": \"quillskin\", \"version\": " + juce::String (version) +
           ", \"name\": \"Test\", \"colours\": { \"accent\": \"" + accent +
           "\", \"chassis\": \"#929390\", \"bay\": \"#3d3d3d\", \"pads\": \"#46474b\", \"modules\": \"#979795\" }, "
           "\"image\": " +
           image + " }";
}

/** An "image" object holding a PNG of width x height: its left half red, its right half blue,
    drawn at full opacity over the chassis. */
juce::String halfRedHalfBlueImage (int width, int height)
{
    // The pixels are not cleared on creation because fillAll covers every one of them just below.
    juce::Image picture (juce::Image::RGB, width, height, false);
    juce::Graphics g (picture);
    g.fillAll (juce::Colours::red);
    g.setColour (juce::Colours::blue);
    // Taking width - width / 2 instead of width / 2 leaves no red column at the right for odd
    // widths: a width of 5 starts blue at 2 and fills 3 columns.
    g.fillRect (width / 2, 0, width - width / 2, height);

    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (picture, png);
    return "{ \"data\": \"data:image/png;base64," + juce::Base64::toBase64 (png.getData(), png.getDataSize()) +
           "\", \"opacity\": 1, \"chassis\": true, \"bays\": false }";
}

class SkinSelectionTest : public ::testing::Test
{
protected:
    void SetUp() override { folder.deleteRecursively(); }

    void TearDown() override
    {
        // Skins recolour the whole process; the next test starts from the factory look.
        if (editor != nullptr && editor->currentSkin.has_value())
            editor->applySkin (nullptr);

        // The editor is destroyed before the queued messages run, so anything it left in the queue
        // is delivered without it and before the next test begins.
        editor.reset();
        runPendingMessages();
        folder.deleteRecursively();
        elsewhere.deleteRecursively();
    }

    QuillmoorEditor& open()
    {
        // A stored skin is restored during this call, with no menu involved. The new editor is
        // built before the assignment destroys the previous one, so callers that loop reset the
        // old editor first to avoid having two alive together.
        editor = std::make_unique<QuillmoorEditor> (*processor);
        editor->setMenuPresenter (menus);
        editor->setSkinDesktop (desktop);
        return *editor;
    }

    /** Opens the skin menu through the "SKIN" button and returns it. */
    const juce::PopupMenu& openSkinMenu()
    {
        // Calling onClick directly runs the handler synchronously, so the menu is already recorded
        // on the next line. The returned reference points into a growing vector: use it before
        // opening another menu, which may move the elements.
        editor->skinButton.onClick();
        EXPECT_EQ (menus.targets.back(), &editor->skinButton) << "the menu hangs from the SKIN button";
        return menus.menus.back();
    }

    /** Opens the skin menu and chooses id in it. */
    void choose (int id)
    {
        openSkinMenu();
        // back() is the menu just opened; results of earlier menus stay in the vector and are not
        // run again.
        menus.results.back() (id);
    }

    /** Opens the skin menu, asks for "Load file..." and picks file in the dialog. */
    void loadThroughDialog (const juce::File& file)
    {
        // The dialog is reached in two steps: answering the menu with loadFile makes the editor
        // call chooseSkinFile, which stores the callback, and calling that callback plays the part
        // of the user picking a file. A failing ASSERT in this helper returns from the helper
        // only, and the calling test carries on.
        choose (loadFile);
        ASSERT_TRUE (desktop.chosen != nullptr) << "the dialog opened";
        desktop.chosen (file);
    }

    juce::File writeFile (const juce::File& file, const juce::String& text)
    {
        // createDirectory also makes missing parents and succeeds if the directory is already
        // there, so names such as "sub/c.quillskin" need no preparation.
        EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    }

    // A property that was never set reads as an empty string here, just like one set to "". Tests
    // that care about the difference look at the var itself.
    juce::String storedSkin() { return processor->getStateProperty ("uiSkin").toString(); }
    static juce::uint32 accent() { return themeColours().accent.getARGB(); }

    const juce::File folder = getSkinsFolder();
    /** A folder outside the skins folder, as the desktop would be. */
    const juce::File elsewhere =
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Desktop");

    // Members are destroyed in reverse order, so the editor goes first, then the processor, then
    // the desktop and the menus it was given. Keep the editor last.
    HeldSkinMenus menus;
    RecordingDesktop desktop;
    std::unique_ptr<QuillmoorProcessor> processor = std::make_unique<QuillmoorProcessor>();
    std::unique_ptr<QuillmoorEditor> editor;
};
} // namespace

//==================================================================================================
// The menu

TEST_F (SkinSelectionTest, TheMenuListsTheFactoryLookTheBuiltInsTheSkinFilesAndTheTwoCommands)
{
    struct Case
    {
        const char* what;
        std::vector<juce::String> files; // names created in the skins folder; "-" for no folder
        std::vector<int> expectedIds;    // 0 for a separator
        juce::StringArray expectedFileItems;
    };

    // 50, 51 and 52 are the built-ins in menu order: Light Mint, Fluo Green, Fluo Full. Files are
    // numbered from firstFile, 100, in their sorted order, and bring a separator of their own,
    // which is missing when there are no files.
    const std::vector<int> withoutFiles { factoryLook, 50, 51, 52, 0, loadFile, showSkinsFolder };
    const Case cases[] = {
        { "no skins folder", { "-" }, withoutFiles, {} },
        { "an empty skins folder", {}, withoutFiles, {} },
        // Only direct children with the skin extension, sorted without regard to case; an invalid
        // file is listed too, since listing never reads a file.
        { "skin files and others",
          { "b.quillskin", "A.quillskin", "notes.txt", "sub/c.quillskin", "broken.quillskin" },
          { factoryLook, 50, 51, 52, 0, 100, 101, 102, 0, loadFile, showSkinsFolder },
          { "A", "b", "broken" } },
    };

    for (const auto& c : cases)
    {
        folder.deleteRecursively();

        // A lone "{" is not complete JSON, so broken.quillskin could not be loaded, yet it still
        // has to appear as the third file item.
        for (const auto& name : c.files)
            if (name == "-")
                folder.deleteRecursively();
            else
                writeFile (folder.getChildFile (name), name == "broken.quillskin" ? "{" : skinText ("#123456"));

        open();
        const auto& menu = openSkinMenu();
        EXPECT_EQ (idsOf (menu), c.expectedIds) << c.what;

        juce::StringArray fileItems;
        for (const auto& item : itemsOf (menu))
        {
            EXPECT_TRUE (item.separator || item.enabled) << c.what << ": " << item.text;
            EXPECT_FALSE (item.ticked) << c.what << ": " << item.text;

            // The two commands need ids below firstFile, or they would be collected as files.
            // Removing the marker turns "    A" into "A"; an item without the unmarked prefix
            // would give an empty string and fail the comparison below.
            if (item.id >= firstFile)
                fileItems.add (item.text.fromFirstOccurrenceOf (notInUse, false, false));
        }

        EXPECT_EQ (fileItems.joinIntoString ("|"), c.expectedFileItems.joinIntoString ("|")) << c.what;
        EXPECT_EQ (itemsOf (menu).front().text, inUse + "Factory look") << c.what << ": a fresh state";
        EXPECT_EQ (markedIdsOf (menu), std::vector<int> { factoryLook }) << c.what;
        editor.reset();
    }

    // The texts of a folder-less menu, markers included.
    folder.deleteRecursively();
    open();
    juce::StringArray texts;
    for (const auto& item : itemsOf (openSkinMenu()))
        if (! item.separator)
            texts.add (item.text);

    const juce::String expected[] = {
        inUse + "Factory look", notInUse + "Light Mint",   notInUse + "Fluo Green",
        notInUse + "Fluo Full", notInUse + "Load file...", notInUse + "Show Skins folder"
    };
    EXPECT_EQ (texts.joinIntoString ("|"), juce::StringArray (expected, 6).joinIntoString ("|"));
}

TEST_F (SkinSelectionTest, ChoosingFluoGreenStoresItsIdAndReopeningTheEditorRestoresIt)
{
    open();
    choose (51);
    EXPECT_EQ (storedSkin(), "builtin:fluo-green");
    EXPECT_EQ (accent(), 0xff00ff88u);
    EXPECT_EQ (markedIdsOf (openSkinMenu()), std::vector<int> { 51 });

    // The skin's colours stay in the process; a factory look in between shows the restore does it.
    editor->applySkin (nullptr);
    // Written after applySkin, so that whatever that call stored, the next editor finds this name.
    processor->setStateProperty ("uiSkin", "builtin:fluo-green");
    editor.reset();
    ASSERT_NE (accent(), 0xff00ff88u);

    open();
    EXPECT_EQ (editor->currentSkinId, "builtin:fluo-green");
    EXPECT_EQ (accent(), 0xff00ff88u);
    EXPECT_EQ (markedIdsOf (openSkinMenu()), std::vector<int> { 51 });

    choose (factoryLook);
    EXPECT_FALSE (editor->currentSkin.has_value());
    EXPECT_EQ (storedSkin(), "");
    EXPECT_EQ (markedIdsOf (openSkinMenu()), std::vector<int> { factoryLook });
}

TEST_F (SkinSelectionTest, ShowSkinsFolderCreatesTheFolderAndRevealsIt)
{
    open();
    // Without this check a folder left from before would let the test pass even if the command
    // created nothing.
    ASSERT_FALSE (folder.exists());
    choose (showSkinsFolder);
    EXPECT_TRUE (folder.isDirectory());
    ASSERT_EQ (desktop.revealed.size(), 1u);
    EXPECT_EQ (desktop.revealed.front(), folder);
}

//==================================================================================================
// Loading a file

TEST_F (SkinSelectionTest, ALoadedFileIsCopiedIntoTheSkinsFolderStoredByNameAndListed)
{
    struct Case
    {
        const char* what;
        bool folderExists;
        bool olderSkinOfThatName;
    };

    const Case cases[] = {
        { "no skins folder yet", false, false },
        { "a folder holding an older neon", true, true },
    };

    for (const auto& c : cases)
    {
        folder.deleteRecursively();

        if (c.folderExists)
        {
            ASSERT_TRUE (folder.createDirectory().wasOk());
        }

        // The older skin has another accent, so identical content below can only mean that the
        // file was replaced.
        if (c.olderSkinOfThatName)
            writeFile (folder.getChildFile ("neon.quillskin"), skinText ("#101010"));

        const auto chosen = writeFile (elsewhere.getChildFile ("neon.quillskin"), skinText ("#ff00ff"));
        desktop.chooserStarts.clear();
        open();
        loadThroughDialog (chosen);

        ASSERT_EQ (desktop.chooserStarts.size(), 1u);
        // The dialog starts in the skins folder when there is one and falls back to the home
        // directory otherwise.
        EXPECT_EQ (desktop.chooserStarts.front(),
                   c.folderExists ? folder : juce::File::getSpecialLocation (juce::File::userHomeDirectory))
            << c.what;

        const auto copy = folder.getChildFile ("neon.quillskin");
        EXPECT_TRUE (copy.hasIdenticalContentTo (chosen)) << c.what;
        // One entry rules out both a second, renamed copy beside the older neon and a temporary
        // file left over from copying.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1) << c.what;
        EXPECT_EQ (editor->currentSkinFile, copy) << c.what;
        // The state keeps the bare file name, not the path it was loaded from; restoring looks it
        // up in the skins folder.
        EXPECT_EQ (storedSkin(), "neon.quillskin") << c.what;
        EXPECT_EQ (accent(), 0xffff00ffu) << c.what;
        EXPECT_TRUE (desktop.warnings.isEmpty()) << c.what;

        const auto& menu = openSkinMenu();
        EXPECT_EQ (markedIdsOf (menu), std::vector<int> { firstFile }) << c.what;
        // Index 5 is the first file: the factory look is 0, the built-ins are 1 to 3 and the
        // separator is 4.
        EXPECT_EQ (itemsOf (menu)[5].text, inUse + "neon") << c.what;

        editor->applySkin (nullptr);
        editor.reset();
    }
}

TEST_F (SkinSelectionTest, AFileListedInTheMenuIsAppliedWithoutBeingCopiedAgain)
{
    const auto listed = writeFile (folder.getChildFile ("Calm.quillskin"), skinText ("#224466"));
    open();
    choose (firstFile);
    EXPECT_EQ (editor->currentSkinFile, listed);
    EXPECT_EQ (storedSkin(), "Calm.quillskin");
    EXPECT_EQ (accent(), 0xff224466u);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);
}

TEST_F (SkinSelectionTest, AWideImageIsDrawnFromACopyHalfItsSize)
{
    const auto file =
        writeFile (folder.getChildFile ("wide.quillskin"), skinText ("#00ff88", 1, halfRedHalfBlueImage (3200, 1800)));
    auto& e = open();
    choose (firstFile);

    ASSERT_TRUE (e.currentSkin.has_value());
    // The skin keeps the full picture and only the one used for drawing is reduced: 3200 x 1800
    // becomes 1600 x 900, so the proportions hold.
    EXPECT_EQ (e.currentSkin->image.getBounds(), juce::Rectangle<int> (3200, 1800));
    EXPECT_EQ (e.skinImage.getBounds(), juce::Rectangle<int> (1600, 900));

    // The picture covers the window, left half over the left edge, right half over the right.
    const auto face = snapshot (e);
    // The samples sit one pixel inside each edge at half height. The loose limits of 200 and 60
    // accept small colour shifts from scaling while still telling red from blue.
    const auto left = face.getPixelAt (1, e.getHeight() / 2);
    const auto right = face.getPixelAt (e.getWidth() - 2, e.getHeight() / 2);
    EXPECT_GT (left.getRed(), 200) << left.toDisplayString (true);
    EXPECT_LT (left.getBlue(), 60) << left.toDisplayString (true);
    EXPECT_GT (right.getBlue(), 200) << right.toDisplayString (true);
    EXPECT_LT (right.getRed(), 60) << right.toDisplayString (true);

    // An image 1600 wide or narrower is drawn as it is.
    Skin narrow = *e.currentSkin;
    narrow.image = juce::Image (juce::Image::ARGB, 1600, 10, true);
    e.applySkin (&narrow);
    // Comparing juce::Image objects asks whether they share the same pixel data, not whether they
    // look alike, so this proves that no copy was made.
    EXPECT_EQ (e.skinImage, narrow.image);
}

TEST_F (SkinSelectionTest, AFileThatIsNotAValidSkinShowsTheWarningAndChangesNothing)
{
    struct Case
    {
        const char* what;
        bool throughDialog; // else listed in the skins folder
        juce::String text;
    };

    const Case cases[] = {
        { "version 2 from the dialog", true, skinText ("#ff00ff", 2) },
        { "version 2 in the folder", false, skinText ("#ff00ff", 2) },
        { "not JSON from the dialog", true, "not a skin" },
    };

    for (const auto& c : cases)
    {
        folder.deleteRecursively();
        desktop.warnings.clear();
        const auto file = writeFile ((c.throughDialog ? elsewhere : folder).getChildFile ("bad.quillskin"), c.text);

        open();
        // Starting from Fluo Green instead of the factory look makes "changes nothing" visible: a
        // refusal that fell back to the factory look would fail the checks below.
        choose (51);

        if (c.throughDialog)
            loadThroughDialog (file);
        else
            choose (firstFile);

        ASSERT_EQ (desktop.warnings.size(), 1) << c.what;
        // Only the start and the end of the message are fixed; the part between them is left open.
        EXPECT_TRUE (desktop.warnings[0].startsWith ("Quillmoor|This file is not a valid .quillskin (made on "))
            << desktop.warnings[0];
        EXPECT_TRUE (desktop.warnings[0].endsWith (").")) << desktop.warnings[0];

        EXPECT_EQ (editor->currentSkinId, "builtin:fluo-green") << c.what;
        // A built-in skin has no file, so the current file stays the empty File even after a path
        // was picked.
        EXPECT_EQ (editor->currentSkinFile, juce::File()) << c.what;
        EXPECT_EQ (storedSkin(), "builtin:fluo-green") << c.what;
        EXPECT_EQ (accent(), 0xff00ff88u) << c.what;
        // In the dialog case the file lies outside the folder, so finding it inside would mean it
        // was copied before it was validated. In the other case the test put it there itself, and
        // a refusal must not delete it.
        EXPECT_EQ (folder.getChildFile ("bad.quillskin").exists(), ! c.throughDialog) << c.what << ": not copied";

        editor->applySkin (nullptr);
        editor.reset();
    }
}

//==================================================================================================
// A stored skin name from the state

TEST_F (SkinSelectionTest, TheStoredSkinIsRestoredWhenTheEditorOpens)
{
    struct Case
    {
        // An empty var means the property is absent, which is not the same as "". With the green
        // accent on, an absent skin gives Light Mint, but a stored "" is a choice of the factory
        // look and wins over the accent.
        juce::var uiSkin;
        juce::var greenAccent;
        juce::String expectedId;
        bool expectedDark;
    };

    const Case cases[] = {
        { "builtin:fluo-green", {}, "builtin:fluo-green", false },
        { "builtin:dark-mint", {}, "builtin:light-mint", true }, // Light Mint with the dark look
        { {}, true, "builtin:light-mint", false },               // the legacy green accent
        { "", true, "", false },                                 // present but empty: the factory look
        { "builtin:nothing", {}, "", false },                    // an unknown built-in: the factory look
    };

    for (const auto& c : cases)
    {
        // The processor is shared by the cases, so all three properties are set each time;
        // otherwise a dark mode written by one case would leak into the next.
        processor->setStateProperty ("uiSkin", c.uiSkin);
        processor->setStateProperty ("uiGreenAccent", c.greenAccent);
        processor->setStateProperty ("uiDarkMode", {});
        auto& e = open();
        EXPECT_EQ (e.currentSkinId, c.expectedId) << c.uiSkin.toString();
        EXPECT_EQ (e.currentSkin.has_value(), c.expectedId.isNotEmpty());
        EXPECT_EQ (e.darkToggle.getToggleState(), c.expectedDark);
        // Dark mode starts out void, so this shows whether opening wrote it. Only the dark-mint
        // case should; the others must leave it absent.
        EXPECT_EQ (processor->getStateProperty ("uiDarkMode").isVoid(), ! c.expectedDark);

        if (c.expectedId.isNotEmpty())
        {
            // The old dark-mint id has to be replaced in the state by the id it was turned into,
            // and the legacy accent has to gain one.
            EXPECT_EQ (storedSkin(), c.expectedId);
        }

        if (e.currentSkin.has_value())
            e.applySkin (nullptr);

        editor.reset();
    }
}

TEST_F (SkinSelectionTest, OnlyAPlainFileNameNamesAStoredSkinFile)
{
    // No file is created under this path, so names are accepted or refused by their text alone,
    // whether or not such a skin exists.
    const auto f = juce::File ("/skins");

    struct Case
    {
        juce::String name;
        bool accepted;
    };

    // The accepted names mark the limits of the rules: leading dots are fine if the name is not
    // just "..", and a tilde is fine if it is not first. The refused ones cover both kinds of
    // slash, colons, control characters, a trailing dot or space and Windows device names, with or
    // without an extension, on whichever system the test runs.
    const Case cases[] = {
        { "neon.quillskin", true },
        { "my skin (2).quillskin", true },
        { "..neon.quillskin", true },
        { "a~b.quillskin", true },
        { "", false },
        { ".", false },
        { "..", false },
        { "../neon.quillskin", false },
        { "sub/neon.quillskin", false },
        { "sub\\neon.quillskin", false },
        { "..\\neon.quillskin", false },
        { "/etc/passwd", false },
        { "\\\\server\\share\\neon.quillskin", false },
        { "C:neon.quillskin", false },
        { "C:\\Users\\neon.quillskin", false },
        { "neon.quillskin:stream", false },
        { "~/neon.quillskin", false },
        { "~", false },
        { ".. ", false },
        { "neon.quillskin.", false },
        { "neon.quillskin ", false },
        { "neon\n.quillskin", false },
        { "CON", false },
        { "nul.quillskin", false },
        { "COM1.quillskin", false },
        { "LPT9", false },
    };

    for (const auto& c : cases)
    {
        const auto file = storedSkinFile (c.name, f);
        EXPECT_EQ (file.has_value(), c.accepted) << "\"" << c.name << "\"";

        if (file.has_value())
        {
            // An accepted name must come back unaltered and directly below the folder, so a name
            // is either taken as it is or refused, not cleaned up into another one.
            EXPECT_EQ (file->getParentDirectory(), f) << c.name;
            EXPECT_EQ (file->getFileName(), c.name);
        }
    }
}

TEST_F (SkinSelectionTest, AStoredSkinNameThatLeadsOutOfTheSkinsFolderReadsNothing)
{
    // Valid skins wherever a crafted name could lead, each of them readable.
    const auto skin = skinText ("#ff00ff");
    const auto beside = writeFile (folder.getSiblingFile ("outside.quillskin"), skin);
    writeFile (folder.getChildFile ("sub").getChildFile ("inner.quillskin"), skin);
    writeFile (folder.getChildFile ("sub\\inner.quillskin"), skin); // one name on this system
    const auto homeRelative = "~/" + beside.getRelativePathFrom (juce::File ("~"));
    // Shows that the "~/" form really leads to the file. Without it, the name could fail to load
    // simply because nothing was there.
    ASSERT_TRUE (juce::File (homeRelative).existsAsFile());

    const juce::String names[] = {
        "../outside.quillskin",   "sub/inner.quillskin", "sub\\inner.quillskin",
        beside.getFullPathName(), homeRelative,          "sub",
    };

    for (const auto& name : names)
    {
        processor->setStateProperty ("uiSkin", name);
        open();
        EXPECT_FALSE (editor->currentSkin.has_value()) << name;
        EXPECT_FALSE (themeColours().skinActive) << name;
        EXPECT_EQ (storedSkin(), name) << "kept until a skin is chosen";
        editor.reset();
    }

    // The counterpart to the loop: the same file name without its "../" loads once a direct child
    // has it, so the refusals above come from the path and not from the skin.
    processor->setStateProperty ("uiSkin", "outside.quillskin");
    writeFile (folder.getChildFile ("outside.quillskin"), skin);
    open();
    EXPECT_EQ (editor->currentSkinFile, folder.getChildFile ("outside.quillskin")) << "a direct child is read";
}

//==================================================================================================
// Copying into the skins folder

TEST_F (SkinSelectionTest, ACopyThatFailsLeavesTheFileItWouldReplaceAsItWas)
{
    struct Case
    {
        const char* what;
        // Stands in for the copying step: it takes source and target and returns whether it claims
        // success. An empty one, as in the last case, leaves replaceWithCopy to use its own.
        CopyStep copy;
        bool expectedReplaced;
    };

    const auto writeHalf = [] (const juce::File& source, const juce::File& target)
    {
        // Returns the result of the write, so it reports success although the target holds only
        // half the text. Catching that takes a check of the copied content, not just of the return
        // value.
        const auto text = source.loadFileAsString();
        return target.replaceWithText (text.substring (0, text.length() / 2));
    };

    const Case cases[] = {
        { "the copy fails half way",
          [&] (const juce::File& s, const juce::File& t) { return writeHalf (s, t) && false; }, false },
        { "the copy says it succeeded but wrote half", writeHalf, false },
        { "the copy wrote nothing", [] (const juce::File&, const juce::File&) { return true; }, false },
        { "the framework's copy", {}, true },
    };

    const auto source = writeFile (elsewhere.getChildFile ("neon.quillskin"), skinText ("#ff00ff"));
    const auto dest = folder.getChildFile ("neon.quillskin");
    const auto oldText = skinText ("#101010");

    for (const auto& c : cases)
    {
        folder.deleteRecursively();
        writeFile (dest, oldText);

        EXPECT_EQ (replaceWithCopy (source, dest, c.copy), c.expectedReplaced) << c.what;
        // A failed copy must leave the old text whole, which rules out writing straight into the
        // destination.
        EXPECT_EQ (dest.loadFileAsString(), c.expectedReplaced ? source.loadFileAsString() : oldText) << c.what;
        EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1)
            << c.what << ": no partial copy left";
    }
}

TEST_F (SkinSelectionTest, ASkinThatCannotBeCopiedIsShownFromWhereItWasAndTheUserIsTold)
{
    struct Case
    {
        const char* what;
        // block puts an obstacle in place before the editor opens, and unchanged checks afterwards
        // that the failed copy neither removed nor altered it.
        std::function<void (const juce::File& folder)> block;
        std::function<bool (const juce::File& folder)> unchanged;
    };

    const Case cases[] = {
        { "the skins folder is a file",
          [] (const juce::File& f)
          {
              f.getParentDirectory().createDirectory();
              f.replaceWithText ("x");
          },
          [] (const juce::File& f) { return f.existsAsFile() && f.loadFileAsString() == "x"; } },
        { "a folder of that name is in the way",
          [] (const juce::File& f) { f.getChildFile ("neon.quillskin").getChildFile ("kept.txt").create(); },
          [] (const juce::File& f)
          {
              return f.getChildFile ("neon.quillskin").getChildFile ("kept.txt").existsAsFile() &&
                     f.findChildFiles (juce::File::findFilesAndDirectories, false).size() == 1;
          } },
    };

    for (const auto& c : cases)
    {
        folder.deleteRecursively();
        desktop.warnings.clear();
        c.block (folder);
        const auto chosen = writeFile (elsewhere.getChildFile ("neon.quillskin"), skinText ("#ff00ff"));

        open();
        loadThroughDialog (chosen);

        EXPECT_TRUE (c.unchanged (folder)) << c.what;
        ASSERT_EQ (desktop.warnings.size(), 1) << c.what;
        EXPECT_EQ (desktop.warnings[0], "Quillmoor|" + copyFailedMessage (chosen, folder)) << c.what;
        EXPECT_EQ (editor->currentSkinFile, chosen) << c.what;
        // The name is stored although the folder has no such file; for this session the skin is
        // shown from the path that was picked.
        EXPECT_EQ (storedSkin(), "neon.quillskin") << c.what;
        EXPECT_EQ (accent(), 0xffff00ffu) << c.what;

        editor->applySkin (nullptr);
        editor.reset();
    }
}

//==================================================================================================
// Answers that arrive after the editor closed

TEST_F (SkinSelectionTest, AMenuOrDialogAnsweredAfterTheEditorClosedDoesNothing)
{
    struct Case
    {
        const char* what;
        int menuResult;
        bool thenDialog;
    };

    const Case cases[] = {
        { "Show Skins folder", showSkinsFolder, false }, { "Fluo Green", 51, false },
        { "Factory look", factoryLook, false },          { "a listed file", firstFile, false },
        { "a file from the dialog", loadFile, true },
    };

    for (const auto& c : cases)
    {
        folder.deleteRecursively();
        // Also drops the callback of an earlier case, so the check for an open dialog below speaks
        // for this case only.
        desktop = {};
        // No skin has this name, so the editor opens with the factory look, and a late answer that
        // stored anything would show up as a changed value.
        processor->setStateProperty ("uiSkin", "kept");
        const auto chosen = writeFile (elsewhere.getChildFile ("neon.quillskin"), skinText ("#ff00ff"));

        // A listed file for the menu to name; then the folder goes, so "Show Skins folder"
        // would have to create it again.
        writeFile (folder.getChildFile ("listed.quillskin"), skinText ("#ff00ff"));
        open();
        openSkinMenu();
        folder.deleteRecursively();

        if (c.thenDialog)
        {
            // The dialog case needs the editor alive for the menu answer, since that is what opens
            // the dialog; it closes between the two. In the other cases it closes before the menu
            // is answered. Either way the callback outlives the editor and must notice that before
            // using it.
            menus.results.back() (c.menuResult);
            ASSERT_TRUE (desktop.chosen != nullptr);
            editor.reset();
            desktop.chosen (chosen);
        }
        else
        {
            editor.reset();
            menus.results.back() (c.menuResult);
        }

        EXPECT_FALSE (folder.exists()) << c.what << ": nothing created or copied";
        EXPECT_TRUE (desktop.revealed.empty()) << c.what;
        EXPECT_TRUE (desktop.warnings.isEmpty()) << c.what;
        EXPECT_EQ (storedSkin(), "kept") << c.what;
        EXPECT_FALSE (themeColours().skinActive) << c.what;
    }
}
