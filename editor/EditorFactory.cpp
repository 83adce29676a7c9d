/*
 * Returns a heap-allocated editor through a raw pointer, so the caller takes ownership.
 */
#include "editor/EditorFactory.h"

#include "editor/QuillmoorEditor.h"

juce::AudioProcessorEditor* createQuillmoorEditor (QuillmoorProcessor& processor)
{
    return new QuillmoorEditor (processor);
}
