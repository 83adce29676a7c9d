/*
 * Builds the skin menu, carries out the item chosen from it, and handles the skin files behind it.
 * Menu ids link the two halves: buildSkinMenu() numbers built-in skins and files by their list
 * position, and performSkinMenuItem() turns an id back into that position, so both need the same
 * lists in the same order. The chosen skin is then applied through the editor, while dialogs and
 * folder windows go through the replaceable SkinDesktop. storedSkinFile() and replaceWithCopy()
 * guard the skins folder: one accepts only plain file names inside it, the other swaps a file in
 * by a checked copy and a rename.
 */
#include "editor/SkinSelection.h"

#include "editor/QuillmoorEditor.h"
#include "look/SkinFile.h"

#include <filesystem>
#include <system_error>

namespace SkinSelection
{
namespace
{
const juce::String inUseMarker = juce::String::fromUTF8 ("\xe2\x97\x8f  "); // a black circle, two blanks
const juce::String notInUseMarker { "    " };
constexpr const char* partialCopySuffix = ".part";

juce::String itemText (bool inUse, const juce::String& label)
{
    return (inUse ? inUseMarker : notInUseMarker) + label;
}

/** Device names that Windows opens as devices whatever folder or extension they come with. */
bool isReservedDeviceName (const juce::String& name)
{
    // The device name counts up to the first dot, in either case and with blanks before the dot:
    // "nul.quillskin" and "Con .x" give "NUL" and "CON".
    const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();

    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" || stem == "CONOUT$")
        return true;

    // Exactly four characters, so "COM1" and "lpt9.txt" are reserved while "COM10" and "COMET" are
    // ordinary names.
    return stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT")) &&
           juce::CharacterFunctions::isDigit (stem[3]);
}

bool hasControlCharacter (const juce::String& name)
{
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return true;

    return false;
}

std::filesystem::path toPath (const juce::File& file)
{
    // The text is passed as UTF-8 explicitly, because a narrow string would be read in the system
    // code page on Windows and names with other letters would go wrong.
    return std::filesystem::u8path (file.getFullPathName().toRawUTF8());
}

bool defaultCopy (const juce::File& source, const juce::File& target)
{
    return source.copyFileTo (target);
}
} // namespace

juce::String invalidSkinMessage()
{
    return juce::String ("This file is not a valid .quillskin (made on ") + skinMakerAddress + ").";
}

juce::String copyFailedMessage (const juce::File& chosen, const juce::File& folder)
{
    return "The skin \"" + chosen.getFileName() + "\" could not be copied into the Skins folder (" +
           folder.getFullPathName() +
           "). It is shown for now, but only what is in that folder comes back when the window opens again; "
           "nothing in the folder was changed.";
}

juce::Array<juce::File> findSkinFiles (const juce::File& folder)
{
    // A missing folder gives an empty list and is not created here.
    if (! folder.isDirectory())
        return {};

    auto files = folder.findChildFiles (juce::File::findFiles, false, skinFilePattern);
    // The folder scan promises no order, so the files are sorted by full path, ignoring case, to
    // keep the menu steady from one opening to the next.
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
    return files;
}

juce::PopupMenu buildSkinMenu (const SkinInUse& inUse, const std::vector<BuiltInSkin>& builtIns,
                               const juce::Array<juce::File>& files)
{
    juce::PopupMenu menu;
    menu.addItem (factoryLook, itemText (! inUse.skinApplied, "Factory look"));

    // Built-in ids must stay below firstFile, or they would be taken for files. If the gap were 90
    // ids, a 91st built-in skin would get no item.
    const int builtInIds = firstFile - firstBuiltIn;

    for (int i = 0; i < (int) builtIns.size() && i < builtInIds; ++i)
    {
        const auto& skin = builtIns[(size_t) i];
        menu.addItem (firstBuiltIn + i, itemText (inUse.id == builtInIdPrefix + skin.id, skin.name));
    }

    if (! files.isEmpty())
    {
        menu.addSeparator();

        // The id is the list position plus firstFile, so the third file gets firstFile + 2. A file
        // is marked only while a skin is applied, since the remembered file alone does not prove
        // it is showing.
        for (int i = 0; i < files.size(); ++i)
            menu.addItem (firstFile + i, itemText (inUse.skinApplied && inUse.file == files.getReference (i),
                                                   files.getReference (i).getFileNameWithoutExtension()));
    }

    menu.addSeparator();
    menu.addItem (loadFile, notInUseMarker + "Load file...");
    menu.addItem (showSkinsFolder, notInUseMarker + "Show Skins folder");
    return menu;
}

void performSkinMenuItem (QuillmoorEditor& editor, int id, const juce::Array<juce::File>& files)
{
    const auto& builtIns = QuillmoorEditor::getBuiltInSkins();

    if (id == factoryLook)
    {
        // File and id are cleared before applySkin(), which stores the current id in the state.
        editor.currentSkinFile = juce::File();
        editor.currentSkinId.clear();
        editor.applySkin (nullptr);
    }
    else if (id >= firstBuiltIn && id < firstFile)
    {
        // The id range can be wider than the list; an id past its end does nothing.
        if (id - firstBuiltIn < (int) builtIns.size())
            editor.selectBuiltInSkin (builtIns[(size_t) (id - firstBuiltIn)].id);
    }
    else if (id == loadFile)
    {
        const auto folder = getSkinsFolder();
        const auto start =
            folder.isDirectory() ? folder : juce::File::getSpecialLocation (juce::File::userHomeDirectory);

        // The dialog answers later; by then the window may have closed.
        juce::Component::SafePointer<QuillmoorEditor> safeEditor (&editor);
        // The editor's skinChooser keeps the dialog object alive after this function returns;
        // destroying it would close the dialog.
        editor.getSkinDesktop().chooseSkinFile (editor.skinChooser, start,
                                                [safeEditor] (const juce::File& chosen)
                                                {
                                                    if (auto* e = safeEditor.getComponent())
                                                        if (chosen.existsAsFile())
                                                            e->loadSkinFromFile (chosen, true);
                                                });
    }
    else if (id == showSkinsFolder)
    {
        const auto folder = getSkinsFolder();

        // Also succeeds when the folder already exists, so the first use creates it and later ones
        // just open it.
        if (folder.createDirectory().wasOk())
            editor.getSkinDesktop().revealFolder (folder);
    }
    else if (id >= firstFile && id - firstFile < files.size())
    {
        // The file is loaded from where it lies, without a copy, as it was listed from the menu.
        editor.loadSkinFromFile (files.getReference (id - firstFile), false);
    }
}

std::optional<juce::File> storedSkinFile (const juce::String& storedName, const juce::File& folder)
{
    const auto& name = storedName;

    // Separators and drive letters lead elsewhere; "~" and a leading separator are roots to the
    // framework's path joining; Windows drops trailing dots and blanks, so ".. " would be "..".
    if (name.isEmpty() || name.containsAnyOf ("/\\:") || juce::File::isAbsolutePath (name) || name == "." ||
        name == ".." || name.endsWithChar ('.') || name.endsWithChar (' ') || hasControlCharacter (name) ||
        isReservedDeviceName (name))
        return {};

    const auto file = folder.getChildFile (name);

    // A second check on the joined path: it must lie directly in folder and keep the exact name.
    // Whether the file exists is left to the caller.
    if (file.getParentDirectory() != folder || file.getFileName() != name)
        return {};

    return file;
}

bool replaceWithCopy (const juce::File& source, const juce::File& dest, const CopyStep& copy)
{
    // With source and dest the same there is nothing to copy, and success only means that the file
    // is there.
    if (source == dest)
        return source.existsAsFile();

    // The partial copy sits beside dest, so the rename stays within one folder. For
    // "Mint.quillskin" it is "Mint.quillskin.part", or a numbered name if that is taken, so no
    // existing file is overwritten.
    const auto partial = dest.getSiblingFile (dest.getFileName() + partialCopySuffix).getNonexistentSibling (false);
    const auto& step = copy ? copy : CopyStep (defaultCopy);

    // The copy is checked byte for byte, so one cut short by a full disk is never renamed over
    // the old file. The rename replaces dest in one step, or not at all.
    bool replaced = false;

    if (step (source, partial) && partial.existsAsFile() && partial.hasIdenticalContentTo (source))
    {
        std::error_code error;
        // The overload with an error code reports failure without throwing, so the cleanup below
        // still runs.
        std::filesystem::rename (toPath (partial), toPath (dest), error);
        replaced = ! error;
    }

    // Whichever step failed, the partial copy is removed and dest stays as it was.
    if (! replaced)
        partial.deleteFile();

    return replaced;
}

//==================================================================================================
void SkinDesktop::chooseSkinFile (std::unique_ptr<juce::FileChooser>& holder, const juce::File& start,
                                  std::function<void (const juce::File&)> onChosen)
{
    // Assigning to holder destroys the chooser of an earlier call, so each holder has one dialog
    // at a time.
    holder = std::make_unique<juce::FileChooser> (chooserTitle, start, skinFilePattern, true, false, nullptr);
    // Returns at once; the callback runs when the dialog ends. Cancelling gives an empty file,
    // which onChosen has to expect.
    holder->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                         [callback = std::move (onChosen)] (const juce::FileChooser& chooser)
                         { callback (chooser.getResult()); });
}

void SkinDesktop::revealFolder (const juce::File& folder)
{
    folder.revealToUser();
}

void SkinDesktop::showWarning (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

SkinDesktop& SkinDesktop::framework()
{
    // One shared instance, created at the first call and kept until the program ends, so editors
    // can hold a plain pointer to it.
    static SkinDesktop desktop;
    return desktop;
}
} // namespace SkinSelection
