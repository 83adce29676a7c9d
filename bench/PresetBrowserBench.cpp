// What filtering the preset browser costs on the message thread: one refreshList, as every
// keystroke in its search box runs it, over the 27 factory presets and 500 user presets. The
// cases report the mean time of one refresh ("refresh_ms") beside the figure it must stay within
// ("target_ms"), whether it met it ("met": 1 or 0) and the rows it left ("rows").
//
// The user presets are written once into the benchmark's private presets folder and removed when
// the process ends with that folder.

#include "PresetBenchSupport.h"
#include "editor/views/PresetBrowserView.h"

namespace
{
constexpr int kBrowserWidth = 600, kBrowserHeight = 480;

void refreshWithSearch (benchmark::State& state, const char* search, const char* category = nullptr)
{
    QuillmoorProcessor processor;
    presetBench::writeUserPresets (processor, PresetBrowserView::getCategoryNames());

    PresetBrowserView browser (processor);
    browser.setSize (kBrowserWidth, kBrowserHeight);

    if (auto* searchBox = dynamic_cast<juce::TextEditor*> (browser.findChildWithID ("searchBox")))
        searchBox->setText (search, false);

    if (category != nullptr)
        if (auto* categoryBox = dynamic_cast<juce::ComboBox*> (browser.findChildWithID ("categoryBox")))
            categoryBox->setSelectedId (PresetBrowserView::kFirstCategoryId +
                                            PresetBrowserView::getCategoryNames().indexOf (category),
                                        juce::dontSendNotification);

    presetBench::timeAgainstTarget (state, "refresh_ms", presetBench::kListTargetMs,
                                    [&browser]
                                    {
                                        browser.refreshList();
                                        benchmark::DoNotOptimize (browser.getNumRows());
                                    });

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
// A category filter reads the category of every preset the search text leaves.
void refreshCategory (benchmark::State& state)
{
    refreshWithSearch (state, "", "Drum Fills");
}
} // namespace

BENCHMARK (refreshFew)->Name ("PresetBrowser/search/bloom")->Unit (benchmark::kMillisecond);
BENCHMARK (refreshMany)->Name ("PresetBrowser/search/e")->Unit (benchmark::kMillisecond);
BENCHMARK (refreshCategory)->Name ("PresetBrowser/category/Drum Fills")->Unit (benchmark::kMillisecond);
