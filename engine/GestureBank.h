#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** One entry of the gesture value table: a per-gesture parameter and its default. */
struct GestureParamSpec
{
    const char* id;
    float defaultValue;
};

/** The gesture values; a value's position here is its index everywhere (slots, engine, voices,
    generator). */
inline constexpr int kNumGestureValues = 60;
inline constexpr int kNumPads = 16;
inline constexpr int kNumBanks = 4;
inline constexpr int kNumSlots = kNumPads * kNumBanks;
inline constexpr int kNumModuleGroups = 12;

extern const std::array<GestureParamSpec, kNumGestureValues> gestureParamTable;

/** Names of the value indices the engine and the voices read. */
namespace gv
{
// clang-format off
enum : int
{
    stutterOn = 0, stutterDivision, stutterDivisionType, stutterSmoothing, stutterReverse,
    gateOn = 5, gateDivision, gateDepth, gateAttack, gateRelease, gatePattern,
    filterOn = 11, filterType, filterCutoff, filterResonance, filterMod,
    pitchOn = 16, pitchSemitones, pitchGlide,
    delayOn = 19, delayDivision, delayFeedback, delayFilterFreq, delayMix, delayPingpong,
    crushOn = 25, crushBits, crushRate, crushMix,
    tapeOn = 29, tapeCurve,
    reverbOn = 31, reverbSize, reverbDamp, reverbMix,
    divideOn = 35, divideFactor, divideBars, divideSmoothing,
    flangerOn = 39, flangerRate, flangerDepth, flangerFeedback, flangerMix, flangerStereo,
    driveOn = 45, driveAmount, driveTone, driveMix,
    ringmodOn = 49, ringmodFreq, ringmodMix,
    motionTarget = 52, motionShape, motionDirection, motionAmount,
    macroRepeat = 56, macroMovement, macroSpace, macroDestroy
};
// clang-format on
} // namespace gv

/** A module group: the bit in the lock mask, and its contiguous value indices (the first is
    the module's on switch). */
struct ModuleGroup
{
    int firstIndex;
    int numValues;
};

/** Groups by lock bit: 0 stutter, 1 gate, 2 pitch, 3 filter, 4 crush, 5 tape stop, 6 delay,
    7 reverb, 8 divide, 9 flanger, 10 drive, 11 ring mod. */
extern const std::array<ModuleGroup, kNumModuleGroups> moduleGroups;

/** The store of all gestures: 4 banks of 16 gestures of 60 values. Copies the selected gesture
    into the 60 per-gesture parameters, copies parameter changes back into its slot, mirrors all 64
    slots in the state tree's "GESTURES" child (names, colours and values), keeps the clipboards,
    the generator and its lock bits, and answers the editor's questions about a pad.

    Threads: everything on the message thread, except parameterChanged (any thread; it touches
    only atomics), getValue (any thread), flushPendingEdit / writePendingEditInto,
    beginStateReplacement and notifyHostOfAllParameters (see there).
    The audio thread reads slots, selectedGesture and activeBank directly. Every write this class
    makes to the state tree happens while it holds getTreeLock(), which the audio thread never
    takes.
*/
class GestureBank : private juce::AudioProcessorValueTreeState::Listener, private juce::Timer
{
public:
    /** Rate of the timer that mirrors parameter edits into the state tree. */
    static constexpr int kTreeWriteTimerHz = 4;

    /** Type of the state tree's child that mirrors the 64 gestures. */
    static inline const juce::Identifier gesturesTreeType { "GESTURES" };
    /** The bank an older state kept on "GESTURES"; read on restore, then removed. */
    static inline const juce::Identifier legacyActiveBankId { "activeBank" };
    /** Root properties "padKey0".."padKey15" held the pads' computer keys in older states and
        presets; they are dropped on restore. */
    static constexpr const char* kPadKeyPrefix = "padKey";

    /** Listens to the 60 gesture parameters of `state`, repairs its "GESTURES" tree to 64
        gestures, loads the slots and the selection from it, loads the selected gesture into the
        parameters and starts the tree-writing timer. Message thread. */
    explicit GestureBank (juce::AudioProcessorValueTreeState& state);

    /** Stops the timer and stops listening to the parameters. Message thread. */
    ~GestureBank() override;

