#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The name of a MIDI note wherever the editor shows one: sharps, with the octave number, note 36
    is "C1" (middle C in octave 3). Any thread. */
inline juce::String editorNoteName (int note)
{
    constexpr int middleCOctave = 3;
    return juce::MidiMessage::getMidiNoteName (note, true, true, middleCOctave);
}
