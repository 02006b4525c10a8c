#pragma once
// Copy and paste of stored elements. Copying is local: every element type's copy buffer records
// the selected, visible elements, the group's corner (the smallest X and Y of their positions) is
// kept and an old-to-new id map prepared. Pasting asks the server for one copy per recorded
// element (CopyElement) in the active contour and network, nodes and point elements before the
// edges that join them, and builds the new elements from the server's answers, selected and
// forming the operation set.
#include "geo/VLGeometry.h"
#include "schemcore/ObjTypeParams.h"
#include <QString>
#include <QtCore/qnamespace.h>
#include <vector>

class QMenu;
class QWidget;
class TSchemObject;

struct TIdArr
{
    int Old = 0;
    int New = 0;
};

// The program-wide state of copy and paste.
struct TCopyState
{
    std::vector<TIdArr> IdMap;
    // The group's corner in world metres; +infinity until an element was copied.
    float CopyOriginX = 0, CopyOriginY = 0;
    int CopyNetworkId = 0;
    bool CopyWithSystems = false;
};
extern TCopyState CopyState;

// Every array's copy buffer emptied.
void ClearCopyBuffers();
// The selected, visible elements of one type into its buffer, the origin and the id map; the
// number copied.
int CopyTypeElements(TObjType ObjType);
void UpdateCopyOrigin(float X, float Y);
// The first entry of OldId takes NewId.
void SetNewId(int OldId, int NewId);
// The pasted id of Id (negative ids map to the negative copy, the last match wins); 0 when none.
int GetNewId(int Id);

// Copies the selected, visible elements of every type (after the warning), writes the summary
// line and clears the selection.
void CopySelectedElements();

// The parameter text of CopyElement: "BaseNew=..., withLabels=1[, inNewKoord=1, X=dX, Y=dY]
// [, WithSystems=1]", dX and dY rounded to the nearest integer, halves to even.
QString PasteParams(int BaseNew, bool InNewCoords, const TPoint &Point, float OriginX, float OriginY, bool WithSystems);

// The kinds in the order the paste walks them.
enum class TPasteVariant { Plain, Building, LinkedLine, Pipe };
struct TPasteKind
{
    TObjType Type;
    TPasteVariant Variant;
    const char *Message; // of a linked line's failed correction
};
const std::vector<TPasteKind> &PasteOrder();

// Pastes the copy into the active contour: at Point (whole world metres) for InNewCoords, else
// at the stored places. Refused outside a contour or in a view-only one. A failing server call
// ends the paste there (what was made stays) and raises.
void PasteElements(bool InNewCoords, const TPoint &Point);
// The object of the element cdsSchema holds, selected, in the operation set and the spatial
// index, mapped from OldId.
TSchemObject *AddPastedElement(int OldId, TObjType ObjType);

// The commands of the copy-and-paste menu.
enum class TCopyPasteCommand { Copy, CopyWithoutSystems, Paste, PasteInPlace };
// Runs a command for the world point of the window's last mouse point (the paste point); a
// failure is shown, and the schematic windows are repainted in any case.
void RunCopyPasteCommand(TCopyPasteCommand Command, const TPoint &WorldPoint);

// The menu "Копировать", "Копировать (без систем т.сн.)", "Вставить", "Вставить без изменения
// координат" of a schematic window, for its last mouse point; its keys are shown beside them.
QMenu *MakeCopyPasteMenu(QWidget *Parent, const TPoint &WorldPoint);
// The menu's keys: Ctrl+C "Копировать", Ctrl+V "Вставить", Ctrl+Shift+V "Вставить без изменения
// координат"; false (nothing run) for any other key.
bool CopyPasteKey(int Key, Qt::KeyboardModifiers Mods, const TPoint &WorldPoint);
