#include "engine/QuillmoorProcessor.h"

#include "engine/MidiMappingFile.h"
#include "engine/OutputMix.h"
#include "engine/Parameters.h"
#include "engine/StateXml.h"
#include "engine/PresetManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace
{
constexpr juce::uint8 kMidiClockTick = 0xf8;
constexpr juce::uint8 kMidiStart = 0xfa;
constexpr juce::uint8 kMidiContinue = 0xfb;
constexpr juce::uint8 kMidiStop = 0xfc;
constexpr juce::uint8 kMidiSongPosition = 0xf2;

std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& state, const char* id)
{
    auto* value = state.getRawParameterValue (id);
    jassert (value != nullptr);
    return value;
}

bool isOn (const std::atomic<float>* raw) noexcept
{
    return raw->load (std::memory_order_relaxed) > 0.5f;
}

//==================================================================================================
// The state tree's names.
const juce::Identifier paramIdId { "id" };
const juce::Identifier paramValueId { "value" };
const juce::Identifier uiActiveBankId { "uiActiveBank" };
constexpr const char* kLegacyMappingPrefix = "macroCC";

/** A mapping is a controller 0..127, 128 + a note 0..127, or -1 for none. */
constexpr int kNoMapping = -1;
constexpr int kLargestMapping = 128 + 127;


/** What a MidiBuffer stores before each event's bytes: its sample position and its size. */
constexpr int kMidiEventHeaderBytes = (int) (sizeof (juce::int32) + sizeof (juce::uint16));
/** The longest event anything in a block reads: notes, controllers and the clock's messages.
    Longer ones (system exclusive) are read by nothing. */
constexpr int kLongestReadMidiEvent = 3;

/** A stored property as a finite number, or nothing when it is missing, or is not a finite
    number ("nan" and "inf" text parse as such). */
std::optional<double> finiteNumber (const juce::var& value)
{
    if (value.isVoid())
        return std::nullopt;

    const auto number = static_cast<double> (value);

    if (! std::isfinite (number))
        return std::nullopt;

    return number;
}

/** An int property clamped to lo..hi, or the fallback when it is missing or not finite; read
    through double, so that no stored number reaches an undefined conversion. */
int readInt (const juce::var& value, int fallback, int lo, int hi)
{
    const auto number = finiteNumber (value);
    return number ? static_cast<int> (juce::jlimit (static_cast<double> (lo), static_cast<double> (hi), *number))
                  : fallback;
}

/** An old "macroCC" mapping, or none when it is missing or no valid mapping. */
int readLegacyMapping (const juce::var& value)
{
    const auto number = finiteNumber (value);

    if (! number || *number < kNoMapping || *number > kLargestMapping)
        return kNoMapping;

    return static_cast<int> (*number);
}

/** The bank a restored state asks for: "uiActiveBank", else the older "activeBank" of
    "GESTURES", else 0; clamped to 0..3. */
int readRestoredBank (const juce::ValueTree& state)
{
    constexpr auto widest = std::numeric_limits<int>::max();
    auto bank = readInt (state.getProperty (uiActiveBankId), -1, -widest, widest);

    if (bank < 0)
    {
        const auto gestures = state.getChildWithName (GestureBank::gesturesTreeType);
        bank = readInt (gestures.getProperty (GestureBank::legacyActiveBankId), 0, -widest, widest);
    }

    return juce::jlimit (0, kNumBanks - 1, bank);
}

/** Keeps only the first of several properties of one name, at every level. A damaged document
    can repeat an attribute; every reader sees the first, so only the first may be saved again. */
void keepFirstOfEachProperty (juce::ValueTree& tree)
{
    const auto count = tree.getNumProperties();
    bool repeated = false;

    for (int i = 0; i < count && ! repeated; ++i)
        for (int j = i + 1; j < count && ! repeated; ++j)
            repeated = tree.getPropertyName (i) == tree.getPropertyName (j);

    if (repeated)
    {
        std::vector<std::pair<juce::Identifier, juce::var>> firsts;

        for (int i = 0; i < count; ++i)
        {
            const auto name = tree.getPropertyName (i);

            if (std::none_of (firsts.begin(), firsts.end(),
                              [&name] (const auto& entry) { return entry.first == name; }))
                firsts.emplace_back (name, tree.getProperty (name));
        }

        tree.removeAllProperties (nullptr);

        for (const auto& [name, value] : firsts)
            tree.setProperty (name, value, nullptr);
    }

    for (auto child : tree)
        keepFirstOfEachProperty (child);
}
} // namespace

