// The factory presets as data: every file under resources/presets is the preset of its table
// entry (name, category, gesture count) in one of the older state shapes, stores only values its
// parameters can take, loads into the processor with its gestures repaired to 64 distinct
// pads, and plays every pad cleanly through the safety limiter.

#include "engine/QuillmoorProcessor.h"
#include "engine/SafetyLimiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace
{
struct FactoryPresetEntry
{
    // Serves as the file name without its extension and must also equal the name stored inside the
    // file.
    const char* name;
    const char* category; // empty for none
    // Either a full bank or 12; the tests choose the shape they expect by comparing this with the
    // full count.
    int gestures;
};

// A preset added to or removed from the folder needs the same change here, because the folder test
// compares both sets of names.
const FactoryPresetEntry factoryPresets[] = {
    { "Dizize Divisions", "", 64 },
    { "Brenlow Destructor", "", 64 },
    { "Brenlowpreset1", "Live Performance", 12 },
    { "Chaos Engine", "", 64 },
    { "Cloud Chamber", "", 64 },
    { "Concrete Break", "", 12 },
    { "Detune Drop", "Build Ups", 12 },
    { "Fill Factory", "Drum Fills", 12 },
    { "First Pulse", "Live Performance", 12 },
    { "Formant Twist", "Vocal Glitch", 12 },
    { "Freefall", "Breakdowns", 12 },
    { "Gentle Motion", "Subtle Movement", 12 },
    { "Gravel Pit", "Destruction", 12 },
    { "Half Light", "Ambient", 12 },
    { "Micro Cuts", "Drum Fills", 12 },
    { "Night Console", "Live Performance", 12 },
    { "Ping Pong Alley", "Transitions", 12 },
    { "Quantum Divide", "Build Ups", 12 },
    { "Reverse Tide", "Transitions", 12 },
    { "Riser Console", "Build Ups", 12 },
    { "Slow Bloom", "Subtle Movement", 12 },
    { "Snare Roll", "Drum Fills", 12 },
    { "Stage Ready", "Live Performance", 12 },
    { "Static Bloom", "Vocal Glitch", 12 },
    { "Tape Sick", "Breakdowns", 12 },
    { "Velvet Chop", "Subtle Movement", 12 },
    { "Wide Flange", "Ambient", 12 },
};

constexpr int kFullGestureCount = kNumSlots;
/** Number of macro mappings an older state could carry as "macroCC<n>". */
constexpr int kLegacyMacroMappings = 12;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kBpm = 120.0;
// Pad n is played by MIDI note 36 + n.
constexpr int kFirstPadNote = 36;
// Lets a second of the drum loop run in before the first pad, so pads that repeat earlier audio
// have some to work on.
constexpr double kPreRollSeconds = 1.0;
// One beat at 120 BPM. Rounded up to whole blocks and with the block of the note itself, each
// window is longer than a beat and so contains a kick.
constexpr double kPadSeconds = 0.5;
constexpr double kTailSeconds = 1.0;
constexpr double kBedLevel = 0.15;

/** The limiter's ceiling plus its knee: the loudest sample it lets through. */
constexpr float kLimiterPeak = SafetyLimiter::kCeiling + SafetyLimiter::kKneeWidth;

juce::File presetFile (const juce::String& name)
{
    // The resources folder is a macro that has to be defined when the tests are compiled, so they
    // do not depend on the working directory.
    return juce::File (QUILLMOOR_RESOURCES_DIR).getChildFile ("presets").getChildFile (name + ".zembra");
}

std::unique_ptr<juce::XmlElement> readPreset (const FactoryPresetEntry& entry)
{
    // Yields null when the file is missing or is not well-formed XML, so callers check the result
    // before using it.
    return juce::parseXML (presetFile (entry.name));
}

/** The state-tree property name of a gesture value ("delay.filterFreq" is "delay_filterFreq"). */
juce::String propertyNameOf (int valueIndex)
{
    return juce::String (gestureParamTable[(size_t) valueIndex].id).replaceCharacter ('.', '_');
}

int valueIndexOfProperty (const juce::String& property)
{
    // Searches the whole table on each call, which is fine for a test. An unknown property gives
    // -1, which callers must rule out before indexing with it.
    for (int i = 0; i < kNumGestureValues; ++i)
        if (propertyNameOf (i) == property)
            return i;

    return -1;
}

/** Checks one stored value against the parameter it belongs to: within its range, and a whole
    number when the parameter is a switch, a choice or an integer. */
void expectStorable (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, double value,
                     const juce::String& where)
{
    // A failed ASSERT leaves only this helper; the calling test goes on with its next value, so
    // one bad entry does not hide the others.
    auto* parameter = state.getParameter (parameterId);
    ASSERT_NE (parameter, nullptr) << where << ": no parameter " << parameterId;

    // The product reads stored values as floats, so the range is checked in floats too.
    const auto& range = parameter->getNormalisableRange();
    EXPECT_TRUE (std::isfinite (value)) << where << " " << parameterId;
    EXPECT_GE ((float) value, range.start) << where << " " << parameterId;
    EXPECT_LE ((float) value, range.end) << where << " " << parameterId;

    // The range alone would let 1.5 pass for a choice or a switch, so these three parameter types
    // are also held to whole numbers.
    const bool whole = dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr ||
                       dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr ||
                       dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr;

    if (whole)
    {
        EXPECT_EQ (value, std::round (value)) << where << " " << parameterId << " must be an index";
    }
}

/** A two-bar drum loop at 120 BPM over a quiet noise bed: kick on the beats, snare on two and
    four, hats on the eighths, the hats and the bed a little different on the two sides. The bed
    stands for the rest of a mix, so that even the shortest slice captured between two hits holds
    something. Deterministic. */
juce::AudioBuffer<float> makeDrumLoop()
{
    // 60 / 120 * 48000 = 24000 samples a beat, so the eight beats make a loop of 192000 samples.
    const auto samplesPerBeat = (int) (60.0 / kBpm * kRate);
    const auto length = 8 * samplesPerBeat;
    juce::AudioBuffer<float> loop (2, length);
    loop.clear();
    // One generator with a fixed seed feeds the snare, the hats and the bed in turn. Changing the
    // order or number of draws changes the whole loop after that point.
    juce::Random random (20240601);

    for (int beat = 0; beat < 8; ++beat)
    {
        const auto start = beat * samplesPerBeat;
        double phase = 0.0;

        for (int s = 0; s < samplesPerBeat; ++s)
        {
            const auto t = s / kRate;
            const auto kickFrequency = 50.0 + 100.0 * std::exp (-t / 0.03);
            // The phase is summed up sample by sample because the frequency falls from 150 towards
            // 50 Hz; a sine of frequency times time would give the wrong pitch while it moves.
            phase += juce::MathConstants<double>::twoPi * kickFrequency / kRate;
            const auto kick = 0.6 * std::sin (phase) * std::exp (-t / 0.12);

            double snare = 0.0;
            // Beats are counted from 0, so the odd ones are two and four of each bar. The
            // generator is drawn from only on these beats.
            if (beat % 2 == 1)
                snare = (0.3 * (random.nextDouble() * 2.0 - 1.0) +
                         0.2 * std::sin (juce::MathConstants<double>::twoPi * 190.0 * t)) *
                        std::exp (-t / 0.08);

            for (int c = 0; c < 2; ++c)
                loop.addSample (c, start + s, (float) (kick + snare));
        }

        for (int half = 0; half < 2; ++half)
        {
            const auto hatStart = start + half * samplesPerBeat / 2;

            for (int c = 0; c < 2; ++c)
            {
                double previous = 0.0;

                // Each hat ends before the next eighth begins, so the last one stops exactly at
                // the end of the buffer.
                for (int s = 0; s < samplesPerBeat / 2; ++s)
                {
                    const auto noise = random.nextDouble() * 2.0 - 1.0;
                    // The difference between neighbouring noise samples weakens the low
                    // frequencies and leaves the bright sound of a hat. Each side draws its own
                    // noise, which makes the two channels differ.
                    const auto hat = 0.12 * (noise - previous) * std::exp (-(s / kRate) / 0.02);
                    previous = noise;
                    loop.addSample (c, hatStart + s, (float) hat);
                }
            }
        }
    }

    for (int c = 0; c < 2; ++c)
    {
        double low = 0.0;

        for (int s = 0; s < length; ++s)
        {
            // White noise with a gentle one-pole tilt towards the low end.
            low += (random.nextDouble() * 2.0 - 1.0 - low) * 0.1;
            loop.addSample (c, s, (float) (kBedLevel * (low + 0.3 * (random.nextDouble() * 2.0 - 1.0))));
        }
    }

    return loop;
}

/** A processor playing a loaded preset: runs blocks of the drum loop and keeps input and output. */
struct PresetPlayer
{
    PresetPlayer()
    {
        // The channel layout and rate are set before prepareToPlay, so the processor prepares
        // itself for the stereo blocks that runBlock hands it.
        processor.setPlayConfigDetails (2, 2, kRate, kBlock);
        processor.prepareToPlay (kRate, kBlock);
    }

    void load (const juce::XmlElement& xml)
    {
        // The order is essential: the gesture bank reads from the state tree, so the tree has to
        // hold the preset before the bank is reloaded.
        processor.parameters.replaceState (juce::ValueTree::fromXml (xml));
        processor.gestureBank.reloadFromTree();
    }

    void setParameter (const char* id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        // The host-facing call expects a value from 0 to 1, so the plain value is converted
        // through the parameter's own range first.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void runBlock (juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> buffer (2, kBlock);

        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < kBlock; ++s)
                buffer.setSample (c, s, loop.getSample (c, (int) ((written + s) % loop.getNumSamples())));

        // The input has to be saved first, because processBlock overwrites the same buffer with
        // the output. Only the left side is kept, which is all the comparison with the output
        // needs.
        for (int s = 0; s < kBlock; ++s)
            input.push_back (buffer.getSample (0, s));

        processor.processBlock (buffer, midi);

        for (int s = 0; s < kBlock; ++s)
        {
            outputLeft.push_back (buffer.getSample (0, s));
            outputRight.push_back (buffer.getSample (1, s));
        }

        written += kBlock;
    }

    void runSeconds (double seconds)
    {
        // Rounds up to whole blocks: half a second is 46.9 blocks and becomes 47, or 24064
        // samples.
        const auto blocks = (int) std::ceil (seconds * kRate / kBlock);

        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer none;
            runBlock (none);
        }
    }

    void sendNote (int note, bool on)
    {
        // The event sits at sample 0 of a block of its own, which is rendered at once, so each
        // note moves time on by 512 samples.
        juce::MidiBuffer midi;
        midi.addEvent (
            on ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, note), 0);
        runBlock (midi);
    }

    QuillmoorProcessor processor;
    juce::AudioBuffer<float> loop = makeDrumLoop();
    juce::int64 written = 0;
    // These grow together by one block per call, so the same index means the same moment in all
    // three.
    std::vector<float> input, outputLeft, outputRight;
};

