// The main road of the product, end to end through the processor: a MIDI note from the host
// becomes a quantised, sample-accurate start of the pad's gesture, which stutters the input.

#include "engine/QuillmoorProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kBpm = 120.0;
constexpr double kSamplesPerBeat = 60.0 / kBpm * kRate; // 24000
constexpr int kEighthNote = 12000;                       // the default stutter division at 120 BPM
constexpr int kFadeSamples = 384;                        // the default 8 ms smoothing at 48 kHz

struct HostTransport : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (kBpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        info.setTimeSignature (TimeSignature { 4, 4 });
        return info;
    }

    double ppq = 0.0;
};

/** A signal that never repeats within the test: a sine whose frequency drifts. */
float inputAt (juce::int64 sample)
{
    const auto t = (double) sample / kRate;
    return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * (220.0 * t + 40.0 * t * t));
}

struct Road
{
    Road()
    {
        processor.setPlayConfigDetails (2, 2, kRate, kBlock);
        processor.prepareToPlay (kRate, kBlock);
        processor.setPlayHead (&transport);
        transport.ppq = 0.1;
    }

    /** Runs one block (with the given MIDI) and appends its input and output. */
    void runBlock (const juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> buffer (2, kBlock);

        for (int s = 0; s < kBlock; ++s)
        {
            const auto x = inputAt (written + s);
            buffer.setSample (0, s, x);
            buffer.setSample (1, s, x);
            input.push_back (x);
        }

        auto events = midi;
        processor.processBlock (buffer, events);

        for (int s = 0; s < kBlock; ++s)
            output.push_back (buffer.getSample (0, s));

        written += kBlock;
        transport.ppq += kBlock / kSamplesPerBeat;
    }

    QuillmoorProcessor processor;
    HostTransport transport;
    juce::int64 written = 0;
    std::vector<float> input, output;
};
} // namespace

TEST (GestureRoad, HostNoteStuttersTheInputOnTheBeatGrid)
{
    Road road;
    const juce::MidiBuffer none;

    // Two seconds of input first, so the history holds more than the loop.
    while (road.written < (juce::int64) (2.0 * kRate))
        road.runBlock (none);

    const auto noteBlockStart = road.written;
    const auto noteBeat = road.transport.ppq;

    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);
    road.runBlock (note);

    // Enough blocks for the fade-in and three loop cycles.
    while (road.written < noteBlockStart + 5 * kEighthNote)
        road.runBlock (none);

    // Quantise "1/16": the start waits for the next sixteenth-note line.
    const auto gridBeat = std::ceil (noteBeat / 0.25) * 0.25;
    const auto start = noteBlockStart + (juce::int64) std::llround ((gridBeat - noteBeat) * kSamplesPerBeat);

    for (juce::int64 s = 0; s < start; ++s)
        ASSERT_EQ (road.output[(size_t) s], road.input[(size_t) s]) << "sample " << s;

    EXPECT_NE (road.output[(size_t) start + 1], road.input[(size_t) start + 1]) << "the fade-in starts at the grid line";

    // Once faded in, the output is the loop: it repeats every loop length less its crossfade, and
    // it is not the input.
    const auto period = kEighthNote - kFadeSamples;
    const auto from = start + kFadeSamples + kEighthNote;
    float loopError = 0.0f, inputDifference = 0.0f;

    ASSERT_LT ((size_t) (from + 3 * period), road.output.size());

    for (auto s = from; s < from + 2 * period; ++s)
    {
        loopError = std::fmax (loopError, std::abs (road.output[(size_t) (s + period)] - road.output[(size_t) s]));
        inputDifference = std::fmax (inputDifference, std::abs (road.output[(size_t) s] - road.input[(size_t) s]));
    }

    EXPECT_LT (loopError, 1.0e-6f);
    EXPECT_GT (inputDifference, 0.1f);
    EXPECT_EQ (road.processor.gestureEngine.publishedActiveGesture.load(), 0);
}

TEST (GestureRoad, BypassResetsTheEngineAndPassesTheInput)
{
    Road road;
    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);

    for (int i = 0; i < 100; ++i)
        road.runBlock (i == 50 ? note : juce::MidiBuffer());

    ASSERT_TRUE (road.processor.gestureEngine.anyVoiceSounding.load());

    auto* enabled = road.processor.parameters.getParameter ("global.enabled");
    enabled->setValueNotifyingHost (0.0f);
    road.runBlock ({});

    const auto last = road.output.size() - kBlock;
    for (size_t s = last; s < road.output.size(); ++s)
        ASSERT_EQ (road.output[s], road.input[s]);

    EXPECT_EQ (road.processor.gestureEngine.getActiveGesture(), -1);
    EXPECT_FALSE (road.processor.gestureEngine.voices[0].isSounding());
    EXPECT_FALSE (road.processor.gestureEngine.voices[1].isSounding());
}

TEST (GestureRoad, TriggerParameterEdgesPressAndReleaseTheSelectedGesture)
{
    Road road;
    auto* trigger = road.processor.parameters.getParameter ("stutter.trigger");
    auto* quantize = road.processor.parameters.getParameter ("global.quantize");
    quantize->setValueNotifyingHost (0.0f); // "Off": starts at once

    for (int i = 0; i < 20; ++i)
        road.runBlock ({});

    trigger->setValueNotifyingHost (1.0f);
    road.runBlock ({});
    EXPECT_EQ (road.processor.gestureEngine.getActiveGesture(), 0);

    trigger->setValueNotifyingHost (0.0f);
    road.runBlock ({});
    EXPECT_EQ (road.processor.gestureEngine.getActiveGesture(), -1) << "\"Hold\": the release ends the gesture";
}

TEST (GestureRoad, BankChangeFromTheEditorStopsThePlayingGesture)
{
    Road road;
    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100), 0);

    for (int i = 0; i < 40; ++i)
        road.runBlock (i == 10 ? note : juce::MidiBuffer());

    ASSERT_EQ (road.processor.gestureEngine.getActiveGesture(), 0);

    road.processor.setActiveBank (7);
    EXPECT_EQ (road.processor.gestureBank.activeBank.load(), 3);

    road.runBlock ({});
    EXPECT_EQ (road.processor.gestureEngine.getActiveGesture(), -1);

    road.processor.midiMapping.bankRequest.store (1);
    road.processor.handleAsyncUpdate();
    EXPECT_EQ (road.processor.gestureBank.activeBank.load(), 1);
    EXPECT_EQ (road.processor.midiMapping.bankRequest.load(), -1);
}
