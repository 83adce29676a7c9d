#include "engine/EngineVoice.h"

#include "engine/InputHistory.h"
#include "engine/TransportState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double kDefaultSampleRate = 48000.0;
constexpr double kMsToSeconds = 0.001;
constexpr double kPercent = 0.01;
/** A stored switch or flag counts as on above this. */
constexpr float kOnThreshold = 0.5f;
/** The target level is either 0 or 1; above this the gesture is playing. */
constexpr float kPlayingLevel = 0.5f;

/** sin x for 0 <= x <= pi / 2, from its Taylor series to the 13th power (the first term left out
    is below 7e-10, a fiftieth of a float's last bit near 1), in a form with short dependency
    chains. */
inline double fadeSine (double x) noexcept
{
    const auto t = x * x;
    const auto t2 = t * t;
    const auto t4 = t2 * t2;
    const auto low = (1.0 - t * (1.0 / 6.0)) + t2 * (1.0 / 120.0 - t * (1.0 / 5040.0));
    const auto high = (1.0 / 362880.0 - t * (1.0 / 39916800.0)) + t2 * (1.0 / 6227020800.0);
    return x * (low + t4 * high);
}

/** Samples whose fade gains are worked out together, ahead of the mixing. */
constexpr int kFadeChunk = 64;

constexpr float kMinSmoothingMs = 1.0f;
constexpr float kMaxSmoothingMs = 50.0f;
constexpr float kMinRepeatScale = 0.25f;
constexpr float kMaxRepeatScale = 4.0f;

/** Note denominators of the division choices 0..6 (1/1 .. 1/64). */
constexpr std::array<int, 7> kDivisionDenominators { 1, 2, 4, 8, 16, 32, 64 };
constexpr int kNumDivisionTypes = 3;
constexpr int kStraight = 0;

/** "divide.bars" choices 0..2 and "divide.factor" choices 0..2 (/2, /3, x2). */
constexpr std::array<int, 3> kDivideBars { 1, 2, 4 };
constexpr std::array<double, 3> kDivideRates { 0.5, 1.0 / 3.0, 2.0 };

/** Macros are stored 0..100; movement and space become factors 0..2, destroy 0..1. */
constexpr float kMacroFactorDivisor = 50.0f;
constexpr float kMaxMacroFactor = 2.0f;
constexpr float kDestroyDivisor = 100.0f;

/** The tape stop's speed curve exponent spans 1..4 over "tape.curve" 0..100. */
constexpr double kMinTapeExponent = 1.0;
constexpr double kTapeExponentRange = 3.0;

/** Seed sequence of the Random motion shape: each start of a voice takes the next one. */
constexpr juce::uint32 kSeedBase = 1218345140u;
constexpr juce::uint32 kSeedStride = 2048144777u;

bool isOn (float storedSwitch) noexcept
{
    return storedSwitch > kOnThreshold;
}

/** A stored choice truncated and clamped to 0..last; NaN reads as 0. */
int choiceIndex (float stored, int last) noexcept
{
    if (! (stored >= 0.0f))
        return 0;

    return (int) std::min (stored, (float) last);
}

/** Clamps to lo..hi; NaN reads as lo. */
float clampOrLow (float value, float lo, float hi) noexcept
{
    return value >= lo ? std::min (value, hi) : lo;
}

int divisionSamples (const TransportState& transport, float storedDivision, int type) noexcept
{
    const auto denominator =
        kDivisionDenominators[(size_t) choiceIndex (storedDivision, (int) kDivisionDenominators.size() - 1)];
    return transport.samplesOfDivision (denominator, type);
}

int toIntSamples (juce::int64 samples) noexcept
{
    return (int) std::clamp<juce::int64> (samples, 0, std::numeric_limits<int>::max());
}
} // namespace

