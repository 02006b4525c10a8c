/*
 * Draws a rectangle, a rounded rectangle or an oval between a print block's corners, with an
 * outline and fill of its own, and exposes its settings to the inspector and to stored templates.
 * Each override builds on TPrintBlock: Draw paints the figure and then calls the base, while the
 * property and JSON methods run the base first and add their own members. Line width and corner
 * radius are held in document units, and the inspector shows them in millimetres.
 */
#include "print/template/VLPrintTemplateGeometryBlock.h"
#include "platform/ColorPick.h"
#include "print/PrintJson.h"
#include "print/PrintProperties.h"
#include "schemcore/SchemViewParams.h"
#include <QPainter>
#include <cmath>

// The base block's fill is switched off because the figure paints its own interior from fColor and
// fTransparent.
TPrintGeometryBlock::TPrintGeometryBlock(TPrintShablon *Owner) : TPrintBlock(Owner), fWidth(MMToPix(0.5))
{
    fIsFill = false;
    typeBlock = tpGeometryBlock;
}

double TPrintGeometryBlock::LineWidthMM() const
{
    return PixToMM(fWidth);
}

int TPrintGeometryBlock::RadiusRectMM() const
{
    // Whole millimetres only, so a radius under half a millimetre reads as 0 although Draw still
    // uses it.
    return RoundToInt(PixToMM(fRadiusRect));
}

QPen TPrintGeometryBlock::OutlinePen(double dScale) const
{
    // fTypeLine indexes this table and is stored as a number, so reordering the styles would
    // change the look of saved blocks.
    static constexpr Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
    const int w = RoundToInt(fWidth * dScale);
    // A width of exactly one document unit is solid whatever the line type. At a small scale w can
    // round to 0, which Qt draws as a one-pixel line.
    if (fWidth == 1)
        return QPen(QBrush(ColorToQColor(fContourColor)), w, Qt::SolidLine);
    const Qt::PenStyle style = fTypeLine >= 0 && fTypeLine <= 4 ? styles[fTypeLine] : Qt::SolidLine;
    return QPen(QBrush(ColorToQColor(fContourColor)), w, style, Qt::FlatCap, Qt::MiterJoin);
}

void TPrintGeometryBlock::Draw(const TSchemViewParams &_ViewParams)
{
    if (QPainter *cnv = _ViewParams.Cnv) {
        const TPoint p1 = _ViewParams.LocalToScreen(point1).AsPoint();
        const TPoint p2 = _ViewParams.LocalToScreen(point2).AsPoint();
        const QRect r = ScreenRect(p1, p2);
        cnv->save();
        cnv->setPen(OutlinePen(_ViewParams.dScale));
        cnv->setBrush(fTransparent ? QBrush(Qt::NoBrush) : QBrush(ColorToQColor(fColor)));
        if (fTypeFigure == 0 && fRadiusRect == 0)
            cnv->drawRect(r);
        else if (fTypeFigure == 0) {
            // The setting spans the whole corner ellipse, hence the halving: 20 at scale 1.5 gives
            // k = 30 and radii of 15.
            const int k = RoundToInt(fRadiusRect * _ViewParams.dScale);
            cnv->drawRoundedRect(r, k / 2.0, k / 2.0);
        } else if (fTypeFigure == 1)
            cnv->drawEllipse(r);
        cnv->restore();
    }
    // Called last so that the frame and the selection marks lie over the figure.
    TPrintBlock::Draw(_ViewParams);
}

TElemProperties TPrintGeometryBlock::GetProperties()
{
    // The accessors added below capture this, so the entries must not be used after the block is
    // gone.
    TElemProperties props = TPrintBlock::GetProperties();
    AddPropertyEntry<TArrayProperty>(props, QStringLiteral("Тип"), [this] { return fTypeFigure; },
                                     [this](const int &v) { SetTypeFigure(v); })
        ->Values = {QStringLiteral("прямоугольник"), QStringLiteral("овал")};
    AddPropertyEntry<TFloatProperty>(props, QStringLiteral("Толщина фигуры"), [this] { return LineWidthMM(); },
                                     [this](const double &v) { SetLineWidthMM(printjson::Finite(v)); });
    AddPropertyEntry<TBooleanProperty>(props, QStringLiteral("Прозрачный"), [this] { return fTransparent; },
                                       [this](const bool &v) { SetTransparent(v); });
    AddPropertyEntry<TColorProperty>(props, QStringLiteral("Цвет заливки"), [this] { return fColor; },
                                     [this](const int &v) { SetColor(v); });
    AddPropertyEntry<TColorProperty>(props, QStringLiteral("Цвет обводки"), [this] { return fContourColor; },
                                     [this](const int &v) { SetContourColor(v); });
    AddPropertyEntry<TArrayProperty>(props, QStringLiteral("Тип линиий"), [this] { return fTypeLine; },
                                     [this](const int &v) { SetTypeLine(v); })
        ->Values = FrameLineTypeNames();
    AddPropertyEntry<TIntegerProperty>(props, QStringLiteral("Радиус скругления"), [this] { return RadiusRectMM(); },
                                       [this](const int &v) { SetRadiusRectMM(v); });
    return props;
}

QJsonObject TPrintGeometryBlock::AsJSON() const
{
    QJsonObject o = TPrintBlock::AsJSON();
    o.insert(QLatin1String("TypeGeometryFigure"), fTypeFigure);
    // In document units, unlike the inspector's value, and read back through SetLineWidth. JSON
    // has no number for NaN or infinity, hence Finite.
    o.insert(QLatin1String("Width"), printjson::Finite(fWidth));
    o.insert(QLatin1String("Color"), fColor);
    o.insert(QLatin1String("ContourColor"), fContourColor);
    o.insert(QLatin1String("TypeLine"), fTypeLine);
    o.insert(QLatin1String("Transparent"), fTransparent);
    o.insert(QLatin1String("RadiusRect"), fRadiusRect);
    return o;
}

void TPrintGeometryBlock::FromJSON(const QJsonObject &JSONObject)
{
    using namespace printjson;
    TPrintBlock::FromJSON(JSONObject);
    SetTypeFigure(Int(JSONObject, QLatin1String("TypeGeometryFigure")));
    SetLineWidth(Real(JSONObject, QLatin1String("Width")));
    SetColor(Int(JSONObject, QLatin1String("Color")));
    SetContourColor(Int(JSONObject, QLatin1String("ContourColor")));
    SetTypeLine(Int(JSONObject, QLatin1String("TypeLine")));
    SetTransparent(Bool(JSONObject, QLatin1String("Transparent")));
    SetRadiusRect(Int(JSONObject, QLatin1String("RadiusRect")));
}