QuillmoorProcessor::QuillmoorProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, PresetManager::stateType, createParameterLayout()),
      gestureBank (parameters),
      // The replacement reloads the gestures itself, so nothing is left to do after a load.
      presetManager (
          parameters, {}, [this] { gestureBank.flushPendingEdit(); },
          [this] (const juce::ValueTree& preset) { replaceWithPresetState (preset); },
          [this] { return copyCurrentState(); })
{
    raw.enabled = rawValue (parameters, "global.enabled");
    raw.dryWet = rawValue (parameters, "global.dryWet");
    raw.outputGain = rawValue (parameters, "global.outputGain");
    raw.trigger = rawValue (parameters, "stutter.trigger");
    raw.triggerMode = rawValue (parameters, "global.triggerMode");
    raw.gestureLength = rawValue (parameters, "global.gestureLength");
    raw.quantize = rawValue (parameters, "global.quantize");
    raw.latch = rawValue (parameters, "global.latch");
    raw.limiterOn = rawValue (parameters, "global.limiter");
    raw.repeatDiv = rawValue (parameters, "macro.repeatDiv");
    raw.clockBpm = rawValue (parameters, "clock.bpm");
    raw.linkEnabled = rawValue (parameters, "link.enabled");

    handoverTimer.startTimerHz (kHandoverTimerHz);

    for (size_t k = 0; k < learnableParameters.size(); ++k)
    {
        learnableParameters[k] = parameters.getParameter (MidiMapping::learnableParameterIds[k]);
        jassert (learnableParameters[k] != nullptr);
    }

    loadMidiMappings();

    // The memory of a stereo device at 48 kHz (the history, the voices' captures and sends) is
    // taken and first touched here, so that a first prepareToPlay at that rate or below only
    // clears it. The standalone's player runs that prepare while holding the lock its audio
    // callback waits on: taking and faulting in those 20-odd MB there lasted longer than a JACK
    // period and gave an xrun at every start. Nothing is prepared yet: the dry buffer stays empty,
    // so a block before prepareToPlay still passes unchanged.
    inputHistory.resize (getTotalNumOutputChannels(), (int) (kReservedSampleRate * kHistorySeconds));
    gestureEngine.prepare (kReservedSampleRate, kReservedBlockSize, getTotalNumOutputChannels(), inputHistory);
}

QuillmoorProcessor::~QuillmoorProcessor()
{
    // A state step still posted to the message thread must find the processor gone.
    aliveToken.reset();
    handoverTimer.stopTimer();
    cancelPendingUpdate();

    // A learn made just before the instance closes must not be lost with the handover still
    // waiting; the file is only ever written on the message thread.
    if (juce::MessageManager::existsAndIsCurrentThread() && midiMapping.mappingsDirty.exchange (false))
        saveMidiMappings();
}

//==================================================================================================
bool QuillmoorProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    const auto input = layouts.getMainInputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return input == output
        || (input == juce::AudioChannelSet::mono() && output == juce::AudioChannelSet::stereo());
}

void QuillmoorProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const auto maxBlock = juce::jmax (0, maximumExpectedSamplesPerBlock);

    transport.setSampleRate (sampleRate);
    midiClock.prepare (sampleRate);
    linkSync.prepare (sampleRate, maxBlock);

    const auto channels = juce::jmax (1, getTotalNumOutputChannels());
    inputHistory.resize (channels, (int) (sampleRate * kHistorySeconds));
    gestureEngine.prepare (sampleRate, maxBlock, channels, inputHistory);

    if (dryBuffer.getNumChannels() != channels || dryBuffer.getNumSamples() != maxBlock)
        dryBuffer.setSize (channels, maxBlock, false, false, false);

    // setSize only reserves the memory (and clear() may just set a flag); written here, its pages
    // are not first touched by the audio thread.
    for (int c = 0; c < dryBuffer.getNumChannels(); ++c)
        juce::FloatVectorOperations::clear (dryBuffer.getWritePointer (c), dryBuffer.getNumSamples());

    // The MIDI of one piece of a block longer than prepared; written once here, so that its pages
    // are not first touched by the audio thread either.
    pieceMidi.ensureSize (kPieceMidiBytes);
    pieceMidi.data.insertMultiple (0, 0, (int) kPieceMidiBytes);
    pieceMidi.clear();

    for (auto* smoother : { &dryWetSmoother, &outputGainSmoother })
    {
        smoother->reset (sampleRate, kSmoothingSeconds);
        smoother->setCurrentAndTargetValue (smoother->getTargetValue());
    }

    limiter.prepare (sampleRate);
}

//==================================================================================================
int QuillmoorProcessor::choiceIndex (const std::atomic<float>* value, int maxIndex) noexcept
{
    return juce::jlimit (0, maxIndex, (int) value->load (std::memory_order_relaxed));
}

void QuillmoorProcessor::passMidiClock (const juce::MidiBuffer& midi, int numSamples) noexcept
{
    int previous = 0;

    // Raw bytes, not MidiMessage copies: a long system-exclusive message would allocate.
    for (const auto event : midi)
    {
        if (event.numBytes < 1)
            continue;

        const auto status = event.data[0];

        if (status != kMidiClockTick && status != kMidiStart && status != kMidiContinue
            && status != kMidiStop && status != kMidiSongPosition)
            continue;

        const auto position = juce::jlimit (0, numSamples, event.samplePosition);
        midiClock.advance (position - previous);
        previous = position;

        switch (status)
        {
            case kMidiClockTick: midiClock.onClock(); break;
            case kMidiStart:     midiClock.onStart(); break;
            case kMidiContinue:  midiClock.onContinue(); break;
            case kMidiStop:      midiClock.onStop(); break;
            default:
                if (event.numBytes >= 3)
                    midiClock.onSongPosition ((event.data[1] & 0x7f) | ((event.data[2] & 0x7f) << 7));
                break;
        }
    }

    midiClock.advance (numSamples - previous);
}

void QuillmoorProcessor::selectTempoSource (int numSamples) noexcept
{
    auto bpm = transport.bpm;
    auto ppq = transport.ppqPosition;
    bool hostTempo = false;
    bool playing = false;
    int numerator = 0;
    int denominator = 0;

    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            // A non-finite tempo or position counts as not given: stored, it would stay in the
            // transport and poison the internal clock, which continues from the last position.
            if (const auto hostBpm = position->getBpm(); hostBpm && std::isfinite (*hostBpm))
            {
                bpm = *hostBpm;
                hostTempo = true;
            }

            // A later piece of a block longer than prepared starts that much after the position the
            // host gave for the block.
            if (const auto hostPpq = position->getPpqPosition(); hostPpq && std::isfinite (*hostPpq))
                ppq = *hostPpq + pieceOffset * bpm / (60.0 * transport.sampleRate);

            playing = position->getIsPlaying();

            if (const auto signature = position->getTimeSignature())
            {
                numerator = signature->numerator;
                denominator = signature->denominator;
            }
        }
    }

    int source = tempoSourceInternal;

    if (linkSync.isEnabled())
    {
        const auto timeline = linkSync.getTimelineAtOutput();
        transport.updateFromHost (timeline.tempo, timeline.beat, true, 0, 0);
        source = tempoSourceLink;
    }
    else if (hostTempo)
    {
        transport.updateFromHost (bpm, ppq, playing, numerator, denominator);
        source = tempoSourceHost;
    }
    else if (midiClock.valid)
    {
        // The follower has already moved through the whole block; step back to the block's
        // first sample at the measured tempo, so a start within the block puts beat 0 exactly
        // where it arrived.
        const auto samplesPerBeat = 60.0 / midiClock.bpm * midiClock.sampleRate;
        const auto blockBeats = samplesPerBeat > 0.0 ? numSamples / samplesPerBeat : 0.0;
        transport.updateFromHost (midiClock.bpm, midiClock.getPositionBeats() - blockBeats,
                                  midiClock.running, 0, 0);
        source = tempoSourceMidiClock;
    }
    else
    {
        transport.setBpm (raw.clockBpm->load (std::memory_order_relaxed));
        transport.advanceInternalClock (0);
    }

    blockStart = transport;

    // The internal clock moves on by this block only after the block's start has been taken.
    if (source == tempoSourceInternal)
        transport.advanceInternalClock (numSamples);

    tempoSource.store (source, std::memory_order_relaxed);
    currentBpm.store (transport.bpm, std::memory_order_relaxed);
}

void QuillmoorProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto prepared = dryBuffer.getNumSamples();

    if (prepared <= 0 || numSamples <= prepared)
    {
        pieceOffset = 0;
        processPiece (buffer, midi);
        return;
    }

    // Longer than prepared, as hosts may send: consecutive pieces of at most the prepared size,
    // each with its own MIDI at its own offset, so the block sounds as the same audio and MIDI in
    // prepared-size blocks would. The piece buffers only point into the host's (no allocation
    // for the two channels a layout of ours has).
    for (int start = 0; start < numSamples; start += prepared)
    {
        const auto length = juce::jmin (prepared, numSamples - start);
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);

        copyMidiPiece (midi, start, length, start + length >= numSamples);
        pieceOffset = start;
        processPiece (piece, pieceMidi);
    }

    pieceOffset = 0;
    pieceMidi.clear();
}

void QuillmoorProcessor::copyMidiPiece (const juce::MidiBuffer& midi, int start, int length, bool last) noexcept
{
    pieceMidi.clear();

    for (const auto event : midi)
    {
        // Events before the block belong to its first piece and events past its end to its last,
        // where they are clamped as a block of the prepared size would clamp them.
        const auto position = event.samplePosition;
        const bool inPiece = (start == 0 || position >= start) && (last || position < start + length);

        if (! inPiece || event.numBytes <= 0 || event.numBytes > kLongestReadMidiEvent)
            continue;

        // Never grown here; an absurd flood of events beyond the reserved room is left out.
        if (pieceMidi.data.size() + kMidiEventHeaderBytes + event.numBytes > (int) kPieceMidiBytes)
            break;

        pieceMidi.addEvent (event.data, event.numBytes, position - start);
    }
}

void QuillmoorProcessor::processPiece (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto numSamples = buffer.getNumSamples();
    const auto chans = juce::jmin (dryBuffer.getNumChannels(), buffer.getNumChannels());

    // 1. Output channels beyond the inputs receive channel 0, bypassed or not.
    for (auto k = juce::jmax (1, getTotalNumInputChannels()); k < getTotalNumOutputChannels(); ++k)
        if (k < buffer.getNumChannels() && numSamples > 0 && ! buffer.hasBeenCleared())
            buffer.copyFrom (k, 0, buffer, 0, 0, numSamples);

    // 2. and 3. MIDI clock, then the tempo source of this block.
    passMidiClock (midi, numSamples);
    selectTempoSource (numSamples);

    // 4. MIDI learn and mapped controllers, bypassed or not.
    midiMapping.processBlockMidi (midi);

    // 5. Bypass: the engine stays reset, the audio as it came.
    if (! isOn (raw.enabled))
    {
        gestureEngine.reset();
        return;
    }

    // 6. A block before prepareToPlay passes unchanged (processBlock cuts longer ones into pieces).
    if (numSamples > dryBuffer.getNumSamples() || numSamples <= 0)
        return;

    // 7. and 8. Dry copy and input history.
    for (int c = 0; c < chans; ++c)
        dryBuffer.copyFrom (c, 0, buffer, c, 0, numSamples);

    inputHistory.push (buffer.getArrayOfReadPointers(), chans, numSamples);

    // 9. and 10. The engine leaves the wet signal in the buffer.
    const auto context = makeEngineContext();
    gestureEngine.process (buffer.getArrayOfWritePointers(), dryBuffer.getArrayOfReadPointers(), chans,
                           numSamples, midi, blockStart, gestureBank, context);

    // 11. and 12. Dry/wet and output gain, smoothed per sample.
    dryWetSmoother.setTargetValue (raw.dryWet->load (std::memory_order_relaxed) * 0.01f);

    const auto gainDb = raw.outputGain->load (std::memory_order_relaxed);
    outputGainSmoother.setTargetValue (gainDb > kSilenceDb ? std::pow (10.0f, gainDb * 0.05f) : 0.0f);

    auto* const* wet = buffer.getArrayOfWritePointers();
    outputMix::apply (wet, dryBuffer.getArrayOfReadPointers(), chans, numSamples, dryWetSmoother, outputGainSmoother);

    // 13. Safety limiter.
    if (isOn (raw.limiterOn))
        applySafetyLimiter (wet, chans, numSamples);
}

