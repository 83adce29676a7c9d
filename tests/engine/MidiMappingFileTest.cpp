/*
 * Checks the MIDI mapping file from its exact text up to the processors that share it. Reading
 * changes a MidiMappingValues in place and leaves alone what the file does not mention, so each
 * test chooses its start deliberately and builds the expected result from it with withChanges. The
 * first tests cover the text, round trips, prepared fixtures and randomly damaged text; the next
 * ones cover replacement by rename and concurrent writers. The processor tests run learns and
 * resets through processBlock and handleAsyncUpdate, then look at the file or at a newly
 * constructed processor.
 */
#include "engine/MidiMappingFile.h"
#include "engine/QuillmoorProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
constexpr int kNone = MidiMapping::kNone;
// Index of the target that the file names SPACE; most learn tests use it, and it is also that
// target's place among the root's children.
constexpr int kSpace = 2;

using Pairs = std::vector<std::pair<int, int>>;

// An empty name gives the mappings folder itself, which the fixture test uses to list its files.
juce::File fixture (const char* name)
{
    return juce::File (QUILLMOOR_FIXTURES_DIR).getChildFile ("mappings").getChildFile (name);
}

/** A start that differs from the defaults everywhere, to show what a file leaves alone. */
MidiMappingValues markedStart()
{
    MidiMappingValues values;
    values.targetMappings.fill (7);
    values.padNotes.fill (kNone);
    return values;
}

// Works on its own copy and assigns plainly: indices are not checked, and the rule of one pad per
// note is not applied. Expected tables must therefore spell out what the reader makes of a shared
// note.
MidiMappingValues withChanges (MidiMappingValues values, const Pairs& targets, const Pairs& pads)
{
    for (const auto& [target, mapping] : targets)
        values.targetMappings[(size_t) target] = mapping;

    for (const auto& [pad, note] : pads)
        values.padNotes[(size_t) pad] = note;

    return values;
}

/** Every target listed, those not given at -1. */
Pairs allTargets (const Pairs& given)
{
    // Filled in index order first, so that a target's number is also its place in the list and the
    // given ones can overwrite their entry directly.
    Pairs targets;
    for (int k = 0; k < MidiMapping::kNumTargets; ++k)
        targets.emplace_back (k, kNone);
    for (const auto& [target, mapping] : given)
        targets[(size_t) target].second = mapping;
    return targets;
}

std::string describe (const MidiMappingValues& values)
{
    std::string text = "targets";
    for (const auto mapping : values.targetMappings)
        text += " " + std::to_string (mapping);
    text += ", pads";
    for (const auto note : values.padNotes)
        text += " " + std::to_string (note);
    return text;
}

// States what a reader may hand out whatever the text was: mappings and notes within their ranges,
// and no note on two pads. kNone may repeat, as several pads can be without a note.
bool isUsable (const MidiMappingValues& values)
{
    for (const auto mapping : values.targetMappings)
        if (mapping < kNone || mapping > MidiMapping::kMaxMapping)
            return false;

    for (size_t pad = 0; pad < values.padNotes.size(); ++pad)
    {
        const auto note = values.padNotes[pad];

        if (note < kNone || note > MidiMapping::kMaxMidiDataValue)
            return false;

        // A second pad on a note could never be played.
        for (size_t other = 0; other < pad; ++other)
            if (note != kNone && values.padNotes[other] == note)
                return false;
    }

    return true;
}

// Builds values that a file can reproduce exactly. Shared notes have to be resolved here, because
// the reader would resolve them too and the round trip would then differ from its input.
MidiMappingValues randomValues (std::mt19937& random)
{
    std::uniform_int_distribution<int> mapping (kNone, MidiMapping::kMaxMapping);
    std::uniform_int_distribution<int> note (kNone, MidiMapping::kMaxMidiDataValue);
    // About half the pads stay on their default note, so a file usually mixes pads it leaves out
    // with pads it lists.
    std::bernoulli_distribution keepDefault (0.5);

    auto values = MidiMappingValues::defaults();
    for (auto& target : values.targetMappings)
        target = mapping (random);
    for (auto& padNote : values.padNotes)
        if (! keepDefault (random))
            padNote = note (random);

    // Values the product can hold: no note on two pads.
    MidiMappingValues::keepEachNoteOnOnePad (values.padNotes);
    return values;
}

/** A scratch folder of its own below the test process's private home. */
struct ScratchFolder
{
    // Picks a name not yet taken, so leftovers of an interrupted run are not mistaken for this
    // test's files.
    ScratchFolder()
        : folder (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                      .getNonexistentChildFile ("mapping-scratch", {}, false))
    {
        folder.createDirectory();
    }

    // Runs also when a failed ASSERT leaves the test early, so the folder goes away on that path
    // too.
    ~ScratchFolder() { folder.deleteRecursively(); }

    // Only names the path; the file exists once a test has written it.
    juce::File file() const { return folder.getChildFile (MidiMappingFile::kFileName); }

