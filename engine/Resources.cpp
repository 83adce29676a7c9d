#include "engine/Resources.h"

#include "BinaryData.h"

namespace
{
bool isNullOrEmpty (const char* name) noexcept
{
    return name == nullptr || *name == 0;
}
} // namespace

namespace Resources
{
const char* getNamed (const char* resourceName, int& sizeInBytes) noexcept
{
    // An empty name hashes to 0; a resource whose name happened to hash to 0 would answer it.
    if (isNullOrEmpty (resourceName))
    {
        sizeInBytes = 0;
        return nullptr;
    }

    return BinaryData::getNamedResource (resourceName, sizeInBytes);
}

const char* getOriginalFilename (const char* resourceName) noexcept
{
    // The generated lookup compares the name with strcmp, which reads a null pointer.
    if (isNullOrEmpty (resourceName))
        return nullptr;

    return BinaryData::getNamedResourceOriginalFilename (resourceName);
}

juce::StringArray namesWithExtension (juce::StringRef extension)
{
    juce::StringArray names;
    juce::String suffix (extension);

    if (! suffix.startsWithChar ('.'))
        suffix = "." + suffix;

    if (suffix == ".")
        return names;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (juce::String::fromUTF8 (BinaryData::originalFilenames[i]).endsWithIgnoreCase (suffix))
            names.add (juce::String::fromUTF8 (BinaryData::namedResourceList[i]));

    return names;
}
} // namespace Resources