//==============================================================================
void EngineVoice::prepare (InputHistory* newHistory, double newSampleRate, int newMaxBlockSize, int numChannels)
{
    history = newHistory;
    sampleRate = newSampleRate > 0.0 ? newSampleRate : kDefaultSampleRate;
    maxBlockSize = std::max (0, newMaxBlockSize);
    channels = std::clamp (numChannels, 1, 2);

    // One frame more than the input history holds. Both players capture (or stop) at every start,
    // each the newest frames of the history, so the shorter capture is the end of the longer one
    // and one storage holds both.
    const auto captureCapacity = 1 + (int) (kCaptureSeconds * sampleRate);
    slicePlayer.prepare (sampleRate, channels, captureCapacity, maxBlockSize);
    dividePlayer.prepare (sampleRate, channels, captureCapacity, maxBlockSize, &slicePlayer.getCaptureBuffer());

    gate.prepare (sampleRate);
    pitchShifter.prepare (sampleRate, channels);
    flanger.prepare (sampleRate, channels);
    tapeStop.prepare (sampleRate, channels);
    delay.prepare (sampleRate, channels);
    filter.prepare (sampleRate, channels);
    drive.prepare (sampleRate, channels);
    ringModulator.prepare (sampleRate, channels);
    crusher.prepare (channels);
    destroyCrusher.prepare (channels);
    reverb.prepare (sampleRate);

    for (auto* buffers : { &voiceBuffers, &sendBuffers, &scratchBuffers, &tailBuffers })
        for (auto& buffer : *buffers)
            buffer.assign ((size_t) maxBlockSize, 0.0f);

    silentSend.assign ((size_t) maxBlockSize, 0.0f);

    tailLength = (juce::int64) (kTailSeconds * sampleRate);

    reset();
}

void EngineVoice::reset() noexcept
{
    slicePlayer.reset();
    dividePlayer.reset();
    gate.clear();
    pitchShifter.clear();
    filter.clear();
    flanger.clear();
    tapeStop.clear();
    delay.clear();
    drive.clear();
    ringModulator.clear();
    crusher.clear();
    destroyCrusher.clear();
    reverb.clear();

    level = 0.0f;
    targetLevel = 0.0f;
    elapsed = 0;
    tail = 0;
    delayRingOut = 0;
    reverbRingOut = 0;
    tailSamples = 0;
    progress.exchange (0.0f);
    volume = 1.0f;
    moduleOn.fill (false);
}

void EngineVoice::start (const float* values, const TransportState& transport, juce::int64 lengthSamples,
                         juce::int64 samplesPerBar, float repeatScale) noexcept
{
    if (values == nullptr)
        return;

    std::copy (values, values + kNumGestureValues, snapshot.begin());

    // The level itself is kept, so a voice that is still fading out rises again from where it is.
    const auto smoothingMs = std::clamp (snapshot[gv::stutterSmoothing], kMinSmoothingMs, kMaxSmoothingMs);
    levelStep = (float) (1.0 / std::max (1.0, (double) smoothingMs * kMsToSeconds * sampleRate));

    for (size_t m = 0; m < moduleOn.size(); ++m)
        moduleOn[m] = isOn (snapshot[(size_t) kModuleSwitches[m]]);

    if (moduleOn[moduleStutter] && history != nullptr)
    {
        const auto noteSamples =
            divisionSamples (transport, snapshot[gv::stutterDivision],
                             choiceIndex (snapshot[gv::stutterDivisionType], kNumDivisionTypes - 1));
        const auto scale = std::clamp (repeatScale, kMinRepeatScale, kMaxRepeatScale);
        const auto repeatLength = toIntSamples ((juce::int64) ((double) noteSamples * (double) scale));
        const auto captureLength = std::max (repeatLength, toIntSamples (samplesPerBar));
        slicePlayer.capture (*history, captureLength, repeatLength, smoothingMs, isOn (snapshot[gv::stutterReverse]));
    }
    else
    {
        slicePlayer.stop();
    }

    if (moduleOn[moduleDivide] && history != nullptr)
    {
        const auto bars = kDivideBars[(size_t) choiceIndex (snapshot[gv::divideBars], (int) kDivideBars.size() - 1)];
        const auto rate =
            kDivideRates[(size_t) choiceIndex (snapshot[gv::divideFactor], (int) kDivideRates.size() - 1)];
        const auto captureLength = toIntSamples ((juce::int64) toIntSamples (samplesPerBar) * bars);
        dividePlayer.capture (*history, captureLength, snapshot[gv::divideSmoothing], rate);
    }
    else
    {
        dividePlayer.stop();
    }

    gateStep = divisionSamples (transport, snapshot[gv::gateDivision], kStraight);

    // A new gesture starts at its own pitch instead of gliding from the last one.
    if (moduleOn[modulePitch])
        pitchShifter.resetRatio();

    if (moduleOn[moduleTapeStop])
    {
        tapeStop.exponent =
            kMinTapeExponent + kTapeExponentRange * std::clamp ((double) snapshot[gv::tapeCurve] * kPercent, 0.0, 1.0);
        tapeStop.rewindReadHead();
    }

    delaySamples = divisionSamples (transport, snapshot[gv::delayDivision], kStraight);

    randomSeed = (juce::uint32) (kSeedBase - (juce::uint32) (startCounter * kSeedStride));
    ++startCounter;

    elapsed = 0;

    setMacros (snapshot[gv::macroMovement] / kMacroFactorDivisor, snapshot[gv::macroSpace] / kMacroFactorDivisor,
               snapshot[gv::macroDestroy] / kDestroyDivisor);

    // A held gesture measures its progress in bars and stays at 1 after the first.
    length = std::max<juce::int64> (1, lengthSamples > 0 ? lengthSamples : samplesPerBar);
    targetLevel = 1.0f;
    tail = moduleOn[moduleDelay] || moduleOn[moduleReverb] ? tailLength : 0;

    updateModulation (0.0);
}

