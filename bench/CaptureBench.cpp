// Benchmarks of the captures a gesture start takes: one voice with the stutter at 1/1 and the
// divide at 4 bars under a 40 BPM transport (the longest captures there are: 6 seconds and the
// whole 12-second history), at 48 kHz stereo. Each case reports
//   budget%  CPU per block as a share of the block's duration, in percent, and
//   rtf      seconds of audio per second of CPU (1 / budget).
// "start" pushes a block into the history, starts the gesture and renders the block; "steady"
// pushes and renders a block of a gesture that is already playing. Compare them within one run.

#include "engine/CaptureBuffer.h"
#include "engine/EngineVoice.h"
#include "engine/GestureBank.h"
#include "engine/InputHistory.h"
#include "engine/TransportState.h"

#include "BenchSupport.h"

#include <array>
#include <vector>

namespace
{
using namespace bench;

constexpr double kSlowBpm = 40.0;
constexpr juce::int64 kNoiseSeed = 4321;
/** "divide.bars" choice 2 is 4 bars; "stutter.division" choice 0 is 1/1. */
constexpr float kDivideFourBars = 2.0f;
constexpr float kStutterWhole = 0.0f;
/** Noise blocks cycled into the history, so it never repeats within a capture's length. */
constexpr int kNoiseBlocks = 4099;

/** A voice fed like the processor feeds it: every block goes into the history, then is rendered. */
struct CaptureRig
{
    explicit CaptureRig (int blockSize)
        : block (blockSize)
        , noise ((size_t) kNumChannels, std::vector<float> ((size_t) (blockSize * kNoiseBlocks)))
        , out ((size_t) kNumChannels, std::vector<float> ((size_t) blockSize))
        , in ((size_t) kNumChannels, std::vector<float> ((size_t) blockSize))
    {
        juce::Random random (kNoiseSeed);

        for (auto& channel : noise)
            for (auto& sample : channel)
                sample = 2.0f * random.nextFloat() - 1.0f;

        transport.setSampleRate (kSampleRate);
        transport.setBpm (kSlowBpm);

        const auto ring = (int) (EngineVoice::kCaptureSeconds * kSampleRate);
        history.resize (kNumChannels, ring);
        voice.prepare (&history, kSampleRate, blockSize, kNumChannels);

        for (size_t i = 0; i < values.size(); ++i)
            values[i] = gestureParamTable[i].defaultValue;

        for (const auto index : EngineVoice::kModuleSwitches)
            values[(size_t) index] = 0.0f;

        values[gv::stutterOn] = 1.0f;
        values[gv::stutterDivision] = kStutterWhole;
        values[gv::divideOn] = 1.0f;
        values[gv::divideBars] = kDivideFourBars;

        // A full history, so the captures take all they ask for.
        for (int done = 0; done <= ring; done += block)
            push();

        start();
    }

    void push()
    {
        const auto offset = (size_t) ((next++ % kNoiseBlocks) * block);
        const float* channels[] = { noise[0].data() + offset, noise[1].data() + offset };
        history.push (channels, kNumChannels, block);
    }

    void start() { voice.start (values.data(), transport, -1, transport.samplesOfDivision (1, 0), 1.0f); }

    void render()
    {
        float* outChannels[] = { out[0].data(), out[1].data() };
        const float* inChannels[] = { in[0].data(), in[1].data() };
        voice.render (outChannels, inChannels, kNumChannels, 0, block);
        benchmark::DoNotOptimize (out[0].data());
    }

    int block;
    std::vector<std::vector<float>> noise, out, in;
    TransportState transport;
    InputHistory history;
    EngineVoice voice;
    std::array<float, kNumGestureValues> values {};
    int next = 0;
};

void setBudgetCounters (benchmark::State& state, int blockSize)
{
    constexpr double kPercent = 0.01;
    const auto blockSeconds = blockSize / kSampleRate;
    state.counters["budget%"] = benchmark::Counter (
        blockSeconds * kPercent, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["rtf"] = benchmark::Counter (blockSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

void captureStartBlock (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    CaptureRig rig (blockSize);

    for (auto _ : state)
    {
        rig.push();
        rig.start();
        rig.render();
    }

    setBudgetCounters (state, blockSize);
}

void captureSteadyBlock (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    CaptureRig rig (blockSize);

    for (auto _ : state)
    {
        rig.push();
        rig.render();
    }

    setBudgetCounters (state, blockSize);
}
/** The whole 12-second history copied in one go, as one call of CaptureBuffer::captureNewest,
    against the budget of one 128-sample block: what a start costs when it copies its capture. */
void captureWholeCopy (benchmark::State& state)
{
    constexpr int kBudgetBlock = 128;
    CaptureRig rig (kBudgetBlock);
    CaptureBuffer buffer;
    const auto ring = rig.history.getLength();
    buffer.prepare (kSampleRate, kNumChannels, ring + 1);

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (buffer.captureNewest (rig.history, ring, ring));
        benchmark::ClobberMemory();
    }

    setBudgetCounters (state, kBudgetBlock);
}
} // namespace

BENCHMARK (captureWholeCopy)->Name ("Capture/wholeCopy/12s");
BENCHMARK (captureStartBlock)->Name ("Capture/longest/start")->ArgName ("block")->Arg (32)->Arg (128)->Arg (512);
BENCHMARK (captureSteadyBlock)->Name ("Capture/longest/steady")->ArgName ("block")->Arg (32)->Arg (128)->Arg (512);
