/*
 * Declares the plugin's host parameters as one layout: switches, choices, one integer and float
 * ranges, each with its ID, display name, range and default. The small add helpers wrap the
 * framework's parameter classes so that createParameterLayout reads as a table, one call per
 * parameter. The order of those calls is the order of the host's parameter indices, so moving or
 * inserting a row renumbers what follows it.
 */
#include "engine/Parameters.h"

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// The second value is the framework's version hint, which Audio Unit hosts use to order
// parameters. It is 1 for all the parameters built here.
juce::ParameterID pid (const char* id)
{
    return { id, 1 };
}

void addSwitch (Layout& layout, const char* id, const char* name, bool defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (pid (id), name, defaultValue));
}

// The parameter's value is an index into choices, so the order of the strings carries meaning:
// inserting one in the middle changes what a stored index selects. defaultIndex counts from 0.
void addChoice (Layout& layout, const char* id, const char* name, const juce::StringArray& choices, int defaultIndex)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (pid (id), name, choices, defaultIndex));
}

// A skew of 1 is linear; below 1 it gives the low end more of the control's travel. With 40 to
// 18000 and a skew of 0.3, the halfway position is 40 + 17960 * 0.5^(1 / 0.3), about 1822. Values
// snap to multiples of interval counted from start.
void addFloat (Layout& layout, const char* id, const char* name, float start, float end, float interval,
               float skew, float defaultValue, const char* label)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        pid (id), name, juce::NormalisableRange<float> (start, end, interval, skew), defaultValue,
        juce::AudioParameterFloatAttributes().withLabel (label)));
}

// The plain value runs from 0 to 100, not 0 to 1, so code that reads it has to scale it, as the
// motion amount does with its factor of 0.01.
void addPercent (Layout& layout, const char* id, const char* name, float defaultValue)
{
    addFloat (layout, id, name, 0.0f, 100.0f, 0.1f, 1.0f, defaultValue, "%");
}

void addMilliseconds (Layout& layout, const char* id, const char* name, float start, float end, float defaultValue)
{
    addFloat (layout, id, name, start, end, 0.1f, 1.0f, defaultValue, "ms");
}

