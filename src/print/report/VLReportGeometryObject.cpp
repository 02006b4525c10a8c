/*
 * Draws a rectangle or ellipse on a report template, lets the designer edit its shape and corner
 * radius, and stores both as JSON. The radius is held in whole design pixels; the property list
 * and JSON see it in millimetres. Setters go through Store, which repaints on a change, while
 * Assign and FromJSON write the fields directly and leave the repaint to the caller.
 */
#include "print/report/VLReportGeometryObject.h"
#include "schemcore/SchemViewParams.h"
#include "platform/ColorPick.h"
#include "print/PrintJson.h"
#include "print/report/VLReportShablon.h"
#include "schemcore/ElemProperty.h"
#include <QPainter>

TReportGeometryObject::TReportGeometryObject(TReportShablon *_ReportShablon, TReportBand *_band)
    : TReportBandObject(_ReportShablon, _band, rbotGeom)
{
}

void TReportGeometryObject::SetTypeFigure(int Value) { Store(fTypeFigure, Value); }
void TReportGeometryObject::SetRadiusRect(int Value) { Store(fRadiusRect, Value); }

TElemProperties TReportGeometryObject::GetProperties()
{
    TElemProperties props = TReportBandObject::GetProperties();
    // The order of the names must match the numbers Draw tests: 0 the rectangle, 1 the oval.
    AddPropertyEntry<TArrayProperty>(props, QStringLiteral("Тип"), [this] { return fTypeFigure; },
                                     [this](const int &v) { SetTypeFigure(v); })
        ->Values = {QStringLiteral("прямоугольник"), QStringLiteral("овал")};
    AddPropertyEntry<TIntegerProperty>(props, QStringLiteral("Радиус скругления"), [this] { return RadiusRectMM(); },
                                       [this](const int &v) { SetRadiusRectMM(v); });
    return props;
}

void TReportGeometryObject::Assign(const TReportObject *_Obj)
{
    TReportBandObject::Assign(_Obj);
    // A source of another kind has no figure fields, so this object then keeps its own two.
    if (const auto *src = dynamic_cast<const TReportGeometryObject *>(_Obj)) {
        fTypeFigure = src->fTypeFigure;
        fRadiusRect = src->fRadiusRect;
    }
}

void TReportGeometryObject::Draw(const TSchemViewParams &_ViewParams, bool _IsPrint)
{
    QPainter *cnv = _ViewParams.Cnv;
    if (!cnv)
        return;
    const TRect r = ScreenRect(_ViewParams);
    const QRect qr(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom));
    cnv->save();
    cnv->setPen(FramePen(FrameColor(), FrameLineType(), RoundToInt(FrameWidth() * _ViewParams.dScale)));
    cnv->setBrush(fIsFill ? QBrush(ColorToQColor(fFillColor)) : QBrush(Qt::NoBrush));
    if (fTypeFigure == 0) {
        // Half of the scaled value goes to each axis: 10 at scale 2 gives corner 20 and radii of
        // 10 screen pixels.
        const int corner = RoundToInt(fRadiusRect * _ViewParams.dScale);
        if (fRadiusRect != 0)
            cnv->drawRoundedRect(qr, corner / 2.0, corner / 2.0);
        else
            cnv->drawRect(qr);
    } else if (fTypeFigure == 1) {
        cnv->drawEllipse(qr);
    }
    cnv->restore();
    if (!_IsPrint)
        DrawCornerMarks(_ViewParams, {r.Left, r.Top}, {r.Right, r.Bottom});
}

void TReportGeometryObject::FromJSON(const QJsonObject &_JObj)
{
    TReportBandObject::FromJSON(_JObj);
    fTypeFigure = printjson::Int(_JObj, QLatin1String("TypeFigure"));
    // Rounding brings the millimetres written by AsJSON back to a whole pixel count despite
    // floating-point error.
    fRadiusRect = RoundToInt(MMToPix(printjson::Real(_JObj, QLatin1String("RadiusRect"))));
}

QJsonObject TReportGeometryObject::AsJSON() const
{
    QJsonObject o = TReportBandObject::AsJSON();
    o.insert(QLatin1String("TypeFigure"), fTypeFigure);
    o.insert(QLatin1String("RadiusRect"), printjson::Finite(PixToMM(fRadiusRect)));
    return o;
}
