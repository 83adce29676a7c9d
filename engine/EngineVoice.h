#pragma once

#include "engine/GestureBank.h"
#include "engine/Motion.h"
#include "engine/SlicePlayer.h"
#include "engine/modules/BitCrusher.h"
#include "engine/modules/DividePlayer.h"
#include "engine/modules/DriveShaper.h"
#include "engine/modules/Flanger.h"
#include "engine/modules/PingPongDelay.h"
#include "engine/modules/PitchShifter.h"
#include "engine/modules/ReverbSend.h"
#include "engine/modules/RingModulator.h"
#include "engine/modules/StepGate.h"
#include "engine/modules/TapeStop.h"
#include "engine/modules/VoiceFilter.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <vector>

class InputHistory;
struct TransportState;

/** Renders one gesture. The engine owns two and alternates between them, so a new gesture
    crossfades with the one before. A start copies the gesture's values, captures its material from
    the input history and fixes which modules take part; each sub-block runs the module chain,
    fades the level with an equal-power law, mixes into the output and feeds the delay and reverb,
    whose tails ring on after the gesture has ended.

    Audio thread, apart from prepare (host's preparing thread) and the published progress (any
    thread). */
class EngineVoice
{
public:
    /** Length of the delay and reverb tail after the voice fell silent. */
    static constexpr double kTailSeconds = 4.0;
    /** The last part of the tail over which the delay and reverb fade to silence. */
    static constexpr double kTailFadeSeconds = 0.05;
    static constexpr double kCaptureSeconds = 12.0;
    static constexpr float kSilentLevel = 0.0001f;
    /** The destroy crusher joins the chain above this destroy factor. */
    static constexpr float kDestroyThreshold = 0.005f;

    /** The modules a gesture can switch on, in the order of the voice's flags. */
    enum Module : int
    {
        moduleStutter = 0,
        moduleDivide,
        moduleGate,
        modulePitch,
        moduleFilter,
        moduleFlanger,
        moduleDrive,
        moduleRingModulator,
        moduleCrush,
        moduleTapeStop,
        moduleDelay,
        moduleReverb,
        numModules
    };

    /** The gesture value index of each module's switch, by Module. */
    static constexpr std::array<int, numModules> kModuleSwitches { gv::stutterOn, gv::divideOn,  gv::gateOn,
                                                                   gv::pitchOn,   gv::filterOn,  gv::flangerOn,
                                                                   gv::driveOn,   gv::ringmodOn, gv::crushOn,
                                                                   gv::tapeOn,    gv::delayOn,   gv::reverbOn };

    /** Sizes every module and work buffer for the rate, the largest sub-block and 1..2 channels
        (the only allocations), then resets. history may be null: the voice then works on the live
        input only. */
    void prepare (InputHistory* history, double sampleRate, int maxBlockSize, int numChannels);

    /** Silences and clears every module; the voice is idle. The random seed sequence runs on. */
    void reset() noexcept;

    /** Begins a gesture from its 60 values: lengthSamples is its length (-1 for "Hold", measured in
        bars then), samplesPerBar the bar at the current tempo, repeatScale the Repeat macro's
        factor on the stutter length (0.25..4). The level rises from wherever it is. */
    void start (const float* values, const TransportState& transport, juce::int64 lengthSamples,
                juce::int64 samplesPerBar, float repeatScale) noexcept;

    /** Fades the voice out over its level step; the delay and reverb tail runs on. */
    void release() noexcept { targetLevel = 0.0f; }

    /** Live macro factors: movement and space 0..2, destroy 0..1 (clamped). */
    void setMacros (float movement, float space, float destroy) noexcept;

    /** Live stutter loop length, while the gesture plays with the stutter on. */
    void setRepeatLength (int samples) noexcept;

    /** Live divide read rate (0.2..4), while the gesture plays with the divide on. */
    void setDivideRate (float rate) noexcept;

    /** Live motion values (as stored: target, shape and direction choices, amount in percent). */
    void setMotion (float target, float shape, float direction, float amount) noexcept;

    /** Live copy of the gesture's 60 values, all but the module switches, which hold until the
        next start. */
    void updateLiveParameters (const float* values) noexcept;

    /** Whether the voice still makes sound: playing, fading or ringing out its tail. */
    bool isSounding() const noexcept;

    /** Renders numSamples samples from startSample on: runs the chain on the dry input in, fades
        the result into out (out = out * cos + voice * sin over the level) and adds the delay and
        reverb. Channels beyond 2 are left alone. in is only read. For a voice that renders alone;
        two voices sharing an output use renderBlend and addTail. */
    void render (float* const* out, const float* const* in, int numChannels, int startSample, int numSamples) noexcept;

    /** As render, but keeps the delay and reverb output in the voice's own tail buffer instead of
        adding it to out, so that the other voice's fade, which scales out, cannot scale the tail.
        numSamples is at most getMaxBlockSize(); a longer call is rendered as by render. */
    void renderBlend (float* const* out, const float* const* in, int numChannels, int startSample,
                      int numSamples) noexcept;

    /** Adds the tail kept by the last renderBlend into out from startSample on (at most the
        samples and channels it rendered), once: a second call adds nothing. */
    void addTail (float* const* out, int numChannels, int startSample, int numSamples) noexcept;

    /** The largest sub-block renderBlend takes: the prepared block size. */
    int getMaxBlockSize() const noexcept { return maxBlockSize; }

    /** Derives every module's settings and the volume from the gesture's values, the macros and
        the motion at a progress (0..1). Once per sub-block. */
    void updateModulation (double progress) noexcept;

