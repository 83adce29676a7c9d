#include "engine/PresetManager.h"

#include "engine/StateXml.h"

#include "engine/Resources.h"

namespace
{
// Stored as a property of the root, so after createXml it is an attribute of the root element,
// where getPresetCategory reads it without building a tree.
const juce::Identifier presetCategoryId { "presetCategory" };
constexpr const char* kPresetExtension = ".zembra";
constexpr const char* kFavouritesFileName = "favorites.txt";
constexpr const char* kFirstPresetName = "Brenlow Destructor";
constexpr int kNumPadKeys = 16;

/** Characters of a name that file names may hold but that would break a line of the favourites
    file or confuse a file browser: control characters. */
bool isControlCharacter (juce::juce_wchar c) noexcept
{
    constexpr juce::juce_wchar kFirstPrintable = 0x20;
    constexpr juce::juce_wchar kDelete = 0x7f;
    return c < kFirstPrintable || c == kDelete;
}

std::unique_ptr<juce::XmlElement> parsePresetText (const juce::String& text)
{
    if (text.isEmpty() || stateXml::isUnsafeToParse (text))
        return nullptr;

    return juce::parseXML (text);
}

} // namespace

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& stateToUse,
                              std::function<void()> afterLoadCallback,
                              std::function<void()> beforeSaveCallback,
                              StateReplacer replaceStateCallback,
                              StateCopier copyStateCallback)
    : state (stateToUse),
      afterLoad (std::move (afterLoadCallback)),
      beforeSave (std::move (beforeSaveCallback)),
      replaceState (std::move (replaceStateCallback)),
      copyState (std::move (copyStateCallback))
{
}

juce::ValueTree PresetManager::copyLiveState() const
{
    // A host may replace the live tree on its own thread at any moment; the copy is taken under
    // the lock that replacement holds, so the root is never read while it is swapped.
    return copyState ? copyState() : state.copyState();
}

juce::File PresetManager::getPresetsFolder()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                            .getChildFile ("Zazazozuzov/Quillmoor/Presets");
    folder.createDirectory();
    return folder;
}

juce::File PresetManager::getFavouritesFile()
{
    return getPresetsFolder().getChildFile (kFavouritesFileName);
}

//==================================================================================================
juce::String PresetManager::legalPresetName (const juce::String& name)
{
    auto legal = juce::File::createLegalFileName (name.trim());

    juce::String printable;
    for (auto c : legal)
        if (! isControlCharacter (c))
            printable += c;

    // A leading dot hides the file, a trailing one is dropped by some file systems, and ".."
    // names the parent folder.
    legal = printable.trim();
    // Trimming inside the loop matters because removing a dot can expose a space with another dot
    // behind it: ". .Lead." becomes ".Lead.", then "Lead." and finally "Lead".
    while (legal.startsWithChar ('.') || legal.endsWithChar ('.'))
        legal = (legal.startsWithChar ('.') ? legal.substring (1) : legal.dropLastCharacters (1)).trim();

    // An overlong name is refused as empty, which getPresetFile turns into an empty File.
    if (legal.length() > kMaxNameLength)
        return {};

    return legal;
}

juce::File PresetManager::getPresetFile (const juce::String& name)
{
    const auto legal = legalPresetName (name);

    if (legal.isEmpty())
        return {};

    const auto folder = getPresetsFolder();
    const auto fileName = legal + kPresetExtension;
    const auto file = folder.getChildFile (fileName);

    // getChildFile resolves path syntax, so this confirms that the result lies directly in the
    // folder under exactly the expected name.
    if (file.getParentDirectory() != folder || file.getFileName() != fileName)
        return {};

    return file;
}

juce::String PresetManager::getStoredPresetName (const juce::String& name)
{
    const auto file = getPresetFile (name);
    return file == juce::File() ? juce::String() : file.getFileNameWithoutExtension();
}

