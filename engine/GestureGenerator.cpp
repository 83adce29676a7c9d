// The gesture generator: random settings drawn from fixed per-value ranges and probabilities,
// scaled by an intensity, and the reset to a clean starting point. Both honour the lock mask.
// The figures inside generateGesture are its draw table: probabilities, and ranges in each
// parameter's own unit (percent, milliseconds, hertz, semitones, choice indices), written where
// they are drawn so that the code reads in the order of the draws.

#include "engine/GestureBank.h"

#include <cmath>
#include <initializer_list>

namespace
{
constexpr int kMinIntensity = 0;
constexpr int kMaxIntensity = 2;
constexpr int kNumIntensities = 3;

/** Probability scale by intensity. */
constexpr std::array<float, kNumIntensities> kIntensityFactors {0.6f, 1.0f, 1.4f};

/** No scaled probability goes above this, so every module can still come out off. */
constexpr float kMaxChance = 0.95f;

/** Counted modules wanted in a generated gesture, by intensity. */
constexpr std::array<int, kNumIntensities> kMinimumModules {1, 2, 3};
// Bounds the top-up loop: a try that lands on a locked or already running module is spent without
// adding one, and with enough locks the minimum can't be reached at all.
constexpr int kMaxMinimumModuleTries = 40;

/** The modules counted towards the minimum: every group but stutter (lock bits 1 to 11). */
constexpr int kFirstCountedGroup = 1;
constexpr int kNumCountedGroups = kNumModuleGroups - kFirstCountedGroup;

/** A gate pattern needs at least this many steps on. */
constexpr int kMinGateSteps = 2;
constexpr int kNumGatePatterns = 256;
// Binary 01010101: every other one of the eight steps is on, four in all, so the replacement
// itself meets kMinGateSteps.
constexpr float kFallbackGatePattern = 85.0f;

constexpr float kSwitchThreshold = 0.5f;

constexpr size_t at (int index) noexcept
{
    return static_cast<size_t> (index);
}

// Bit number group of the mask holds that group's lock. The shift is done on unsigned values, and
// group has to stay below the width of an int.
bool isLocked (int locks, int group) noexcept
{
    return (static_cast<unsigned> (locks) & (1u << static_cast<unsigned> (group))) != 0;
}

/** The draws of one generation: the process-wide random source and the intensity. */
struct Draws
{
    int intensity;
    float factor;
    // Left out of the braces where a Draws is made, so this default binds the shared source. Other
    // users of that source advance it too, so a gesture can't be reproduced from its slot and
    // intensity.
    juce::Random& random = juce::Random::getSystemRandom();

    // Uniform in 0 up to but not including 1, so u() < p is true with probability p.
    float u() { return random.nextFloat(); }

    // Scales k by the intensity before the draw: k = 0.4 gives 0.24, 0.4 and 0.56 for intensities
    // 0, 1 and 2. Switches tested with u() directly skip this scaling.
    bool chance (float k) { return u() < juce::jmin (kMaxChance, factor * k); }

    // Each list entry is equally likely, so repeating a value raises its weight: {0, 0, 1, 2}
    // gives 0 half of the time. The list must not be empty, as nextInt needs a positive bound.
    float oneOf (std::initializer_list<float> choices)
    {
        const auto pick = random.nextInt (static_cast<int> (choices.size()));
        return *(choices.begin() + pick);
    }

    float index (int count) { return static_cast<float> (random.nextInt (count)); }

    /** start + span * u: a uniform draw in start .. start + span. */
    float uniform (float start, float span) { return start + span * u(); }

    float onOff (bool on) const { return on ? 1.0f : 0.0f; }

    /** Picks the value listed for the current intensity. */
    template <typename T>
    T byIntensity (T atSubtle, T atCreative, T atExtreme) const
    {
        return intensity == 0 ? atSubtle : (intensity == 1 ? atCreative : atExtreme);
    }

    bool extreme() const { return intensity == kMaxIntensity; }
};
} // namespace

