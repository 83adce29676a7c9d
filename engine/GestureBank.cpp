/*
 * Keeps 64 sets of 60 sound settings as atomics, and keeps the plugin's parameters and a saved
 * value tree in step with the set being edited. A parameter change goes straight into the selected
 * slot and marks it as pending; a timer, or any step that moves the selection, then copies that
 * slot to the tree. The other way round, loads and pastes change the tree first, refresh the slots
 * from it and finally push the selected slot into the parameters with the listener muted. The tree
 * lock guards tree writes, while a replacement counter keeps old edits out of a newly restored
 * state.
 */
#include "engine/GestureBank.h"

#include <cmath>
#include <cstdint>
#include <limits>

// clang-format off
const std::array<GestureParamSpec, kNumGestureValues> gestureParamTable { {
    { "stutter.on", 1.0f },
    { "stutter.division", 3.0f },
    { "stutter.divisionType", 0.0f },
    { "stutter.smoothing", 8.0f },
    { "stutter.reverse", 0.0f },

    { "gate.on", 0.0f },
    { "gate.division", 4.0f },
    { "gate.depth", 100.0f },
    { "gate.attack", 2.0f },
    { "gate.release", 30.0f },
    { "gate.pattern", 85.0f },

    { "filter.on", 0.0f },
    { "filter.type", 0.0f },
    { "filter.cutoff", 1200.0f },
    { "filter.resonance", 30.0f },
    { "filter.mod", 2.0f },

    { "pitch.on", 0.0f },
    { "pitch.semitones", -12.0f },
    { "pitch.glide", 80.0f },

    { "delay.on", 0.0f },
    { "delay.division", 3.0f },
    { "delay.feedback", 40.0f },
    { "delay.filterFreq", 4000.0f },
    { "delay.mix", 35.0f },
    { "delay.pingpong", 1.0f },

    { "crush.on", 0.0f },
    { "crush.bits", 8.0f },
    { "crush.rate", 4.0f },
    { "crush.mix", 100.0f },

    { "tape.on", 0.0f },
    { "tape.curve", 50.0f },

    { "reverb.on", 0.0f },
    { "reverb.size", 50.0f },
    { "reverb.damp", 50.0f },
    { "reverb.mix", 30.0f },

    { "divide.on", 0.0f },
    { "divide.factor", 0.0f },
    { "divide.bars", 0.0f },
    { "divide.smoothing", 15.0f },

    { "flanger.on", 0.0f },
    { "flanger.rate", 0.25f },
    { "flanger.depth", 6.0f },
    { "flanger.feedback", 30.0f },
    { "flanger.mix", 50.0f },
    { "flanger.stereo", 1.0f },

    { "drive.on", 0.0f },
    { "drive.amount", 35.0f },
    { "drive.tone", 50.0f },
    { "drive.mix", 100.0f },

    { "ringmod.on", 0.0f },
    { "ringmod.freq", 220.0f },
    { "ringmod.mix", 60.0f },

    { "motion.target", 0.0f },
    { "motion.shape", 0.0f },
    { "motion.direction", 0.0f },
    { "motion.amount", 50.0f },

    { "macro.repeat", 50.0f },
    { "macro.movement", 50.0f },
    { "macro.space", 50.0f },
    { "macro.destroy", 0.0f },
} };

// The position here is the lock bit and also the index into kModuleLetters, and it is not the
// order of the value table: pitch is bit 2 although its values start at 16, after filter's 11.
// Each count must span the module's run of indices, as with gate at 5 and 6 values, which covers
// 5..10. Values 52..59, motion and macros, belong to no group.
const std::array<ModuleGroup, kNumModuleGroups> moduleGroups { {
    { gv::stutterOn, 5 },
    { gv::gateOn, 6 },
    { gv::pitchOn, 3 },
    { gv::filterOn, 5 },
    { gv::crushOn, 4 },
    { gv::tapeOn, 2 },
    { gv::delayOn, 6 },
    { gv::reverbOn, 4 },
    { gv::divideOn, 4 },
    { gv::flangerOn, 6 },
    { gv::driveOn, 4 },
    { gv::ringmodOn, 3 },
} };
// clang-format on

