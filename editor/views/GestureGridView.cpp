/*
 * Builds one pad per gesture and keeps them in index order, so a pad's place in the array is the
 * number of the gesture it stands for. Layout works out each cell from that number, and
 * refreshPads compares it with the gesture numbers the engine and the bank publish.
 */
#include "editor/views/GestureGridView.h"

GestureGridView::GestureGridView (QuillmoorProcessor& p)
    : processor (p)
{
    for (int i = 0; i < kNumPads; ++i)
    {
        auto* pad = pads.add (new GesturePad (processor, i, &menuLook));
        pad->setComponentID ("pad[" + juce::String (i) + "]");
        addAndMakeVisible (pad);
    }
}

GestureGridView::~GestureGridView() = default;

void GestureGridView::resized()
{
    const auto bounds = getLocalBounds();
    const auto cellWidth = (bounds.getWidth() - (kNumColumns - 1) * kGapPx) / kNumColumns;
    const auto cellHeight = (bounds.getHeight() - (kNumRows - 1) * kGapPx) / kNumRows;

    for (int i = 0; i < pads.size(); ++i)
    {
        const auto column = i % kNumColumns;
        // Pad numbers grow upwards while y grows downwards. Pad 6 gives column 2 and row 3 - 6 / 4
        // = 2 from the top, the second row from below.
        const auto rowFromTop = kNumRows - 1 - i / kNumColumns;
        pads[i]->setBounds (bounds.getX() + (cellWidth + kGapPx) * column,
                            bounds.getY() + (cellHeight + kGapPx) * rowFromTop, cellWidth, cellHeight);
    }
}

void GestureGridView::refreshPads()
{
    const auto active = processor.gestureEngine.publishedActiveGesture.load();
    const auto selected = processor.gestureBank.selectedGesture.load();
    const auto pending = processor.gestureEngine.publishedPendingGesture.load();

    for (int i = 0; i < pads.size(); ++i)
    {
        pads[i]->setPlaying (i == active);
        pads[i]->setSelected (i == selected);
        pads[i]->setQueued (i == pending);
    }
}

GesturePad& GestureGridView::getPad (int i)
{
    return *pads[juce::jlimit (0, pads.size() - 1, i)];
}

void GestureGridView::setMenuPresenter (MenuPresenter* presenter) noexcept
{
    menuPresenter = presenter != nullptr ? presenter : &MenuPresenter::framework();
}