// Changes only the slot's atomics, one by one, so a reader on another thread can meet a mix of old
// and new values. Callers follow up with writeSlotToTree and, where the selected gesture is
// affected, loadGestureIntoParameters. Slot and intensity are clamped. A locked group keeps all
// its values, its on switch included.
void GestureBank::generateGesture (int slot, int intensity)
{
    auto& values = slots[at (juce::jlimit (0, kNumSlots - 1, slot))];
    const auto locks = getGenerateLocks();
    const auto level = juce::jlimit (kMinIntensity, kMaxIntensity, intensity);
    Draws d {level, kIntensityFactors[at (level)]};

    // Each value is stored right after its draw, in the order of the draws.
    const auto set = [&values] (int index, float value) { values[at (index)].store (value); };

    if (! isLocked (locks, 0))
    {
        // Not scaled by intensity: stutter comes out on in nine of ten gestures at each level.
        set (gv::stutterOn, d.onOff (d.u() < 0.9f));

        // The entries are choice indices that the engine maps to denominators 1, 2, 4 up to 64. At
        // level 0 index 3, an eighth, fills three of six entries; higher levels lean towards
        // shorter divisions.
        if (level == 0)
            set (gv::stutterDivision, d.oneOf ({2, 2, 3, 3, 3, 4}));
        else if (level == 1)
            set (gv::stutterDivision, d.oneOf ({2, 3, 3, 3, 4, 4, 4, 5, 1}));
        else
            set (gv::stutterDivision, d.oneOf ({3, 4, 4, 5, 5, 6, 2}));

        // Type 0 takes 70 percent, types 1 and 2 share the rest at 15 percent each.
        if (d.u() < 0.7f)
            set (gv::stutterDivisionType, 0.0f);
        else
            set (gv::stutterDivisionType, d.u() < 0.5f ? 1.0f : 2.0f);

        set (gv::stutterReverse, d.onOff (d.u() < (d.extreme() ? 0.35f : 0.2f)));
        set (gv::stutterSmoothing, 4.0f + 16.0f * d.u());
    }

    if (! isLocked (locks, 1))
    {
        set (gv::gateOn, d.onOff (d.chance (0.4f)));
        set (gv::gateDivision, d.oneOf ({3, 4, 4, 5}));
        // 40 to 80 at level 0, 60 to 100 above it.
        set (gv::gateDepth, 40.0f * d.u() + (level == 0 ? 40.0f : 60.0f));
        set (gv::gateAttack, 0.5f + 4.5f * d.u());
        set (gv::gateRelease, 10.0f + 70.0f * d.u());

        // Of the 256 patterns, nine have fewer than two bits set (zero and the eight single bits);
        // those become the fallback.
        const auto pattern = d.random.nextInt (kNumGatePatterns);
        set (gv::gatePattern, juce::countNumberOfBits (static_cast<juce::uint32> (pattern)) >= kMinGateSteps
                                  ? static_cast<float> (pattern)
                                  : kFallbackGatePattern);
    }

    if (! isLocked (locks, 2))
    {
        set (gv::pitchOn, d.onOff (d.chance (0.3f)));

        // Shifts of 24 semitones come up in 5, 15 or 40 percent of draws by intensity. Neither
        // list holds 0, so a pitch module that is on does shift.
        if (d.u() < d.byIntensity (0.05f, 0.15f, 0.4f))
            set (gv::pitchSemitones, d.oneOf ({-24, 24}));
        else
            set (gv::pitchSemitones, d.oneOf ({-12, -7, -5, 5, 7, 12}));

        set (gv::pitchGlide, 20.0f + 180.0f * d.u());
    }

    if (! isLocked (locks, 3))
    {
        set (gv::filterOn, d.onOff (d.chance (0.5f)));
        set (gv::filterType, d.index (3));
        // The random part is in the exponent, so each octave is equally likely: from 200 Hz up to
        // about 7900 Hz (200 * 2^5.3). A linear draw would crowd the upper octaves.
        set (gv::filterCutoff, 200.0f * std::exp2 (5.3f * d.u()));
        set (gv::filterResonance, d.extreme() ? 40.0f + 25.0f * d.u() : 20.0f + 40.0f * d.u());
        set (gv::filterMod, 6.0f * d.u() - 3.0f);
    }

    if (! isLocked (locks, 4))
    {
        set (gv::crushOn, d.onOff (d.chance (0.25f)));
        set (gv::crushBits, d.extreme() ? 5.0f + 4.0f * d.u() : 5.0f + 7.0f * d.u());
        set (gv::crushRate, 1.0f + 11.0f * d.u());
        set (gv::crushMix, 60.0f + 25.0f * d.u());
    }

    if (! isLocked (locks, 5))
    {
        // The base chance rises as well as the factor: 0.06, 0.1 and 0.35 for the three
        // intensities.
        set (gv::tapeOn, d.onOff (d.chance (d.extreme() ? 0.25f : 0.1f)));
        set (gv::tapeCurve, 20.0f + 60.0f * d.u());
    }

    if (! isLocked (locks, 6))
    {
        set (gv::delayOn, d.onOff (d.chance (0.35f)));
        set (gv::delayDivision, d.oneOf ({2, 3, 3, 4}));
        set (gv::delayFeedback, 20.0f + 40.0f * d.u());
        set (gv::delayFilterFreq, 1000.0f * std::exp2 (3.0f * d.u()));
        set (gv::delayMix, 20.0f + 30.0f * d.u());
        set (gv::delayPingpong, d.onOff (d.u() < 0.6f));
    }

    if (! isLocked (locks, 7))
    {
        set (gv::reverbOn, d.onOff (d.chance (0.25f)));
        set (gv::reverbSize, 30.0f + 50.0f * d.u());
        set (gv::reverbDamp, 30.0f + 40.0f * d.u());
        set (gv::reverbMix, 15.0f + 25.0f * d.u());
    }

    if (! isLocked (locks, 8))
    {
        set (gv::divideOn, d.onOff (d.chance (d.extreme() ? 0.2f : 0.1f)));
        set (gv::divideFactor, d.oneOf ({0, 0, 1, 2}));
        set (gv::divideBars, d.oneOf ({0, 0, 1}));
        set (gv::divideSmoothing, 8.0f + 22.0f * d.u());
    }

    if (! isLocked (locks, 9))
    {
        set (gv::flangerOn, d.onOff (d.chance (0.3f)));
        set (gv::flangerRate, 0.08f + 1.42f * d.u());
        set (gv::flangerDepth, 2.0f + 8.0f * d.u());
        set (gv::flangerFeedback, d.extreme() ? 40.0f + 20.0f * d.u() : 15.0f + 35.0f * d.u());
        set (gv::flangerMix, 35.0f + 30.0f * d.u());
        set (gv::flangerStereo, d.onOff (d.u() < 0.7f));
    }

    if (! isLocked (locks, 10))
    {
        set (gv::driveOn, d.onOff (d.chance (0.3f)));
        set (gv::driveAmount, d.extreme() ? 30.0f + 40.0f * d.u() : 15.0f + 35.0f * d.u());
        set (gv::driveTone, 35.0f + 40.0f * d.u());
        set (gv::driveMix, 70.0f + 30.0f * d.u());
    }

    if (! isLocked (locks, 11))
    {
        set (gv::ringmodOn, d.onOff (d.chance (d.extreme() ? 0.25f : 0.12f)));
        // Even over five octaves, 40 to 1280 Hz.
        set (gv::ringmodFreq, 40.0f * std::exp2 (5.0f * d.u()));
        set (gv::ringmodMix, d.extreme() ? 30.0f + 50.0f * d.u() : 30.0f + 25.0f * d.u());
    }

    // Motion and macros have no lock.
    set (gv::motionTarget, d.u() < 0.3f ? 0.0f : 1.0f + d.index (6));
    set (gv::motionShape, d.index (6));
    set (gv::motionDirection, d.index (3));
    // Start and span both depend on intensity: 20 to 50, 30 to 80, 50 to 100.
    set (gv::motionAmount, d.uniform (d.byIntensity (20.0f, 30.0f, 50.0f), d.byIntensity (30.0f, 50.0f, 50.0f)));

    // Half of the entries are 50, which leaves the repeat length alone. In the engine 25 doubles
    // it, 0 makes it four times as long, 75 halves it and 100 quarters it.
    set (gv::macroRepeat, d.oneOf ({25, 50, 50, 50, 50, 75, 0, 100}));
    set (gv::macroMovement, d.uniform (d.byIntensity (30.0f, 35.0f, 50.0f), d.byIntensity (30.0f, 40.0f, 40.0f)));
    set (gv::macroSpace, 25.0f + 45.0f * d.u());

    if (level == 0)
        set (gv::macroDestroy, 0.0f);
    else
        set (gv::macroDestroy, d.u() < (d.extreme() ? 0.5f : 0.25f) ? 15.0f + 35.0f * d.u() : 0.0f);

    // A gesture with too few modules on sounds like plain stutter; switch on random extra ones
    // (they keep the settings just drawn for them).
    const auto isOn = [&values] (int group)
    { return values[at (moduleGroups[at (group)].firstIndex)].load() > kSwitchThreshold; };

    // Counted after all groups are drawn, so locked modules that were already on count towards the
    // minimum too.
    auto count = 0;

    for (int group = kFirstCountedGroup; group < kNumModuleGroups; ++group)
        if (isOn (group))
            ++count;

    for (int attempt = 0; attempt < kMaxMinimumModuleTries && count < kMinimumModules[at (level)]; ++attempt)
    {
        const auto group = kFirstCountedGroup + d.random.nextInt (kNumCountedGroups);

        // A locked module must stay as it is, and one already on must not be counted twice.
        if (isLocked (locks, group) || isOn (group))
            continue;

        // The first value of a group is its on switch; isOn sees the change on the next try.
        set (moduleGroups[at (group)].firstIndex, 1.0f);
        ++count;
    }
}