std::string testNameOf (const testing::TestParamInfo<FactoryPresetEntry>& info)
{
    // GoogleTest accepts only letters, digits and underscores in such names, so spaces are
    // dropped. The shortened names must still differ from each other.
    return juce::String (info.param.name)
        .retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
        .toStdString();
}
} // namespace

//==================================================================================================
TEST (FactoryPresetFiles, FolderHoldsExactlyTheTwentySevenPresets)
{
    const auto folder = juce::File (QUILLMOOR_RESOURCES_DIR).getChildFile ("presets");
    std::set<juce::String> found, expected;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.zembra"))
        found.insert (file.getFileNameWithoutExtension());

    for (const auto& entry : factoryPresets)
        expected.insert (entry.name);

    // Comparing whole sets reports a file without an entry as well as an entry without its file.
    EXPECT_EQ (found, expected);
}

//==================================================================================================
class FactoryPresetData : public testing::TestWithParam<FactoryPresetEntry>
{
};

TEST_P (FactoryPresetData, IsAnOlderZembraStateWithItsNameCategoryAndGestures)
{
    const auto& entry = GetParam();
    const auto xml = readPreset (entry);
    ASSERT_NE (xml, nullptr) << presetFile (entry.name).getFullPathName();
    ASSERT_EQ (xml->getTagName(), "ZembraState");

    EXPECT_EQ (xml->getStringAttribute ("presetCategory"), juce::String (entry.category));
    // Renaming a preset file is therefore not enough: the name stored in its state has to change
    // with it.
    EXPECT_EQ (xml->getStringAttribute ("currentPresetName"), juce::String (entry.name));

    for (int i = 0; i < kLegacyMacroMappings; ++i)
    {
        const auto property = "macroCC" + juce::String (i);

        // The attribute may be absent, but when it is there it must be -1, the value that maps no
        // controller.
        if (xml->hasAttribute (property))
        {
            EXPECT_EQ (xml->getStringAttribute (property), juce::String ("-1"))
                << property << " would import a mapping";
        }
    }

    int params = 0;

    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
    {
        juce::ignoreUnused (param);
        ++params;
    }

    auto* gestures = xml->getChildByName ("GESTURES");
    ASSERT_NE (gestures, nullptr);
    EXPECT_EQ (gestures->getNumChildElements(), entry.gestures);

    // The shapes of the older versions: four full banks of 70 parameters and 53 or 62 gesture
    // properties, or twelve gestures of the releases with 53, 62, 63 or 70 parameters.
    if (entry.gestures == kFullGestureCount)
    {
        EXPECT_EQ (params, 70);

        // The count of the first gesture is the yardstick for the other 63, since a bank written
        // by one version has the same properties in every gesture.
        const auto first = gestures->getChildElement (0)->getNumAttributes();
        EXPECT_TRUE (first == 53 || first == 62) << first << " properties";

        for (auto* gesture : gestures->getChildIterator())
            EXPECT_EQ (gesture->getNumAttributes(), first);
    }
    else
    {
        EXPECT_TRUE (params == 53 || params == 62 || params == 63 || params == 70) << params << " parameters";
    }
}

