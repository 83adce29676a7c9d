/*
 * Compares a parsed skin with the JSON it was read from and aborts through require at the first
 * mismatch. Each colour is decoded again from its text, while name, opacity and image are held to
 * limits and defaults. Image bytes are not compared, so a caller may pass JSON whose image data is
 * left empty.
 */
#include "fuzz/SkinChecks.h"

#include "fuzz/FuzzSupport.h"

#include <cmath>

namespace fuzzing
{
namespace
{
/** The colour a "#rrggbb" string names, read independently of the product's reader. */
bool sameColour (const juce::Colour& colour, const juce::var& text)
{
    // A colour missing from the file is a void var and fails here.
    if (! text.isString())
        return false;

    const auto trimmed = text.toString().trim();

    if (trimmed.length() != 7 || trimmed[0] != '#' || ! trimmed.substring (1).containsOnly ("0123456789abcdefABCDEF"))
        return false;

    // The text holds six hex digits and no alpha, so full opacity is added: "#00ff88" must give
    // 0xff00ff88.
    return colour.getARGB() == (0xff000000u | (juce::uint32) trimmed.substring (1).getHexValue32());
}
} // namespace

void requireSkinMatchesItsFile (const Skin& skin, const juce::var& json)
{
    require (skin.name.length() <= SkinLimits::maxSkinNameChars, "a skin name longer than 40 characters");
    // A prefix is enough because a long name may be cut: 50 characters in the file may give the
    // first 40.
    require (json["name"].toString().startsWith (skin.name), "the skin name is not the start of the file's");

    const auto colours = json["colours"];
    require (sameColour (skin.colours.accent, colours["accent"]) &&
                 sameColour (skin.colours.chassis, colours["chassis"]) &&
                 sameColour (skin.colours.bay, colours["bay"]) && sameColour (skin.colours.pads, colours["pads"]) &&
                 sameColour (skin.colours.modules, colours["modules"]),
             "a skin colour is not the one its file writes");

    require (std::isfinite (skin.opacity) && skin.opacity >= 0.0f && skin.opacity <= 1.0f,
             "the skin image opacity is outside 0..1");

    if (! json["image"].isObject())
    {
        require (skin.opacity == Skin::defaultImageOpacity && skin.chassis && ! skin.bays && ! skin.image.isValid(),
                 "a skin without an image object does not keep the defaults");
    }

    // An image object without a decoded image is accepted.
    if (skin.image.isValid())
        require (isAcceptableSkinImageSize (skin.image.getWidth(), skin.image.getHeight()),
                 "a skin image beyond the size limits was decoded");
}
} // namespace fuzzing