//==================================================================================================
juce::StringArray PresetManager::getPresetNames() const
{
    juce::StringArray names;

    for (const auto& file : getPresetsFolder().findChildFiles (juce::File::findFiles, false,
                                                                juce::String ("*") + kPresetExtension))
    {
        // Only names that lead back to their own file are listed, so every listed name loads.
        const auto name = file.getFileNameWithoutExtension();

        // A file called "x..zembra", for instance, yields the name "x.", which is cleaned to "x"
        // and leads to another file, so it is left out.
        if (getPresetFile (name) == file)
            names.add (name);
    }

    // The comparison is case-sensitive, as the factory lookup in openPresetXml is. A user file
    // with a factory preset's exact name gives one entry, and loading it picks the file.
    for (const auto& preset : getFactoryPresets())
        names.addIfNotAlreadyThere (preset.name, false);

    names.sortNatural();

    const auto first = names.indexOf (kFirstPresetName);

    // An index of -1 means the name is absent and 0 means it is already on top; neither needs a
    // move.
    if (first > 0)
    {
        names.remove (first);
        names.insert (0, kFirstPresetName);
    }

    return names;
}

bool PresetManager::savePreset (const juce::String& name, const juce::String& category)
{
    const auto file = getPresetFile (name);

    if (file == juce::File())
        return false;

    if (beforeSave)
        beforeSave();

    auto tree = copyLiveState();

    for (const auto& id : getUiPropertyIds())
        tree.removeProperty (id, nullptr);

    tree.setProperty (presetCategoryId, category, nullptr);

    const auto xml = tree.createXml();

    if (xml == nullptr)
        return false;

    // writeTo goes through a temporary file, so a failed write leaves an older preset of this
    // name as it was.
    return xml->writeTo (file);
}

bool PresetManager::loadPreset (const juce::String& name)
{
    const auto xml = openPresetXml (name);

    // The type exactly (hasTagName ignores case), and no attribute twice.
    if (xml == nullptr || xml->getTagName() != stateType.toString() || stateXml::hasDuplicateAttributes (*xml))
        return false;

    stateXml::removeTextElements (*xml);
    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid())
        return false;

    // The editor's options belong to this installation, not to the preset.
    const auto current = copyLiveState();

    for (const auto& id : getUiPropertyIds())
    {
        const juce::Identifier property (id);

        if (current.hasProperty (property))
            tree.setProperty (property, current.getProperty (property), nullptr);
        else
            tree.removeProperty (property, nullptr);
    }

    if (replaceState)
        replaceState (tree);
    else
        state.replaceState (tree);

    if (afterLoad)
        afterLoad();

    return true;
}

std::unique_ptr<juce::XmlElement> PresetManager::openPresetXml (const juce::String& name) const
{
    const auto file = getPresetFile (name);

    // A user file hides a factory preset of the same name even when it is too large or malformed:
    // the result is then null, with no fallback.
    if (file != juce::File() && file.existsAsFile())
    {
        if (file.getSize() > kMaxPresetFileBytes)
            return nullptr;

        return parsePresetText (file.loadFileAsString());
    }

    for (const auto& preset : getFactoryPresets())
        if (preset.name == name)
            return parsePresetText (juce::String::fromUTF8 (preset.data, preset.size));

    return nullptr;
}

