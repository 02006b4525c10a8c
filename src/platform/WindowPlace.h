#pragma once
// Placement of top-level windows.
class QWidget;

// Moves the window so that its current size sits in the middle of the available area of its
// screen (the primary screen when it has none yet).
void CenterOnScreen(QWidget *w);