EngineBlockContext QuillmoorProcessor::makeEngineContext() noexcept
{
    for (size_t pad = 0; pad < blockPadNotes.size(); ++pad)
        blockPadNotes[pad] = midiMapping.padNotes[pad].load (std::memory_order_relaxed);

    EngineBlockContext context;
    context.triggerMode = choiceIndex (raw.triggerMode, 1);
    context.padNotes = blockPadNotes.data();
    context.gestureLength = choiceIndex (raw.gestureLength, 7);
    context.quantize = choiceIndex (raw.quantize, 6);
    context.latch = isOn (raw.latch);
    context.repeatDiv = isOn (raw.repeatDiv);

    const bool triggerOn = isOn (raw.trigger);
    context.triggerEdge = triggerOn == lastTriggerOn ? 0 : (triggerOn ? 1 : -1);
    lastTriggerOn = triggerOn;

    return context;
}

void QuillmoorProcessor::applySafetyLimiter (float* const* channels, int numChannels, int numSamples) noexcept
{
    limiter.process (channels, numChannels, numSamples);
}

//==================================================================================================
juce::ValueTree QuillmoorProcessor::copyCurrentState()
{
    // Every program write to the state tree holds the bank's tree lock, so while it is held here
    // the copy is the only thing touching the tree; a gesture edit not yet written goes into the
    // copy only, leaving the live tree to the message thread.
    const juce::ScopedLock lock (gestureBank.getTreeLock());
    auto copy = parameters.copyState();
    gestureBank.writePendingEditInto (copy);
    return copy;
}

void QuillmoorProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Hosts may save on any thread; the copy is taken under the tree lock.
    gestureBank.flushPendingEdit();

    juce::ValueTree copy;
    int bank = 0;
    {
        const juce::ScopedLock lock (gestureBank.getTreeLock());
        copy = copyCurrentState();

        // A restore whose message-thread step has not run yet has already replaced the tree; its
        // bank belongs with it.
        const auto pending = pendingRestoredBank.load();
        bank = pending != kKeepActiveBank ? pending : gestureBank.activeBank.load();
    }

    copy.setProperty (uiActiveBankId, bank, nullptr);

    if (const auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);
}

void QuillmoorProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    const auto size = static_cast<size_t> (sizeInBytes);

    if (stateXml::isUnsafeHostBlock (data, size))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    // The type exactly (hasTagName ignores case), and no attribute twice.
    if (xml == nullptr || xml->getTagName() != PresetManager::stateType.toString() ||
        stateXml::hasDuplicateAttributes (*xml))
        return;

    stateXml::removeTextElements (*xml);
    auto state = juce::ValueTree::fromXml (*xml);

    if (! state.isValid())
        return;

    importLegacyMidiMappings (state);
    const auto bank = readRestoredBank (state);
    repairIncomingState (state);
    replaceWholeState (state, bank, true);
}

