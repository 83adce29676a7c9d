#pragma once

// What the preset benchmarks share: a presets folder holding 500 user presets beside the 27
// factory presets, and the timing of one message-thread step against its target.
//
// Thread: everything here runs on the benchmark's own thread, which is the message thread.

#include "engine/QuillmoorProcessor.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>

namespace presetBench
{
constexpr int kUserPresets = 500;
/** The most one step over the whole list may take, ms. */
constexpr double kListTargetMs = 20.0;

/** Fills the presets folder with kUserPresets user presets (copies of one saved state, in the
    categories given in turn; one name in eight has "Bloom" in it), once per process. The folder
    is the benchmark's private one, removed when the process ends. */
inline void writeUserPresets (QuillmoorProcessor& processor, const juce::StringArray& categories)
{
    static bool written = false;
    static const std::array<const char*, 8> nameWords { "Bloom",  "Drift", "Edge", "Glass",
                                                        "Hollow", "Pulse", "Rust", "Tide" };

    if (written || categories.isEmpty())
        return;

    if (! processor.presetManager.savePreset ("Bench Template", categories[0]))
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

/** Times step once per iteration and reports its mean under meanCounter (ms), beside the target
    ("target_ms") and whether the mean met it ("met": 1 or 0). */
template <typename Step>
void timeAgainstTarget (benchmark::State& state, const char* meanCounter, double targetMs, Step&& step)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration total {};

    for (auto _ : state)
    {
        const auto start = Clock::now();
        step();
        total += Clock::now() - start;
    }

    const auto meanMs = state.iterations() > 0
                            ? std::chrono::duration<double, std::milli> (total).count() / (double) state.iterations()
                            : 0.0;
    state.counters[meanCounter] = meanMs;
    state.counters["target_ms"] = targetMs;
    state.counters["met"] = meanMs <= targetMs ? 1.0 : 0.0;
}
} // namespace presetBench
