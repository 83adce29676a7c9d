#include "AllocationCounter.h"
#include "HostedPlugin.h"

#include "support/SignalHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

// Heap allocations per processed block, counted on the calling thread through the hosted bundle.
//
// The framework's VST3 wrapper (JUCE 7.0.5) allocates on its own in every block: when it maps the
// host's input bus onto its scratch buffer it copies that bus's channel mapping by value, and the
// copy duplicates a std::vector of channel indices (ClientBufferMapperData::setUpInputChannels,
// one heap block per active input bus). The host side of the framework allocates nothing per
// block once its event list has grown. So a bypassed product still shows the wrapper's share, and
// the product's own share is the difference between a block doing its full work and a bypassed one,
// which must be nothing.

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;

// The wrapper's share measured with one stereo input bus.
constexpr long kWrapperAllocationsPerBlock = 1;

// Blocks run after a parameter change before counting: the change travels to the processor with
// the first of them, and the host's event list reaches its final size.
constexpr int kWarmUpBlocks = 16;
constexpr int kCountedBlocks = 64;

// A clock tick every 256 samples (about 234 BPM at 24 ticks per beat), so every block has two.
constexpr int kSamplesPerClockTick = 256;
constexpr int kFirstPadNote = 36;
constexpr int kNoteOnSample = 64;
constexpr int kNoteOffSample = 448;

// A 0.9 peak sine at +6 dB output gain would peak at 1.8; the safety limiter keeps it below full
// scale.
constexpr float kInputPeak = 0.9f;
constexpr float kFullScale = 1.0f;

/** The smallest and largest allocation count of a run of blocks, and the output peak of its last
    block (to tell that the product did the work the run stands for). */
struct BlockCounts
{
    long min = 0;
    long max = 0;
    float lastPeak = 0.0f;
};

/** MIDI a live set sends into every block: clock ticks, and the first pad's note pressed and
    released. The framework's VST3 hosting has no event type for system real-time messages, so
    the clock bytes stop at the host boundary; the notes reach the product. */
juce::MidiBuffer liveMidi()
{
    juce::MidiBuffer midi;

    for (int position = 0; position < kBlockSize; position += kSamplesPerClockTick)
        midi.addEvent (juce::MidiMessage::midiClock(), position);

    midi.addEvent (juce::MidiMessage::noteOn (1, kFirstPadNote, (juce::uint8) 100), kNoteOnSample);
    midi.addEvent (juce::MidiMessage::noteOff (1, kFirstPadNote), kNoteOffSample);
    return midi;
}

BlockCounts countPerBlock (juce::AudioProcessor& processor, const juce::MidiBuffer& midiPerBlock)
{
    juce::AudioBuffer<float> block (2, kBlockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    const auto fill = [&block] { testsignals::fillSine (block, 440.0, kSampleRate, kInputPeak); };

    for (int i = 0; i < kWarmUpBlocks; ++i)
    {
        fill();
        midi = midiPerBlock;
        processor.processBlock (block, midi);
    }

    BlockCounts counts {std::numeric_limits<long>::max(), 0, 0.0f};

    for (int i = 0; i < kCountedBlocks; ++i)
    {
        fill();
        midi = midiPerBlock;

        long count = 0;
        {
            const ScopedAllocationCount allocations;
            processor.processBlock (block, midi);
            count = allocations.get();
        }

        counts.min = std::min (counts.min, count);
        counts.max = std::max (counts.max, count);
    }

    counts.lastPeak = testsignals::peak (block);

    return counts;
}
} // namespace

TEST (Vst3Allocations, CounterSeesThisThreadsAllocations)
{
    ASSERT_TRUE (allocationCounterIsInstalled());

    const ScopedAllocationCount allocations;
    std::vector<int> vector (1000);
    vector.resize (100000);
    EXPECT_EQ (allocations.get(), 2);
}

TEST (Vst3Allocations, ProductAllocatesNothingPerBlock)
{
    auto instance = hostedplugin::createInstance (kSampleRate, kBlockSize);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (kSampleRate, kBlockSize);

    const auto midi = liveMidi();

    // Full work: processing on, +6 dB into the limiter, MIDI every block.
    ASSERT_TRUE (hostedplugin::setNormalised (*instance, "On/Off", 1.0f));
    ASSERT_TRUE (hostedplugin::setNormalised (*instance, "Limiter", 1.0f));
    ASSERT_TRUE (hostedplugin::setNormalised (*instance, "Output", 1.0f));
    const auto working = countPerBlock (*instance, midi);

    ASSERT_TRUE (hostedplugin::setNormalised (*instance, "On/Off", 0.0f));
    const auto bypassed = countPerBlock (*instance, midi);

    // The two runs did what they stand for: gain and limiter, then an untouched signal.
    EXPECT_GT (working.lastPeak, kInputPeak + 0.05f);
    EXPECT_LT (working.lastPeak, kFullScale);
    EXPECT_NEAR (bypassed.lastPeak, kInputPeak, 1.0e-4f);

    // Every block costs the same, whatever the product does in it.
    EXPECT_EQ (working.min, working.max);
    EXPECT_EQ (bypassed.min, bypassed.max);
    EXPECT_EQ (working.max, bypassed.max);
    EXPECT_EQ (bypassed.max, kWrapperAllocationsPerBlock);
}
