#pragma once

#include "engine/GestureBank.h"
#include "engine/GestureEngine.h"
#include "engine/InputHistory.h"
#include "engine/LinkSync.h"
#include "engine/MidiClockFollower.h"
#include "engine/MidiMapping.h"
#include "engine/SafetyLimiter.h"
#include "engine/TransportState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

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

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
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
        pad holds that one, and has the mapping file written. Message thread (the pad menu). */
    void resetPadNote (int pad);

    /** Has the mapping file written after the editor changed a mapping itself. Message thread. */
    void markMappingsDirty();

    /** Reads the shared mapping file into midiMapping; a missing or unusable file leaves the
        defaults. Construction. */
    void loadMidiMappings();

    /** Writes midiMapping to the shared mapping file; a failed write is not reported. Message
        thread only (handleAsyncUpdate, when mappingsDirty was set). */
    void saveMidiMappings();

    /** Applies the safety limiter in place (processBlock step 13). */
    void applySafetyLimiter (float* const* channels, int numChannels, int numSamples) noexcept;

    /** Builds the editor for createEditor; set once, right after construction. */
    std::function<juce::AudioProcessorEditor* (QuillmoorProcessor&)> editorFactory;

    //==============================================================================================
    juce::AudioProcessorValueTreeState parameters;
    GestureBank gestureBank;
    GestureEngine gestureEngine;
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
    /** The pad notes as this block's engine sees them; copied from the mapping once per block. */
    std::array<int, MidiMapping::kNumPadNotes> blockPadNotes {};
    /** The parameters of the MIDI-learn targets 0..7, looked up once. */
    std::array<juce::RangedAudioParameter*, MidiMapping::kNumParameterTargets> learnableParameters {};

    HandoverTimer handoverTimer { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuillmoorProcessor)
};
