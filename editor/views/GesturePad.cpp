/*
 * Draws one pad in layers and turns mouse presses and menu choices into calls on the processor's
 * gesture bank, gesture engine and MIDI mapping. Painting reads the name, key and summary from the
 * bank each time, so the pad keeps no copy of them; its own state is the three display flags. A
 * left press sends a trigger that the release ends, while a right press goes through showMenu and
 * buildMenu to performAction. Selection comes first on these paths, because some bank calls act on
 * the selected gesture.
 */
#include "editor/views/GesturePad.h"

#include "editor/GenerateIntensity.h"
#include "editor/MenuPresenter.h"
#include "editor/NoteNames.h"
#include "editor/views/GestureGridView.h"
#include "look/Alt3dLookAndFeel.h"
#include "look/ThemeColours.h"

namespace
{
constexpr float kFaceInsetPx = 1.0f;      ///< the face lies this far inside the bounds
constexpr float kSpriteOverhangPx = 4.0f; ///< sprites reach this far beyond the face
constexpr float kCornerPx = 5.0f;

constexpr float kFlatMiddleStop = 0.45f;   ///< proportion of the face gradient's middle colour
constexpr float kFlatOutlineAlpha = 0.55f; ///< black outline of the flat face
constexpr float kFlatOutlinePx = 1.0f;
constexpr float kHighlightInsetPx = 5.0f; ///< the top highlight stops this far from each side
constexpr float kHighlightDropPx = 1.0f;  ///< below the face's top edge
constexpr float kHighlightAlpha = 0.1f;   ///< white
constexpr float kHighlightPx = 1.0f;

constexpr float kQueuedStrokePx = 1.6f;
constexpr float kQueuedDashPx = 4.0f;
constexpr float kQueuedGapPx = 3.0f;
constexpr float kQueuedAlpha = 0.85f;

constexpr int kKeyInsetXPx = 9;
constexpr int kKeyInsetYPx = 6;
constexpr float kKeyFontHeight = 8.5f;
constexpr float kKeyAlpha = 0.75f;

constexpr int kTextLeftPx = 16;
constexpr int kTextRightMarginPx = 14; ///< the text column is the width less 30 px
constexpr int kTwoLineBlockPx = 40;
constexpr int kThreeLineBlockPx = 54;
constexpr int kNameHeightPx = 24;
constexpr int kSummaryHeightPx = 16;
constexpr int kModulesHeightPx = 14;
constexpr float kNameFontHeight = 18.0f;
constexpr float kSummaryFontHeight = 11.5f;
constexpr float kModulesFontHeight = 10.0f;
constexpr float kModulesAlpha = 0.7f;
constexpr const char* kMonoFontName = "Courier New"; ///< the look maps it to the monospaced face

/** The summary splits into the settings line and the modules line at this character. */
constexpr const char* kModulesMark = "[";

constexpr int kMaxMidiNote = 127;

// False for a value outside 0 to 127; buildMenu then shows a fixed text instead of asking for a
// note name.
bool isNote (int note)
{
    return note >= 0 && note <= kMaxMidiNote;
}

juce::PopupMenu::Item menuItem (int id, const juce::String& text, const juce::String& shortcut, bool enabled)
{
    juce::PopupMenu::Item item (text);
    item.itemID = id;
    item.shortcutKeyDescription = shortcut;
    item.isEnabled = enabled;
    return item;
}
} // namespace

GesturePad::GesturePad (QuillmoorProcessor& p, int index, juce::LookAndFeel* look)
    : processor (p)
    , padIndex (juce::jlimit (0, kNumPads - 1, index))
    , menuLook (look)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void GesturePad::setPlaying (bool shouldBePlaying)
{
    if (playing != shouldBePlaying)
    {
        playing = shouldBePlaying;
        repaint();
    }
}

void GesturePad::setSelected (bool shouldBeSelected)
{
    if (selected != shouldBeSelected)
    {
        selected = shouldBeSelected;
        repaint();
    }
}

