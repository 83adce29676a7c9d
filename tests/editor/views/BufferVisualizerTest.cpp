/*
 * Renders the waveform display off screen and compares single pixels with colours blended from the
 * theme. The fixture pairs a processor with a 400 x 100 visualiser; a drawing test sizes the
 * history with prepare, fills it with push and then takes a snapshot, in which waveformRows finds
 * the rows the waveform covers in one column. The planning arithmetic is tested without drawing.
 * The last two tests open the whole editor to check when the display is shown and how the window
 * height follows.
 */
#include "editor/views/BufferVisualizer.h"

#include "editor/EditorSizeRules.h"
#include "tests/editor/views/DisplayTestSupport.h"

#include <vector>

using namespace DisplayTestSupport;
using EditorTestSupport::snapshot;

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 480;
constexpr int kWidth = 400;
constexpr int kHeight = 100;
constexpr int kMidRow = kHeight / 2;
/** A row of the face far from the centre line and from the bay's shaded edges. */
constexpr int kQuietRow = 12;

class BufferVisualizerTest : public DisplayTest
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        visualiser = std::make_unique<BufferVisualizer> (*processor);
        visualiser->setSize (kWidth, kHeight);
    }

    void TearDown() override
    {
        visualiser.reset();
        DisplayTest::TearDown();
    }

    /** Sizes the history as the host's prepareToPlay does: 12 s at 48 kHz. */
    void prepare() { processor->prepareToPlay (kSampleRate, kBlockSize); }

    /** Pushes samples into the history as one mono block (it fills every history channel). */
    void push (const std::vector<float>& samples)
    {
        const float* channels[] = { samples.data() };
        processor->inputHistory.push (channels, 1, (int) samples.size());
    }

    /** n samples alternating between +level and -level. */
    static std::vector<float> squareWave (int n, float level)
    {
        std::vector<float> samples ((size_t) n);

        // Neighbouring samples have opposite signs, and so do samples an odd number apart, such as
        // the stride of 15 that planColumns gives for 48000 samples on 400 columns. Sparse reads
        // at that stride still meet both peaks.
        for (int i = 0; i < n; ++i)
            samples[(size_t) i] = (i % 2 == 0) ? level : -level;

        return samples;
    }

    /** A new processor and a visualiser on it, the old visualiser gone first. */
    void fresh()
    {
        // The visualiser was built on a reference to the processor, so it must not be alive when
        // that processor is replaced.
        visualiser.reset();
        processor = std::make_unique<QuillmoorProcessor>();
        visualiser = std::make_unique<BufferVisualizer> (*processor);
        visualiser->setSize (kWidth, kHeight);
    }

    /** The face of a visualiser with nothing to show: the bay alone. */
    static juce::Image background()
    {
        QuillmoorProcessor idle;
        BufferVisualizer empty (idle);
        empty.setSize (kWidth, kHeight);
        return snapshot (empty);
    }

    /** The rows of column x where the accent at this alpha lies over the bay. */
    static std::vector<int> waveformRows (const juce::Image& image, int x, float alpha = 0.45f)
    {
        // Rendered once and shared by later calls, which works because the pictures passed in have
        // the same size and are in light mode.
        static const auto bay = background();
        const auto paint = themeColours().accent.withAlpha (alpha);
        std::vector<int> rows;

        // Each row is compared with the accent blended over the bay's own pixel there, since the
        // bay is shaded towards its edges. Rows are collected in ascending order, so front is the
        // top and back the bottom.
        for (int y = 0; y < image.getHeight(); ++y)
            if (near (image.getPixelAt (x, y), blended (bay.getPixelAt (x, y), paint), 6))
                rows.push_back (y);

        return rows;
    }

    static juce::Colour idleWaveform() { return blended (themeGraphite, themeColours().accent.withAlpha (0.45f)); }

    std::unique_ptr<BufferVisualizer> visualiser;
};
} // namespace