    juce::StringArray names() const
    {
        juce::StringArray list;
        // Includes folders and files of any name, so a temporary file left by a write shows up in
        // the comparison.
        for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            list.add (entry.getFileName());
        // The order in which a folder lists its entries is not fixed, so the names are sorted,
        // with case counting, before they are compared.
        list.sort (false);
        return list;
    }

    juce::File folder;
};
} // namespace

//==================================================================================================
TEST (MidiMappingFileShape, TwelveTargetsThenTheMovedPadsInTheFrameworksDefaultFormat)
{
    // Line ends are \r\n and an empty line follows the declaration. The comparison is for exact
    // text, so a change of either in the writer fails here.
    const juce::String header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<QUILLMOOR_MIDIMAPPINGS>\r\n";
    const juce::String targets = "  <TARGET index=\"0\" name=\"REPEAT\" mapping=\"-1\"/>\r\n"
                                 "  <TARGET index=\"1\" name=\"MOVEMENT\" mapping=\"-1\"/>\r\n"
                                 "  <TARGET index=\"2\" name=\"SPACE\" mapping=\"21\"/>\r\n"
                                 "  <TARGET index=\"3\" name=\"DESTROY\" mapping=\"-1\"/>\r\n"
                                 "  <TARGET index=\"4\" name=\"RING FREQ\" mapping=\"-1\"/>\r\n"
                                 "  <TARGET index=\"5\" name=\"PITCH\" mapping=\"-1\"/>\r\n"
                                 "  <TARGET index=\"6\" name=\"DELAY D-W\" mapping=\"-1\"/>\r\n"
                                 "  <TARGET index=\"7\" name=\"FILTER CUT\" mapping=\"188\"/>\r\n"
                                 "  <TARGET index=\"8\" name=\"BANK 1\" mapping=\"-1\"/>\r\n"
                                 "  <TARGET index=\"9\" name=\"BANK 2\" mapping=\"-1\"/>\r\n"
                                 "  <TARGET index=\"10\" name=\"BANK 3\" mapping=\"30\"/>\r\n"
                                 "  <TARGET index=\"11\" name=\"BANK 4\" mapping=\"-1\"/>\r\n";
    const juce::String footer = "</QUILLMOOR_MIDIMAPPINGS>\r\n";

    const auto mapped = withChanges (MidiMappingValues::defaults(), { { 2, 21 }, { 7, 188 }, { 10, 30 } }, {});

    // All pads on their defaults: no PADNOTE at all.
    EXPECT_EQ (MidiMappingFile::createText (mapped), header + targets + footer);

    // Moved pads follow the targets in pad order, a pad without a note as -1.
    const auto moved = withChanges (mapped, {}, { { 5, 36 }, { 0, kNone }, { 15, 100 } });
    // The pads were given as 5, 0, 15 but are expected as 0, 5, 15: the writer goes by pad number,
    // not by order of change.
    EXPECT_EQ (MidiMappingFile::createText (moved),
               header + targets + "  <PADNOTE index=\"0\" note=\"-1\"/>\r\n  <PADNOTE index=\"5\" note=\"36\"/>\r\n" +
                   "  <PADNOTE index=\"15\" note=\"100\"/>\r\n" + footer);

    // The file holds exactly that text, and the product's own file reads back into the values.
    ScratchFolder scratch;
    ASSERT_TRUE (MidiMappingFile::write (scratch.file(), moved));
    EXPECT_EQ (scratch.file().loadFileAsString(), MidiMappingFile::createText (moved));

    auto read = MidiMappingValues::defaults();
    ASSERT_TRUE (MidiMappingFile::read (scratch.file(), read));
    EXPECT_TRUE (read == moved) << describe (read);
}

TEST (MidiMappingFileShape, RandomValuesComeBackUnchanged)
{
    // A fixed seed, so a failing case number leads to the same values on the next run.
    std::mt19937 random (1104);
    ScratchFolder scratch;

    for (int i = 0; i < 2000; ++i)
    {
        const auto values = randomValues (random);

        // The file leaves out pads on their default notes, so it reads back onto the defaults,
        // as a processor reads it at construction.
        auto parsed = MidiMappingValues::defaults();
        ASSERT_TRUE (MidiMappingFile::parseText (MidiMappingFile::createText (values), parsed)) << i;
        ASSERT_TRUE (parsed == values) << i << ": " << describe (values) << " read as " << describe (parsed);

        // Every 40th case, 50 in all, also goes through a real file; the rest stay in memory to
        // keep the test quick.
        if (i % 40 == 0)
        {
            auto read = MidiMappingValues::defaults();
            ASSERT_TRUE (MidiMappingFile::write (scratch.file(), values));
            ASSERT_TRUE (MidiMappingFile::read (scratch.file(), read));
            ASSERT_TRUE (read == values) << i;
        }
    }
}

