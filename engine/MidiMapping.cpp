#include "engine/MidiMapping.h"

namespace
{
constexpr int kStatusTypeMask = 0xf0;
constexpr int kNoteOffStatus = 0x80;
constexpr int kNoteOnStatus = 0x90;
constexpr int kControllerStatus = 0xb0;
constexpr int kChannelMessageBytes = 3;
constexpr float kMaxMidiValue = 127.0f;

constexpr size_t at (int index) noexcept
{
    return (size_t) index;
}

int clampPad (int pad) noexcept
{
    return juce::jlimit (0, MidiMappingValues::kNumPadNotes - 1, pad);
}

/** Whether a pad other than `pad` and `ignoring` is on `note`. */
bool heldByAnother (const MidiMappingValues::PadNotes& notes, int note, int pad, int ignoring) noexcept
{
    for (int holder = 0; holder < MidiMappingValues::kNumPadNotes; ++holder)
        if (holder != pad && holder != ignoring && notes[at (holder)] == note)
            return true;

    return false;
}

/** The note `pad` falls back to when it loses `lostNote`: its default, or none when that is the
    lost note or a pad other than `pad` and `ignoring` (the one taking the note) holds it. */
int fallbackNote (const MidiMappingValues::PadNotes& notes, int pad, int lostNote, int ignoring) noexcept
{
    const auto fallback = MidiMapping::defaultPadNote (pad);
    const bool taken = fallback == lostNote || heldByAnother (notes, fallback, pad, ignoring);
    return taken ? MidiMapping::kNone : fallback;
}
} // namespace

//==================================================================================================
MidiMappingValues MidiMappingValues::defaults() noexcept
{
    MidiMappingValues values;
    values.targetMappings.fill (MidiMapping::kNone);

    for (int pad = 0; pad < kNumPadNotes; ++pad)
        values.padNotes[at (pad)] = MidiMapping::kFirstPadNote + pad;

    return values;
}

void MidiMappingValues::movePadNote (PadNotes& notes, int pad, int note) noexcept
{
    const auto p = clampPad (pad);

    for (int other = 0; other < kNumPadNotes; ++other)
        if (other != p && notes[at (other)] == note)
            notes[at (other)] = fallbackNote (notes, other, note, p);

    notes[at (p)] = note;
}

void MidiMappingValues::resetPadNote (PadNotes& notes, int pad) noexcept
{
    const auto p = clampPad (pad);
    const auto note = MidiMapping::defaultPadNote (p);
    notes[at (p)] = heldByAnother (notes, note, p, p) ? MidiMapping::kNone : note;
}

void MidiMappingValues::keepEachNoteOnOnePad (PadNotes& notes) noexcept
{
    for (int pad = 1; pad < kNumPadNotes; ++pad)
    {
        const auto note = notes[at (pad)];

        if (note == MidiMapping::kNone)
            continue;

        for (int lower = 0; lower < pad; ++lower)
        {
            if (notes[at (lower)] == note)
            {
                notes[at (pad)] = fallbackNote (notes, pad, note, pad);
                break;
            }
        }
    }
}

//==================================================================================================
/** One controller, note-on or note-off, read from the raw bytes of a buffer event. */
struct MidiMapping::Event
{
    enum class Kind
    {
        controller,
        noteOn,
        noteOff
    };

    Kind kind = Kind::controller;
    int number = 0; ///< controller or note number, 0..127
    int value = 0;  ///< controller value or velocity, 0..127

    /** False for anything else, and for short messages or data bytes with the top bit set, which
        are not MIDI and whose meaning would only be a guess. */
    static bool read (const juce::uint8* data, int numBytes, Event& event) noexcept
    {
        if (data == nullptr || numBytes < kChannelMessageBytes)
            return false;

        const int first = data[1];
        const int second = data[2];

        if (first > kMaxMidiDataValue || second > kMaxMidiDataValue)
            return false;

        switch (data[0] & kStatusTypeMask)
        {
            case kControllerStatus:
                event.kind = Kind::controller;
                break;
            case kNoteOnStatus:
                event.kind = second > 0 ? Kind::noteOn : Kind::noteOff;
                break;
            case kNoteOffStatus:
                event.kind = Kind::noteOff;
                break;
            default:
                return false;
        }

        event.number = first;
        event.value = second;
        return true;
    }
};

