#pragma once
// Cursor snapping: while the user draws, edits geometry or measures, the cursor's world point is
// pulled onto a vertex, a segment's middle, a polygon's centre, a crossing, a perpendicular's
// foot, the nearest point of a segment or the continuation of an edge just passed. The snap lives
// in SchemState.Privyazka; the settings are ParamSet.Privyazka (capture square of half-side Delta
// world units, one switch per kind).
#include "geo/VLGeometry.h"
#include "schemcore/VLSchemState.h"

struct TPrivyazkaParams;
struct TSchemViewParams;
class TSchemFormBase;

// Recomputes the snap for the window point (X, Y) of a view; ShiftOnly: Shift is held and no
// other key or button. True when the cursor is snapped.
bool ComputePrivyazka(TPrivyazka &Snap, const TPrivyazkaParams &Params, const TSchemViewParams &View, int X, int Y,
                      bool ShiftOnly);
// The same for a window's view and the editor's snap, repainting only the old and the new
// marker's places.
bool SetByPrivyazka(TSchemFormBase *Schem, int X, int Y, bool ShiftOnly);
// The screen rectangle of the marker (and the continuation line); empty for no snap.
TRect PrivyazkaRect(const TPrivyazka &Snap, const TSchemViewParams &View);
// Draws the marker on the view's canvas; nothing for no snap.
void PaintPrivyazka(const TPrivyazka &Snap, const TSchemViewParams &View);

// Fills the window's snapping seams, the clearing of the snap when snapping is switched off, and
// the main window's snapping switch.
void InstallPrivyazka();
