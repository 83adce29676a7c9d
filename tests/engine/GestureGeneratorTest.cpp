/*
 * Runs a GestureBank's generate and reset operations against real parameter state and compares the
 * results with a separately written table of permitted values. The fixture builds the bank on the
 * processor's state; tests then read and write its slots directly as plain Values arrays. Random
 * draws are judged over hundreds or thousands of repeats: each value must obey its rule, and the
 * totals must show the expected spread or share. The lock, reset and target tests start from known
 * slot contents, so a kept value can be told from a changed one. The reset and target tests also
 * check that the slot, the state tree and the parameters agree after an operation.
 */
#include "engine/GestureBank.h"
#include "engine/Parameters.h"

#include "support/ParameterStateHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{


// Converts the signed indices used throughout to the unsigned type that std::array expects.
// Nothing is checked, so a negative index would become a huge one.
size_t at (int index)
{
    return static_cast<size_t> (index);
}

using Values = std::array<float, kNumGestureValues>;

/** The on switches the minimum-module step counts: every module but stutter (lock bits 1 to 11). */
int countedModulesOn (const Values& values)
{
    // Starts at group 1 because group 0, the stutter, does not count towards the minimum. A
    // group's first value is its on switch, and anything above 0.5 counts as on.
    auto count = 0;
    for (int group = 1; group < kNumModuleGroups; ++group)
        count += values[at (moduleGroups[at (group)].firstIndex)] > 0.5f ? 1 : 0;
    return count;
}

// Tests a half-open span: a group with firstIndex 5 and numValues 3 owns 5, 6 and 7, but not 8.
bool inGroup (int group, int index)
{
    const auto& g = moduleGroups[at (group)];
    return index >= g.firstIndex && index < g.firstIndex + g.numValues;
}

/** What a generated value may be: one of a list, or a draw in [low, high); `orZero` allows an
    exact 0 besides the range. */
struct Rule
{
    // A non-empty list takes precedence: the draw test then ignores low, high and orZero. An empty
    // list is what marks the rule as a range.
    std::vector<float> choices;
    float low = 0.0f;
    float high = 0.0f;
    bool orZero = false;
};

Rule list (std::vector<float> choices)
{
    return {std::move (choices)};
}

Rule range (float low, float high, bool orZero = false)
{
    return {{}, low, high, orZero};
}

