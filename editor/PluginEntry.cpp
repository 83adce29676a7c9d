#include "editor/EditorFactory.h"

// The one place that creates the processor: both wrappers call it.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    auto* processor = new QuillmoorProcessor();
    processor->editorFactory = createQuillmoorEditor;
    return processor;
}