//==================================================================================================
TEST (BufferVisualizerPlan, ColumnsCoverTheLastFifthOfTheHistoryWithAboutEightReadsEach)
{
    struct Case
    {
        int length;
        juce::uint64 total;
        int columns;
        juce::uint64 window, samplesPerColumn, stride;
        const char* what;
    };

    // The window is the smaller of the samples written and a fifth of the history: 576000 / 5 =
    // 115200. Over 400 columns that is 288 samples each, and an eighth of it, 36, is the stride.
    // Divisions round down, so 105840 / 498 gives 212 and 212 / 8 gives 26. Both results are held
    // at 1 or more, even with no columns.
    const Case cases[] = {
        { 576000, 48000, 400, 48000, 120, 15, "1 s written at 48 kHz" },
        { 576000, 576000, 400, 115200, 288, 36, "12 s written at 48 kHz" },
        { 576000, 5000000, 400, 115200, 288, 36, "far more than 12 s written" },
        { 529200, 2000000, 498, 105840, 212, 26, "44.1 kHz in the lite view's width" },
        { 576000, 100, 400, 100, 1, 1, "fewer samples than columns" },
        { 576000, 0, 400, 0, 1, 1, "nothing written" },
        { 0, 0, 0, 0, 1, 1, "no history and no width" },
    };

    for (const auto& c : cases)
    {
        const auto plan = BufferVisualizer::planColumns (c.length, c.total, c.columns);
        EXPECT_EQ (plan.window, c.window) << c.what;
        // The start counts from the first sample ever written, so it can exceed the history
        // length: 5000000 - 115200 = 4884800.
        EXPECT_EQ (plan.start, c.total - c.window) << c.what;
        EXPECT_EQ (plan.samplesPerColumn, c.samplesPerColumn) << c.what;
        EXPECT_EQ (plan.stride, c.stride) << c.what;
    }
}

//==================================================================================================
TEST_F (BufferVisualizerTest, OnlyTheBackgroundShowsUntilTheFirstBlock)
{
    struct Case
    {
        bool prepared;
        int silentSamples;
        bool centreStroke;
        const char* what;
    };

    // A silent block draws a line while an empty history draws none, so the third row separates
    // silence from no data.
    const Case cases[] = {
        { false, 0, false, "history never sized" },
        { true, 0, false, "sized, nothing written" },
        { true, kBlockSize, true, "one silent block" },
    };

    for (const auto& c : cases)
    {
        fresh();

        if (c.prepared)
            prepare();

        if (c.silentSamples > 0)
            push (std::vector<float> ((size_t) c.silentSamples, 0.0f));

        const auto image = snapshot (*visualiser);
        // The whole centre row is either plain bay or the 1 px stroke of silence.
        for (const int x : { 10, 200, 390 })
        {
            const auto centre = image.getPixelAt (x, kMidRow);
            EXPECT_EQ (near (centre, idleWaveform(), 6), c.centreStroke) << c.what << " at column " << x;
            EXPECT_EQ (near (centre, themeGraphite, 1), ! c.centreStroke) << c.what << " at column " << x;
        }

        EXPECT_TRUE (near (image.getPixelAt (200, kQuietRow), themeGraphite, 1)) << c.what;
    }
}

TEST_F (BufferVisualizerTest, FullScaleReachesFortyEightPercentOfTheHeightAndLouderIsClipped)
{
    struct Case
    {
        float level;
        int top, bottom; // first and last waveform rows
    };

    // mid 50, scale 48: a level l reaches rows 50 - 48 l to 50 + 48 l.
    const Case cases[] = { { 1.0f, 2, 98 }, { 4.0f, 2, 98 }, { 0.5f, 26, 74 }, { 0.0f, kMidRow, kMidRow } };

    for (const auto& c : cases)
    {
        fresh();
        prepare();
        push (squareWave ((int) kSampleRate, c.level));

        const auto image = snapshot (*visualiser);

        for (const int x : { 0, 133, 399 })
        {
            const auto rows = waveformRows (image, x);
            // Calling front or back on an empty vector is undefined, so the test stops here if no
            // row matched.
            ASSERT_FALSE (rows.empty()) << c.level;
            EXPECT_EQ (rows.front(), c.top) << "level " << c.level << " column " << x;
            EXPECT_EQ (rows.back(), c.bottom) << "level " << c.level << " column " << x;
            // Level 1 covers 98 - 2 + 1 = 97 rows; a smaller count would mean a gap in the line.
            EXPECT_EQ ((int) rows.size(), c.bottom - c.top + 1) << "one unbroken line";
        }
    }
}

