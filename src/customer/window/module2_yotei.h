#pragma once
// The customer window's week schedule pane, as the rest of the customer side
// calls it: the open sequence, the settings form and the schedule editor.
// Each does nothing while the customer window is not loaded.
namespace Module2 {
// Shows or hides the pane by 予定表示 and fills it when shown.
void YoteiPaneSet();
// Moves the reference date to its Monday and writes the seven captions.
void YoteiDayHyouzi();
// Fills the seven day lists from 予定.
void YoteiListHyouzi();
// Sizes the pane to the window.
void YoteiPaneLayout();
}  // namespace Module2
