#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

/** Shared by the fuzz targets: the private home folder every run works in, the check that a
    reader wrote nothing where it should not, and the way a broken promise is reported.

    A target is a file defining LLVMFuzzerTestOneInput. Built with libFuzzer it runs under the
    fuzzer's own main; in the ordinary builds the same file links with FuzzReplayMain.cpp, which
    feeds it every file it is given, so the seeds and the saved reproducers run as tests. */
namespace fuzzing
{
/** Points HOME and XDG_CONFIG_HOME at a new temporary folder, removed again at exit, and starts
    the framework with this thread as the message thread. Call once, before anything else. */
void initialise();

/** The private home folder of initialise(). */
juce::File home();

/** The per-user application-data folder inside home(). */
juce::File appData();

/** What the input in hand is called, for reports (the replay main sets it to the file name). */
void setInputName (const juce::String& name);

/** Prints "broken promise: <what>" with the input's name and aborts, which libFuzzer reports as
    a crash and saves the input for. */
[[noreturn]] void fail (const juce::String& what);

inline void require (bool condition, const char* what)
{
    if (! condition)
        fail (what);
}

/** Fails unless every file and folder below home() is one of `allowed` or a folder on the way to
    one of them. Paths are relative to home(), with '/' between the parts. */
void requireOnlyTheseFiles (std::initializer_list<const char*> allowed);

/** Replaces `file` by the bytes of one input. */
void writeInput (const juce::File& file, const uint8_t* data, size_t size);
} // namespace fuzzing