//==================================================================================================
TEST (MidiMappingFileRead, FixturesReadAsExpected)
{
    // One fixture and its outcome. The changes are applied to both starts, so whatever the file
    // sets has to be listed even where it equals a default.
    struct Case
    {
        const char* file;
        // Rows with false list no changes, which makes the expected result the start itself: a
        // refused file must not leave some of its values behind.
        bool reads;
        Pairs targets; ///< changed targets (all others keep the start's)
        Pairs pads;    ///< changed pads
    };

    // These fixtures list all twelve targets, so those without a mapping are expected at -1;
    // leaving them out would expect markedStart's 7.
    const auto valid = allTargets ({ { 2, 21 }, { 7, 74 }, { 8, 188 }, { 11, 30 } });
    const Pairs validPads { { 0, kNone }, { 5, 36 }, { 15, 100 } };

    const Case cases[] = {
        { "valid.xml", true, valid, validPads },
        { "valid-lf.xml", true, valid, validPads },
        { "valid-utf8-bom.xml", true, valid, validPads },
        { "targets-only.xml", true, allTargets ({ { 2, 21 }, { 9, 64 }, { 10, 121 } }), {} },
        { "padnote-index-16.xml", true, { { 2, 21 } }, { { 15, 62 } } },
        { "absurd-values.xml",
          true,
          { { 0, kNone },
            { 1, kNone },
            { 2, kNone },
            { 3, kNone },
            { 4, kNone },
            { 5, kNone },
            { 6, 255 },
            { 7, kNone },
            { 8, kNone },
            { 9, kNone },
            { 10, 128 },
            { 11, 0 } },
          { { 0, kNone }, { 1, kNone }, { 2, kNone }, { 3, kNone }, { 4, 0 }, { 5, 127 }, { 6, kNone }, { 7, 40 } } },
        { "missing-attributes.xml", true, { { 4, kNone } }, { { 3, 39 } } },
        { "duplicates-last-wins.xml", true, { { 2, 22 } }, { { 5, 91 } } },
        // The lowest pad on a note keeps it; the others take their default note, or none when
        // another pad holds that (pad 9's 45 is pad 7's).
        { "pads-sharing-a-note.xml",
          true,
          { { 2, 21 } },
          { { 2, 60 }, { 3, 80 }, { 7, 45 }, { 9, kNone }, { 12, 70 }, { 13, 49 }, { 14, 50 }, { 15, 51 } } },
        // Any child but PADNOTE is a target; only the root's own children count.
        { "other-children.xml", true, { { 3, 7 }, { 5, 8 }, { 6, kNone } }, { { 7, 12 } } },
        // Values a learn would refuse are still controllers the product can follow.
        { "learn-refused-controllers.xml", true, { { 0, 64 }, { 1, 120 }, { 2, 127 }, { 3, 128 }, { 4, 255 } }, {} },
        // What follows the complete root is not looked at.
        { "trailing-garbage.xml", true, valid, validPads },
        { "truncated.xml", false, {}, {} },
        { "unclosed-root.xml", false, {}, {} },
        { "empty.xml", false, {}, {} },
        { "not-xml.xml", false, {}, {} },
        { "foreign-root.xml", false, {}, {} },
        { "mapping-root-inside-foreign.xml", false, {}, {} },
        { "binary-garbage.xml", false, {}, {} },
        { "binary-after-header.xml", false, {}, {} },
        { "unknown-entity.xml", false, {}, {} },
        { "entity-expansion.xml", false, {}, {} },
        { "entity-self-reference.xml", false, {}, {} },
        { "external-entity.xml", false, {}, {} },
        // Texts the framework's reader would hang on or read past the end of; an instruction and
        // comments before the root are harmless. Bytes that are no UTF-8 are read as Windows-1252.
        { "instruction-inside-root.xml", false, {}, {} },
        { "open-character-reference.xml", false, {}, {} },
        { "entity-of-elements.xml", false, {}, {} },
        // The framework's conversion of the bytes looks past a lone byte-order mark.
        { "byte-order-mark-only.xml", false, {}, {} },
        { "instruction-before-root.xml", true, { { 2, 21 } }, {} },
        { "invalid-utf8.xml", true, { { 2, 21 } }, {} },
    };

    // Collects the names that have a row, so that a fixture added to the folder without one is
    // reported at the end.
    std::set<juce::String> listed;

    for (const auto& c : cases)
    {
        listed.insert (c.file);
        // A missing file also reads as false, so without this check a misspelt name would pass in
        // any row that expects a refusal.
        ASSERT_TRUE (fixture (c.file).existsAsFile()) << c.file;

        // On the defaults alone, a value left untouched and one reset to its default look the
        // same; the marked start tells them apart.
        for (const auto& start : { MidiMappingValues::defaults(), markedStart() })
        {
            auto values = start;
            EXPECT_EQ (MidiMappingFile::read (fixture (c.file), values), c.reads) << c.file;

            const auto expected = withChanges (start, c.targets, c.pads);
            EXPECT_TRUE (values == expected)
                << c.file << ": " << describe (values) << ", expected " << describe (expected);
        }
    }

    // Every fixture in the folder has its row.
    for (const auto& file : fixture ("").findChildFiles (juce::File::findFiles, false, "*.xml"))
        EXPECT_EQ (listed.count (file.getFileName()), 1u) << file.getFileName() << " has no row";
}

