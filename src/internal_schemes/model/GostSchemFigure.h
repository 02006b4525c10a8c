#pragma once
// A free drawing on an internal scheme: an open polyline or a closed polygon with a border colour,
// width or line style and an optional fill; vertices added, moved and deleted one by one, an end
// dropped on an element snapped to its nearest pivot.
#include "internal_schemes/model/GostGeometryField.h"
#include "internal_schemes/model/GostSchemeObject.h"

class TLineStyle;

class TGostSchemFigure : public TGostSchemeObject
{
public:
    explicit TGostSchemFigure(TGostSchemeHost *_Parent);

    int BorderColor() const { return fAttrs.BorderColor; }
    void SetBorderColor(int Value);
    int FillColor() const { return fAttrs.FillColor; }
    void SetFillColor(int Value);
    // Millimetres; 0 draws the default 0.5 mm.
    double BorderWidth() const { return fAttrs.BorderWidth; }
    // Any value of 0 or less is stored as 0.
    void SetBorderWidth(double Value);
    bool UseFill() const { return fAttrs.UseFill; }
    void SetUseFill(bool Value);
    bool IsClosed() const { return fAttrs.IsClosed; }
    void SetIsClosed(bool Value);
    TLineStyle *LineStyle() const { return fBorderStyle; }
    void SetLineStyle(TLineStyle *Value);
    int VertexCount() const { return int(fPoints.size()); }
    const TRealPointsArr &Points() const { return fPoints; }

    // The single first vertex.
    void StartNew(const TRealPoint &_P);
    // Appends a vertex (snapped to the grid when the scheme aligns) unless one lies within 3
    // units; it becomes the active vertex.
    void AddNewVertex(const TRealPoint &_P);
    // Removes vertex _Ind; the one before becomes active (vertex 0 when the first went); the
    // figure deletes itself with its last vertex. False for an index outside the figure.
    bool DeleteVertex(int _Ind);
    void OffsetVertex(int &_Ind, double _X, double _Y);
    void SetVertex(int Ind, const TRealPoint &P);
    // Pen width in pixels at scale Sc: the style's, else the border width x Sc; at least 1.
    int GetLineWidth(double Sc) const;
    // Moves end vertex Ind onto the nearest pivot of the element under it (no binding kept).
    void SnapEndToPivot(int Ind);

    void Offset(double _dX, double _dY, bool _OffsetDepends, bool _NeedUpdate) override;
    void AlignToGrid() override;
    int HitPivots(const TRealPoint &_P, bool _WithEdge) const override;
    TRealPoint GetPivot(int _Ind) const override;
    bool IntersectRect(const TRect &_Rect) const override;
    bool HitTest(double _X, double _Y, double _Sc) const override;
    TRealRect GetFrameRect() const override;
    TRealRect GetScaledRect(double _Sc, double _HP, double _VP) const override;
    TRealPoint Midle() const override;
    bool SaveXY(TClientDataSet &cdsGraph) const override;
    bool LoadXY(TClientDataSet &cdsGraph) override;
    TElemProperties GetProperties() override;
    void LoadFromBase(TClientDataSet &cdsGraph, TClientDataSet *cdsDop) override;
    void SaveToBase() override;
    bool MessageHandler(TMessage &Message) override;
    void Paint(const TSchemViewParams &_ViewParams) override;

private:
    // The plain pen's width in pixels at the view's scale.
    int PenWidth(double dScale) const;
    bool IsVertexEditMode() const;
    void DrawVertices(const TSchemViewParams &V, const std::vector<QPoint> &Pts) const;
    void RepaintScheme();

    TFigureAttrs fAttrs;
    TLineStyle *fBorderStyle = nullptr;
    TRealPointsArr fPoints;
};
