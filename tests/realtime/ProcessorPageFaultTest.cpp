#include "engine/QuillmoorProcessor.h"
#include "realtime/AudioThreadGuard.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace guard = audiothreadguard;

constexpr double kRate = 48000.0;

/** Minor page faults of the calling thread so far: a first touch of a page the kernel has not
    yet mapped, which stalls the thread in the kernel. */
long long minorFaultsOfThisThread()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return (long long) usage.ru_minflt;
}

/** A playing host transport at a fixed tempo, moved on by each block. */
struct SteadyPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    void moveTo (double bpm, double ppq)
    {
        position.setBpm (bpm);
        position.setPpqPosition (ppq);
        position.setIsPlaying (true);
        position.setTimeSignature (TimeSignature { 4, 4 });
    }

    PositionInfo position;
};

/** A gesture case: the tempo, the parameters set on top of the heaviest gesture, the length. */
struct GestureCase
{
    const char* name;
    double bpm;
    std::vector<std::pair<const char*, float>> extra;
    double seconds;
};

void setParameter (QuillmoorProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** The selected gesture with every module on, Destroy and Space at full, the motion on the filter
    cutoff with the Random shape, restarted by "Auto" on every sixteenth note. */
void setHeaviestGesture (QuillmoorProcessor& processor, const GestureCase& gestureCase)
{
    for (const auto* id : { "stutter.on", "gate.on", "filter.on", "pitch.on", "delay.on", "crush.on", "tape.on",
                            "reverb.on", "divide.on", "flanger.on", "drive.on", "ringmod.on" })
        setParameter (processor, id, 1.0f);

    setParameter (processor, "macro.destroy", 100.0f);
    setParameter (processor, "macro.space", 100.0f);
    setParameter (processor, "motion.target", 1.0f); // "Filter Cutoff"
    setParameter (processor, "motion.shape", 5.0f);  // "Random"
    setParameter (processor, "global.triggerMode", 1.0f);
    setParameter (processor, "global.gestureLength", 0.0f); // "1/16"
    setParameter (processor, "global.quantize", 2.0f);      // "1/16"

    for (const auto& [id, value] : gestureCase.extra)
        setParameter (processor, id, value);
}

/** A prepared processor playing one gesture case on noise under a host transport; run() processes
    the case block by block and counts the audio thread's page faults and forbidden calls inside
    processBlock only (the counting itself happens outside). */
struct GestureRig
{
    GestureRig (const GestureCase& caseToRun, int blockSizeToUse)
        : gestureCase (caseToRun)
        , blockSize (blockSizeToUse)
        , buffer (2, blockSizeToUse)
    {
        processor.prepareToPlay (kRate, blockSize);
        setHeaviestGesture (processor, gestureCase);
        processor.setPlayHead (&head);
        midi.ensureSize (1024);
    }

    ~GestureRig() { processor.setPlayHead (nullptr); }

    void run()
    {
        juce::Random random (7);
        const auto numBlocks = (int) (gestureCase.seconds * kRate) / blockSize;
        const auto samplesPerBeat = kRate * 60.0 / gestureCase.bpm;

        for (int index = 0; index < numBlocks; ++index)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
            {
                auto* samples = buffer.getWritePointer (c);
                for (int s = 0; s < blockSize; ++s)
                    samples[s] = 0.5f * (2.0f * random.nextFloat() - 1.0f);
            }

            head.moveTo (gestureCase.bpm, (double) index * blockSize / samplesPerBeat);
            midi.clear();

            const auto faultsBefore = minorFaultsOfThisThread();
            guard::arm();
            processor.processBlock (buffer, midi);
            guard::disarm();
            const auto faults = minorFaultsOfThisThread() - faultsBefore;

            if (faults > 0 && firstFaultingBlock < 0)
                firstFaultingBlock = index;

            pageFaults += faults;
            starts += processor.gestureEngine.getLastBlockLog().starts;
        }
    }

    GestureCase gestureCase;
    int blockSize;
    QuillmoorProcessor processor;
    SteadyPlayHead head;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;

    long long pageFaults = 0;
    int firstFaultingBlock = -1;
    int starts = 0;
};
} // namespace

TEST (ProcessorRealtime, HeaviestGesturesTouchNoNewPageFromTheFirstBlockOn)
{
    if (! guard::isActive())
        GTEST_SKIP() << "the sanitizer replaces the allocator and locks itself";

    // The divide's 4 bars at 40 BPM are longer than the input history, and 14 s fill the history
    // past its length, so the later starts capture as much as a capture buffer holds.
    const GestureCase cases[] = {
        { "every sixteenth at 120 BPM", 120.0, {}, 4.0 },
        { "longest capture at 40 BPM",
          40.0,
          { { "divide.bars", 2.0f }, { "stutter.division", 0.0f } }, // "4 Bars", "1/1"
          14.0 },
    };

    for (const auto blockSize : { 32, 128, 512 })
    {
        for (const auto& gestureCase : cases)
        {
            // The code, and whatever the framework and the C library build once per process on
            // first use, is shared by every instance and faulted in by the first that runs it. The
            // instance under test comes after one that ran the same case, and beside it, so that
            // its own memory is not the pages the first gave back.
            GestureRig firstInProcess (gestureCase, blockSize);
            firstInProcess.run();

            guard::resetCounts();
            GestureRig rig (gestureCase, blockSize);
            rig.run();

            const auto where = std::string (gestureCase.name) + ", " + std::to_string (blockSize) + "-sample blocks";
            EXPECT_EQ (rig.pageFaults, 0) << where << ": first in block " << rig.firstFaultingBlock;
            EXPECT_EQ (guard::getCounts().total(), 0) << where;
            EXPECT_GE (rig.starts, (int) (gestureCase.seconds * gestureCase.bpm / 60.0 * 4.0) - 1) << where;
            EXPECT_TRUE (rig.processor.gestureEngine.anyVoiceSounding.load()) << where;
        }
    }
}
