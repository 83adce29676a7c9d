#include "fuzz/FuzzSupport.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzing
{
namespace
{
juce::File& homeFolder()
{
    static juce::File folder;
    return folder;
}

juce::String& inputName()
{
    static juce::String name;
    return name;
}

void removeHome()
{
    if (homeFolder().isDirectory())
        homeFolder().deleteRecursively();
}

void collect (const juce::File& folder, const juce::String& prefix, std::vector<juce::String>& paths)
{
    // Hidden files too: the framework's own settings start with a dot.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto path = prefix + entry.getFile().getFileName();
        paths.push_back (path);

        if (entry.isDirectory())
            collect (entry.getFile(), path + "/", paths);
    }
}
} // namespace

juce::ScopedJuceInitialiser_GUI* framework = nullptr;

void initialise()
{
    // In memory where the machine has a tmpfs: the preset and mapping targets write a file for
    // every input.
    const std::string parent = juce::File ("/dev/shm").isDirectory() ? "/dev/shm" : "/tmp";
    std::string folderTemplate = parent + "/quillmoor-fuzz-XXXXXX";
    const char* folder = mkdtemp (folderTemplate.data());

    if (folder == nullptr)
    {
        std::fprintf (stderr, "cannot make a private home folder\n");
        std::abort();
    }

    setenv ("HOME", folder, 1);
    setenv ("XDG_CONFIG_HOME", (std::string (folder) + "/.config").c_str(), 1);
    homeFolder() = juce::File (folder);
    std::atexit (removeHome);

    // Kept for the whole run: the readers post to and check for the message thread. Held by an
    // object outside this file, so that the compiler keeps the pointer and the leak checker sees
    // the framework as still in use at exit.
    framework = new juce::ScopedJuceInitialiser_GUI();
}

juce::File home()
{
    return homeFolder();
}

juce::File appData()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

void setInputName (const juce::String& name)
{
    inputName() = name;
}

void fail (const juce::String& what)
{
    auto report = "broken promise: " + what;

    if (inputName().isNotEmpty())
        report << " (input " << inputName() << ")";

    std::fprintf (stderr, "%s\n", report.toRawUTF8());
    std::fflush (stderr);
    removeHome(); // abort skips the atexit handler, and fork runs abort once per finding
    std::abort();
}

void requireOnlyTheseFiles (std::initializer_list<const char*> allowed)
{
    std::vector<juce::String> paths;
    collect (homeFolder(), {}, paths);

    for (const auto& path : paths)
    {
        bool known = false;

        for (const auto* name : allowed)
        {
            const juce::String allowedPath (name);

            if (path == allowedPath || allowedPath.startsWith (path + "/"))
            {
                known = true;
                break;
            }
        }

        if (! known)
            fail ("a file appeared outside the reader's folders: " + path);
    }
}

void writeInput (const juce::File& file, const uint8_t* data, size_t size)
{
    // Not replaceWithData, which deletes the file for an empty input.
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (! out.openedOk() || (size > 0 && ! out.write (data, size)))
        fail ("cannot write the input to " + file.getFullPathName());
}
} // namespace fuzzing