namespace
{
// These names are part of the saved state, so changing one makes existing states read as if the
// property were missing. "selectedGesture" sits on the "GESTURES" child, "generateLocks" on the
// root.
const juce::Identifier gestureId {"GESTURE"};
const juce::Identifier nameId {"name"};
const juce::Identifier colourId {"colour"};
const juce::Identifier selectedGestureId {"selectedGesture"};
const juce::Identifier generateLocksId {"generateLocks"};

/** Pad i answers MIDI note 36 + i by default, and is named after it. */
const std::array<const char*, kNumPads> padNoteNames {"C1",  "C#1", "D1",  "D#1", "E1", "F1",  "F#1", "G1",
                                                      "G#1", "A1",  "A#1", "B1",  "C2", "C#2", "D2",  "D#2"};

/** Old states named their first pads "G1".."G16"; those names are replaced by pad notes. */
constexpr const char* kLegacyNamePrefix = "G";

// Indexed by pad, so it needs one character for each of the 16 pads; pad 3 falls back to 'E'.
constexpr const char* kDefaultPadKeys = "QZSEDFTGYHUJKOLP";

constexpr int kNumDivisions = 7;
// The stored division value is the index: entry n is 1/2^n of a whole note, so 3 is "1/8".
const std::array<const char*, kNumDivisions> divisionNames {"1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64"};
constexpr int kDivisionTypeDotted = 1;
constexpr int kDivisionTypeTriplet = 2;

/** Summary letters of the modules by lock bit; the stutter module (bit 0) has none. */
constexpr const char* kModuleLetters = " GPFCTDRHLOM";

// Switches are stored as floats, and a value strictly above one half counts as on.
constexpr float kSwitchThreshold = 0.5f;
// Lies outside 0..63, so the range checks on a claimed slot also reject "nothing pending".
constexpr int kNoSlot = -1;
constexpr int kNumLockBits = 32;

// Does no range check: a negative index would turn into a huge one, so callers clamp or test
// first.
constexpr size_t at (int index) noexcept
{
    return static_cast<size_t> (index);
}

int clampPad (int pad) noexcept
{
    return juce::jlimit (0, kNumPads - 1, pad);
}

int clampBank (int bank) noexcept
{
    return juce::jlimit (0, kNumBanks - 1, bank);
}

/** A tree property as an int in lo..hi; missing, non-numeric text reads as 0 and non-finite
    values as the fallback, so that no stored value can reach an undefined conversion. */
int readClampedInt (const juce::var& value, int fallback, int lo, int hi)
{
    // A void value means the property is absent, which must give the fallback and not the 0 that a
    // conversion would produce.
    if (value.isVoid())
        return fallback;

    const auto number = static_cast<double> (value);

    if (! std::isfinite (number))
        return fallback;

    // The limit is applied while the number is still a double, because converting an out-of-range
    // double to int is undefined. With limits 0..15, a stored 99 becomes 15 and -4 becomes 0.
    return static_cast<int> (juce::jlimit (static_cast<double> (lo), static_cast<double> (hi), number));
}

/** A 32-bit mask stored as an int; wider numbers keep their low 32 bits. */
int readMask (const juce::var& value)
{
    if (value.isVoid())
        return 0;

    auto wide = static_cast<juce::int64> (0);

    // A mask may come back as a floating-point number, and that case needs its own range check
    // before it is converted.
    if (value.isDouble())
    {
        const auto number = static_cast<double> (value);
        constexpr auto limit = static_cast<double> (std::numeric_limits<juce::int64>::max());

        // The largest int64 rounds up to 2^63 as a double, so ">=" is needed: a number equal to
        // the limit would already be too large to convert.
        if (! std::isfinite (number) || std::abs (number) >= limit)
            return 0;

        wide = static_cast<juce::int64> (number);
    }
    else
    {
        wide = static_cast<juce::int64> (value);
    }

    // Going through an unsigned type keeps bit 31 intact. A stored -2147483648 gives a mask with
    // only bit 31 set, and 4294967297 (2^32 + 1) gives 1.
    return static_cast<int> (static_cast<std::uint32_t> (wide));
}
} // namespace