void GesturePad::setQueued (bool shouldBeQueued)
{
    if (queued != shouldBeQueued)
    {
        queued = shouldBeQueued;
        repaint();
    }
}

//==============================================================================
void GesturePad::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const juce::Rectangle<float> face (bounds.getX() + kFaceInsetPx, bounds.getY() + kFaceInsetPx,
                                       juce::jmax (bounds.getWidth() - 2.0f * kFaceInsetPx, 0.0f),
                                       juce::jmax (bounds.getHeight() - 2.0f * kFaceInsetPx, 0.0f));
    // For a 100 x 60 pad the face is 98 x 58 at (1, 1) and the sprite area 106 x 66 at (-3, -3).
    // What lies outside the pad's bounds is clipped.
    const juce::Rectangle<float> spriteArea (face.getX() - kSpriteOverhangPx, face.getY() - kSpriteOverhangPx,
                                             juce::jmax (face.getWidth() + 2.0f * kSpriteOverhangPx, 0.0f),
                                             juce::jmax (face.getHeight() + 2.0f * kSpriteOverhangPx, 0.0f));

    // The order matters: the dashed outline would vanish under the face, and the text comes last
    // so that nothing covers it.
    paintFace (g, face, spriteArea);

    if (queued)
    {
        juce::Path outline;
        outline.addRoundedRectangle (face, kCornerPx);

        // 4 px drawn, then 3 px left out, repeated around the edge; the 2 in the call below is the
        // number of entries in this array.
        const float dashes[] = { kQueuedDashPx, kQueuedGapPx };
        juce::Path dashed;
        juce::PathStrokeType (kQueuedStrokePx).createDashedStroke (dashed, outline, dashes, 2);

        g.setColour (themeColours().accent.withAlpha (kQueuedAlpha));
        g.fillPath (dashed);
    }

    paintText (g);
}

void GesturePad::paintFace (juce::Graphics& g, juce::Rectangle<float> face, juce::Rectangle<float> spriteArea) const
{
    // Null under any other look; the pad then falls back to the flat gradient face. A matching
    // look without a valid sprite takes the same way, tested separately for the face and for the
    // accent.
    const auto* spriteLook = dynamic_cast<const Alt3dLookAndFeel*> (&getLookAndFeel());

    // The pads of a grid share one drawing of each sprite at their size; a pad on its own draws
    // the sprite itself.
    auto* grid = findParentComponentOfClass<GestureGridView>();
    const auto drawSprite = [&] (const juce::Image& sprite)
    {
        if (grid != nullptr)
            grid->getSpriteCache().drawSprite (g, sprite, spriteArea, getWidth(), getHeight());
        else
            g.drawImage (sprite, spriteArea, juce::RectanglePlacement::stretchToFit);
    };

    if (spriteLook != nullptr && spriteLook->getPadSprite (false).isValid())
    {
        drawSprite (spriteLook->getPadSprite (false));
    }
    else
    {
        const auto& style = styleColours();
        juce::ColourGradient gradient (style.padTop, face.getTopLeft(), style.padBottom, face.getBottomRight(), false);
        gradient.addColour (kFlatMiddleStop, style.padMiddle);
        g.setGradientFill (gradient);
        g.fillRoundedRectangle (face, kCornerPx);

        g.setColour (juce::Colours::black.withAlpha (kFlatOutlineAlpha));
        g.drawRoundedRectangle (face, kCornerPx, kFlatOutlinePx);

        g.setColour (juce::Colours::white.withAlpha (kHighlightAlpha));
        g.drawLine (face.getX() + kHighlightInsetPx, face.getY() + kHighlightDropPx,
                    face.getRight() - kHighlightInsetPx, face.getY() + kHighlightDropPx, kHighlightPx);
    }

    // A layer over the finished face, drawn once even when both flags are set, so a playing pad
    // and a selected one look alike.
    if (playing || selected)
    {
        if (spriteLook != nullptr && spriteLook->getAccentPadSprite().isValid())
        {
            drawSprite (spriteLook->getAccentPadSprite());
        }
        else
        {
            g.setColour (themeColours().accentFill);
            g.fillRoundedRectangle (face, kCornerPx);
        }
    }
}

