/*
 * Drives a whole QuillmoorProcessor block by block, as a host would, and checks its audio, tempo,
 * position, MIDI handling and saved state. An audio test prepares a processor, then sets
 * parameters, then sends buffers through processBlock, which works in place, and compares the
 * result with a copy made before. Tempo tests read the processor's public fields instead:
 * blockStart describes the first sample of the block just processed, while transport has already
 * moved on to the next block. Time is counted in absolute samples across blocks, so block sizes
 * can vary without gaps. A play head lives outside the processor and is detached before it is
 * destroyed.
 */
#include "engine/QuillmoorProcessor.h"
#include "support/SignalHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kSamplesPerBeatAt120 = 24000.0; // 120 BPM at 48 kHz
// MIDI clock sends 24 ticks per beat, and 24000 samples per beat divided by 24 gives 1000.
constexpr int kClockInterval = 1000;             // MIDI clock at 120 BPM and 48 kHz

// Takes the value in the parameter's own units, such as -24 for decibels. The assertion leaves
// only this helper, so after an unknown id the test is marked as failed but runs on.
void setParameter (QuillmoorProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float rawValue (QuillmoorProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

/** A host transport whose position the test sets directly. */
struct TestPlayHead : juce::AudioPlayHead
{
    // Empty until set is first called, which is how the tests get a play head that reports no
    // position at all.
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    /** A position with the given fields; a negative tempo or position leaves that field out (NaN
        and infinity are given as they are). */
    void set (double bpm, double ppq, bool playing)
    {
        // Starts from a fresh record on each call, so a field left out is really absent and not
        // left over from the last call. For example, set (90, -1, false) gives a tempo but no
        // position.
        PositionInfo info;
        // NaN compares false with every number, so it needs its own check to get through. Positive
        // infinity already passes the first comparison.
        if (bpm >= 0.0 || std::isnan (bpm))
            info.setBpm (bpm);
        if (ppq >= 0.0 || std::isnan (ppq))
            info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        position = info;
    }

    // Public, so that a test can add a field that set doesn't cover, such as the time signature.
    // That has to follow set, which replaces the whole record.
    juce::Optional<PositionInfo> position;
};

/** Adds a clock tick at every multiple of interval that falls inside the block starting at the
    absolute sample blockStart. */
void addTicks (juce::MidiBuffer& midi, juce::int64 blockStart, int numSamples, int interval = kClockInterval)
{
    // Rounds the block start up to a multiple of the interval. A block starting at 512 gives (512
    // + 999) / 1000 = 1, so the first tick is at 1000, offset 488. A start of exactly 1000 stays
    // at 1000, offset 0. The start must not be negative, as integer division then rounds the other
    // way.
    const auto first = ((blockStart + interval - 1) / interval) * interval;

    // The end of the block is excluded, so a tick on a boundary goes to the later block only and
    // none is sent twice.
    for (auto t = first; t < blockStart + numSamples; t += interval)
        midi.addEvent (juce::MidiMessage::midiClock(), (int) (t - blockStart));
}

/** Runs one block of the given length of a constant signal (channel c holds value × (c + 1)). */
void runBlock (QuillmoorProcessor& processor, int numSamples, juce::MidiBuffer& midi, int channels = 2,
               float value = 0.25f)
{
    // The processed audio is dropped at the end. This helper is for tests that look at the
    // processor's state or only need time to pass.
    juce::AudioBuffer<float> buffer (channels, numSamples);

    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value * (float) (c + 1), numSamples);

    processor.processBlock (buffer, midi);
}

void runBlock (QuillmoorProcessor& processor, int numSamples)
{
    juce::MidiBuffer midi;
    runBlock (processor, numSamples, midi);
}

juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

//==================================================================================================
TEST (QuillmoorProcessorLayouts, AcceptsMatchingSetsAndMonoToStereoOnly)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        const char* name;
        Set input;
        Set output;
        bool accepted;
    };

    const Case cases[] = {
        {"mono to mono", Set::mono(), Set::mono(), true},
        {"stereo to stereo", Set::stereo(), Set::stereo(), true},
        {"mono to stereo", Set::mono(), Set::stereo(), true},
        {"stereo to mono", Set::stereo(), Set::mono(), false},
        {"input disabled, stereo out", Set::disabled(), Set::stereo(), false},
        {"input disabled, mono out", Set::disabled(), Set::mono(), false},
        {"output disabled", Set::stereo(), Set::disabled(), false},
        {"5.1 to 5.1", Set::create5point1(), Set::create5point1(), false},
        {"stereo to 5.1", Set::stereo(), Set::create5point1(), false},
        {"mono to 5.1", Set::mono(), Set::create5point1(), false},
        {"5.1 to stereo", Set::create5point1(), Set::stereo(), false},
        {"quadraphonic to stereo", Set::quadraphonic(), Set::stereo(), false},
    };

    QuillmoorProcessor processor;

    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (layoutOf (c.input, c.output)), c.accepted) << c.name;

    // Differs from a disabled input: here the list of input buses is itself empty, so there is no
    // channel set to look at.
    juce::AudioProcessor::BusesLayout noInputBus;
    noInputBus.outputBuses.add (Set::stereo());
    EXPECT_FALSE (processor.isBusesLayoutSupported (noInputBus)) << "no input bus at all";
}