// Like generateGesture, touches only the slot's atomics and leaves the tree and the parameters to
// the caller. Motion and macros are reset even when all groups are locked.
void GestureBank::resetGesture (int slot)
{
    auto& values = slots[at (juce::jlimit (0, kNumSlots - 1, slot))];
    const auto locks = getGenerateLocks();

    for (int group = 0; group < kNumModuleGroups; ++group)
    {
        if (isLocked (locks, group))
            continue;

        const auto& module = moduleGroups[at (group)];

        // Every module starts off, the stutter module too, although its default is on.
        values[at (module.firstIndex)].store (0.0f);

        // Starts one past the on switch, which would otherwise get its table default back.
        for (int i = module.firstIndex + 1; i < module.firstIndex + module.numValues; ++i)
            values[at (i)].store (gestureParamTable[at (i)].defaultValue);
    }

    for (const auto index : {gv::motionTarget, gv::motionShape, gv::motionDirection, gv::macroDestroy})
        values[at (index)].store (0.0f);

    // Neutral in the engine: repeat at 50 scales the length by 2^0 = 1, and movement and space
    // become 50 / 50 = 1.
    for (const auto index : {gv::motionAmount, gv::macroRepeat, gv::macroMovement, gv::macroSpace})
        values[at (index)].store (50.0f);
}

