#pragma once
// The heat chamber (a rectangle with the icons of its equipment, display circles and an internal
// scheme) and the node (a circle that stops growing at the user's size, in the waste network one
// zone's).
#include "schemcore/SchemTKParams.h"
#include "model/RadiusElem.h"
#include "model/elements/ElemSupport.h"
#include <memory>
#include <vector>

class QMenu;

class TTKam : public TPointElem, public TRadiusElem
{
public:
    explicit TTKam(TSchemObjectsArr *Owner);

    // The chamber's menu in the information mode without a current object.
    void DoRButtonDown(TSchemFormBase *Sender, TMessage &Message) override;
    // The network is none on the schematic (its row keeps the one it names); the icons from
    // "REG_Count", "PNS_Count" and "InCalc".
    void LoadParamsFromBase(TClientDataSet &DataSet) override;
    // The result window, with an active network only.
    void GetResult() override;
    // The default-size square; the caption only while chamber captions are switched on.
    void ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill) override;
    // A MapInfo rectangle over the default size.
    TMI_Object *ExportMapInfo(TMapInfoFile &_miFile) override;
    // The window of the internal scheme (focused when open); none without a scheme.
    TElemSchemForm *OpenSchem() override;
    void PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &ScreenRect) override;

    void ClearRadiuses() override { fRadiuses.clear(); }

protected:
    // A new chamber's row names the active network (none without one).
    int NewRowNetwork() const override;

public:
    // A circle of Value kilometres; values of 0 or less are ignored.
    void AddRadius(double Value, int _Color) override;
    // The circles around the chamber that reach into the view's clip.
    void PaintRadius(const TSchemViewParams &ViewParams) override;
    // Icons, in this order: pumping station, regulator, valve.
    void SetPics(bool _HasReg, bool _HasPNS, bool _InCalc);
    // Deletes the internal scheme after the user's yes; nothing without one.
    void DeleteSchem();
    const std::vector<TKamRadius> &Radiuses() const { return fRadiuses; }

private:
    std::vector<TKamRadius> fRadiuses;
};

class TUsel : public TPointElem
{
public:
    explicit TUsel(TSchemObjectsArr *Owner);

    // Without a symbol: DefWidth x Scale, at most the user's node size, around the origin.
    TRealRect GetScreenRect(int DeltaX, int DeltaY, double Sc) const override;
    // Node cards by network kind.
    void GetInfo() override;
    // With an active network and source only.
    void GetResult() override;
    // A round sign; the caption only while chamber captions are switched on.
    void ExportDXF(TsgDXFExport &vDXF, const TDXFExportParams &ExportParams, int Clr, bool isFill) override;
    TMI_Object *ExportMapInfo(TMapInfoFile &_miFile) override;
    // Within the screen rectangle at scale _Sc, edges included.
    bool HitTest(double X, double Y, double _Sc) const override;
    bool HitsWithinFrame() const override { return false; }
    // In the waste network only while its zone (or every zone) is active.
    bool IsVisible(const TSchemViewParams *_ViewParams) const override;
    int GetSubType() const override { return fSubType; }
    void SetSubType(int Value) override { fSubType = Value; }
    void PaintDefFigure(const TSchemViewParams &ViewParams, const TRect &ScreenRect) override;

private:
    int fSubType = 0;
};

// The chamber's menu: "Результаты расчета", "Открыть схему" and, when CanDelete, "Удалить схему",
// each calling the chamber (failures shown to the user).
std::unique_ptr<QMenu> MakeTKMenu(TTKam &Kam, bool CanDelete);

// The keys of the chamber's and node's colours.
extern const TGroupKeys TKUzKeys;
// The caption of chambers and nodes in drawings: while "acViewTkUzCap" is checked.
bool TKUzCaptionsShown();
