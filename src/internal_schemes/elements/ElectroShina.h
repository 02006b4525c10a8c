#pragma once
// The bus bar of substation and one-line schemes: an axis-parallel bar whose two ends are its
// first and last vertex and whose vertices between are connection nodes; width (mm) and colour
// stored in "Angle" and "Vid", the bare vertex layout in "XY".
#include "internal_schemes/model/GostSchemeObject.h"

class TElectro_Shina : public TGostSchemeObject
{
public:
    explicit TElectro_Shina(TGostSchemeHost *_Parent) : TElectro_Shina(_Parent, eobShina) {}

    int Color() const { return fColor; }
    void SetColor(int Value);
    // Millimetres; 0 or less reads as 5.
    double Width() const { return fWidth; }
    void SetWidth(double Value);
    double WidthPix() const;
    // Converted back to millimetres rounded to 0.01 mm; stored only when that differs.
    void SetWidthPix(double Value);
    // The node size: 2 mm in pixels.
    double UselSize() const;
    bool IsHorz() const;
    QString Caption() const { return fCaption; }
    void SetCaption(const QString &Value) { fCaption = Value; }
    const TRealPointsArr &Points() const { return fPix; }
    void SetPoints(const TRealPointsArr &Value);
    // Nodes are drawn outside editing too.
    virtual bool ShowNodes() const { return true; }

    // Both ends at _P (snapped to the grid when the scheme aligns).
    void StartNew(const TRealPoint &_P);
    // The free end follows P along the axis of the larger displacement.
    void DragNew(const TRealPoint &P);
    // The end made axis-parallel (vertical only when |dy| > |dx|) and snapped; a caption above
    // the bar when the scheme gives new elements captions.
    void FinishNew(const TRealPoint &_P);
    // Where the bar's caption goes: above its middle (a horizontal bar) or its upper end.
    TRealPoint CaptionPoint() const;
    // A node strictly between the ends and at least 10 from every vertex along the axis; false
    // when refused.
    bool AddNode(const TRealPoint &P);
    // The node under P (never an end); false when none.
    bool DeleteNode(const TRealPoint &P);
    // Along the axis only; refused when it would come closer than 10 to another vertex than it
    // is now. The lines bound to that pivot follow.
    bool MoveVertex(int Ind, double dX, double dY);

    bool IsPivotHolder() const override { return true; }
    bool OwnCaption(QString &Cap) const override
    {
        Cap = fCaption;
        return true;
    }
    void SetInEdit(bool Value) override;
    TRealRect GetFrameRect() const override;
    TRealPoint GetPivot(int _Ind) const override;
    int GetNearPivot(const TRealPoint &_P) const override;
    int HitPivots(const TRealPoint &_P, bool _WithEdge) const override;
    bool IntersectRect(const TRect &_Rect) const override;
    TRealPoint Midle() const override;
    void Offset(double _dX, double _dY, bool _OffsetDepends, bool _NeedUpdate) override;
    void OffsetInGroup(double _dX, double _dY) override { Offset(_dX, _dY, true, true); }
    void AlignToGrid() override;
    bool SaveXY(TClientDataSet &cdsGraph) const override;
    bool LoadXY(TClientDataSet &cdsGraph) override;
    TElemProperties GetProperties() override;
    void LoadFromBase(TClientDataSet &cdsGraph, TClientDataSet *cdsDop) override;
    void SaveToBase() override;
    bool MessageHandler(TMessage &Message) override;
    void Paint(const TSchemViewParams &_ViewParams) override;

protected:
    TElectro_Shina(TGostSchemeHost *_Parent, TGostObjType _Row);

private:
    TRealPoint Snapped(const TRealPoint &P) const;

    TRealPointsArr fPix;
    int fColor = 0;
    QString fCaption;
    double fWidth = 5.0;
};

class TElectroOL_Shina : public TElectro_Shina
{
public:
    explicit TElectroOL_Shina(TGostSchemeHost *_Parent) : TElectro_Shina(_Parent, eobolShina) {}
    bool ShowNodes() const override { return false; }
};