//==================================================================================================
TEST (QuillmoorProcessorBypass, OffPassesInputUnchangedWhileTempoRuns)
{
    // The gain and the mix are set to values that would change the sound, so identical output
    // shows that switching off skips both.
    QuillmoorProcessor processor;
    processor.prepareToPlay (kRate, kBlock);
    setParameter (processor, "global.enabled", 0.0f);
    setParameter (processor, "global.outputGain", -24.0f);
    setParameter (processor, "global.dryWet", 0.0f);

    juce::MidiBuffer midi;

    for (int block = 0; block < 3; ++block)
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        testsignals::fillNoise (buffer, 0.8f, 100 + block);
        // The copy is needed because processBlock overwrites the buffer.
        const auto input = buffer;

        processor.processBlock (buffer, midi);

        EXPECT_EQ (testsignals::maxDifference (buffer, input), 0.0f) << "block " << block;
        EXPECT_EQ (processor.tempoSource.load(), tempoSourceInternal);
        // The clock must run on while the effect is off. The third block starts at 2 * 512 /
        // 24000, about 0.0427 beats.
        EXPECT_NEAR (processor.blockStart.ppqPosition, block * kBlock / kSamplesPerBeatAt120, 1.0e-12);
    }
}

TEST (QuillmoorProcessorBypass, MonoInputFeedsBothOutputsWhetherOnOrOff)
{
    // Switched on, the processor must also give the input back bit for bit here: no gesture plays
    // and the other parameters are at their defaults.
    for (const auto enabled : {0.0f, 1.0f})
    {
        QuillmoorProcessor processor;
        // The layout comes before prepareToPlay, so that the processor is prepared for the channel
        // counts it will run with.
        ASSERT_TRUE (
            processor.setBusesLayout (layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
        ASSERT_EQ (processor.getTotalNumInputChannels(), 1);
        ASSERT_EQ (processor.getTotalNumOutputChannels(), 2);

        processor.prepareToPlay (kRate, kBlock);
        setParameter (processor, "global.enabled", enabled);

        juce::AudioBuffer<float> buffer (2, kBlock);
        testsignals::fillNoise (buffer, 0.5f, 7);
        // Makes the second channel differ from the first. If the processor read it as input, the
        // comparison below would fail.
        buffer.applyGain (1, 0, kBlock, 3.0f); // whatever the host left in the output-only channel

        juce::AudioBuffer<float> expected (2, kBlock);
        expected.copyFrom (0, 0, buffer, 0, 0, kBlock);
        expected.copyFrom (1, 0, buffer, 0, 0, kBlock);

        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        EXPECT_EQ (testsignals::maxDifference (buffer, expected), 0.0f) << "enabled " << enabled;
    }
}

//==================================================================================================
TEST (QuillmoorProcessorPassThrough, UnpreparedAndEmptyBlocksPassUnchanged)
{
    struct Case
    {
        const char* name;
        int preparedBlock; // 0: prepareToPlay never called
        int blockSize;
        double samplesPerBeat;
    };

    // Without preparation, 120 BPM at the default rate of 44100 gives 22050 samples per beat. The
    // empty block keeps the prepared rate but must not move the position.
    const Case cases[] = {
        {"before prepareToPlay", 0, 512, 22050.0}, // the transport still runs at its 44.1 kHz default
        {"zero-length block", 512, 0, kSamplesPerBeatAt120},
    };

    for (const auto& c : cases)
    {
        QuillmoorProcessor processor;

        if (c.preparedBlock > 0)
            processor.prepareToPlay (kRate, c.preparedBlock);

        // A processed block would come out 24 dB down.
        setParameter (processor, "global.outputGain", -24.0f);
        setParameter (processor, "global.dryWet", 0.0f);

        juce::MidiBuffer midi;

        // Two blocks, because only the second one shows whether the first moved the position.
        for (int block = 0; block < 2; ++block)
        {
            juce::AudioBuffer<float> buffer (2, c.blockSize);
            testsignals::fillNoise (buffer, 0.7f, 11 + block);
            const auto input = buffer;

            processor.processBlock (buffer, midi);

            EXPECT_EQ (testsignals::maxDifference (buffer, input), 0.0f) << c.name;
            EXPECT_EQ (processor.tempoSource.load(), tempoSourceInternal) << c.name;
            EXPECT_NEAR (processor.blockStart.ppqPosition, block * c.blockSize / c.samplesPerBeat, 1.0e-12) << c.name;
        }

        // The transport has passed both blocks: 1024 / 22050, about 0.0464 beats, in the
        // unprepared case and 0 for the empty blocks.
        EXPECT_NEAR (processor.transport.ppqPosition, 2 * c.blockSize / c.samplesPerBeat, 1.0e-12) << c.name;
    }
}

//==================================================================================================
namespace
{
/** A MIDI event of a run, at an absolute sample. */
struct RunEvent
{
    // Counted from the start of the run and not of a block, so one list of events can be cut into
    // blocks of any size.
    juce::int64 at;
    juce::MidiMessage message;
};

/** The events of `events` within [start, start + numSamples), at their offsets in that block. */
juce::MidiBuffer midiOfBlock (const std::vector<RunEvent>& events, juce::int64 start, int numSamples)
{
    juce::MidiBuffer midi;

    // The block's end is excluded, so an event on a boundary belongs to the later block alone.
    // However the run is cut, each event within it is delivered once.
    for (const auto& event : events)
        if (event.at >= start && event.at < start + numSamples)
            midi.addEvent (event.message, (int) (event.at - start));

    return midi;
}

/** A processor on a hot input that runs in blocks of a given size; the output of the whole run is
    kept, and the input history can be compared afterwards. */
struct BlockRun
{
    // Sets the layout before preparing and the parameters after. With 6 dB of gain and the limiter
    // on, the limiter has to work throughout, so its state has to carry over correctly between
    // blocks too.
    BlockRun (int preparedBlock, bool monoIn, bool hostPlaying)
    {
        if (monoIn)
        {
            const auto layout = layoutOf (juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo());
            EXPECT_TRUE (processor.setBusesLayout (layout));
        }

        processor.prepareToPlay (kRate, preparedBlock);
        setParameter (processor, "global.outputGain", 6.0f);
        setParameter (processor, "global.limiter", 1.0f);

        // Without a playing host the head stays detached, and the positions that run gives it have
        // no effect.
        if (hostPlaying)
            processor.setPlayHead (&head);

        playing = hostPlaying;
    }

    // The head is declared after the processor and so is destroyed first. Detaching it here keeps
    // the processor from holding a pointer to it while being destroyed itself.
    ~BlockRun() { processor.setPlayHead (nullptr); }

    /** Runs the block [start, start + numSamples) of the input and the events. */
    void run (const juce::AudioBuffer<float>& input, const std::vector<RunEvent>& events, juce::int64 start,
              int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);

        // Both channels are filled even for a mono input, because the buffer must have as many
        // channels as the output. The second then holds leftover data that the processor has to
        // replace.
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input, c, (int) start, numSamples);

        auto midi = midiOfBlock (events, start, numSamples);
        // The host's position follows from the absolute sample, so a piece that starts at 512
        // reports 512 / 24000 beats, just where a longer block would be at that sample.
        head.set (120.0, (double) start / kSamplesPerBeatAt120, playing);
        processor.processBlock (buffer, midi);

        // Grows once to the full length of the input. Samples not yet written stay zero.
        if (output.getNumSamples() < input.getNumSamples())
            output.setSize (2, input.getNumSamples(), true, true);

        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, (int) start, buffer, c, 0, numSamples);
    }

    QuillmoorProcessor processor;
    TestPlayHead head;
    bool playing = false;
    juce::AudioBuffer<float> output;
};