void EngineVoice::setMacros (float newMovement, float newSpace, float newDestroy) noexcept
{
    movement = clampOrLow (newMovement, 0.0f, kMaxMacroFactor);
    space = clampOrLow (newSpace, 0.0f, kMaxMacroFactor);
    destroy = clampOrLow (newDestroy, 0.0f, 1.0f);
}

void EngineVoice::setRepeatLength (int samples) noexcept
{
    if (moduleOn[moduleStutter] && targetLevel > kPlayingLevel)
        slicePlayer.setRepeatLength (samples);
}

void EngineVoice::setDivideRate (float rate) noexcept
{
    if (moduleOn[moduleDivide] && targetLevel > kPlayingLevel)
        dividePlayer.setRate ((double) rate);
}

void EngineVoice::setMotion (float target, float shape, float direction, float amount) noexcept
{
    snapshot[gv::motionTarget] = target;
    snapshot[gv::motionShape] = shape;
    snapshot[gv::motionDirection] = direction;
    snapshot[gv::motionAmount] = amount;
}

void EngineVoice::updateLiveParameters (const float* values) noexcept
{
    if (values == nullptr)
        return;

    // The switches hold until the next start; every other value follows at the next sub-block.
    for (int i = 0; i < kNumGestureValues; ++i)
        if (std::find (kModuleSwitches.begin(), kModuleSwitches.end(), i) == kModuleSwitches.end())
            snapshot[(size_t) i] = values[i];
}

bool EngineVoice::isSounding() const noexcept
{
    return targetLevel > kPlayingLevel || level > kSilentLevel || tail > 0 || delayRingOut > 0 || reverbRingOut > 0;
}

bool EngineVoice::isGateOn() const noexcept
{
    return moduleOn[moduleGate];
}

bool EngineVoice::isDelayOn() const noexcept
{
    return moduleOn[moduleDelay];
}

//==============================================================================
void EngineVoice::render (float* const* out, const float* const* in, int numChannels, int startSample,
                          int numSamples) noexcept
{
    if (numSamples <= 0 || out == nullptr || maxBlockSize <= 0)
        return;

    // The work buffers hold one prepared block; a longer call is rendered as consecutive sub-blocks.
    for (int done = 0; done < numSamples; done += maxBlockSize)
    {
        const auto n = std::min (maxBlockSize, numSamples - done);
        renderBlend (out, in, numChannels, startSample + done, n);
        addTail (out, numChannels, startSample + done, n);
    }
}

void EngineVoice::renderBlend (float* const* out, const float* const* in, int numChannels, int startSample,
                               int numSamples) noexcept
{
    tailSamples = 0;

    if (numSamples <= 0 || out == nullptr || maxBlockSize <= 0)
        return;

    if (numSamples > maxBlockSize)
    {
        jassertfalse; // the caller must split its sub-blocks at getMaxBlockSize()
        render (out, in, numChannels, startSample, numSamples);
        return;
    }

    const auto numRendered = std::clamp (numChannels, 0, 2);
    std::array<float*, 2> outChannels {};
    std::array<const float*, 2> inChannels {};

    for (int c = 0; c < numRendered; ++c)
    {
        outChannels[(size_t) c] = out[c] + startSample;
        inChannels[(size_t) c] = in != nullptr && in[c] != nullptr ? in[c] + startSample : nullptr;
    }

    renderChunk (outChannels.data(), inChannels.data(), numRendered, numSamples);
}

void EngineVoice::addTail (float* const* out, int numChannels, int startSample, int numSamples) noexcept
{
    const auto n = std::min (numSamples, tailSamples);
    const auto ch = std::min (numChannels, tailChannels);

    if (out != nullptr && n > 0)
        for (int c = 0; c < ch; ++c)
            juce::FloatVectorOperations::add (out[c] + startSample, tailBuffers[(size_t) c].data(), n);

    tailSamples = 0;
}