void QuillmoorProcessor::importLegacyMidiMappings (const juce::ValueTree& state)
{
    // Mappings are per user now; an existing mapping file outranks what an old state carried.
    if (PresetManager::getPresetsFolder().getChildFile ("midi-mappings.xml").existsAsFile())
        return;

    bool anyMapped = false;

    for (int target = 0; target < MidiMapping::kNumTargets; ++target)
    {
        const auto mapping = readLegacyMapping (state.getProperty (kLegacyMappingPrefix + juce::String (target)));
        midiMapping.targetMappings[static_cast<size_t> (target)].store (mapping);
        anyMapped = anyMapped || mapping != kNoMapping;
    }

    // The handover timer writes the file on the message thread.
    if (anyMapped)
        midiMapping.mappingsDirty.store (true);
}

void QuillmoorProcessor::repairIncomingState (juce::ValueTree& state) const
{
    keepFirstOfEachProperty (state);

    for (int pad = 0; pad < kNumPads; ++pad)
        state.removeProperty (GestureBank::kPadKeyPrefix + juce::String (pad), nullptr);

    // Every child of the root whose "id" names a parameter is what the framework connects that
    // parameter to, whatever the child's type, so every such child is repaired.
    for (auto child : state)
    {
        const auto* parameter = parameters.getParameter (child.getProperty (paramIdId).toString());
        const auto* stored = child.getPropertyPointer (paramValueId);

        if (parameter == nullptr || stored == nullptr)
            continue;

        // Clamped in double, before the framework narrows the value to a float; a value that is
        // no number at all takes the parameter's default.
        const auto& range = parameter->getNormalisableRange();
        const auto number = finiteNumber (*stored);
        const auto repaired =
            number ? juce::jlimit (static_cast<double> (range.start), static_cast<double> (range.end), *number)
                   : static_cast<double> (parameter->convertFrom0to1 (parameter->getDefaultValue()));

        if (! number || repaired != *number)
            child.setProperty (paramValueId, static_cast<float> (repaired), nullptr);
    }

    auto gestures = state.getChildWithName (GestureBank::gesturesTreeType);

    while (gestures.getNumChildren() > kNumSlots)
        gestures.removeChild (gestures.getNumChildren() - 1, nullptr);
}

void QuillmoorProcessor::replaceWholeState (const juce::ValueTree& newState, int bank, bool notifyHost)
{
    juce::uint32 generation = 0;
    {
        // Ours first, then the framework's own lock inside replaceState: the same order as a
        // save, so the two can never wait for each other.
        const juce::ScopedLock lock (gestureBank.getTreeLock());
        gestureBank.beginStateReplacement();
        parameters.replaceState (newState);
        generation = ++stateGeneration;
        pendingRestoredBank.store (bank);
    }

    if (notifyHost)
        gestureBank.notifyHostOfAllParameters();

    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
    {
        completeStateReplacement (bank, generation);
        return;
    }

    // The step holds the processor only weakly; the processor is destroyed on the message
    // thread, so a step that finds the token alive runs with the processor alive.
    const std::weak_ptr<QuillmoorProcessor*> alive = aliveToken;
    const auto posted = juce::MessageManager::callAsync (
        [alive, bank, generation]
        {
            if (const auto processor = alive.lock())
                (*processor)->completeStateReplacement (bank, generation);
        });

    // A message loop that takes no more messages is shutting down; nothing else will run there.
    if (! posted)
        completeStateReplacement (bank, generation);
}

void QuillmoorProcessor::replaceWithPresetState (const juce::ValueTree& preset)
{
    auto state = preset.createCopy();
    repairIncomingState (state);
    replaceWholeState (state, kKeepActiveBank, true);
}

void QuillmoorProcessor::completeStateReplacement (int bank, juce::uint32 generation)
{
    {
        const juce::ScopedLock lock (gestureBank.getTreeLock());

        if (generation == stateGeneration.load())
        {
            // Stored directly: a restored bank is no bank switch, so nothing is stopped.
            if (bank != kKeepActiveBank)
                gestureBank.activeBank.store (juce::jlimit (0, kNumBanks - 1, bank));

            pendingRestoredBank.store (kKeepActiveBank);
        }
    }

    gestureBank.endStateReplacement();
}

