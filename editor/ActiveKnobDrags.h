#pragma once

/** Number of knob and slider drags in progress in the process: the drag start of every macro and
    module knob, of the two output sliders and of the motion panel's controls adds 1, its drag end
    subtracts 1. While it is above 0 the editor's timer does not move the selection to a newly
    playing gesture, so the parameters under the mouse do not change while they are dragged.
    Message thread only. */
inline int activeKnobDrags = 0;

/** Hooks a slider's drag start and end to the counter. */
template <typename SliderType>
void countDragsOf (SliderType& slider)
{
    slider.onDragStart = [] { ++activeKnobDrags; };
    slider.onDragEnd = [] { --activeKnobDrags; };
}