// One list serves the stutter, gate and delay divisions, so a change here shifts the indices of
// all three. Index 3 is "1/8" and index 4 is "1/16".
const juce::StringArray& divisions()
{
    static const juce::StringArray list { "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64" };
    return list;
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Layout layout;

    addSwitch (layout, "global.enabled", "On/Off", true);
    addPercent (layout, "global.dryWet", "Dry/Wet", 100.0f);
    addFloat (layout, "global.outputGain", "Output", -24.0f, 6.0f, 0.1f, 1.0f, 0.0f, "dB");
    addChoice (layout, "global.triggerMode", "Trigger Mode", { "MIDI", "Auto" }, 0);
    // Default index 7 is "Hold", the last entry and the only one that is not a note or bar length.
    addChoice (layout, "global.gestureLength", "Gesture Length",
               { "1/16", "1/8", "1/4", "1/2", "1 Bar", "2 Bars", "4 Bars", "Hold" }, 7);
    addChoice (layout, "global.quantize", "Quantize", { "Off", "1/32", "1/16", "1/8", "1/4", "1/2", "1 Bar" }, 2);
    addSwitch (layout, "global.latch", "Latch", false);
    addSwitch (layout, "global.limiter", "Limiter", true);
    // Carries a "stutter." ID but sits among the global rows; its place here fixes its host index,
    // so it can't be moved down to the stutter block for tidiness.
    addSwitch (layout, "stutter.trigger", "Gesture Trigger", false);

    addPercent (layout, "macro.repeat", "Repeat", 50.0f);
    addSwitch (layout, "macro.repeatDiv", "Repeat Div", true);
    addPercent (layout, "macro.movement", "Movement", 50.0f);
    addPercent (layout, "macro.space", "Space", 50.0f);
    addPercent (layout, "macro.destroy", "Destroy", 0.0f);

    // Of the blocks with an "on" switch this is the only one that starts switched on; the others
    // default to false.
    addSwitch (layout, "stutter.on", "Stutter On", true);
    addChoice (layout, "stutter.division", "Stutter Division", divisions(), 3);
    addChoice (layout, "stutter.divisionType", "Stutter Div Type", { "Straight", "Dotted", "Triplet" }, 0);
    addMilliseconds (layout, "stutter.smoothing", "Stutter Smoothing", 1.0f, 50.0f, 8.0f);
    addSwitch (layout, "stutter.reverse", "Stutter Reverse", false);

    addSwitch (layout, "gate.on", "Gate On", false);
    addChoice (layout, "gate.division", "Gate Division", divisions(), 4);
    addPercent (layout, "gate.depth", "Gate Depth", 100.0f);
    addMilliseconds (layout, "gate.attack", "Gate Attack", 0.1f, 50.0f, 2.0f);
    addMilliseconds (layout, "gate.release", "Gate Release", 1.0f, 200.0f, 30.0f);
    // The range 0 to 255 spans eight bits, and the default 85 is binary 01010101, every other bit
    // set. It is the only integer parameter, so it is built without a helper.
    layout.add (std::make_unique<juce::AudioParameterInt> (pid ("gate.pattern"), "Gate Pattern", 0, 255, 85));

    addSwitch (layout, "filter.on", "Filter On", false);
    addChoice (layout, "filter.type", "Filter Type", { "Low-pass", "High-pass", "Band-pass" }, 0);
    addFloat (layout, "filter.cutoff", "Filter Cutoff", 40.0f, 18000.0f, 1.0f, 0.3f, 1200.0f, "Hz");
    addPercent (layout, "filter.resonance", "Filter Resonance", 30.0f);
    addFloat (layout, "filter.mod", "Filter Mod", -4.0f, 4.0f, 0.1f, 1.0f, 2.0f, "oct");

    addSwitch (layout, "pitch.on", "Pitch On", false);
    // Steps of 0.01 semitone are one cent; the default of -12 is an octave down.
    addFloat (layout, "pitch.semitones", "Pitch", -24.0f, 24.0f, 0.01f, 1.0f, -12.0f, "st");
    addMilliseconds (layout, "pitch.glide", "Pitch Glide", 0.0f, 500.0f, 80.0f);

    addSwitch (layout, "delay.on", "Delay On", false);
    addChoice (layout, "delay.division", "Delay Division", divisions(), 3);
    addPercent (layout, "delay.feedback", "Delay Feedback", 40.0f);
    addFloat (layout, "delay.filterFreq", "Delay Filter", 200.0f, 18000.0f, 1.0f, 0.3f, 4000.0f, "Hz");
    addPercent (layout, "delay.mix", "Delay Mix", 35.0f);
    addSwitch (layout, "delay.pingpong", "Ping-Pong", true);

    addSwitch (layout, "crush.on", "Crush On", false);
    addFloat (layout, "crush.bits", "Crush Bits", 2.0f, 16.0f, 0.1f, 1.0f, 8.0f, "");
    addFloat (layout, "crush.rate", "Crush Rate", 1.0f, 50.0f, 1.0f, 1.0f, 4.0f, "x");
    addPercent (layout, "crush.mix", "Crush Mix", 100.0f);

    addSwitch (layout, "tape.on", "Tape Stop On", false);
    addPercent (layout, "tape.curve", "Tape Curve", 50.0f);

    addSwitch (layout, "reverb.on", "Reverb On", false);
    addPercent (layout, "reverb.size", "Reverb Size", 50.0f);
    addPercent (layout, "reverb.damp", "Reverb Damp", 50.0f);
    addPercent (layout, "reverb.mix", "Reverb Mix", 30.0f);

    addSwitch (layout, "divide.on", "Divide On", false);
    addChoice (layout, "divide.factor", "Divide Factor", { "/2", "/3", "x2" }, 0);
    addChoice (layout, "divide.bars", "Divide Bars", { "1 Bar", "2 Bars", "4 Bars" }, 0);
    addMilliseconds (layout, "divide.smoothing", "Divide Smoothing", 1.0f, 80.0f, 15.0f);

    addSwitch (layout, "flanger.on", "Flanger On", false);
    // With a skew of 0.4 the halfway position lands near 1.78 Hz, which leaves fine control over
    // slow rates.
    addFloat (layout, "flanger.rate", "Flanger Rate", 0.02f, 10.0f, 0.01f, 0.4f, 0.25f, "Hz");
    addFloat (layout, "flanger.depth", "Flanger Depth", 0.5f, 15.0f, 0.1f, 1.0f, 6.0f, "ms");
    addPercent (layout, "flanger.feedback", "Flanger Feedback", 30.0f);
    addPercent (layout, "flanger.mix", "Flanger Mix", 50.0f);
    addSwitch (layout, "flanger.stereo", "Flanger Stereo", true);

    addSwitch (layout, "drive.on", "Drive On", false);
    addPercent (layout, "drive.amount", "Drive Amount", 35.0f);
    addPercent (layout, "drive.tone", "Drive Tone", 50.0f);
    addPercent (layout, "drive.mix", "Drive Mix", 100.0f);

    addSwitch (layout, "ringmod.on", "Ring Mod On", false);
    addFloat (layout, "ringmod.freq", "Ring Mod Freq", 1.0f, 4000.0f, 0.1f, 0.3f, 220.0f, "Hz");
    addPercent (layout, "ringmod.mix", "Ring Mod Mix", 60.0f);

    // These strings must keep the order of the motion::Target enum, because factors truncates the
    // stored value straight to it: index 6, "Volume", is targetVolume. The shape and direction
    // rows below mirror motion::Shape and motion::Direction in the same way.
    addChoice (layout, "motion.target", "Motion Target",
               { "Off", "Filter Cutoff", "Pitch", "Gate Depth", "Crush Mix", "Delay Mix", "Volume" }, 0);
    addChoice (layout, "motion.shape", "Motion Shape", { "Line", "Accel", "Decel", "S-Curve", "Impulse", "Random" }, 0);
    addChoice (layout, "motion.direction", "Motion Direction", { "Up", "Down", "Up-Down" }, 0);
    addPercent (layout, "motion.amount", "Motion Amount", 50.0f);

    // The last two rows complete the 72 that kNumParameters states; that constant is written by
    // hand, so it has to change with any row added or removed.
    addFloat (layout, "clock.bpm", "Clock BPM", 40.0f, 240.0f, 0.01f, 1.0f, 120.0f, "BPM");
    addSwitch (layout, "link.enabled", "Ableton Link", false);

    return layout;
}
