/*
 * Turns a voice's send signal into reverberation and mixes it into an output. The settings and
 * rate come from prepare, which has to run first; process then works on copies in the caller's
 * scratch memory, and the output keeps what it already held. The tail lives in the reverb member
 * and carries over from one call to the next.
 */
#include "engine/modules/ReverbSend.h"

#include <algorithm>

namespace
{
constexpr float kFullyWet = 1.0f;
constexpr float kNoDry = 0.0f;
constexpr float kFullWidth = 1.0f;
constexpr float kNoFreeze = 0.0f;
/** The reverb needs a positive rate; a voice never prepared for one gets the default. */
constexpr double kFallbackSampleRate = 48000.0;
} // namespace

juce::Reverb::Parameters ReverbSend::sendParameters (float roomSize, float damping) noexcept
{
    juce::Reverb::Parameters parameters;
    parameters.roomSize = roomSize;
    parameters.damping = damping;
    parameters.wetLevel = kFullyWet;
    parameters.dryLevel = kNoDry;
    parameters.width = kFullWidth;
    parameters.freezeMode = kNoFreeze;
    return parameters;
}

void ReverbSend::prepare (double sampleRate)
{
    reverb.setParameters (sendParameters (kDefaultRoomSize, kDefaultDamping));
    reverb.setSampleRate (sampleRate > 0.0 ? sampleRate : kFallbackSampleRate);
    reverb.reset();
}

void ReverbSend::process (const float* const* send, float* const* out, int numChannels, int startSample, int numSamples,
                          float* scratchLeft, float* scratchRight) noexcept
{
    if (numSamples <= 0 || numChannels <= 0 || send == nullptr || out == nullptr || scratchLeft == nullptr)
        return;

    // Not a number counts as silence, like any level below 0.
    const auto level = sendLevel >= 0.0f ? std::min (sendLevel, 1.0f) : 0.0f;

    // A missing right scratch buffer is no error: even a stereo call then falls back to channel 0,
    // and out[1] gets nothing.
    if (numChannels == 1 || scratchRight == nullptr)
    {
        // Scratch is filled from index 0: with startSample 64 and numSamples 32, send[0][64..95]
        // lands in scratchLeft[0..31].
        std::copy (send[0] + startSample, send[0] + startSample + numSamples, scratchLeft);
        reverb.processMono (scratchLeft, numSamples);
        // The level scales the reverb's output, not its input, so a change also reaches the tail
        // already ringing.
        juce::FloatVectorOperations::addWithMultiply (out[0] + startSample, scratchLeft, level, numSamples);
        return;
    }

    std::copy (send[0] + startSample, send[0] + startSample + numSamples, scratchLeft);
    std::copy (send[1] + startSample, send[1] + startSample + numSamples, scratchRight);
    reverb.processStereo (scratchLeft, scratchRight, numSamples);
    juce::FloatVectorOperations::addWithMultiply (out[0] + startSample, scratchLeft, level, numSamples);
    juce::FloatVectorOperations::addWithMultiply (out[1] + startSample, scratchRight, level, numSamples);
}
