#pragma once

#include <juce_core/juce_core.h>

/** The texts the editor's timer shows, as pure functions so that they can be checked alone.
    Any thread. */
namespace EditorStatus
{
/** Ticks the note-conflict message stays in place of the key legend (2 s at 20 Hz). */
inline constexpr int conflictMessageTicks = 40;

/** The key legend of the GESTURES bay. */
juce::String keyLegend();

/** The tempo display's suffix for a tempo source (0 host, 1 MIDI clock, 3 Link, others the
    internal clock): " BPM", " SYN", " LNK" or " TAP". */
juce::String tempoSuffix (int tempoSource);

/** The tempo display's tooltip for a tempo source. */
juce::String tempoTooltip (int tempoSource);

/** The tempo display's text: the tempo with one decimal and the source's suffix, or "MIDI LEARN"
    while a learn is armed. */
juce::String tempoText (double bpm, int tempoSource, bool learnArmed);

/** The "Ableton Link" toggle's tooltip. */
juce::String linkTooltip (bool enabled, int numPeers);

/** The legend's text after a refused note: "Note D1 already assigned to pad 3". pad is 1-based. */
juce::String conflictMessage (int note, int pad);

/** The division shift of the gesture display from the gesture's stored "macro.repeat" value
    (0..100): -2..2, rounded half away from zero. */
int divisionShift (float repeatValue);

/** The gesture info line: the name, a dot and the description up to its module letters. */
juce::String gestureInfoText (const juce::String& name, const juce::String& description);
} // namespace EditorStatus