TEST (FactoryPresetFiles, SomeParametersComeWithoutAValue)
{
    int valueless = 0;

    // Counted over all presets together, as a single one need not contain the case. Files that
    // cannot be read are passed over here; the tests for each preset report them.
    for (const auto& entry : factoryPresets)
        if (const auto xml = readPreset (entry))
            for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                valueless += param->hasAttribute ("value") ? 0 : 1;

    EXPECT_GT (valueless, 0) << "no preset exercises a parameter stored without a value";
}

TEST_P (FactoryPresetData, StoresOnlyValuesWithinTheirParametersRanges)
{
    const auto& entry = GetParam();
    const auto xml = readPreset (entry);
    ASSERT_NE (xml, nullptr);
    // Used only for its parameter definitions. The preset is not loaded, so the values are judged
    // as stored, before any repair or clamping.
    QuillmoorProcessor processor;
    std::set<juce::String> ids;

    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");
        // The insertion reports false for an id seen before. With two entries for one parameter it
        // would be unclear which value counts.
        EXPECT_TRUE (ids.insert (id).second) << id << " stored twice";

        if (param->hasAttribute ("value"))
        {
            expectStorable (processor.parameters, id, param->getDoubleAttribute ("value"), "PARAM");
        }
        else
        {
            // An entry without a value is allowed, but its id must still belong to a real
            // parameter.
            EXPECT_NE (processor.parameters.getParameter (id), nullptr) << "no parameter " << id;
        }
    }

    auto* gestures = xml->getChildByName ("GESTURES");
    ASSERT_NE (gestures, nullptr);
    int slot = 0;

    for (auto* gesture : gestures->getChildIterator())
    {
        EXPECT_EQ (gesture->getTagName(), "GESTURE");

        for (int a = 0; a < gesture->getNumAttributes(); ++a)
        {
            const auto property = gesture->getAttributeName (a);

            // These two describe the pad and are not sound values, so the table has no entry for
            // them.
            if (property == "name" || property == "colour")
                continue;

            const auto index = valueIndexOfProperty (property);
            // Has to stop the test: the index is used on the parameter table in the next
            // statement, and -1 would read outside it.
            ASSERT_GE (index, 0) << "gesture " << slot << ": " << property << " is no gesture value";
            expectStorable (processor.parameters, gestureParamTable[(size_t) index].id,
                            gesture->getDoubleAttribute (property), "gesture " + juce::String (slot));
        }

        ++slot;
    }
}