//==================================================================================================
GestureBank::GestureBank (juce::AudioProcessorValueTreeState& state)
    : parameters (state)
{
    for (auto& slot : slots)
        for (auto& value : slot)
            value.store (0.0f);

    // The loop index ties everything together: the same i addresses the table row, the property
    // name, the parameter pointer, the range and the value in every slot.
    for (int i = 0; i < kNumGestureValues; ++i)
    {
        const auto& spec = gestureParamTable[at (i)];
        // A dot is not valid in a juce::Identifier, so "stutter.on" is stored in the tree as
        // "stutter_on".
        propertyIds[at (i)] = juce::Identifier (juce::String (spec.id).replaceCharacter ('.', '_'));

        auto* parameter = parameters.getParameter (spec.id);
        gestureParameters[at (i)] = parameter;
        // Where the layout has no such parameter, the range spans all finite floats, so clamping a
        // tree value to it changes nothing that fits in a float.
        valueRanges[at (i)] =
            parameter != nullptr
                ? juce::Range<float> (parameter->getNormalisableRange().start, parameter->getNormalisableRange().end)
                : juce::Range<float> (std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max());

        parameters.addParameterListener (spec.id, this);

        for (auto& slot : slots)
            slot[at (i)].store (spec.defaultValue);
    }

    // The order matters: the tree must have its 64 children before the slots are read, and the
    // slots must be filled before one is loaded into the parameters. The timer starts last, when
    // there is a complete tree to write to.
    ensureGestureTree();
    readSlotsAndSelectionFromTree();
    loadGestureIntoParameters (selectedGesture.load());
    startTimerHz (kTreeWriteTimerHz);
}

GestureBank::~GestureBank()
{
    // The timer goes first so that no tick can run while the rest is being taken down.
    stopTimer();

    for (const auto& spec : gestureParamTable)
        parameters.removeParameterListener (spec.id, this);
}

//==================================================================================================
void GestureBank::parameterChanged (const juce::String& parameterID, float newValue)
{
    // While the tree is being replaced, the incoming parameter values belong to the new state,
    // not to the slot of the old selection; the reload at the end reads them from the new tree.
    if (suppressListener.load() || stateReplacements.load() > 0)
        return;

    // A linear search by ID through the 60 rows; an ID that is not in the table changes nothing.
    for (int i = 0; i < kNumGestureValues; ++i)
    {
        if (parameterID == gestureParamTable[at (i)].id)
        {
            // Slots are laid out bank by bank, so bank 2, pad 5 is slot 2 * 16 + 5 = 37.
            const auto slot = clampBank (activeBank.load()) * kNumPads + clampPad (selectedGesture.load());
            slots[at (slot)][at (i)].store (newValue);
            // Set after the value, so whoever claims the slot number also sees the edit. Only one
            // slot can be pending at a time, which is why selectGesture and selectBank write it
            // out before they move on.
            dirtySlot.store (slot);
            return;
        }
    }
}

void GestureBank::timerCallback()
{
    writePendingEditToTree();
}

void GestureBank::writePendingEditToTree()
{
    const juce::ScopedLock lock (treeLock);
    // Claiming clears the mark before the values are read, so an edit that arrives during the
    // write marks the slot again and is picked up by the next tick. Several edits between two
    // ticks end in one write, since the whole slot is copied.
    const auto slot = dirtySlot.exchange (kNoSlot);

    // An edit that slipped in while the tree is being replaced names a slot of the old state.
    if (slot >= 0 && ! isReplacingState())
        writeSlotToTree (slot);
}

void GestureBank::flushPendingEdit()
{
    // Off the message thread the live tree is left to the timer; a save there writes the pending
    // edit into its own copy (writePendingEditInto).
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    // A missing message manager counts as permission to write, because then no timer tick can be
    // relied on to do it later.
    if (messageManager != nullptr && ! messageManager->isThisTheMessageThread())
        return;

    writePendingEditToTree();
}