    /** Writes the pending parameter edit into the tree now (before a save, snapshot or preset).
        On the message thread, or when no message manager exists, it writes the pending slot into
        the live tree; called on any other thread it writes nothing (the timer will, and a save
        there uses writePendingEditInto on its copy instead). */
    void flushPendingEdit();

    /** Writes the values of the slot with a pending parameter edit into the "GESTURES" child of
        `stateCopy`, a copy of the state tree, without touching the live tree or clearing the
        pending slot. Any thread. Call it while still holding getTreeLock(), right after copying
        the state: the timer claims a pending edit only under that lock, so the copy then carries
        every edit made before it, either from the tree or from here. */
    void writePendingEditInto (juce::ValueTree& stateCopy) const;

    /** The lock under which every write this class makes to the state tree happens, and under
        which it reads the tree's root. A state save on another thread holds it while it copies the
        tree and applies writePendingEditInto; a state replacement holds it around the framework's
        replace. Never taken on the audio thread. The only time it is held while the host is told
        of parameters is that replace, where the framework holds its own state lock too; this lock
        is always taken before the framework's, never after. */
    juce::CriticalSection& getTreeLock() noexcept { return treeLock; }

    /** Starts replacing the whole state tree (host restore, undo, redo, preset load): from now
        on parameter changes no longer reach any slot, and the pending edit, which belongs to the
        state being replaced, is dropped, so nothing of the old state is written into the new tree
        or into a saved copy of it. Call it while holding getTreeLock(), right before the tree is
        replaced. Replacements may overlap (a restore from another thread waits for its message-
        thread step); the mode lasts until each of them has ended. Any thread. */
    void beginStateReplacement();

    /** Ends one state replacement: reloads the slots and the selection from the new tree
        (reloadFromTree), then leaves the mode unless another replacement is still under way.
        Message thread. */
    void endStateReplacement();

    /** True while a state replacement is under way. Any thread. */
    bool isReplacingState() const noexcept { return stateReplacements.load() > 0; }

    /** Repairs the tree, reads all 64 slots and the selection from it (values clamped to their
        parameter ranges) and loads the selected gesture into the parameters; the active bank is
        kept. Message thread, after a preset load, undo, redo or state restore. */
    void reloadFromTree();

    /** Re-announces the current value of every ranged parameter to the host (after a state
        restore). Message thread, or the host's thread during a state restore (the bank is then
        in its state-replacement mode, so the announcements edit no slot). */
    void notifyHostOfAllParameters();

    /** Makes pad (clamped to 0..15) the edited gesture, stores it as "selectedGesture" and loads
        it into the parameters; the already selected pad changes nothing and tells the host
        nothing. Message thread. */
    void selectGesture (int pad);

    /** Makes bank (clamped to 0..3) the active bank and loads its selected gesture into the
        parameters; nothing is written to the tree. Message thread. */
    void selectBank (int bank);

    /** Copies slot activeBank * 16 + pad (pad clamped) into the 60 gesture parameters, telling
        the host of each; the bank's own listener ignores these changes. Message thread. */
    void loadGestureIntoParameters (int pad);

    /** Copies a slot's 60 values into its "GESTURE" child; a slot outside 0..63 or a missing
        child is skipped. Message thread. */
    void writeSlotToTree (int slot);

    /** Creates or repairs "GESTURES": 64 children (missing ones appended with pad-note names,
        colours and default values), old "G1".."G16" names renamed to pad notes, "selectedGesture"
        present, the legacy "activeBank" property removed. Message thread. */
    void ensureGestureTree();

    /** Copies a pad of the active bank (its values, not its name or colour) to the gesture
        clipboard, after writing its unsaved edits to the tree. Message thread. */
    void copyGesture (int pad);

    /** Pastes the gesture clipboard's values onto a pad of the active bank, keeping the pad's
        name and colour; nothing happens while the clipboard is empty. Message thread. */
    void pasteGesture (int pad);

    /** True once a gesture has been copied in this instance (pasteGesture then has something to
        paste). Message thread. */
    bool hasCopiedGesture() const noexcept { return gestureClipboard.isValid(); }

    /** Copies the 16 gestures of a bank (clamped to 0..3) to the bank clipboard. Message thread. */
    void copyBank (int bank);