void EngineVoice::renderChunk (float* const* out, const float* const* in, int numRendered, int numSamples) noexcept
{
    if (! isSounding())
        return;

    const auto active = targetLevel > kPlayingLevel || level > kSilentLevel;
    const auto currentProgress = std::clamp ((double) elapsed / (double) length, 0.0, 1.0);
    const auto progressStep = 1.0 / (double) length;
    progress.exchange (targetLevel > kPlayingLevel ? (float) currentProgress : 0.0f);

    std::array<float*, 2> voice { voiceBuffers[0].data(), voiceBuffers[1].data() };
    std::array<float*, 2> send { sendBuffers[0].data(), sendBuffers[1].data() };

    if (active)
    {
        updateModulation (currentProgress);

        for (int c = 0; c < numRendered; ++c)
        {
            if (in[c] != nullptr)
                std::copy (in[c], in[c] + numSamples, voice[(size_t) c]);
            else
                std::fill (voice[(size_t) c], voice[(size_t) c] + numSamples, 0.0f);
        }

        // Both players replace the signal while they hold material; the rest colour it in place.
        slicePlayer.render (voice.data(), numRendered, 0, numSamples);
        dividePlayer.render (voice.data(), numRendered, 0, numSamples);

        if (moduleOn[moduleGate])
            gate.process (voice.data(), numRendered, 0, numSamples, elapsed);
        if (moduleOn[modulePitch])
            pitchShifter.process (voice.data(), numRendered, 0, numSamples);
        if (moduleOn[moduleFilter])
            filter.process (voice.data(), numRendered, 0, numSamples, currentProgress, progressStep);
        if (moduleOn[moduleFlanger])
            flanger.process (voice.data(), numRendered, 0, numSamples);
        if (moduleOn[moduleRingModulator])
            ringModulator.process (voice.data(), numRendered, 0, numSamples);
        if (moduleOn[moduleCrush])
            crusher.process (voice.data(), numRendered, 0, numSamples);
        if (moduleOn[moduleDrive])
            drive.process (voice.data(), numRendered, 0, numSamples);
        if (moduleOn[moduleTapeStop])
            tapeStop.process (voice.data(), numRendered, 0, numSamples, currentProgress, progressStep);
        if (destroy > kDestroyThreshold)
            destroyCrusher.process (voice.data(), numRendered, 0, numSamples);
    }

    // Equal power: the two voices' gains always square-sum to 1 during a crossfade; they are
    // worked out a chunk at a time, and only while the level moves.
    constexpr auto halfPi = juce::MathConstants<float>::halfPi;
    std::array<float, kFadeChunk> levels, fadeIns, fadeOuts;

    for (int done = 0; done < numSamples; done += kFadeChunk)
    {
        const auto count = std::min (kFadeChunk, numSamples - done);
        const auto before = level;

        // A level at its target stays there.
        if (level == targetLevel)
        {
            std::fill (levels.begin(), levels.begin() + count, level);
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                level = targetLevel > level ? std::min (level + levelStep, targetLevel)
                                            : std::max (level - levelStep, targetLevel);
                levels[(size_t) i] = level;
            }
        }

        // The level moves one way only, so the same level at both ends held all along.
        const auto moving = before != level;

        for (int i = 0; i < (moving ? count : 1); ++i)
        {
            const auto theta = (double) (levels[(size_t) i] * halfPi);
            fadeIns[(size_t) i] = (float) fadeSine (theta);
            fadeOuts[(size_t) i] = (float) fadeSine (juce::MathConstants<double>::halfPi - theta);
        }

        if (! moving)
        {
            std::fill (fadeIns.begin() + 1, fadeIns.begin() + count, fadeIns[0]);
            std::fill (fadeOuts.begin() + 1, fadeOuts.begin() + count, fadeOuts[0]);
        }

        for (int c = 0; c < numRendered; ++c)
        {
            const auto* const dry = voice[(size_t) c] + done;
            auto* const sent = send[(size_t) c] + done;
            auto* const mixed = out[c] + done;

            if (! active)
                std::fill (sent, sent + count, 0.0f);
            else
                for (int i = 0; i < count; ++i)
                    sent[i] = dry[i] * volume * fadeIns[(size_t) i];

            // A voice at level 0 leaves the output alone; one held above it scales the output
            // by one gain all through the chunk.
            if (moving)
            {
                for (int i = 0; i < count; ++i)
                    mixed[i] = levels[(size_t) i] > 0.0f ? mixed[i] * fadeOuts[(size_t) i] + sent[i] : mixed[i];
            }
            else if (levels[0] > 0.0f)
            {
                const auto fadeOut = fadeOuts[0];

                for (int i = 0; i < count; ++i)
                    mixed[i] = mixed[i] * fadeOut + sent[i];
            }
        }
    }

    renderSends (numRendered, numSamples);

    elapsed += numSamples;

    if (targetLevel < kPlayingLevel && level <= kSilentLevel)
    {
        slicePlayer.stop();
        dividePlayer.stop();
        tail = std::max<juce::int64> (0, tail - numSamples);
        progress.exchange (0.0f);
    }

    // A send the gesture feeds rings for the gesture's tail; one that an earlier gesture fed and
    // this one does not rings out what it had left at the restart.
    delayRingOut = moduleOn[moduleDelay] ? tail : std::max<juce::int64> (0, delayRingOut - numSamples);
    reverbRingOut = moduleOn[moduleReverb] ? tail : std::max<juce::int64> (0, reverbRingOut - numSamples);
}

