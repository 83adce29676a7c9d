#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

/** Presets, favourites and the per-user folder they live in (shared with the MIDI mapping file).

    A user preset is the file "<name>.zembra" in the presets folder: the XML of the state tree
    without the editor's own options, with a "presetCategory" on its root. The factory presets are
    compiled into the resource table; a user preset of the same name takes their place. Favourites
    are names in "favorites.txt", one per line, CR LF between lines.

    A preset name is turned into a file name by trimming it, removing the characters file names
    may not hold (and control characters) and dropping leading and trailing dots; a name with
    nothing left, one longer than kMaxNameLength characters, or one whose file would not sit
    directly in the presets folder, is refused, so no name can reach another folder or, by being
    cut short, another preset's file. Everything here runs on the message thread and reads and writes files directly.
*/
class PresetManager
{
public:
    /** A preset compiled into the resource table; data points into the table, which is constant. */
    struct FactoryPreset
    {
        juce::String name;
        const char* data = nullptr;
        int size = 0;
    };

    /** Replaces the whole state tree by a loaded preset; a preset load always goes through it. */
    using StateReplacer = std::function<void (const juce::ValueTree&)>;

    /** Hands out a deep copy of the whole live state tree, taken under the lock its replacement
        holds; every read of the live tree here goes through it. */
    using StateCopier = std::function<juce::ValueTree()>;

    /** The type of the state tree's root; a preset with any other root is refused. */
    static inline const juce::Identifier stateType { "ZembraState" };

    /** Longest preset name accepted, in characters, after trimming. */
    static constexpr int kMaxNameLength = 64;
    /** Largest preset file read, in bytes; the largest factory preset is a small fraction of it. */
    static constexpr juce::int64 kMaxPresetFileBytes = 4 * 1024 * 1024;
    /** Largest favourites file read, in bytes. */
    static constexpr juce::int64 kMaxFavouritesFileBytes = 1024 * 1024;

    /** Works on `state`. afterLoad runs after a preset has replaced the state, beforeSave before a
        preset is copied from it; either may be empty. replaceState does the replacement itself;
        when empty, the framework's replaceState is called directly. copyState reads the live
        tree; when empty, the framework's copyState does. */
    PresetManager (juce::AudioProcessorValueTreeState& state,
                   std::function<void()> afterLoad,
                   std::function<void()> beforeSave,
                   StateReplacer replaceState = {},
                   StateCopier copyState = {});

    /** The per-user presets folder, "Zazazozuzov/Quillmoor/Presets" in the application-data
        folder; created when missing. Message thread or construction. */
    static juce::File getPresetsFolder();

    /** The favourites file in the presets folder (folder created when missing). */
    static juce::File getFavouritesFile();

    /** User and factory preset names in display order: natural order, ignoring case, with
        "Brenlow Destructor" first; a user preset named like a factory one is listed once. */
    juce::StringArray getPresetNames() const;

    /** Writes the current state (pending gesture edit included, editor options left out) as the
        user preset `name` with `category` (empty for none), replacing a preset of that name.
        False when the name is refused or the file cannot be written; nothing is written then. */
    bool savePreset (const juce::String& name, const juce::String& category);

    /** Replaces the state by the preset `name` (the user file, else the factory preset), keeping
        the current editor options and the active bank. False, with nothing changed and afterLoad
        not called, when there is no such preset or it is no readable "ZembraState". */
    bool loadPreset (const juce::String& name);

    /** The category stored in the preset `name`; empty when none or unreadable. */
    juce::String getPresetCategory (const juce::String& name) const;

    /** True when `name` is in the favourites file (case-sensitive). */
    bool isFavourite (const juce::String& name) const;

    /** Adds `name` to, or removes it from, the favourites and rewrites the file. A blank name, or
        one that would break a line, is never added. */
    void setFavourite (const juce::String& name, bool favourite);

    /** The parsed XML of the preset `name`: the user file when one exists, else the factory
        preset's data; null when neither, when it is too large or too deeply nested, or when it
        does not parse. */
    std::unique_ptr<juce::XmlElement> openPresetXml (const juce::String& name) const;

    /** The user preset file for `name`, or an invalid juce::File when the name is refused. */
    static juce::File getPresetFile (const juce::String& name);

    /** The name savePreset stores `name` under, and getPresetNames lists it as: the file name the
        name becomes, without its extension ("Drums, fast" is stored as "Drums fast"); empty when
        the name is refused. */
    static juce::String getStoredPresetName (const juce::String& name);

    /** The factory presets in resource-table order; built on first use, shared by the process. */
    static const std::vector<FactoryPreset>& getFactoryPresets();

    /** The 25 root properties that are the editor's per-installation options; never taken from,
        nor written into, a preset. */
    static const juce::StringArray& getUiPropertyIds();

private:
    static std::vector<FactoryPreset> buildFactoryPresets();
    static juce::String legalPresetName (const juce::String& name);
    static juce::StringArray readFavourites();

    juce::AudioProcessorValueTreeState& state;
    std::function<void()> afterLoad;
    std::function<void()> beforeSave;
    StateReplacer replaceState;
    StateCopier copyState;

    /** A deep copy of the live state tree, through copyState when there is one. */
    juce::ValueTree copyLiveState() const;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