/** The number of samples at which the two histories differ (their whole held length compared). */
int historyDifferences (const InputHistory& a, const InputHistory& b)
{
    // Histories of different length or channel count can't be compared sample by sample. The -1
    // still fails a check that expects 0.
    if (a.getTotalWritten() != b.getTotalWritten() || a.getNumChannels() != b.getNumChannels())
        return -1;

    // The history keeps at most its own length. After a shorter run, only the samples really
    // written are compared.
    const auto held = (int) std::min<juce::uint64> (a.getTotalWritten(), (juce::uint64) a.getLength());
    // Reading goes by absolute sample position, and this is the oldest one still held. With 16000
    // written and all of them held it is 0.
    const auto first = a.getTotalWritten() - (juce::uint64) held;
    std::vector<float> fromA ((size_t) held), fromB ((size_t) held);
    int differences = 0;

    for (int c = 0; c < a.getNumChannels(); ++c)
    {
        a.read (c, first, held, fromA.data());
        b.read (c, first, held, fromB.data());

        for (size_t i = 0; i < fromA.size(); ++i)
            differences += fromA[i] != fromB[i] ? 1 : 0;
    }

    return differences;
}
} // namespace

/** A block longer than prepared sounds exactly as the same audio and MIDI in blocks of the
    prepared size: the engine runs (a gesture starts inside the block and another takes over), the
    input history holds all of it, and the limiter holds a hot input under its ceiling. */
