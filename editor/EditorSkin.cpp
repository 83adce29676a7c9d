// Applying, restoring and drawing a skin. Choosing one (the SKIN menu and the file dialog) joins
// with the skin surfaces.

#include "editor/QuillmoorEditor.h"

namespace
{
constexpr int kMaxSkinImageWidth = 1600;
const juce::String builtInPrefix { "builtin:" };
const juce::String legacyDarkSkinId { "dark-mint" };
const juce::String lightSkinId { "light-mint" };

/** True when a stored skin id can only name a file directly inside the skins folder: a state from
    a host or a preset must not steer the editor to read a file anywhere else. */
bool isPlainFileName (const juce::String& name)
{
    return name.isNotEmpty() && ! name.containsAnyOf ("/\\:") && name != "." && name != ".." &&
           ! juce::File::isAbsolutePath (name);
}
} // namespace

void QuillmoorEditor::applySkin (const Skin* skin)
{
    if (skin != nullptr)
    {
        currentSkin = *skin;
        auto colours = skin->colours;
        mainLook.applySkinColours (&colours);
        skinImage = skin->image;

        if (skinImage.isValid() && skinImage.getWidth() > kMaxSkinImageWidth)
        {
            const int height = juce::jmax (1, skinImage.getHeight() * kMaxSkinImageWidth / skinImage.getWidth());
            skinImage = skinImage.rescaled (kMaxSkinImageWidth, height, juce::Graphics::highResamplingQuality);
        }
    }
    else
    {
        currentSkin.reset();
        skinImage = {};
        mainLook.applySkinColours (nullptr);
        currentSkinId.clear();
    }

    skinImageForWindow = {};
    ++skinSerial;
    writeOption ("uiSkin", currentSkinId);
    darkToggle.setEnabled (true);

    mainLook.setDarkMode (darkToggle.getToggleState());
    modulePanel.setDarkMode (darkToggle.getToggleState());
    menuLook.applyFactoryAccent();
    gestureGrid.getMenuLook().applyFactoryAccent();

    lookAndFeelChanged();
    sendLookAndFeelChange();
    repaint();
}

void QuillmoorEditor::selectBuiltInSkin (const juce::String& requestedId)
{
    auto id = requestedId;

    if (id == legacyDarkSkinId)
    {
        id = lightSkinId;
        darkToggle.setToggleState (true, juce::dontSendNotification);
        writeOption ("uiDarkMode", true);
    }

    for (const auto& entry : getBuiltInSkins())
    {
        if (entry.id != id)
            continue;

        if (entry.data == nullptr)
            return;

        const auto skin = parseSkinJson (juce::String::fromUTF8 (entry.data, entry.size));

        if (! skin.has_value())
            return;

        currentSkinFile = juce::File();
        currentSkinId = builtInPrefix + id;
        applySkin (&*skin);
        return;
    }
}

void QuillmoorEditor::restoreSkin()
{
    const auto stored = processor.getStateProperty ("uiSkin");
    auto id = stored.isVoid() ? juce::String() : stored.toString();

    if (stored.isVoid() && static_cast<bool> (processor.getStateProperty ("uiGreenAccent")))
        id = builtInPrefix + lightSkinId;

    if (id.isEmpty())
        return;

    if (id.startsWith (builtInPrefix))
    {
        selectBuiltInSkin (id.fromFirstOccurrenceOf (builtInPrefix, false, false));
        return;
    }

    if (! isPlainFileName (id))
        return;

    const auto folder = getSkinsFolder();
    const auto file = folder.getChildFile (id);

    if (file.getParentDirectory() != folder || ! file.existsAsFile())
        return;

    if (const auto skin = readSkinFile (file))
    {
        currentSkinFile = file;
        currentSkinId = file.getFileName();
        applySkin (&*skin);
    }
}

bool QuillmoorEditor::isDarkModeOn() const
{
    return darkToggle.getToggleState();
}

void QuillmoorEditor::drawSkinImage (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (skinImage.isNull() || ! currentSkin.has_value() || getWidth() <= 0 || getHeight() <= 0)
        return;

    // Scaling the picture for every bay costs more than the rest of the paint; it is scaled to
    // the window once and then only blended into each area.
    if (skinImageForWindow.getBounds() != getLocalBounds())
    {
        skinImageForWindow = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
        juce::Graphics placed (skinImageForWindow);
        placed.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        placed.drawImage (
            skinImage, getLocalBounds().toFloat(),
            juce::RectanglePlacement (juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination),
            false);
    }

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area.toNearestInt());
    g.setOpacity (currentSkin->opacity);
    g.drawImageAt (skinImageForWindow, 0, 0);
}
