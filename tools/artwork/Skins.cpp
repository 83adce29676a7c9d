/*
 * Turns a fixed table of skins into the JSON text of skin files and encodes the picture that one
 * of them carries. The JPEG bytes from encodeFluoPicture are meant to be handed to makeSkinText,
 * which embeds them as text. Chassis, pad and module colours are shared constants, while accent
 * and bay come from the table entry.
 */
#include "Skins.h"

#include "Backdrops.h"

#include <juce_graphics/juce_graphics.h>

namespace artwork
{
namespace
{
// Shared by the three skins: the grey chassis, the pad and module colours.
constexpr const char* kChassis = "#929390";
constexpr const char* kPads = "#46474b";
constexpr const char* kModules = "#979795";

// How the editor shows the picture: at 55 % over the chassis and inside the bays.
constexpr double kPictureOpacity = 0.55;

// JPEG quality 0..1: the thin lines keep clean edges at the size the editor shows the picture.
constexpr float kJpegQuality = 0.75f;
} // namespace

const std::vector<SkinDescription>& skinTable()
{
    static const std::vector<SkinDescription> table {
        { "light-mint.quillskin", "Light Mint", "2026-09-21T00:00:00Z", "#3f6f68", "#3d3d3d", false },
        { "fluo-green.quillskin", "Fluo Green", "2026-09-21T12:35:02.250Z", "#00ff88", "#595454", false },
        { "fluo-full.quillskin", "Fluo Full", "2026-09-21T12:35:02.250Z", "#00ff88", "#595454", true },
    };
    return table;
}

// The jpeg pointer alone decides whether a picture is embedded; skin.withPicture is not read here,
// so the caller has to match the two.
juce::String makeSkinText (const SkinDescription& skin, const juce::MemoryBlock* jpeg)
{
    auto colours = std::make_unique<juce::DynamicObject>();
    colours->setProperty ("accent", skin.accent);
    colours->setProperty ("chassis", kChassis);
    colours->setProperty ("bay", skin.bay);
    colours->setProperty ("pads", kPads);
    colours->setProperty ("modules", kModules);

    // Stays void without a picture, so the image key is still written, with the value null.
    juce::var image;

    if (jpeg != nullptr)
    {
        auto picture = std::make_unique<juce::DynamicObject>();
        picture->setProperty ("data",
                              "data:image/jpeg;base64," + juce::Base64::toBase64 (jpeg->getData(), jpeg->getSize()));
        picture->setProperty ("opacity", kPictureOpacity);
        picture->setProperty ("chassis", true);
        picture->setProperty ("bays", true);
        // release() hands the object to the reference-counted var, which then owns it; the
        // unique_ptr must not delete it too.
        image = juce::var (picture.release());
    }

    // Properties are written in the order they are set, so moving these lines changes the file's
    // key order.
    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty ("format", "quillskin");
    root->setProperty ("version", 1);
    root->setProperty ("product", "Quillmoor");
    root->setProperty ("name", skin.name);
    root->setProperty ("created", skin.created);
    root->setProperty ("colours", juce::var (colours.release()));
    root->setProperty ("image", image);

    return juce::JSON::toString (juce::var (root.release())) + "\n";
}

juce::MemoryBlock encodeFluoPicture()
{
    juce::MemoryOutputStream stream;
    juce::JPEGImageFormat jpeg;
    // Has to come before writing, as the writer reads the quality when it encodes.
    jpeg.setQuality (kJpegQuality);
    jpeg.writeImageToStream (paintFluoPicture(), stream);
    return stream.getMemoryBlock();
}
} // namespace artwork
