#include "editor/EditorFactory.h"

juce::AudioProcessorEditor* createQuillmoorEditor (QuillmoorProcessor& processor)
{
    // Until the product's own editor exists, the framework's generic editor shows the parameters.
    return new juce::GenericAudioProcessorEditor (processor);
}
