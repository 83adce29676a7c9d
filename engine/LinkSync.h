#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

namespace ableton { class Link; }

/** Tempo and beat read from the Link session for one audio block. */
struct LinkTimeline
{
    double tempo = 120.0; ///< BPM
    double beat = 0.0;    ///< beats, phase-aligned to a quantum of 4
};

/** The processor's connection to an Ableton Link session: the highest-precedence tempo source.
    Link's start/stop sync stays off, so its play state is never used. Constructing it starts
    Link's own threads, which run only library code; Link joins the network only while enabled,
    which the processor allows only in the standalone.

    Threads: constructor, setEnabled, setTempo and getNumPeers on the message thread; prepare on
    the host's preparing thread; isEnabled and getTimelineAtOutput on the audio thread (lock-free).
*/
class LinkSync
{
public:
    static constexpr double kInitialTempo = 120.0;
    static constexpr double kQuantum = 4.0;

    LinkSync();
    ~LinkSync();

    /** Stores each value if it is above 0. */
    void prepare (double newSampleRate, int newBlockSize) noexcept;

    /** Enables or disables the Link object, only when the value changes. */
    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const noexcept { return enabled.load (std::memory_order_relaxed); }

    /** Proposes a tempo to the session, keeping the current beat in place; Link limits it to
        20..999 BPM. A tempo that is not a number is ignored. */
    void setTempo (double newBpm);

    /** Tempo and beat at the time the block will be heard: one block after now. */
    LinkTimeline getTimelineAtOutput() const noexcept;

    /** Microseconds between now and the time getTimelineAtOutput reads. */
    long long getOutputLatencyMicros() const noexcept;

    /** The session's tempo as the application side sees it. */
    double getSessionTempo() const;

    /** Number of other Link peers in the session. */
    std::size_t getNumPeers() const;

private:
    std::unique_ptr<ableton::Link> link;
    std::atomic<bool> enabled { false };
    double sampleRate = 44100.0;
    int blockSize = 512;
};
