#include "engine/PresetManager.h"
#include "engine/QuillmoorProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace juce
{
// The framework's own step of its message loop (the one behind runDispatchLoop); a modal
// runDispatchLoopUntil is not compiled into this build of the framework.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
/** Runs every message already waiting on the message thread (posted steps, due timers). */
void runPendingMessages()
{
    // The limit keeps a message that posts another one each time it runs from holding a test here
    // forever.
    constexpr int kMostMessages = 10000;

    // Passing true makes the call return false once the queue is empty instead of waiting for a
    // message, which ends the loop.
    for (int i = 0; i < kMostMessages && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

void setParameter (QuillmoorProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    // In a helper this assertion leaves only the helper: the test goes on, already marked as
    // failed, without touching the null pointer.
    ASSERT_NE (parameter, nullptr) << id;
    // The host-facing setter takes a value from 0 to 1, so the plain value is converted first.
    // Going through it also notifies listeners, which is how a change reaches the selected
    // gesture.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float rawValue (QuillmoorProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

float slotValue (QuillmoorProcessor& processor, int slot, int index)
{
    // The slot is a flat index over all banks, bank x kNumPads + pad, and not a pad number within
    // the active bank.
    return processor.gestureBank.slots[static_cast<size_t> (slot)][static_cast<size_t> (index)].load();
}

juce::MemoryBlock save (QuillmoorProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void load (QuillmoorProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

void loadOnAnotherThread (QuillmoorProcessor& processor, const juce::MemoryBlock& block)
{
    // The join means the whole call has returned before the test continues. Because the test
    // thread runs no messages meanwhile, whatever the call posted is still waiting afterwards.
    std::thread host ([&] { load (processor, block); });
    host.join();
}

std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    // The result is null when the block does not hold XML in the framework's binary form, so a
    // test of unknown data checks it before use.
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

juce::MemoryBlock blockOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

/** The saved state of a fresh processor after `setup`. */
juce::MemoryBlock savedStateAfter (const std::function<void (QuillmoorProcessor&)>& setup)
{
    // The source is destroyed on return, so only the block carries anything over to the processor
    // under test.
    QuillmoorProcessor source;
    setup (source);
    return save (source);
}

/** A saved state changed as XML. */
juce::MemoryBlock edited (const juce::MemoryBlock& block, const std::function<void (juce::XmlElement&)>& edit)
{
    // The block must be a valid saved state, since the result is used without a null check.
    auto xml = xmlOf (block);
    edit (*xml);
    return blockOf (*xml);
}

juce::XmlElement& gesturesOf (juce::XmlElement& root)
{
    return *root.getChildByName ("GESTURES");
}

juce::XmlElement* paramOf (juce::XmlElement& root, const char* id)
{
    // Null when no direct child of the root has that id.
    return root.getChildByAttribute ("id", id);
}

/** The "GESTURES" subtree of a saved state. */
juce::ValueTree savedGestures (const juce::MemoryBlock& block)
{
    const auto xml = xmlOf (block);
    return xml == nullptr ? juce::ValueTree() : juce::ValueTree::fromXml (*xml).getChildWithName ("GESTURES");
}

juce::ValueTree liveGestures (QuillmoorProcessor& processor)
{
    // An edit reaches its slot before it reaches the tree, so the pending one is written out
    // first; otherwise the copy could lag behind the slots.
    processor.gestureBank.flushPendingEdit();
    // The copy is detached from the live tree, so later edits do not change what a test is
    // comparing.
    return processor.parameters.state.getChildWithName ("GESTURES").createCopy();
}

/** Where two trees first differ, compared as text values ("" when they are alike), so that a
    failure names one property instead of printing two whole states. */
std::string firstDifference (const juce::ValueTree& expected, const juce::ValueTree& actual,
                             const juce::String& path = {})
{
    const auto here = path + "/" + expected.getType().toString();

    if (expected.getType() != actual.getType())
        return (here + " is " + actual.getType().toString()).toStdString();

    for (int i = 0; i < expected.getNumProperties(); ++i)
    {
        const auto name = expected.getPropertyName (i);
        // A tree read from XML holds its properties as strings while a live one can hold numbers,
        // so comparing the values themselves could report differences that a save would not show.
        if (expected[name].toString() != actual[name].toString())
            return (here + "@" + name.toString() + ": expected " + expected[name].toString() + ", got " +
                    actual[name].toString())
                .toStdString();
    }

    // The loop above walks only the expected names, so an extra property in the actual tree shows
    // up in this count alone.
    if (expected.getNumProperties() != actual.getNumProperties())
        return (here + " has " + juce::String (actual.getNumProperties()) + " properties").toStdString();

    // Equal counts are also what makes the pairwise walk below valid. Children are compared by
    // position, so the same gestures in another order count as a difference.
    if (expected.getNumChildren() != actual.getNumChildren())
        return (here + " has " + juce::String (actual.getNumChildren()) + " children").toStdString();

    for (int i = 0; i < expected.getNumChildren(); ++i)
    {
        const auto difference =
            firstDifference (expected.getChild (i), actual.getChild (i), here + "[" + juce::String (i) + "]");
        if (! difference.empty())
            return difference;
    }

    return {};
}

juce::File mappingFile()
{
    // The path comes from PresetManager itself, so deleting or writing this file changes what a
    // processor in this process finds.
    return PresetManager::getPresetsFolder().getChildFile ("midi-mappings.xml");
}

/** Every test starts and ends without a mapping file, so that none leaks into another test run
    in the same process. */
class PluginState : public testing::Test
{
protected:
    // The mere presence of the file decides whether a load imports the old macroCC attributes, so
    // it has to be gone before the first processor loads.
    void SetUp() override { mappingFile().deleteFile(); }
    void TearDown() override
    {
        // Messages run before the file is deleted, because one of them may write it. The test's
        // processors are already destroyed by now, so a file written as they closed is removed
        // too.
        runPendingMessages();
        mappingFile().deleteFile();
    }
};

/** A source with bank 3 active, gesture 6 selected and edited, and a global value set. */
juce::MemoryBlock bankThreeGestureSix()
{
    return savedStateAfter (
        [] (QuillmoorProcessor& source)
        {
            source.setActiveBank (3);
            source.gestureBank.selectGesture (6);
            setParameter (source, "filter.cutoff", 4321.0f);
            setParameter (source, "gate.depth", 55.0f);
            setParameter (source, "global.dryWet", 12.0f);
        });
}
constexpr int kSourceSlot = 3 * kNumPads + 6;

/** Whole states told apart by a mark: the preset name, "global.dryWet" and the gate depth of
    every gesture carry the same number, so a state mixed from two shows at once. */
struct StateMark
{
    const char* name;
    double mark;
};

constexpr StateMark stateMarks[] = { { "A", 11.0 }, { "B", 22.0 }, { "P", 33.0 }, { "Q", 44.0 } };

/** The mark of a state named `name`, or -1 for a name no marked state has. */
double markOf (const juce::String& name)
{
    for (const auto& entry : stateMarks)
        if (name == entry.name)
            return entry.mark;

    return -1.0;
}

/** A saved state named `name` (one of stateMarks) with `bank` active and `pad` selected, carrying
    its mark everywhere, and the editor option "uiSkin" "Glass". */
juce::MemoryBlock markedState (const char* name, int bank, int pad)
{
    const auto block = savedStateAfter (
        [bank, pad] (QuillmoorProcessor& source)
        {
            source.setActiveBank (bank);
            source.gestureBank.selectGesture (pad);
        });

    const auto mark = static_cast<float> (markOf (name));

    return edited (block,
                   [name, mark] (juce::XmlElement& xml)
                   {
                       xml.setAttribute ("currentPresetName", name);
                       xml.setAttribute ("uiSkin", "Glass");
                       paramOf (xml, "global.dryWet")->setAttribute ("value", mark);
                       paramOf (xml, "gate.depth")->setAttribute ("value", mark);
                       for (auto* gesture : gesturesOf (xml).getChildIterator())
                           gesture->setAttribute ("gate_depth", mark);
                   });
}

/** The number of ways a state mixes two marked states (0 for a whole one). */
int mixesIn (const juce::XmlElement& xml)
{
    const auto mark = markOf (xml.getStringAttribute ("currentPresetName"));
    int mixed = mark < 0.0 ? 1 : 0;

    for (const auto* param : xml.getChildWithTagNameIterator ("PARAM"))
        if (param->getStringAttribute ("id") == "global.dryWet" && param->getDoubleAttribute ("value") != mark)
            ++mixed;

    const auto* gestures = xml.getChildByName ("GESTURES");
    if (gestures == nullptr || gestures->getNumChildElements() != kNumSlots)
        return mixed + 1;

    for (const auto* gesture : gestures->getChildIterator())
        if (gesture->getDoubleAttribute ("gate_depth") != mark)
            ++mixed;

    return mixed;
}
/** A host thread restoring the two states in turn, `count` times, then clearing `restoring`. */
std::thread restoreInTurns (QuillmoorProcessor& processor, const std::array<juce::MemoryBlock, 2>& states, int count,
                            std::atomic<bool>& restoring)
{
    return std::thread (
        [&processor, &states, count, &restoring]
        {
            for (int i = 0; i < count; ++i)
                load (processor, states[static_cast<size_t> (i % 2)]);

            restoring = false;
        });
}
} // namespace

//==================================================================================================
using PluginStateSave = PluginState;

TEST_F (PluginStateSave, SavedCopyCarriesTheActiveBankAndThePendingEditWhileTheLiveTreeDoesNot)
{
    QuillmoorProcessor processor;
    processor.setActiveBank (2);
    setParameter (processor, "crush.mix", 44.0f); // pending edit of slot 32

    // Nothing flushes the edit in between, so the save has to bring it in by itself.
    const auto block = save (processor);
    auto xml = xmlOf (block);
    ASSERT_NE (xml, nullptr);

    // The fallback of -1 tells a missing attribute from a saved bank 0.
    EXPECT_EQ (xml->getIntAttribute ("uiActiveBank", -1), 2);
    // Gesture attributes use an underscore where the parameter id has a dot. Bank 2, pad 0 is
    // child 2 x 16 + 0 = 32.
    EXPECT_DOUBLE_EQ (gesturesOf (*xml).getChildElement (32)->getDoubleAttribute ("crush_mix"), 44.0);
    EXPECT_FALSE (processor.parameters.state.hasProperty ("uiActiveBank"));
}

//==================================================================================================
using PluginStateRestore = PluginState;

TEST_F (PluginStateRestore, RoundTripSelectsTheSavedBankAndGestureWithoutStopping)
{
    const auto block = bankThreeGestureSix();

    QuillmoorProcessor processor;
    load (processor, block);

    EXPECT_EQ (processor.gestureBank.activeBank.load(), 3);
    EXPECT_EQ (processor.gestureBank.selectedGesture.load(), 6);
    // Restoring switches from bank 0 to bank 3, and that switch must not ask the engine to stop.
    EXPECT_EQ (processor.gestureEngine.stopRequest.load(), GestureEngine::kNoStopRequest);
    EXPECT_FLOAT_EQ (slotValue (processor, kSourceSlot, gv::filterCutoff), 4321.0f);
    EXPECT_FLOAT_EQ (rawValue (processor, "filter.cutoff"), 4321.0f);
    EXPECT_FLOAT_EQ (rawValue (processor, "global.dryWet"), 12.0f);
    // No messages have been run here, so the restore must have finished inside load() itself.
    EXPECT_FALSE (processor.gestureBank.isReplacingState());

    // The gestures arrive exactly as saved, the old selection's slot included.
    EXPECT_EQ (firstDifference (savedGestures (block), liveGestures (processor)), "");
}

TEST_F (PluginStateRestore, BankComesFromUiActiveBankThenTheOlderActiveBankThenZero)
{
    struct Case
    {
        const char* name;
        const char* uiActiveBank; // nullptr: absent
        const char* activeBank;   // on "GESTURES"; nullptr: absent
        int expected;
    };

    // A bank above 3 is limited to 3, even 1e12, which does not fit an int and so has to be
    // limited before it is converted. Negative and nan values count as absent and hand over to the
    // next source. Text such as "two" reads as 0, which is a valid bank, so the older attribute's
    // 3 is not consulted.
    const Case cases[] = {
        { "uiActiveBank 7 is clamped", "7", nullptr, 3 },
        { "only the older activeBank", nullptr, "2", 2 },
        { "neither", nullptr, nullptr, 0 },
        { "negative uiActiveBank falls back", "-1", "1", 1 },
        { "uiActiveBank wins over activeBank", "1", "3", 1 },
        { "nan uiActiveBank counts as absent", "nan", "2", 2 },
        { "huge uiActiveBank", "1e12", nullptr, 3 },
        { "both negative", "-5", "-3", 0 },
        { "text reads as zero", "two", "3", 0 },
    };

    const auto base = savedStateAfter ([] (QuillmoorProcessor&) {});

    for (const auto& c : cases)
    {
        const auto block = edited (base,
                                   [&c] (juce::XmlElement& xml)
                                   {
                                       // Each save writes this attribute, so it is removed first
                                       // to make the absent cases truly absent.
                                       xml.removeAttribute ("uiActiveBank");
                                       if (c.uiActiveBank != nullptr)
                                           xml.setAttribute ("uiActiveBank", c.uiActiveBank);
                                       if (c.activeBank != nullptr)
                                           gesturesOf (xml).setAttribute ("activeBank", c.activeBank);
                                   });

        QuillmoorProcessor processor;
        // Starting from another bank means the load has to set the bank; staying where it was
        // would not pass.
        processor.setActiveBank (c.expected == 1 ? 2 : 1); // any bank other than the expected one
        load (processor, block);

        EXPECT_EQ (processor.gestureBank.activeBank.load(), c.expected) << c.name;
        // The older attribute is used up by the load and must not stay in the tree, where a later
        // save would write it out again.
        EXPECT_FALSE (processor.parameters.state.getChildWithName ("GESTURES").hasProperty ("activeBank")) << c.name;
    }
}

TEST_F (PluginStateRestore, AnotherRootChangesNothingTheMappingsIncluded)
{
    QuillmoorProcessor processor;
    setParameter (processor, "global.dryWet", 37.0f);
    processor.setActiveBank (1);
    processor.midiMapping.targetMappings[2].store (20);
    const auto before = processor.parameters.copyState();

    // The root has a different name but holds content a restore would otherwise use: a macro
    // controller, a bank and a parameter. Each is checked below to have had no effect.
    juce::XmlElement other ("QUILLMOOR_MIDIMAPPINGS");
    other.setAttribute ("macroCC2", 5);
    other.setAttribute ("uiActiveBank", 3);
    auto* param = other.createNewChildElement ("PARAM");
    param->setAttribute ("id", "global.dryWet");
    param->setAttribute ("value", 5.0);
    load (processor, blockOf (other));

    EXPECT_EQ (firstDifference (before, processor.parameters.copyState()), "");
    EXPECT_EQ (processor.gestureBank.activeBank.load(), 1);
    EXPECT_EQ (processor.midiMapping.targetMappings[2].load(), 20);
    EXPECT_FALSE (processor.midiMapping.mappingsDirty.load());
    EXPECT_FALSE (processor.gestureBank.isReplacingState());
}

TEST_F (PluginStateRestore, OldMacroControllersBecomeTheMappingWhenNoMappingFileExists)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> properties;
        std::array<int, MidiMapping::kNumTargets> expected;
        bool dirty;
    };

    constexpr auto none = -1;
    // Numbers from 0 to 255 are accepted and fractions are cut off, so 20.7 becomes 20 while 256
    // and -5 are no mapping. Only targets 0 to 11 exist, so macroCC12 is ignored. The dirty flag
    // is set only when at least one mapping was taken over.
    const Case cases[] = {
        { "macroCC2 = 20",
          { { "macroCC2", "20" } },
          { none, none, 20, none, none, none, none, none, none, none, none, none },
          true },
        { "no macroCC at all", {}, { none, none, none, none, none, none, none, none, none, none, none, none }, false },
        { "every target, notes too",
          { { "macroCC0", "1" }, { "macroCC7", "20.7" }, { "macroCC8", "164" }, { "macroCC11", "255" } },
          { 1, none, none, none, none, none, none, 20, 164, none, none, 255 },
          true },
        { "absurd values are no mapping",
          { { "macroCC0", "1e12" },
            { "macroCC1", "nan" },
            { "macroCC3", "-5" },
            { "macroCC4", "256" },
            { "macroCC5", "-inf" } },
          { none, none, none, none, none, none, none, none, none, none, none, none },
          false },
        { "macroCC12 is no target",
          { { "macroCC12", "30" } },
          { none, none, none, none, none, none, none, none, none, none, none, none },
          false },
    };

    const auto base = savedStateAfter ([] (QuillmoorProcessor&) {});

    for (const auto& c : cases)
    {
        const auto block = edited (base,
                                   [&c] (juce::XmlElement& xml)
                                   {
                                       for (const auto& [name, value] : c.properties)
                                           xml.setAttribute (name, value);
                                   });

        // An instance that closes with an import pending writes the file, so each case starts
        // without one.
        mappingFile().deleteFile();

        QuillmoorProcessor processor;
        // Each target starts with a mapping of 9, so the expected -1 entries prove that the load
        // clears targets the state does not mention, even in the cases that leave the flag unset.
        for (auto& mapping : processor.midiMapping.targetMappings)
            mapping.store (9);

        load (processor, block);

        for (size_t target = 0; target < c.expected.size(); ++target)
            EXPECT_EQ (processor.midiMapping.targetMappings[target].load(), c.expected[target])
                << c.name << ", target " << target;

        // The flag marks an import that still has to be written to the mapping file.
        EXPECT_EQ (processor.midiMapping.mappingsDirty.load(), c.dirty) << c.name;
        EXPECT_FALSE (mappingFile().existsAsFile()) << c.name << ": the file is the message thread's to write";
    }
}

TEST_F (PluginStateRestore, AMappingFileOutranksTheOldMacroControllers)
{
    // The file holds an empty root and no mapping at all, so what blocks the import is its
    // existence and not its content.
    ASSERT_TRUE (
        mappingFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QUILLMOOR_MIDIMAPPINGS/>\n"));

    QuillmoorProcessor processor;
    // Set after construction, so these are the values in place when load() runs. One target is
    // mapped and one is not; both must stay, which shows that the import neither replaces a
    // mapping nor fills a gap.
    processor.midiMapping.targetMappings[2].store (9);
    processor.midiMapping.targetMappings[3].store (-1);

    const auto block = edited (savedStateAfter ([] (QuillmoorProcessor&) {}),
                               [] (juce::XmlElement& xml)
                               {
                                   xml.setAttribute ("macroCC2", 20);
                                   xml.setAttribute ("macroCC3", 21);
                               });
    load (processor, block);

    EXPECT_EQ (processor.midiMapping.targetMappings[2].load(), 9);
    EXPECT_EQ (processor.midiMapping.targetMappings[3].load(), -1);
    EXPECT_FALSE (processor.midiMapping.mappingsDirty.load());
}

TEST_F (PluginStateRestore, PadKeysNeverSurviveALoad)
{
    const auto block = edited (savedStateAfter ([] (QuillmoorProcessor&) {}),
                               [] (juce::XmlElement& xml)
                               {
                                   // Character 65 is 'A', so a load that honoured the attribute
                                   // would give pad 0 the key 'A' instead of the 'Q' expected
                                   // below.
                                   for (int pad = 0; pad < kNumPads; ++pad)
                                       xml.setAttribute ("padKey" + juce::String (pad), 65 + pad);
                               });

    QuillmoorProcessor processor;
    load (processor, block);

    for (int pad = 0; pad < kNumPads; ++pad)
        EXPECT_FALSE (processor.parameters.state.hasProperty ("padKey" + juce::String (pad))) << pad;

    EXPECT_EQ (processor.gestureBank.getPadKey (0), static_cast<int> ('Q'));
    EXPECT_EQ (processor.gestureBank.getPadKey (15), static_cast<int> ('P'));
    // A save after the load must not bring the attribute back either.
    EXPECT_FALSE (xmlOf (save (processor))->hasAttribute ("padKey0"));
}

TEST_F (PluginStateRestore, FromAnotherThreadParametersAtOnceSelectionAndBankWithThePostedStep)
{
    const auto block = bankThreeGestureSix();
    QuillmoorProcessor processor;

    loadOnAnotherThread (processor, block);

    // Parameter values are already new when the other thread's call returns, while the selection
    // and the bank still show the fresh processor's 0 and 0.
    EXPECT_FLOAT_EQ (rawValue (processor, "global.dryWet"), 12.0f);
    EXPECT_FLOAT_EQ (rawValue (processor, "filter.cutoff"), 4321.0f);
    EXPECT_EQ (processor.gestureBank.selectedGesture.load(), 0);
    EXPECT_EQ (processor.gestureBank.activeBank.load(), 0);
    // This state lasts until the posted step has run, and it is what keeps parameter changes away
    // from the slots in the meantime.
    EXPECT_TRUE (processor.gestureBank.isReplacingState());

    runPendingMessages();

    EXPECT_EQ (processor.gestureBank.selectedGesture.load(), 6);
    EXPECT_EQ (processor.gestureBank.activeBank.load(), 3);
    EXPECT_FLOAT_EQ (slotValue (processor, kSourceSlot, gv::filterCutoff), 4321.0f);
    EXPECT_FALSE (processor.gestureBank.isReplacingState());
    // The two-part restore has to end with the same gestures as one made directly on the message
    // thread.
    EXPECT_EQ (firstDifference (savedGestures (block), liveGestures (processor)), "");
}

TEST_F (PluginStateRestore, NothingOfTheOldStateReachesTheNewTreeWhileThePostedStepWaits)
{
    const auto block = bankThreeGestureSix();
    QuillmoorProcessor processor;
    processor.gestureBank.selectGesture (2);
    // The value is in slot 2 at once but not yet in the tree. If a flush wrote it after the
    // restore, it would land in the new state's gesture 2.
    setParameter (processor, "gate.depth", 10.0f); // an edit of the old state, still pending

    loadOnAnotherThread (processor, block);

    // What the bank's timer, an edit of a gesture parameter and a host save do before the
    // message thread reaches the posted step.
    processor.gestureBank.flushPendingEdit();
    // The selection still points at the old gesture 2, while the parameters already belong to the
    // new state, so storing this value would mix the two.
    setParameter (processor, "gate.depth", 77.0f);
    processor.gestureBank.flushPendingEdit();
    const auto savedMeanwhile = save (processor);

    EXPECT_FLOAT_EQ (slotValue (processor, 2, gv::gateDepth), 10.0f) << "no parameter change reaches a slot";
    EXPECT_EQ (firstDifference (savedGestures (block), savedGestures (savedMeanwhile)), "");
    // The processor's own bank is still 0 at this point, so the save has to report the bank of the
    // restore that is waiting.
    EXPECT_EQ (xmlOf (savedMeanwhile)->getIntAttribute ("uiActiveBank"), 3);

    runPendingMessages();

    EXPECT_EQ (firstDifference (savedGestures (block), liveGestures (processor)), "");
    // The source never edited gesture 2, so its slot ends at the 100 that the source saved, and
    // neither the old 10 nor the 77 is left.
    EXPECT_FLOAT_EQ (slotValue (processor, 2, gv::gateDepth), 100.0f);
    EXPECT_FLOAT_EQ (slotValue (processor, kSourceSlot, gv::gateDepth), 55.0f);
    // Selecting gesture 6 loads its values into the parameters, which replaces the 77 set while
    // the step waited.
    EXPECT_FLOAT_EQ (rawValue (processor, "gate.depth"), 55.0f);

    // Back to normal: edits reach the selected slot again.
    setParameter (processor, "gate.depth", 33.0f);
    // Checked without a flush, because a normal edit writes to the slot immediately.
    EXPECT_FLOAT_EQ (slotValue (processor, kSourceSlot, gv::gateDepth), 33.0f);
}

//==================================================================================================
using PluginStateSteps = PluginState;

TEST_F (PluginStateSteps, APostedStepOfADestroyedProcessorNeverRuns)
{
    const auto block = bankThreeGestureSix();

    auto doomed = std::make_unique<QuillmoorProcessor>();
    // The survivor's step sits in the same queue behind the other one, so its result below proves
    // that the queue really was run past the destroyed processor's step.
    QuillmoorProcessor survivor;
    loadOnAnotherThread (*doomed, block);
    loadOnAnotherThread (survivor, block);
    ASSERT_TRUE (doomed->gestureBank.isReplacingState());

    // The step is still queued when its processor goes away; running it would reach into freed
    // memory.
    doomed.reset();
    runPendingMessages();

    EXPECT_EQ (survivor.gestureBank.activeBank.load(), 3);
    EXPECT_EQ (survivor.gestureBank.selectedGesture.load(), 6);
    EXPECT_FALSE (survivor.gestureBank.isReplacingState());
}

TEST_F (PluginStateSteps, ANewerRestoreOvertakesTheStepOfAnOlderOne)
{
    const auto older = savedStateAfter (
        [] (QuillmoorProcessor& source)
        {
            source.setActiveBank (1);
            source.gestureBank.selectGesture (4);
            // Only the older state has a preset name, so a name left at the end would mean that
            // something of it remained.
            source.parameters.state.setProperty ("currentPresetName", "older", nullptr);
        });
    const auto newer = bankThreeGestureSix();

    QuillmoorProcessor processor;
    loadOnAnotherThread (processor, older);
    // Both steps are now queued. The older one still runs first and must not apply its bank 1 or
    // gesture 4.
    loadOnAnotherThread (processor, newer);
    EXPECT_EQ (xmlOf (save (processor))->getIntAttribute ("uiActiveBank"), 3);

    runPendingMessages();

    EXPECT_EQ (processor.gestureBank.activeBank.load(), 3);
    EXPECT_EQ (processor.gestureBank.selectedGesture.load(), 6);
    EXPECT_FALSE (processor.parameters.state.hasProperty ("currentPresetName"));
    EXPECT_FALSE (processor.gestureBank.isReplacingState());
}

TEST_F (PluginStateSteps, AnUndoOvertakesAPendingRestoreAndTheModeLastsUntilItsStep)
{
    QuillmoorProcessor processor;
    processor.gestureBank.selectGesture (5);
    processor.parameters.state.setProperty ("currentPresetName", "before", nullptr);
    // The snapshot holds gesture 5 and the name "before", which is what the undo has to bring back
    // over the restored state.
    processor.pushUndoSnapshot();

    loadOnAnotherThread (processor, bankThreeGestureSix());
    // The undo runs on the message thread, so it applies its state directly and needs no step of
    // its own.
    ASSERT_TRUE (processor.undo());

    // The undo is complete, but the restore's step still waits: the bank stays in its mode.
    EXPECT_EQ (processor.gestureBank.selectedGesture.load(), 5);
    EXPECT_TRUE (processor.gestureBank.isReplacingState());

    runPendingMessages();

    // The waiting step still had to run in order to end the mode, even though its content was no
    // longer wanted.
    EXPECT_FALSE (processor.gestureBank.isReplacingState());
    EXPECT_EQ (processor.gestureBank.activeBank.load(), 0) << "the overtaken restore's bank is not applied";
    EXPECT_EQ (processor.gestureBank.selectedGesture.load(), 5);
    EXPECT_EQ (processor.parameters.state.getProperty ("currentPresetName"), juce::var ("before"));
    // Undoing must leave something to redo, also when it overtook a restore.
    EXPECT_TRUE (processor.redo());
}

//==================================================================================================
using PluginStateThreads = PluginState;

/** A host saves on one thread and restores on another while the message thread edits gestures,
    takes undo steps, undoes and redoes and runs the posted steps. Every state that any thread
    sees must be one whole state: its preset name, its "global.dryWet" and the gate depth of
    every one of its 64 gestures carry the same mark. */
TEST_F (PluginStateThreads, SavesRestoresAndTheMessageThreadNeverMixTwoStates)
{
    constexpr int kRestores = 150;
    constexpr int kMostMessageThreadRounds = 1000000;

    const std::array<juce::MemoryBlock, 2> states { markedState ("A", 1, 3), markedState ("B", 2, 9) };

    QuillmoorProcessor processor;
    load (processor, states[0]);

    std::atomic<bool> restoring { true };
    std::atomic<int> saves { 0 };
    std::atomic<int> mixedSaves { 0 };

    std::thread saver (
        [&]
        {
            // At least a few saves, and then as many as the restores leave time for.
            while (restoring.load() || saves.load() < 20)
            {
                juce::MemoryBlock block;
                processor.getStateInformation (block);
                const auto xml = xmlOf (block);

                if (xml == nullptr || mixesIn (*xml) != 0)
                    ++mixedSaves;

                ++saves;
            }
        });

    auto restorer = restoreInTurns (processor, states, kRestores, restoring);

    int rounds = 0;

    for (; rounds < kMostMessageThreadRounds && (restoring.load() || rounds < 100); ++rounds)
    {
        setParameter (processor, "filter.cutoff", 100.0f + static_cast<float> (rounds % 1000));
        processor.gestureBank.flushPendingEdit();

        if (rounds % 5 == 0)
            processor.pushUndoSnapshot();
        if (rounds % 7 == 0)
            processor.undo();
        if (rounds % 11 == 0)
            processor.redo();
        if (rounds % 13 == 0)
            processor.gestureBank.selectGesture (rounds % kNumPads);

        runPendingMessages();
    }

    restorer.join();
    saver.join();
    runPendingMessages();

    EXPECT_GT (saves.load(), 0);
    EXPECT_EQ (mixedSaves.load(), 0) << "of " << saves.load() << " saves";
    EXPECT_FALSE (processor.gestureBank.isReplacingState());

    // The live state is whole too, and the slots agree with it.
    const auto finalState = xmlOf (save (processor));
    ASSERT_NE (finalState, nullptr);
    EXPECT_EQ (mixesIn (*finalState), 0);

    const auto mark = static_cast<float> (markOf (finalState->getStringAttribute ("currentPresetName")));
    for (int slot = 0; slot < kNumSlots; ++slot)
        ASSERT_FLOAT_EQ (slotValue (processor, slot, gv::gateDepth), mark) << "slot " << slot;

    EXPECT_FLOAT_EQ (rawValue (processor, "gate.depth"), mark);
    EXPECT_FLOAT_EQ (rawValue (processor, "global.dryWet"), mark);
}

/** A host restores states on its own thread, over and over, while the message thread loads and
    saves presets. A load reads the live root (its type, the editor's options it keeps) while the
    host may be swapping it; every state the loads leave, and every preset saved meanwhile, must be
    one whole state, and the editor's option must survive every load. Most rounds try a preset of
    another type, which is refused quickly and so checks the type as often as the host swaps. Run
    under the thread sanitizer as well: an unguarded read of the root is reported there even when
    nothing visibly breaks. */
TEST_F (PluginStateThreads, PresetLoadsAndSavesBesideHostRestoresTouchOnlyWholeStates)
{
    constexpr int kRestores = 150;
    constexpr int kMostMessageThreadRounds = 10000000;
    constexpr int kRoundsPerLoad = 10;
    constexpr int kRoundsPerSave = 30;

    QuillmoorProcessor processor;
    auto& presets = processor.presetManager;

    // The two presets: the marked states P and Q, saved as user presets; and one of another type.
    for (const auto* name : { "P", "Q" })
    {
        load (processor, markedState (name, 0, 0));
        ASSERT_TRUE (presets.savePreset (name, {})) << name;
    }

    ASSERT_TRUE (PresetManager::getPresetFile ("Foreign").replaceWithText ("<OtherState/>"));

    const std::array<juce::MemoryBlock, 2> states { markedState ("A", 1, 3), markedState ("B", 2, 9) };
    load (processor, states[0]);

    std::atomic<bool> restoring { true };

    auto restorer = restoreInTurns (processor, states, kRestores, restoring);

    int rounds = 0;
    int wrongLoads = 0;
    int mixedSaves = 0;

    for (; rounds < kMostMessageThreadRounds && (restoring.load() || rounds < kRoundsPerSave); ++rounds)
    {
        if (presets.loadPreset ("Foreign"))
            ++wrongLoads;

        if (rounds % kRoundsPerLoad == 0 && ! presets.loadPreset ((rounds / kRoundsPerLoad) % 2 == 0 ? "P" : "Q"))
            ++wrongLoads;

        if (rounds % kRoundsPerSave == 0)
        {
            const auto saved = presets.savePreset ("Saved", {}) ? presets.openPresetXml ("Saved") : nullptr;

            if (saved == nullptr || mixesIn (*saved) != 0)
                ++mixedSaves;
        }

        if (rounds % kRoundsPerLoad == 0)
            runPendingMessages();
    }

    restorer.join();
    runPendingMessages();

    EXPECT_EQ (wrongLoads, 0) << "in " << rounds << " rounds";
    EXPECT_EQ (mixedSaves, 0);
    EXPECT_FALSE (processor.gestureBank.isReplacingState());

    const auto finalState = xmlOf (save (processor));
    ASSERT_NE (finalState, nullptr);
    EXPECT_EQ (mixesIn (*finalState), 0);
    EXPECT_EQ (processor.getStateProperty ("uiSkin").toString(), "Glass");

    for (const auto* name : { "P", "Q", "Saved", "Foreign" })
        PresetManager::getPresetFile (name).deleteFile();
}