TEST (QuillmoorProcessorLongBlocks, SoundAsTheSameAudioAndMidiInPreparedSizeBlocks)
{
    struct Case
    {
        const char* name;
        int prepared;
        int block;
        bool monoIn;
        bool hostPlaying;
    };

    // The sizes cover an even split and a rest: 4096 is 8 pieces of 512, 1000 is 512 + 488, and
    // 4096 in pieces of 300 is 13 full ones and a last one of 196.
    const Case cases[] = {
        { "4096 after preparing for 512", 512, 4096, false, false },
        { "1000 after preparing for 512: a shorter last piece", 512, 1000, false, false },
        { "4096 after 512 with the host's transport playing", 512, 4096, false, true },
        { "4096 after 300, mono in", 300, 4096, true, false },
    };

    // Long enough for the second press to start on the 1/16 grid (6000 samples at 120 BPM).
    constexpr int kRunSamples = 16384;
    constexpr float kHotAmplitude = 1.9f; // about +5.6 dBFS
    // The limiter's own bound: its ceiling plus what its knee lets through.
    constexpr float kLimiterBound = SafetyLimiter::kCeiling + SafetyLimiter::kKneeWidth;

    for (const auto& c : cases)
    {
        // Whole blocks only: 1000 goes 16 times into the run, which makes 16000 samples. The
        // second press is then at 1507 and its grid point at 6000; with blocks of 4096 they are at
        // 6151 and 12000. Both fall inside the run.
        const auto numBlocks = kRunSamples / c.block;
        const auto total = numBlocks * c.block;
        juce::AudioBuffer<float> input (2, total);
        testsignals::fillNoise (input, kHotAmplitude, 77);

        // Pad 0 pressed inside the first block, released and pad 1 pressed inside the second,
        // events before and after the run's blocks as hosts sometimes send them.
        const std::vector<RunEvent> events {
            { c.block / 3, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100) },
            { c.block + c.block / 2, juce::MidiMessage::noteOff (1, 36) },
            { c.block + c.block / 2 + 7, juce::MidiMessage::noteOn (1, 37, (juce::uint8) 90) },
            { 2 * c.block + c.block - 1, juce::MidiMessage::controllerEvent (1, 7, 30) },
        };

        // Two processors prepared in the same way get the same input and events. Only the cutting
        // into blocks differs, so any difference in the results comes from that.
        BlockRun whole (c.prepared, c.monoIn, c.hostPlaying);
        BlockRun pieces (c.prepared, c.monoIn, c.hostPlaying);

        for (int block = 0; block < numBlocks; ++block)
        {
            const auto start = (juce::int64) block * c.block;
            whole.run (input, events, start, c.block);

            // The last piece may be shorter than the prepared size, so its length is limited to
            // what is left of the block.
            for (int offset = 0; offset < c.block; offset += c.prepared)
                pieces.run (input, events, start + offset, std::min (c.prepared, c.block - offset));
        }

        EXPECT_EQ (testsignals::maxDifference (whole.output, pieces.output), 0.0f) << c.name;
        EXPECT_EQ (historyDifferences (whole.processor.inputHistory, pieces.processor.inputHistory), 0) << c.name;
        EXPECT_EQ (whole.processor.inputHistory.getTotalWritten(), (juce::uint64) total) << c.name;
        // Compared exactly: one long block must leave the same position as its pieces, without
        // even a rounding difference.
        EXPECT_EQ (whole.processor.transport.ppqPosition, pieces.processor.transport.ppqPosition) << c.name;

        // The block was processed, not passed through: the gesture sounded and the limiter held.
        EXPECT_EQ (whole.processor.gestureEngine.publishedActiveGesture.load(), 1) << c.name;
        EXPECT_LE (testsignals::peak (whole.output), kLimiterBound) << c.name;
        // Two runs that merely passed the input through would also agree with each other. The
        // distance from the input rules that out.
        EXPECT_GT (testsignals::maxDifference (whole.output, input), 0.5f) << c.name;
    }
}

//==================================================================================================
TEST (QuillmoorProcessorMix, OutputGainRampsLinearlyPerSampleOverTwentyMilliseconds)
{
    const double rates[] = {44100.0, 48000.0, 96000.0};

    for (const auto rate : rates)
    {
        QuillmoorProcessor processor;
        processor.prepareToPlay (rate, kBlock);
        // Set after prepareToPlay, so the gain starts from 1 and has to ramp to the new value.
        setParameter (processor, "global.outputGain", -24.0f);

        // 20 ms are 882 samples at 44.1 kHz, 960 at 48 kHz and 1920 at 96 kHz.
        const auto rampSteps = (int) std::floor (rate * 0.02);
        // -24 dB as a factor: 10 to the power of -24 / 20, about 0.063.
        const auto target = std::pow (10.0, -1.2);
        // Enough blocks to pass the end of the ramp and see the gain stay put: at 96 kHz, 1920 /
        // 512 gives 3, plus 3 makes 6 blocks or 3072 samples.
        const auto numBlocks = rampSteps / kBlock + 3;
        // Constant inputs that are not zero, so dividing the output by the input gives the gain at
        // each sample. Different values per channel show that both get the same gain.
        const float inputs[] = {0.5f, -0.25f};
        // The smoother adds its float step once per sample, so it drifts by some 1e-5 over the ramp.
        constexpr double kTolerance = 1.0e-4;

        juce::MidiBuffer midi;
        int sample = 0;
        // Counting the misses gives one message per rate instead of one for each sample.
        int wrong = 0;

        for (int block = 0; block < numBlocks; ++block)
        {
            juce::AudioBuffer<float> buffer (2, kBlock);
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), inputs[c], kBlock);

            processor.processBlock (buffer, midi);

            for (int s = 0; s < kBlock; ++s, ++sample)
            {
                // The gain after s + 1 steps of a linear ramp from 1 to the target.
                const auto steps = sample + 1;
                // The ramp has already taken a step at the first sample: at 48 kHz its gain is 1 -
                // 0.937 / 960, about 0.999, and not 1.
                const auto expected = steps < rampSteps ? 1.0 + (target - 1.0) * steps / rampSteps : target;

                for (int c = 0; c < 2; ++c)
                    if (std::abs (buffer.getSample (c, s) / inputs[c] - expected) > kTolerance)
                        ++wrong;
            }
        }

        EXPECT_EQ (wrong, 0) << "at " << rate << " Hz";
    }
}

TEST (QuillmoorProcessorMix, DryWetAndOutputGiveInputTimesGainWhileWetIsTheInput)
{
    struct Case
    {
        float dryWet;
        float gainDb;
        double gain;
    };

    const Case cases[] = {
        {0.0f, -24.0f, std::pow (10.0, -1.2)}, {100.0f, -24.0f, std::pow (10.0, -1.2)}, {50.0f, 0.0f, 1.0},
        {0.0f, 6.0f, std::pow (10.0, 0.3)},    {100.0f, -6.0f, std::pow (10.0, -0.3)},
    };

    for (const auto& c : cases)
    {
        QuillmoorProcessor processor;
        processor.prepareToPlay (kRate, kBlock);
        setParameter (processor, "global.dryWet", c.dryWet);
        setParameter (processor, "global.outputGain", c.gainDb);
        // Switched off, so that the output is the input times the gain and nothing else.
        setParameter (processor, "global.limiter", 0.0f);

        // Let both 20 ms ramps settle.
        for (int block = 0; block < 3; ++block)
            runBlock (processor, kBlock);

        // Three blocks are 1536 samples, more than the 960 of a 20 ms ramp at 48 kHz, so this
        // block sees the final gain from its first sample on.
        juce::AudioBuffer<float> buffer (2, kBlock);
        testsignals::fillNoise (buffer, 0.4f, 3);
        auto expected = buffer;
        // The expected result doesn't depend on the mix: while no gesture plays, wet equals dry,
        // and any blend of the two is the input again.
        expected.applyGain ((float) c.gain);

        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        EXPECT_LT (testsignals::maxDifference (buffer, expected), 1.0e-6f)
            << "dry/wet " << c.dryWet << ", output " << c.gainDb << " dB";
    }
}

