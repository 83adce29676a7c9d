#include "engine/QuillmoorProcessor.h"

#include "engine/MidiMappingFile.h"
#include "engine/Parameters.h"

#include <cmath>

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
} // namespace

QuillmoorProcessor::QuillmoorProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "ZembraState", createParameterLayout()),
      gestureBank (parameters)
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
}

QuillmoorProcessor::~QuillmoorProcessor()
{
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

            if (const auto hostPpq = position->getPpqPosition(); hostPpq && std::isfinite (*hostPpq))
                ppq = *hostPpq;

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

    // 6. A block longer than prepared (or any block before prepareToPlay) passes unchanged.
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
    const auto* const* dry = dryBuffer.getArrayOfReadPointers();

    for (int s = 0; s < numSamples; ++s)
    {
        const auto w = dryWetSmoother.getNextValue();
        const auto g = outputGainSmoother.getNextValue();

        for (int c = 0; c < chans; ++c)
            wet[c][s] = ((1.0f - w) * dry[c][s] + w * wet[c][s]) * g;
    }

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
void QuillmoorProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Hosts may save on any thread. Every program write to the state tree holds the bank's tree
    // lock, so while it is held here the save is the only writer; a gesture edit not yet written
    // goes into the saved copy only, leaving the live tree to the message thread.
    juce::ValueTree copy;
    {
        const juce::ScopedLock lock (gestureBank.getTreeLock());
        copy = parameters.copyState();
        gestureBank.writePendingEditInto (copy);
    }

    if (const auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);
}

void QuillmoorProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    parameters.replaceState (juce::ValueTree::fromXml (*xml));

    // The gestures follow the restored tree; a restore from another thread is completed with the
    // full state handling of MIDI learn and undo.
    if (juce::MessageManager::existsAndIsCurrentThread())
        gestureBank.reloadFromTree();
}

//==================================================================================================
void QuillmoorProcessor::handleAsyncUpdate()
{
    // 1. Values mapped MIDI gave the learnable parameters, then the mapping file. The file is
    // written only when something changed it, so a file this instance could not read stays as
    // it is until the user learns or resets a mapping.
    applyMappedParameterValues();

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
    midiMapping.resetPadNote (pad);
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
