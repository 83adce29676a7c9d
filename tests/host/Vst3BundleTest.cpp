#include "HostedPlugin.h"
#include "Vst3ProgramList.h"

#include "support/SignalHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

// Outside-in tests of the built VST3 bundle: the bundle is loaded from disk by the framework's
// VST3 hosting and driven only through what a DAW sees (the factory's class description, the
// hosted parameters, bus layouts, processing and the state chunk).

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
constexpr double kSineHz = 440.0;
constexpr float kMinusSixDbfs = 0.501187f;
constexpr float kTolerance = 1.0e-6f;

// Two seconds of signal; the second half is compared, well after the 20 ms smoothers settled.
constexpr int kSignalSamples = 2 * (int) kSampleRate;
constexpr int kSteadyStart = kSignalSamples / 2;

// The 72 host parameters of the product, in host index order.
constexpr std::array<const char*, 72> kParameterNames {
    "On/Off",          "Dry/Wet",       "Output",           "Trigger Mode",     "Gesture Length",   "Quantize",
    "Latch",           "Limiter",       "Gesture Trigger",  "Repeat",           "Repeat Div",       "Movement",
    "Space",           "Destroy",       "Stutter On",       "Stutter Division", "Stutter Div Type", "Stutter Smoothing",
    "Stutter Reverse", "Gate On",       "Gate Division",    "Gate Depth",       "Gate Attack",      "Gate Release",
    "Gate Pattern",    "Filter On",     "Filter Type",      "Filter Cutoff",    "Filter Resonance", "Filter Mod",
    "Pitch On",        "Pitch",         "Pitch Glide",      "Delay On",         "Delay Division",   "Delay Feedback",
    "Delay Filter",    "Delay Mix",     "Ping-Pong",        "Crush On",         "Crush Bits",       "Crush Rate",
    "Crush Mix",       "Tape Stop On",  "Tape Curve",       "Reverb On",        "Reverb Size",      "Reverb Damp",
    "Reverb Mix",      "Divide On",     "Divide Factor",    "Divide Bars",      "Divide Smoothing", "Flanger On",
    "Flanger Rate",    "Flanger Depth", "Flanger Feedback", "Flanger Mix",      "Flanger Stereo",   "Drive On",
    "Drive Amount",    "Drive Tone",    "Drive Mix",        "Ring Mod On",      "Ring Mod Freq",    "Ring Mod Mix",
    "Motion Target",   "Motion Shape",  "Motion Direction", "Motion Amount",    "Clock BPM",        "Ableton Link"};

constexpr juce::uint32 fourCharCode (const char (&code)[5])
{
    return (juce::uint32) (juce::uint8) code[0] << 24 | (juce::uint32) (juce::uint8) code[1] << 16 |
           (juce::uint32) (juce::uint8) code[2] << 8 | (juce::uint32) (juce::uint8) code[3];
}

// The framework's VST3 wrapper forms the audio component's class ID from two fixed words and the
// manufacturer and plug-in codes; the host's description hashes the four words into its unique ID.
int expectedUniqueId()
{
    constexpr juce::uint32 wrapperWords[] = {0xabcdef01u, 0x9182faebu};
    const std::array<juce::uint32, 4> classId {wrapperWords[0], wrapperWords[1], fourCharCode ("Zmbr"),
                                               fourCharCode ("Zmqx")};
    juce::uint32 hash = 0;

    for (const auto word : classId)
        hash = hash * 31u + word;

    return (int) hash;
}

std::unique_ptr<juce::AudioPluginInstance> preparedInstance()
{
    auto instance = hostedplugin::createInstance (kSampleRate, kBlockSize);

    if (instance != nullptr)
        instance->prepareToPlay (kSampleRate, kBlockSize);

    return instance;
}

juce::AudioBuffer<float> sineInput (int numChannels = 2)
{
    juce::AudioBuffer<float> input (numChannels, kSignalSamples);
    testsignals::fillSine (input, kSineHz, kSampleRate, kMinusSixDbfs);
    return input;
}
} // namespace

//==================================================================================================
TEST (Vst3Bundle, FactoryDescribesOneEffectClass)
{
    const auto types = hostedplugin::describeBundle();
    ASSERT_EQ (types.size(), 1);
    const auto& description = *types.getFirst();

    EXPECT_EQ (description.name, "Quillmoor");
    EXPECT_EQ (description.manufacturerName, "Brenlow Audio");
    EXPECT_EQ (description.version, "1.2.3");
    EXPECT_TRUE (description.category.contains ("Fx")) << description.category;
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
    EXPECT_EQ (description.uniqueId, expectedUniqueId());
}

