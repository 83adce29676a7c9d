// Skin background images: parseSkinJson of a valid skin whose image data URL carries any bytes.
//
// Promises: the skin is always valid; an image is decoded only when its header declares a size
// within the limits, and then has that size or less; otherwise the skin has no image.

#include "fuzz/FuzzSupport.h"
#include "fuzz/SkinChecks.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzing::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto skinWithImage = [] (const juce::String& dataUrl)
    {
        return R"({"format":"quillskin","version":1,"name":"Fuzzed",)"
               R"("colours":{"accent":"#00ff88","chassis":"#929390","bay":"#595454","pads":"#46474b",)"
               R"("modules":"#979795"},"image":{"data":")" +
               dataUrl + R"(","opacity":0.5,"chassis":true,"bays":true}})";
    };

    const auto skin = parseSkinJson (skinWithImage ("data:image/png;base64," + juce::Base64::toBase64 (data, size)));
    fuzzing::require (skin.has_value(), "a valid skin with any image bytes was refused");

    // The checks read everything of the file but the image bytes: the same file without them
    // parses in a fraction of the time.
    static const auto file = juce::JSON::parse (skinWithImage ("data:image/png;base64,"));
    fuzzing::requireSkinMatchesItsFile (*skin, file);
    fuzzing::require (skin->opacity == 0.5f && skin->chassis && skin->bays, "the image settings were not read");

    if (skin->image.isValid())
    {
        const auto declared = readDeclaredImageSize (data, size);
        fuzzing::require (declared.has_value() && isAcceptableSkinImageSize (declared->x, declared->y),
                          "an image was decoded without a header declaring an acceptable size");
        fuzzing::require (skin->image.getWidth() <= declared->x && skin->image.getHeight() <= declared->y,
                          "a decoded image is larger than its header declares");
    }

    fuzzing::requireOnlyTheseFiles ({});
    return 0;
}
