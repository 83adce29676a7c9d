#include "engine/GestureEngine.h"

#include "engine/GestureBank.h"
#include "engine/InputHistory.h"
#include "engine/TransportState.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kNoGesture = -1;
constexpr int kMaxLengthIndex = 7;
constexpr int kMaxQuantizeIndex = 6;
constexpr int kMaxDivisionChoice = 6;
constexpr int kMaxDivisionType = 2;
constexpr int kMaxDivideFactor = 2;
constexpr int kStraight = 0;
constexpr int kAutoTriggerMode = 1;

/** Pad 0 answers this note when no pad-note table is given (C1), pad i the note i above it. */
constexpr int kFirstDefaultPadNote = 36;

constexpr int kDivisionDenominators[kMaxDivisionChoice + 1] { 1, 2, 4, 8, 16, 32, 64 };
constexpr float kDivideRates[kMaxDivideFactor + 1] { 0.5f, 1.0f / 3.0f, 2.0f };

/** "macro.movement" and "macro.space" (0..100) become factors 0..2, "macro.destroy" 0..1. */
constexpr float kMacroFactorUnit = 50.0f;
constexpr float kPercent = 100.0f;

/** "macro.repeat" at its centre keeps the repeat length; every step of this size above the centre
    halves the length, every step below doubles it. */
constexpr float kRepeatMacroCentre = 50.0f;
constexpr float kRepeatMacroOctave = 25.0f;

constexpr int kStatusTypeMask = 0xf0;
constexpr int kNoteOffStatus = 0x80;
constexpr int kNoteOnStatus = 0x90;
constexpr int kNoteMessageBytes = 3;
constexpr int kDataByteMask = 0x80;

/** A choice stored as a float, truncated and clamped to 0..maxIndex (NaN reads as 0). */
int choiceIndex (float value, int maxIndex) noexcept
{
    if (! (value >= 1.0f))
        return 0;

    return value >= (float) maxIndex ? maxIndex : (int) value;
}

int denominatorOf (float divisionChoice) noexcept
{
    return kDivisionDenominators[choiceIndex (divisionChoice, kMaxDivisionChoice)];
}

/** Rounds a sample count to the nearest sample, within 0..TransportState::kMaxSamples, so that
    tempi far below the parameter range cannot overflow the integer counts. */
juce::int64 toSampleCount (double samples) noexcept
{
    if (! (samples > 0.0))
        return 0;

    const auto rounded = samples + 0.5;
    return rounded >= (double) TransportState::kMaxSamples ? (juce::int64) TransportState::kMaxSamples
                                                           : (juce::int64) rounded;
}

/** 2 to the power of the repeat macro's steps from its centre; whole steps only with repeatDiv. */
float repeatScaleOf (float macroRepeat, bool repeatDiv) noexcept
{
    auto exponent = (kRepeatMacroCentre - macroRepeat) / kRepeatMacroOctave;

    if (repeatDiv)
        exponent = std::round (exponent);

    return std::exp2 (exponent);
}

int padOfNote (int note, const int* padNotes) noexcept
{
    if (padNotes == nullptr)
    {
        const auto pad = note - kFirstDefaultPadNote;
        return pad >= 0 && pad < kNumPads ? pad : kNoGesture;
    }

    for (int pad = 0; pad < kNumPads; ++pad)
        if (padNotes[pad] == note)
            return pad;

    return kNoGesture;
}

void readSlot (const GestureBank& bank, int gesture, float* values) noexcept
{
    const auto bankIndex = std::clamp (bank.activeBank.load (std::memory_order_relaxed), 0, kNumBanks - 1);
    const auto& slot = bank.slots[(size_t) (bankIndex * kNumPads + std::clamp (gesture, 0, kNumPads - 1))];

    for (size_t i = 0; i < (size_t) kNumGestureValues; ++i)
        values[i] = slot[i].load (std::memory_order_relaxed);
}
} // namespace

//==============================================================================
bool GuiTriggerRing::push (int gesture, bool pressed) noexcept
{
    const auto write = writeIndex.load (std::memory_order_relaxed);
    const auto next = (write + 1) % kSize;

    if (next == readIndex.load (std::memory_order_acquire))
        return false;

    entries[(size_t) write] = { gesture, pressed };
    writeIndex.store (next, std::memory_order_release);
    return true;
}

bool GuiTriggerRing::pop (Entry& entry) noexcept
{
    const auto read = readIndex.load (std::memory_order_relaxed);

    if (read == writeIndex.load (std::memory_order_acquire))
        return false;

    entry = entries[(size_t) read];
    readIndex.store ((read + 1) % kSize, std::memory_order_release);
    return true;
}

