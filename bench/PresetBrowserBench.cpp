// What filtering the preset browser costs on the message thread: one refreshList, as every
// keystroke in its search box runs it, over the 27 factory presets and 500 user presets. The
// cases report the mean time of one refresh ("refresh_ms") beside the figure it must stay within
// ("target_ms"), whether it met it ("met": 1 or 0) and the rows it left ("rows").
//
// The user presets are written once into the benchmark's private presets folder and removed when
// the process ends with that folder.

#include "editor/views/PresetBrowserView.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>

namespace
{
constexpr int kUserPresets = 500;
constexpr double kRefreshTargetMs = 20.0;
constexpr int kBrowserWidth = 600, kBrowserHeight = 480;

/** The words user preset names are made of; one name in eight has "Bloom" in it. */
const std::array<const char*, 8> nameWords { "Bloom", "Drift", "Edge", "Glass", "Hollow", "Pulse", "Rust", "Tide" };

/** Fills the presets folder with kUserPresets user presets (copies of one saved state, in the
    nine categories in turn), once per process. */
void writeUserPresets (QuillmoorProcessor& processor)
{
    static bool written = false;
    if (written)
        return;

    const auto& categories = PresetBrowserView::getCategoryNames();
    auto& presets = processor.presetManager;

    if (! presets.savePreset ("Bench Template", categories[0]))
        return;

    const auto folder = PresetManager::getPresetsFolder();
    const auto templateFile = PresetManager::getPresetFile ("Bench Template");
    const auto templateText = templateFile.loadFileAsString();
    templateFile.deleteFile();

    for (int i = 0; i < kUserPresets; ++i)
    {
        const auto name =
            juce::String ("User ") + nameWords[(size_t) i % nameWords.size()] + " " + juce::String (i + 1);
        const auto category = categories[i % categories.size()];
        folder.getChildFile (name + ".zembra")
            .replaceWithText (templateText.replace ("presetCategory=\"" + categories[0] + "\"",
                                                    "presetCategory=\"" + category + "\""));
    }

    written = true;
}

void refreshWithSearch (benchmark::State& state, const char* search)
{
    QuillmoorProcessor processor;
    writeUserPresets (processor);

    PresetBrowserView browser (processor);
    browser.setSize (kBrowserWidth, kBrowserHeight);

    if (auto* searchBox = dynamic_cast<juce::TextEditor*> (browser.findChildWithID ("searchBox")))
        searchBox->setText (search, false);

    using Clock = std::chrono::steady_clock;
    Clock::duration total {};

    for (auto _ : state)
    {
        const auto start = Clock::now();
        browser.refreshList();
        total += Clock::now() - start;
        benchmark::DoNotOptimize (browser.getNumRows());
    }

    const auto meanMs = std::chrono::duration<double, std::milli> (total).count() / (double) state.iterations();
    state.counters["refresh_ms"] = meanMs;
    state.counters["target_ms"] = kRefreshTargetMs;
    state.counters["met"] = meanMs <= kRefreshTargetMs ? 1.0 : 0.0;
    state.counters["rows"] = browser.getNumRows();
}

void refreshFew (benchmark::State& state)
{
    refreshWithSearch (state, "bloom");
}
void refreshMany (benchmark::State& state)
{
    refreshWithSearch (state, "e");
}
} // namespace

BENCHMARK (refreshFew)->Name ("PresetBrowser/search/bloom")->Unit (benchmark::kMillisecond);
BENCHMARK (refreshMany)->Name ("PresetBrowser/search/e")->Unit (benchmark::kMillisecond);
