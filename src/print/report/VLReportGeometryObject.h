#pragma once
// The figure object of a band: a rectangle (corners rounded by a radius) or an ellipse, outlined
// with the frame's colour, line type and width and filled with the fill colour.
#include "print/report/VLReportBandObject.h"

class TReportGeometryObject : public TReportBandObject
{
public:
    TReportGeometryObject(TReportShablon *_ReportShablon, TReportBand *_band);

    // 0 rectangle, 1 ellipse; other values draw nothing.
    int TypeFigure() const { return fTypeFigure; }
    void SetTypeFigure(int Value);
    // Corner radius in design pixels; 0 square corners.
    int RadiusRect() const { return fRadiusRect; }
    void SetRadiusRect(int Value);
    int RadiusRectMM() const { return RoundToInt(PixToMM(fRadiusRect)); }
    void SetRadiusRectMM(int Value) { SetRadiusRect(RoundToInt(MMToPix(Value))); }

    TElemProperties GetProperties() override;
    void Assign(const TReportObject *_Obj) override;
    void Draw(const TSchemViewParams &_ViewParams, bool _IsPrint) override;
    void FromJSON(const QJsonObject &_JObj) override;
    QJsonObject AsJSON() const override;

private:
    int fTypeFigure = 0;
    int fRadiusRect = 0;
};
