#pragma once

#include "engine/QuillmoorProcessor.h"

/** Creates the processor's editor. Message thread. */
juce::AudioProcessorEditor* createQuillmoorEditor (QuillmoorProcessor& processor);