void GesturePad::paintText (juce::Graphics& g) const
{
    const auto& bank = processor.gestureBank;
    const auto bounds = getLocalBounds();
    const auto x = bounds.getX();
    const auto y = bounds.getY();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();

    g.setColour (themeSteel.withAlpha (kKeyAlpha));
    g.setFont (juce::Font (kKeyFontHeight, juce::Font::plain));
    g.drawText (juce::String::charToString (static_cast<juce::juce_wchar> (bank.getPadKey (padIndex))),
                juce::Rectangle<int> (x + kKeyInsetXPx, y + kKeyInsetYPx, juce::jmax (w - 2 * kKeyInsetXPx, 0),
                                      juce::jmax (h - 2 * kKeyInsetYPx, 0)),
                juce::Justification::topRight, false);

    const auto summary = bank.describeGesture (padIndex, 0);
    // indexOf gives -1 without a bracket, and the whole summary is then the settings line. With
    // "ab [cd]" the mark is 3: the settings line becomes "ab" once trimmed and the modules line
    // "[cd]", bracket included.
    const auto mark = summary.indexOf (kModulesMark);
    const auto settingsLine = mark >= 0 ? summary.substring (0, mark).trim() : summary;
    const auto modulesLine = mark >= 0 ? summary.substring (mark) : juce::String();

    const auto block = modulesLine.isNotEmpty() ? kThreeLineBlockPx : kTwoLineBlockPx;
    // Centres the text block: on a 100 px high pad three lines start at (100 - 54) / 2 = 23, with
    // the name at 23 to 47, the settings at 47 to 63 and the modules at 63 to 77. Two lines start
    // at 30. A pad lower than the block gives a negative offset, and the text begins above its top
    // edge.
    const auto top = y + (h - block) / 2;
    const auto left = x + kTextLeftPx;
    const auto width = juce::jmax (w - kTextLeftPx - kTextRightMarginPx, 0);
    const auto& style = styleColours();

    g.setColour (style.padText);
    g.setFont (juce::Font (kNameFontHeight, juce::Font::bold));
    g.drawText (bank.getGestureName (padIndex), juce::Rectangle<int> (left, top, width, kNameHeightPx),
                juce::Justification::bottomLeft, true);

    g.setColour (style.padSubText);
    g.setFont (juce::Font (kMonoFontName, kSummaryFontHeight, juce::Font::plain));
    g.drawText (settingsLine, juce::Rectangle<int> (left, top + kNameHeightPx, width, kSummaryHeightPx),
                juce::Justification::topLeft, true);

    if (modulesLine.isNotEmpty())
    {
        g.setColour (themeColours().accent.withAlpha (kModulesAlpha));
        g.setFont (juce::Font (kMonoFontName, kModulesFontHeight, juce::Font::plain));
        g.drawText (modulesLine,
                    juce::Rectangle<int> (left, top + kNameHeightPx + kSummaryHeightPx, width, kModulesHeightPx),
                    juce::Justification::topLeft, true);
    }
}

//==============================================================================
void GesturePad::mouseDown (const juce::MouseEvent& event)
{
    processor.gestureBank.selectGesture (padIndex);

    // Returns before the trigger, so opening the menu does not play the gesture; mouseUp makes the
    // same test so that a right press sends no lone release.
    if (event.mods.isRightButtonDown())
    {
        showMenu();
        return;
    }

    processor.gestureEngine.pushGuiTrigger (padIndex, true);

    // The editor's key handling must keep receiving keys after a click on a pad.
    if (auto* grid = getParentComponent())
        if (auto* container = grid->getParentComponent())
            container->grabKeyboardFocus();
}

void GesturePad::mouseUp (const juce::MouseEvent& event)
{
    // JUCE passes the modifiers from before the release, so the button just let go still counts as
    // down here. It also sends the release to the pad that was pressed, even if the mouse has left
    // it, so a held gesture gets its end.
    if (! event.mods.isRightButtonDown())
        processor.gestureEngine.pushGuiTrigger (padIndex, false);
}