/** The generator's draw table, by value index and intensity (0 subtle, 1 creative, 2 extreme). */
Rule ruleFor (int index, int intensity)
{
    // Expects an intensity already brought into 0 to 2, which is why callers pass actsAs and not
    // the requested number. Anything other than 0 or 2 is treated as creative in the three-way
    // cases.
    const auto extreme = intensity == 2;
    const Rule onOff = list ({0, 1});

    switch (index)
    {
        case gv::stutterDivision:
            return intensity == 0 ? list ({2, 3, 4})
                                  : (intensity == 1 ? list ({1, 2, 3, 4, 5}) : list ({2, 3, 4, 5, 6}));
        case gv::stutterDivisionType:
            return list ({0, 1, 2});
        case gv::stutterSmoothing:
            return range (4, 20);
        case gv::gateDivision:
            return list ({3, 4, 5});
        case gv::gateDepth:
            return intensity == 0 ? range (40, 80) : range (60, 100);
        case gv::gateAttack:
            return range (0.5f, 5);
        case gv::gateRelease:
            return range (10, 80);
        // Gives the outer bounds alone. That patterns are whole numbers with at least two bits set
        // is checked separately in GatePatternsHaveAtLeastTwoSteps.
        case gv::gatePattern:
            return range (0, 256);
        case gv::pitchSemitones:
            return list ({-24, -12, -7, -5, 5, 7, 12, 24});
        case gv::pitchGlide:
            return range (20, 200);
        case gv::filterType:
            return list ({0, 1, 2});
        // The top lies 5.3 octaves above 200: 2^5.3 is about 39.4, so the range ends near 7879.
        case gv::filterCutoff:
            return range (200, 200.0f * std::exp2 (5.3f));
        case gv::filterResonance:
            return extreme ? range (40, 65) : range (20, 60);
        case gv::filterMod:
            return range (-3, 3);
        case gv::crushBits:
            return extreme ? range (5, 9) : range (5, 12);
        case gv::crushRate:
            return range (1, 12);
        case gv::crushMix:
            return range (60, 85);
        case gv::tapeCurve:
            return range (20, 80);
        case gv::delayDivision:
            return list ({2, 3, 4});
        case gv::delayFeedback:
            return range (20, 60);
        case gv::delayFilterFreq:
            return range (1000, 8000);
        case gv::delayMix:
            return range (20, 50);
        case gv::reverbSize:
            return range (30, 80);
        case gv::reverbDamp:
            return range (30, 70);
        case gv::reverbMix:
            return range (15, 40);
        case gv::divideFactor:
            return list ({0, 1, 2});
        case gv::divideBars:
            return list ({0, 1});
        case gv::divideSmoothing:
            return range (8, 30);
        case gv::flangerRate:
            return range (0.08f, 1.5f);
        case gv::flangerDepth:
            return range (2, 10);
        case gv::flangerFeedback:
            return extreme ? range (40, 60) : range (15, 50);
        case gv::flangerMix:
            return range (35, 65);
        case gv::driveAmount:
            return extreme ? range (30, 70) : range (15, 50);
        case gv::driveTone:
            return range (35, 75);
        case gv::driveMix:
            return range (70, 100);
        case gv::ringmodFreq:
            return range (40, 1280);
        case gv::ringmodMix:
            return extreme ? range (30, 80) : range (30, 55);
        case gv::motionTarget:
            return list ({0, 1, 2, 3, 4, 5, 6});
        case gv::motionShape:
            return list ({0, 1, 2, 3, 4, 5});
        case gv::motionDirection:
            return list ({0, 1, 2});
        case gv::motionAmount:
            return intensity == 0 ? range (20, 50) : (intensity == 1 ? range (30, 80) : range (50, 100));
        case gv::macroRepeat:
            return list ({0, 25, 50, 75, 100});
        case gv::macroMovement:
            return intensity == 0 ? range (30, 60) : (intensity == 1 ? range (35, 75) : range (50, 90));
        case gv::macroSpace:
            return range (25, 70);
        // Subtle must give exactly 0. The other intensities give either 0 or a draw from 15 up to
        // 50, and since 0 lies outside that range it needs orZero to be accepted.
        case gv::macroDestroy:
            return intensity == 0 ? list ({0}) : range (15, 50, true);
        default:
            // A value without a case of its own lands here too, so a new gesture value that is not
            // a switch needs its own case, or it will be held to 0 or 1.
            return onOff; // the switches
    }
}

class GestureGeneratorTest : public testing::Test
{
protected:
    void SetUp() override { bank = std::make_unique<GestureBank> (state); }

    Values read (int slot) const
    {
        Values values {};
        for (int i = 0; i < kNumGestureValues; ++i)
            values[at (i)] = bank->slots[at (slot)][at (i)].load();
        return values;
    }

    // Stores into the slot's values and nothing else. The state tree and the parameters do not
    // learn of it here, so a test that later finds these values there knows that the bank
    // operation passed them on.
    void write (int slot, const Values& values)
    {
        for (int i = 0; i < kNumGestureValues; ++i)
            bank->slots[at (slot)][at (i)].store (values[at (i)]);
    }

    /** A gesture unlike any default or reset: every switch on, every other value moved off its
        default (within range). */
    Values marked() const
    {
        Values values {};
        for (int i = 0; i < kNumGestureValues; ++i)
        {
            auto* parameter = state.getParameter (gestureParamTable[at (i)].id);
            const auto& r = parameter->getNormalisableRange();
            // A parameter that moves in steps of 1 over a span of at most 1 is taken as a switch
            // and set to 1. Others go 37 percent into their range without snapping: a range of 0
            // to 6 gives 2.22, which a stepped parameter could not hold itself.
            values[at (i)] = r.interval == 1.0f && r.end - r.start <= 1.0f ? 1.0f : r.start + 0.37f * (r.end - r.start);
        }
        return values;
    }

