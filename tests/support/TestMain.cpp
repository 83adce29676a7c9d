#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <optional>

// Every test process gets a home folder of its own, so that the framework's settings and the
// product's per-user files (presets, mappings, skins) of one test never meet another test's, nor
// the user's.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    char folderTemplate[] = "/tmp/quillmoor-test-XXXXXX";
    const char* home = mkdtemp (folderTemplate);

    if (home != nullptr)
    {
        setenv ("HOME", home, 1);
        const auto config = std::string (home) + "/.config";
        setenv ("XDG_CONFIG_HOME", config.c_str(), 1);
    }

    int result = 0;
    {
        // Listing the tests must never start anything that could fail without a display.
        std::optional<juce::ScopedJuceInitialiser_GUI> framework;
        if (! testing::GTEST_FLAG (list_tests))
            framework.emplace();

        result = RUN_ALL_TESTS();
    }

    if (home != nullptr)
        juce::File (home).deleteRecursively();

    return result;
}