void GestureBank::generateSelectedGesture (int intensity)
{
    // Slots lie bank after bank, so pad 3 of bank 1 is kNumPads + 3. Clamping bank and pad
    // separately keeps a bad pad index from reaching into the next bank.
    const auto slot = juce::jlimit (0, kNumBanks - 1, activeBank.load()) * kNumPads +
                      juce::jlimit (0, kNumPads - 1, selectedGesture.load());
    generateGesture (slot, intensity);
    // Must follow the generation: the call is given only the slot number, so the new values have
    // to be in place.
    writeSlotToTree (slot);
    loadGestureIntoParameters (selectedGesture.load());
}

void GestureBank::generateActiveBank (int intensity)
{
    generateBank (activeBank.load(), intensity);
}

// Generates each pad independently, with the same locks and intensity.
void GestureBank::generateBank (int bank, int intensity)
{
    const auto b = juce::jlimit (0, kNumBanks - 1, bank);

    for (int pad = 0; pad < kNumPads; ++pad)
    {
        generateGesture (b * kNumPads + pad, intensity);
        writeSlotToTree (b * kNumPads + pad);
    }

    // The parameters show the selected gesture of the active bank, so they need reloading only
    // when that bank was rewritten.
    if (b == activeBank.load())
        loadGestureIntoParameters (selectedGesture.load());
}

void GestureBank::resetSelectedGesture()
{
    const auto slot = juce::jlimit (0, kNumBanks - 1, activeBank.load()) * kNumPads +
                      juce::jlimit (0, kNumPads - 1, selectedGesture.load());
    resetGesture (slot);
    writeSlotToTree (slot);
    loadGestureIntoParameters (selectedGesture.load());
}

void GestureBank::resetActiveBank()
{
    resetBank (activeBank.load());
}

// Same sequence as generateBank, with the reset in place of the draws; locked groups survive in
// each pad.
void GestureBank::resetBank (int bank)
{
    const auto b = juce::jlimit (0, kNumBanks - 1, bank);

    for (int pad = 0; pad < kNumPads; ++pad)
    {
        resetGesture (b * kNumPads + pad);
        writeSlotToTree (b * kNumPads + pad);
    }

    if (b == activeBank.load())
        loadGestureIntoParameters (selectedGesture.load());
}