//==============================================================================
void GestureEngine::prepare (double sampleRate, int blockSize, int numChannels, InputHistory& history)
{
    for (auto& voice : voices)
        voice.prepare (&history, sampleRate, blockSize, numChannels);

    reset();
}

void GestureEngine::reset() noexcept
{
    for (auto& voice : voices)
        voice.reset();

    makeIdle();
}

void GestureEngine::makeIdle() noexcept
{
    currentVoice.store (0);
    activeGesture = kNoGesture;
    stopCountdown = -1;
    pendingGesture = kNoGesture;
    autoLineValid = false;
    publishedActiveGesture.store (kNoGesture);
    anyVoiceSounding.store (false);
    publishedPendingGesture.store (kNoGesture);
}

void GestureEngine::pushGuiTrigger (int gesture, bool pressed) noexcept
{
    triggerRing.push (std::clamp (gesture, 0, kNumPads - 1), pressed);
}

double GestureEngine::gestureLengthBeats (int index, const TransportState& transport) noexcept
{
    switch (std::clamp (index, 0, kMaxLengthIndex))
    {
        case 0: return 0.25;
        case 1: return 0.5;
        case 2: return 1.0;
        case 3: return 2.0;
        case 4: return transport.beatsPerBar();
        case 5: return 2.0 * transport.beatsPerBar();
        case 6: return 4.0 * transport.beatsPerBar();
        default: return -1.0;
    }
}

double GestureEngine::quantizeGridBeats (int index, const TransportState& transport) noexcept
{
    switch (std::clamp (index, 0, kMaxQuantizeIndex))
    {
        case 1: return 0.125;
        case 2: return 0.25;
        case 3: return 0.5;
        case 4: return 1.0;
        case 5: return 2.0;
        case 6: return transport.beatsPerBar();
        default: return 0.0;
    }
}

void GestureEngine::stopEverything (int offset) noexcept
{
    for (auto& voice : voices)
        voice.release();

    if (activeGesture >= 0)
    {
        ++blockLog.stops;
        blockLog.lastStopOffset = offset;
    }

    activeGesture = kNoGesture;
    stopCountdown = -1;
}

//==============================================================================
struct GestureEngine::Event
{
    int offset;
    int gesture;
    bool pressed;
};

struct GestureEngine::Action
{
    enum class Type
    {
        start,
        stop,     // stops the gesture if it is the one playing when the action's sample is reached
        latchStop // if that gesture is playing then, it plays on until stopAt and stops there
    };

    int offset;
    int gesture;
    Type type;
    juce::int64 stopAt; // latchStop: the sample of this block at which the gesture ends (may lie beyond it)
};

void GestureEngine::process (float* const* output, const float* const* input, int numChannels, int numSamples,
                             const juce::MidiBuffer& midi, TransportState& transport, GestureBank& bank,
                             const EngineBlockContext& context) noexcept
{
    blockLog = {};
    takeStopRequest();

    // Read the slot every block, so that edits reach the playing gesture.
    if (activeGesture >= 0)
        refreshCurrentVoice (transport, bank, context);

    Event events[kMaxEvents];
    const auto numEvents = collectEvents (events, midi, numSamples, bank, context);

    Action actions[kMaxActions];
    const auto numActions = makeActions (events, numEvents, actions, numSamples, transport, bank, context);

    renderBetweenActions (actions, numActions, output, input, numChannels, numSamples, transport, bank, context);

    const auto current = (size_t) currentVoice.load();
    anyVoiceSounding.store (voices[0].isSounding() || voices[1].isSounding());
    publishedActiveGesture.store (voices[current].isSounding() ? activeGesture : kNoGesture);
    publishedPendingGesture.store (pendingGesture);

    sampleClock += std::max (0, numSamples);
}

void GestureEngine::takeStopRequest() noexcept
{
    const auto request = stopRequest.exchange (kNoStopRequest);

    if (request == kStopEverything || (activeGesture >= 0 && request == activeGesture))
        stopEverything (0);

    if (request == kStopEverything || (pendingGesture >= 0 && request == pendingGesture))
        pendingGesture = kNoGesture;
}

