#pragma once
// What the edge classes of the networks share (heating, water and drainage pipes, electric lines,
// waste routes): the pen colour by state over a group's main, edit and black-and-white colours,
// the drawing as a line or a dot, the end-node pick-up on release, the pipe menu, the save with
// the node bookkeeping, the valves standing at the ends and the drawing export.
#include "model/EdgeObject.h"
#include "model/elements/PipeZad.h"
#include "schemcore/VLColors.h"
#include <memory>

// The storage keys of an edge group's pen colours.
struct TEdgeKeys
{
    ColorGroups Group;
    const char *Main, *Edit, *BW;
};

class TNetEdge : public TEdgeObject
{
public:
    TNetEdge(TSchemObjectsArr *Owner, TObjType Type, const TEdgeKeys &Keys);

    // The end nodes looked up under the first and the last vertex, inlet or outlet asked.
    void DoLButtonUp(TSchemFormBase *Sender, TMessage &Message) override;
    // The pipe menu in the information mode with no element edited; none without an active
    // network (the click is taken all the same).
    void DoRButtonDown(TSchemFormBase *Sender, TMessage &Message) override;
    bool SaveToBase(bool DoVertex) override;
    // One open polyline: the layer colour or the drawn border ($1E1E1E for 0), width ViewTol/10.
    void ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill) override;
    void Paint(const TSchemViewParams &_ViewParams) override;
    // Own colour the group's main colour, solid line.
    void ResetView() override;
    int GetDefTol() const override { return 3; }
    // Splits by the engine of the edges when the class splits; else only the editor returns to
    // plain edit mode.
    void Devide(TSchemFormBase *Sender, const TPoint &Click, TObjType lTip, int _IdDev) override;

    // The pen colour, first match: edited, black and white, selected, in the period (own contour
    // or every contour shown: the drawn colour; else the other contours'), out of the period.
    TColor PenColor(const TSchemViewParams &ViewParams) const;
    // The edge is in the active contour or every contour is shown.
    bool InKontur() const;
    // The menu the right click asks for; meaningful with an active network.
    virtual TPipeMenuSpec PipeMenu() const { return {}; }
    // The menu's damage and short-circuit items.
    virtual void SetDamage() {}
    virtual void SetZamukanie() {}

    // Both valves again from the server (TKarm 8), read by the class's valve columns.
    void ReloadZads();

    const TPipeZad *ZadN() const { return fZadN.get(); }
    const TPipeZad *ZadK() const { return fZadK.get(); }
    const TEdgeKeys &Keys() const { return fKeys; }

    int ThreadOrientation = 0;

protected:
    // What the drawing takes of the class: the line plain (no style), its colour fixed.
    virtual bool PlainLine() const { return fIsPath; }
    virtual bool FixColor(TColor Pen) const
    {
        Q_UNUSED(Pen);
        return false;
    }
    // The pipes': plain while a pipe colouring mode is on or on a found route.
    bool PipeColouringLine() const;
    // The group's main colour.
    TColor MainColor() const;
    // Flow arrows and the end valves after the line; the pen copies (else the canvas's mode).
    virtual bool DrawsFlow() const { return false; }
    virtual bool PenModeCopy() const { return false; }
    virtual void PaintValves(const TSchemViewParams &ViewParams);
    // Save steps of the classes: node numbers written also without vertices; card columns of the
    // class; what follows the node bookkeeping; before the card is written (a new edge).
    virtual bool NodesOnEverySave() const { return true; }
    virtual void WriteCard(TClientDataSet &Card) { Q_UNUSED(Card); }
    virtual void AfterCardSaved(bool IsNew, bool DoVertex)
    {
        Q_UNUSED(IsNew);
        Q_UNUSED(DoVertex);
    }
    // The valve at either end whose chamber is at neither end is deleted on the server.
    void DropValvesOffEnds();
    virtual void LoadZadsFrom(TClientDataSet &Row) { Q_UNUSED(Row); }
    void PaintEndValves(const TSchemViewParams &ViewParams);
    // The split of the valved pipes: the far end's valve goes over to the new piece, the valves
    // are re-linked on the server (TKarm 7, KameraSchem 30) and both pieces reload theirs.
    virtual bool Splits() const { return false; }
    void PrepareSplitSave() override;
    void AfterSplit(TEdgeObject &NewEdge, int OldNusel, int OldKusel, int NodeId) override;

    std::unique_ptr<TPipeZad> fZadN;
    std::unique_ptr<TPipeZad> fZadK;

private:
    TSchemObject *NodeUnder(int Index, const TSchemViewParams &ViewParams) const;

    const TEdgeKeys &fKeys;
};

// The current object's id.
int CurrentObjectId();
