// Skin files: readSkinFile of a ".quillskin" file in the skins folder holding any bytes.
//
// Promises: text that is no JSON object with "format" "quillskin", "version" 1 and a "colours"
// object gives no skin (nor does text the reader refuses before parsing); a skin read keeps the
// reader's promises (SkinChecks.h); reading writes nothing.

#include "engine/StateXml.h"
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

    // Only a text the reader took is parsed here: the framework's JSON reader overflows on some
    // of what the reader refuses.
    if (skin.has_value())
    {
        const auto json = juce::JSON::parse (stateXml::textOfFileBytes (juce::MemoryBlock (data, size)));
        const auto version = json["version"];
        const bool versionOne =
            version.isDouble() ? (double) version >= 1.0 && (double) version < 2.0 : (int) version == 1;

        fuzzing::require (json.isObject() && json["format"].toString() == "quillskin" && versionOne &&
                              json["colours"].isObject(),
                          "text that is no skin gave a skin");
        fuzzing::requireSkinMatchesItsFile (*skin, json);
    }

    fuzzing::requireOnlyTheseFiles ({ ".config/Brenlow Audio/Quillmoor/Skins/fuzzed.quillskin" });
    return 0;
}