int GestureEngine::collectEvents (Event* events, const juce::MidiBuffer& midi, int numSamples, const GestureBank& bank,
                                  const EngineBlockContext& context) noexcept
{
    int numEvents = 0;
    GuiTriggerRing::Entry entry;

    // The ring is always emptied; what does not fit is lost.
    while (triggerRing.pop (entry))
        if (numEvents < kMaxEvents)
            events[numEvents++] = { 0, entry.gesture, entry.pressed };

    if (context.triggerEdge != 0 && numEvents < kMaxEvents)
        events[numEvents++] = { 0, std::clamp (bank.selectedGesture.load(), 0, kNumPads - 1), context.triggerEdge > 0 };

    for (const auto metadata : midi)
    {
        if (numEvents >= kMaxEvents)
            break;

        if (metadata.numBytes < kNoteMessageBytes)
            continue;

        const auto type = metadata.data[0] & kStatusTypeMask;

        if (type != kNoteOnStatus && type != kNoteOffStatus)
            continue;

        // A data byte with the top bit set is not a note message, whatever its status byte says.
        if (((metadata.data[1] | metadata.data[2]) & kDataByteMask) != 0)
            continue;

        const auto pad = padOfNote (metadata.data[1], context.padNotes);

        if (pad < 0)
            continue;

        const auto offset = std::max (0, std::min (metadata.samplePosition, numSamples - 1));
        events[numEvents++] = { offset, pad, type == kNoteOnStatus && metadata.data[2] > 0 };
    }

    return numEvents;
}

int GestureEngine::makeActions (const Event* events, int numEvents, Action* actions, int numSamples,
                                const TransportState& transport, const GestureBank& bank,
                                const EngineBlockContext& context) noexcept
{
    const auto grid = quantizeGridBeats (context.quantize, transport);
    const auto playing = transport.isPlaying;
    const auto lengthIndex = std::clamp (context.gestureLength, 0, kMaxLengthIndex);
    int numActions = 0;

    const auto add = [&] (int offset, int gesture, Action::Type type, juce::int64 stopAt)
    {
        if (numActions < kMaxActions)
            actions[numActions++] = { offset, gesture, type, stopAt };
    };

    for (int i = 0; i < numEvents; ++i)
    {
        const auto& event = events[i];

        if (event.pressed)
        {
            if (grid > 0.0 && playing)
                pendingGesture = event.gesture; // a later press replaces an earlier one
            else
                add (event.offset, event.gesture, Action::Type::start, 0);
        }
        else if (lengthIndex == kHoldLengthIndex)
        {
            // Whether the release ends anything is decided when its sample is reached, so that it
            // also ends a gesture that a press earlier in this block has started (a short note).
            if (context.latch && playing)
                add (event.offset, event.gesture, Action::Type::latchStop,
                     (juce::int64) transport.samplesToNextGrid (transport.beatsPerBar()) + event.offset);
            else
                add (event.offset, event.gesture, Action::Type::stop, 0);

            if (event.gesture == pendingGesture)
                pendingGesture = kNoGesture; // released before its grid line: it never starts
        }
    }

    if (pendingGesture >= 0)
    {
        const auto untilLine = playing ? transport.samplesToNextGrid (grid) : 0;

        if (untilLine < numSamples || ! playing)
        {
            add (untilLine, pendingGesture, Action::Type::start, 0);
            pendingGesture = kNoGesture;
        }
    }

    if (context.triggerMode == kAutoTriggerMode && playing && lengthIndex != kHoldLengthIndex)
    {
        const auto length = gestureLengthBeats (lengthIndex, transport);
        const auto untilLine = transport.samplesToNextGrid (length);

        if (untilLine < numSamples)
        {
            // A long grid's tolerance can be wider than a sample, so the line just started near the
            // end of the previous block may count as "on the line" again at the start of this one.
            // A transport looping back to the line comes much later and starts it again.
            const auto perBeat = transport.samplesPerBeat();
            const auto line = std::round ((transport.ppqPosition + untilLine / perBeat) / length);
            const auto startClock = sampleClock + untilLine;
            const auto toleranceSamples = TransportState::kGridTolerance * length * perBeat + 1.0;
            const auto startedAlready = autoLineValid && line == lastAutoLine
                                        && (double) (startClock - lastAutoStartClock) <= toleranceSamples;

            if (! startedAlready)
            {
                add (untilLine, std::clamp (bank.selectedGesture.load(), 0, kNumPads - 1), Action::Type::start, 0);
                autoLineValid = true;
                lastAutoLine = line;
                lastAutoStartClock = startClock;
            }
        }
    }

    // Stable insertion sort by offset: equal offsets keep the order in which they were made.
    for (int i = 1; i < numActions; ++i)
    {
        const auto action = actions[i];
        auto j = i;

        for (; j > 0 && actions[j - 1].offset > action.offset; --j)
            actions[j] = actions[j - 1];

        actions[j] = action;
    }

    return numActions;
}