void GestureBank::writePendingEditInto (juce::ValueTree& stateCopy) const
{
    // During a replacement the slots still hold the old state; the tree alone is current.
    if (isReplacingState())
        return;

    auto gestures = stateCopy.getChildWithName (gesturesTreeType);

    if (! gestures.isValid())
        return;

    // Read without being cleared, because the live tree still lacks this edit and the timer has to
    // write it there.
    const auto slot = dirtySlot.load();

    if (slot < 0 || slot >= kNumSlots)
        return;

    auto gesture = gestures.getChild (slot);

    if (gesture.isValid())
        writeValuesInto (slots[at (slot)], gesture, propertyIds);
}

//==================================================================================================
juce::ValueTree GestureBank::getGesturesTree() const
{
    // The root may be replaced by a restore on another thread; its handle is taken under the
    // lock, after which the returned subtree is this caller's own reference.
    const juce::ScopedLock lock (treeLock);
    return parameters.state.getChildWithName (gesturesTreeType);
}

// Copies the whole slot with no undo manager, so these writes do not become undo steps. The
// gesture argument is a handle to a shared node: changing it changes the tree it belongs to.
void GestureBank::writeValuesInto (const std::array<std::atomic<float>, kNumGestureValues>& values,
                                   juce::ValueTree& gesture, const std::array<juce::Identifier, kNumGestureValues>& ids)
{
    for (size_t i = 0; i < values.size(); ++i)
        gesture.setProperty (ids[i], values[i].load(), nullptr);
}

// Turns one stored property into a usable setting. An invalid gesture has no properties, so it
// yields the table default, for example 100 for "gate.depth".
float GestureBank::valueFromTree (const juce::ValueTree& gesture, int index) const
{
    const auto fallback = gestureParamTable[at (index)].defaultValue;
    const auto* stored = gesture.getPropertyPointer (propertyIds[at (index)]);

    if (stored == nullptr || stored->isVoid())
        return fallback;

    // Clamp in double before narrowing, so that a huge stored number cannot become an infinite
    // float; a non-finite number ("nan" and "inf" text parse as such) is not a setting at all.
    const auto number = static_cast<double> (*stored);

    if (! std::isfinite (number))
        return fallback;

    const auto& range = valueRanges[at (index)];
    return static_cast<float> (
        juce::jlimit (static_cast<double> (range.getStart()), static_cast<double> (range.getEnd()), number));
}

// A child that does not exist gives an invalid tree, so the slot is then filled with defaults and
// does not keep its former values.
void GestureBank::readSlotFromTree (int slot)
{
    if (slot < 0 || slot >= kNumSlots)
        return;

    const auto gesture = getGesturesTree().getChild (slot);

    for (int i = 0; i < kNumGestureValues; ++i)
        slots[at (slot)][at (i)].store (valueFromTree (gesture, i));
}

void GestureBank::readSlotsAndSelectionFromTree()
{
    for (int slot = 0; slot < kNumSlots; ++slot)
        readSlotFromTree (slot);

    // Clamped to 0..15 because the number is used to compute slot indices. The active bank is not
    // read here and stays as it is.
    selectedGesture.store (readClampedInt (getGesturesTree().getProperty (selectedGestureId), 0, 0, kNumPads - 1));
}

void GestureBank::ensureGestureTree()
{
    // reloadFromTree calls this with the lock already held; that works because
    // juce::CriticalSection is re-entrant.
    const juce::ScopedLock lock (treeLock);
    auto root = parameters.state;

    if (! root.isValid())
        return;

    auto gestures = root.getChildWithName (gesturesTreeType);

    if (! gestures.isValid())
    {
        gestures = juce::ValueTree (gesturesTreeType);
        root.appendChild (gestures, nullptr);
    }

    // Only the first 16 children can carry the old names.
    for (int i = 0; i < juce::jmin (kNumPads, gestures.getNumChildren()); ++i)
    {
        auto gesture = gestures.getChild (i);

        // The name is compared with this pad's own old number, so running the repair again does no
        // harm. "G1" on pad 0 becomes "C1", but on pad 7 "G1" is the proper note name and stays,
        // since the old name there was "G8".
        if (gesture.getProperty (nameId).toString() == kLegacyNamePrefix + juce::String (i + 1))
            gesture.setProperty (nameId, padNoteNames[at (i)], nullptr);
    }

    // Starts at the present count, so existing gestures are kept. A tree with 16 children gains
    // slots 16..63, the three further banks; slot 20 is pad 4 of its bank and gets the name "E1"
    // and colour 4.
    for (int i = gestures.getNumChildren(); i < kNumSlots; ++i)
    {
        juce::ValueTree gesture (gestureId);
        gesture.setProperty (nameId, padNoteNames[at (i % kNumPads)], nullptr);
        gesture.setProperty (colourId, i % kNumPads, nullptr);

        for (int v = 0; v < kNumGestureValues; ++v)
            gesture.setProperty (propertyIds[at (v)], gestureParamTable[at (v)].defaultValue, nullptr);

        gestures.appendChild (gesture, nullptr);
    }

    if (! gestures.hasProperty (selectedGestureId))
        gestures.setProperty (selectedGestureId, 0, nullptr);

    gestures.removeProperty (legacyActiveBankId, nullptr);
}

