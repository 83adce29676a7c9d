#pragma once

#include "engine/QuillmoorProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <vector>

namespace juce
{
// The framework's own step of its message loop (the one behind runDispatchLoop); a modal
// runDispatchLoopUntil is not compiled into this build of the framework.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

/** Helpers the editor and view tests share: finding controls by componentID, synthetic mouse
    events, snapshots and running posted messages. Nothing here puts a window on the desktop. */
namespace EditorTestSupport
{
/** Runs every message already waiting on the message thread (posted steps, async callbacks, due
    timers). */
inline void runPendingMessages()
{
    constexpr int kMostMessages = 10000;

    for (int i = 0; i < kMostMessages && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/** The component with this componentID anywhere under root (root itself included), depth first;
    null when there is none. */
inline juce::Component* findById (juce::Component& root, const juce::String& id)
{
    if (root.getComponentID() == id)
        return &root;

    for (auto* child : root.getChildren())
        if (auto* found = findById (*child, id))
            return found;

    return nullptr;
}

/** findById, cast to the expected type; fails the test when the component is missing or of
    another type. */
template <typename ComponentType>
ComponentType* findAs (juce::Component& root, const juce::String& id)
{
    auto* found = dynamic_cast<ComponentType*> (findById (root, id));
    EXPECT_NE (found, nullptr) << "no component \"" << id << "\" of the expected type";
    return found;
}

/** A mouse event on component at position (its own coordinates) with the given modifiers, as the
    framework would deliver it from the main mouse source. */
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys modifiers, juce::Point<float> mouseDownPosition,
                                      int numberOfClicks = 1, bool wasDragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, mouseDownPosition, now,
                             numberOfClicks, wasDragged);
}

inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position,
                                      juce::ModifierKeys modifiers)
{
    return mouseEventAt (component, position, modifiers, position);
}

/** The modifiers of a press with one mouse button (juce::ModifierKeys::leftButtonModifier, ...),
    plus any keyboard modifiers. */
inline juce::ModifierKeys buttonDown (int buttonFlag, int keyFlags = 0)
{
    return juce::ModifierKeys (buttonFlag | keyFlags);
}

/** Presses and releases a mouse button in the middle of component, delivering mouseDown then
    mouseUp straight to it. Like the framework's, the release still carries the button that was
    released in its modifiers. */
inline void click (juce::Component& component, int buttonFlag = juce::ModifierKeys::leftButtonModifier,
                   int keyFlags = 0)
{
    const auto centre = component.getLocalBounds().toFloat().getCentre();
    const auto modifiers = buttonDown (buttonFlag, keyFlags);
    component.mouseDown (mouseEventAt (component, centre, modifiers));
    component.mouseUp (mouseEventAt (component, centre, modifiers));
}

/** The values of every gesture of the processor's active bank, pad after pad. */
inline std::vector<float> activeBankValues (QuillmoorProcessor& processor)
{
    std::vector<float> values;
    const int firstSlot = processor.gestureBank.activeBank.load() * kNumPads;

    for (int slot = firstSlot; slot < firstSlot + kNumPads; ++slot)
        for (int i = 0; i < kNumGestureValues; ++i)
            values.push_back (processor.gestureBank.getValue (slot, i));

    return values;
}

/** Pixels that differ between two images of the same size; every pixel of a when the sizes
    differ. */
inline int differingPixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight();

    int differing = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                ++differing;

    return differing;
}

/** The component's whole face as the software renderer draws it, at scale 1. */
inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}
} // namespace EditorTestSupport