    /** Whether a module takes part in the current gesture (fixed at start). */
    bool isGateOn() const noexcept;
    bool isDelayOn() const noexcept;
    bool isModuleOn (Module module) const noexcept { return moduleOn[(size_t) module]; }

    /** Written by the engine each block while the gate or the delay is on. */
    int gateStep = 1;
    int delaySamples = 1;

    /** Published progress of the playing gesture, 0..1; 0 when released. */
    std::atomic<float> progress { 0.0f };

    float getLevel() const noexcept { return level; }
    float getTargetLevel() const noexcept { return targetLevel; }
    float getLevelStep() const noexcept { return levelStep; }
    juce::int64 getTail() const noexcept { return tail; }
    juce::int64 getTailLength() const noexcept { return tailLength; }
    juce::int64 getElapsed() const noexcept { return elapsed; }
    juce::int64 getLength() const noexcept { return length; }
    juce::uint32 getRandomSeed() const noexcept { return randomSeed; }
    float getVolume() const noexcept { return volume; }
    float getMovement() const noexcept { return movement; }
    float getSpace() const noexcept { return space; }
    float getDestroy() const noexcept { return destroy; }
    int getNumChannels() const noexcept { return channels; }
    float getValue (int index) const noexcept
    {
        return snapshot[(size_t) juce::jlimit (0, kNumGestureValues - 1, index)];
    }
    /** The motion's effect at the last modulation update. */
    const motion::Factors& getMotionFactors() const noexcept { return motionFactors; }
    const SlicePlayer& getSlicePlayer() const noexcept { return slicePlayer; }
    const DividePlayer& getDividePlayer() const noexcept { return dividePlayer; }
    const PitchShifter& getPitchShifter() const noexcept { return pitchShifter; }
    const TapeStop& getTapeStop() const noexcept { return tapeStop; }
    const VoiceFilter& getFilter() const noexcept { return filter; }
    const Flanger& getFlanger() const noexcept { return flanger; }
    const DriveShaper& getDrive() const noexcept { return drive; }
    const RingModulator& getRingModulator() const noexcept { return ringModulator; }
    const BitCrusher& getCrusher() const noexcept { return crusher; }
    const BitCrusher& getDestroyCrusher() const noexcept { return destroyCrusher; }
    const PingPongDelay& getDelay() const noexcept { return delay; }
    const ReverbSend& getReverb() const noexcept { return reverb; }
    /** Samples the delay and the reverb still ring out (0 when they are silent). */
    juce::int64 getDelayRingOut() const noexcept { return delayRingOut; }
    juce::int64 getReverbRingOut() const noexcept { return reverbRingOut; }

private:
    using WorkBuffers = std::array<std::vector<float>, 2>;

    /** One sub-block of at most the prepared block size; out and in start at its first sample.
        The delay and reverb output is left in the tail buffers. */
    void renderChunk (float* const* out, const float* const* in, int numRendered, int numSamples) noexcept;

    /** Runs the delay and reverb over one sub-block into the tail buffers (zeroed first). */
    void renderSends (int numRendered, int numSamples) noexcept;

    // One settings block per module, in the order updateModulation runs them.
    void updateSliceSettings() noexcept;
    void updateDivideSettings() noexcept;
    void updateTapeSettings() noexcept;
    void updateGateSettings() noexcept;
    void updatePitchSettings() noexcept;
    void updateFilterSettings() noexcept;
    void updateFlangerSettings() noexcept;
    void updateDriveSettings() noexcept;
    void updateRingModulatorSettings() noexcept;
    void updateCrushSettings() noexcept;
    void updateDestroySettings() noexcept;
    void updateDelaySettings() noexcept;
    void updateReverbSettings() noexcept;

    InputHistory* history = nullptr;
    double sampleRate = 48000.0;
    int maxBlockSize = 0;
    int channels = 2;

    SlicePlayer slicePlayer;
    DividePlayer dividePlayer;
    StepGate gate;
    PitchShifter pitchShifter;
    VoiceFilter filter;
    Flanger flanger;
    DriveShaper drive;
    RingModulator ringModulator;
    BitCrusher crusher;
    TapeStop tapeStop;
    BitCrusher destroyCrusher;
    PingPongDelay delay;
    ReverbSend reverb;

    std::array<float, kNumGestureValues> snapshot {};
    std::array<bool, numModules> moduleOn {};

    float movement = 1.0f;
    float space = 1.0f;
    float destroy = 0.0f;
    float volume = 1.0f;
    motion::Factors motionFactors;

    juce::uint32 randomSeed = 1;
    juce::uint32 startCounter = 0;

    float level = 0.0f;
    float targetLevel = 0.0f;
    float levelStep = 0.001f;
    juce::int64 elapsed = 0;
    juce::int64 length = 1;
    juce::int64 tail = 0;
    juce::int64 tailLength = 0;

    // Samples each send still rings out, whatever the current gesture's flags: a restart with the
    // delay or reverb off keeps running the one still ringing, fed with silence, instead of
    // cutting its tail dead. While the current gesture feeds a send, its count follows the tail.
    juce::int64 delayRingOut = 0;
    juce::int64 reverbRingOut = 0;

    WorkBuffers voiceBuffers;
    WorkBuffers sendBuffers;
    WorkBuffers scratchBuffers;
    /** The delay and reverb output of the last sub-block, added after both voices have faded. */
    WorkBuffers tailBuffers;
    /** Samples and channels the tail buffers hold for addTail (0 once added). */
    int tailSamples = 0;
    int tailChannels = 0;
    /** One block of zeros: the send of a ringing module that the current gesture does not feed. */
    std::vector<float> silentSend;
};