//==============================================================================
juce::PopupMenu GesturePad::buildMenu() const
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (menuLook);

    menu.addItem (menuItem (regenerateAction, "Regenerate", "Ctrl+R", true));
    menu.addItem (menuItem (clearAction, "Clear", "Ctrl+Backspace", true));
    menu.addItem (menuItem (copyAction, "Copier", "Ctrl+C", true));
    // Enabled as of now; performAction tests again, since the edit shortcuts get there without
    // this menu.
    menu.addItem (menuItem (pasteAction, "Coller", "Ctrl+V", processor.gestureBank.hasCopiedGesture()));
    menu.addSeparator();

    // Read once, so that the item's text and the test for the restore item go by the same number
    // even if the mapping changes meanwhile.
    const auto note = processor.midiMapping.padNotes[static_cast<size_t> (padIndex)].load();
    const auto defaultNote = MidiMapping::defaultPadNote (padIndex);
    menu.addItem (
        menuItem (learnNoteAction,
                  "MIDI Learn (note : " + (isNote (note) ? editorNoteName (note) : juce::String ("aucune note")) + ")",
                  {}, true));

    if (note != defaultNote)
        menu.addItem (menuItem (restoreNoteAction, "Retablir la note d'origine (" + editorNoteName (defaultNote) + ")",
                                {}, true));

    return menu;
}

void GesturePad::showMenu()
{
    auto* grid = findParentComponentOfClass<GestureGridView>();
    auto& presenter = grid != nullptr ? grid->getMenuPresenter() : MenuPresenter::framework();

    // The choice comes through a callback that may run after this method has returned, hence the
    // safe pointer instead of a plain this. The id 0 means the menu was closed without a choice,
    // so no Action may have that value.
    presenter.show (buildMenu(), juce::PopupMenu::Options(),
                    [safePad = juce::Component::SafePointer<GesturePad> (this)] (int chosen)
                    {
                        // The editor, and with it the pad, may be gone by the time the menu closes.
                        if (safePad == nullptr || chosen == 0)
                            return;

                        safePad->performAction (chosen);
                    });
}

void GesturePad::performAction (int n)
{
    auto& bank = processor.gestureBank;
    // Regenerate and clear take no index but act on the selected gesture; without this line they
    // would change another pad's gesture. Copy and paste name the pad themselves.
    bank.selectGesture (padIndex);

    switch (n)
    {
        case regenerateAction:
        {
            // Taken before the bank changes anything, so that undo gets the gesture as it was.
            processor.pushUndoSnapshot();
            bank.generateSelectedGesture (GenerateIntensity::read (processor));
            // The name and summary are read only while painting, and refreshPads repaints for flag
            // changes alone, so a changed gesture needs its own repaint.
            repaint();
            break;
        }

        case clearAction:
            processor.pushUndoSnapshot();
            bank.resetSelectedGesture();
            // The cleared gesture stops if it plays, or never starts if it waits for its line.
            processor.gestureEngine.requestStop (padIndex);
            repaint();
            break;

        case copyAction:
            bank.copyGesture (padIndex);
            break;

        case pasteAction:
            // Without a copied gesture nothing is pasted, and no snapshot is taken that would add
            // an undo step without a change.
            if (bank.hasCopiedGesture())
            {
                processor.pushUndoSnapshot();
                bank.pasteGesture (padIndex);
                repaint();
            }
            break;

        // learnTarget holds a single number: pad 3 arms kFirstPadLearnTarget + 3, and a new
        // request replaces one that is still waiting.
        case learnNoteAction:
            // One exchange: the audio thread clears the target when the note arrives.
            processor.midiMapping.learnTarget.exchange (MidiMapping::kFirstPadLearnTarget + padIndex);
            break;

        // Changes the MIDI mapping rather than the gesture, and no snapshot is taken here.
        case restoreNoteAction:
            processor.resetPadNote (padIndex);
            repaint();
            break;

        default:
            break;
    }
}
