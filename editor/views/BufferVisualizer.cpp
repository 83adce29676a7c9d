/*
 * Redraws the recent input on a timer, working out each frame afresh from the history and the
 * engine's progress. paint lays down the background, then asks planColumns which samples belong to
 * each pixel column and draws their extremes as vertical lines. The playhead goes on last, over
 * the waveform.
 */
#include "editor/views/BufferVisualizer.h"

#include "editor/views/DisplayBay.h"

#include <algorithm>

// For example, a length of 576000 with plenty written gives a window of 115200; over 480 columns
// that is 240 samples per column and a stride of 30, so 8 reads each.
BufferVisualizer::ColumnPlan BufferVisualizer::planColumns (int length, juce::uint64 total, int columns) noexcept
{
    ColumnPlan plan;
    // Limiting the window to total keeps the unsigned subtraction for start from wrapping round.
    plan.window = std::min ((juce::uint64) std::max (length, 0) / (juce::uint64) kWindowDivisor, total);
    plan.start = total - plan.window;
    plan.samplesPerColumn = std::max<juce::uint64> (1, plan.window / (juce::uint64) std::max (columns, 1));
    // The stride must be at least 1, or the sampling loop in paint would not advance.
    plan.stride = std::max<juce::uint64> (1, plan.samplesPerColumn / (juce::uint64) kReadsPerColumn);
    return plan;
}

BufferVisualizer::BufferVisualizer (QuillmoorProcessor& p)
    : processor (p)
{
    setInterceptsMouseClicks (false, false);
    startTimerHz (kRefreshHz);
}

BufferVisualizer::~BufferVisualizer() = default;

void BufferVisualizer::setDarkMode (bool shouldBeDark)
{
    if (darkMode == shouldBeDark)
        return;

    darkMode = shouldBeDark;
    repaint();
}

void BufferVisualizer::timerCallback()
{
    repaint();
}

void BufferVisualizer::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    DisplayBay::drawBackground (g, *this, b, darkMode);

    const int columns = getWidth();

    if (columns <= 0)
        return;

    // Read once per frame, so the waveform's opacity and the playhead agree even if the gesture
    // ends during painting.
    const auto progress = DisplayBay::soundingProgress (processor.gestureEngine);
    const auto accent = themeColours().accent;
    const auto mid = b.getY() + b.getHeight() / 2.0f;
    const auto scale = b.getHeight() * kPeakHeightFraction;
    bool drewWaveform = false;

    processor.inputHistory.readOnMessageThread (
        [&] (const InputHistory& history)
        {
            const auto total = history.getTotalWritten();

            if (total == 0)
                return;

            drewWaveform = true;
            g.setColour (progress.has_value() ? accent : accent.withAlpha (kIdleAlpha));
            const auto plan = planColumns (history.getLength(), total, columns);

            for (int i = 0; i < columns; ++i)
            {
                // Starting at 0 makes every line include the centre: silence is a 1 px stroke.
                float lo = 0.0f, hi = 0.0f;
                const auto first = plan.start + (juce::uint64) i * plan.samplesPerColumn;
                const auto end = first + plan.samplesPerColumn;

                for (auto p = first; p < end; p += plan.stride)
                {
                    // Only channel 0 is read, so the other channels do not show.
                    const auto v = history.readSample (0, p);
                    lo = std::min (lo, v);
                    hi = std::max (hi, v);
                }

                // Samples beyond full scale are held at the scale limit. At height 100 the centre
                // is 50 and the scale 48, so hi 0.5 and lo -0.25 draw from 26 to 63.
                const auto top = mid - juce::jlimit (0.0f, scale, hi * scale);
                const auto bottom = mid + juce::jlimit (0.0f, scale, -lo * scale) + 1.0f;
                g.drawVerticalLine (i, top, bottom);
            }
        });

    if (drewWaveform && progress.has_value())
        DisplayBay::drawPlayhead (g, b.getX() + b.getWidth() * *progress, b.getY(), b.getHeight());
}
