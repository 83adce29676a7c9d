// quillmoor_artwork: draws the product's images and built-in skins into a Quillmoor source tree.
//
//     quillmoor_artwork <repository root> [--preview <folder>]
//
// writes resources/images/<name>.png (the editor background and the twenty sprites) and
// resources/skins/<name>.quillskin (the three built-in skins, "Fluo Full" with its JPEG picture).
// With --preview it also writes contact sheets to the folder that show the sprites the way the
// product draws them (at their drawn sizes, tinted, nine-sliced), at 1x and 2x.

#include "Preview.h"
#include "Skins.h"
#include "Sprites.h"

#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
bool writePng (const juce::Image& image, const juce::File& file)
{
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat png;

    if (! png.writeImageToStream (image, stream))
        return false;

    return file.replaceWithData (stream.getData(), stream.getDataSize());
}

int fail (const juce::String& message)
{
    std::cerr << message << std::endl;
    return 1;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2 && ! (argc == 4 && juce::String (argv[2]) == "--preview"))
        return fail ("usage: quillmoor_artwork <repository root> [--preview <folder>]");

    const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (! root.getChildFile ("CMakeLists.txt").existsAsFile() || ! root.getChildFile ("resources").isDirectory())
        return fail ("not a Quillmoor source tree (no CMakeLists.txt and resources/): " + root.getFullPathName());

    const auto images = root.getChildFile ("resources/images");
    const auto skins = root.getChildFile ("resources/skins");

    if (! images.createDirectory() || ! skins.createDirectory())
        return fail ("cannot create resources/images and resources/skins");

    for (const auto& description : artwork::imageTable())
    {
        const auto image = description.paint();

        if (image.getWidth() != description.width || image.getHeight() != description.height)
            return fail (juce::String ("wrong size drawn for ") + description.fileName);

        if (! writePng (image, images.getChildFile (description.fileName)))
            return fail (juce::String ("cannot write ") + description.fileName);

        std::cout << "images/" << description.fileName << std::endl;
    }

    const auto jpeg = artwork::encodeFluoPicture();

    for (const auto& skin : artwork::skinTable())
    {
        const auto text = artwork::makeSkinText (skin, skin.withPicture ? &jpeg : nullptr);

        if (! skins.getChildFile (skin.fileName).replaceWithText (text, false, false, "\n"))
            return fail (juce::String ("cannot write ") + skin.fileName);

        std::cout << "skins/" << skin.fileName << std::endl;
    }

    if (argc == 4)
    {
        const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));

        if (! folder.createDirectory())
            return fail ("cannot create " + folder.getFullPathName());

        for (const auto scale : { 1, 2 })
        {
            const auto name = "artwork-preview-" + juce::String (scale) + "x.png";

            if (! writePng (artwork::paintPreview (images, (float) scale), folder.getChildFile (name)))
                return fail ("cannot write the preview " + name);
        }

        if (! writePng (artwork::paintSkinPreview (jpeg), folder.getChildFile ("artwork-preview-fluo-full.png")) ||
            ! writePng (juce::ImageFileFormat::loadFrom (jpeg.getData(), jpeg.getSize()),
                        folder.getChildFile ("artwork-preview-fluo-picture.png")))
            return fail ("cannot write the skin previews");
    }

    return 0;
}
