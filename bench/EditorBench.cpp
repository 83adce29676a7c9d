// What the editor costs on the message thread: a full repaint of the window in the software
// renderer, in each of its looks, and one tick of its 20 Hz timer, idle and while gestures play.
// Every case reports the figure it must stay within beside its own ("target_ms"), whether its
// mean met it ("met": 1 or 0) and, for the ticks, the area each tick asks to repaint.
//
// The editor is built on a processor and sized by hand; nothing here goes on the desktop.

#include "editor/QuillmoorEditor.h"
#include "editor/views/ModulePanel.h"
#include "look/EmbeddedTypefaces.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr int kDesignWidth = 1396, kDesignHeight = 756;
constexpr double kRepaintTargetMs = 8.0;
constexpr double kIdleTickTargetMs = 0.2;
constexpr double kPlayingTickTargetMs = 2.0;
/** The two pads a playing gesture moves between, one tick each. */
constexpr int kFirstPlayingPad = 0, kSecondPlayingPad = 5;
/** The generate intensity EXTREME: gestures far apart. */
constexpr int kExtremeIntensity = 2;

using Clock = std::chrono::steady_clock;

/** Adds the time of each timed step and reports the mean beside the target. */
class TargetTimer
{
public:
    explicit TargetTimer (double targetMs)
        : target (targetMs)
    {
    }

    template <typename Step>
    void time (Step&& step)
    {
        const auto start = Clock::now();
        step();
        total += Clock::now() - start;
        ++steps;
    }

    void report (benchmark::State& state) const
    {
        const auto meanMs =
            steps > 0 ? std::chrono::duration<double, std::milli> (total).count() / (double) steps : 0.0;
        state.counters["target_ms"] = target;
        state.counters["met"] = meanMs <= target ? 1.0 : 0.0;
    }

private:
    double target;
    Clock::duration total {};
    long steps = 0;
};

/** Records what the components below its owner ask to repaint. A component's repaint travels up
    through its parents, clipped to each, and reaches the cached image of the first one that has
    one before any window would; without a window nothing else sees it. Installed on a plain
    parent of the editor, it therefore sees every area the editor and its children invalidate,
    in the parent's coordinates, exactly as a window's peer would receive them. */
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    explicit RepaintRecorder (juce::Component& owner)
        : component (owner)
    {
    }

    void paint (juce::Graphics&) override {}

    bool invalidateAll() override
    {
        areas.add (component.getLocalBounds());
        return false;
    }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area.getIntersection (component.getLocalBounds()));
        return false;
    }

    void releaseResources() override {}

    /** The area asked for since the last clear, overlaps counted once, in px. */
    double coveredPixels() const
    {
        double pixels = 0.0;

        for (const auto& area : areas)
            pixels += (double) area.getWidth() * (double) area.getHeight();

        return pixels;
    }

    void clear() { areas.clear(); }

private:
    juce::Component& component;
    juce::RectangleList<int> areas;
};

/** A processor, its editor at the design size and a parent that records the editor's repaints.
    The dark look is chosen in the state before the editor exists, as a reopened session would. */
struct EditorRig
{
    explicit EditorRig (bool dark = false)
    {
        if (dark)
            processor.setStateProperty ("uiDarkMode", true);

        editor = std::make_unique<QuillmoorEditor> (processor);
        editor->setSize (kDesignWidth, kDesignHeight);
        editor->stopTimer();

        parent.setSize (kDesignWidth, kDesignHeight);
        parent.addAndMakeVisible (*editor);
        parent.setVisible (true);
        parent.setCachedComponentImage (new RepaintRecorder (parent));
    }

    ~EditorRig()
    {
        parent.setCachedComponentImage (nullptr);
        parent.removeChildComponent (editor.get());
        editor = nullptr;
    }

    RepaintRecorder& recorder() { return *static_cast<RepaintRecorder*> (parent.getCachedComponentImage()); }

    QuillmoorProcessor processor;
    juce::Component parent;
    std::unique_ptr<QuillmoorEditor> editor;
};

void repaintWholeEditor (benchmark::State& state, EditorRig& rig)
{
    TargetTimer timer (kRepaintTargetMs);
    auto& editor = *rig.editor;

    for (auto _ : state)
    {
        timer.time (
            [&editor]
            {
                auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
                benchmark::DoNotOptimize (image);
            });
    }

    timer.report (state);
    state.SetLabel ("1396 x 756, software renderer");
}

void repaintLight (benchmark::State& state)
{
    EditorRig rig;
    repaintWholeEditor (state, rig);
}
BENCHMARK (repaintLight)->Name ("QuillmoorEditor/repaint/light")->Unit (benchmark::kMillisecond);

void repaintDark (benchmark::State& state)
{
    EditorRig rig (true);

    if (! rig.editor->isDarkModeOn())
        state.SkipWithError ("the editor did not open in dark mode");

    repaintWholeEditor (state, rig);
}
BENCHMARK (repaintDark)->Name ("QuillmoorEditor/repaint/dark")->Unit (benchmark::kMillisecond);

