#pragma once

#include <array>
#include <atomic>

/** MIDI-learn bindings of the processor: twelve targets (eight parameters and the four banks) and
    the sixteen pad notes. The editor arms learns and edits mappings through single atomic stores;
    the audio thread completes learns and plays the mappings; the pad notes are also what the
    gesture engine turns notes into pad presses with. */
struct MidiMapping
{
    static constexpr int kNumTargets = 12;
    static constexpr int kNumPadNotes = 16;
    static constexpr int kFirstPadNote = 36; ///< C1: pad p answers note 36 + p by default

    MidiMapping() noexcept
    {
        for (auto& mapping : targetMappings)
            mapping.store (-1);

        for (int pad = 0; pad < kNumPadNotes; ++pad)
            padNotes[(size_t) pad].store (kFirstPadNote + pad);
    }

    /** -1 none; 0..11 a target; 12..27 the pad learnTarget - 12. */
    std::atomic<int> learnTarget { -1 };
    /** Per target: a controller number, 128 + a note number, or -1. */
    std::array<std::atomic<int>, kNumTargets> targetMappings;
    /** Per pad: its MIDI note number, or -1. */
    std::array<std::atomic<int>, kNumPadNotes> padNotes;
    /** The last note refused while learning a target because a pad uses it; taken by exchange. */
    std::atomic<int> conflictNote { -1 };
    /** Bank 0..3 asked for by MIDI, or -1; taken on the message thread. */
    std::atomic<int> bankRequest { -1 };
    /** The mapping file must be written; taken on the message thread. */
    std::atomic<bool> mappingsDirty { false };
};
