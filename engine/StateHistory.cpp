/*
 * Keeps undo and redo states as deep copies on two stacks, newest at the back. Taking a step puts
 * the current state on the opposite stack, while a push empties the redo stack.
 */
#include "engine/StateHistory.h"

void StateHistory::push (const juce::ValueTree& state)
{
    if (! state.isValid())
        return;

    undoStack.push_back (state.createCopy());
    trimUndoStack();
    redoStack.clear();
}

juce::ValueTree StateHistory::takeUndo (const juce::ValueTree& current)
{
    // The invalid tree returned here means no step was taken; both stacks stay untouched.
    if (undoStack.empty() || ! current.isValid())
        return {};

    redoStack.push_back (current.createCopy());

    // The entry is a deep copy that only this stack held, so it can become the live tree as it is.
    auto entry = std::move (undoStack.back());
    undoStack.pop_back();
    return entry;
}

juce::ValueTree StateHistory::takeRedo (const juce::ValueTree& current)
{
    if (redoStack.empty() || ! current.isValid())
        return {};

    undoStack.push_back (current.createCopy());
    trimUndoStack();

    auto entry = std::move (redoStack.back());
    redoStack.pop_back();
    return entry;
}

void StateHistory::clear()
{
    undoStack.clear();
    redoStack.clear();
}

void StateHistory::trimUndoStack()
{
    // Signed, so that a stack below the limit gives a negative excess instead of a huge unsigned
    // one.
    const auto excess = static_cast<std::ptrdiff_t> (undoStack.size()) - kMaxUndoSteps;

    if (excess > 0)
        undoStack.erase (undoStack.begin(), undoStack.begin() + excess);
}