void repaintFluoFull (benchmark::State& state)
{
    EditorRig rig;
    rig.editor->selectBuiltInSkin ("fluo-full");

    if (rig.editor->currentSkinId.isEmpty())
        state.SkipWithError ("the skin \"fluo-full\" was not applied");

    repaintWholeEditor (state, rig);
}
BENCHMARK (repaintFluoFull)->Name ("QuillmoorEditor/repaint/fluo-full")->Unit (benchmark::kMillisecond);

/** The module panel alone at its tallest (the MOTION bay hidden), drawn whole, one page after
    another, with the product look as the editor installs it. */
void repaintModulePanel (benchmark::State& state)
{
    constexpr double kPanelTargetMs = 1.0;
    constexpr int kPanelWidth = 422, kPanelHeight = 546;

    Alt3dLookAndFeel look (factoryPalette());
    EmbeddedTypefaces::installDefaultLook (&look);

    {
        QuillmoorProcessor processor;
        ModulePanel panel (processor);
        panel.setSize (kPanelWidth, kPanelHeight);
        panel.stopTimer();

        TargetTimer timer (kPanelTargetMs);
        const int numPages = (int) ModulePanel::pageTable().size();
        int page = 0;

        for (auto _ : state)
        {
            // A page switch redraws the two selector buttons it relights; that first paint is
            // the switch's, not the repaint's.
            state.PauseTiming();
            panel.showPage (page);
            page = (page + 1) % numPages;
            benchmark::DoNotOptimize (panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f));
            state.ResumeTiming();

            timer.time (
                [&panel]
                {
                    auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
                    benchmark::DoNotOptimize (image);
                });
        }

        timer.report (state);
        state.SetLabel ("422 x 546, every page in turn");
    }

    EmbeddedTypefaces::installDefaultLook (nullptr);
}
BENCHMARK (repaintModulePanel)->Name ("ModulePanel/repaint")->Unit (benchmark::kMillisecond);

/** Times ticks of the editor's timer after prepare has set the engine's published state for the
    tick, and reports the mean area a tick asks to repaint ("repainted_px"). */
template <typename Prepare>
void timeTicks (benchmark::State& state, EditorRig& rig, double targetMs, Prepare&& prepare)
{
    TargetTimer timer (targetMs);
    auto& editor = *rig.editor;
    auto& recorder = rig.recorder();
    double pixels = 0.0;
    long ticks = 0;

    // The first tick shows the bank for the first time and repaints the whole grid.
    prepare();
    editor.timerCallback();

    for (auto _ : state)
    {
        state.PauseTiming();
        prepare();
        recorder.clear();
        state.ResumeTiming();

        timer.time ([&editor] { editor.timerCallback(); });

        pixels += recorder.coveredPixels();
        ++ticks;
    }

    timer.report (state);
    state.counters["repainted_px"] = ticks > 0 ? pixels / (double) ticks : 0.0;
}

void tickIdle (benchmark::State& state)
{
    EditorRig rig;
    auto& engine = rig.processor.gestureEngine;

    timeTicks (state, rig, kIdleTickTargetMs,
               [&engine]
               {
                   engine.publishedActiveGesture.store (-1);
                   engine.anyVoiceSounding.store (false);
               });

    state.SetLabel ("nothing playing");
}
BENCHMARK (tickIdle)->Name ("QuillmoorEditor/timerTick/idle")->Unit (benchmark::kMillisecond);

/** A new gesture plays each tick and the selection follows it. With a generated bank the two
    gestures differ, so the follow also moves the knobs bound to the gesture's values. */
void tickPlaying (benchmark::State& state, bool generatedBank)
{
    EditorRig rig;
    auto& engine = rig.processor.gestureEngine;
    int pad = kFirstPlayingPad;

    if (generatedBank)
        rig.processor.gestureBank.generateActiveBank (kExtremeIntensity);

    timeTicks (state, rig, kPlayingTickTargetMs,
               [&engine, &pad]
               {
                   pad = pad == kFirstPlayingPad ? kSecondPlayingPad : kFirstPlayingPad;
                   engine.publishedActiveGesture.store (pad);
                   engine.anyVoiceSounding.store (true);
               });

    if (rig.processor.gestureBank.selectedGesture.load() != pad)
        state.SkipWithError ("the selection did not follow the playing gesture");

    state.SetLabel (generatedBank ? "the selection follows, generated bank" : "the selection follows, fresh bank");
}
BENCHMARK_CAPTURE (tickPlaying, freshBank, false)
    ->Name ("QuillmoorEditor/timerTick/playing")
    ->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (tickPlaying, generatedBank, true)
    ->Name ("QuillmoorEditor/timerTick/playing/generatedBank")
    ->Unit (benchmark::kMillisecond);
} // namespace
