#pragma once

#include <juce_graphics/juce_graphics.h>

/** The sizes the editor window may take in its two view modes. The normal view scales a design
    canvas of 1396 x 756 pixels, the lite view one of 536 x 1072 (with the spectrum) or 536 x 972
    (without); the window keeps the canvas's aspect ratio between fixed limits. Pure functions,
    any thread. */
namespace EditorSizeRules
{
inline constexpr int kNormalDesignWidth = 1396;
inline constexpr int kNormalDesignHeight = 756;
inline constexpr int kLiteDesignWidth = 536;
inline constexpr int kLiteDesignHeightWithSpectrum = 1072;
inline constexpr int kLiteDesignHeightWithoutSpectrum = 972;

/** The normal view's aspect ratio, width over height (1396 / 756). */
inline constexpr double kNormalAspectRatio = 1.8465608465608465;

inline constexpr int kNormalMinWidth = 1108;
inline constexpr int kNormalMinHeight = 600;
inline constexpr int kNormalMaxWidth = 1778;
inline constexpr int kNormalMaxHeight = 963;

inline constexpr int kLiteMinWidth = 350;
inline constexpr int kLiteMaxWidth = 700;
/** The lite view's smallest height; the fixed aspect ratio keeps the height proportional, so this
    is deliberately not 350 divided by the ratio. */
inline constexpr int kLiteMinHeight = 60;

/** Window sizes the editor opens at when no size is stored. */
inline constexpr int kDefaultNormalWidth = 1237;
inline constexpr int kDefaultLiteWidth = 412;

/** Smallest and largest window size of a view mode. */
struct ResizeLimits
{
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
};

/** The design canvas of a view mode, in design pixels. */
juce::Rectangle<int> designCanvas (bool lite, bool spectrum) noexcept;

/** The lite view's aspect ratio, width over height: 536 / 1072 with the spectrum, 536 / 972
    without. */
double liteAspectRatio (bool spectrum) noexcept;

/** The window size of the normal view for a stored width: the width clamped to 1108..1778, the
    height from the aspect ratio, rounded (1237 gives 1237 x 670). */
juce::Point<int> computeNormalEditorSize (int width) noexcept;

/** The window size of the lite view for a stored width: the width clamped to 350..700, the height
    from the lite aspect ratio, rounded (412 gives 412 x 824 with the spectrum, 412 x 747
    without). */
juce::Point<int> computeLiteEditorSize (int width, bool spectrum) noexcept;

/** The normal view's limits: 1108 x 600 to 1778 x 963. */
ResizeLimits normalResizeLimits() noexcept;

/** The lite view's limits: 350 x 60 to 700 x (700 over the aspect ratio, rounded: 1400 with the
    spectrum, 1269 without). */
ResizeLimits liteResizeLimits (bool spectrum) noexcept;

/** A stored width as the window can use it: a number that is not finite, or absent, gives
    fallback; any other is rounded and held inside the int range, so that the size rules can clamp
    it. Takes what a host's saved state may hold (an int, a double, a numeric string). */
int readStoredWidth (const juce::var& stored, int fallback) noexcept;
} // namespace EditorSizeRules