    // Bit n of the mask locks moduleGroups[n], so 6 locks groups 1 and 2. The property stays on
    // the state until the next call, and nullptr keeps the change out of any undo history.
    void lockGroups (int mask) { state.state.setProperty ("generateLocks", mask, nullptr); }

    void expectTreeHoldsSlot (int slot)
    {
        const auto gesture = state.state.getChildWithName ("GESTURES").getChild (slot);
        for (int i = 0; i < kNumGestureValues; ++i)
        {
            // The tree names its properties after the parameter ids with each dot turned into an
            // underscore. The comparison below is exact, because a float survives being stored as
            // a double and cast back.
            const auto id = juce::String (gestureParamTable[at (i)].id).replaceCharacter ('.', '_');
            EXPECT_EQ (static_cast<float> (gesture.getProperty (id)), bank->slots[at (slot)][at (i)].load())
                << "slot " << slot << " " << id;
        }
    }

    void expectParametersHoldSlot (int slot)
    {
        for (int i = 0; i < kNumGestureValues; ++i)
        {
            auto* parameter = state.getParameter (gestureParamTable[at (i)].id);
            const auto& r = parameter->getNormalisableRange();
            // A parameter snaps to its interval while the slot may hold an unsnapped value, so
            // they can differ by half a step: 2.22 in the slot becomes 2 in a parameter with
            // interval 1. The second term allows for rounding when a value is converted to and
            // from the normalised 0 to 1 form.
            const auto tolerance = 0.5f * r.interval + 1.0e-4f * (r.end - r.start);
            EXPECT_NEAR (state.getRawParameterValue (gestureParamTable[at (i)].id)->load(),
                         bank->slots[at (slot)][at (i)].load(), tolerance)
                << gestureParamTable[at (i)].id;
        }
    }

    // Declaration order matters: state refers into processor, and bank is built on state. Members
    // are destroyed in reverse, so the bank goes before the state it was given.
    ParameterStateHost processor;
    juce::AudioProcessorValueTreeState& state = processor.parameters;
    std::unique_ptr<GestureBank> bank;
};

