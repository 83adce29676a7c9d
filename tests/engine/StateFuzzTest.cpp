/*
 * Feeds the processor saved states that are whole, damaged or absurd and checks that each is
 * either loaded with all its values in range or ignored without a trace. The helpers at the top
 * build host blocks, set up a processor and read back what the audio thread would read. The
 * case-based tests fill a list of InputCase entries that runCases loads one by one, each into a
 * fresh processor. The fuzz test at the end works differently: a seeded StateMutator damages real
 * states and one processor takes them all in turn, so whatever one case leaves behind is the
 * starting point of the next. The mapping file on disk is shared between tests, which is why the
 * fixture deletes it before and after each.
 */
#include "engine/PresetManager.h"
#include "engine/QuillmoorProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#ifndef QUILLMOOR_FIXTURES_DIR
#error "QUILLMOOR_FIXTURES_DIR must name the tests' fixtures folder"
#endif

namespace
{
/** The framework's host block: this marker, the text length, the XML text and a zero byte. */
constexpr int kHostBlockMarker = 0x21324356;

// The stored length counts the text alone, neither the 8 header bytes nor the closing zero: a text
// of 100 bytes gives a block of 109 bytes with 100 in its length field. The text is copied as raw
// bytes, so broken UTF-8 reaches the loader unchanged.
juce::MemoryBlock hostBlockOfText (const juce::MemoryBlock& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (kHostBlockMarker);
    out.writeInt (static_cast<int> (text.getSize()));
    out.write (text.getData(), text.getSize());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// getNumBytesAsUTF8 leaves out the terminator, so the other overload's zero byte is the one that
// ends the text.
juce::MemoryBlock hostBlockOfText (const juce::String& text)
{
    return hostBlockOfText (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

// Goes through the framework's own writer, so these blocks have the form a plugin normally hands
// to its host. Tests that need control over the text itself use hostBlockOfText instead.
juce::MemoryBlock blockOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// Gives null when the block has no valid header or its text does not parse, so callers check the
// result before they use it. The fuzz test also uses that null to tell whether a damaged block can
// still be edited as XML.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}

juce::File fixture (const char* name)
{
    return juce::File (QUILLMOOR_FIXTURES_DIR).getChildFile ("state").getChildFile (name);
}

/** A fixture as the host would hand it over: ".bin" files are host blocks as they are, ".xml"
    files are the XML text of one. */
juce::MemoryBlock loadFixture (const char* name)
{
    juce::MemoryBlock data;
    const auto file = fixture (name);
    // An expectation does not stop the test: with a missing file the failure names the full path
    // and the case goes on with whatever data was read.
    EXPECT_TRUE (file.loadFileAsData (data)) << file.getFullPathName();
    return file.hasFileExtension ("xml") ? hostBlockOfText (data) : data;
}

juce::MemoryBlock save (QuillmoorProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// The processor reports nothing back about whether it took the block, so callers find out from the
// state afterwards.
void load (QuillmoorProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

// Takes the value in the parameter's own units, such as 3000 for a cutoff, and converts it to the
// 0 to 1 form that setValueNotifyingHost expects. The assertion leaves this helper alone when the
// id is unknown; the calling test runs on, already marked as failed.
void setParameter (QuillmoorProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Reads the value in the parameter's own units, not the 0 to 1 form. The id must exist, as the
// pointer is used unchecked.
float rawValue (QuillmoorProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

// The slot counts through all banks: bank times kNumPads plus pad. Bank 2, pad 5 is 2 * 16 + 5 =
// 37, the slot that several checks below read. Neither index is checked here.
float slotValue (QuillmoorProcessor& processor, int slot, int index)
{
    return processor.gestureBank.slots[static_cast<size_t> (slot)][static_cast<size_t> (index)].load();
}

// Both ends belong to the range. NaN and the infinities fail at isfinite, before any comparison
// with the limits.
bool inRange (float value, const juce::NormalisableRange<float>& range)
{
    return std::isfinite (value) && value >= range.start && value <= range.end;
}

/** The first value the audio thread could read that is out of its range, "" when all are in:
    every raw parameter value, every slot value of the gesture bank, the selection, the bank and
    the MIDI mapping. */
std::string firstValueOutOfRange (QuillmoorProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        // A parameter without a range has nothing to be compared with and is passed over.
        const auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        // Reads the atomic that the audio thread reads rather than the parameter object, so a
        // value that reached one but not the other would show.
        const auto value = processor.parameters.getRawParameterValue (ranged->getParameterID())->load();

        if (! inRange (value, ranged->getNormalisableRange()))
            return (ranged->getParameterID() + " = " + juce::String (value)).toStdString();
    }

    for (int i = 0; i < kNumGestureValues; ++i)
    {
        // A slot has no range of its own. The parameter with the same table id supplies it, since
        // a slot's value is what that parameter takes on when the slot is selected.
        const auto& range =
            processor.parameters.getParameter (gestureParamTable[static_cast<size_t> (i)].id)->getNormalisableRange();

        for (int slot = 0; slot < kNumSlots; ++slot)
            if (! inRange (slotValue (processor, slot, i), range))
                return ("slot " + juce::String (slot) + " " + gestureParamTable[static_cast<size_t> (i)].id + " = " +
                        juce::String (slotValue (processor, slot, i)))
                    .toStdString();
    }

    // The selection counts pads within a bank, not slots, so its limit is kNumPads and not
    // kNumSlots.
    const auto selected = processor.gestureBank.selectedGesture.load();
    const auto bank = processor.gestureBank.activeBank.load();

    if (selected < 0 || selected >= kNumPads || bank < 0 || bank >= kNumBanks)
        return "selection " + std::to_string (selected) + ", bank " + std::to_string (bank);

    // -1 is a legal value here and means that the target has no mapping; anything below it or
    // above 255 is reported.
    for (const auto& mapping : processor.midiMapping.targetMappings)
        if (mapping.load() < -1 || mapping.load() > 255)
            return "mapping " + std::to_string (mapping.load());

    // Loading must be over by the time setStateInformation returns. A flag still raised would mean
    // that the bank is held in its replacing state for good.
    if (processor.gestureBank.isReplacingState())
        return "still replacing the state";

    // The empty text is the pass result that callers compare with, so a failed comparison prints
    // the offending value itself.
    return {};
}

// A tree without GESTURES gives 0, because a missing child comes back as an invalid tree that has
// no children.
int gestureCount (QuillmoorProcessor& processor)
{
    return processor.parameters.state.getChildWithName ("GESTURES").getNumChildren();
}

/** Every test starts and ends without a mapping file. */
class StateInput : public testing::Test
{
protected:
    // The file lies outside any processor, so a mapping left there by one test could show up in
    // the next one's processor. Deleting a file that is not there does no harm.
    void SetUp() override { PresetManager::getPresetsFolder().getChildFile ("midi-mappings.xml").deleteFile(); }
    void TearDown() override { SetUp(); }

    /** The state of a processor with a few things set, saved as a host would. */
    static juce::MemoryBlock realSavedState()
    {
        // The order matters: bank 2 and pad 5 are chosen first, so the two filter settings land in
        // slot 2 * 16 + 5 = 37. Set before the selection, they would go to another slot and the
        // checks on slot 37 would fail.
        QuillmoorProcessor source;
        // 42 differs from the 37 that runCases puts in place before a load, so reading 42
        // afterwards proves that the block was taken.
        setParameter (source, "global.dryWet", 42.0f);
        source.setActiveBank (2);
        source.gestureBank.selectGesture (5);
        setParameter (source, "filter.on", 1.0f);
        setParameter (source, "filter.cutoff", 3000.0f);
        source.parameters.state.setProperty ("currentPresetName", "Night Drive", nullptr);
        return save (source);
    }
};

/** A case: a host block and what loading it must give. */
struct InputCase
{
    // Shown through SCOPED_TRACE with any failure inside the case, so it should tell the cases of
    // one list apart.
    std::string name;
    juce::MemoryBlock data;
    // True asks for a full load, false for a block that leaves no trace. It picks which of the two
    // sets of expectations runCases applies.
    bool loads;
    std::function<void (QuillmoorProcessor&)> check; ///< only for blocks that load
};

/** Loads each case into a processor with known values, then checks it: an ignored block changes
    nothing at all, a loaded one passes its check; either way every value is in range. */
void runCases (const std::vector<InputCase>& cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A new processor for each case keeps a state loaded by one from hiding a failure in the
        // next.
        QuillmoorProcessor processor;
        setParameter (processor, "global.dryWet", 37.0f);
        processor.setActiveBank (1);
        // Stored straight into the atomic, which leaves mappingsDirty alone. The check below that
        // an ignored block keeps the flag false relies on this.
        processor.midiMapping.targetMappings[5].store (44);
        // Taken after the known values are set, since these are what an ignored block has to leave
        // in place. copyState gives a separate tree, so a later load cannot change it along with
        // the live one.
        const auto before = processor.parameters.copyState();

        load (processor, c.data);

        if (c.loads)
        {
            // The number of gestures must not depend on the block: too few, too many or none in
            // the XML all have to end as kNumSlots.
            EXPECT_EQ (gestureCount (processor), kNumSlots);
            if (c.check != nullptr)
                c.check (processor);
        }
        else
        {
            // The tree alone is not enough. The bank and the mappings also live in atomics outside
            // it, so the lines after this one look at those too.
            EXPECT_TRUE (processor.parameters.copyState().isEquivalentTo (before))
                << "an ignored block changed the state";
            EXPECT_EQ (processor.gestureBank.activeBank.load(), 1);
            EXPECT_EQ (processor.midiMapping.targetMappings[5].load(), 44);
            EXPECT_FALSE (processor.midiMapping.mappingsDirty.load());
        }

        // Runs for both outcomes, as a rejected block could still have touched a value before it
        // was turned down.
        EXPECT_EQ (firstValueOutOfRange (processor), "");
    }
}
} // namespace

//==================================================================================================
TEST_F (StateInput, FixturesLoadQuietlyOrAreIgnored)
{
    // Gives the table's default, so an expectation written with it follows the table when a
    // default is changed there.
    const auto tableValue = [] (int index) { return gestureParamTable[static_cast<size_t> (index)].defaultValue; };

    std::vector<InputCase> cases;

    cases.push_back ({ "saved-state.xml", loadFixture ("saved-state.xml"), true,
                       [] (QuillmoorProcessor& p)
                       {
                           EXPECT_EQ (p.gestureBank.activeBank.load(), 2);
                           EXPECT_EQ (p.gestureBank.selectedGesture.load(), 5);
                           EXPECT_FLOAT_EQ (rawValue (p, "global.dryWet"), 42.0f);
                           EXPECT_FLOAT_EQ (rawValue (p, "global.outputGain"), -3.0f);
                           // Slot 37 is bank 2, pad 5, the selection checked above. The same 3000
                           // is expected of the live filter.cutoff parameter below, so the
                           // selected slot and the parameters must agree after a load.
                           EXPECT_FLOAT_EQ (slotValue (p, 37, gv::filterCutoff), 3000.0f);
                           EXPECT_FLOAT_EQ (slotValue (p, 37, gv::filterOn), 1.0f);
                           EXPECT_FLOAT_EQ (rawValue (p, "filter.cutoff"), 3000.0f);
                           EXPECT_EQ (p.parameters.state["currentPresetName"].toString(), "Night Drive");
                           EXPECT_EQ (p.parameters.state["presetCategory"].toString(), "Fixtures");
                       } });

    // These three must fail at different depths: a text that breaks off, bytes that are no block
    // at all, and well-formed XML with a root of another name.
    cases.push_back ({ "saved-state-truncated.bin", loadFixture ("saved-state-truncated.bin"), false, nullptr });
    cases.push_back ({ "random-bytes.bin", loadFixture ("random-bytes.bin"), false, nullptr });
    cases.push_back ({ "other-root.xml", loadFixture ("other-root.xml"), false, nullptr });

    cases.push_back ({ "legacy-twelve-gestures.xml", loadFixture ("legacy-twelve-gestures.xml"), true,
                       [] (QuillmoorProcessor& p)
                       {
                           const std::array<const char*, kNumPads> padNames { "C1",  "C#1", "D1",  "D#1", "E1",  "F1",
                                                                              "F#1", "G1",  "G#1", "A1",  "A#1", "B1",
                                                                              "C2",  "C#2", "D2",  "D#2" };
                           const auto gestures = p.parameters.state.getChildWithName ("GESTURES");

                           // Pad names repeat in each bank, so slot 16 is expected to be C1 again
                           // and slot 20 E1. Slot 7 alone keeps a name of its own, which shows
                           // that filling in names does not overwrite one that is there.
                           for (int slot = 0; slot < kNumSlots; ++slot)
                           {
                               const auto expected =
                                   slot == 7 ? juce::String ("Custom Pad")
                                             : juce::String (padNames[static_cast<size_t> (slot % kNumPads)]);
                               EXPECT_EQ (gestures.getChild (slot)["name"].toString(), expected) << slot;
                           }

                           // The expected colours follow the slot's place within its bank: 12 % 16
                           // = 12 and 16 % 16 = 0.
                           EXPECT_EQ (static_cast<int> (gestures.getChild (12)["colour"]), 12);
                           EXPECT_EQ (static_cast<int> (gestures.getChild (16)["colour"]), 0);
                           EXPECT_EQ (p.gestureBank.activeBank.load(), 2);
                           EXPECT_EQ (p.gestureBank.selectedGesture.load(), 4);
                           // The gate values are expected in slot 4, in the first bank, although
                           // bank 2 with pad 4 is selected, which would be slot 2 * 16 + 4 = 36.
                           // Restoring the selection must not move the gestures.
                           EXPECT_FLOAT_EQ (slotValue (p, 4, gv::gateOn), 1.0f);
                           EXPECT_FLOAT_EQ (slotValue (p, 4, gv::gateDepth), 60.0f);
                           EXPECT_FLOAT_EQ (rawValue (p, "global.dryWet"), 80.0f);
                           EXPECT_EQ (p.midiMapping.targetMappings[2].load(), 20);
                           EXPECT_EQ (p.midiMapping.targetMappings[8].load(), 30);
                           EXPECT_EQ (p.midiMapping.targetMappings[5].load(), -1);
                           // Mappings that came out of the state have to be marked as changed, in
                           // contrast to the absurd values below, where none is usable and the
                           // flag stays false.
                           EXPECT_TRUE (p.midiMapping.mappingsDirty.load());
                           // Once taken over, the old attributes must be gone from the tree, or
                           // the next save would write them out again and a later load would read
                           // them a second time.
                           EXPECT_FALSE (p.parameters.state.hasProperty ("padKey0"));
                           EXPECT_FALSE (gestures.hasProperty ("activeBank"));
                       } });

    cases.push_back ({ "absurd-values.xml", loadFixture ("absurd-values.xml"), true,
                       [tableValue] (QuillmoorProcessor& p)
                       {
                           // Two outcomes appear in this list. Some values end at a limit, such as
                           // gesture 15, which is kNumPads - 1; those compared with tableValue
                           // must fall back to the table's default.
                           EXPECT_EQ (p.gestureBank.activeBank.load(), 3);
                           EXPECT_EQ (p.gestureBank.selectedGesture.load(), 15);
                           EXPECT_FLOAT_EQ (rawValue (p, "global.dryWet"), 100.0f);
                           EXPECT_FLOAT_EQ (rawValue (p, "global.outputGain"), 0.0f);
                           EXPECT_FLOAT_EQ (rawValue (p, "clock.bpm"), 120.0f);
                           EXPECT_FLOAT_EQ (slotValue (p, 0, gv::stutterDivision), tableValue (gv::stutterDivision));
                           EXPECT_FLOAT_EQ (slotValue (p, 0, gv::filterCutoff), 18000.0f);
                           EXPECT_FLOAT_EQ (slotValue (p, 0, gv::pitchSemitones), -24.0f);
                           EXPECT_FLOAT_EQ (slotValue (p, 0, gv::delayMix), tableValue (gv::delayMix));
                           EXPECT_FLOAT_EQ (slotValue (p, 0, gv::gateDepth), tableValue (gv::gateDepth));
                           EXPECT_FLOAT_EQ (slotValue (p, 0, gv::crushBits), 2.0f);
                           EXPECT_EQ (p.midiMapping.targetMappings[3].load(), -1);
                           EXPECT_EQ (p.midiMapping.targetMappings[4].load(), -1);
                           EXPECT_FALSE (p.midiMapping.mappingsDirty.load());
                           EXPECT_FALSE (p.parameters.state.hasProperty ("padKey3"));
                       } });

    cases.push_back ({ "wrong-types.xml", loadFixture ("wrong-types.xml"), true,
                       [] (QuillmoorProcessor& p)
                       {
                           // Bank 0 and a dry/wet of 0 differ from the bank 1 and 37 that runCases
                           // sets, so they can only come from the load.
                           EXPECT_EQ (p.gestureBank.activeBank.load(), 0);
                           EXPECT_EQ (p.gestureBank.selectedGesture.load(), 0);
                           EXPECT_FLOAT_EQ (rawValue (p, "global.dryWet"), 0.0f);
                       } });

    cases.push_back ({ "text-comments-and-cdata.xml", loadFixture ("text-comments-and-cdata.xml"), true,
                       [] (QuillmoorProcessor& p)
                       {
                           EXPECT_EQ (p.gestureBank.activeBank.load(), 1);
                           EXPECT_EQ (p.gestureBank.selectedGesture.load(), 2);
                           EXPECT_FLOAT_EQ (rawValue (p, "global.dryWet"), 64.0f);
                           EXPECT_FLOAT_EQ (slotValue (p, 0, gv::gateOn), 1.0f);
                           // getGestureName answers for the active bank: with bank 1 active, pad 0
                           // is slot 16 and has the default name. The name from the XML belongs to
                           // slot 0 and is read from the tree instead.
                           EXPECT_EQ (p.gestureBank.getGestureName (0), "C1") << "bank 1 is active";
                           EXPECT_EQ (p.parameters.state.getChildWithName ("GESTURES").getChild (0)["name"].toString(),
                                      "Noted");
                       } });

    runCases (cases);
}

TEST_F (StateInput, DamagedAndAbsurdBlocksLoadQuietlyOrAreIgnored)
{
    const auto real = realSavedState();
    const auto realXml = xmlOf (real);
    ASSERT_NE (realXml, nullptr);

    // Each call edits its own copy of the parsed state, so the cases do not build on one another's
    // changes. It returns a well-formed block; what is odd about it comes from the edit alone.
    const auto withXml = [&realXml] (const std::function<void (juce::XmlElement&)>& edit)
    {
        auto xml = std::make_unique<juce::XmlElement> (*realXml);
        edit (*xml);
        return blockOf (*xml);
    };

    // The fixed seed gives the same thousand bytes in each run.
    juce::MemoryBlock randomBytes (1000);
    juce::Random random (4242);
    for (size_t i = 0; i < randomBytes.getSize(); ++i)
        randomBytes[i] = static_cast<char> (random.nextInt (256));

    auto markedRandom = randomBytes;
    // The first 8 bytes are the real marker and length, so the header passes and the loader has to
    // turn down what follows. The length is that of the real text and need not fit the 992 bytes
    // behind it.
    markedRandom.copyFrom (real.getData(), 0, 8);

    // Start tags with no end tags, 200000 deep. A reader that calls itself for each level would
    // run out of stack here, so the block has to be refused before such a reader gets it.
    juce::MemoryOutputStream deep;
    for (int i = 0; i < 200000; ++i)
        deep << "<ZembraState>";

    // The real XML with the first byte of a four-byte character as the block's very last byte,
    // inside the text length and with no terminating zero behind it: no UTF-8, so ignored.
    auto withCharacter = hostBlockOfText (realXml->toString() + "\n");
    // The added line break is the byte given up here: it sits at size - 2, just before the closing
    // zero. The XML in front of it stays complete, so the stray lead byte is the sole reason to
    // refuse the block.
    withCharacter[withCharacter.getSize() - 2] = '\xf0';
    const juce::MemoryBlock cutCharacter (withCharacter.getData(), withCharacter.getSize() - 1); // memory ends there

    std::vector<InputCase> cases;
    cases.push_back ({ "random bytes", randomBytes, false, nullptr });
    cases.push_back ({ "random bytes behind a valid header", markedRandom, false, nullptr });
    cases.push_back ({ "header only", juce::MemoryBlock (real.getData(), 8), false, nullptr });
    // The header still announces the full length, so a reader that trusted it would run past the
    // end of the memory.
    cases.push_back ({ "cut to half", juce::MemoryBlock (real.getData(), real.getSize() / 2), false, nullptr });
    // The framework's reader accepts a document whose last end tag is missing.
    cases.push_back ({ "cut inside the last end tag", juce::MemoryBlock (real.getData(), real.getSize() - 8), true,
                       [] (QuillmoorProcessor& p) { EXPECT_EQ (p.gestureBank.activeBank.load(), 2); } });
    cases.push_back ({ "a length of -1", withXml ([] (juce::XmlElement&) {}), false, nullptr });
    // Overwrites bytes 4 to 7, the length field, of the case just added. It has to stay directly
    // behind that push_back, since back() means the newest case.
    cases.back().data.copyFrom ("\xff\xff\xff\xff", 4, 4);
    cases.push_back (
        { "another root", withXml ([] (juce::XmlElement& xml) { xml.setTagName ("ZembraStateX"); }), false, nullptr });
    // The framework's tag comparison ignores case; a state's type is exact.
    cases.push_back ({ "the root in another case",
                       withXml ([] (juce::XmlElement& xml) { xml.setTagName ("zembraSTATE"); }), false, nullptr });
    // The framework's value tree would keep both, and a removal remove only one.
    cases.push_back (
        { "an attribute twice",
          hostBlockOfText (realXml->toString().replace ("<ZembraState ", "<ZembraState uiSkin=\"a\" uiSkin=\"b\" ")),
          false, nullptr });
    cases.push_back ({ "200000 nested elements", hostBlockOfText (deep.getMemoryBlock()), false, nullptr });

    cases.push_back ({ "a cut character at the end", cutCharacter, false, nullptr });

    cases.push_back (
        { "10000 gestures",
          withXml (
              [] (juce::XmlElement& xml)
              {
                  // The extra elements go behind the real ones, so slot 37 has to keep its cutoff
                  // of 3000 and the surplus must be dropped; runCases checks that kNumSlots
                  // gestures remain.
                  auto* gestures = xml.getChildByName ("GESTURES");
                  for (int i = 0; i < 10000; ++i)
                      gestures->createNewChildElement ("GESTURE")->setAttribute ("gate_on", 1);
              }),
          true, [] (QuillmoorProcessor& p) { EXPECT_FLOAT_EQ (slotValue (p, 37, gv::filterCutoff), 3000.0f); } });

    // Written as text because the number does not fit an int. It must end at the last pad, 15, and
    // not wrap round to some other one.
    cases.push_back ({ "selectedGesture 1e12",
                       withXml ([] (juce::XmlElement& xml)
                                { xml.getChildByName ("GESTURES")->setAttribute ("selectedGesture", "1e12"); }),
                       true, [] (QuillmoorProcessor& p) { EXPECT_EQ (p.gestureBank.selectedGesture.load(), 15); } });

    cases.push_back ({ "PARAM with an unknown id",
                       withXml (
                           [] (juce::XmlElement& xml)
                           {
                               // The entry has the shape of a real parameter and an id that does
                               // not exist. The rest of the state must load as if it were not
                               // there, so dry/wet is still 42.
                               auto* param = xml.createNewChildElement ("PARAM");
                               param->setAttribute ("id", "global.nothing");
                               param->setAttribute ("value", "1e30");
                           }),
                       true, [] (QuillmoorProcessor& p) { EXPECT_FLOAT_EQ (rawValue (p, "global.dryWet"), 42.0f); } });

    cases.push_back ({ "PARAM values of 1e30 and nan",
                       withXml (
                           [] (juce::XmlElement& xml)
                           {
                               // Too large and too small values end at the nearest limit, 100 and
                               // -24. NaN has no nearest limit and a plain clamp can let it
                               // through, so the tempo is expected at 120 instead.
                               xml.getChildByAttribute ("id", "global.dryWet")->setAttribute ("value", "1e30");
                               xml.getChildByAttribute ("id", "global.outputGain")->setAttribute ("value", "-1e30");
                               xml.getChildByAttribute ("id", "clock.bpm")->setAttribute ("value", "nan");
                           }),
                       true,
                       [] (QuillmoorProcessor& p)
                       {
                           EXPECT_FLOAT_EQ (rawValue (p, "global.dryWet"), 100.0f);
                           EXPECT_FLOAT_EQ (rawValue (p, "global.outputGain"), -24.0f);
                           EXPECT_FLOAT_EQ (rawValue (p, "clock.bpm"), 120.0f);
                       } });

    cases.push_back ({ "negative banks",
                       withXml (
                           [] (juce::XmlElement& xml)
                           {
                               // The bank can stand in two places, on the root and on GESTURES.
                               // Both are made negative so that neither can rescue the other.
                               xml.setAttribute ("uiActiveBank", -3);
                               xml.getChildByName ("GESTURES")->setAttribute ("activeBank", -9);
                           }),
                       true, [] (QuillmoorProcessor& p) { EXPECT_EQ (p.gestureBank.activeBank.load(), 0); } });

    cases.push_back ({ "huge numbers everywhere",
                       withXml (
                           [] (juce::XmlElement& xml)
                           {
                               // 1e308 still fits a double but becomes infinite as a float, so a
                               // conversion before the range check would meet an infinity.
                               for (auto* child : xml.getChildIterator())
                                   if (child->hasAttribute ("value"))
                                       child->setAttribute ("value", "1.0e308");
                               // Setting an attribute that exists replaces its value in place, so
                               // the count and the order stay the same while the loop walks over
                               // them by index.
                               for (auto* gesture : xml.getChildByName ("GESTURES")->getChildIterator())
                                   for (int i = 0; i < gesture->getNumAttributes(); ++i)
                                       gesture->setAttribute (gesture->getAttributeName (i), "-1e308");
                           }),
                       true, [] (QuillmoorProcessor& p) { EXPECT_FLOAT_EQ (rawValue (p, "global.dryWet"), 100.0f); } });

    // The gestures must then be built from nothing: runCases still expects kNumSlots of them, and
    // the selection falls back to pad 0.
    cases.push_back (
        { "no GESTURES at all",
          withXml ([] (juce::XmlElement& xml) { xml.removeChildElement (xml.getChildByName ("GESTURES"), true); }),
          true, [] (QuillmoorProcessor& p) { EXPECT_EQ (p.gestureBank.selectedGesture.load(), 0); } });

    runCases (cases);
}

/** Texts the framework's XML reader hangs on or reads past the end of are ignored before it sees
    them; their harmless neighbours still load. A hang shows as the test's timeout, a read past
    the end in the AddressSanitizer build. */
TEST_F (StateInput, TextsThatBreakTheFrameworksReaderAreIgnored)
{
    const auto realXml = xmlOf (realSavedState());
    ASSERT_NE (realXml, nullptr);
    const auto text = realXml->toString();
    // Holds where the root's start tag begins. Searching for '>' from here skips the one that
    // closes the XML declaration.
    const auto rootEnd = text.indexOf ("<ZembraState");
    const auto afterRootTag = text.indexOfChar (rootEnd, '>') + 1;
    // A search that finds nothing gives -1, which the + 1 turns into 0, so this also catches a
    // root tag that was not found.
    ASSERT_GT (afterRootTag, 0);

    // Blocks of raw bytes: a string would mend broken UTF-8.
    const auto blockOfParts = [] (std::initializer_list<juce::String> texts, const char* raw, const juce::String& tail)
    {
        juce::MemoryOutputStream out;
        for (const auto& part : texts)
            out << part;
        // strlen ends the raw bytes at their first zero, so a case cannot carry a zero byte this
        // way. An empty text adds nothing, as the document type case uses it.
        out.write (raw, std::strlen (raw));
        out << tail;
        return hostBlockOfText (out.getMemoryBlock());
    };
    // The real document with `raw` right behind the root's start tag, or in place of its end.
    const auto inside = [&] (const char* raw)
    { return blockOfParts ({ text.substring (0, afterRootTag) }, raw, text.substring (afterRootTag)); };
    // The root's end tag is cut off and nothing follows, so the raw bytes are the last ones before
    // the block's closing zero. That is the place where a reader that skips ahead leaves the text.
    const auto atTheEnd = [&] (const char* raw)
    { return blockOfParts ({ text.upToLastOccurrenceOf ("</ZembraState>", false, false) }, raw, {}); };
    // Lets a case put its own prologue in front of the root; an XML declaration may stand only at
    // the very start of a document.
    const auto withoutDeclaration = text.fromFirstOccurrenceOf ("?>", false, false);
    // 42 comes from realSavedState, while runCases sets 37 beforehand, so an ignored block cannot
    // pass.
    const auto loadsAsSaved = [] (QuillmoorProcessor& p) { EXPECT_FLOAT_EQ (rawValue (p, "global.dryWet"), 42.0f); };

    std::vector<InputCase> cases;
    // The reader skips the instruction, finds text, steps back before the instruction: forever.
    cases.push_back ({ "an instruction, then text, inside the root", inside ("<?note?>text"), false, nullptr });
    cases.push_back ({ "an instruction and a comment, then text", inside ("<?a?><!-- b -->\n c"), false, nullptr });
    cases.push_back ({ "an instruction before an element", inside ("<?note?><PARAM id=\"x\"/>"), false, nullptr });
    // A lead byte makes the reader skip the bytes it announces, the zero at the end included.
    cases.push_back ({ "a lone lead byte in text", inside ("\xff"), false, nullptr });
    // e2 announces three bytes and two are there. The closing zero would be taken for the third
    // and the reader would go on behind it.
    cases.push_back ({ "a lead byte before the end", atTheEnd ("\xe2\x82"), false, nullptr });
    cases.push_back ({ "a continuation byte alone", inside ("\x80"), false, nullptr });
    // Decodes to 0x110000, one past the highest code point: 4 << 18 is 0x100000 and 0x10 << 12
    // adds 0x10000. The form of the bytes is right, so a check of lead and continuation bytes
    // alone would let it pass.
    cases.push_back ({ "a character above U+10FFFF", inside ("\xf4\x90\x80\x80"), false, nullptr });
    // The reader parses the text behind '&' up to the ';' as elements of their own, there with an
    // open reference at its end.
    cases.push_back ({ "an entity of elements", inside ("&<a b=\"&#x4;"), false, nullptr });
    // The reader looks for the ';' one character past the end.
    cases.push_back ({ "an open character reference at the end", atTheEnd ("<a v=\"&#x4"), false, nullptr });
    cases.push_back ({ "a document type",
                       blockOfParts ({ "<!DOCTYPE ZembraState [<!ENTITY e \"&e;&e;\">]>", withoutDeclaration }, "", {}),
                       false, nullptr });

    // From here on come the neighbours that have to load. They keep the checks from refusing all
    // instructions, comments, references or characters beyond ASCII.
    cases.push_back (
        { "the declaration and an instruction before the root",
          blockOfParts ({ "<?xml version=\"1.0\"?>\n<?editor x?>\n<!-- c -->", withoutDeclaration }, "", {}), true,
          loadsAsSaved });
    cases.push_back ({ "a comment inside the root", inside ("<!-- a comment -->"), true, loadsAsSaved });
    cases.push_back ({ "closed character references", inside ("&#x41;&#66;&amp;&lt;b&gt;"), true, loadsAsSaved });
    cases.push_back ({ "two-, three- and four-byte characters",
                       inside ("<NOTE text=\"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5\"/>"), true,
                       loadsAsSaved });

    runCases (cases);
}

//==================================================================================================
namespace
{
/** Numbers and texts that have broken readers before: extremes, non-numbers, odd forms. */
const char* const kExtremeValues[] = { "1e30",       "-1e30",
                                       "1e308",      "-1e308",
                                       "1e400",      "nan",
                                       "-nan",       "inf",
                                       "-inf",       "NaN",
                                       "Infinity",   "2147483647",
                                       "2147483648", "-2147483649",
                                       "4294967296", "9223372036854775808",
                                       "1e12",       "-1",
                                       "-0",         "0.5",
                                       "1e-45",      "",
                                       " ",          "abc",
                                       "0x7f",       "3 4",
                                       "\xc3\xa9",   "&amp;",
                                       "--5",        "1e",
                                       "e5" };

/** Attributes worth setting even when the element lacks them. */
const char* const kInterestingAttributes[] = {
    "uiActiveBank",     "selectedGesture", "activeBank", "generateLocks", "macroCC0", "macroCC11",
    "padKey0",          "value",           "id",         "name",          "colour",   "gate_on",
    "stutter_division", "motion_target"
};

/** One random change of a host block: raw bytes, the header, or the XML inside. */
class StateMutator
{
public:
    // The same seed gives the same row of changes, as long as the calls come in the same order.
    explicit StateMutator (juce::int64 seed)
        : random (seed)
    {
    }

    // Takes the state in both forms, and xml should be the parse of block: five of the seven
    // changes work on the bytes and two on the tree. The text is appended to the description, so
    // two changes on one case are both named in a failure.
    juce::MemoryBlock mutate (const juce::MemoryBlock& block, const juce::XmlElement& xml, std::string& description)
    {
        switch (random.nextInt (7))
        {
            case 0:
                return flipBits (block, description);
            case 1:
                return insertBytes (block, description);
            case 2:
                return deleteBytes (block, description);
            case 3:
                return truncate (block, description);
            case 4:
                return changeAttribute (xml, description);
            case 5:
                return changeStructure (xml, description);
            default:
                return changeHeader (block, description);
        }
    }

private:
    // Gives 0 to size - 1. For an empty block it gives 0, because nextInt needs a limit above
    // zero; a caller that then reads or writes at that place must have at least one byte.
    size_t position (size_t size)
    {
        return static_cast<size_t> (random.nextInt (juce::jmax (1, static_cast<int> (size))));
    }

    // The block comes by value, so the seed state stays as it was. Flipping bit 5, for instance,
    // turns 'A' (0x41) into 'a' (0x61). The same bit can be hit twice and is then back as it was.
    juce::MemoryBlock flipBits (juce::MemoryBlock block, std::string& description)
    {
        const auto flips = 1 + random.nextInt (16);
        for (int i = 0; i < flips; ++i)
            block[position (block.getSize())] ^= static_cast<char> (1 << random.nextInt (8));
        description += "flip " + std::to_string (flips) + " bits; ";
        return block;
    }

    juce::MemoryBlock insertBytes (juce::MemoryBlock block, std::string& description)
    {
        static const char special[] = { '<', '>', '"', '/', '=', '&', '\0', '\xff', '\xc3', ' ', '!', '?' };
        const auto inserts = 1 + random.nextInt (8);

        for (int i = 0; i < inserts; ++i)
        {
            // Half of the bytes are ones that mean something to an XML or UTF-8 reader. Evenly
            // random bytes would seldom hit the markup.
            const auto byte = random.nextBool() ? special[random.nextInt (static_cast<int> (sizeof (special)))]
                                                : static_cast<char> (random.nextInt (256));
            // The place is at most size - 1, so a byte goes in before the last one and the closing
            // byte stays last. The header's length is not adjusted, so each byte added to the text
            // pushes one at its end out of the announced length.
            block.insert (&byte, 1, position (block.getSize()));
        }

        description += "insert " + std::to_string (inserts) + " bytes; ";
        return block;
    }

    juce::MemoryBlock deleteBytes (juce::MemoryBlock block, std::string& description)
    {
        const auto deletes = 1 + random.nextInt (8);

        // Stops at one byte, so position has something to choose from. A range can reach past the
        // end and then takes the rest of the block, so the number in the description is how many
        // were drawn, not how many were removed.
        for (int i = 0; i < deletes && block.getSize() > 1; ++i)
            block.removeSection (position (block.getSize()), static_cast<size_t> (1 + random.nextInt (32)));

        description += "delete " + std::to_string (deletes) + " ranges; ";
        return block;
    }

    juce::MemoryBlock truncate (juce::MemoryBlock block, std::string& description)
    {
        // The new size is below the old one, so at least one byte goes; it can also be 0, which
        // hands the loader an empty block.
        const auto size = position (block.getSize());
        block.setSize (size);
        description += "truncate to " + std::to_string (size) + "; ";
        return block;
    }

    juce::MemoryBlock changeHeader (juce::MemoryBlock block, std::string& description)
    {
        static const int lengths[] = { 0, -1, 1, 7, std::numeric_limits<int>::max(), std::numeric_limits<int>::min() };
        // Half of the time a length picked for its edges, else any 32-bit number. The 6 has to
        // match the number of entries in the table.
        const auto length = random.nextBool() ? lengths[random.nextInt (6)] : random.nextInt();
        // A shorter block has no complete length field to overwrite and is returned as it came.
        if (block.getSize() >= 8)
            block.copyFrom (&length, 4, 4);
        description += "header length " + std::to_string (length) + "; ";
        return block;
    }

    // Collects the root, its children and their children, then picks one evenly. With many
    // gestures and parameters the root itself is chosen rarely. The pointer belongs to the tree
    // and holds only while that element is in it.
    juce::XmlElement* randomElement (juce::XmlElement& root)
    {
        std::vector<juce::XmlElement*> elements { &root };

        for (auto* child : root.getChildIterator())
        {
            elements.push_back (child);
            for (auto* grandchild : child->getChildIterator())
                elements.push_back (grandchild);
        }

        return elements[static_cast<size_t> (random.nextInt (static_cast<int> (elements.size())))];
    }

    juce::MemoryBlock changeAttribute (const juce::XmlElement& source, std::string& description)
    {
        // Works on a copy, as the same parsed seed serves many cases.
        juce::XmlElement xml (source);
        const auto changes = 1 + random.nextInt (6);

        for (int i = 0; i < changes; ++i)
        {
            auto* element = randomElement (xml);
            // The count is tested first because the pick below needs at least one attribute.
            const auto useExisting = element->getNumAttributes() > 0 && random.nextBool();
            const auto name = useExisting ? element->getAttributeName (random.nextInt (element->getNumAttributes()))
                                          : juce::String (kInterestingAttributes[random.nextInt (
                                                static_cast<int> (std::size (kInterestingAttributes)))]);
            const auto* value = kExtremeValues[random.nextInt (static_cast<int> (std::size (kExtremeValues)))];
            // The text goes in as a value and is escaped when written, so "&amp;" arrives in the
            // XML as "&amp;amp;". This change therefore tests how values are read; broken markup
            // comes from the byte changes.
            element->setAttribute (name, juce::String::fromUTF8 (value));
            description +=
                (element->getTagName() + "@" + name + "=" + juce::String::fromUTF8 (value) + "; ").toStdString();
        }

        return blockOfChanged (xml);
    }

    juce::MemoryBlock changeStructure (const juce::XmlElement& source, std::string& description)
    {
        juce::XmlElement xml (source);
        auto* element = randomElement (xml);

        switch (random.nextInt (5))
        {
            // An element without children is left alone, though the description still names the
            // removal.
            case 0:
                if (element->getNumChildElements() > 0)
                    element->removeChildElement (
                        element->getChildElement (random.nextInt (element->getNumChildElements())), true);
                description += "remove a child of " + element->getTagName().toStdString() + "; ";
                break;
            case 1:
            {
                const auto copies = 1 + random.nextInt (200);
                auto* gestures = xml.getChildByName ("GESTURES");
                // Half of the time the new children go where the loader looks for gestures,
                // otherwise below any element. A state that has lost its GESTURES falls back to
                // the chosen element.
                auto* parent = gestures != nullptr && random.nextBool() ? gestures : element;
                for (int i = 0; i < copies; ++i)
                    parent->addChildElement (new juce::XmlElement (i % 2 == 0 ? "GESTURE" : "PARAM"));
                description += "add " + std::to_string (copies) + " children; ";
                break;
            }
            case 2:
                // The root keeps its name, because another one would merely get the whole block
                // refused. Renaming below it puts a second GESTURES or a nested root where neither
                // is expected.
                if (element != &xml)
                    element->setTagName (random.nextBool() ? "GESTURES" : "ZembraState");
                description += "rename an element; ";
                break;
            case 3:
                // The copy is complete before it is attached, so the tree does not come to contain
                // itself even when the root was chosen.
                element->addChildElement (new juce::XmlElement (xml));
                description += "nest the whole state; ";
                break;
            default:
                element->addTextElement (juce::String::fromUTF8 (
                    kExtremeValues[random.nextInt (static_cast<int> (std::size (kExtremeValues)))]));
                description += "add text; ";
                break;
        }

        return blockOfChanged (xml);
    }

    /** The changed XML as a host block. Written as indented text, not in the framework's single-
        line form: that writer reaches a null line ending after a text element. */
    static juce::MemoryBlock blockOfChanged (const juce::XmlElement& xml) { return hostBlockOfText (xml.toString()); }

    // All changes draw from this one generator, so a draw added or removed anywhere shifts every
    // case behind it, and a case number from an earlier run then means other changes.
    juce::Random random;
};
} // namespace

/** Thousands of damaged versions of real states, each loaded into one processor: none may crash,
    hang or leave a value out of range, and whatever loaded saves and loads back to itself. The
    seed is fixed, so a failing case reproduces; its number and changes are in the message. */
TEST_F (StateInput, FuzzedStatesNeverCrashAndKeepEveryValueInRange)
{
    constexpr juce::int64 kSeed = 0x5eed2026;
    constexpr int kCases = 3000;
    constexpr int kRoundTripEvery = 20;
    // A guard against a run that would take far longer than the whole suite; not an assertion.
    constexpr auto kTimeBudget = std::chrono::seconds (120);

    // Each of these has to parse, as the changes to attributes and structure start from the tree.
    // They range from an ordinary state to ones that already hold odd values.
    std::vector<juce::MemoryBlock> seeds { realSavedState(), loadFixture ("legacy-twelve-gestures.xml"),
                                           loadFixture ("absurd-values.xml"), loadFixture ("wrong-types.xml") };
    std::vector<std::unique_ptr<juce::XmlElement>> seedXml;
    for (const auto& block : seeds)
    {
        // Kept in the same order as seeds, so one index picks a block and its tree. A null entry
        // would be dereferenced later, which is why each is asserted at once.
        seedXml.push_back (xmlOf (block));
        ASSERT_NE (seedXml.back(), nullptr);
    }

    // One processor for all cases: a block that is ignored must leave the state of the earlier
    // cases intact, and that state has to pass the range checks again.
    QuillmoorProcessor processor;
    StateMutator mutator (kSeed);
    // A generator of its own for picking seeds and second changes, so these draws do not shift the
    // mutator's.
    juce::Random pick (kSeed + 1);
    const auto start = std::chrono::steady_clock::now();
    int casesRun = 0;
    int casesLoaded = 0;
    int roundTrips = 0;
    const juce::Identifier unloadedMark ("fuzzUnloaded");

    // The time is looked at before each case. A slow run ends early without failing, and so the
    // sums after the loop use casesRun and not kCases.
    for (int index = 0; index < kCases && std::chrono::steady_clock::now() - start < kTimeBudget; ++index)
    {
        const auto which = static_cast<size_t> (pick.nextInt (static_cast<int> (seeds.size())));
        std::string description = "case " + std::to_string (index) + " of seed " + std::to_string (which) + ": ";
        auto block = mutator.mutate (seeds[which], *seedXml[which], description);

        // Now and then a second change on top of the first.
        if (pick.nextInt (4) == 0)
            if (const auto once = xmlOf (block))
                block = mutator.mutate (block, *once, description);

        // A block that loads replaces the whole tree, this mark included.
        processor.parameters.state.setProperty (unloadedMark, true, nullptr);
        load (processor, block);
        ++casesRun;
        // A mark that is still there means the block was ignored. This has to be counted before
        // the round trip below, which loads once more.
        casesLoaded += processor.parameters.state.hasProperty (unloadedMark) ? 0 : 1;

        const auto problem = firstValueOutOfRange (processor);
        // Asserted rather than expected: later cases would start from the broken state, so the
        // first failure is the one that tells something.
        ASSERT_EQ (problem, "") << description;
        ASSERT_EQ (gestureCount (processor), kNumSlots) << description;

        // Every twentieth case, beginning with the first, which makes 150 round trips in a full
        // run of 3000.
        if (index % kRoundTripEvery == 0)
        {
            // The comparison starts from what the processor saved, not from the damaged block,
            // because loading may rightly change values in that one. From then on, save, load and
            // save again must change nothing.
            const auto saved = save (processor);
            load (processor, saved);
            const auto again = xmlOf (save (processor));
            ASSERT_NE (again, nullptr) << description;
            // Compared as value trees and not byte by byte, so the way the XML is laid out does
            // not count.
            ASSERT_TRUE (juce::ValueTree::fromXml (*again).isEquivalentTo (juce::ValueTree::fromXml (*xmlOf (saved))))
                << "a loaded state does not load back to itself; " << description;
            ++roundTrips;
        }
    }

    // The changes must reach both outcomes, or the cases test little.
    EXPECT_GT (casesLoaded, casesRun / 10);
    // In a full run, 301 to 2699 of the 3000 cases have to load. Fewer would mean that little gets
    // past the first checks, more that the changes hardly damage anything.
    EXPECT_LT (casesLoaded, casesRun - casesRun / 10);
    // Written into the test report, so a run cut short by the time budget can be told from a full
    // one.
    RecordProperty ("cases", casesRun);
    RecordProperty ("loaded", casesLoaded);
    RecordProperty ("roundTrips", roundTrips);
    std::cout << "fuzzed " << casesRun << " states, " << casesLoaded << " loaded, " << roundTrips << " round trips\n";
}
