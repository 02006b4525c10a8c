#pragma once
// A point element class and a network edge class of the tests, over the real bases, each with a
// Set(origin, figures) for PolyFixture::MakePoly.
#include "PolyTestKit.h"
#include "model/FixedObject.h"

// A point element whose default figure records its rectangle and the colours it would take.
class TTestFixed : public TFixedObject
{
public:
    explicit TTestFixed(TSchemObjectsArr *Owner) : TFixedObject(Owner)
    {
        fObjType = Owner ? Owner->ObjType : obNil;
        fStyle = std::make_unique<TSOFixedStyle>(cgTKUz);
    }
    void Place(double X, double Y)
    {
        fXYPoint = {X, Y};
        UpdateRect();
    }
    void Set(const TRealPoint &Origin, const std::vector<TRealPointsArr> &) { Place(Origin.X, Origin.Y); }
    void PaintDefFigure(const TSchemViewParams &vp, const TRect &R) override
    {
        Figures.push_back(R);
        Colors.push_back(StateColors(vp.PaintMode, {1, 2}, {3, 4}, {ViewColBorder(), ViewColBgnd()}, true));
    }
    void SetAngleField(double A) { fAngle = A; }
    void SetDates(TDate B, TDate E)
    {
        fDateB = B;
        fDateE = E;
    }

    std::vector<TRect> Figures;
    std::vector<TColorPair> Colors;
};

// A network edge over the polyline base with its end nodes.
class TNodeEdge : public TEdgeObject
{
public:
    explicit TNodeEdge(TSchemObjectsArr *Owner) : TEdgeObject(Owner)
    {
        fObjType = Owner ? Owner->ObjType : obNil;
        fStyle = std::make_unique<TSOPolylineStyle>(cgPipe, 1);
    }
    void Devide(TSchemFormBase *, const TPoint &, TObjType, int) override {}
    void Set(const TRealPoint &Origin, const std::vector<TRealPointsArr> &Figures)
    {
        fXYPoint = Origin;
        SetVertexArray(Figures);
        UpdateRect();
        fIsReady = true;
    }
    void MarkDeleted() { fIsDeleted = true; }
};

// An edge that notes the nodes it was asked to re-read its ends at (edge id, node id).
class TCheckedEdge : public TNodeEdge
{
public:
    using TNodeEdge::TNodeEdge;
    void CheckUselsById(int _Id) override { Checked().push_back({Id(), _Id}); }
    static std::vector<std::pair<int, int>> &Checked()
    {
        static std::vector<std::pair<int, int>> list;
        return list;
    }
};