TEST (Vst3Bundle, InstanceTakesMidiAndReportsItsTail)
{
    auto instance = preparedInstance();
    ASSERT_NE (instance, nullptr);

    EXPECT_EQ (instance->getName(), "Quillmoor");
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_DOUBLE_EQ (instance->getTailLengthSeconds(), 4.0);
}

/** Hosts list the programs of the controller's program lists and store the chosen one by name,
    and a VST3 validator fails a program without a name. The one program is "Default", on every
    load. */
TEST (Vst3Bundle, EveryListedProgramHasItsStableName)
{
    // A hosted instance keeps the module entered while the lists are read from its factory.
    auto instance = hostedplugin::createInstance (kSampleRate, kBlockSize);
    ASSERT_NE (instance, nullptr);

    for (int load = 0; load < 2; ++load)
    {
        const auto names = vst3programs::listedProgramNames();
        ASSERT_TRUE (names.has_value());
        ASSERT_EQ (names->size(), 1) << names->joinIntoString (", ");

        for (const auto& name : *names)
            EXPECT_TRUE (name.isNotEmpty()) << "load " << load;

        EXPECT_EQ ((*names)[0], "Default") << "load " << load;
    }
}

//==================================================================================================
TEST (Vst3Bundle, ParametersAppearByNameInOrder)
{
    auto instance = hostedplugin::createInstance (kSampleRate, kBlockSize);
    ASSERT_NE (instance, nullptr);
    const auto& parameters = instance->getParameters();

    ASSERT_GE (parameters.size(), (int) kParameterNames.size());

    for (size_t i = 0; i < kParameterNames.size(); ++i)
        EXPECT_EQ (parameters[(int) i]->getName (1024), kParameterNames[i]) << "index " << i;

    // After the product's parameters the VST3 wrapper adds its own: one bypass parameter, then
    // (the framework's MIDI controller emulation) one "MIDI CC channel|number" parameter per
    // controller of every channel. Nothing of the product's may follow.
    const auto wrapperStart = (int) kParameterNames.size();
    ASSERT_GT (parameters.size(), wrapperStart);
    EXPECT_EQ (instance->getBypassParameter(), parameters[wrapperStart]);

    for (int i = wrapperStart + 1; i < parameters.size(); ++i)
    {
        ASSERT_TRUE (parameters[i]->getName (1024).startsWith ("MIDI CC "))
            << "index " << i << ": " << parameters[i]->getName (1024);
    }
}

//==================================================================================================
TEST (Vst3Bundle, BusLayouts)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    struct LayoutCase
    {
        const char* label;
        juce::AudioChannelSet input, output;
        bool accepted;
    };

    const LayoutCase cases[] = {
        {"stereo -> stereo", stereo, stereo, true},
        {"mono -> stereo", mono, stereo, true},
        {"stereo -> mono", stereo, mono, false},
    };

    auto instance = hostedplugin::createInstance (kSampleRate, kBlockSize);
    ASSERT_NE (instance, nullptr);

    for (const auto& layoutCase : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (layoutCase.input);
        layout.outputBuses.add (layoutCase.output);
        EXPECT_EQ (instance->checkBusesLayoutSupported (layout), layoutCase.accepted) << layoutCase.label;
    }
}

TEST (Vst3Bundle, MonoInputFeedsBothOutputs)
{
    auto instance = hostedplugin::createInstance (kSampleRate, kBlockSize);
    ASSERT_NE (instance, nullptr);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (instance->setBusesLayout (layout));
    instance->prepareToPlay (kSampleRate, kBlockSize);
    ASSERT_EQ (instance->getTotalNumInputChannels(), 1);
    ASSERT_EQ (instance->getTotalNumOutputChannels(), 2);

    // The buffer has two channels; the host clears the one beyond the input.
    auto input = sineInput();
    input.clear (1, 0, input.getNumSamples());
    const auto output = hostedplugin::processInBlocks (*instance, input, kBlockSize);

    juce::AudioBuffer<float> expected (2, input.getNumSamples());
    expected.copyFrom (0, 0, input, 0, 0, input.getNumSamples());
    expected.copyFrom (1, 0, input, 0, 0, input.getNumSamples());
    EXPECT_LT (hostedplugin::maxDeviation (output, expected, 1.0f, kSteadyStart), kTolerance);
}

