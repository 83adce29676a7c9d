#pragma once

/** value limited to lo..hi, with a value that is not a number taken as lo. The modules run every
    setting through it, so a NaN that reached a setting can never index, loop or poison a filter.
    Any thread; allocates nothing. */
template <typename Number>
constexpr Number clampFinite (Number value, Number lo, Number hi) noexcept
{
    if (! (value >= lo))
        return lo;

    return value > hi ? hi : value;
}