TEST_P (FactoryPresetData, LoadsWithItsGesturesRepairedToSixtyFourDistinctPads)
{
    const auto& entry = GetParam();
    const auto xml = readPreset (entry);
    ASSERT_NE (xml, nullptr);

    PresetPlayer player;
    player.load (*xml);
    auto& bank = player.processor.gestureBank;

    const auto gestures = player.processor.parameters.state.getChildWithName ("GESTURES");
    // Even a file with twelve gestures must leave a full bank in the tree, which shows that the
    // repair is written back and not only kept in the slots.
    ASSERT_EQ (gestures.getNumChildren(), kFullGestureCount);

    // The stored gestures reach the slots exactly as written.
    auto* stored = xml->getChildByName ("GESTURES");
    ASSERT_NE (stored, nullptr);

    for (int slot = 0; slot < entry.gestures; ++slot)
    {
        auto* gesture = stored->getChildElement (slot);
        ASSERT_NE (gesture, nullptr);

        for (int i = 0; i < kNumGestureValues; ++i)
        {
            const auto property = propertyNameOf (i);
            // A property the older version did not know takes the default of its table entry. The
            // stored number is narrowed to float as in the bank, so the comparison can be exact.
            const auto expected = gesture->hasAttribute (property) ? (float) gesture->getDoubleAttribute (property)
                                                                   : gestureParamTable[(size_t) i].defaultValue;
            EXPECT_EQ (bank.slots[(size_t) slot][(size_t) i].load(), expected) << "slot " << slot << " " << property;
        }
    }

    // Every stored pad differs from every other one and from the default gesture the repair
    // gives the pads a twelve-gesture preset lacks.
    std::vector<std::vector<float>> rows;
    std::vector<float> defaults;

    for (const auto& spec : gestureParamTable)
        defaults.push_back (spec.defaultValue);

    for (int slot = 0; slot < entry.gestures; ++slot)
    {
        std::vector<float> row;

        for (int i = 0; i < kNumGestureValues; ++i)
            row.push_back (bank.slots[(size_t) slot][(size_t) i].load());

        // Checked only for short presets, where the repair fills the remaining pads with defaults:
        // a stored default gesture would be a double of those. A full bank has no filled pads.
        if (entry.gestures < kFullGestureCount)
        {
            EXPECT_NE (row, defaults) << "pad " << slot << " is the default gesture";
        }

        // Each row is compared with those before it, so every pair is checked once: 2016
        // comparisons for 64 pads.
        for (size_t other = 0; other < rows.size(); ++other)
            EXPECT_NE (row, rows[other]) << "pads " << other << " and " << slot << " are the same";

        rows.push_back (row);
    }

    // The selected pad's values are the live parameters (within the rounding of the parameters'
    // normalised form).
    const auto selected = bank.selectedGesture.load();
    // Stops the test when no pad is selected, because the number is used as an index below.
    ASSERT_GE (selected, 0);

    for (int i = 0; i < kNumGestureValues; ++i)
    {
        const auto* id = gestureParamTable[(size_t) i].id;
        const auto& range = player.processor.parameters.getParameter (id)->getNormalisableRange();
        // The tolerance grows with the range of the parameter: for one running from 0 to 100 it is
        // 0.001.
        EXPECT_NEAR (player.processor.parameters.getRawParameterValue (id)->load(),
                     bank.slots[(size_t) selected][(size_t) i].load(), 1.0e-5f * (range.end - range.start))
            << id;
    }
}

