#pragma once

#include "engine/GestureBank.h"
#include "engine/GestureEngine.h"
#include "engine/InputHistory.h"
#include "engine/LinkSync.h"
#include "engine/MidiClockFollower.h"
#include "engine/MidiMapping.h"
#include "engine/PresetManager.h"
#include "engine/SafetyLimiter.h"
#include "engine/StateHistory.h"
#include "engine/TransportState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

/** Where the tempo and beat position of a block come from; published with the tempo. */
enum TempoSource : int
{
    tempoSourceHost = 0,
    tempoSourceMidiClock = 1,
    tempoSourceInternal = 2,
    tempoSourceLink = 3
};

/** The plug-in: the audio processor both deliverables create through createPluginFilter, and the
    owner of every engine object. It declares the buses, holds the parameter state, sizes
    everything in prepareToPlay and runs the audio block.

    Threads: processBlock and everything under it on the audio thread (no lock, no allocation, no
    system call); prepareToPlay on the host's preparing thread while no block runs; the editor's
    operations and the handover timer on the message thread. The audio thread hands the jobs it
    may not do itself to the message thread through atomics that a message-thread timer polls.
*/
class QuillmoorProcessor : public juce::AudioProcessor,
                           public juce::AsyncUpdater
{
public:
    /** Length of the input history the voices capture from. */
    static constexpr double kHistorySeconds = 12.0;
    /** The device the constructor takes the audio memory for, ahead of the first prepare. */
    static constexpr double kReservedSampleRate = 48000.0;
    static constexpr int kReservedBlockSize = 512;
    /** Ramp of the dry/wet and output gain smoothers. */
    static constexpr double kSmoothingSeconds = 0.02;
    /** Output gains at or below this many decibels are silence. */
    static constexpr float kSilenceDb = -100.0f;
    /** Rate of the message-thread timer that picks up the audio thread's handed-over jobs. */
    static constexpr int kHandoverTimerHz = 30;

    QuillmoorProcessor();
    ~QuillmoorProcessor() override;

    //==============================================================================================
    const juce::String getName() const override { return "Quillmoor"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The editor from editorFactory; the deliverables' entry point installs it, so the engine
        never depends on the views. */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 4.0; }

    /** One program, named "Default": a VST3 host lists the program and stores it by name, so the
        name never changes from one load to the next, and a validator fails a program without
        one. Presets are the product's own, not programs. */
    static constexpr const char* kProgramName = "Default";

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int index) override { return index == 0 ? kProgramName : juce::String(); }
    void changeProgramName (int, const juce::String&) override {}

    /** Saves the whole state, with the active bank as "uiActiveBank", as the framework's XML
        block. Any thread the host uses. */
    void getStateInformation (juce::MemoryBlock& destData) override;

    /** Restores a saved state: the parameters at once, the gestures, selection and bank on the
        message thread (at once when called there). A block that holds no "ZembraState" is
        ignored; damaged values are repaired on the way in. Any thread the host uses. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Carries out, on the message thread, the jobs the audio thread handed over. */
    void handleAsyncUpdate() override;

    //==============================================================================================
    /** Switches Link on when this is the standalone and "link.enabled" is on. Message thread;
        the editor calls it from its timer, so Link never runs in the VST3 deliverable. */
    void updateLinkEnabled();

    /** Switches the active bank (clamped to 0..3): stops everything first when it changes.
        Message thread. */
    void setActiveBank (int bank);

    /** Puts a pad (clamped to 0..15) back on its default note 36 + pad, or on no note when another
        pad holds that one, and has the mapping file written. Should the audio thread be changing
        pad notes at that moment, it carries the reset out at the start of its next block (or the
        handover timer does). Message thread (the pad menu). */
    void resetPadNote (int pad);

    /** A root property of the state tree: the editor's options ("uiWidth", "uiDarkMode", ...),
        "currentPresetName", "generateIntensity". Read and written under the gesture bank's tree
        lock, like every other write to the tree, so a host saving or restoring the state on its
        own thread never meets the root half changed. Written without an undo manager. A missing
        property reads as a void var. Message thread. */
    juce::var getStateProperty (const juce::Identifier& property);
    void setStateProperty (const juce::Identifier& property, const juce::var& value);

    /** Has the mapping file written after the editor changed a mapping itself. Message thread. */
    void markMappingsDirty();

    /** Reads the shared mapping file into midiMapping; a missing or unusable file leaves the
        defaults. Construction. */
    void loadMidiMappings();

    /** Writes midiMapping to the shared mapping file; a failed write is not reported. Message
        thread only (handleAsyncUpdate, when mappingsDirty was set). */
    void saveMidiMappings();

    //==============================================================================================
    // Undo and redo of whole states, all on the message thread.

    /** Records the current state, with the gesture being edited, as an undo step; the editor
        calls it before every change it makes on the user's behalf. Clears the redo steps. */
    void pushUndoSnapshot();

    /** Goes back one step (the state being left becomes a redo step); false when there is
        nothing to undo. The active bank stays as it is. */
    bool undo();

    /** Goes forward one step (the state being left becomes an undo step); false when there is
        nothing to redo. The active bank stays as it is. */
    bool redo();

    /** Applies the safety limiter in place (processBlock step 13). */
    void applySafetyLimiter (float* const* channels, int numChannels, int numSamples) noexcept;

    /** Builds the editor for createEditor; set once, right after construction. */
    std::function<juce::AudioProcessorEditor* (QuillmoorProcessor&)> editorFactory;

    //==============================================================================================
    juce::AudioProcessorValueTreeState parameters;
    GestureBank gestureBank;
    GestureEngine gestureEngine;

    /** User and factory presets and the favourites. A load replaces the state the way a host
        restore does (mended, under the tree lock, gestures reloaded) and keeps the active bank; a
        save first writes the pending gesture edit into the tree. Message thread. */
    PresetManager presetManager;

    TransportState transport;
    InputHistory inputHistory;
    SafetyLimiter limiter;

    /** The transport as it stands at the block's first sample, whatever the tempo source: the
        engine quantises against this, while `transport` may already have moved past the block. */
    TransportState blockStart;

    /** Published tempo and its source (a TempoSource code), written once per block by the audio
        thread, read by the editor. */
    std::atomic<double> currentBpm { 120.0 };
    std::atomic<int> tempoSource { tempoSourceInternal };

    MidiClockFollower midiClock;
    LinkSync linkSync;
    MidiMapping midiMapping;

    /** The undo and redo steps; the editor reads whether either is empty. Message thread. */
    StateHistory stateHistory;

