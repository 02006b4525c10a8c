#pragma once
// Symbol elements of an internal scheme: a symbol at a position, turned and mirrored, whose
// pivots take the ends of connecting lines; the node, the free symbol and the element that sits
// on a connecting line and slides along it.
#include "internal_schemes/model/GostSchemeObject.h"
#include "labels/VLGostLabelObject.h"
#include <QStringList>

class TSymbol;
class TGostSchemeLine;

class TGostElement : public TGostSchemeObject, public TGostLabelElem
{
public:
    TGostElement(TGostSchemeHost *_Parent, TGostObjType _ObjType);
    ~TGostElement() override;

    double Xo() const { return fPosition.X; }
    double Yo() const { return fPosition.Y; }
    TRealPoint Position() const { return fPosition; }
    // Snapped to the grid when the scheme aligns to it; the bound line ends follow.
    void SetPosition(const TRealPoint &Value);
    double Angle() const { return fAngle; }
    // Kept in -360 .. 360 (360 or more lowered by 360, -360 or less raised by 360, once).
    void SetAngle(double Value);
    bool MirrorH() const { return fMirrorH; }
    bool MirrorV() const { return fMirrorV; }
    void SetMirrorH(bool Value);
    void SetMirrorV(bool Value);
    TSymbol *Symbol() const { return fSymbol; }
    void SetSymbol(TSymbol *Value);
    int Width() const;
    int Height() const;
    QString Caption() const { return fCaption; }
    void SetCaption(const QString &Value);
    int ColBorder() const { return fColBorder; }
    int ColBgnd() const { return fColBgnd; }
    void SetColBorder(int Value) { fColBorder = Value; }
    void SetColBgnd(int Value) { fColBgnd = Value; }
    // Lower-case codes of the symbol layers drawn; none draws the whole symbol.
    void AddSymbolCod(const QString &_Cod) { fSymbolCods.append(_Cod.toLower()); }
    void ClearSymbolCods() { fSymbolCods.clear(); }
    const QStringList &SymbolCods() const { return fSymbolCods; }

    void SetInEdit(bool Value) override;
    TRealRect GetScaledRect(double _Sc, double _HP, double _VP) const override;
    TRealRect GetFrameRect() const override;
    bool SaveXY(TClientDataSet &cdsGraph) const override;
    bool LoadXY(TClientDataSet &cdsGraph) override;
    TElemProperties GetProperties() override;
    void LoadFromBase(TClientDataSet &cdsGraph, TClientDataSet *cdsDop) override;
    void LoadPersonalInfo(TClientDataSet &cdsGraph, TClientDataSet &cdsDop) override;
    // Stores the common row (a new row for an unsaved element), then the kind row; false when
    // the server took nothing.
    void SaveToBase() override;
    void Offset(double _dX, double _dY, bool _OffsetDepends, bool _NeedUpdate) override;
    void OffsetInGroup(double _dX, double _dY) override;
    void Cancel() override;
    void AlignToGrid() override;
    TRealPoint Midle() const override { return fPosition; }
    bool MessageHandler(TMessage &Message) override;
    int HitPivots(const TRealPoint &_P, bool _WithEdge) const override;
    TRealPoint GetPivot(int _Ind) const override;
    int GetNearPivot(const TRealPoint &_P) const override;
    QString PivotCod(int _Ind) const override;
    bool IntersectRect(const TRect &_Rect) const override;
    void Paint(const TSchemViewParams &_ViewParams) override;
    virtual void PaintDefFigure(const TSchemViewParams &ViewParams) const;
    virtual void ShowDispArea() {}
    bool IsPivotHolder() const override { return true; }
    bool OwnCaption(QString &Cap) const override
    {
        Cap = fCaption;
        return true;
    }
    int PivotsCount() const;

    // The labels' view of the element.
    int Id() const override { return fId; }
    bool CanPaint() const override { return fCanPaint; }
    bool IsVisible() const override { return TGostSchemeObject::IsVisible(); }
    bool InEdit() const override { return fInEdit; }
    bool IsSelected() const override { return fIsSelected; }

protected:
    // The common row's save; raises EAbort when it stopped.
    void SaveCommonRow(bool WithMirror);
    double Snap(double v) const;

    int fWidth = 10;
    int fHeight = 10;
    double fAngle = 0;
    TSymbol *fSymbol = nullptr;
    TRealPoint fPosition;
    int fColBorder = 0;
    int fColBgnd = 0xFFFFFF;
    QString fCaption;
    bool fMirrorH = false;
    bool fMirrorV = false;
    QStringList fSymbolCods;
};

// Placed point of a symbol pivot: Q turned about the centre C by the angle (degrees), then
// mirrored about C, then moved from C to Position.
TRealPoint PlacePivot(const TRealPoint &Q, const TRealPoint &C, double Angle, bool MirrorH, bool MirrorV, const TRealPoint &Position);

class TGostSchemUsel : public TGostElement
{
public:
    explicit TGostSchemUsel(TGostSchemeHost *_Parent) : TGostElement(_Parent, gobNode) {}
};

class TGostSchemFreeSymbol : public TGostElement
{
public:
    explicit TGostSchemFreeSymbol(TGostSchemeHost *_Parent) : TGostElement(_Parent, gobFreeSymbol) {}
    int HitPivots(const TRealPoint &, bool) const override { return -1; }
    int GetNearPivot(const TRealPoint &) const override { return -1; }
    TRealPoint GetPivot(int) const override { return {}; }
    QString PivotCod(int) const override { return QString(); }
};

class TGostOnLineElement : public TGostElement
{
public:
    TGostOnLineElement(TGostSchemeHost *_Parent, TGostObjType _ObjType) : TGostElement(_Parent, _ObjType) {}
    TGostSchemeLine *Line() const { return fLine; }
    void SetLine(TGostSchemeLine *Value);
    int NEdge() const { return fNEdge; }
    void SetNEdge(int Value);
    double PerPos() const { return fPerPos; }
    void MoveAlongLine(double Distance);
    // Re-places the element on its line at its segment and position.
    void UpdatePosition();
    // The binding is stored by the element's own save; the server is told of the placement.
    void SaveOnLine();

    void LoadPersonalInfo(TClientDataSet &cdsGraph, TClientDataSet &cdsDop) override;
    void SavePersonalInfo(TClientDataSet &cdsGraph) override;
    void SaveToBase() override;
    void Offset(double _dX, double _dY, bool _OffsetDepends, bool _NeedUpdate) override;
    int HitPivots(const TRealPoint &, bool) const override { return -1; }
    bool MessageHandler(TMessage &Message) override;
    // The line is being deleted: the element no longer sits on it.
    void LineGone() { fLine = nullptr; }

private:
    void BindToLine();
    void UpdateAngle();
    TGostSchemeLine *fLine = nullptr;
    int fNEdge = 0;
    double fPerPos = 0;
};
