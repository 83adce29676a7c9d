#pragma once

#include "look/BuiltInSkins.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QuillmoorEditor;

/** Choosing a skin: the "SKIN" button's menu, what each of its items does, the files it lists,
    the copying of a chosen file into the skins folder and the check of a stored skin name.
    Message thread only. */
namespace SkinSelection
{
/** Item ids of the skin menu. A built-in skin i is firstBuiltIn + i, a listed file i is
    firstFile + i; 0 is a dismissed menu. */
enum MenuId
{
    factoryLook = 1,
    loadFile = 2,
    showSkinsFolder = 3,
    firstBuiltIn = 50,
    firstFile = 100
};

/** What begins a built-in skin's id in "uiSkin" ("builtin:fluo-green"). */
inline const juce::String builtInIdPrefix { "builtin:" };

/** Where the makers of skin files are sent by the invalid-skin warning. */
inline constexpr const char* skinMakerAddress = "https://brenlowaudio.com/quillmoor/skins";

/** Title of the file dialog and pattern of the files it offers. */
inline constexpr const char* chooserTitle = "Load a Quillmoor skin";
inline constexpr const char* skinFilePattern = "*.quillskin";

/** The warning for a file that is not a valid skin: the title "Quillmoor" and its message. */
juce::String invalidSkinMessage();
/** The warning for a valid skin that could not be copied into the skins folder (the skin is
    applied from where it was chosen; a file of that name already there is left as it was). */
juce::String copyFailedMessage (const juce::File& chosen, const juce::File& folder);

/** What the menu marks as in use. */
struct SkinInUse
{
    bool skinApplied = false; ///< a skin is applied (else the factory look)
    juce::String id;          ///< the editor's currentSkinId
    juce::File file;          ///< the editor's currentSkinFile
};

/** Every "*.quillskin" file directly inside folder, sorted by full path without regard to case;
    none when folder is not a directory. Only the directory is read, never a file in it. */
juce::Array<juce::File> findSkinFiles (const juce::File& folder);

/** The skin menu: "Factory look", the built-in skins, the listed files (by name without
    extension, after a separator when there are any), then a separator, "Load file..." and
    "Show Skins folder". The entry in use begins with a black circle, the others with blanks. */
juce::PopupMenu buildSkinMenu (const SkinInUse& inUse, const std::vector<BuiltInSkin>& builtIns,
                               const juce::Array<juce::File>& files);

/** Carries out a chosen item of the skin menu on editor; files is the list the menu was built
    from, so that a file added or removed while the menu was open does not shift the ids.
    Unknown ids and 0 do nothing. */
void performSkinMenuItem (QuillmoorEditor& editor, int id, const juce::Array<juce::File>& files);

/** The skins folder's child that a stored skin name ("uiSkin") may read: only a plain file name
    names one. Empty for a name holding a path separator, a drive or root prefix, "." or "..",
    characters or endings a file system would rewrite into another path, or a reserved device
    name; and for anything that would not be a direct child of folder. */
std::optional<juce::File> storedSkinFile (const juce::String& storedName, const juce::File& folder);

/** Copies source to dest and returns true when it succeeded. The bytes go first into a new file
    beside dest, which is checked against source and then renamed over dest, so a copy that fails
    at any point leaves a file already at dest as it was (and no partial file behind). copy is the
    step that writes the new file (the framework's copyFileTo by default). */
using CopyStep = std::function<bool (const juce::File& source, const juce::File& target)>;
bool replaceWithCopy (const juce::File& source, const juce::File& dest, const CopyStep& copy = {});

/** The editor's ways to the desktop for skins: the file dialog, the system's file browser and the
    warning box. The framework's by default; a test puts its own in, so nothing of this runs
    there. Message thread. */
class SkinDesktop
{
public:
    virtual ~SkinDesktop() = default;

    /** Opens the dialog for one skin file at start, kept in holder (replacing an earlier one)
        so it closes with its owner; onChosen later receives the chosen file, or an empty file
        when the dialog was cancelled. */
    virtual void chooseSkinFile (std::unique_ptr<juce::FileChooser>& holder, const juce::File& start,
                                 std::function<void (const juce::File&)> onChosen);
    /** Shows folder in the system's file browser. */
    virtual void revealFolder (const juce::File& folder);
    /** An asynchronous warning box with one button. */
    virtual void showWarning (const juce::String& title, const juce::String& message);

    /** The framework's desktop, shared by every editor of the process. */
    static SkinDesktop& framework();
};
} // namespace SkinSelection