TEST (QuillmoorProcessorMix, LimiterHoldsABoostedFullScaleSineBelowItsCeiling)
{
    constexpr int numBlocks = 40;
    // The first 5120 samples, about 107 ms, are not measured, so that the gain ramp is over and
    // the limiter has settled.
    constexpr int settleBlocks = 10;
    // Not a divisor of the sample rate, so the samples fall on ever different points of the wave
    // and some come very near its peak.
    constexpr double frequency = 997.0;

    for (const auto limiterOn : {true, false})
    {
        QuillmoorProcessor processor;
        processor.prepareToPlay (kRate, kBlock);
        setParameter (processor, "global.outputGain", 6.0f);
        setParameter (processor, "global.limiter", limiterOn ? 1.0f : 0.0f);

        juce::MidiBuffer midi;
        float peak = 0.0f;

        for (int block = 0; block < numBlocks; ++block)
        {
            juce::AudioBuffer<float> buffer (2, kBlock);
            // The phase is taken from the absolute sample, so the sine runs on across block
            // boundaries without a jump.
            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < kBlock; ++s)
                    buffer.setSample (c, s,
                                      (float) std::sin (juce::MathConstants<double>::twoPi * frequency *
                                                        (block * kBlock + s) / kRate));

            processor.processBlock (buffer, midi);

            if (block >= settleBlocks)
                peak = std::fmax (peak, testsignals::peak (buffer));
        }

        if (limiterOn)
        {
            EXPECT_LE (peak, 0.9886f + 1.0e-6f);
            // The lower bound shows that the limiter holds the signal close to its ceiling and
            // does not simply turn it down far more than needed.
            EXPECT_GT (peak, 0.97f);
        }
        else
        {
            // With the limiter off the sine reaches 10 to the power of 0.3, about 1.995. This
            // proves that the limited case really had something to hold back.
            EXPECT_NEAR (peak, std::pow (10.0, 0.3), 1.0e-3);
        }
    }
}

//==================================================================================================
namespace
{
enum class Host
{
    none,
    noPosition,
    positionWithoutTempo,
    tempoAndPpq
};

const char* describe (Host host)
{
    // There is no default branch, so a compiler can warn when a new value of the enumeration has
    // no text here.
    switch (host)
    {
        case Host::none:
            return "no play head";
        case Host::noPosition:
            return "play head without a position";
        case Host::positionWithoutTempo:
            return "position without a tempo";
        case Host::tempoAndPpq:
            return "host tempo and position";
    }

    return "";
}
} // namespace

TEST (QuillmoorProcessorTempo, SourceFollowsHostThenMidiClockThenInternalClock)
{
    constexpr double hostBpm = 90.0;
    constexpr double hostPpq = 16.0;
    // The three sources have different tempos, 90 from the host, 120 from the ticks and 140 from
    // the internal clock, so the measured tempo tells which one won.
    constexpr float clockBpm = 140.0f;

    struct Case
    {
        Host host;
        bool midiClock;
        int source;
        double bpm;
    };

    const Case cases[] = {
        {Host::none, false, tempoSourceInternal, clockBpm},
        {Host::noPosition, false, tempoSourceInternal, clockBpm},
        {Host::positionWithoutTempo, false, tempoSourceInternal, clockBpm},
        {Host::tempoAndPpq, false, tempoSourceHost, hostBpm},
        {Host::none, true, tempoSourceMidiClock, 120.0},
        {Host::positionWithoutTempo, true, tempoSourceMidiClock, 120.0},
        {Host::tempoAndPpq, true, tempoSourceHost, hostBpm},
    };

    for (const auto linkParameter : {false, true})
    {
        for (const auto& c : cases)
        {
            // Declared before the processor and therefore destroyed after it, so the pointer stays
            // valid for as long as the processor could use it.
            TestPlayHead head;
            QuillmoorProcessor processor;
            processor.prepareToPlay (kRate, kBlock);
            setParameter (processor, "clock.bpm", clockBpm);

            // Outside the standalone, "link.enabled" must never switch Link on.
            setParameter (processor, "link.enabled", linkParameter ? 1.0f : 0.0f);
            processor.updateLinkEnabled();

            // In the case without a position the head is attached but set is never called on it,
            // so it reports nothing.
            if (c.host != Host::none)
                processor.setPlayHead (&head);

            // The negative tempo is left out while the position is given. A host like that must
            // not count as a tempo source.
            if (c.host == Host::positionWithoutTempo)
                head.set (-1.0, 4.0, true);
            else if (c.host == Host::tempoAndPpq)
                head.set (hostBpm, hostPpq, true);

            const auto label = juce::String (describe (c.host)) + (c.midiClock ? ", MIDI clock" : "") +
                               (linkParameter ? ", link.enabled on" : "");

            // 30 blocks are 15360 samples, so the clock cases receive 16 ticks, from sample 0 to
            // 15000.
            for (int block = 0; block < 30; ++block)
            {
                juce::MidiBuffer midi;
                if (c.midiClock)
                    addTicks (midi, (juce::int64) block * kBlock, kBlock);

                runBlock (processor, kBlock, midi);
            }

            EXPECT_FALSE (processor.linkSync.isEnabled()) << label;
            EXPECT_EQ (processor.tempoSource.load(), c.source) << label;
            EXPECT_NEAR (processor.currentBpm.load(), c.bpm, 1.0e-3) << label;
            EXPECT_NEAR (processor.blockStart.bpm, c.bpm, 1.0e-3) << label;
            // Holds for all sources: the internal clock and the MIDI clock count as playing even
            // without a host or a start message.
            EXPECT_TRUE (processor.blockStart.isPlaying) << label;

            if (c.source == tempoSourceHost)
            {
                // The head reports the same position for each block, so the processor must take
                // that value and not add its own progress to it.
                EXPECT_EQ (processor.blockStart.ppqPosition, hostPpq) << label;
            }

            processor.setPlayHead (nullptr);
        }
    }
}

