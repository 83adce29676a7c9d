#pragma once

#include "editor/MenuPresenter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <ostream>
#include <vector>

/** Menus as the editor hands them to its presenter, read without showing anything. */
namespace MenuTestSupport
{
/** One entry of a menu as a user would see it. */
struct Entry
{
    enum Kind
    {
        item,
        header,
        separator
    };

    Kind kind = item;
    int id = 0;
    juce::String text;
    juce::String shortcut;
    bool enabled = true;

    bool operator== (const Entry& other) const
    {
        return kind == other.kind && id == other.id && text == other.text && shortcut == other.shortcut &&
               enabled == other.enabled;
    }
};

inline std::ostream& operator<< (std::ostream& out, const Entry& entry)
{
    static const char* const kinds[] = { "item", "header", "separator" };
    return out << kinds[entry.kind] << " " << entry.id << " \"" << entry.text << "\" [" << entry.shortcut << "]"
               << (entry.enabled ? "" : " disabled");
}

inline Entry item (int id, const char* text, const char* shortcut = "", bool enabled = true)
{
    return { Entry::item, id, text, shortcut, enabled };
}

inline Entry header (const char* text)
{
    return { Entry::header, 0, text, {}, true };
}

inline Entry separator()
{
    return { Entry::separator, 0, {}, {}, true };
}

/** The top-level entries of a menu, in order. */
inline std::vector<Entry> entriesOf (const juce::PopupMenu& menu)
{
    std::vector<Entry> entries;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& source = it.getItem();
        Entry entry;
        entry.kind = source.isSeparator ? Entry::separator : source.isSectionHeader ? Entry::header : Entry::item;
        entry.id = entry.kind == Entry::item ? source.itemID : 0;
        entry.text = source.text;
        entry.shortcut = source.shortcutKeyDescription;
        // Headers and separators are never chosen; only an item's enabling means anything.
        entry.enabled = entry.kind != Entry::item || source.isEnabled;
        entries.push_back (entry);
    }

    return entries;
}

/** Keeps every menu shown, with its callback, for the test to read and answer later. */
struct RecordingPresenter : MenuPresenter
{
    void show (const juce::PopupMenu& menu, const juce::PopupMenu::Options&,
               std::function<void (int)> onResult) override
    {
        menus.push_back (menu);
        results.push_back (std::move (onResult));
    }

    std::vector<Entry> lastEntries() const { return menus.empty() ? std::vector<Entry>() : entriesOf (menus.back()); }

    /** Answers the last menu shown with item id. */
    void choose (int id) const { results.back() (id); }

    std::vector<juce::PopupMenu> menus;
    std::vector<std::function<void (int)>> results;
};
} // namespace MenuTestSupport
