// What the looks cost on the message thread: building a look (sprites loaded and tinted, four
// typefaces made), re-tinting for a skin change, and painting the controls the editor shows most.
// Painting must stay far below a frame (16 ms at 60 Hz) for a full editor of such controls.

#include "look/Alt3dLookAndFeel.h"
#include "look/BuiltInSkins.h"
#include "look/SkinFile.h"
#include "look/StyleProperties.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int buttonWidth = 96, buttonHeight = 28;
constexpr int knobSide = 56;
constexpr int faderWidth = 160, faderHeight = 40;

// Falls back to five fixed colours when the skin list is empty, the first skin has no data or its
// JSON does not parse, so skinChange has a complete set to apply either way.
SkinColours firstBuiltInSkinColours()
{
    const auto& skins = builtInSkins();

    if (! skins.empty() && skins.front().data != nullptr)
        if (auto skin = parseSkinJson (juce::String::fromUTF8 (skins.front().data, skins.front().size)))
            return skin->colours;

    return { juce::Colour (0xff35e0a0), juce::Colour (0xffd8dcd6), juce::Colour (0xff2c3030),
             juce::Colour (0xff9fc7b8), juce::Colour (0xff7d8f88) };
}

void lookConstruction (benchmark::State& state)
{
    for (auto _ : state)
    {
        // Built and destroyed within the loop, so each iteration also pays for factoryPalette()
        // and the destructor.
        Alt3dLookAndFeel look (factoryPalette());
        benchmark::DoNotOptimize (&look);
    }
}
BENCHMARK (lookConstruction)->Name ("Alt3dLookAndFeel/construct")->Unit (benchmark::kMillisecond);

void skinChange (benchmark::State& state)
{
    Alt3dLookAndFeel look (factoryPalette());
    const auto skin = firstBuiltInSkinColours();

    for (auto _ : state)
    {
        // One iteration is both calls, so the reported time is a pair. Removing the skin last
        // means the next iteration applies it afresh instead of re-applying the one already set.
        look.applySkinColours (&skin);
        look.applySkinColours (nullptr);
    }

    state.SetLabel ("apply a skin and remove it");
}
BENCHMARK (skinChange)->Name ("Alt3dLookAndFeel/applySkinColours")->Unit (benchmark::kMillisecond);

// The callers declare the look before the component, so it outlives it. The image is made once
// outside the timing, and each frame paints over the last.
template <typename ComponentType>
void paintInto (benchmark::State& state, ComponentType& component, juce::LookAndFeel& look, int width, int height)
{
    component.setLookAndFeel (&look);
    component.setSize (width, height);
    juce::Image image (juce::Image::ARGB, width, height, true);

    for (auto _ : state)
    {
        // A new context per frame starts with a fresh clip and state; making it is part of the
        // time.
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
        benchmark::ClobberMemory();
    }

    // Detaches the component from a look it does not own before either is destroyed.
    component.setLookAndFeel (nullptr);
}

void paintKeyButton (benchmark::State& state)
{
    Alt3dLookAndFeel look (factoryPalette());
    juce::TextButton button ("RANDOM");
    button.getProperties().set (StyleProperties::headerButton, true);
    paintInto (state, button, look, buttonWidth, buttonHeight);
}
BENCHMARK (paintKeyButton)->Name ("Alt3dLookAndFeel/paint/headerButton");

void paintKnob (benchmark::State& state)
{
    Alt3dLookAndFeel look (factoryPalette());
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.getProperties().set (StyleProperties::moduleKnob, true);
    // Set as a fraction so it holds for whatever range the slider has: with the framework's
    // default of 0 to 10 this is 3.
    knob.setValue (knob.getMinimum() + 0.3 * (knob.getMaximum() - knob.getMinimum()));
    paintInto (state, knob, look, knobSide, knobSide);
}
BENCHMARK (paintKnob)->Name ("Alt3dLookAndFeel/paint/moduleKnob");

void paintFader (benchmark::State& state)
{
    Alt3dLookAndFeel look (factoryPalette());
    juce::Slider fader (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    fader.setValue (fader.getMinimum() + 0.6 * (fader.getMaximum() - fader.getMinimum()));
    paintInto (state, fader, look, faderWidth, faderHeight);
}
BENCHMARK (paintFader)->Name ("Alt3dLookAndFeel/paint/fader");
} // namespace