TEST (MidiMappingFileRead, TenThousandChildrenAreReadInOrder)
{
    constexpr int count = 10000;
    std::string text = "<QUILLMOOR_MIDIMAPPINGS>";
    auto expected = MidiMappingValues::defaults();

    // Even steps write targets and odd ones pads, so only even target and odd pad numbers occur.
    // The last child for an index decides: target 0 ends on 80 from step 9980, and pad 1 ends
    // without a note because 9981 % 200 is 181.
    for (int i = 0; i < count; ++i)
    {
        const auto index = i % 20; // targets beyond 11 and pads beyond 15 are ignored
        if (i % 2 == 0)
        {
            text += "<TARGET index=\"" + std::to_string (index) + "\" mapping=\"" + std::to_string (i % 300) + "\"/>";
            // Mirrors the reader's limits: mappings above 255, like notes above 127, count as none
            // instead of being cut down to the limit.
            if (index < 12)
                expected.targetMappings[(size_t) index] = i % 300 <= 255 ? i % 300 : kNone;
        }
        else
        {
            text += "<PADNOTE index=\"" + std::to_string (index) + "\" note=\"" + std::to_string (i % 200) + "\"/>";
            if (index < 16)
                expected.padNotes[(size_t) index] = i % 200 <= 127 ? i % 200 : kNone;
        }
    }

    text += "</QUILLMOOR_MIDIMAPPINGS>";
    // Above this limit the reader refuses a file for its size alone, and the test would no longer
    // be about the number of children.
    ASSERT_LT ((juce::int64) text.size(), MidiMappingFile::kMaxFileBytes);

    ScratchFolder scratch;
    ASSERT_TRUE (scratch.file().replaceWithData (text.data(), text.size()));

    auto values = MidiMappingValues::defaults();
    ASSERT_TRUE (MidiMappingFile::read (scratch.file(), values));
    EXPECT_TRUE (values == expected) << describe (values) << ", expected " << describe (expected);
}

TEST (MidiMappingFileRead, MissingOversizedAndFolderFilesReadAsNothing)
{
    ScratchFolder scratch;
    // Starts from the marked values, so a refused read that fell back to the defaults would be
    // noticed as well.
    const auto before = markedStart();
    auto values = before;

    EXPECT_FALSE (MidiMappingFile::read (scratch.file(), values)) << "missing";

    // A well-formed mapping file, padded past the size no mapping file reaches.
    juce::String padded = "<QUILLMOOR_MIDIMAPPINGS><TARGET index=\"2\" mapping=\"21\"/><!--";
    // The padding sits inside a comment, so the text stays well formed and its size is the only
    // reason left to refuse it.
    padded << juce::String::repeatedString ("x", (int) MidiMappingFile::kMaxFileBytes)
           << "--></QUILLMOOR_MIDIMAPPINGS>";
    ASSERT_TRUE (scratch.file().replaceWithText (padded));
    EXPECT_FALSE (MidiMappingFile::read (scratch.file(), values)) << "oversized";

    // The same file within the limit reads.
    ASSERT_TRUE (scratch.file().replaceWithText (
        "<QUILLMOOR_MIDIMAPPINGS><TARGET index=\"2\" mapping=\"21\"/><!-- x --></QUILLMOOR_MIDIMAPPINGS>"));
    // A copy of its own, because this read succeeds and values has to stay untouched for the
    // comparison at the end.
    auto small = before;
    EXPECT_TRUE (MidiMappingFile::read (scratch.file(), small));
    EXPECT_EQ (small.targetMappings[kSpace], 21);

    // The file has to go first: creating inside.xml below the same path turns that path into a
    // folder.
    ASSERT_TRUE (scratch.file().deleteFile());
    ASSERT_TRUE (scratch.file().getChildFile ("inside.xml").create().wasOk());
    EXPECT_FALSE (MidiMappingFile::read (scratch.file(), values)) << "folder";

    // One comparison covers all three refusals, since each was given the same values object.
    EXPECT_TRUE (values == before);
}