void EngineVoice::renderSends (int numRendered, int numSamples) noexcept
{
    // A send the gesture feeds runs while its tail lasts; one it does not feed runs on silence
    // while an earlier gesture's echoes or reverberation still ring.
    const auto feedsSends = (moduleOn[moduleDelay] || moduleOn[moduleReverb]) && tail > 0;
    const auto runDelay = (feedsSends && moduleOn[moduleDelay]) || delayRingOut > 0;
    const auto runReverb = (feedsSends && moduleOn[moduleReverb]) || reverbRingOut > 0;

    if (! runDelay && ! runReverb)
        return;

    std::array<float*, 2> tailOut { tailBuffers[0].data(), tailBuffers[1].data() };

    for (int c = 0; c < numRendered; ++c)
        std::fill (tailOut[(size_t) c], tailOut[(size_t) c] + numSamples, 0.0f);

    const std::array<const float*, 2> send { sendBuffers[0].data(), sendBuffers[1].data() };
    const std::array<const float*, 2> silence { silentSend.data(), silentSend.data() };

    if (runDelay)
        delay.process (moduleOn[moduleDelay] ? send.data() : silence.data(), tailOut.data(), numRendered, 0,
                       numSamples);

    if (runReverb)
        reverb.process (moduleOn[moduleReverb] ? send.data() : silence.data(), tailOut.data(), numRendered, 0,
                        numSamples, scratchBuffers[0].data(), scratchBuffers[1].data());

    // Echoes and reverberation can still be loud when the tail time runs out: fade them over its
    // last moments instead of stopping them dead with a click.
    juce::int64 remaining = 0;
    if (runDelay)
        remaining = std::max (remaining, feedsSends && moduleOn[moduleDelay] ? tail : delayRingOut);
    if (runReverb)
        remaining = std::max (remaining, feedsSends && moduleOn[moduleReverb] ? tail : reverbRingOut);

    const auto fadeLength = std::max<juce::int64> (1, (juce::int64) (kTailFadeSeconds * sampleRate));

    if (remaining < fadeLength + numSamples)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto gain = (float) std::clamp ((double) (remaining - i) / (double) fadeLength, 0.0, 1.0);

            for (int c = 0; c < numRendered; ++c)
                tailOut[(size_t) c][i] *= gain;
        }
    }

    tailSamples = numSamples;
    tailChannels = numRendered;
}

//==============================================================================
void EngineVoice::updateModulation (double progressValue) noexcept
{
    // The motion value is shared by several modules' settings, so it comes first.
    motionFactors =
        motion::factors (snapshot[gv::motionTarget], snapshot[gv::motionShape], snapshot[gv::motionDirection],
                         snapshot[gv::motionAmount], movement, progressValue, randomSeed);

    updateSliceSettings();
    updateDivideSettings();
    updateTapeSettings();
    updateGateSettings();
    updatePitchSettings();
    updateFilterSettings();
    updateFlangerSettings();
    updateDriveSettings();
    updateRingModulatorSettings();
    updateCrushSettings();
    updateDestroySettings();
    updateDelaySettings();
    updateReverbSettings();

    volume = motionFactors.volume;
}

void EngineVoice::updateSliceSettings() noexcept
{
    if (! moduleOn[moduleStutter])
        return;

    slicePlayer.setSmoothing (snapshot[gv::stutterSmoothing]);
    slicePlayer.reverse = isOn (snapshot[gv::stutterReverse]);
}

// The settings of the other modules are derived beside their kind: EngineVoiceTimeSettings.cpp
// (divide, tape stop, gate, pitch), EngineVoiceToneSettings.cpp (filter, flanger, drive, ring
// modulator, crusher, destroy crusher) and EngineVoiceSendSettings.cpp (delay, reverb).
