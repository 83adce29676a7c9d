/*
 * Wraps an Ableton Link session for tempo and beat exchange. The message-thread side captures the
 * app session state, edits it and commits it back, while the audio side only reads its own
 * capture, looking ahead by one block as set through prepare.
 */
#include "engine/LinkSync.h"

#include <ableton/Link.hpp>

#include <chrono>
#include <cmath>

LinkSync::LinkSync()
    : link (std::make_unique<ableton::Link> (kInitialTempo))
{
    link->enableStartStopSync (false);
}

LinkSync::~LinkSync()
{
    link->enable (false);
}

void LinkSync::prepare (double newSampleRate, int newBlockSize) noexcept
{
    // Rejecting non-positive rates keeps the latency division valid, since the default is positive
    // too.
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    if (newBlockSize > 0)
        blockSize = newBlockSize;
}

void LinkSync::setEnabled (bool shouldBeEnabled)
{
    // The exchange returns the previous value, so repeated calls with the same state never reach
    // Link.
    if (enabled.exchange (shouldBeEnabled) != shouldBeEnabled)
        link->enable (shouldBeEnabled);
}

void LinkSync::setTempo (double newBpm)
{
    // Link clamps every tempo to its range except NaN, which it would pass on to every peer.
    if (std::isnan (newBpm))
        return;

    auto state = link->captureAppSessionState();
    // This edits a captured copy; the session changes only on the commit below.
    state.setTempo (newBpm, link->clock().micros());
    link->commitAppSessionState (state);
}

long long LinkSync::getOutputLatencyMicros() const noexcept
{
    // The cast drops the fraction: 512 samples at 44100 Hz give 11609 microseconds.
    return (long long) (blockSize * 1000000.0 / sampleRate);
}

LinkTimeline LinkSync::getTimelineAtOutput() const noexcept
{
    const auto now = link->clock().micros();
    const auto state = link->captureAudioSessionState();
    const auto outputTime = now + std::chrono::microseconds (getOutputLatencyMicros());
    return { state.tempo(), state.beatAtTime (outputTime, kQuantum) };
}

double LinkSync::getSessionTempo() const
{
    return link->captureAppSessionState().tempo();
}

std::size_t LinkSync::getNumPeers() const
{
    return link->numPeers();
}