//==================================================================================================
TEST (MidiMappingFileFuzz, MutationsOfARealFileReadAsTheStartOrAsUsableValues)
{
    const auto original = fixture ("valid.xml").loadFileAsString().toStdString();
    // With an empty original no mutation would run and each case would merely parse an empty text.
    ASSERT_FALSE (original.empty());

    // Numbers out of range, pieces that open or close markup early, and bytes that are not valid
    // UTF-8. The zero byte needs its explicit length; built from the bare literal, the string
    // would be empty.
    const std::string inserts[] = { "99999999999",
                                    "nan",
                                    "-",
                                    "-7",
                                    "300",
                                    "128",
                                    "\"",
                                    "<",
                                    ">",
                                    "/>",
                                    "&",
                                    "&#0;",
                                    "<TARGET index=\"2\" mapping=\"",
                                    "<PADNOTE index=\"",
                                    "]]>",
                                    "<!DOCTYPE x>",
                                    std::string ("\0", 1),
                                    "\xff\xfe",
                                    "\xc3\x28" };

    std::mt19937 random (20240611);
    // Each of the 4000 texts is parsed onto two starts, so the two counts add up to 8000; the
    // repeated parse is not counted.
    int readCount = 0;
    int refusedCount = 0;

    for (int i = 0; i < 4000; ++i)
    {
        auto text = original;
        const auto mutations = 1 + (int) (random() % 4);

        // Stops once a mutation has emptied the text, because the modulo by its size below would
        // divide by zero.
        for (int m = 0; m < mutations && ! text.empty(); ++m)
        {
            const auto position = (size_t) (random() % text.size());

            switch (random() % 7)
            {
                case 0:
                    text[position] = (char) (random() % 256);
                    break;
                case 1:
                    // The count may reach past the end of the text; erase stops there, as do the
                    // substr and replace calls further down.
                    text.erase (position, 1 + random() % 40);
                    break;
                case 2:
                    text.insert (position, inserts[random() % std::size (inserts)]);
                    break;
                case 3:
                    // Cuts the text off as an interrupted write would; position 0 leaves nothing
                    // at all.
                    text.resize (position);
                    break;
                case 4:
                    text.insert (position, text.substr (random() % text.size(), 1 + random() % 80));
                    break;
                // Starts at the first digit, so the minus of a -1 stays in front and a negative
                // replacement yields two of them. The new numbers reach about four thousand
                // million either way, far beyond an int.
                case 5:
                    // Replace a run of digits, keeping the document's shape.
                    if (const auto digit = text.find_first_of ("0123456789", position); digit != std::string::npos)
                        text.replace (digit, text.find_first_not_of ("0123456789-", digit) - digit,
                                      std::to_string ((long long) random() * (random() % 2 == 0 ? -1 : 1)));
                    break;
                default:
                    // Puts a digit anywhere, which can turn a number into another valid one as
                    // easily as it spoils a tag name.
                    text[position] = (char) ('0' + random() % 10);
                    break;
            }
        }

        const auto utf8 = juce::String::fromUTF8 (text.data(), (int) text.size());

        for (const auto& start : { MidiMappingValues::defaults(), markedStart() })
        {
            auto values = start;
            // A true result promises usable values and a false one promises the start unchanged;
            // damaged text may end either way, but never in between.
            const auto read = MidiMappingFile::parseText (utf8, values);

            if (read)
                ASSERT_TRUE (isUsable (values)) << "case " << i << ": " << describe (values) << "\n" << text;
            else
                ASSERT_TRUE (values == start) << "case " << i << " changed values without reading\n" << text;

            (read ? readCount : refusedCount)++;

            // The same text always reads the same way.
            auto again = start;
            ASSERT_EQ (MidiMappingFile::parseText (utf8, again), read) << "case " << i;
            ASSERT_TRUE (again == values) << "case " << i;
        }
    }

    // The mutations reach both sides of the reader.
    EXPECT_GT (readCount, 1000);
    EXPECT_GT (refusedCount, 1000);
}

//==================================================================================================
TEST (MidiMappingFileWrite, ReplacesTheFileByRenameAndLeavesNoTemporaryFile)
{
    ScratchFolder scratch;
    const auto first = withChanges (MidiMappingValues::defaults(), { { kSpace, 21 } }, {});
    const auto second = withChanges (MidiMappingValues::defaults(), { { kSpace, 22 } }, { { 3, 90 } });

    ASSERT_TRUE (MidiMappingFile::write (scratch.file(), first));
    // Loaded before the second write, as this text can afterwards be found only under the linked
    // name.
    const auto firstText = scratch.file().loadFileAsString();

    // A second name for the old file: a write in place would change what it shows, a new file
    // renamed over the name leaves it as it was.
    const auto oldLink = scratch.folder.getChildFile ("old-link");
    // Both names are in the scratch folder and so on one file system, which a hard link requires.
    ASSERT_EQ (::link (scratch.file().getFullPathName().toRawUTF8(), oldLink.getFullPathName().toRawUTF8()), 0);

    ASSERT_TRUE (MidiMappingFile::write (scratch.file(), second));

    EXPECT_EQ (oldLink.loadFileAsString(), firstText);
    EXPECT_EQ (scratch.file().loadFileAsString(), MidiMappingFile::createText (second));
    // Two entries, already in sorted order, mean that neither write left anything else behind.
    EXPECT_EQ (scratch.names(), juce::StringArray ({ "midi-mappings.xml", "old-link" }));
}