//==================================================================================================
// No block here is longer than the size given to prepareToPlay. VST3 forbids such blocks, and the
// framework's VST3 wrapper copies the host's input into a scratch buffer sized by setupProcessing,
// so a longer block writes past that buffer before the product sees it. The product's own
// pass-through for long blocks is tested on the processor directly.

// Level behaviour of the hosted processor on a -6 dBFS sine. Until gestures play, the wet signal
// is the input, so the output is the input times the output gain.
TEST (Vst3Bundle, ProcessesAudioAtTheExpectedLevel)
{
    struct Setting
    {
        const char* name;
        float normalised;
    };

    struct LevelCase
    {
        const char* label;
        std::vector<Setting> settings;
        float expectedGain;
        int compareFrom;
    };

    const LevelCase cases[] = {
        // Defaults: dry/wet 100 %, 0 dB, limiter on but far above a -6 dBFS signal.
        {"defaults", {}, 1.0f, kSteadyStart},
        // "Output" at the bottom of its -24..6 dB range.
        {"Output -24 dB", {{"Output", 0.0f}}, std::pow (10.0f, -1.2f), kSteadyStart},
        // Switched off, the gain no longer applies: every sample passes unchanged from the first
        // block on.
        {"On/Off off", {{"On/Off", 0.0f}, {"Output", 0.0f}}, 1.0f, 0},
    };

    for (const auto& levelCase : cases)
    {
        SCOPED_TRACE (levelCase.label);
        auto instance = preparedInstance();
        ASSERT_NE (instance, nullptr);

        for (const auto& setting : levelCase.settings)
        {
            ASSERT_TRUE (hostedplugin::setNormalised (*instance, setting.name, setting.normalised)) << setting.name;
        }

        const auto input = sineInput();
        const auto output = hostedplugin::processInBlocks (*instance, input, kBlockSize);

        EXPECT_LT (hostedplugin::maxDeviation (output, input, levelCase.expectedGain, levelCase.compareFrom),
                   kTolerance);
        EXPECT_NEAR (testsignals::peak (output, kSteadyStart), levelCase.expectedGain * kMinusSixDbfs, 1.0e-4f);
    }
}

//==================================================================================================
TEST (Vst3Bundle, StateRoundTripsThroughTheHost)
{
    struct Setting
    {
        const char* name;
        float normalised;
    };

    // Values that every parameter kind stores exactly: a fully dry mix, -24 dB, choice index 3 of
    // 7, a switch turned off, a float inside its range and the gate pattern 170 of 0..255.
    const Setting settings[] = {
        {"Dry/Wet", 0.0f},  {"Pitch", 0.75f},  {"Output", 0.0f},
        {"Quantize", 0.5f}, {"Limiter", 0.0f}, {"Gate Pattern", 170.0f / 255.0f},
    };

    auto source = preparedInstance();
    ASSERT_NE (source, nullptr);

    for (const auto& setting : settings)
    {
        ASSERT_TRUE (hostedplugin::setNormalised (*source, setting.name, setting.normalised)) << setting.name;
    }

    // The changes reach the plug-in's processor with the next block.
    hostedplugin::processInBlocks (*source, sineInput(), kBlockSize);

    juce::MemoryBlock state;
    source->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto restored = preparedInstance();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());

    for (const auto& setting : settings)
    {
        auto* parameter = hostedplugin::findParameter (*restored, setting.name);
        ASSERT_NE (parameter, nullptr);
        EXPECT_NEAR (parameter->getValue(), setting.normalised, 1.0e-4f) << setting.name;
    }

    for (size_t i = 0; i < kParameterNames.size(); ++i)
        EXPECT_NEAR (restored->getParameters()[(int) i]->getValue(), source->getParameters()[(int) i]->getValue(),
                     1.0e-4f)
            << kParameterNames[i];

    // The restored processor (not only its controller) holds the state: the fully dry mix is the
    // input, scaled by the restored -24 dB.
    const auto input = sineInput();
    const auto output = hostedplugin::processInBlocks (*restored, input, kBlockSize);
    EXPECT_LT (hostedplugin::maxDeviation (output, input, std::pow (10.0f, -1.2f), kSteadyStart), kTolerance);
}
