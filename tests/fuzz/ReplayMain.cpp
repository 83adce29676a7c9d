// Runs a fuzz target over files instead of under libFuzzer: each argument is an input file or a
// folder of them. The seeds and the saved reproducers run this way in every build, so an input
// that once broke a promise stays a test. A broken promise aborts with its input's name.

#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

int main (int argc, char** argv)
{
    std::vector<juce::File> inputs;

    for (int i = 1; i < argc; ++i)
    {
        const juce::File path (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));

        if (path.isDirectory())
        {
            auto files = path.findChildFiles (juce::File::findFiles, false);
            std::sort (files.begin(), files.end());
            inputs.insert (inputs.end(), files.begin(), files.end());
        }
        else if (path.existsAsFile())
        {
            inputs.push_back (path);
        }
        else
        {
            std::fprintf (stderr, "no such input: %s\n", argv[i]);
            return 1;
        }
    }

    if (inputs.empty())
    {
        std::fprintf (stderr, "no inputs given\n");
        return 1;
    }

    LLVMFuzzerInitialize (&argc, &argv);

    for (const auto& input : inputs)
    {
        juce::MemoryBlock data;

        if (! input.loadFileAsData (data))
        {
            std::fprintf (stderr, "cannot read %s\n", input.getFullPathName().toRawUTF8());
            return 1;
        }

        fuzzing::setInputName (input.getFullPathName());
        LLVMFuzzerTestOneInput (static_cast<const uint8_t*> (data.getData()), data.getSize());
    }

    std::printf ("%d inputs kept every promise\n", (int) inputs.size());
    return 0;
}
