#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The program lists a VST3 host reads from the plug-in's edit controller (its unit information),
    which the framework's hosting does not hand on when the plug-in has no program parameter.
    A VST3 validator scans these lists and fails a program without a name. */
namespace vst3programs
{
/** The name of every program in every program list of the built bundle's edit controller, in
    list order; nothing when the module, its factory, the controller or its unit information
    cannot be reached (the reason then goes to the test log). Creates its own component and
    controller from the module's factory and connects them, as a host does. Message thread. */
std::optional<juce::StringArray> listedProgramNames();
} // namespace vst3programs