//==================================================================================================
struct IntensityCase
{
    int requested;
    int actsAs;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to describe the
// parameter in failure messages, instead of dumping raw bytes.
void PrintTo (const IntensityCase& c, std::ostream* out)
{
    *out << "intensity " << c.requested << " (acts as " << c.actsAs << ")";
}

class GestureGeneratorDraws : public GestureGeneratorTest, public testing::WithParamInterface<IntensityCase>
{
};

TEST_P (GestureGeneratorDraws, EveryValueComesFromItsListOrRangeAndCoversIt)
{
    constexpr int kGenerations = 1500;
    const auto intensity = GetParam().actsAs;

    std::array<std::set<float>, kNumGestureValues> seen;
    std::array<float, kNumGestureValues> lowest {}, highest {};
    // Both start beyond any value in the table, so the first range draw replaces them. If a range
    // value were never drawn, the coverage checks at the end would fail.
    lowest.fill (1.0e9f);
    highest.fill (-1.0e9f);
    std::array<int, kNumGestureValues> zeros {};

    for (int n = 0; n < kGenerations; ++n)
    {
        const auto slot = n % kNumSlots;
        // The bank receives the raw request while the rule comes from actsAs. A request of 7
        // therefore passes only if the bank treats it as 2, and -3 only if it treats it as 0.
        bank->generateGesture (slot, GetParam().requested);
        const auto values = read (slot);

        for (int i = 0; i < kNumGestureValues; ++i)
        {
            const auto v = values[at (i)];
            const auto rule = ruleFor (i, intensity);
            const auto* parameter = state.getParameter (gestureParamTable[at (i)].id);
            const auto& r = parameter->getNormalisableRange();
            ASSERT_TRUE (v >= r.start && v <= r.end) << gestureParamTable[at (i)].id << " = " << v;

            if (! rule.choices.empty())
            {
                ASSERT_TRUE (std::find (rule.choices.begin(), rule.choices.end(), v) != rule.choices.end())
                    << gestureParamTable[at (i)].id << " = " << v;
                seen[at (i)].insert (v);
            }
            else if (rule.orZero && v == 0.0f)
            {
                // Zeros are counted apart and kept out of lowest. Otherwise a single 0 would
                // satisfy the check that the bottom of the range is reached.
                ++zeros[at (i)];
            }
            else
            {
                // Allows a ten-thousandth of the width at each end for float rounding, so a draw
                // that rounds up to the excluded upper bound still passes. For 20 to 60 that is
                // 0.004.
                const auto slack = 1.0e-4f * (rule.high - rule.low);
                ASSERT_TRUE (v >= rule.low - slack && v < rule.high + slack)
                    << gestureParamTable[at (i)].id << " = " << v;
                lowest[at (i)] = juce::jmin (lowest[at (i)], v);
                highest[at (i)] = juce::jmax (highest[at (i)], v);
            }
        }
    }

    // Every listed choice turns up, and every range is drawn across, not from a corner of it.
    for (int i = 0; i < kNumGestureValues; ++i)
    {
        const auto rule = ruleFor (i, intensity);

        if (! rule.choices.empty())
        {
            // Everything in seen was already found in the list, so equal sizes mean equal sets.
            // The list goes through a set first so that a repeated choice would count once.
            EXPECT_EQ (seen[at (i)].size(), std::set<float> (rule.choices.begin(), rule.choices.end()).size())
                << gestureParamTable[at (i)].id;
            continue;
        }

        // For 20 to 60 the tenth is 4, so some draw must fall below 24 and some other above 56.
        const auto tenth = 0.1f * (rule.high - rule.low);
        EXPECT_LT (lowest[at (i)], rule.low + tenth) << gestureParamTable[at (i)].id;
        EXPECT_GT (highest[at (i)], rule.high - tenth) << gestureParamTable[at (i)].id;

        if (rule.orZero)
        {
            EXPECT_GT (zeros[at (i)], 0) << gestureParamTable[at (i)].id;
        }
    }
}

TEST_P (GestureGeneratorDraws, ProbabilitiesMatchTheirShares)
{
    constexpr int kGenerations = 3000;
    constexpr double kTolerance = 0.05; // more than four standard deviations at these counts
    const auto intensity = GetParam().actsAs;
    const auto extreme = intensity == 2;

    struct Share
    {
        const char* what;
        std::function<bool (const Values&)> test;
        double expected;
    };
    // Exact comparisons work because these values are whole numbers that a float holds exactly.
    // The last share counts patterns: 0 and the eight with a single bit are too sparse and become
    // 85, and 85 can also be drawn directly, giving 10 of 256.
    const Share shares[] {
        {"stutter on", [] (const Values& v) { return v[gv::stutterOn] == 1.0f; }, 0.9},
        {"straight division", [] (const Values& v) { return v[gv::stutterDivisionType] == 0.0f; }, 0.7},
        {"triplet division", [] (const Values& v) { return v[gv::stutterDivisionType] == 2.0f; }, 0.15},
        {"stutter reverse", [] (const Values& v) { return v[gv::stutterReverse] == 1.0f; }, extreme ? 0.35 : 0.2},
        {"pitch two octaves", [] (const Values& v) { return std::abs (v[gv::pitchSemitones]) == 24.0f; },
         intensity == 0 ? 0.05 : (intensity == 1 ? 0.15 : 0.4)},
        {"ping-pong", [] (const Values& v) { return v[gv::delayPingpong] == 1.0f; }, 0.6},
        {"flanger stereo", [] (const Values& v) { return v[gv::flangerStereo] == 1.0f; }, 0.7},
        {"motion off", [] (const Values& v) { return v[gv::motionTarget] == 0.0f; }, 0.3},
        {"repeat 50", [] (const Values& v) { return v[gv::macroRepeat] == 50.0f; }, 0.5},
        {"destroy", [] (const Values& v) { return v[gv::macroDestroy] > 0.0f; },
         intensity == 0 ? 0.0 : (intensity == 1 ? 0.25 : 0.5)},
        {"gate pattern fallback", [] (const Values& v) { return v[gv::gatePattern] == 85.0f; }, 10.0 / 256.0},
    };

    // Runs parallel to shares: hits[s] counts the gestures that satisfied shares[s].
    std::vector<int> hits (std::size (shares), 0);

    for (int n = 0; n < kGenerations; ++n)
    {
        bank->generateGesture (0, GetParam().requested);
        const auto values = read (0);
        for (size_t s = 0; s < std::size (shares); ++s)
            hits[s] += shares[s].test (values) ? 1 : 0;
    }

    for (size_t s = 0; s < std::size (shares); ++s)
        EXPECT_NEAR (hits[s] / static_cast<double> (kGenerations), shares[s].expected, kTolerance) << shares[s].what;
}

TEST_P (GestureGeneratorDraws, EnoughModulesAreSwitchedOn)
{
    constexpr int kGenerations = 1000;
    // Indexed by the acting intensity: subtle needs one counted module, creative two and extreme
    // three.
    const std::array<int, 3> required {1, 2, 3};
    std::map<int, int> counts;

    for (int n = 0; n < kGenerations; ++n)
    {
        bank->generateGesture (n % kNumSlots, GetParam().requested);
        const auto count = countedModulesOn (read (n % kNumSlots));
        ASSERT_GE (count, required[at (GetParam().actsAs)]);
        ++counts[count];
    }

    // The minimum is a floor, not a fixed number.
    EXPECT_GE (counts.size(), 2u);
}

TEST_P (GestureGeneratorDraws, GatePatternsHaveAtLeastTwoSteps)
{
    constexpr int kGenerations = 1500;
    std::set<int> patterns;

    for (int n = 0; n < kGenerations; ++n)
    {
        bank->generateGesture (0, GetParam().requested);
        const auto pattern = bank->slots[0][gv::gatePattern].load();
        // Must hold before the bits are counted, because the cast to an integer would silently
        // drop a fraction.
        ASSERT_EQ (pattern, std::floor (pattern));
        ASSERT_GE (juce::countNumberOfBits (static_cast<juce::uint32> (pattern)), 2) << pattern;
        patterns.insert (static_cast<int> (pattern));
    }

    // Of the 256 eight-bit patterns, 9 have fewer than two bits, which leaves 247 possible. Over
    // 200 distinct ones shows that the draw is spread and does not keep returning to a few.
    EXPECT_GT (patterns.size(), 200u);
}

INSTANTIATE_TEST_SUITE_P (Intensities, GestureGeneratorDraws,
                          testing::Values (IntensityCase {0, 0}, IntensityCase {1, 1}, IntensityCase {2, 2},
                                           IntensityCase {-3, 0}, IntensityCase {7, 2}),
                          [] (const testing::TestParamInfo<IntensityCase>& param) {
                              // The index keeps the names unique, as GoogleTest requires: requests
                              // 0 and -3 both act as 0 and become case0ActsAs0 and case3ActsAs0.
                              return "case" + std::to_string (param.index) + "ActsAs" +
                                     std::to_string (param.param.actsAs);
                          });

//==================================================================================================
using GestureGeneratorLocks = GestureGeneratorTest;

TEST_F (GestureGeneratorLocks, LockedModulesKeepEveryValue)
{
    // The fixed seed gives the same sequence of masks on each run, so a mask reported in a failure
    // comes up again.
    juce::Random masks (20240611);

    for (int n = 0; n < 400; ++n)
    {
        const auto mask = masks.nextInt (1 << kNumModuleGroups);
        lockGroups (mask);
        const auto before = marked();
        write (5, before);

        // Cycles through the three intensities so that locks are tried against each one's draws
        // and minimum.
        bank->generateGesture (5, n % 3);
        const auto after = read (5);

        for (int group = 0; group < kNumModuleGroups; ++group)
        {
            if ((mask & (1 << group)) == 0)
                continue;

            for (int i = 0; i < kNumGestureValues; ++i)
            {
                if (inGroup (group, i))
                {
                    ASSERT_EQ (after[at (i)], before[at (i)]) << "mask " << mask << " value " << i;
                }
            }
        }
    }
}

TEST_F (GestureGeneratorLocks, AllLockedChangesOnlyMotionAndMacros)
{
    // One bit for each group, all set.
    lockGroups ((1 << kNumModuleGroups) - 1);
    auto before = marked();

    // Every module off, so that the minimum step would have to switch some on.
    for (const auto& group : moduleGroups)
        before[at (group.firstIndex)] = 0.0f;

    for (int n = 0; n < 200; ++n)
    {
        write (9, before);
        bank->generateGesture (9, 2);
        const auto after = read (9);

        // Relies on the value order: module values come first, and motion and macros, which have
        // no lock bit, run from motionTarget to the end.
        for (int i = 0; i < gv::motionTarget; ++i)
            ASSERT_EQ (after[at (i)], before[at (i)]) << "value " << i;
    }

    // Resetting has to respect the same locks, so the slot is restored and the check repeated for
    // resetGesture.
    write (9, before);
    bank->resetGesture (9);
    const auto after = read (9);

    for (int i = 0; i < gv::motionTarget; ++i)
        EXPECT_EQ (after[at (i)], before[at (i)]) << "value " << i;

    const std::array<float, 8> resetMotionAndMacros {0, 0, 0, 50, 50, 50, 50, 0};
    for (int i = gv::motionTarget; i < kNumGestureValues; ++i)
        EXPECT_EQ (after[at (i)], resetMotionAndMacros[at (i - gv::motionTarget)]) << "value " << i;
}

// Extreme intensity asks for three counted modules when only two can be switched, so this also
// shows that generation ends when the minimum is out of reach.
TEST_F (GestureGeneratorLocks, MinimumModulesOnlySwitchesUnlockedModules)
{
    // Only gate (bit 1) and pitch (bit 2) of the counted modules are free; the others are locked off.
    lockGroups (((1 << kNumModuleGroups) - 1) & ~((1 << 1) | (1 << 2)));
    auto before = marked();
    for (const auto& group : moduleGroups)
        before[at (group.firstIndex)] = 0.0f;

    auto bothOn = 0;

    for (int n = 0; n < 300; ++n)
    {
        write (0, before);
        bank->generateGesture (0, 2);
        const auto after = read (0);

        for (int group = 3; group < kNumModuleGroups; ++group)
            ASSERT_EQ (after[at (moduleGroups[at (group)].firstIndex)], 0.0f) << "group " << group;

        bothOn += after[gv::gateOn] == 1.0f && after[gv::pitchOn] == 1.0f ? 1 : 0;
    }

    // Three modules cannot be had, so the step keeps trying and nearly always gets both.
    EXPECT_GT (bothOn, 250);
}

//==================================================================================================
using GestureGeneratorReset = GestureGeneratorTest;

TEST_F (GestureGeneratorReset, ResetKeepsTheLockedModuleAndStartsEveryOtherOneOff)
{
    for (int locked = 0; locked < kNumModuleGroups; ++locked)
    {
        SCOPED_TRACE ("locked group " + std::to_string (locked));
        lockGroups (1 << locked);
        bank->selectBank (locked % kNumBanks);
        bank->selectGesture (locked);
        // Slots are numbered bank by bank. With 16 pads to a bank, locked group 5 selects bank 1,
        // pad 5, which is slot 21.
        const auto slot = (locked % kNumBanks) * kNumPads + locked;
        const auto before = marked();
        write (slot, before);

        bank->resetSelectedGesture();
        const auto after = read (slot);

        for (int group = 0; group < kNumModuleGroups; ++group)
        {
            const auto& g = moduleGroups[at (group)];

            for (int i = g.firstIndex; i < g.firstIndex + g.numValues; ++i)
            {
                // The switch is expected to be 0 whatever default the table gives it; the
                // remaining values of an unlocked module return to their table defaults.
                const auto expected = group == locked
                                          ? before[at (i)]
                                          : (i == g.firstIndex ? 0.0f : gestureParamTable[at (i)].defaultValue);
                EXPECT_EQ (after[at (i)], expected) << gestureParamTable[at (i)].id;
            }
        }

        const std::array<float, 8> resetMotionAndMacros {0, 0, 0, 50, 50, 50, 50, 0};
        for (int i = gv::motionTarget; i < kNumGestureValues; ++i)
            EXPECT_EQ (after[at (i)], resetMotionAndMacros[at (i - gv::motionTarget)]) << gestureParamTable[at (i)].id;

        // The locked module's marked values were put in the slot alone, so finding them in the
        // tree and the parameters as well proves that the reset published the whole gesture, not
        // just what it changed.
        expectTreeHoldsSlot (slot);
        expectParametersHoldSlot (slot);
    }
}

//==================================================================================================
using GestureGeneratorTargets = GestureGeneratorTest;

TEST_F (GestureGeneratorTargets, OperationsChangeWriteAndLoadTheirSlotsOnly)
{
    struct Case
    {
        const char* name;
        std::function<void (GestureBank&)> action;
        // The expected targets are written out as slot numbers. Bank 1, pad 6 is 1 * 16 + 6 = 22;
        // bank -2 is clamped to 0 and starts at slot 0, and bank 9 is clamped to 3 and starts at
        // 48.
        int firstSlot;
        int numSlots;
        bool loadsParameters;
    };
    // Active bank 1, selected pad 6 in every case.
    const Case cases[] {
        {"generate selected", [] (GestureBank& b) { b.generateSelectedGesture (1); }, 22, 1, true},
        {"generate active bank", [] (GestureBank& b) { b.generateActiveBank (2); }, 16, 16, true},
        {"generate other bank", [] (GestureBank& b) { b.generateBank (3, 0); }, 48, 16, false},
        {"generate bank clamped", [] (GestureBank& b) { b.generateBank (-2, 0); }, 0, 16, false},
        {"generate this bank", [] (GestureBank& b) { b.generateBank (1, 0); }, 16, 16, true},
        {"reset selected", [] (GestureBank& b) { b.resetSelectedGesture(); }, 22, 1, true},
        {"reset active bank", [] (GestureBank& b) { b.resetActiveBank(); }, 16, 16, true},
        {"reset other bank", [] (GestureBank& b) { b.resetBank (9); }, 48, 16, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The saved gestures must go before the new bank is built on the same state, so that
        // results of the previous case cannot carry over through the tree.
        state.state.removeChild (state.state.getChildWithName ("GESTURES"), nullptr);
        bank = std::make_unique<GestureBank> (state);
        bank->selectBank (1);
        bank->selectGesture (6);

        // Every slot starts as a marked gesture, which neither a generation nor a reset leaves
        // whole (every switch on and a stutter division of 2.22, which no draw gives).
        const auto before = marked();
        for (int slot = 0; slot < kNumSlots; ++slot)
            write (slot, before);

        // Attached after the bank and pad are selected, so notifications from the selection are
        // not counted, and removed before this local object goes out of scope.
        HostNotifications host;
        processor.addListener (&host);
        c.action (*bank);
        processor.removeListener (&host);

        for (int slot = 0; slot < kNumSlots; ++slot)
        {
            const auto changed = slot >= c.firstSlot && slot < c.firstSlot + c.numSlots;
            // One differing value is enough to count as changed, while an untouched slot must
            // match in every value.
            EXPECT_EQ (read (slot) != before, changed) << "slot " << slot;

            if (changed)
                expectTreeHoldsSlot (slot);
        }

        // Loading a gesture must notify the host once per value, and an operation on another bank
        // must not notify it at all. Even when a whole bank changes, just the selected slot, 22,
        // reaches the parameters.
        EXPECT_EQ (host.count, c.loadsParameters ? kNumGestureValues : 0);
        if (c.loadsParameters)
            expectParametersHoldSlot (22);
    }
}
} // namespace
