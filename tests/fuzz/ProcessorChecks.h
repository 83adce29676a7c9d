#pragma once

#include "engine/QuillmoorProcessor.h"

#include <array>
#include <vector>

/** Checks of the processor's promises after an input from outside, shared by the state and the
    preset targets. Message thread. */
namespace fuzzing
{
/** Everything a refused input must leave as it was, taken cheaply enough for every input: the
    state tree object itself (a replacement swaps it) and the count of changes made inside it, the
    parameter values, slots, selection, bank and mapping. */
struct ProcessorSnapshot
{
    juce::ValueTree state;
    juce::uint64 treeChanges = 0;
    std::vector<float> parameterValues;
    std::vector<float> slotValues;
    int activeBank = 0;
    int selectedGesture = 0;
    MidiMappingValues mapping;
    bool mappingsDirty = false;
    bool mappingFileExists = false;
};

/** Fails unless every value the audio thread reads is usable: each parameter finite and in its
    range, each gesture slot value in its parameter's range, the selection and bank valid, the
    mappings and pad notes valid, 64 gestures in the tree and no replacement left half done. */
void requireEverythingInRange (QuillmoorProcessor& processor);

/** The start the targets use: a few mappings set. */
MidiMappingValues startingMapping();

/** One processor that every input of a target is read into. It starts from a state with a few
    values, editor options and a bank that differ from a new processor's, and startingMapping().
    Each input is read into the state the one before left (putting the start back for each would
    cost more than the reading), with no mapping file and no mapping write pending. */
class ProcessorUnderTest : private juce::ValueTree::Listener
{
public:
    ProcessorUnderTest();

    /** Removes the mapping file and any pending write, and takes the snapshot the input is
        compared with. */
    ProcessorSnapshot prepareForInput();

    QuillmoorProcessor& processor;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { ++changes; }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { ++changes; }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { ++changes; }

    juce::ValueTree watched;
    juce::uint64 changes = 0;

    friend ProcessorSnapshot takeSnapshot (ProcessorUnderTest&);
};

/** The snapshot of the processor as it stands. */
ProcessorSnapshot takeSnapshot (ProcessorUnderTest& underTest);

/** Fails when anything of `before` changed. */
void requireUnchanged (ProcessorUnderTest& underTest, const ProcessorSnapshot& before, const char* why);

/** True when nothing of `before` changed. */
bool isUnchanged (ProcessorUnderTest& underTest, const ProcessorSnapshot& before);
} // namespace fuzzing
