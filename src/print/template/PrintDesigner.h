#pragma once
// What the print template, its blocks and its selection need of the designer window: the mouse
// mode, the page view, the inspector, the structure tree, the cursor and repainting. The window
// implements it; tests use a recording one, so the document works without a window.
#include "print/StructElem.h"
#include "schemcore/ElemProperty.h"
#include "schemcore/SchemViewParams.h"
#include <Qt>
#include <cstdint>

class TVLBaseSchemForm;
struct TBlockMenuState;

// The designer's mouse modes.
enum PSSchemMode : std::uint8_t {
    psmMove, psmNil, psmCreateBlock, psmEditBlock, psmMoveBlock, psmScaleGroup, psmRotate, psmSelect, psmLoad
};

class TPrintDesigner
{
public:
    virtual ~TPrintDesigner() = default;
    // The page view: page point p on the screen is p x dScale - Delta.
    virtual const TSchemViewParams &ViewParams() const = 0;
    // Draws the page again.
    virtual void Repaint() = 0;
    // Reads the values shown in the inspector again.
    virtual void UpdatePropsFrame() = 0;
    // Shows a new list of entries in the inspector (taken over).
    virtual void FillPropsFrame(TElemProperties Props) = 0;
    // Sets the tool bars after the selection changed.
    virtual void UpdateComponents() = 0;
    // Shows a new structure tree (taken over).
    virtual void FillStructFrame(TStructElems Elems) = 0;
    // Selects the node of one object (none: no node), or the nodes of several.
    virtual void SelectStructNode(void *Obj) = 0;
    virtual void SelectStructNodes(const TObjectsArr &Objs) = 0;
    // The cursor of the page area.
    virtual void SetCursor(Qt::CursorShape Shape) = 0;

    // The schematic window the designer was opened from; none.
    virtual TVLBaseSchemForm *SchemForm() const { return nullptr; }
    // The page parameters dialog (a template is named there before its first save).
    virtual void tbParamsClick() {}
    // The rubber band on the canvas: begun, drawn to, ended at a client point.
    virtual void BandBegin(int X, int Y) {}
    virtual void BandDraw(int X, int Y) {}
    virtual void BandEnd(int X, int Y) {}
    // The block menu at the mouse cursor, its items switched as given.
    virtual void PopupBlockMenu(const TBlockMenuState &State) {}

    // The mouse mode, read and written by the window, the document and its blocks.
    PSSchemMode fMode = psmNil;
};