//==================================================================================================
MidiMapping::MidiMapping() noexcept
{
    apply (MidiMappingValues::defaults());

    for (auto& value : pendingTargetValues)
        value.store (kNoPendingValue);
}

int MidiMapping::defaultPadNote (int pad) noexcept
{
    return kFirstPadNote + juce::jlimit (0, kNumPadNotes - 1, pad);
}

bool MidiMapping::isLearnableController (int controller) noexcept
{
    return controller >= 0 && controller < kFirstChannelModeController && controller != kSustainController;
}

MidiMappingValues MidiMapping::snapshot() const noexcept
{
    MidiMappingValues values;

    for (int k = 0; k < kNumTargets; ++k)
        values.targetMappings[at (k)] = targetMappings[at (k)].load();

    for (int pad = 0; pad < kNumPadNotes; ++pad)
        values.padNotes[at (pad)] = padNotes[at (pad)].load();

    return values;
}

void MidiMapping::apply (const MidiMappingValues& values) noexcept
{
    for (int k = 0; k < kNumTargets; ++k)
        targetMappings[at (k)].store (values.targetMappings[at (k)]);

    for (int pad = 0; pad < kNumPadNotes; ++pad)
        padNotes[at (pad)].store (values.padNotes[at (pad)]);
}

float MidiMapping::takePendingTargetValue (int target) noexcept
{
    if (target < 0 || target >= kNumParameterTargets)
        return kNoPendingValue;

    return pendingTargetValues[at (target)].exchange (kNoPendingValue);
}

MidiMappingValues::PadNotes MidiMapping::loadPadNotes() const noexcept
{
    MidiMappingValues::PadNotes notes {};

    for (int pad = 0; pad < kNumPadNotes; ++pad)
        notes[at (pad)] = padNotes[at (pad)].load();

    return notes;
}

void MidiMapping::storePadNotes (const MidiMappingValues::PadNotes& notes, int takingPad) noexcept
{
    // The pad taking a note comes last, after those giving it up, so that a reader meanwhile
    // may see a note on no pad but never on two.
    for (int pad = 0; pad < kNumPadNotes; ++pad)
        if (pad != takingPad && padNotes[at (pad)].load() != notes[at (pad)])
            padNotes[at (pad)].store (notes[at (pad)]);

    if (takingPad >= 0 && takingPad < kNumPadNotes)
        padNotes[at (takingPad)].store (notes[at (takingPad)]);
}

void MidiMapping::takePadResets() noexcept
{
    const auto requests = padResetRequests.exchange (0);

    if (requests == 0)
        return;

    // In pad order: the requests of one block come from separate menu clicks, whose order is
    // not kept.
    auto notes = loadPadNotes();

    for (int pad = 0; pad < kNumPadNotes; ++pad)
        if ((requests & (1u << pad)) != 0)
            MidiMappingValues::resetPadNote (notes, pad);

    storePadNotes (notes, kNone);
    mappingsDirty.store (true);
}

bool MidiMapping::resetPadNote (int pad) noexcept
{
    padResetRequests.fetch_or (1u << clampPad (pad));
    return carryOutPadResets();
}

bool MidiMapping::carryOutPadResets() noexcept
{
    if (padResetRequests.load() == 0)
        return true;

    // Announce first, then look: of two threads doing this at once, at least one sees the
    // other's flag (both are sequentially consistent), so they never change the notes together.
    messageChangesPadNotes.store (true);

    if (! audioChangesPadNotes.load())
        takePadResets();

    messageChangesPadNotes.store (false);
    return padResetRequests.load() == 0;
}

bool MidiMapping::anyPadUses (int note) const noexcept
{
    for (const auto& padNote : padNotes)
        if (padNote.load() == note)
            return true;

    return false;
}