//==================================================================================================
void QuillmoorProcessor::pushUndoSnapshot()
{
    gestureBank.flushPendingEdit();
    stateHistory.push (copyCurrentState());
}

bool QuillmoorProcessor::undo()
{
    if (! stateHistory.canUndo())
        return false;

    gestureBank.flushPendingEdit();
    const auto previous = stateHistory.takeUndo (copyCurrentState());

    if (! previous.isValid())
        return false;

    replaceWholeState (previous, kKeepActiveBank, false);
    return true;
}

bool QuillmoorProcessor::redo()
{
    if (! stateHistory.canRedo())
        return false;

    gestureBank.flushPendingEdit();
    const auto next = stateHistory.takeRedo (copyCurrentState());

    if (! next.isValid())
        return false;

    replaceWholeState (next, kKeepActiveBank, false);
    return true;
}

//==================================================================================================
void QuillmoorProcessor::handleAsyncUpdate()
{
    // 1. Values mapped MIDI gave the learnable parameters, then the mapping file. The file is
    // written only when something changed it, so a file this instance could not read stays as
    // it is until the user learns or resets a mapping.
    applyMappedParameterValues();

    // A pad reset the audio thread was too busy for, while it has not run another block since.
    midiMapping.carryOutPadResets();

    if (midiMapping.mappingsDirty.exchange (false))
        saveMidiMappings();

    // 2. A bank asked for by MIDI.
    const auto request = midiMapping.bankRequest.exchange (-1);

    if (request >= 0)
        setActiveBank (juce::jmin (request, kNumBanks - 1));
}

void QuillmoorProcessor::applyMappedParameterValues()
{
    for (int k = 0; k < MidiMapping::kNumParameterTargets; ++k)
    {
        const auto value = midiMapping.takePendingTargetValue (k);

        if (value >= 0.0f && learnableParameters[(size_t) k] != nullptr)
            learnableParameters[(size_t) k]->setValueNotifyingHost (value);
    }
}

void QuillmoorProcessor::resetPadNote (int pad)
{
    // A reset the audio thread carries out instead marks the file dirty there.
    if (midiMapping.resetPadNote (pad))
        markMappingsDirty();
}

void QuillmoorProcessor::markMappingsDirty()
{
    midiMapping.mappingsDirty.store (true);
    triggerAsyncUpdate();
}

void QuillmoorProcessor::loadMidiMappings()
{
    auto values = midiMapping.snapshot();

    if (MidiMappingFile::read (MidiMappingFile::getDefaultFile(), values))
        midiMapping.apply (values);
}

void QuillmoorProcessor::saveMidiMappings()
{
    MidiMappingFile::write (MidiMappingFile::getDefaultFile(), midiMapping.snapshot());
}

void QuillmoorProcessor::setActiveBank (int bank)
{
    const auto clamped = juce::jlimit (0, kNumBanks - 1, bank);

    if (clamped != gestureBank.activeBank.load())
    {
        gestureEngine.requestStop (-1);
        gestureBank.selectBank (clamped);
    }
}

juce::var QuillmoorProcessor::getStateProperty (const juce::Identifier& property)
{
    const juce::ScopedLock lock (gestureBank.getTreeLock());
    return parameters.state.getProperty (property);
}

void QuillmoorProcessor::setStateProperty (const juce::Identifier& property, const juce::var& value)
{
    const juce::ScopedLock lock (gestureBank.getTreeLock());
    parameters.state.setProperty (property, value, nullptr);
}

void QuillmoorProcessor::HandoverTimer::timerCallback()
{
    processor.handleAsyncUpdate();
}

void QuillmoorProcessor::updateLinkEnabled()
{
    const bool standalone = wrapperType == juce::AudioProcessor::wrapperType_Standalone;
    linkSync.setEnabled (standalone && isOn (raw.linkEnabled));
}

juce::AudioProcessorEditor* QuillmoorProcessor::createEditor()
{
    return editorFactory != nullptr ? editorFactory (*this) : nullptr;
}
