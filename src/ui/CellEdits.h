#pragma once

class QWidget;

namespace ui {

// A figure typed into a grid's cell and not yet ended by Enter is an edit like any other: a window
// that is about to close or to ask a question deciding on its lines (确认退出吗？, 确认保存吗？,
// 统一修改…？) writes it first, as Enter writes it, through the grid's own checks, and tells at once
// whatever a cell's commit left to be told (that refusal, or one raised when the clerk's click closed
// an editor), while the window still stands and before any question. False when a typed value was
// refused: the clerk has been told, and the window stays and asks nothing.
bool CommitOpenEdits(QWidget* window);

// A box about to open takes the keyboard from the cell editor that has it, and the editor would then
// write its figure inside the box's loop, a refusal shown on top of the question: the figure is
// written and its refusal told before the box opens. Asked by the question routines themselves.
void CommitTypingBeforeBox();

} // namespace ui
