#pragma once

#include <array>
#include <cmath>
#include <cstddef>

/** A sine and its cosine turned on by rotation instead of computed per sample: kLanes
    interleaved rotations, lane k starting k steps on and each moving kLanes steps at a time, so
    that no sample waits for the one before. The lanes are seeded from an exact phase (restart)
    as often as the owner wants, which keeps the rotation's rounding from building up. The owner
    keeps the phase. Audio thread; allocates nothing. */
class LaneOscillator
{
public:
    static constexpr std::size_t kLanes = 4;

    /** The step per sample, radians; the rotations are worked out again only when it changes. */
    void setIncrement (double increment) noexcept
    {
        if (increment == rotationIncrement)
            return;

        rotationIncrement = increment;
        stepSin = std::sin (increment);
        stepCos = std::cos (increment);
        laneSin = std::sin ((double) kLanes * increment);
        laneCos = std::cos ((double) kLanes * increment);
    }

    /** Seeds the lanes at phase: lane k at phase + k steps. */
    void restart (double phase) noexcept
    {
        sines[0] = std::sin (phase);
        cosines[0] = std::cos (phase);

        for (std::size_t k = 1; k < kLanes; ++k)
        {
            sines[k] = sines[k - 1] * stepCos + cosines[k - 1] * stepSin;
            cosines[k] = cosines[k - 1] * stepCos - sines[k - 1] * stepSin;
        }
    }

    /** Writes the sine and cosine of the next count samples and moves the lanes on. Whole lane
        groups are written: the buffers must hold count rounded up to kLanes, and only a last call
        before a restart may end part way through a group. */
    template <typename Sample>
    void fill (Sample* sineOut, Sample* cosineOut, int count) noexcept
    {
        for (int i = 0; i < count; i += (int) kLanes)
        {
            for (std::size_t k = 0; k < kLanes; ++k)
            {
                sineOut[(std::size_t) i + k] = (Sample) sines[k];
                cosineOut[(std::size_t) i + k] = (Sample) cosines[k];
                const auto nextSin = sines[k] * laneCos + cosines[k] * laneSin;
                cosines[k] = cosines[k] * laneCos - sines[k] * laneSin;
                sines[k] = nextSin;
            }
        }
    }

private:
    double rotationIncrement = -1.0; ///< none yet
    double stepSin = 0.0, stepCos = 1.0, laneSin = 0.0, laneCos = 1.0;
    std::array<double, kLanes> sines {}, cosines {};
};
