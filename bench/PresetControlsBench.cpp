// What building the preset row's list costs on the message thread: refreshPresetControls, as the
// editor runs it when it opens, after a save and after the browser loaded a preset, over the 27
// factory presets and 500 user presets. The case reports the mean time of one refresh
// ("refresh_ms") beside the figure it must stay within ("target_ms"), whether it met it ("met":
// 1 or 0) and the items the preset box holds ("items").
//
// The editor is built on a processor and sized by hand; nothing here goes on the desktop.

#include "PresetBenchSupport.h"
#include "editor/QuillmoorEditor.h"

namespace
{
constexpr int kDesignWidth = 1396, kDesignHeight = 756;

void refreshPresetList (benchmark::State& state)
{
    QuillmoorProcessor processor;
    auto categories = PresetSaveDialog::getCategories();
    categories.remove (0); // "(No category)"
    presetBench::writeUserPresets (processor, categories);

    QuillmoorEditor editor (processor);
    editor.setSize (kDesignWidth, kDesignHeight);
    editor.stopTimer();

    // A shown favourite, so the star's lookup reads a favourites file too.
    const juce::String shown ("User Bloom 1");
    processor.presetManager.setFavourite (shown, true);

    presetBench::timeAgainstTarget (state, "refresh_ms", presetBench::kListTargetMs,
                                    [&editor, &shown] { editor.refreshPresetControls (shown); });

    state.counters["items"] = editor.presetBox.getNumItems();
    state.SetLabel ("27 factory + 500 user presets");
}
} // namespace

BENCHMARK (refreshPresetList)->Name ("PresetControls/refreshPresetControls")->Unit (benchmark::kMillisecond);
