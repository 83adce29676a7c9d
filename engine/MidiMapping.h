#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/** A plain copy of the MIDI-learn bindings: what the mapping file holds. Any thread. */
struct MidiMappingValues
{
    static constexpr int kNumTargets = 12;
    static constexpr int kNumPadNotes = 16;

    /** Per pad: a MIDI note number 0..127, or -1. */
    using PadNotes = std::array<int, kNumPadNotes>;

    /** Per target: a controller number 0..127, 128 + a note number, or -1. */
    std::array<int, kNumTargets> targetMappings {};
    PadNotes padNotes {};

    /** No mappings, pad p on note 36 + p. */
    static MidiMappingValues defaults() noexcept;

    // The pad-note rules. Each keeps a note on one pad at most: a second pad on a note could never
    // be played. A pad that loses its note falls back to its default note, or to none when that
    // default is the lost note itself or another pad holds it.

    /** Pad `pad` (clamped) takes `note` (a learn); every other pad on that note falls back. */
    static void movePadNote (PadNotes& notes, int pad, int note) noexcept;

    /** Pad `pad` (clamped) goes back to its default note, or to none when another pad holds it. */
    static void resetPadNote (PadNotes& notes, int pad) noexcept;

    /** Where several pads share a note, the lowest keeps it and the others fall back (a file
        written by hand, or by a version that let two pads meet on one note). */
    static void keepEachNoteOnOnePad (PadNotes& notes) noexcept;

    bool operator== (const MidiMappingValues& other) const noexcept
    {
        return targetMappings == other.targetMappings && padNotes == other.padNotes;
    }

    bool operator!= (const MidiMappingValues& other) const noexcept { return ! operator== (other); }
};

/** MIDI-learn bindings of the processor: twelve targets (eight parameters and the four banks) and
    the sixteen pad notes. The editor arms learns and edits mappings through single atomic stores;
    the audio thread completes learns and plays the mappings (processBlockMidi); the pad notes are
    also what the gesture engine turns notes into pad presses with.

    Every shared value is one atomic, so a reader may see a learn half done (one pad changed,
    another not yet) but never a torn value. The pad notes are changed by one thread at a time:
    the audio thread (a learn, and resets asked for by the message thread) and the message thread
    (a reset) each announce a change before making it and back off when the other has announced
    one, so neither ever waits; a reset the message thread had to leave is carried out by the
    audio thread at the start of its next block, or by the message thread's next try. The audio
    thread hands what it may not do itself to
    the message thread through atomics only: the file write (mappingsDirty), a bank switch
    (bankRequest) and the values mapped MIDI gives the eight parameters (pendingTargetValues),
    because the framework's notify-host setter takes the parameter's listener lock. */
struct MidiMapping
{
    static constexpr int kNumTargets = MidiMappingValues::kNumTargets;
    static constexpr int kNumPadNotes = MidiMappingValues::kNumPadNotes;
    /** Targets 0..7 act on parameters, 8..11 select banks 0..3. */
    static constexpr int kNumParameterTargets = 8;
    static constexpr int kNumBankTargets = kNumTargets - kNumParameterTargets;
    static constexpr int kFirstPadNote = 36; ///< C1: pad p answers note 36 + p by default

    /** learnTarget, targetMappings and padNotes use -1 for "none". */
    static constexpr int kNone = -1;
    /** learnTarget 12 + p learns the note of pad p. */
    static constexpr int kFirstPadLearnTarget = kNumTargets;
    /** A mapping at or above this is a note: mapping - 128. */
    static constexpr int kNoteMappingOffset = 128;
    static constexpr int kMaxMidiDataValue = 127;
    /** Largest mapping value: 128 + note 127. */
    static constexpr int kMaxMapping = kNoteMappingOffset + kMaxMidiDataValue;
    /** A bank controller counts as on above this value. */
    static constexpr int kBankControllerOnAbove = 63;
    /** The sustain pedal, and the channel-mode messages from 120 up (all notes off, reset all
        controllers...), which hosts send by themselves: a learn never takes them. */
    static constexpr int kSustainController = 64;
    static constexpr int kFirstChannelModeController = 120;
    /** pendingTargetValues holds this when no value waits. */
    static constexpr float kNoPendingValue = -1.0f;

    /** The targets' names, as the editor shows them and the mapping file stores them. */
    static constexpr std::array<const char*, kNumTargets> midiTargetNames { "REPEAT",    "MOVEMENT",   "SPACE",
                                                                            "DESTROY",   "RING FREQ",  "PITCH",
                                                                            "DELAY D-W", "FILTER CUT", "BANK 1",
                                                                            "BANK 2",    "BANK 3",     "BANK 4" };

