#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

/** Undo and redo of whole plug-in states: every entry is a complete, deep-copied state tree
    (parameters, gestures and root properties), never shared with the live tree. The undo stack
    keeps the newest kMaxUndoSteps snapshots; a new snapshot clears the redo stack, and undo and
    redo only move states between the two, so together they never hold more than kMaxUndoSteps.

    Threads: message thread only (the processor's pushUndoSnapshot, undo and redo, and the
    editor's enabling of its buttons).
*/
class StateHistory
{
public:
    /** Most snapshots the undo stack keeps; older ones are dropped. */
    static constexpr int kMaxUndoSteps = 16;

    /** Appends a deep copy of `state` to the undo stack, drops the oldest snapshot beyond
        kMaxUndoSteps and clears the redo stack. An invalid tree is not recorded. */
    void push (const juce::ValueTree& state);

    /** Goes back one step: appends a deep copy of `current` (the state being left) to the redo
        stack and hands out the newest undo snapshot, removing it from the undo stack. Returns an
        invalid tree, changing nothing, when there is nothing to undo. */
    juce::ValueTree takeUndo (const juce::ValueTree& current);

    /** The mirror image of takeUndo: `current` goes onto the undo stack, the newest redo entry is
        handed out. Invalid, changing nothing, when there is nothing to redo. */
    juce::ValueTree takeRedo (const juce::ValueTree& current);

    bool canUndo() const noexcept { return ! undoStack.empty(); }
    bool canRedo() const noexcept { return ! redoStack.empty(); }
    int getNumUndoSteps() const noexcept { return static_cast<int> (undoStack.size()); }
    int getNumRedoSteps() const noexcept { return static_cast<int> (redoStack.size()); }

    /** Forgets every snapshot. */
    void clear();

private:
    void trimUndoStack();

    /** Oldest first. */
    std::vector<juce::ValueTree> undoStack;
    /** Most recently undone last. */
    std::vector<juce::ValueTree> redoStack;
};
