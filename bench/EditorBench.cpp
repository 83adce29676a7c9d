// What the editor costs on the message thread: a full repaint of the window in the software
// renderer, in each of its looks, with the views it shows by default and with every view (the
// MOTION bay open, a full input history in the visualiser, a gesture sounding); one tick of its
// 20 Hz timer, idle and while gestures play; and its views on their own: the module panel, the
// motion panel and the buffer visualiser drawn whole, and one refresh of the visualiser's 30 Hz
// timer with the repaint it asks for. Every case reports the figure it must stay within beside
// its own ("target_ms"), whether its mean met it ("met": 1 or 0) and, for the ticks, the area each
// tick asks to repaint.
//
// The editor and the views are built on a processor and sized by hand; nothing here goes on the
// desktop.

#include "editor/QuillmoorEditor.h"
#include "editor/views/BufferVisualizer.h"
#include "editor/views/ModulePanel.h"
#include "editor/views/MotionPanel.h"
#include "engine/Motion.h"
#include "look/EmbeddedTypefaces.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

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

    /** The smallest rectangle holding every area asked for since the last clear. */
    juce::Rectangle<int> bounds() const { return areas.getBounds(); }

    void clear() { areas.clear(); }

private:
    juce::Component& component;
    juce::RectangleList<int> areas;
};

/** The host's rate and block size for the cases that fill the input history. */
constexpr double kSampleRate = 48000.0;
constexpr int kHostBlockSize = 480;
/** Seconds pushed into the history: more than it holds, so it is full and has wrapped. */
constexpr int kHistoryFillSeconds = 13;

/** Prepares the processor as a host would and fills its input history with noise, a host block at
    a time, until it is full. */
void fillInputHistory (QuillmoorProcessor& processor)
{
    processor.prepareToPlay (kSampleRate, kHostBlockSize);

    juce::Random random (7);
    std::vector<float> block ((size_t) kHostBlockSize);
    const float* channels[] = { block.data() };
    const int blocks = kHistoryFillSeconds * (int) kSampleRate / kHostBlockSize;

    for (int b = 0; b < blocks; ++b)
    {
        for (auto& sample : block)
            sample = 2.0f * random.nextFloat() - 1.0f;

        processor.inputHistory.push (channels, 1, kHostBlockSize);
    }
}

/** Publishes a sounding gesture at progress (0..1) as the engine would, so the displays draw
    their playheads and the waveform at full strength. */
void publishSoundingGesture (QuillmoorProcessor& processor, float progress)
{
    auto& engine = processor.gestureEngine;
    engine.currentVoice.store (0);
    engine.voices[0].progress.store (progress);
    engine.anyVoiceSounding.store (true);
}

/** The motion settings the preview draws with the most work: a target whose module is off (the
    hint shows under the curve) and the Random shape. */
void chooseHeaviestMotion (QuillmoorProcessor& processor)
{
    const auto set = [&processor] (const char* id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };

    set ("motion.target", (float) motion::targetFilterCutoff);
    set ("filter.on", 0.0f);
    set ("motion.shape", 5.0f);     // Random
    set ("motion.direction", 2.0f); // Up-Down
}

/** What the editor shows besides its default views. */
enum class Views
{
    byDefault,
    /** The MOTION bay open, a full input history and a gesture sounding. */
    every
};

/** A processor, its editor at the design size and a parent that records the editor's repaints.
    The dark look and the MOTION bay are chosen in the state before the editor exists, as a
    reopened session would. */
