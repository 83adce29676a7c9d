// Applying, restoring, loading and drawing a skin; the skin menu itself is in SkinSelection.

#include "editor/QuillmoorEditor.h"

namespace
{
constexpr int kMaxSkinImageWidth = 1600;
constexpr const char* kWarningTitle = "Quillmoor";
const juce::String legacyDarkSkinId { "dark-mint" };
const juce::String lightSkinId { "light-mint" };
} // namespace

// Makes skin the current one, or removes the skin when it is null. Callers that pass a skin must
// set currentSkinId and currentSkinFile first, because the id is written to the options here; the
// null path clears the id itself.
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
            // Keeps the proportions: 3200 x 1800 becomes 1600 x 900. The lower bound of 1 matters
            // for very flat pictures, where 3200 x 1 would divide down to a height of 0.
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

    // drawSkinImage checks only the size of this cached copy, so without the reset a new skin in
    // an unchanged window would still show the previous picture.
    skinImageForWindow = {};
    // Part of the background key, so the next paint draws the background afresh.
    ++skinSerial;
    writeOption ("uiSkin", currentSkinId);
    darkToggle.setEnabled (true);

    mainLook.setDarkMode (darkToggle.getToggleState());
    modulePanel.setDarkMode (darkToggle.getToggleState());
    motionPanel.setDarkMode (darkToggle.getToggleState());
    visualiser.setDarkMode (darkToggle.getToggleState());
    menuLook.applyFactoryAccent();
    gestureGrid.getMenuLook().applyFactoryAccent();

    // Has to follow the changes to the looks above, since it reads the theme's colours and copies
    // them into the labels and toggles.
    lookAndFeelChanged();
    sendLookAndFeelChange();
    repaint();
}

void QuillmoorEditor::selectBuiltInSkin (const juce::String& requestedId)
{
    auto id = requestedId;

    // This id has no skin of its own here: it selects the light skin and turns dark mode on. The
    // toggle changes without a notification, so its listeners do not run; applySkin passes the new
    // state on.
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

        // An entry without data, data that does not parse and an unknown id each leave the current
        // skin in place.
        if (entry.data == nullptr)
            return;

        const auto skin = parseSkinJson (juce::String::fromUTF8 (entry.data, entry.size));

        if (! skin.has_value())
            return;

        currentSkinFile = juce::File();
        // The prefix is how restoreSkin tells a built-in skin from the name of a skin file.
        currentSkinId = SkinSelection::builtInIdPrefix + id;
        applySkin (&*skin);
        return;
    }
}

void QuillmoorEditor::restoreSkin()
{
    const auto stored = processor.getStateProperty ("uiSkin");
    auto id = stored.isVoid() ? juce::String() : stored.toString();

    // The older flag counts only if no id was ever stored. An id stored as empty means that the
    // skin was removed, and the flag must not bring one back.
    if (stored.isVoid() && static_cast<bool> (processor.getStateProperty ("uiGreenAccent")))
        id = SkinSelection::builtInIdPrefix + lightSkinId;

    if (id.isEmpty())
        return;

    if (id.startsWith (SkinSelection::builtInIdPrefix))
    {
        selectBuiltInSkin (id.fromFirstOccurrenceOf (SkinSelection::builtInIdPrefix, false, false));
        return;
    }

    // The state comes from a host or a session file: it may only name a file directly inside
    // the skins folder, never lead the editor to read anything else.
    const auto file = SkinSelection::storedSkinFile (id, getSkinsFolder());

    // A skin file that is gone or unreadable is passed over without a message, unlike in
    // loadSkinFromFile, where the user has just picked the file.
    if (! file.has_value() || ! file->existsAsFile())
        return;

    if (const auto skin = readSkinFile (*file))
    {
        currentSkinFile = *file;
        currentSkinId = file->getFileName();
        applySkin (&*skin);
    }
}

void QuillmoorEditor::showSkinMenu()
{
    const auto files = SkinSelection::findSkinFiles (getSkinsFolder());
    auto menu = SkinSelection::buildSkinMenu ({ currentSkin.has_value(), currentSkinId, currentSkinFile },
                                              getBuiltInSkins(), files);
    menu.setLookAndFeel (&menuLook);

    // The menu answers later, perhaps after the window closed; it keeps the list it showed so
    // that a file added meanwhile does not shift the ids.
    juce::Component::SafePointer<QuillmoorEditor> safeEditor (this);
    menuPresenter->show (menu, juce::PopupMenu::Options().withTargetComponent (&skinButton),
                         [safeEditor, files] (int result)
                         {
                             // The safe pointer turns null once the editor is deleted, so a late
                             // answer is dropped.
                             if (auto* editor = safeEditor.getComponent())
                                 editor->handleSkinMenuResult (result, files);
                         });
}

void QuillmoorEditor::handleSkinMenuResult (int result, const juce::Array<juce::File>& menuFiles)
{
    SkinSelection::performSkinMenuItem (*this, result, menuFiles);
}

void QuillmoorEditor::loadSkinFromFile (const juce::File& file, bool copyIntoSkinsFolder)
{
    // The file is parsed before any copying, so an invalid one never reaches the skins folder.
    const auto skin = readSkinFile (file);

    if (! skin.has_value())
    {
        skinDesktop->showWarning (kWarningTitle, SkinSelection::invalidSkinMessage());
        return;
    }

    auto target = file;
    const auto folder = getSkinsFolder();

    // A file that already lies in the skins folder is used where it is, which avoids copying it
    // onto itself. The comparison ignores case.
    if (copyIntoSkinsFolder &&
        ! file.getParentDirectory().getFullPathName().equalsIgnoreCase (folder.getFullPathName()))
    {
        const auto dest = folder.getChildFile (file.getFileName());

        // The folder is created first, and the copy is tried only if that worked. If either fails
        // the user is warned, target stays the chosen file and the skin is still applied.
        if (folder.createDirectory().wasOk() && SkinSelection::replaceWithCopy (file, dest))
            target = dest;
        else
            skinDesktop->showWarning (kWarningTitle, SkinSelection::copyFailedMessage (file, folder));
    }

    currentSkinFile = target;
    // Only the name is kept as the id, and restoreSkin looks that name up in the skins folder.
    currentSkinId = target.getFileName();
    applySkin (&*skin);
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
        // The picture fills the window with its proportions kept, and what overflows is cut off
        // evenly. In a 1237 x 670 window a 1600 x 800 picture is scaled by 0.8375 to 1340 x 670
        // and loses 51.5 on the left and right.
        placed.drawImage (
            skinImage, getLocalBounds().toFloat(),
            juce::RectanglePlacement (juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination),
            false);
    }

    // Restores the clip and opacity on return; otherwise the next bay would be clipped to this
    // one.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area.toNearestInt());
    g.setOpacity (currentSkin->opacity);
    g.drawImageAt (skinImageForWindow, 0, 0);
}
