#pragma once
// Placement of top-level windows.
class QWidget;

// Moves the window so that its current size sits in the middle of the available area of its
// screen (the primary screen when it has none yet).
void CenterOnScreen(QWidget *w);
// The same on the monitor of that index (the primary one for an index the machine lacks).
void CenterOnMonitor(QWidget *w, int Index);