TEST (MidiMappingFileWrite, ReadersNeverSeeAFileHalfWrittenByConcurrentWriters)
{
    ScratchFolder scratch;
    const auto a = withChanges (MidiMappingValues::defaults(), allTargets ({ { kSpace, 21 } }),
                                { { 0, 99 }, { 1, 98 }, { 2, 97 }, { 3, 96 }, { 4, 95 } });
    const auto b = withChanges (MidiMappingValues::defaults(), allTargets ({ { 7, 188 }, { 11, 30 } }), { { 15, 1 } });
    // Written before the threads start, so the reader finds a file from its first pass; a missing
    // one would be counted as torn.
    ASSERT_TRUE (MidiMappingFile::write (scratch.file(), a));

    constexpr int writesPerWriter = 150;
    std::atomic<int> writersDone { 0 };
    std::atomic<int> failedWrites { 0 };

    const auto writer = [&] (const MidiMappingValues& values)
    {
        for (int i = 0; i < writesPerWriter; ++i)
            if (! MidiMappingFile::write (scratch.file(), values))
                ++failedWrites;
        // Counted only after a writer's last write, so the reader goes on for as long as either of
        // them may still replace the file.
        ++writersDone;
    };

    // std::thread copies the values it is given, while the lambda reaches scratch and the counters
    // by reference; both threads must be joined before those go out of scope.
    std::thread first (writer, a);
    std::thread second (writer, b);

    // Onto a start whose pads all differ from the file's defaults, a whole file of a gives a's
    // five pads and a whole file of b gives b's one pad.
    const auto fromA = withChanges (markedStart(), allTargets ({ { kSpace, 21 } }),
                                    { { 0, 99 }, { 1, 98 }, { 2, 97 }, { 3, 96 }, { 4, 95 } });
    const auto fromB = withChanges (markedStart(), allTargets ({ { 7, 188 }, { 11, 30 } }), { { 15, 1 } });
    int reads = 0;
    int torn = 0;

    // The second condition forces one read even if both writers finish before this loop begins.
    while (writersDone.load() < 2 || reads == 0)
    {
        auto values = markedStart();
        // A failed read counts as torn too. Both a and b list every target, so a mixture of the
        // two files matches neither expected result.
        const bool whole = MidiMappingFile::read (scratch.file(), values) && (values == fromA || values == fromB);

        if (! whole)
            ++torn;

        ++reads;
    }

    first.join();
    second.join();

    EXPECT_EQ (torn, 0) << "of " << reads << " reads";
    EXPECT_EQ (failedWrites.load(), 0);
    EXPECT_EQ (scratch.names(), juce::StringArray ({ "midi-mappings.xml" })) << "no temporary file is left";
}

TEST (MidiMappingFileWrite, AFolderOfThatNameIsLeftAloneAndAMissingFolderIsCreated)
{
    ScratchFolder scratch;
    // Creating a file below the mapping file's path makes that path a folder, which write must
    // then refuse to replace.
    ASSERT_TRUE (scratch.file().getChildFile ("inside.xml").create().wasOk());

    EXPECT_FALSE (MidiMappingFile::write (scratch.file(), MidiMappingValues::defaults()));
    EXPECT_TRUE (scratch.file().getChildFile ("inside.xml").existsAsFile());
    EXPECT_EQ (scratch.names(), juce::StringArray ({ "midi-mappings.xml" }));

    // Neither a nor b exists yet, so write has to create two levels before it can place the file.
    const auto nested = scratch.folder.getChildFile ("a/b").getChildFile (MidiMappingFile::kFileName);
    EXPECT_TRUE (MidiMappingFile::write (nested, MidiMappingValues::defaults()));
    EXPECT_EQ (nested.loadFileAsString(), MidiMappingFile::createText (MidiMappingValues::defaults()));
}

//==================================================================================================
namespace
{
/** Tests of the processor on the shared file in the test process's private presets folder. */
class ProcessorMappingFile : public testing::Test
{
protected:
    // Cleans up beforehand as well, since a run that was cut off may have left a file. Recursive
    // deletion is needed because one test puts a folder at this path.
    void SetUp() override { file.deleteRecursively(); }
    void TearDown() override { file.deleteRecursively(); }

    // Plays one block of 256 silent samples with the given raw MIDI messages, all at sample 0 and
    // handled in the order listed. The tests prepare the processor for that block size first.
    static void runBlock (QuillmoorProcessor& processor, std::initializer_list<std::vector<juce::uint8>> events)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        for (const auto& bytes : events)
            midi.addEvent (bytes.data(), (int) bytes.size(), 0);
        processor.processBlock (buffer, midi);
    }

    // The path processors read from at construction, which is why a test has to write it before it
    // creates the processor meant to see it.
    const juce::File file = MidiMappingFile::getDefaultFile();
};
} // namespace