void GestureBank::reloadFromTree()
{
    {
        const juce::ScopedLock lock (treeLock);

        // An edit still pending belongs to the state that was just replaced.
        dirtySlot.store (kNoSlot);
        // Repair and reading share one lock, so no other holder of it can change the tree between
        // the two.
        ensureGestureTree();
        readSlotsAndSelectionFromTree();
    }

    // Outside the tree lock: telling the host of parameter changes may call into the host, which
    // may at the same time be waiting for that lock in a state save.
    loadGestureIntoParameters (selectedGesture.load());
}

void GestureBank::beginStateReplacement()
{
    // The count goes up before the pending edit is dropped: once it is above zero parameterChanged
    // turns new edits away, so clearing first would leave a gap for another one.
    stateReplacements.fetch_add (1);
    dirtySlot.store (kNoSlot);
}

void GestureBank::endStateReplacement()
{
    // Runs while the count is still above zero, so parameter changes that arrive during the reload
    // do not edit a slot.
    reloadFromTree();

    // Never below zero, so an unmatched end cannot hide a later replacement.
    auto current = stateReplacements.load();

    // A failed exchange refreshes current, so the zero test is repeated with the latest count.
    // With two replacements overlapping, the first end takes 2 to 1 and the mode stays on.
    while (current > 0 && ! stateReplacements.compare_exchange_weak (current, current - 1))
    {
    }
}

// Writes whatever the slot holds now, whether or not it is pending, and leaves the pending mark
// alone; a later tick may simply write the slot again.
void GestureBank::writeSlotToTree (int slot)
{
    if (slot < 0 || slot >= kNumSlots)
        return;

    const juce::ScopedLock lock (treeLock);
    auto gesture = getGesturesTree().getChild (slot);

    if (gesture.isValid())
        writeValuesInto (slots[at (slot)], gesture, propertyIds);
}

//==================================================================================================
void GestureBank::loadGestureIntoParameters (int pad)
{
    // Setting a parameter calls parameterChanged. Unmuted, a load could write its values back into
    // the slot after their trip through the 0..1 scale, and mark the slot as edited.
    suppressListener.store (true);

    const auto slot = clampBank (activeBank.load()) * kNumPads + clampPad (pad);

    // Slots hold real units while setValueNotifyingHost expects 0..1, hence the conversion. A
    // parameter that the layout lacks is skipped.
    for (int i = 0; i < kNumGestureValues; ++i)
        if (auto* parameter = gestureParameters[at (i)])
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (slots[at (slot)][at (i)].load()));

    suppressListener.store (false);
}

// Sends each parameter the value it already has, read from the state's raw value. Parameters that
// are not ranged, or that the state does not manage, are passed over.
void GestureBank::notifyHostOfAllParameters()
{
    suppressListener.store (true);

    for (auto* parameter : parameters.processor.getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (auto* raw = parameters.getRawParameterValue (ranged->getParameterID()))
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (raw->load()));
    }

    suppressListener.store (false);
}

