// Writes the seed corpus of every fuzz target from the project's own data: the test fixtures,
// the factory presets, the built-in skins and the sprite images, plus a few small images made
// here. Usage: quillmoor_fuzz_seeds FIXTURES_DIR RESOURCES_DIR OUTPUT_DIR; OUTPUT_DIR/<target>
// is replaced.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
/** The framework's host block around XML text as it is (comments and all). */
juce::MemoryBlock hostBlockOfText (const juce::MemoryBlock& text)
{
    constexpr int kHostBlockMarker = 0x21324356;
    juce::MemoryOutputStream out;
    out.writeInt (kHostBlockMarker);
    out.writeInt ((int) text.getSize());
    out.write (text.getData(), text.getSize());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::Array<juce::File> filesIn (const juce::File& folder, const juce::String& pattern)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, pattern);
    files.sort();
    return files;
}

juce::MemoryBlock contentsOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

juce::MemoryBlock encoded (juce::ImageFileFormat& format, int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setGradientFill (
        juce::ColourGradient (juce::Colours::teal, 0, 0, juce::Colours::orange, (float) width, (float) height, false));
    g.fillAll();

    juce::MemoryOutputStream out;
    format.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

class Corpus
{
public:
    Corpus (const juce::File& root, const char* target)
        : folder (root.getChildFile (target))
    {
        folder.deleteRecursively();
        folder.createDirectory();
    }

    void add (const juce::String& name, const juce::MemoryBlock& data)
    {
        const auto file = folder.getChildFile (name);
        const auto written =
            data.isEmpty() ? file.create().wasOk() : file.replaceWithData (data.getData(), data.getSize());

        if (! written)
        {
            std::fprintf (stderr, "cannot write the seed %s\n", name.toRawUTF8());
            failed = true;
        }
    }

    bool failed = false;

private:
    juce::File folder;
};
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: %s FIXTURES_DIR RESOURCES_DIR OUTPUT_DIR\n", argv[0]);
        return 2;
    }

    const juce::File fixtures (argv[1]), resources (argv[2]), output (argv[3]);
    const auto stateFixtures = filesIn (fixtures.getChildFile ("state"), "*");
    const auto presets = filesIn (resources.getChildFile ("presets"), "*.zembra");
    const auto skins = filesIn (resources.getChildFile ("skins"), "*.quillskin");

    if (stateFixtures.isEmpty() || presets.isEmpty() || skins.isEmpty())
    {
        std::fprintf (stderr, "the fixtures or resources folders hold no seeds\n");
        return 1;
    }

    // Host blocks: the state fixtures (".bin" are blocks already) and every factory preset.
    Corpus state (output, "state");
    for (const auto& file : stateFixtures)
        state.add (file.getFileName(),
                   file.hasFileExtension ("bin") ? contentsOf (file) : hostBlockOfText (contentsOf (file)));
    for (const auto& file : presets)
        state.add (file.getFileNameWithoutExtension() + ".block", hostBlockOfText (contentsOf (file)));

    // Preset files: the factory presets and the XML state fixtures as files.
    Corpus preset (output, "preset");
    for (const auto& file : presets)
        preset.add (file.getFileName(), contentsOf (file));
    for (const auto& file : stateFixtures)
        if (file.hasFileExtension ("xml"))
            preset.add (file.getFileName(), contentsOf (file));

    // Background images: the built-in skin's JPEG, small made images and the small sprites.
    juce::JPEGImageFormat jpeg;
    juce::PNGImageFormat png;
    const auto smallJpeg = encoded (jpeg, 24, 16);
    const auto smallPng = encoded (png, 24, 16);
    const unsigned char gif[] = { 0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                  0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04,
                                  0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01,
                                  0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b };

    Corpus image (output, "skin_image");
    image.add ("small.jpg", smallJpeg);
    image.add ("small.png", smallPng);
    image.add ("one-pixel.gif", juce::MemoryBlock (gif, sizeof (gif)));
    for (const auto& file : filesIn (resources.getChildFile ("images"), "*.png"))
        if (file.getSize() <= 8192)
            image.add (file.getFileName(), contentsOf (file));

    // Skin files: the built-in skins, and the one with an image again with a small JPEG and a
    // small PNG in its place, so most inputs decode quickly.
    Corpus skin (output, "skin");
    for (const auto& file : skins)
    {
        const auto text = file.loadFileAsString();
        skin.add (file.getFileName(), contentsOf (file));

        const auto comma = text.indexOf ("base64,");
        const auto end = comma < 0 ? -1 : text.indexOfChar (comma, '"');

        if (comma < 0 || end < 0)
            continue;

        juce::MemoryOutputStream builtInJpeg;
        if (juce::Base64::convertFromBase64 (builtInJpeg, text.substring (comma + 7, end)))
            image.add (file.getFileNameWithoutExtension() + ".jpg", builtInJpeg.getMemoryBlock());

        for (const auto* format : { "jpeg", "png" })
        {
            const auto& bytes = juce::String (format) == "jpeg" ? smallJpeg : smallPng;
            const auto small = text.substring (0, text.indexOf ("data:image/")) + "data:image/" + format + ";base64," +
                               juce::Base64::toBase64 (bytes.getData(), bytes.getSize()) + text.substring (end);
            skin.add (file.getFileNameWithoutExtension() + "-small-" + format + ".quillskin",
                      juce::MemoryBlock (small.toRawUTF8(), small.getNumBytesAsUTF8()));
        }
    }

    Corpus mapping (output, "mapping");
    for (const auto& file : filesIn (fixtures.getChildFile ("mappings"), "*"))
        mapping.add (file.getFileName(), contentsOf (file));

    return state.failed || preset.failed || image.failed || skin.failed || mapping.failed ? 1 : 0;
}