juce::String PresetManager::getPresetCategory (const juce::String& name) const
{
    // Only the root element's start tag is read: the browser asks for the category of every
    // preset each time it filters by one, and parsing each whole file took about 1.5 ms apiece.
    const auto readRoot = [] (const juce::String& text)
    { return stateXml::isUnsafeToParse (text) ? nullptr : juce::XmlDocument (text).getDocumentElement (true); };

    const auto file = getPresetFile (name);

    if (file != juce::File() && file.existsAsFile())
    {
        if (file.getSize() > kMaxPresetFileBytes)
            return {};

        // The start tag comes first, so the file's head is enough; a head that ends inside it does
        // not parse, and then the whole file is read.
        constexpr int kHeadBytes = 4096;
        juce::FileInputStream stream (file);
        if (! stream.openedOk())
            return {};

        juce::MemoryBlock head;
        stream.readIntoMemoryBlock (head, kHeadBytes);
        auto root = readRoot (stateXml::textOfFileBytes (head));
        if (root == nullptr && ! stream.isExhausted())
            root = readRoot (file.loadFileAsString());

        return root != nullptr && root->getTagName() == stateType.toString()
                   ? root->getStringAttribute (presetCategoryId)
                   : juce::String();
    }

    for (const auto& preset : getFactoryPresets())
        if (preset.name == name)
            if (const auto root = readRoot (juce::String::fromUTF8 (preset.data, preset.size)))
                return root->getStringAttribute (presetCategoryId);

    return {};
}

//==================================================================================================
juce::StringArray PresetManager::readFavourites()
{
    const auto file = getFavouritesFile();
    juce::StringArray lines;

    if (file.existsAsFile() && file.getSize() <= kMaxFavouritesFileBytes)
        lines.addLines (file.loadFileAsString());

    lines.removeEmptyStrings (true);
    return lines;
}

bool PresetManager::isFavourite (const juce::String& name) const
{
    // Reads the file afresh on each call, so changes made by another instance are seen. The match
    // is case-sensitive.
    return readFavourites().contains (name);
}

void PresetManager::setFavourite (const juce::String& name, bool favourite)
{
    auto lines = readFavourites();

    if (favourite)
    {
        // A blank name would be dropped on reading, and a line break would split the name in two.
        if (name.trim().isEmpty() || name.containsAnyOf ("\r\n"))
            return;

        lines.addIfNotAlreadyThere (name);
    }
    else
    {
        // Removes every line equal to the name, so duplicates in the file go too.
        lines.removeString (name);
    }

    // The lines are joined with "\n" and written with "\r\n" endings; addLines splits on either.
    getFavouritesFile().replaceWithText (lines.joinIntoString ("\n"), false, false, "\r\n");
}

//==================================================================================================
const std::vector<PresetManager::FactoryPreset>& PresetManager::getFactoryPresets()
{
    // Built once, on the first call. The entries hold the pointers that Resources::getNamed
    // returned, so that data has to stay valid as long as the list.
    static const std::vector<FactoryPreset> presets = buildFactoryPresets();
    return presets;
}

std::vector<PresetManager::FactoryPreset> PresetManager::buildFactoryPresets()
{
    std::vector<FactoryPreset> presets;

    for (const auto& resourceName : Resources::namesWithExtension (kPresetExtension))
    {
        const auto* original = Resources::getOriginalFilename (resourceName.toRawUTF8());

        if (original == nullptr)
            continue;

        const auto fileName = juce::String::fromUTF8 (original);
        int size = 0;
        const auto* data = Resources::getNamed (resourceName.toRawUTF8(), size);

        // The preset's name is the original file name without its extension: "Deep Dive.zembra"
        // becomes "Deep Dive". Entries without data are skipped.
        if (fileName.endsWith (kPresetExtension) && data != nullptr && size > 0)
            presets.push_back ({ fileName.upToLastOccurrenceOf (kPresetExtension, false, false), data, size });
    }

    return presets;
}

// savePreset and loadPreset both rely on this list, so a new editor option must be added here or
// presets will carry it. It holds nine fixed names plus "padKey0" to "padKey15".
const juce::StringArray& PresetManager::getUiPropertyIds()
{
    static const juce::StringArray ids = []
    {
        juce::StringArray names { "uiKeysEnabled", "uiDarkMode", "uiGreenAccent", "uiLiteMode", "uiLiteSpectrum",
                                  "uiMotionEnabled", "uiWidth", "uiLiteWidth", "uiSkin" };

        for (int pad = 0; pad < kNumPadKeys; ++pad)
            names.add ("padKey" + juce::String (pad));

        return names;
    }();

    return ids;
}
