// Host state blocks: QuillmoorProcessor::setStateInformation with any bytes.
//
// Promises: a block the framework's reader must not be given (stateXml::isUnsafeHostBlock) or
// that it does not turn into a "ZembraState" element changes nothing at all; after any block every value the audio
// thread reads is in range, and the only file that may appear is the mapping file (written when an old state brings its
// controller mappings along).

#include "engine/StateXml.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ProcessorChecks.h"

#include <limits>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzing::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static fuzzing::ProcessorUnderTest underTest;
    auto& processor = underTest.processor;

    if (size > (size_t) std::numeric_limits<int>::max())
        return -1;

    const auto before = underTest.prepareForInput();

    processor.setStateInformation (data, (int) size);
    processor.handleUpdateNowIfNeeded();

    // Only a block that changed something is parsed here, to see that it holds a state: the
    // framework's reader is the slowest part of an input (and it hangs on or reads past some of
    // what the guard refuses). A block that changed nothing leaves the values as they were.
    if (! fuzzing::isUnchanged (underTest, before))
    {
        const auto xml = stateXml::isUnsafeHostBlock (data, size)
                             ? nullptr
                             : juce::AudioProcessor::getXmlFromBinary (data, (int) size);

        if (xml == nullptr || xml->getTagName() != "ZembraState")
            fuzzing::requireUnchanged (underTest, before, "a block without a state was not ignored");

        fuzzing::requireEverythingInRange (processor);
    }

    fuzzing::requireOnlyTheseFiles ({ ".config/Zazazozuzov/Quillmoor/Presets/midi-mappings.xml" });
    return 0;
}
