#pragma once
// A connecting line of an internal scheme: vertices from its start to its end, the element
// pivots its ends are bound to, a line style or a plain pen; length, middle, angles, nearest
// segment and position queries; hit test, frame and painting.
#include "internal_schemes/model/GostGeometryField.h"
#include "internal_schemes/model/GostLineIntersects.h"
#include "internal_schemes/model/GostSchemeObject.h"
#include "labels/VLGostLabelObject.h"

class TLineStyle;

class TGostSchemeLine : public TGostSchemeObject, public TGostLabelElem
{
public:
    TGostSchemeLine(TGostSchemeHost *_Parent, TGostObjType _ObjType);
    ~TGostSchemeLine() override;

    TBindNode Nusel;
    TBindNode Kusel;

    double Tol() const { return fTol; }
    void SetTol(double Value);
    virtual int GetColor() const { return fColor; }
    void SetColor(int Value) { fColor = Value; }
    int VertexCount() const { return int(fPix.size()); }
    TLineStyle *LineStyle() const { return fLineStyle; }
    void SetLineStyle(TLineStyle *Value) { fLineStyle = Value; }
    const TRealPointsArr &Points() const { return fPix; }
    // Replaces the vertices (between the repaint bracket).
    void SetPoints(const TRealPointsArr &Value);

    // Pen width in pixels at scale Sc: the style's width, else Tol x Sc; rounded, at least 1.
    int GetLineWidth(double Sc) const;
    // Sum of the segment lengths; 0 below two vertices.
    double Dlina() const override;
    // The point at half the length, rounded; (-1, -1) for a line without length.
    TRealPoint Midle() const override;
    // Angle (radians) of the segment holding the middle; pi/2 for a vertical one.
    double CenterAngle() const override;
    // Angle (radians) of segment _NEdge: arcsin(dy / L), negated when it runs to smaller X.
    double GetEdgeAngle(int _NEdge) const;
    // The segment nearest to _XY (0 below three vertices; the lowest index wins ties).
    int GetEdgeByPoint(const TRealPoint &_XY) const;
    // Distance of _XY from the segment's start over its length; 0 without such a segment.
    double GetPerPosOnEdge(const TRealPoint &_XY, int _NEdge) const;
    // The point at fraction _PerPos of the segment; the last vertex without such a segment.
    TRealPoint PositionOnEdge(int _NEdge, double _PerPos) const;
    // Distance from P to the nearest segment; the largest double without vertices.
    double DistanceToPoint(const TRealPoint &P) const;
    // Reverses the vertices and swaps the bindings, then saves.
    void Reverse();
    // Moves vertex _Ind by (_X, _Y) keeping every segment horizontal or vertical; _Ind follows
    // the vertices inserted or removed before it.
    virtual void OffsetVertex(int &_Ind, double _X, double _Y);
    // Vertex Ind := P (within the repaint bracket).
    void SetVertex(int Ind, const TRealPoint &P);
    // A new line at pivot _Pivot (code _Cod) of element _Id: two vertices at _P.
    void StartNew(const TRealPoint &_P, int _Id, int _Pivot, const QString &_Cod);
    // Ends the new line at that pivot and routes it at right angles.
    void FinishNew(const TRealPoint &_P, int _Id, int _Pivot, const QString &_Cod);
    // Elbows at the mid-x of every diagonal step, except before the vertices in Skip.
    void MakeOrthogonal(const std::vector<int> &Skip = {});
    // One axis step of a vertex drag: the attached neighbours follow; next to an end an elbow is
    // inserted instead of moving the end. Nothing on lines of fewer than two vertices.
    void MoveVertexOrtho(int &Ind, double dX, double dY);
    // Removes redundant vertices and splits diagonal corners.
    void NormalizeVertices(int &Ind);
    // Binds end Ind to the nearest pivot of the element or bus bar under it, else frees it.
    void BindEnd(int Ind);
    // The crossings with the lines before it.
    void CheckIntersects(const TGostSchemeLine &_Line) { fIntersects.Get(fPix, _Line.fPix); }
    void ClearIntersects() { fIntersects.Clear(); }
    void SortIntersects() { fIntersects.Sort(); }
    const TLineIntersects &Intersects() const { return fIntersects; }
    virtual void DrawLine(const TSchemViewParams &ViewParams);
    // The elements placed on the line go with it (the heat line's).
    virtual void DeleteChilds() {}
    // The pivot code an end is stored with.
    virtual QString StoredEndCod(const TBindNode &Node) const { return Node.Cod; }
    // The line's crossing step of painting: a bridge at every crossing, in the view the line is
    // painted in.
    virtual void CorrectByIntersects(TPointsArr &Pix, const TSchemViewParams &V) const;

    TRealRect GetFrameRect() const override;
    TRealRect GetScaledRect(double _Sc, double _HP, double _VP) const override;
    bool SaveXY(TClientDataSet &cdsGraph) const override;
    bool LoadXY(TClientDataSet &cdsGraph) override;
    TElemProperties GetProperties() override;
    void LoadFromBase(TClientDataSet &cdsGraph, TClientDataSet *cdsDop) override;
    // The common row ("IdLayer", "Vid", "XY") and the end nodes of the kind row.
    void SaveToBase() override;
    void Offset(double _dX, double _dY, bool _OffsetDepends, bool _NeedUpdate) override;
    void OffsetInGroup(double _dX, double _dY) override;
    int HitPivots(const TRealPoint &_P, bool _WithEdge) const override;
    TRealPoint GetPivot(int _Ind) const override;
    bool IntersectRect(const TRect &_Rect) const override;
    bool HitTest(double _X, double _Y, double _Sc) const override;
    bool MessageHandler(TMessage &Message) override;
    void Paint(const TSchemViewParams &_ViewParams) override;

    // The labels' view of the line.
    int Id() const override { return fId; }
    bool CanPaint() const override { return fCanPaint; }
    bool IsVisible() const override { return TGostSchemeObject::IsVisible(); }
    bool InEdit() const override { return fInEdit; }
    bool IsSelected() const override { return fIsSelected; }
    bool IsLine() const override { return true; }

    // The vertex handle colours (pen, brush) of vertex i for the grabbed vertex Grabbed.
    std::pair<int, int> VertexColors(int i, int Grabbed) const;

protected:
    // The segment holding the middle of the length; -1 for a line without length.
    int MiddleEdge(double &Rest) const;
    void DrawVertices(const TSchemViewParams &V, const TPointsArr &Pts) const;
    bool IsVertexEditMode() const;
    // Ends bound to elements outside the selection are freed (the line moves without them).
    void FreeEndsOutsideSelection();

    TRealPointsArr fPix;
    double fTol = 1;
    int fColor = 0;
    TLineStyle *fLineStyle = nullptr;
    TLineIntersects fIntersects;
};

namespace BaseElements {
class TSchemObjectsArr;
}
// The crossings of every line of the array with the lines before it (the first has none).
void CalcLineIntersects(BaseElements::TSchemObjectsArr &Lines);
