/*
 * Turns a wanted or stored window width into a size the view mode allows. A stored value passes
 * through readStoredWidth to become an int, then a compute function clamps it and derives the
 * height from the aspect ratio. The limit functions describe the same ranges for resizing. No
 * state is kept, so calls may come in any order.
 */
#include "editor/EditorSizeRules.h"

#include <cmath>
#include <limits>

namespace EditorSizeRules
{
namespace
{
int roundedHeight (int width, double aspectRatio) noexcept
{
    return juce::roundToInt (static_cast<double> (width) / aspectRatio);
}
} // namespace

juce::Rectangle<int> designCanvas (bool lite, bool spectrum) noexcept
{
    if (! lite)
        return { kNormalDesignWidth, kNormalDesignHeight };

    return { kLiteDesignWidth, spectrum ? kLiteDesignHeightWithSpectrum : kLiteDesignHeightWithoutSpectrum };
}

double liteAspectRatio (bool spectrum) noexcept
{
    const auto height = spectrum ? kLiteDesignHeightWithSpectrum : kLiteDesignHeightWithoutSpectrum;
    return static_cast<double> (kLiteDesignWidth) / static_cast<double> (height);
}

juce::Point<int> computeNormalEditorSize (int width) noexcept
{
    // The limits as the aspect ratio gives them for the smallest and largest heights; both agree
    // with the fixed widths, which keeps every clamped width inside both.
    const auto minWidth =
        juce::jmax (kNormalMinWidth, static_cast<int> (std::ceil (kNormalMinHeight * kNormalAspectRatio)));
    // The minimum is rounded up and the maximum down so that neither crosses a height limit: 600 x
    // 1.84656 = 1107.9 gives 1108, and 963 x 1.84656 = 1778.2 gives 1778.
    const auto maxWidth =
        juce::jmin (kNormalMaxWidth, static_cast<int> (std::floor (kNormalMaxHeight * kNormalAspectRatio)));
    const auto w = juce::jlimit (minWidth, maxWidth, width);
    return { w, roundedHeight (w, kNormalAspectRatio) };
}

juce::Point<int> computeLiteEditorSize (int width, bool spectrum) noexcept
{
    const auto w = juce::jlimit (kLiteMinWidth, kLiteMaxWidth, width);
    return { w, roundedHeight (w, liteAspectRatio (spectrum)) };
}

ResizeLimits normalResizeLimits() noexcept
{
    return { kNormalMinWidth, kNormalMinHeight, kNormalMaxWidth, kNormalMaxHeight };
}

ResizeLimits liteResizeLimits (bool spectrum) noexcept
{
    return { kLiteMinWidth, kLiteMinHeight, kLiteMaxWidth, roundedHeight (kLiteMaxWidth, liteAspectRatio (spectrum)) };
}

int readStoredWidth (const juce::var& stored, int fallback) noexcept
{
    if (stored.isVoid() || stored.isUndefined())
        return fallback;

    // Text that is not a number converts to 0, which the compute functions then raise to their
    // minimum width.
    const auto value = static_cast<double> (stored);

    if (! std::isfinite (value))
        return fallback;

    constexpr auto lowest = static_cast<double> (std::numeric_limits<int>::min());
    constexpr auto highest = static_cast<double> (std::numeric_limits<int>::max());
    // The clamp comes before the cast because converting a double outside the int range is
    // undefined; 1e12 becomes the largest int.
    return static_cast<int> (std::round (juce::jlimit (lowest, highest, value)));
}
} // namespace EditorSizeRules