TEST (QuillmoorProcessorTempo, HostWithoutPositionKeepsTheLastPositionAndTakesItsSignature)
{
    TestPlayHead head;
    QuillmoorProcessor processor;
    processor.prepareToPlay (kRate, kBlock);

    runBlock (processor, kBlock); // the internal clock moves on to 512 / 24000 beats
    const auto kept = kBlock / kSamplesPerBeatAt120;
    ASSERT_NEAR (processor.transport.ppqPosition, kept, 1.0e-12);

    processor.setPlayHead (&head);
    // Tempo without a position, and stopped. The host still becomes the tempo source, while the
    // position has to come from what was there before.
    head.set (90.0, -1.0, false);
    head.position->setTimeSignature (juce::AudioPlayHead::TimeSignature {3, 4});

    for (int block = 0; block < 3; ++block)
    {
        runBlock (processor, kBlock);
        EXPECT_EQ (processor.tempoSource.load(), tempoSourceHost);
        EXPECT_EQ (processor.blockStart.bpm, 90.0);
        // The position may not creep forward: all three blocks start at 512 / 24000, about 0.0213
        // beats.
        EXPECT_NEAR (processor.blockStart.ppqPosition, kept, 1.0e-12) << "block " << block;
        EXPECT_FALSE (processor.blockStart.isPlaying);
        EXPECT_EQ (processor.blockStart.timeSigNumerator, 3);
    }

    // Without the host the internal clock continues from where the host left the position.
    processor.setPlayHead (nullptr);
    runBlock (processor, kBlock);
    runBlock (processor, kBlock);
    EXPECT_EQ (processor.tempoSource.load(), tempoSourceInternal);
    // Two blocks have run since the host left. The first starts at the kept position, the second
    // 512 samples later, at about 0.0427 beats.
    EXPECT_NEAR (processor.blockStart.ppqPosition, kept + kBlock / kSamplesPerBeatAt120, 1.0e-12);
    EXPECT_EQ (processor.blockStart.timeSigNumerator, 3);
}

TEST (QuillmoorProcessorTempo, MidiClockGivesWayOneSecondAfterItsLastTick)
{
    constexpr int block = 500;
    constexpr juce::int64 lastTick = 10000;

    QuillmoorProcessor processor;
    processor.prepareToPlay (kRate, block);
    setParameter (processor, "clock.bpm", 140.0f);

    // 121 blocks of 500 reach sample 60500, beyond the 58000 at which one second has passed since
    // the last tick.
    for (int k = 0; k <= 120; ++k)
    {
        const auto start = (juce::int64) k * block;
        juce::MidiBuffer midi;
        // The block that starts at 10000 gets the last tick at offset 0. The later ones get none.
        if (start <= lastTick)
            addTicks (midi, start, block);

        runBlock (processor, block, midi);

        // The follower stays valid while at most 48000 samples have passed since the last tick.
        const auto sinceTick = start + block - lastTick;
        // Measured up to the end of the block. The one from 57500 to 58000 ends exactly 48000
        // samples after the tick and still follows it; the next one, at 48500, uses the internal
        // clock.
        if (k >= 3 && start > lastTick)
        {
            const auto expected = sinceTick <= 48000 ? tempoSourceMidiClock : tempoSourceInternal;
            ASSERT_EQ (processor.tempoSource.load(), expected)
                << "block " << k << ", " << sinceTick << " samples after the last tick";
        }
    }

    EXPECT_EQ (processor.tempoSource.load(), tempoSourceInternal);
    EXPECT_NEAR (processor.currentBpm.load(), 140.0, 1.0e-3);
}

//==================================================================================================
TEST (QuillmoorProcessorBlockStart, InternalClockPositionIsTheBlocksFirstSample)
{
    QuillmoorProcessor processor;
    processor.prepareToPlay (kRate, 1024);

    const int sizes[] = {512, 100, 700};
    // Each start is the sum of the sizes before it: 0, 512, then 512 + 100 = 612. All the blocks
    // are within the prepared 1024.
    const double expectedStarts[] = {0.0, 512.0 / kSamplesPerBeatAt120, 612.0 / kSamplesPerBeatAt120};

    for (int i = 0; i < 3; ++i)
    {
        runBlock (processor, sizes[i]);
        EXPECT_NEAR (processor.blockStart.ppqPosition, expectedStarts[i], 1.0e-12) << "block " << i;
        EXPECT_TRUE (processor.blockStart.isPlaying);
    }

    // The transport is one block ahead of blockStart: 512 + 100 + 700 = 1312 samples.
    EXPECT_NEAR (processor.transport.ppqPosition, 1312.0 / kSamplesPerBeatAt120, 1.0e-12);
}

