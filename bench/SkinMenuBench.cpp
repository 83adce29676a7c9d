// Opening the skin menu with 100 skin files in the skins folder: the "SKIN" button's click,
// from listing the folder to the menu handed to the presenter. The files are copies of the
// built-in "Fluo Full" (each with its 1400 x 900 JPEG), so a menu that read or decoded them would
// show. The case reports its target beside its own mean ("target_ms", "met": 1 or 0), and the
// time that reading the 100 files would take once ("readAllMs"), which the menu must not spend.
//
// The editor is built on a processor and sized by hand; the presenter keeps the menu without
// showing it, so nothing goes on the desktop.

#include "editor/QuillmoorEditor.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr int kSkinFiles = 100;
constexpr double kOpenMenuTargetMs = 20.0;
/** Factory look, three built-ins, the files, two separators and the two commands. */
constexpr int kExpectedItems = 1 + 3 + kSkinFiles + 2 + 2;

using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** Keeps the last menu it is given, unshown. */
struct KeptMenu : MenuPresenter
{
    void show (const juce::PopupMenu& menu, const juce::PopupMenu::Options&, std::function<void (int)>) override
    {
        last = menu;
    }

    int numItems() const
    {
        int items = 0;

        for (juce::PopupMenu::MenuItemIterator it (last); it.next();)
            ++items;

        return items;
    }

    juce::PopupMenu last;
};

/** A skins folder holding kSkinFiles copies of "Fluo Full", removed afterwards. */
struct FullSkinsFolder
{
    FullSkinsFolder()
    {
        folder.deleteRecursively();
        folder.createDirectory();

        for (const auto& entry : QuillmoorEditor::getBuiltInSkins())
            if (entry.id == "fluo-full" && entry.data != nullptr)
                for (int i = 0; i < kSkinFiles; ++i)
                    folder.getChildFile ("skin " + juce::String (i).paddedLeft ('0', 3) + ".quillskin")
                        .replaceWithData (entry.data, (size_t) entry.size);
    }

    ~FullSkinsFolder() { folder.deleteRecursively(); }

    /** Milliseconds to read and parse every file once, images included. */
    double readAllMilliseconds() const
    {
        const auto start = Clock::now();

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.quillskin"))
            benchmark::DoNotOptimize (readSkinFile (file));

        return millisecondsSince (start);
    }

    const juce::File folder = getSkinsFolder();
};

void openSkinMenu (benchmark::State& state)
{
    FullSkinsFolder skins;
    QuillmoorProcessor processor;
    KeptMenu presenter;
    auto editor = std::make_unique<QuillmoorEditor> (processor);
    editor->setSize (1396, 756);
    editor->stopTimer();
    editor->setMenuPresenter (presenter);

    double totalMs = 0.0;
    long opened = 0;

    for (auto _ : state)
    {
        const auto start = Clock::now();
        editor->showSkinMenu();
        totalMs += millisecondsSince (start);
        ++opened;
    }

    if (presenter.numItems() != kExpectedItems)
        state.SkipWithError ("the menu does not list the 100 skin files");

    const auto meanMs = opened > 0 ? totalMs / (double) opened : 0.0;
    state.counters["target_ms"] = kOpenMenuTargetMs;
    state.counters["met"] = meanMs <= kOpenMenuTargetMs ? 1.0 : 0.0;
    state.counters["readAllMs"] = skins.readAllMilliseconds();
    state.SetLabel ("100 skin files of 69 kB, each with a 1400 x 900 JPEG");
}
BENCHMARK (openSkinMenu)->Name ("QuillmoorEditor/skinMenu/open100Files")->Unit (benchmark::kMillisecond);
} // namespace
