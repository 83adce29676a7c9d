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

void MidiMapping::resetPadNote (int pad) noexcept
{
    const auto p = juce::jlimit (0, kNumPadNotes - 1, pad);
    const auto note = defaultPadNote (p);

    for (int other = 0; other < kNumPadNotes; ++other)
    {
        if (other != p && padNotes[at (other)].load() == note)
        {
            padNotes[at (p)].store (kNone);
            return;
        }
    }

    padNotes[at (p)].store (note);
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
    // Raw bytes, not MidiMessage copies: a long system-exclusive message would allocate.
    for (const auto metadata : midi)
    {
        Event event;

        if (Event::read (metadata.data, metadata.numBytes, event))
            handleEvent (event);
    }
}

void MidiMapping::handleEvent (const Event& event) noexcept
{
    const auto learn = learnTarget.load();

    if (learn >= kFirstPadLearnTarget && learn < kFirstPadLearnTarget + kNumPadNotes)
    {
        // Only a played note teaches a pad; anything else leaves the learn armed.
        if (event.kind == Event::Kind::noteOn)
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
    const auto pad = learn - kFirstPadLearnTarget;

    // Keep the note unique to this pad: a pad that had it goes back to its default note, or to
    // none when that default is the note itself or another pad holds it already (two pads on one
    // note would leave the second unplayable); a target that listened to the note loses it.
    for (int other = 0; other < kNumPadNotes; ++other)
    {
        if (other == pad || padNotes[at (other)].load() != note)
            continue;

        const auto fallback = defaultPadNote (other);
        bool fallbackTaken = fallback == note;

        for (int holder = 0; holder < kNumPadNotes && ! fallbackTaken; ++holder)
            fallbackTaken = holder != other && holder != pad && padNotes[at (holder)].load() == fallback;

        padNotes[at (other)].store (fallbackTaken ? kNone : fallback);
    }

    for (auto& mapping : targetMappings)
        if (mapping.load() == kNoteMappingOffset + note)
            mapping.store (kNone);

    padNotes[at (pad)].store (note);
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