TEST (QuillmoorProcessorBlockStart, MidiStartWithinABlockPutsBeatZeroWhereItArrived)
{
    constexpr int clockBlocks = 20;

    // The first sample, one in the middle and the last sample of the block.
    for (const auto offset : {0, 137, 511})
    {
        QuillmoorProcessor processor;
        processor.prepareToPlay (kRate, kBlock);

        // 10240 samples of ticks come first, so the MIDI clock is already the tempo source when
        // the start message arrives.
        for (int k = 0; k < clockBlocks; ++k)
        {
            juce::MidiBuffer midi;
            addTicks (midi, (juce::int64) k * kBlock, kBlock);
            runBlock (processor, kBlock, midi);
        }

        ASSERT_EQ (processor.tempoSource.load(), tempoSourceMidiClock);

        // Start at the offset, then ticks every 1000 samples counted from the start.
        const auto startAt = (juce::int64) clockBlocks * kBlock + offset;

        for (int k = clockBlocks; k < clockBlocks + 3; ++k)
        {
            const auto blockFirst = (juce::int64) k * kBlock;
            juce::MidiBuffer midi;

            if (k == clockBlocks)
                midi.addEvent (juce::MidiMessage::midiStart(), offset);

            // The first tick comes one interval after the start message. Counting always from the
            // start and skipping what lies before this block keeps the spacing across block
            // boundaries.
            for (auto t = startAt + kClockInterval; t < blockFirst + kBlock; t += kClockInterval)
                if (t >= blockFirst)
                    midi.addEvent (juce::MidiMessage::midiClock(), (int) (t - blockFirst));

            runBlock (processor, kBlock, midi);

            EXPECT_EQ (processor.tempoSource.load(), tempoSourceMidiClock);
            // The block that contains the start message begins before beat zero, so its position
            // is negative. With offset 137 it is -137 / 24000, about -0.0057; the next block
            // begins at 375 / 24000 = 0.015625.
            EXPECT_NEAR (processor.blockStart.ppqPosition, (double) (blockFirst - startAt) / kSamplesPerBeatAt120,
                         1.0e-9)
                << "start at offset " << offset << ", block " << k - clockBlocks;
        }
    }
}