void GestureEngine::renderBetweenActions (const Action* actions, int numActions, float* const* output,
                                          const float* const* input, int numChannels, int numSamples,
                                          TransportState& transport, GestureBank& bank,
                                          const EngineBlockContext& context) noexcept
{
    if (numSamples <= 0)
    {
        // A block without samples still carries out its actions, so that no press is lost.
        for (int i = 0; i < numActions; ++i)
            carryOut (actions[i], 0, transport, bank, context);

        return;
    }

    int pos = 0;
    int next = 0;
    int end = 0;

    do
    {
        end = std::max (next < numActions ? actions[next].offset : numSamples, pos);
        auto stopNow = false;

        if (stopCountdown >= 0 && pos + stopCountdown < end)
        {
            end = pos + (int) stopCountdown;
            stopNow = true;
        }

        if (end > pos)
        {
            // Each voice's fade scales what the output holds, so the delay and reverb tails are
            // added only after both voices have faded: the other voice's fade cannot erase them.
            const auto piece = voices[0].getMaxBlockSize() > 0 ? voices[0].getMaxBlockSize() : end - pos;

            for (auto done = pos; done < end; done += piece)
            {
                const auto n = std::min (piece, end - done);

                for (auto& voice : voices)
                    voice.renderBlend (output, input, numChannels, done, n);

                for (auto& voice : voices)
                    voice.addTail (output, numChannels, done, n);
            }

            if (stopCountdown >= 0)
                stopCountdown -= end - pos;
        }

        // A countdown running out exactly at an action's sample lets the action go first.
        if (stopNow)
        {
            stopEverything (end);
        }
        else if (next < numActions && (actions[next].offset == end || end == pos))
        {
            carryOut (actions[next], end, transport, bank, context);
            ++next;
        }
        else if (end == pos)
        {
            break;
        }

        pos = end;
    } while (end < numSamples);
}

void GestureEngine::carryOut (const Action& action, int position, TransportState& transport, GestureBank& bank,
                              const EngineBlockContext& context) noexcept
{
    switch (action.type)
    {
        case Action::Type::start:
            startGesture (action.gesture, transport, bank, context);
            ++blockLog.starts;
            blockLog.lastStartOffset = position;
            break;

        case Action::Type::stop:
            if (action.gesture == activeGesture)
                stopEverything (position);
            break;

        case Action::Type::latchStop:
            if (action.gesture == activeGesture)
                stopCountdown = std::max ((juce::int64) 0, action.stopAt - position);
            break;
    }
}

void GestureEngine::refreshCurrentVoice (const TransportState& transport, const GestureBank& bank,
                                         const EngineBlockContext& context) noexcept
{
    float values[kNumGestureValues];
    readSlot (bank, std::min (activeGesture, kNumPads - 1), values);

    auto& voice = voices[(size_t) currentVoice.load()];

    voice.setMacros (values[gv::macroMovement] / kMacroFactorUnit, values[gv::macroSpace] / kMacroFactorUnit,
                     values[gv::macroDestroy] / kPercent);
    voice.setMotion (values[gv::motionTarget], values[gv::motionShape], values[gv::motionDirection],
                     values[gv::motionAmount]);

    const auto base = transport.samplesOfDivision (denominatorOf (values[gv::stutterDivision]),
                                                   choiceIndex (values[gv::stutterDivisionType], kMaxDivisionType));
    const auto repeat = (float) base * repeatScaleOf (values[gv::macroRepeat], context.repeatDiv);
    voice.setRepeatLength (repeat >= (float) TransportState::kMaxSamples ? TransportState::kMaxSamples
                                                                         : (repeat > 0.0f ? (int) repeat : 0));

    voice.setDivideRate (kDivideRates[choiceIndex (values[gv::divideFactor], kMaxDivideFactor)]);

    if (voice.isGateOn())
        voice.gateStep = transport.samplesOfDivision (denominatorOf (values[gv::gateDivision]), kStraight);

    if (voice.isDelayOn())
        voice.delaySamples = transport.samplesOfDivision (denominatorOf (values[gv::delayDivision]), kStraight);

    voice.updateLiveParameters (values);
}

void GestureEngine::startGesture (int gesture, TransportState& transport, GestureBank& bank,
                                  const EngineBlockContext& context) noexcept
{
    float snapshot[kNumGestureValues];
    readSlot (bank, gesture, snapshot);

    const auto perBeat = transport.samplesPerBeat();
    const auto beats = gestureLengthBeats (context.gestureLength, transport);
    // A gesture with a length lasts at least one sample, however fast the tempo.
    const auto length = beats > 0.0 ? std::max ((juce::int64) 1, toSampleCount (perBeat * beats)) : (juce::int64) -1;
    const auto bar = toSampleCount (transport.beatsPerBar() * perBeat);

    voices[(size_t) currentVoice.load()].release();
    const auto next = 1 - currentVoice.load();
    currentVoice.store (next);

    voices[(size_t) next].start (snapshot, transport, length, bar,
                                 repeatScaleOf (snapshot[gv::macroRepeat], context.repeatDiv));

    activeGesture = gesture;
    stopCountdown = length;
}
