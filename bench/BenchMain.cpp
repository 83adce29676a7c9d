#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

// Like the tests, the benchmark process gets a home folder of its own, so the framework's
// settings and the product's per-user files (presets, mappings) never touch the user's. The
// framework runs for the whole process because processors need its message manager.
int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    char folderTemplate[] = "/tmp/quillmoor-bench-XXXXXX";
    const char* home = mkdtemp (folderTemplate);

    if (home != nullptr)
    {
        setenv ("HOME", home, 1);
        const auto config = std::string (home) + "/.config";
        setenv ("XDG_CONFIG_HOME", config.c_str(), 1);
    }

    {
        juce::ScopedJuceInitialiser_GUI framework;
        benchmark::RunSpecifiedBenchmarks();
    }

    benchmark::Shutdown();

    if (home != nullptr)
        juce::File (home).deleteRecursively();

    return 0;
}
