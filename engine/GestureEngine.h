#pragma once

#include "engine/EngineVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

class GestureBank;
class InputHistory;
struct TransportState;

/** Single-producer (message thread), single-consumer (audio thread) queue of pad events: 64
    entries, at most 63 waiting; a write that finds it full is dropped. */
class GuiTriggerRing
{
public:
    static constexpr int kSize = 64;

    struct Entry
    {
        int gesture = 0;
        bool pressed = false;
    };

    /** Message thread. Returns false when the ring was full and the event was dropped. */
    bool push (int gesture, bool pressed) noexcept;

    /** Audio thread. Returns false when empty. */
    bool pop (Entry& entry) noexcept;

private:
    std::array<Entry, kSize> entries {};
    std::atomic<int> writeIndex { 0 };
    std::atomic<int> readIndex { 0 };
};

/** The per-block values the processor hands the engine. */
struct EngineBlockContext
{
    int triggerMode = 0;            ///< 0 "MIDI", 1 "Auto"
    const int* padNotes = nullptr;  ///< 16 MIDI notes, one per pad, or null
    int gestureLength = 7;          ///< 0..7, 7 "Hold"
    int quantize = 0;               ///< 0..6, 0 "Off"
    int triggerEdge = 0;            ///< +1 the trigger turned on, -1 off, 0 no change
    bool latch = false;
    bool repeatDiv = true;
};

/** Decides, sample-accurately, when gestures start and stop, and renders them with two
    crossfading voices: pad events from the trigger ring, the trigger parameter's edge and MIDI
    notes become start and stop actions, quantised to the beat grid while the transport plays,
    and the block is rendered in sub-blocks between the actions.

    Threads: process and reset on the audio thread, prepare on the host's preparing thread;
    pushGuiTrigger and requestStop on the message thread; the published values are read anywhere. */
class GestureEngine
{
public:
    static constexpr int kMaxEvents = 32;
    static constexpr int kMaxActions = 34;
    /** Stop request values: no request, and stop everything (a gesture index stops that one). */
    static constexpr int kNoStopRequest = -2;
    static constexpr int kStopEverything = -1;
    static constexpr int kHoldLengthIndex = 7;

    /** Prepares and resets both voices for this rate, block size and channel count and makes the
        engine idle. The trigger ring and a waiting stop request are kept. Preparing thread. */
    void prepare (double sampleRate, int blockSize, int numChannels, InputHistory& history);

    /** Idle engine with silent voices, as after prepare; the ring and the stop request are kept.
        Audio thread. */
    void reset() noexcept;

    /** Queues a pad press or release (pad clamped to 0..15) for the next block; dropped when 63
        events are already waiting. Message thread only. */
    void pushGuiTrigger (int gesture, bool pressed) noexcept;

    /** Asks the next block to stop (or cancel) gesture g, or everything with -1; a newer request
        replaces one not yet carried out. Message thread. */
    void requestStop (int gesture) noexcept { stopRequest.store (gesture); }

    /** Renders one block: takes the stop request, the ring's events, the trigger edge and MIDI
        notes, turns them into starts and stops at their samples and lets both voices render the
        sub-blocks between them into output (which holds the block's input on entry). input is the
        dry copy of the block. Audio thread; no allocation, no lock. */
    void process (float* const* output, const float* const* input, int numChannels, int numSamples,
                  const juce::MidiBuffer& midi, TransportState& transport, GestureBank& bank,
                  const EngineBlockContext& context) noexcept;

    /** Length of gesture length choice index (clamped to 0..7) in beats; -1 for "Hold". */
    static double gestureLengthBeats (int index, const TransportState& transport) noexcept;

    /** Quantise grid of choice index (clamped to 0..6) in beats; 0 for "Off". */
    static double quantizeGridBeats (int index, const TransportState& transport) noexcept;

    std::array<EngineVoice, 2> voices;
    std::atomic<int> currentVoice { 0 };
    std::atomic<int> publishedActiveGesture { -1 };
    std::atomic<bool> anyVoiceSounding { false };
    std::atomic<int> publishedPendingGesture { -1 };
    std::atomic<int> stopRequest { kNoStopRequest };

    int getActiveGesture() const noexcept { return activeGesture; }
    int getPendingGesture() const noexcept { return pendingGesture; }
    juce::int64 getStopCountdown() const noexcept { return stopCountdown; }

    /** What the latest process call carried out, for tests and diagnostics: starts and stops of a
        gesture and the sample offset within that block of the last of each (-1 when none). */
    struct BlockLog
    {
        int starts = 0;
        int lastStartOffset = -1;
        int stops = 0;
        int lastStopOffset = -1;
    };

    /** Audio thread (or the thread that drives process in a test). */
    const BlockLog& getLastBlockLog() const noexcept { return blockLog; }

private:
    struct Event;  // a press or release at a sample of the block
    struct Action; // a start or stop at a sample of the block

    void startGesture (int gesture, TransportState& transport, GestureBank& bank, const EngineBlockContext& context) noexcept;
    void takeStopRequest() noexcept;
    void refreshCurrentVoice (const TransportState& transport, const GestureBank& bank,
                              const EngineBlockContext& context) noexcept;
    int collectEvents (Event* events, const juce::MidiBuffer& midi, int numSamples, const GestureBank& bank,
                       const EngineBlockContext& context) noexcept;
    int makeActions (const Event* events, int numEvents, Action* actions, int numSamples,
                     const TransportState& transport, const GestureBank& bank, const EngineBlockContext& context) noexcept;
    void renderBetweenActions (const Action* actions, int numActions, float* const* output, const float* const* input,
                               int numChannels, int numSamples, TransportState& transport, GestureBank& bank,
                               const EngineBlockContext& context) noexcept;
    void carryOut (const Action& action, int position, TransportState& transport, GestureBank& bank,
                   const EngineBlockContext& context) noexcept;
    void stopEverything (int offset) noexcept;
    void makeIdle() noexcept;

    int activeGesture = -1;
    juce::int64 stopCountdown = -1;
    int pendingGesture = -1;
    GuiTriggerRing triggerRing;

    // Auto retrigger: the grid line it started last and when, on the engine's own sample clock,
    // so that a line seen again within the grid tolerance in the next block is not started twice.
    bool autoLineValid = false;
    double lastAutoLine = 0.0;
    juce::int64 lastAutoStartClock = 0;
    juce::int64 sampleClock = 0;

    BlockLog blockLog;
};