TEST_F (ProcessorMappingFile, ReadsTheSharedFileOnceAtConstruction)
{
    const auto stored =
        withChanges (MidiMappingValues::defaults(), { { kSpace, 21 }, { 9, 188 } }, { { 5, 36 }, { 0, kNone } });
    ASSERT_TRUE (MidiMappingFile::write (file, stored));

    // Stays alive until the end of the test, so that the later write happens while an instance is
    // running.
    QuillmoorProcessor first;
    EXPECT_TRUE (first.midiMapping.snapshot() == stored) << describe (first.midiMapping.snapshot());

    // Another instance's later write reaches only instances constructed after it.
    const auto changed = withChanges (stored, { { kSpace, 22 } }, {});
    ASSERT_TRUE (MidiMappingFile::write (file, changed));
    EXPECT_TRUE (first.midiMapping.snapshot() == stored);

    QuillmoorProcessor second;
    EXPECT_TRUE (second.midiMapping.snapshot() == changed);
}

TEST_F (ProcessorMappingFile, ALearnInOneInstanceReachesTheNextOneThroughTheFile)
{
    {
        // The inner scope destroys this processor before the file is examined, so a write made
        // while closing would be seen too.
        QuillmoorProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        // Arms the learn: the next controller that is accepted becomes the mapping of this target.
        processor.midiMapping.learnTarget.store (kSpace);

        // 0xb0 is a controller message on the first MIDI channel. Controllers 64 and 121 are both
        // refused, and the learn has to stay armed for the one sent later.
        runBlock (processor, { { 0xb0, 64, 127 } });
        runBlock (processor, { { 0xb0, 121, 0 } });
        // Called directly to take the message thread's part; processBlock only hands the write
        // over.
        processor.handleAsyncUpdate();
        EXPECT_FALSE (file.exists()) << "refused controllers write nothing";

        // Sent on the fourth channel, yet the mapping is expected as plain 21: the channel plays
        // no part in what is stored.
        runBlock (processor, { { 0xb3, 21, 50 } });
        processor.handleAsyncUpdate();
    }

    // Parsed with the framework's own reader, so an error shared by this product's writer and
    // reader would still show.
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    // Works because the targets come first and in index order, which makes a target's index its
    // place among the children.
    const auto* space = xml->getChildElement (kSpace);
    ASSERT_NE (space, nullptr);
    EXPECT_EQ (space->getTagName(), "TARGET");
    EXPECT_EQ (space->getStringAttribute ("index"), "2");
    EXPECT_EQ (space->getStringAttribute ("name"), "SPACE");
    EXPECT_EQ (space->getStringAttribute ("mapping"), "21");
    EXPECT_EQ (xml->getNumChildElements(), 12) << "all pads on their defaults";

    QuillmoorProcessor next;
    EXPECT_EQ (next.midiMapping.targetMappings[kSpace].load(), 21);
}

TEST_F (ProcessorMappingFile, ALearnJustBeforeTheInstanceClosesIsNotLost)
{
    {
        // handleAsyncUpdate is never called here, so the learned mapping must reach the file by
        // the time the scope destroys the processor; the next one reads only at construction.
        QuillmoorProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        processor.midiMapping.learnTarget.store (kSpace);
        runBlock (processor, { { 0xb0, 22, 50 } });
        // Closed before the message thread took the handed-over write.
    }

    QuillmoorProcessor next;
    EXPECT_EQ (next.midiMapping.targetMappings[kSpace].load(), 22);
}