TEST_P (FactoryPresetData, PlaysEveryPadFinitelyAndWithinTheLimiter)
{
    const auto& entry = GetParam();
    const auto xml = readPreset (entry);
    ASSERT_NE (xml, nullptr);

    PresetPlayer player;
    player.load (*xml);
    // Set after the load, since loading replaces the state and would bring back the preset's own
    // setting.
    player.setParameter ("global.quantize", 0.0f); // "Off": every note starts its pad at once

    // Both are conditions for the checks below: the peak bound holds only with the limiter on, and
    // a disabled processor could not change the sound.
    ASSERT_GT (player.processor.parameters.getRawParameterValue ("global.limiter")->load(), 0.5f);
    ASSERT_GT (player.processor.parameters.getRawParameterValue ("global.enabled")->load(), 0.5f);

    player.runSeconds (kPreRollSeconds);

    struct Window
    {
        // Sample positions in the recorded vectors, with the end not included.
        size_t start, end;
    };

    std::vector<Window> windows;

    for (int pad = 0; pad < kNumPads; ++pad)
    {
        // Taken before the note is sent, so the window includes the block in which the pad starts.
        const auto start = player.input.size();
        player.sendNote (kFirstPadNote + pad, true);
        player.runSeconds (kPadSeconds);
        EXPECT_EQ (player.processor.gestureEngine.publishedActiveGesture.load(), pad) << "pad " << pad;
        // The window closes before the note is released, so only the held pad is measured: 48
        // blocks, or 24576 samples.
        windows.push_back ({ start, player.input.size() });
        player.sendNote (kFirstPadNote + pad, false);
    }

    player.runSeconds (kTailSeconds);

    float peak = 0.0f;
    // The size stands for "none found", as no sample has that index.
    size_t firstBad = player.outputLeft.size();

    for (size_t s = 0; s < player.outputLeft.size(); ++s)
    {
        const auto left = player.outputLeft[s], right = player.outputRight[s];

        // Bad samples are kept out of the peak, because comparisons with NaN are false and would
        // make the maximum unreliable.
        if (! std::isfinite (left) || ! std::isfinite (right))
            firstBad = std::min (firstBad, s);
        else
            peak = std::max ({ peak, std::abs (left), std::abs (right) });
    }

    EXPECT_EQ (firstBad, player.outputLeft.size()) << "not finite at sample " << firstBad;
    EXPECT_LE (peak, kLimiterPeak);

    // Every pad is heard, and changes the sound.
    for (size_t pad = 0; pad < windows.size(); ++pad)
    {
        double sumSquares = 0.0;
        float difference = 0.0f;

        for (auto s = windows[pad].start; s < windows[pad].end; ++s)
        {
            sumSquares += (double) player.outputLeft[s] * player.outputLeft[s];
            // Compares output and input at the same position on the left side; a single sample
            // that differs by more than 0.01 is enough to show that the pad does something.
            difference = std::max (difference, std::abs (player.outputLeft[s] - player.input[s]));
        }

        const auto rms = std::sqrt (sumSquares / (double) (windows[pad].end - windows[pad].start));
        EXPECT_GT (rms, 0.005) << "pad " << pad << " is silent";
        EXPECT_GT (difference, 0.01f) << "pad " << pad << " leaves the input as it is";
    }
}

// Runs each of the four parameterised tests for each table entry, 108 in all, named after the
// presets so that a failure points at its file.
INSTANTIATE_TEST_SUITE_P (AllFactoryPresets, FactoryPresetData, testing::ValuesIn (factoryPresets), testNameOf);
