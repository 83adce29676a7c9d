// Skin files: readSkinFile of a ".quillskin" file in the skins folder holding any bytes.
//
// Promises: text that is no JSON object with "format" "quillskin", "version" 1 and a "colours"
// object gives no skin; a skin read keeps the reader's promises (SkinChecks.h); reading writes
// nothing.

#include "fuzz/FuzzSupport.h"
#include "fuzz/SkinChecks.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzing::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = getSkinsFolder().getChildFile ("fuzzed.quillskin");
    fuzzing::writeInput (file, data, size);

    const auto skin = readSkinFile (file);
    const auto json = juce::JSON::parse (juce::String::createStringFromData (data, (int) size));

    if (! json.isObject() || json["format"].toString() != "quillskin" || (int) json["version"] != 1 ||
        ! json["colours"].isObject())
        fuzzing::require (! skin.has_value(), "text that is no skin gave a skin");

    if (skin.has_value())
        fuzzing::requireSkinMatchesItsFile (*skin, json);

    fuzzing::requireOnlyTheseFiles ({ ".config/Brenlow Audio/Quillmoor/Skins/fuzzed.quillskin" });
    return 0;
}
