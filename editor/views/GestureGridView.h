#pragma once

#include "editor/MenuPresenter.h"
#include "editor/views/GesturePad.h"
#include "editor/views/PadSpriteCache.h"
#include "look/ContextMenuLookAndFeel.h"

/** The sixteen gesture pads of the active bank in a four-by-four grid, pad 0 at the bottom left
    and pad 15 at the top right, 6 px apart. It owns the look-and-feel of the pads' menus, holds
    the presenter they are shown through (not owned), and mirrors the engine's and the bank's
    state into the pads' display flags when the editor asks (refreshPads). It paints nothing of
    its own. Message thread only. */
class GestureGridView : public juce::Component
{
public:
    /** Gap between two pads, in px. */
    static constexpr int kGapPx = 6;
    static constexpr int kNumColumns = 4;
    static constexpr int kNumRows = 4;

    /** Builds the menu look from the factory palette and the sixteen pads ("pad[0]" to
        "pad[15]"), each a visible child. Message thread. */
    explicit GestureGridView (QuillmoorProcessor& processor);
    ~GestureGridView() override;

    /** Places the pads: cells of (width - 18) / 4 by (height - 18) / 4 px, columns left to right,
        rows bottom to top. Message thread. */
    void resized() override;

    /** Sets every pad's playing, selected and queued flag from the engine's published active and
        pending gestures and the bank's selection (-1 lights none); only pads whose flags change
        repaint. Message thread (the editor's timer, bank actions, edit shortcuts). */
    void refreshPads();

    /** Pad i (clamped to 0..15). Message thread. */
    GesturePad& getPad (int i);

    /** The look of the pads' menus; the editor gives it the factory accent. Message thread. */
    ContextMenuLookAndFeel& getMenuLook() noexcept { return menuLook; }

    /** Where the pads show their menus: the framework's presenter unless one was set; null puts
        the framework's back. The presenter must outlive the grid. Message thread. */
    void setMenuPresenter (MenuPresenter* presenter) noexcept;
    MenuPresenter& getMenuPresenter() const noexcept { return *menuPresenter; }

    /** The pad sprites resampled once for the pads' size, shared by the pads. Message thread. */
    PadSpriteCache& getSpriteCache() noexcept { return spriteCache; }

private:
    QuillmoorProcessor& processor;
    ContextMenuLookAndFeel menuLook;
    PadSpriteCache spriteCache;
    juce::OwnedArray<GesturePad> pads;
    MenuPresenter* menuPresenter = &MenuPresenter::framework();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GestureGridView)
};