TEST (QuillmoorProcessorBlockStart, TinyHostTempoStaysWithinTheSampleRange)
{
    TestPlayHead head;
    QuillmoorProcessor processor;
    processor.prepareToPlay (kRate, kBlock);
    processor.setPlayHead (&head);
    head.set (0.001, 0.5, true);

    juce::AudioBuffer<float> buffer (2, kBlock);
    testsignals::fillNoise (buffer, 0.5f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    EXPECT_EQ (processor.tempoSource.load(), tempoSourceHost);
    EXPECT_EQ (processor.currentBpm.load(), 0.001);
    EXPECT_EQ (processor.blockStart.bpm, 0.001);
    EXPECT_EQ (processor.blockStart.ppqPosition, 0.5);
    // 3.5 beats at 0.001 BPM are some 10^10 samples: the count stops at the limit.
    EXPECT_EQ (processor.blockStart.samplesToNextGrid (4.0), TransportState::kMaxSamples);
    EXPECT_EQ (processor.blockStart.samplesOfDivision (1, 0), TransportState::kMaxSamples);
    // The extreme tempo must not disturb the audio: the peak stays within the amplitude of the
    // noise.
    EXPECT_LE (testsignals::peak (buffer), 0.5f);

    processor.setPlayHead (nullptr);
}

TEST (QuillmoorProcessorBlockStart, NonFiniteHostValuesCountAsMissing)
{
    struct Case
    {
        const char* name;
        double bpm;
        double ppq;
        int source;
        double expectedBpm;
    };

    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    const auto kept = kBlock / kSamplesPerBeatAt120;

    // A bad tempo rules the host out, and the internal clock takes over at 120. A bad position
    // with a good tempo leaves the host as the source, and only the position is ignored.
    const Case cases[] = {
        {"infinite tempo", inf, 8.0, tempoSourceInternal, 120.0},
        {"NaN tempo", nan, 8.0, tempoSourceInternal, 120.0},
        {"NaN position", 90.0, nan, tempoSourceHost, 90.0},
        {"infinite position", 90.0, inf, tempoSourceHost, 90.0},
    };

    for (const auto& c : cases)
    {
        TestPlayHead head;
        QuillmoorProcessor processor;
        processor.prepareToPlay (kRate, kBlock);
        // One block on the internal clock moves the position to 512 / 24000, so that a later reset
        // to zero can be told from a kept position.
        runBlock (processor, kBlock);

        processor.setPlayHead (&head);
        head.set (c.bpm, c.ppq, true);
        runBlock (processor, kBlock);

        EXPECT_EQ (processor.tempoSource.load(), c.source) << c.name;
        EXPECT_EQ (processor.currentBpm.load(), c.expectedBpm) << c.name;
        EXPECT_TRUE (std::isfinite (processor.blockStart.ppqPosition)) << c.name;

        // Back on the internal clock, the position has not been poisoned.
        processor.setPlayHead (nullptr);
        runBlock (processor, kBlock);
        EXPECT_TRUE (std::isfinite (processor.transport.ppqPosition)) << c.name;
        // This also fails for NaN, since a comparison with it is false.
        EXPECT_GE (processor.blockStart.ppqPosition, kept) << c.name;
    }
}

//==================================================================================================
TEST (QuillmoorProcessorMidi, MalformedAndLongSystemMessagesAreIgnored)
{
    struct Case
    {
        const char* name;
        std::vector<juce::uint8> bytes;
        double position;
    };

    // A well-formed system exclusive message: start byte, data bytes below 0x80, end byte. Only
    // its length is unusual.
    std::vector<juce::uint8> longSysex (40000, 0x2a);
    longSysex.front() = 0xf0;
    longSysex.back() = 0xf7;

    // Song position counts sixteenth notes in two 7-bit halves, the low one first: 0x10 + 1 * 128
    // = 144 sixteenths, or 36 beats. The other messages must be ignored and leave the position at
    // 8.
    const Case cases[] = {
        {"complete song position 144", {0xf2, 0x10, 0x01}, 36.0},
        {"song position without its high byte", {0xf2, 0x10}, 8.0},
        {"bare song-position status", {0xf2}, 8.0},
        {"long sysex", longSysex, 8.0},
        {"sysex holding transport bytes", {0xf0, 0xfa, 0xf8, 0xf2, 0x10, 0x01, 0xf7}, 8.0},
    };

    for (const auto& c : cases)
    {
        QuillmoorProcessor processor;
        processor.prepareToPlay (kRate, kBlock);

        juce::MidiBuffer first;
        // Puts the clock at 32 sixteenths, or 8 beats, so that an ignored message can be told from
        // one that resets the position to 0.
        const juce::uint8 songPosition32[] = {0xf2, 32, 0};
        first.addEvent (songPosition32, 3, 10);
        runBlock (processor, kBlock, first);
        ASSERT_EQ (processor.midiClock.positionBeats, 8.0);

        juce::MidiBuffer odd;
        odd.addEvent (c.bytes.data(), (int) c.bytes.size(), 100);
        // Makes sure that the buffer took the odd message. Otherwise the test would pass without
        // the processor ever seeing it.
        ASSERT_EQ (odd.getNumEvents(), 1) << c.name;
        runBlock (processor, kBlock, odd);

        EXPECT_EQ (processor.midiClock.positionBeats, c.position) << c.name;
        // The tick counter must move with the position at 24 ticks per beat: 864 for 36 beats, 192
        // for 8.
        EXPECT_EQ (processor.midiClock.tickCount, (juce::int64) (c.position * 24.0)) << c.name;
        // The start and tick bytes inside the system exclusive message are data, so they must not
        // set the clock running.
        EXPECT_FALSE (processor.midiClock.running) << c.name;
        EXPECT_EQ (processor.tempoSource.load(), tempoSourceInternal) << c.name;
    }
}

//==================================================================================================
TEST (QuillmoorProcessorState, RoundTripRestoresParameterValues)
{
    // The source processor lives only in the inner block, so nothing but the saved bytes can carry
    // the values over.
    juce::MemoryBlock saved;
    {
        QuillmoorProcessor source;
        setParameter (source, "global.dryWet", 37.0f);
        setParameter (source, "global.outputGain", -6.5f);
        source.getStateInformation (saved);
    }

    QuillmoorProcessor restored;
    // Confirms that the new processor starts at 100, so the 37 found later must come from the
    // saved state.
    ASSERT_EQ (rawValue (restored, "global.dryWet"), 100.0f);
    restored.setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_NEAR (rawValue (restored, "global.dryWet"), 37.0f, 1.0e-4f);
    EXPECT_NEAR (rawValue (restored, "global.outputGain"), -6.5f, 1.0e-4f);
}

TEST (QuillmoorProcessorState, UnreadableStatesLeaveTheParametersAlone)
{
    juce::MemoryBlock valid;
    {
        QuillmoorProcessor source;
        // Differs from the 37 set in each case below, so a cut state that was applied in part
        // would show up as 5.
        setParameter (source, "global.dryWet", 5.0f);
        source.getStateInformation (valid);
    }

    juce::MemoryBlock random (1000);
    juce::Random generator (99);
    for (size_t i = 0; i < random.getSize(); ++i)
        random[i] = (char) generator.nextInt (256);

    juce::MemoryBlock wrongRoot;
    // Packed in the proper binary form, so this case gets past the unpacking and must be refused
    // for its root name.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OtherState"), wrongRoot);

    struct Case
    {
        const char* name;
        const void* data;
        int size;
    };

    // The last two cases separate the two checks needed: a valid pointer with size 0, and a null
    // pointer with a size that claims there is data.
    const Case cases[] = {
        {"random bytes", random.getData(), (int) random.getSize()},
        {"another root", wrongRoot.getData(), (int) wrongRoot.getSize()},
        {"cut short", valid.getData(), (int) valid.getSize() / 2},
        {"empty", valid.getData(), 0},
        {"no data", nullptr, 100},
    };

    for (const auto& c : cases)
    {
        QuillmoorProcessor processor;
        setParameter (processor, "global.dryWet", 37.0f);
        processor.setStateInformation (c.data, c.size);
        EXPECT_NEAR (rawValue (processor, "global.dryWet"), 37.0f, 1.0e-4f) << c.name;
    }
}
