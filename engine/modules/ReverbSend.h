#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The reverb send of a voice: runs the voice's send signal through a reverb and adds the wet
    signal, scaled by the send level, to the output. Audio thread, apart from prepare. */
class ReverbSend
{
public:
    /** Sets the reverb's sample rate (the only allocation) and resets it. */
    void prepare (double sampleRate);

    /** Silences the reverb. */
    void clear() noexcept { reverb.reset(); }

    /** Reverberates send[c][startSample ..] in the scratch buffers (at least numSamples long) and
        adds the result into out[c][startSample ..]. */
    void process (const float* const* send, float* const* out, int numChannels, int startSample, int numSamples,
                  float* scratchLeft, float* scratchRight) noexcept;

    juce::Reverb reverb;
    /** 0..1. */
    float sendLevel = 0.3f;
};
