#pragma once
// Placement of top-level windows.
class QWidget;

// Moves the window so that its current size sits in the middle of the available area of its
// screen (the primary screen when it has none yet).
void CenterOnScreen(QWidget *w);
// The same on the monitor of that index (the primary one for an index the machine lacks).
void CenterOnMonitor(QWidget *w, int Index);
// The backing store of the top-level window made now at the size the window system will give it
// (maximised: the work area less the frame) and its pages mapped on a thread of their own,
// content untouched: the first paint after the show, made while they are mapped, finds its
// memory there. For a window about to be shown whose paints wait until then.
void MapBackingStoreAhead(QWidget *w);