void GestureBank::selectGesture (int pad)
{
    const auto p = clampPad (pad);

    if (p == selectedGesture.load())
        return;

    // The pending edit names the slot being left; write it before the selection moves, so that
    // a quick edit on the next pad cannot take its place and lose it.
    writePendingEditToTree();

    // The new selection has to be in place before the load below, so that later edits are credited
    // to the pad whose values the parameters then show.
    selectedGesture.store (p);

    {
        const juce::ScopedLock lock (treeLock);
        auto gestures = getGesturesTree();

        if (gestures.isValid())
            gestures.setProperty (selectedGestureId, p, nullptr);
    }

    loadGestureIntoParameters (p);
}

void GestureBank::selectBank (int bank)
{
    const auto b = clampBank (bank);

    if (b == activeBank.load())
        return;

    // Same reason as in selectGesture: the pending number refers to the bank being left. With pad
    // 5 selected, moving from bank 0 to bank 1 changes the edited slot from 5 to 21.
    writePendingEditToTree();
    activeBank.store (b);
    loadGestureIntoParameters (selectedGesture.load());
}

//==================================================================================================
juce::ValueTree GestureBank::copyValuesOnly (const juce::ValueTree& gesture) const
{
    // A deep copy, so later edits to the pad do not alter the clipboard. Name and colour are taken
    // out because they belong to the pad.
    auto copy = gesture.createCopy();
    copy.removeProperty (nameId, nullptr);
    copy.removeProperty (colourId, nullptr);
    return copy;
}

void GestureBank::pasteValuesInto (const juce::ValueTree& source, juce::ValueTree& target)
{
    const juce::ScopedLock lock (treeLock);

    // Going through the known IDs limits a paste to the 60 settings; one that the source lacks
    // keeps its value in the target.
    for (const auto& id : propertyIds)
        if (source.hasProperty (id))
            target.setProperty (id, source.getProperty (id), nullptr);
}

void GestureBank::copyGesture (int pad)
{
    const auto slot = clampBank (activeBank.load()) * kNumPads + clampPad (pad);
    // The tree can lag behind the slot until the next timer tick, and the copy is taken from the
    // tree, so the slot is written first.
    writeSlotToTree (slot);

    const auto gesture = getGesturesTree().getChild (slot);

    if (gesture.isValid())
        gestureClipboard = copyValuesOnly (gesture);
}

void GestureBank::pasteGesture (int pad)
{
    if (! gestureClipboard.isValid())
        return;

    const auto p = clampPad (pad);
    const auto slot = clampBank (activeBank.load()) * kNumPads + p;
    auto gesture = getGesturesTree().getChild (slot);

    if (! gesture.isValid())
        return;

    // The paste goes into the tree, then into the slot, then into the parameters if the pad is
    // selected. Reading the slot back from the tree also clamps the pasted values to their ranges.
    pasteValuesInto (gestureClipboard, gesture);
    readSlotFromTree (slot);

    if (p == selectedGesture.load())
        loadGestureIntoParameters (p);
}

void GestureBank::copyBank (int bank)
{
    const auto b = clampBank (bank);

    // Parameter edits only reach the selected pad of the active bank, so that is the one slot
    // whose edits may still be missing from the tree.
    if (b == activeBank.load())
        writeSlotToTree (b * kNumPads + clampPad (selectedGesture.load()));

    const auto gestures = getGesturesTree();

    for (int i = 0; i < kNumPads; ++i)
    {
        const auto gesture = gestures.getChild (b * kNumPads + i);
        // A missing child leaves an invalid entry, which also clears what an earlier copy put
        // there; pasteBank skips such entries.
        bankClipboard[at (i)] = gesture.isValid() ? copyValuesOnly (gesture) : juce::ValueTree();
    }

    bankClipboardValid = true;
}

void GestureBank::pasteBank (int bank)
{
    if (! bankClipboardValid)
        return;

    const auto b = clampBank (bank);
    const auto gestures = getGesturesTree();

    for (int i = 0; i < kNumPads; ++i)
    {
        const auto slot = b * kNumPads + i;
        auto gesture = gestures.getChild (slot);

        if (! bankClipboard[at (i)].isValid() || ! gesture.isValid())
            continue;

        pasteValuesInto (bankClipboard[at (i)], gesture);
        readSlotFromTree (slot);
    }

    // The parameters show a slot of the active bank, so a paste into another bank leaves them as
    // they are.
    if (b == activeBank.load())
        loadGestureIntoParameters (selectedGesture.load());
}