TEST_F (BufferVisualizerTest, EachColumnShowsOnlyItsOwnSamples)
{
    prepare();

    // 1 s over 400 columns: 120 samples a column. A full-scale burst in exactly column 200's
    // samples, silence elsewhere.
    constexpr int kSamplesPerColumn = 120;
    constexpr int kColumn = 200;
    std::vector<float> samples ((size_t) kSampleRate, 0.0f);
    const auto burst = squareWave (kSamplesPerColumn, 1.0f);
    // All 48000 samples fit in the window, so column 200 starts at sample 200 * 120 = 24000 and
    // ends at 24119.
    std::copy (burst.begin(), burst.end(), samples.begin() + kColumn * kSamplesPerColumn);
    push (samples);

    const auto image = snapshot (*visualiser);

    EXPECT_EQ (waveformRows (image, kColumn).size(), 97u) << "rows 2 to 98";

    for (const int x : { kColumn - 1, kColumn + 1, 0, kWidth - 1 })
        EXPECT_EQ (waveformRows (image, x), (std::vector<int> { kMidRow })) << "column " << x;
}

TEST_F (BufferVisualizerTest, TheRightPartIsSilentWhileFewerSamplesThanColumnsAreWritten)
{
    prepare();
    push (squareWave (100, 1.0f)); // one sample per column for the first 100 columns

    const auto image = snapshot (*visualiser);

    // Column 50 holds one positive sample, so its line need only reach upwards from the centre:
    // rows 2 to 50 are 49 rows, above the limit of 40.
    EXPECT_GT (waveformRows (image, 50).size(), 40u);
    EXPECT_EQ (waveformRows (image, 300), (std::vector<int> { kMidRow }));
}

TEST_F (BufferVisualizerTest, TheWaveformDimsAndThePlayheadGoesWhenNoVoiceSounds)
{
    struct Case
    {
        bool sounding;
        juce::Colour waveform;
        bool playhead;
    };

    const auto accent = themeColours().accent;
    const auto playheadColour = blended (themeGraphite, themeMist.withAlpha (0.8f));
    const Case cases[] = { { false, idleWaveform(), false }, { true, accent, true } };

    prepare();
    // Silence keeps the waveform on the centre row, so the quiet row can show only the bay or the
    // playhead.
    push (std::vector<float> ((size_t) kSampleRate, 0.0f));

    for (const auto& c : cases)
    {
        // Voice 1 sounds at 0.25: the playhead covers x = 400 * 0.25 - 1 and the next column.
        publishSounding (*processor, c.sounding, 1, 0.25f);
        const auto image = snapshot (*visualiser);

        EXPECT_TRUE (near (image.getPixelAt (300, kMidRow), c.waveform, 4)) << "sounding " << c.sounding;

        for (const int x : { 99, 100 })
            EXPECT_EQ (near (image.getPixelAt (x, kQuietRow), playheadColour, 4), c.playhead)
                << "sounding " << c.sounding << " column " << x;

        // The playhead is two columns wide, 99 and 100, so the next one has to be plain bay again.
        EXPECT_TRUE (near (image.getPixelAt (101, kQuietRow), themeGraphite, 1));
        // For 0.75 the playhead would start at 400 * 0.75 - 1 = 299.
        EXPECT_TRUE (near (image.getPixelAt (299, kQuietRow), themeGraphite, 1))
            << "the other voice's progress (0.75) draws nothing";
    }
}