private:
    struct RawValues
    {
        std::atomic<float>* enabled = nullptr;
        std::atomic<float>* dryWet = nullptr;
        std::atomic<float>* outputGain = nullptr;
        std::atomic<float>* trigger = nullptr;
        std::atomic<float>* triggerMode = nullptr;
        std::atomic<float>* gestureLength = nullptr;
        std::atomic<float>* quantize = nullptr;
        std::atomic<float>* latch = nullptr;
        std::atomic<float>* limiterOn = nullptr;
        std::atomic<float>* repeatDiv = nullptr;
        std::atomic<float>* clockBpm = nullptr;
        std::atomic<float>* linkEnabled = nullptr;
    };

    /** Polls the audio thread's handover atomics; the framework's own async update takes a lock
        and writes to a socket on Linux, which the audio thread may not do. */
    struct HandoverTimer : juce::Timer
    {
        explicit HandoverTimer (QuillmoorProcessor& p) : processor (p) {}
        void timerCallback() override;
        QuillmoorProcessor& processor;
    };

    /** Steps 1 to 13 of the block on a block (or piece) of at most the prepared size, or on any
        block before prepareToPlay, which passes unchanged. */
    void processPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** Fills pieceMidi with the events of the piece [start, start + length) of `midi`, shifted
        to the piece's start; `last` says the piece ends the block. Only events something in the
        block reads (three bytes at most) are taken, and only as many as the reserved room holds. */
    void copyMidiPiece (const juce::MidiBuffer& midi, int start, int length, bool last) noexcept;

    void passMidiClock (const juce::MidiBuffer& midi, int numSamples) noexcept;
    void selectTempoSource (int numSamples) noexcept;
    static int choiceIndex (const std::atomic<float>* raw, int maxIndex) noexcept;

    EngineBlockContext makeEngineContext() noexcept;

    /** Gives the parameters the values mapped MIDI left for them, telling the host. Message
        thread. */
    void applyMappedParameterValues();

    RawValues raw;
    juce::AudioBuffer<float> dryBuffer;
    juce::LinearSmoothedValue<float> dryWetSmoother { 1.0f };
    juce::LinearSmoothedValue<float> outputGainSmoother { 1.0f };
    bool lastTriggerOn = false;

    /** Room reserved in prepareToPlay for the MIDI of one piece of a block longer than prepared. */
    static constexpr size_t kPieceMidiBytes = 16384;
    juce::MidiBuffer pieceMidi;
    /** Where the piece being processed starts in the host's block, in samples (0 for a block of
        at most the prepared size). */
    int pieceOffset = 0;
    /** The pad notes as this block's engine sees them; copied from the mapping once per block. */
    std::array<int, MidiMapping::kNumPadNotes> blockPadNotes {};
    /** The parameters of the MIDI-learn targets 0..7, looked up once. */
    std::array<juce::RangedAudioParameter*, MidiMapping::kNumParameterTargets> learnableParameters {};

    //==============================================================================================
    // State replacement: host restore, undo and redo (and preset loading) all go through here.

    /** Replaces the whole state tree by `newState`, under the bank's tree lock and in the bank's
        state-replacement mode, optionally re-announces every parameter to the host, then
        completes the replacement on the message thread: now when called there (or when no
        message manager exists), otherwise in a posted step. Completing stores `bank` (clamped to
        0..3) as the active bank, unless it is kKeepActiveBank, and reloads the gestures. */
    void replaceWholeState (const juce::ValueTree& newState, int bank, bool notifyHost);

    /** Replaces the state by a loaded preset: mended like a restored state, the active bank
        kept, the host told of the new values. Message thread (PresetManager::loadPreset). */
    void replaceWithPresetState (const juce::ValueTree& preset);

    /** The message-thread end of replaceWholeState; a step of a replacement that a newer one
        has overtaken leaves the bank alone and only ends its part of the mode. */
    void completeStateReplacement (int bank, juce::uint32 generation);

    /** A deep copy of the live state with the pending gesture edit in it, taken under the tree
        lock. Any thread. */
    juce::ValueTree copyCurrentState();

    /** Takes the old per-instance "macroCC" mappings into the MIDI mapping when no mapping file
        exists yet, marking the mapping to be written when one of them is set. */
    void importLegacyMidiMappings (const juce::ValueTree& state);

    /** Brings a state read from outside into a shape nothing downstream has to distrust: parameter
        values finite and in range, no pad-key overrides, at most 64 gestures. */
    void repairIncomingState (juce::ValueTree& state) const;

    /** The bank argument of replaceWholeState that leaves the active bank as it is. */
    static constexpr int kKeepActiveBank = -1;

    /** Shared with posted state steps only weakly: a step that finds it gone finds the processor
        gone and does nothing. Reset first in the destructor, on the message thread. */
    std::shared_ptr<QuillmoorProcessor*> aliveToken { std::make_shared<QuillmoorProcessor*> (this) };
    /** Counts state replacements, so that a posted step knows whether a newer one overtook it. */
    std::atomic<juce::uint32> stateGeneration { 0 };
    /** The bank a restore brought along, until its message-thread step applies it (else
        kKeepActiveBank); a save in between stores this one. Written under the tree lock. */
    std::atomic<int> pendingRestoredBank { kKeepActiveBank };

    HandoverTimer handoverTimer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillmoorProcessor)
};