//==================================================================================================
int GestureBank::getGenerateLocks() const
{
    const juce::ScopedLock lock (treeLock);
    // An absent property reads as 0, meaning that nothing is locked.
    return readMask (parameters.state.getProperty (generateLocksId));
}

void GestureBank::setGenerateLock (int bit, bool locked)
{
    // Taken into 0..31 first, so that no bit number can make the shift undefined.
    const auto position = static_cast<unsigned> (((bit % kNumLockBits) + kNumLockBits) % kNumLockBits);
    // The shift is done on an unsigned value so that bit 31 is well defined.
    const auto mask = std::uint32_t {1} << position;
    const auto old = static_cast<std::uint32_t> (getGenerateLocks());
    const auto updated = locked ? (old | mask) : (old & ~mask);

    const juce::ScopedLock lock (treeLock);
    // With bit 31 set the stored int is negative; readMask restores the same bits.
    parameters.state.setProperty (generateLocksId, static_cast<int> (updated), nullptr);
}

juce::String GestureBank::getGestureName (int pad) const
{
    const auto p = clampPad (pad);
    const auto gesture = getGesturesTree().getChild (clampBank (activeBank.load()) * kNumPads + p);
    // The default applies only when the property is absent; a stored empty name is returned as it
    // is.
    return gesture.getProperty (nameId, padNoteNames[at (p)]).toString();
}

int GestureBank::getPadKey (int pad) const
{
    const auto p = clampPad (pad);
    const auto fallback = static_cast<int> (kDefaultPadKeys[p]);
    const juce::ScopedLock lock (treeLock);
    const auto stored = parameters.state.getProperty (juce::Identifier (kPadKeyPrefix + juce::String (p)));
    // The limits are those of int itself, so they only guard the conversion. Text that is not a
    // number therefore reads as 0, not as the pad's default letter.
    return readClampedInt (stored, fallback, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

// Reads the slot's atomics and not the tree, so an edit shows before the timer has written it. An
// eighth-note triplet in reverse with gate and filter on gives "1/8T R  [GF]" when the shift is 0.
juce::String GestureBank::describeGesture (int pad, int divisionShift) const
{
    const auto slot = clampBank (activeBank.load()) * kNumPads + clampPad (pad);
    const auto value = [this, slot] (int index) { return slots[at (slot)][at (index)].load(); };

    const auto division = juce::jlimit (0, kNumDivisions - 1, static_cast<int> (value (gv::stutterDivision)));
    // The stored division is limited first and the shift applied afterwards, so the shift counts
    // from a valid entry. Division 3 with a shift of -1 gives "1/4", and with +9 it stops at
    // "1/64".
    const auto shifted = juce::jlimit (0, kNumDivisions - 1, division + divisionShift);
    juce::String text (divisionNames[at (shifted)]);

    const auto type = static_cast<int> (value (gv::stutterDivisionType));

    if (type == kDivisionTypeDotted)
        text << ".";
    else if (type == kDivisionTypeTriplet)
        text << "T";

    if (value (gv::stutterReverse) > kSwitchThreshold)
        text << " R";

    juce::String letters;

    // Starts at 1 because the stutter module is described by the division text. The letters follow
    // lock-bit order, so pitch comes before filter.
    for (int group = 1; group < kNumModuleGroups; ++group)
        if (value (moduleGroups[at (group)].firstIndex) > kSwitchThreshold)
            letters << juce::String::charToString (static_cast<juce::juce_wchar> (kModuleLetters[group]));

    if (letters.isNotEmpty())
        text << "  [" << letters << "]";

    return text;
}

float GestureBank::getValue (int slot, int index) const noexcept
{
    // Relaxed order is enough because each call reads one independent value; a caller reading
    // several may see them from before and after an edit. Clamping means that a bad slot or index
    // gives the nearest valid entry.
    return slots[at (juce::jlimit (0, kNumSlots - 1, slot))][at (juce::jlimit (0, kNumGestureValues - 1, index))].load (
        std::memory_order_relaxed);
}