TEST_F (ProcessorMappingFile, UnusableFilesStayUntilTheUserChangesAMapping)
{
    struct Case
    {
        const char* name;
        // Puts the case's file or folder at the shared path, which has been cleared just before.
        std::function<void (const juce::File&)> make;
        bool writable; ///< false: a folder, which no write replaces
    };

    // Makes a function that copies the named fixture into place. It keeps only the pointer to the
    // name, which suffices because string literals last for the whole run.
    const auto copyOf = [] (const char* name)
    { return [name] (const juce::File& f) { fixture (name).copyFileTo (f); }; };

    // Most rows are files that the reader refuses, but the one with absurd values does read. It
    // shows that values corrected on reading are not written back unasked.
    const Case cases[] = {
        { "not XML", copyOf ("not-xml.xml"), true },
        { "foreign root", copyOf ("foreign-root.xml"), true },
        { "truncated", copyOf ("truncated.xml"), true },
        { "binary garbage", copyOf ("binary-garbage.xml"), true },
        { "empty", copyOf ("empty.xml"), true },
        { "absurd values", copyOf ("absurd-values.xml"), true },
        // The framework's reader never returns from it: the constructor would hang the host.
        { "an instruction inside the root", copyOf ("instruction-inside-root.xml"), true },
        { "a folder",
          [] (const juce::File& f)
          {
              f.createDirectory();
              f.getChildFile ("keep.txt").replaceWithText ("keep");
          },
          false },
    };

    for (const auto& c : cases)
    {
        file.deleteRecursively();
        c.make (file);
        // A folder has no text to compare, so its case relies on the file kept inside it instead.
        const auto before = c.writable ? file.loadFileAsString() : juce::String();

        {
            // Scoped so that closing the processor is covered as well: without a change it must
            // not write either.
            QuillmoorProcessor processor;
            processor.prepareToPlay (48000.0, 256);

            // Playing pads and unmapped controllers, bypassed and not, and every message-thread
            // handover: none of it is a change of the mappings.
            for (int block = 0; block < 20; ++block)
            {
                // A note on, a controller nothing is mapped to, and the note off. Twenty blocks
                // take the notes from 36 to 51 and then repeat the first four.
                runBlock (processor, { { 0x90, (juce::uint8) (36 + block % 16), 100 },
                                       { 0xb0, 21, 64 },
                                       { 0x80, (juce::uint8) (36 + block % 16), 0 } });
                processor.handleAsyncUpdate();

                // Switched off after block 10, so the last nine blocks run bypassed.
                if (block == 10)
                    processor.parameters.getParameter ("global.enabled")->setValueNotifyingHost (0.0f);
            }
        }

        if (c.writable)
        {
            ASSERT_TRUE (file.existsAsFile()) << c.name;
            EXPECT_EQ (file.loadFileAsString(), before) << c.name;
        }
        else
        {
            EXPECT_TRUE (file.getChildFile ("keep.txt").existsAsFile()) << c.name;
        }

        // The user's first learn replaces what could be replaced with the product's file.
        {
            QuillmoorProcessor processor;
            processor.prepareToPlay (48000.0, 256);
            processor.midiMapping.learnTarget.store (kSpace);
            runBlock (processor, { { 0xb0, 21, 64 } });
            processor.handleAsyncUpdate();
            // The learn must take effect in memory in every case, including the folder, where
            // storing it is bound to fail.
            EXPECT_EQ (processor.midiMapping.targetMappings[kSpace].load(), 21) << c.name;
        }

        if (c.writable)
        {
            auto values = MidiMappingValues::defaults();
            ASSERT_TRUE (MidiMappingFile::read (file, values)) << c.name;
            EXPECT_EQ (values.targetMappings[kSpace], 21) << c.name;
        }
        else
        {
            EXPECT_TRUE (file.getChildFile ("keep.txt").existsAsFile()) << c.name;
        }
    }
}

TEST_F (ProcessorMappingFile, EveryMessageThreadChangeWritesTheFile)
{
    struct Case
    {
        const char* name;
        std::function<void (QuillmoorProcessor&)> change;
        // Receives the values read back from the file, not the processor's, so it judges what was
        // stored.
        std::function<void (const MidiMappingValues&)> check;
    };

    // The first two rows differ only in pad 7. Pad 3's default is 39, and a reset gives it back
    // only if no other pad holds it; otherwise pad 3 is left without a note.
    const Case cases[] = {
        { "reset of pad 3 while pad 7 holds 39",
          [] (QuillmoorProcessor& p)
          {
              p.midiMapping.padNotes[3].store (80);
              p.midiMapping.padNotes[7].store (39);
              p.resetPadNote (3);
          },
          [] (const MidiMappingValues& v)
          {
              EXPECT_EQ (v.padNotes[3], kNone);
              EXPECT_EQ (v.padNotes[7], 39);
          } },
        { "reset of pad 3 back to its default",
          [] (QuillmoorProcessor& p)
          {
              p.midiMapping.padNotes[3].store (80);
              p.resetPadNote (3);
          },
          [] (const MidiMappingValues& v) { EXPECT_EQ (v.padNotes[3], 39); } },
        { "the editor removes a mapping",
          [] (QuillmoorProcessor& p)
          {
              // Changes the mapping directly, as the editor would, and so has to mark it dirty
              // itself; resetPadNote is expected to do that on its own.
              p.midiMapping.targetMappings[4].store (kNone);
              p.markMappingsDirty();
          },
          [] (const MidiMappingValues& v) { EXPECT_EQ (v.targetMappings[4], kNone); } },
    };

    for (const auto& c : cases)
    {
        // Written anew for each row, so no row sees the last one's result. Target 4 starts at 50
        // to give the removal something to remove.
        ASSERT_TRUE (MidiMappingFile::write (file, withChanges (MidiMappingValues::defaults(), { { 4, 50 } }, {})));

        QuillmoorProcessor processor;
        c.change (processor);
        // Checked before the update runs: the change only sets the flag, and handleAsyncUpdate
        // writes the file and clears it.
        EXPECT_TRUE (processor.midiMapping.mappingsDirty.load()) << c.name;

        processor.handleAsyncUpdate();
        EXPECT_FALSE (processor.midiMapping.mappingsDirty.load()) << c.name;

        auto values = MidiMappingValues::defaults();
        ASSERT_TRUE (MidiMappingFile::read (file, values)) << c.name;
        c.check (values);
        // The whole state has to match, so a write that stored only the changed entry would fail
        // here.
        EXPECT_TRUE (values == processor.midiMapping.snapshot()) << c.name;
    }
}
