/*
 * Records what the processor holds before an input, compares it afterwards, and separately tests
 * that its present values are usable. ProcessorUnderTest fills one processor from a saved starting
 * state; before each input prepareForInput clears mapping leftovers, moves its listener to the
 * current state tree and returns the baseline. requireUnchanged and isUnchanged take a second
 * snapshot and compare it with that baseline, while requireEverythingInRange needs none. A failed
 * check ends the process through fail; only isUnchanged answers with a return value.
 */
#include "fuzz/ProcessorChecks.h"

#include "engine/MidiMappingFile.h"
#include "fuzz/FuzzSupport.h"

#include <cmath>

namespace fuzzing
{
namespace
{
// Both ends belong to the range: for 0..1, 1.0 passes, while 1.5 and NaN fail.
bool inRange (float value, const juce::NormalisableRange<float>& range)
{
    return std::isfinite (value) && value >= range.start && value <= range.end;
}

juce::MemoryBlock save (QuillmoorProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (QuillmoorProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
    // A restored state may import old mappings and ask for the file to be written: do it now,
    // so the files check sees what a running message loop would have written.
    processor.handleUpdateNowIfNeeded();
}

// Takes the value in the parameter's own units and normalises it, because setValueNotifyingHost
// expects 0..1. An unknown id aborts here instead of leaving the starting state incomplete.
void setParameter (QuillmoorProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    require (parameter != nullptr, "a parameter of the starting state is missing");
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

ProcessorSnapshot takeSnapshot (ProcessorUnderTest& underTest)
{
    auto& processor = underTest.processor;
    ProcessorSnapshot snapshot;
    // Assigning a ValueTree shares the tree rather than copying it, so a later edit shows in the
    // snapshot too. Comparing trees therefore detects only a replacement, and treeChanges has to
    // reveal edits made in place.
    snapshot.state = processor.parameters.state;
    snapshot.treeChanges = underTest.changes;

    for (auto* parameter : processor.getParameters())
        snapshot.parameterValues.push_back (parameter->getValue());

    for (const auto& slot : processor.gestureBank.slots)
        for (const auto& value : slot)
            snapshot.slotValues.push_back (value.load());

    snapshot.activeBank = processor.gestureBank.activeBank.load();
    snapshot.selectedGesture = processor.gestureBank.selectedGesture.load();
    snapshot.mapping = processor.midiMapping.snapshot();
    snapshot.mappingsDirty = processor.midiMapping.mappingsDirty.load();
    snapshot.mappingFileExists = MidiMappingFile::getDefaultFile().existsAsFile();
    return snapshot;
}

// The first difference found is the one reported, since fail does not return. The floats are
// compared exactly, and a NaN counts as a change because it never equals itself.
void requireUnchanged (ProcessorUnderTest& underTest, const ProcessorSnapshot& before, const char* why)
{
    const auto after = takeSnapshot (underTest);
    const juce::String reason (why);

    if (after.state != before.state || after.treeChanges != before.treeChanges)
        fail (reason + ": the state tree changed");
    if (after.parameterValues != before.parameterValues)
        fail (reason + ": a parameter changed");
    if (after.activeBank != before.activeBank || after.selectedGesture != before.selectedGesture)
        fail (reason + ": the bank or the selection changed");
    if (after.slotValues != before.slotValues)
        fail (reason + ": a gesture slot changed");
    if (after.mapping != before.mapping || after.mappingsDirty != before.mappingsDirty)
        fail (reason + ": the MIDI mapping changed");
    if (after.mappingFileExists != before.mappingFileExists)
        fail (reason + ": the mapping file was written");
}

// Compares the same fields as requireUnchanged. A field added to ProcessorSnapshot has to be
// filled in takeSnapshot and compared in both functions, or its changes go unnoticed.
bool isUnchanged (ProcessorUnderTest& underTest, const ProcessorSnapshot& before)
{
    const auto after = takeSnapshot (underTest);
    return after.state == before.state && after.treeChanges == before.treeChanges &&
           after.parameterValues == before.parameterValues && after.activeBank == before.activeBank &&
           after.selectedGesture == before.selectedGesture && after.slotValues == before.slotValues &&
           after.mapping == before.mapping && after.mappingsDirty == before.mappingsDirty &&
           after.mappingFileExists == before.mappingFileExists;
}

void requireEverythingInRange (QuillmoorProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        // Parameters of other types have no range to compare with and are skipped.
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        // The raw value is in the parameter's own units, as its range is, unlike the 0..1 of
        // getValue(). The lookup is by id, so each ranged parameter must be registered in
        // processor.parameters.
        const auto value = processor.parameters.getRawParameterValue (ranged->getParameterID())->load();

        if (! inRange (value, ranged->getNormalisableRange()))
            fail ("parameter " + ranged->getParameterID() + " out of range: " + juce::String (value));
    }

    for (int i = 0; i < kNumGestureValues; ++i)
    {
        // Index i selects both the table row and the value within each slot, so the table and the
        // slots must keep the same order.
        const auto* spec = &gestureParamTable[(size_t) i];
        const auto& range = processor.parameters.getParameter (spec->id)->getNormalisableRange();

        for (int slot = 0; slot < kNumSlots; ++slot)
        {
            const auto value = processor.gestureBank.slots[(size_t) slot][(size_t) i].load();

            if (! inRange (value, range))
                fail ("slot " + juce::String (slot) + " " + spec->id + " out of range: " + juce::String (value));
        }
    }

    const auto selected = processor.gestureBank.selectedGesture.load();
    const auto bank = processor.gestureBank.activeBank.load();
    // Selection and bank are indices, so their upper bounds are exclusive; the mapping and note
    // limits below are themselves valid values.
    require (selected >= 0 && selected < kNumPads, "selected gesture out of range");
    require (bank >= 0 && bank < kNumBanks, "active bank out of range");

    for (const auto& mapping : processor.midiMapping.targetMappings)
        require (mapping.load() >= MidiMapping::kNone && mapping.load() <= MidiMapping::kMaxMapping,
                 "target mapping out of range");

    for (const auto& note : processor.midiMapping.padNotes)
        require (note.load() >= MidiMapping::kNone && note.load() <= MidiMapping::kMaxMidiDataValue,
                 "pad note out of range");

    // A missing GESTURES child comes back as an invalid tree with no children, so it fails here as
    // well.
    require (processor.parameters.state.getChildWithName ("GESTURES").getNumChildren() == kNumSlots,
             "the state does not hold 64 gestures");
    require (! processor.gestureBank.isReplacingState(), "a state replacement was left half done");
}

namespace
{
// Sets the values on a temporary processor and keeps only its saved block, so the processor under
// test receives them through the same restore path as a host's state.
juce::MemoryBlock startingState()
{
    QuillmoorProcessor source;
    setParameter (source, "global.dryWet", 37.0f);
    setParameter (source, "filter.on", 1.0f);
    setParameter (source, "filter.cutoff", 2500.0f);
    source.setActiveBank (1);
    source.gestureBank.selectGesture (6);
    source.setStateProperty ("uiSkin", "fluo-green");
    source.setStateProperty ("uiDarkMode", true);
    source.setStateProperty ("uiWidth", 1200);
    source.setStateProperty ("currentPresetName", "Start");
    return save (source);
}
} // namespace

ProcessorUnderTest::ProcessorUnderTest()
    : processor (*new QuillmoorProcessor())
{
    // The processor lives as long as the fuzzing process; its Link threads are never joined.
    restore (processor, startingState());
    // Applied after restore, which may import mappings and would otherwise replace these.
    processor.midiMapping.apply (startingMapping());
}

ProcessorSnapshot ProcessorUnderTest::prepareForInput()
{
    // The file, the dirty flag and the pending update are all cleared, so a write requested during
    // the previous input cannot be blamed on this one.
    MidiMappingFile::getDefaultFile().deleteFile();
    processor.midiMapping.mappingsDirty.store (false);
    processor.cancelPendingUpdate();

    // Changes inside the tree are counted; a replacement brings a new tree to listen to.
    if (watched != processor.parameters.state)
    {
        // Listeners belong to a ValueTree object, not to the tree it shares, so the listener stays
        // registered only through the member watched. It is removed before the reassignment and
        // added again for the new tree. The count is not reset, as only its difference between two
        // snapshots matters.
        watched.removeListener (this);
        watched = processor.parameters.state;
        watched.addListener (this);
    }

    // Taken last, so the baseline already includes the cleanup above.
    return takeSnapshot (*this);
}

// Pad notes keep their defaults. The entries set here must stay within kNone..kMaxMapping, or
// requireEverythingInRange would fail on the start itself.
MidiMappingValues startingMapping()
{
    auto values = MidiMappingValues::defaults();
    values.targetMappings[2] = 21;
    values.targetMappings[8] = 188;
    return values;
}
} // namespace fuzzing