struct EditorRig
{
    explicit EditorRig (bool dark = false, Views views = Views::byDefault)
    {
        if (dark)
            processor.setStateProperty ("uiDarkMode", true);

        if (views == Views::every)
        {
            processor.setStateProperty ("uiMotionEnabled", true);
            fillInputHistory (processor);
            chooseHeaviestMotion (processor);
            publishSoundingGesture (processor, 0.4f);
        }

        editor = std::make_unique<QuillmoorEditor> (processor);
        editor->setSize (kDesignWidth, kDesignHeight);
        editor->stopTimer();
        editor->visualiser.stopTimer();
        editor->motionPanel.getPreview().stopTimer();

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

/** Times whole paints of a component, each into a new image as a window's repaint would. */
void timeWholePaints (benchmark::State& state, juce::Component& component, double targetMs)
{
    TargetTimer timer (targetMs);

    for (auto _ : state)
    {
        timer.time (
            [&component]
            {
                auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
                benchmark::DoNotOptimize (image);
            });
    }

    timer.report (state);
}

void repaintWholeEditor (benchmark::State& state, EditorRig& rig)
{
    timeWholePaints (state, *rig.editor, kRepaintTargetMs);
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

/** The whole editor with every view on it: the MOTION bay open beside the shorter module panel,
    a full 12 s history in the visualiser and a gesture sounding, in each look. */
void repaintEveryView (benchmark::State& state, bool dark, const char* skin)
{
    EditorRig rig (dark, Views::every);

    if (skin != nullptr)
        rig.editor->selectBuiltInSkin (skin);

    if (! rig.editor->motionPanel.isVisible() || ! rig.editor->visualiser.isVisible() ||
        rig.editor->modulePanel.getHeight() >= 546)
        state.SkipWithError ("the editor does not show every view");

    if (dark != rig.editor->isDarkModeOn() || (skin != nullptr && rig.editor->currentSkinId.isEmpty()))
        state.SkipWithError ("the editor did not open in the look asked for");

    repaintWholeEditor (state, rig);
    state.SetLabel ("1396 x 756, software renderer, every view");
}
BENCHMARK_CAPTURE (repaintEveryView, light, false, nullptr)
    ->Name ("QuillmoorEditor/repaint/everyView/light")
    ->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (repaintEveryView, dark, true, nullptr)
    ->Name ("QuillmoorEditor/repaint/everyView/dark")
    ->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (repaintEveryView, fluoFull, false, "fluo-full")
    ->Name ("QuillmoorEditor/repaint/everyView/fluo-full")
    ->Unit (benchmark::kMillisecond);

/** The product look as the editor installs it, for a view drawn on its own. Declared before the
    view, so that the view goes first. */
struct ProductLook
{
    ProductLook() { EmbeddedTypefaces::installDefaultLook (&look); }
    ~ProductLook() { EmbeddedTypefaces::installDefaultLook (nullptr); }

    Alt3dLookAndFeel look { factoryPalette() };
};

/** The module panel alone at its tallest (the MOTION bay hidden), drawn whole, one page after
    another, with the product look as the editor installs it. */
void repaintModulePanel (benchmark::State& state)
{
    constexpr double kPanelTargetMs = 1.0;
    constexpr int kPanelWidth = 422, kPanelHeight = 546;

    ProductLook look;
    QuillmoorProcessor processor;
    ModulePanel panel (processor);
    panel.setSize (kPanelWidth, kPanelHeight);
    panel.stopTimer();

    TargetTimer timer (kPanelTargetMs);
    const int numPages = (int) ModulePanel::pageTable().size();
    int page = 0;

    for (auto _ : state)
    {
        // A page switch redraws the two selector buttons it relights; that first paint is the
        // switch's, not the repaint's.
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
BENCHMARK (repaintModulePanel)->Name ("ModulePanel/repaint")->Unit (benchmark::kMillisecond);

/** One view on a processor whose history is full and whose gesture sounds, sized as the editor
    places it, with its refresh timer stopped so that only the case paints it. */
template <typename View>
struct ViewRig
{
    ViewRig (int width, int height)
    {
        fillInputHistory (processor);
        chooseHeaviestMotion (processor);
        publishSoundingGesture (processor, 0.4f);
        view.setSize (width, height);
    }

    QuillmoorProcessor processor;
    View view { processor };
};

constexpr double kViewPaintTargetMs = 1.0;

/** The MOTION bay at its size in the editor: its controls and the curve preview, drawn whole. */
void repaintMotionPanel (benchmark::State& state)
{
    ProductLook look;
    ViewRig<MotionPanel> rig (422, 206);
    rig.view.getPreview().stopTimer();
    timeWholePaints (state, rig.view, kViewPaintTargetMs);
    state.SetLabel ("422 x 206, Random curve with its hint and a playhead");
}
BENCHMARK (repaintMotionPanel)->Name ("MotionPanel/repaint")->Unit (benchmark::kMillisecond);

constexpr int kVisualiserWidth = 498, kVisualiserHeight = 90;

/** What a frame of the visualiser reads ("samples_read": the columns it draws times the reads of
    each column, by its plan) beside what the history holds ("history_samples"). */
void reportReads (benchmark::State& state, QuillmoorProcessor& processor)
{
    const auto& history = processor.inputHistory;
    const auto plan = BufferVisualizer::planColumns (history.getLength(), history.getTotalWritten(), kVisualiserWidth);
    const auto readsPerColumn = (plan.samplesPerColumn + plan.stride - 1) / plan.stride;
    state.counters["samples_read"] = (double) kVisualiserWidth * (double) readsPerColumn;
    state.counters["history_samples"] = (double) history.getLength();
}

/** The visualiser drawn whole over a full 12 s history while a gesture sounds. */
void repaintVisualiser (benchmark::State& state)
{
    ProductLook look;
    ViewRig<BufferVisualizer> rig (kVisualiserWidth, kVisualiserHeight);
    rig.view.stopTimer();
    timeWholePaints (state, rig.view, kViewPaintTargetMs);
    reportReads (state, rig.processor);
    state.SetLabel ("498 x 90, full 12 s history, a gesture sounding");
}
BENCHMARK (repaintVisualiser)->Name ("BufferVisualizer/repaint")->Unit (benchmark::kMillisecond);

/** One refresh of the visualiser as its 30 Hz timer gives it: between two refreshes a thirtieth
    of a second of new input reaches the history and the gesture moves on; the refresh is the
    timer callback and the painting of the area it asks to repaint, as a window would paint it. */
void refreshVisualiser (benchmark::State& state)
{
    constexpr double kRefreshTargetMs = 0.3;
    constexpr int kSamplesPerRefresh = (int) kSampleRate / BufferVisualizer::kRefreshHz;

    ProductLook look;
    ViewRig<BufferVisualizer> rig (kVisualiserWidth, kVisualiserHeight);
    auto& view = rig.view;
    view.stopTimer();

    // The visualiser's repaints reach the recorder on its parent, as they would reach a window.
    juce::Component parent;
    parent.setSize (kVisualiserWidth, kVisualiserHeight);
    parent.addAndMakeVisible (view);
    parent.setVisible (true);
    auto* recorder = new RepaintRecorder (parent);
    parent.setCachedComponentImage (recorder);

    juce::Random random (11);
    std::vector<float> block ((size_t) kSamplesPerRefresh);
    const float* channels[] = { block.data() };
    float progress = 0.0f;
    double pixels = 0.0;
    long refreshes = 0;
    TargetTimer timer (kRefreshTargetMs);

    for (auto _ : state)
    {
        state.PauseTiming();
        for (auto& sample : block)
            sample = 2.0f * random.nextFloat() - 1.0f;

        rig.processor.inputHistory.push (channels, 1, kSamplesPerRefresh);
        progress = progress >= 1.0f ? 0.0f : progress + 1.0f / (float) BufferVisualizer::kRefreshHz;
        publishSoundingGesture (rig.processor, progress);
        recorder->clear();
        state.ResumeTiming();

        timer.time (
            [&view, recorder]
            {
                view.timerCallback();
                auto image = view.createComponentSnapshot (recorder->bounds(), true, 1.0f);
                benchmark::DoNotOptimize (image);
            });

        pixels += recorder->coveredPixels();
        ++refreshes;
    }

    timer.report (state);
    state.counters["repainted_px"] = refreshes > 0 ? pixels / (double) refreshes : 0.0;
    reportReads (state, rig.processor);
    state.SetLabel ("498 x 90, full 12 s history, 1600 new samples a refresh");

    parent.setCachedComponentImage (nullptr);
    parent.removeChildComponent (&view);
}
BENCHMARK (refreshVisualiser)->Name ("BufferVisualizer/refresh")->Unit (benchmark::kMillisecond);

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
