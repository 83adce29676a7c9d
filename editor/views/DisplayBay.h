#pragma once

#include "engine/GestureEngine.h"
#include "look/BrenlowLookAndFeel.h"
#include "look/ThemeColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <optional>

/** What the editor's two displays (the buffer visualiser and the motion curve preview) draw alike:
    their recessed background and the progress of the sounding gesture. Message thread. */
namespace DisplayBay
{
inline constexpr float kCornerPx = 4.0f;
/** Opacity of the playhead over the display. */
inline constexpr float kPlayheadAlpha = 0.8f;
/** Width of the playhead; it is centred on the progress. */
inline constexpr float kPlayheadWidthPx = 2.0f;

/** The display's background over area: a bay filled with graphite in light mode, or in the
    bay's own dark fill in dark mode. Without the product look (a bare component in a tool) the
    same colours are filled as a plain rounded rectangle. */
inline void drawBackground (juce::Graphics& g, const juce::Component& display, juce::Rectangle<float> area, bool dark)
{
    const auto fill = dark ? juce::Colours::transparentBlack : themeGraphite;

    if (const auto* look = dynamic_cast<const BrenlowLookAndFeel*> (&display.getLookAndFeel()))
    {
        look->drawBay (g, area, dark, kCornerPx, fill);
        return;
    }

    g.setColour (dark ? themeColours().chassisDark : fill);
    g.fillRoundedRectangle (area, kCornerPx);
}

/** The published progress (0..1) of the engine's current voice while a voice sounds; nothing
    while the engine is silent. Reads only the engine's published atomics. */
inline std::optional<float> soundingProgress (const GestureEngine& engine) noexcept
{
    if (! engine.anyVoiceSounding.load())
        return std::nullopt;

    const auto voice = std::clamp (engine.currentVoice.load(), 0, (int) engine.voices.size() - 1);
    return std::clamp (engine.voices[(size_t) voice].progress.load(), 0.0f, 1.0f);
}

/** A playhead over the height span at x (the progress's position), in mist. */
inline void drawPlayhead (juce::Graphics& g, float x, float top, float height)
{
    g.setColour (themeMist.withAlpha (kPlayheadAlpha));
    g.fillRect (juce::Rectangle<float> (x - kPlayheadWidthPx / 2.0f, top, kPlayheadWidthPx, std::max (height, 0.0f)));
}
} // namespace DisplayBay