    /** The parameters of targets 0..7. */
    static constexpr std::array<const char*, kNumParameterTargets> learnableParameterIds {
        "macro.repeat", "macro.movement",  "macro.space", "macro.destroy",
        "ringmod.freq", "pitch.semitones", "delay.mix",   "filter.cutoff"
    };

    MidiMapping() noexcept;

    /** The learn and mapping pass over one block's MIDI, every channel, events in order. Learning
        a target takes the next controller (not 64, not 120 and up) or note-on no pad uses (a note
        a pad uses goes to conflictNote and the learn stays armed); learning a pad takes the next
        note-on and moves other pads and target mappings off that note. Otherwise mapped
        controllers and notes give their targets value / 127 (pendingTargetValues) or ask for a
        bank once per press (bankRequest). Malformed events are skipped. Audio thread: no lock,
        no allocation; reads the raw bytes of the buffer. */
    void processBlockMidi (const juce::MidiBuffer& midi) noexcept;

    /** Asks for a pad (clamped to 0..15) to go back on note 36 + pad, or on -1 when another pad
        holds that note, and carries the request out at once unless the audio thread is changing
        pad notes right now; it then carries it out at the start of its next block. True when the
        reset is done. A carried-out reset marks the file dirty. Message thread. */
    bool resetPadNote (int pad) noexcept;

    /** Carries out the pad resets still waiting, unless the audio thread is changing pad notes
        right now. True when none waits any more. Message thread (its handover timer). */
    bool carryOutPadResets() noexcept;

    /** True while a pad reset waits to be carried out. Any thread. */
    bool isPadResetWaiting() const noexcept { return padResetRequests.load() != 0; }

    /** Takes the normalised value (0..1) waiting for parameter target 0..7, or kNoPendingValue.
        Message thread. */
    float takePendingTargetValue (int target) noexcept;

    /** The current bindings, each value loaded once. Any thread. */
    MidiMappingValues snapshot() const noexcept;

    /** Stores every binding of values. Construction, before any block runs: the pad notes are
        stored without the handshake above. */
    void apply (const MidiMappingValues& values) noexcept;

    /** The note pad p (clamped) answers by default. */
    static int defaultPadNote (int pad) noexcept;

    /** Whether a learn takes controller c: 0..127 except the sustain pedal and channel mode. */
    static bool isLearnableController (int controller) noexcept;

    //==============================================================================================
    /** -1 none; 0..11 a target; 12..27 the pad learnTarget - 12. */
    std::atomic<int> learnTarget { kNone };
    /** Per target: a controller number, 128 + a note number, or -1. */
    std::array<std::atomic<int>, kNumTargets> targetMappings;
    /** Per pad: its MIDI note number, or -1. */
    std::array<std::atomic<int>, kNumPadNotes> padNotes;
    /** The last note refused while learning a target because a pad uses it; taken by exchange. */
    std::atomic<int> conflictNote { kNone };
    /** Bank 0..3 asked for by MIDI, or -1; taken on the message thread. */
    std::atomic<int> bankRequest { kNone };
    /** The mapping file must be written; taken on the message thread. */
    std::atomic<bool> mappingsDirty { false };
    /** Per parameter target: the latest normalised value mapped MIDI gave it, or kNoPendingValue;
        written by the audio thread, taken on the message thread. */
    std::array<std::atomic<float>, kNumParameterTargets> pendingTargetValues;
    /** Last on-state of the bank targets, for asking once per press. Audio thread only. */
    std::array<bool, kNumBankTargets> bankTargetOn {};

private:
    struct Event;

    /** The pads whose reset the message thread asked for, one bit per pad. */
    std::atomic<juce::uint32> padResetRequests { 0 };
    /** Set by the audio thread, and by the message thread, while it changes pad notes or is
        about to; each changes them only while the other's flag is clear. */
    std::atomic<bool> audioChangesPadNotes { false };
    std::atomic<bool> messageChangesPadNotes { false };

    MidiMappingValues::PadNotes loadPadNotes() const noexcept;
    /** Stores the notes that changed, those of takingPad (or kNone) last. */
    void storePadNotes (const MidiMappingValues::PadNotes& notes, int takingPad) noexcept;
    /** Carries out every waiting reset. Only while this thread holds the pad notes. */
    void takePadResets() noexcept;

    void handleEvent (const Event& event, bool mayChangePadNotes) noexcept;
    void learnPadNote (int learn, int note) noexcept;
    void learnTargetFrom (int learn, const Event& event) noexcept;
    void playMappings (const Event& event) noexcept;
    void finishLearn (int learn) noexcept;
    bool anyPadUses (int note) const noexcept;
};
