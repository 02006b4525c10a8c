#pragma once
// The schematic object of a band: a window onto the schematic of the active schematic window,
// drawn into the rectangle with a stored scale (1:Scale) and offsets; Ctrl+drag pans it and
// Ctrl+wheel zooms it.
#include "print/report/VLReportBandObject.h"

class TVLBaseSchemForm;

class TReportSchemObject : public TReportBandObject
{
public:
    TReportSchemObject(TReportShablon *_ReportShablon, TReportBand *_band);

    int DeltaX() const { return fDeltaX; }
    void SetDeltaX(int Value);
    int DeltaY() const { return fDeltaY; }
    void SetDeltaY(int Value);
    int Scale() const { return fScale; }
    // Values below 1 become 1.
    void SetScale(int Value);

    // The view the schematic window draws with into the screen rectangle R at the report view
    // (fields of the report view kept, offsets, scales and clip of the schematic's own).
    TSchemViewParams SchemView(const TSchemViewParams &_ViewParams, const TRect &R, int BaseScale) const;

    TElemProperties GetProperties() override { return TReportBandObject::GetProperties(); }
    void Assign(const TReportObject *_Obj) override;
    void Draw(const TSchemViewParams &_ViewParams, bool _IsPrint) override;
    // The base normalisation, then the active schematic window's offsets and scale.
    void AfterNew() override;
    void FromJSON(const QJsonObject &_JObj) override;
    // The base keys first; then Ctrl+drag pans and Ctrl+wheel zooms.
    void EventsHandler(TMessage &_Message) override;
    QJsonObject AsJSON() const override;

    // The schematic window drawn from: the active one when it is a schematic view.
    static TVLBaseSchemForm *SchemForm();

private:
    int fDeltaX = 0;
    int fDeltaY = 0;
    int fScale = 1;
};
