#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The reverb send of a voice: runs the voice's send signal through the framework's reverb (set
    fully wet, no dry signal) and adds the wet signal, scaled by the send level, to an output. The
    reverb runs whatever the send level, so its state evolves even while nothing is added.

    Audio thread, apart from prepare (the preparing thread). */
class ReverbSend
{
public:
    /** Room size and damping by default (the framework's), 0..1. */
    static constexpr float kDefaultRoomSize = 0.5f;
    static constexpr float kDefaultDamping = 0.5f;

    /** The reverb's parameters for a send: room size and damping (0..1) with the wet signal
        only, full width, never frozen. */
    static juce::Reverb::Parameters sendParameters (float roomSize, float damping) noexcept;

    /** Sets the send's parameters (default room and damping), then the reverb's sample rate (the
        only allocation, which also snaps the reverb's smoothed gains, so no dry signal leaks in
        at the first gesture), and resets it. */
    void prepare (double sampleRate);

    /** Silences the reverb. */
    void clear() noexcept { reverb.reset(); }

    /** Copies send[c][startSample ..] into the scratch buffers (at least numSamples long),
        reverberates them there (mono for numChannels <= 1, else stereo on channels 0 and 1) and
        adds the result times the send level into out[c][startSample ..]. */
    void process (const float* const* send, float* const* out, int numChannels, int startSample, int numSamples,
                  float* scratchLeft, float* scratchRight) noexcept;

    juce::Reverb reverb;
    /** Level of the wet signal added to the output, 0..1. */
    float sendLevel = 0.3f;
};
