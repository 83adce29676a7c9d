/*
 * Finds the built bundle on disk, turns it into a hosted instance and gives tests the means to
 * drive and measure it. Creation scans the bundle first and instantiates the first class found.
 * Parameter changes are then made by name, audio is pushed through block by block, and the result
 * is compared with a scaled reference. No state is kept between calls, so the caller prepares the
 * instance before processing.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>

namespace hostedplugin
{
juce::File bundle()
{
    // The build passes the module inside the bundle (Contents/x86_64-linux/Quillmoor.so); a host
    // is given the bundle folder three levels up.
    return juce::File (QUILLMOOR_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

juce::OwnedArray<juce::PluginDescription> describeBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle().getFullPathName());
    return types;
}

std::unique_ptr<juce::AudioPluginInstance> createInstance (double sampleRate, int blockSize)
{
    auto types = describeBundle();

    // ADD_FAILURE records the failure without leaving the function, so the null return is what
    // stops the first description from being dereferenced when the list is empty.
    if (types.isEmpty())
    {
        ADD_FAILURE() << "no plug-in class found in " << bundle().getFullPathName();
        return nullptr;
    }

    juce::AudioPluginFormatManager formats;
    // The manager takes ownership of the format and deletes it.
    formats.addFormat (new juce::VST3PluginFormat());

    juce::String error;
    auto instance = formats.createPluginInstance (*types.getFirst(), sampleRate, blockSize, error);

    if (instance == nullptr)
        ADD_FAILURE() << "loading the bundle failed: " << error;

    return instance;
}

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}

bool setNormalised (juce::AudioProcessor& processor, const juce::String& name, float normalisedValue)
{
    auto* parameter = findParameter (processor, name);

    if (parameter == nullptr)
        return false;

    parameter->setValueNotifyingHost (normalisedValue);
    return true;
}

juce::AudioBuffer<float> processInBlocks (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                          int blockSize, const juce::MidiBuffer& midiPerBlock)
{
    const auto channels = input.getNumChannels();
    juce::AudioBuffer<float> output (channels, input.getNumSamples());
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;

    // blockSize must be positive or start never advances. With 96000 samples and blocks of 512,
    // 187 full blocks cover 95744 samples and the last block holds 256.
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, input.getNumSamples() - start);
        // The last argument keeps the existing memory when the final block shrinks. Old contents
        // need not survive, as every channel is overwritten next.
        block.setSize (channels, length, false, false, true);

        for (int c = 0; c < channels; ++c)
            block.copyFrom (c, 0, input, c, start, length);

        // Renewed for each block because processBlock may change the buffer it is given. Event
        // positions count from the start of the block.
        midi = midiPerBlock;
        processor.processBlock (block, midi);

        for (int c = 0; c < channels; ++c)
            output.copyFrom (c, start, block, c, 0, length);
    }

    return output;
}

float maxDeviation (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input, float gain,
                    int start)
{
    // Stays 0 when start is at or past the end of the shorter buffer, since nothing is compared.
    float result = 0.0f;
    const auto channels = juce::jmin (output.getNumChannels(), input.getNumChannels());
    const auto samples = juce::jmin (output.getNumSamples(), input.getNumSamples());

    for (int c = 0; c < channels; ++c)
        for (int s = start; s < samples; ++s)
            result = std::fmax (result, std::abs (output.getSample (c, s) - gain * input.getSample (c, s)));

    return result;
}
} // namespace hostedplugin
