#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** A small host of the project's own: it loads the built Quillmoor.vst3 bundle from disk through
    the framework's VST3 hosting, exactly as a DAW would, and drives the hosted instance. Nothing
    here links or includes the product's code; everything goes through the bundle's factory.

    Every function runs on the test's main thread, which is the framework's message thread (the
    VST3 format asks for creation, preparation and state calls there). Audio is processed on that
    thread too, so allocations can be counted per thread.
*/
namespace hostedplugin
{
/** The bundle folder built in this build tree (build/Quillmoor_artefacts/Release/VST3/Quillmoor.vst3). */
juce::File bundle();

/** The classes the bundle's factory lists, described by the framework's VST3 scanner. */
juce::OwnedArray<juce::PluginDescription> describeBundle();

/** A new instance of the bundle's one class, not yet prepared; nullptr when loading fails (the
    reason then goes to the test log). */
std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize);

/** The hosted parameter with this name, searched in index order; nullptr when there is none. */
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name);

/** Sets a hosted parameter by name to a normalised value (0..1). The hosted VST3 instance sends
    it to the plug-in's processor with the next processed block. Returns false when the name is
    unknown. */
bool setNormalised (juce::AudioProcessor& processor, const juce::String& name, float normalisedValue);

/** Runs input through the processor in consecutive blocks of blockSize samples (the last block
    may be shorter) and returns the output. Each block gets a copy of midiPerBlock. The input must
    have as many channels as the processor's buffer needs (the larger of its input and output
    channel counts). */
juce::AudioBuffer<float> processInBlocks (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                          int blockSize, const juce::MidiBuffer& midiPerBlock = {});

/** Largest absolute difference between output and input × gain, over the common channels, from
    start to the end. */
float maxDeviation (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input, float gain,
                    int start);
} // namespace hostedplugin