TEST_F (BufferVisualizerTest, DarkModeChangesOnlyTheBackground)
{
    prepare();
    push (squareWave ((int) kSampleRate, 0.5f));
    publishSounding (*processor, true, 0, 0.0f); // full accent; the playhead sits at column 0

    const auto light = snapshot (*visualiser);
    visualiser->setDarkMode (true);
    const auto dark = snapshot (*visualiser);

    // Level 0.5 reaches only rows 26 to 74, so the quiet row shows the background in both
    // pictures.
    EXPECT_TRUE (near (dark.getPixelAt (200, kQuietRow), themeColours().chassisDark, 1));
    EXPECT_FALSE (near (light.getPixelAt (200, kQuietRow), dark.getPixelAt (200, kQuietRow), 8));

    // Rows 30 to 70 lie inside the waveform, whose full accent hides the background, so both modes
    // must give equal pixels. x starts at 1 to leave out the playhead in column 0.
    for (int x = 1; x < kWidth; x += 7)
        for (int y = 30; y <= 70; y += 5)
            ASSERT_EQ (light.getPixelAt (x, y), dark.getPixelAt (x, y)) << x << ", " << y;
}

TEST_F (BufferVisualizerTest, ClicksPassThroughAndTheTimerRunsAtThirtyHertz)
{
    // Both start as true, so the checks pass only if the call wrote false.
    bool clicksSelf = true, clicksChildren = true;
    visualiser->getInterceptsMouseClicks (clicksSelf, clicksChildren);

    EXPECT_FALSE (clicksSelf);
    EXPECT_FALSE (clicksChildren);
    // This is an integer division, so the interval is 33 ms.
    EXPECT_EQ (visualiser->getTimerInterval(), 1000 / 30);
}

//==================================================================================================
// In the editor

TEST_F (BufferVisualizerTest, TheSpectrumSwitchHidesTheVisualiserAndResizesTheLiteView)
{
    store ("uiLiteMode", true);
    store ("uiLiteWidth", 412);
    auto& e = openEditor();
    auto& view = *EditorTestSupport::findAs<BufferVisualizer> (e, "visualiser");

    ASSERT_TRUE (view.isVisible());
    // The right edge, 19 + 498 = 517, lies beyond the stored window width of 412, so these bounds
    // are not in window pixels.
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (19, 346, 498, 90));
    EXPECT_EQ (e.getHeight(), 824);

    EditorTestSupport::click (e.spectrumToggle);
    EXPECT_FALSE (view.isVisible());
    EXPECT_EQ (e.getWidth(), 412);
    EXPECT_EQ (e.getHeight(), 747);
    EXPECT_EQ (stored ("uiLiteWidth"), juce::var (412));
    EXPECT_EQ (stored ("uiLiteHeight"), juce::var (747));

    EditorTestSupport::click (e.spectrumToggle);
    EXPECT_TRUE (view.isVisible());
    EXPECT_EQ (e.getHeight(), 824);

    // The normal view always shows it, in the ENGINE bay.
    EditorTestSupport::click (e.spectrumToggle);
    // The spectrum was switched off just before, so the view can only reappear because the lite
    // view is left.
    EditorTestSupport::click (e.liteToggle);
    EXPECT_TRUE (view.isVisible());
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (556, 438, 360, 192));
}

TEST_F (BufferVisualizerTest, TheLiteViewOpenedWithoutTheSpectrumHasNoVisualiser)
{
    store ("uiLiteMode", true);
    store ("uiLiteSpectrum", false);
    auto& e = openEditor();

    EXPECT_FALSE (EditorTestSupport::findAs<BufferVisualizer> (e, "visualiser")->isVisible());
    // This test stores no width; the size rule is asked for 412 without the spectrum, and y of its
    // result is the height.
    EXPECT_EQ (e.getHeight(), EditorSizeRules::computeLiteEditorSize (412, false).y);
}