    /** Pastes the bank clipboard's values onto a bank (clamped); nothing happens before the
        first copyBank, and the clipboard stays valid for further pastes. Message thread. */
    void pasteBank (int bank);

    /** True once a bank has been copied in this instance (pasteBank then has something to paste).
        Message thread. */
    bool hasCopiedBank() const noexcept { return bankClipboardValid; }

    // Generator --------------------------------------------------------------------------------
    /** Randomises one slot (clamped to 0..63) in place at intensity 0..2 (clamped), keeping the
        locked modules; the tree and the parameters are the caller's. Message thread. */
    void generateGesture (int slot, int intensity);

    /** Resets one slot (clamped) in place: every unlocked module off at its default settings,
        motion and macros at their starting values. Message thread. */
    void resetGesture (int slot);

    /** Generates the selected gesture of the active bank, writes it to the tree and loads it
        into the parameters. Message thread. */
    void generateSelectedGesture (int intensity);

    /** Generates and writes the 16 gestures of the active bank, then loads the selected one into
        the parameters. Message thread. */
    void generateActiveBank (int intensity);

    /** Generates and writes the 16 gestures of a bank (clamped to 0..3); loads the parameters
        when it is the active bank. Message thread. */
    void generateBank (int bank, int intensity);

    /** The reset counterparts of the three operations above. Message thread. */
    void resetSelectedGesture();
    void resetActiveBank();
    void resetBank (int bank);

    /** The generator's lock mask "generateLocks" (bit n set = module group n locked). Message
        thread. */
    int getGenerateLocks() const;

    /** Sets or clears one lock bit; the bit number is taken modulo 32 into 0..31 (-1 is bit 31,
        32 is bit 0). Message thread. */
    void setGenerateLock (int bit, bool locked);

    /** Name of a pad (clamped) in the active bank; its pad-note name when none is stored.
        Message thread. */
    juce::String getGestureName (int pad) const;

    /** Computer key of a pad (clamped) as a character code: the root's "padKey<pad>" when
        present, else the pad's letter of "QZSEDFTGYHUJKOLP". Message thread. */
    int getPadKey (int pad) const;

    /** One-line summary of a pad's gesture in the active bank: the stutter division moved by
        divisionShift steps (clamped to "1/1".."1/64"), "." dotted or "T" triplet, " R" reverse,
        then the letters of the modules that are on in brackets. Message thread. */
    juce::String describeGesture (int pad, int divisionShift) const;

    /** Value i of a slot (slot and index clamped). Any thread. */
    float getValue (int slot, int index) const noexcept;

    std::array<std::array<std::atomic<float>, kNumGestureValues>, kNumSlots> slots;
    std::atomic<int> selectedGesture {0};
    std::atomic<int> activeBank {0};

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback() override;

    /** The timer step: takes the tree lock, then claims and writes the pending slot, so that a
        save holding the lock sees the edit either in the tree or still pending. */
    void writePendingEditToTree();
    void readSlotsAndSelectionFromTree();
    void readSlotFromTree (int slot);
    float valueFromTree (const juce::ValueTree& gesture, int index) const;
    juce::ValueTree getGesturesTree() const;
    juce::ValueTree copyValuesOnly (const juce::ValueTree& gesture) const;
    void pasteValuesInto (const juce::ValueTree& source, juce::ValueTree& target);
    static void writeValuesInto (const std::array<std::atomic<float>, kNumGestureValues>& values,
                                 juce::ValueTree& gesture, const std::array<juce::Identifier, kNumGestureValues>& ids);

    juce::AudioProcessorValueTreeState& parameters;
    std::array<juce::Identifier, kNumGestureValues> propertyIds;
    std::atomic<int> dirtySlot {-1};
    std::atomic<bool> suppressListener {false};
    /** Number of state replacements under way (begun and not yet ended). */
    std::atomic<int> stateReplacements {0};
    juce::ValueTree gestureClipboard;
    std::array<juce::ValueTree, kNumPads> bankClipboard;
    bool bankClipboardValid = false;

    /** The parameters behind the 60 values (null where a layout lacks one) and their ranges, to
        which every value read from a tree is clamped. */
    std::array<juce::RangedAudioParameter*, kNumGestureValues> gestureParameters {};
    std::array<juce::Range<float>, kNumGestureValues> valueRanges;

    juce::CriticalSection treeLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GestureBank)
};