//==================================================================================================
void MidiMapping::processBlockMidi (const juce::MidiBuffer& midi) noexcept
{
    // The pad notes are this block's to change unless the message thread is resetting one at
    // this very moment; the audio thread then leaves them for this block instead of waiting.
    audioChangesPadNotes.store (true);
    const bool mayChangePadNotes = ! messageChangesPadNotes.load();

    if (mayChangePadNotes)
        takePadResets();
    else
        audioChangesPadNotes.store (false);

    // Raw bytes, not MidiMessage copies: a long system-exclusive message would allocate.
    for (const auto metadata : midi)
    {
        Event event;

        if (Event::read (metadata.data, metadata.numBytes, event))
            handleEvent (event, mayChangePadNotes);
    }

    audioChangesPadNotes.store (false);
}

void MidiMapping::handleEvent (const Event& event, bool mayChangePadNotes) noexcept
{
    const auto learn = learnTarget.load();

    if (learn >= kFirstPadLearnTarget && learn < kFirstPadLearnTarget + kNumPadNotes)
    {
        // Only a played note teaches a pad; anything else leaves the learn armed, as does a
        // note in a block that may not change the pad notes (the next press of it teaches).
        if (event.kind == Event::Kind::noteOn && mayChangePadNotes)
            learnPadNote (learn, event.number);
    }
    else if (learn >= 0 && learn < kNumTargets)
    {
        learnTargetFrom (learn, event);
    }
    else
    {
        playMappings (event);
    }
}

void MidiMapping::learnPadNote (int learn, int note) noexcept
{
    // The note becomes this pad's alone; a target that listened to it loses it.
    const auto pad = learn - kFirstPadLearnTarget;
    auto notes = loadPadNotes();
    MidiMappingValues::movePadNote (notes, pad, note);

    for (auto& mapping : targetMappings)
        if (mapping.load() == kNoteMappingOffset + note)
            mapping.store (kNone);

    storePadNotes (notes, pad);
    finishLearn (learn);
}

void MidiMapping::learnTargetFrom (int learn, const Event& event) noexcept
{
    switch (event.kind)
    {
        case Event::Kind::controller:
            if (! isLearnableController (event.number))
                return;

            targetMappings[at (learn)].store (event.number);
            finishLearn (learn);
            return;

        case Event::Kind::noteOn:
            // A note a pad plays cannot also drive a target; the editor shows the refusal.
            if (anyPadUses (event.number))
            {
                conflictNote.store (event.number);
                return;
            }

            targetMappings[at (learn)].store (kNoteMappingOffset + event.number);
            finishLearn (learn);
            return;

        case Event::Kind::noteOff:
            return;
    }
}

void MidiMapping::finishLearn (int learn) noexcept
{
    // Only this learn ends here: had the editor meanwhile cancelled it or armed another one, its
    // choice stays.
    auto expected = learn;
    learnTarget.compare_exchange_strong (expected, kNone);
    mappingsDirty.store (true);
}

void MidiMapping::playMappings (const Event& event) noexcept
{
    const bool isController = event.kind == Event::Kind::controller;
    const auto key = isController ? event.number : kNoteMappingOffset + event.number;

    for (int k = 0; k < kNumTargets; ++k)
    {
        if (targetMappings[at (k)].load() != key)
            continue;

        if (k < kNumParameterTargets)
        {
            // A note-off carries no value for a parameter.
            if (event.kind == Event::Kind::noteOff)
                continue;

            pendingTargetValues[at (k)].store ((float) event.value / kMaxMidiValue);
        }
        else
        {
            // One request per press: the controller or note must go off before it asks again.
            const auto bank = k - kNumParameterTargets;
            const bool on = isController ? event.value > kBankControllerOnAbove : event.kind == Event::Kind::noteOn;

            if (on && ! bankTargetOn[at (bank)])
                bankRequest.store (bank);

            bankTargetOn[at (bank)] = on;
        }
    }
}
