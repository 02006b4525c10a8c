/*
 * Keeps the border settings of a rectangle, draws the chosen sides and converts the settings to
 * and from JSON. Drawing goes through FramePen, which turns a stored colour, line type and width
 * into a Qt pen, with PixelWidth supplying the width at the current zoom.
 */
#include "print/VLBlockFrame.h"
#include "schemcore/SchemViewParams.h"
#include "platform/ColorPick.h"
#include "print/PrintJson.h"
#include <QPainter>

const QStringList &FrameLineTypeNames()
{
    static const QStringList names{QStringLiteral("сплошная"), QStringLiteral("штрих"), QStringLiteral("точка"),
                                   QStringLiteral("штрих-точка"), QStringLiteral("штрих-точка-точка")};
    return names;
}

QPen FramePen(int Color, int LineType, int WidthPixels)
{
    static constexpr Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
    // The type comes from stored data and is not checked on loading, so the range is tested here:
    // -1 or 5 gives a solid line.
    const Qt::PenStyle style = LineType >= 0 && LineType <= 4 ? styles[LineType] : Qt::SolidLine;
    return QPen(QBrush(ColorToQColor(Color)), std::max(1, WidthPixels), style, Qt::SquareCap, Qt::MiterJoin);
}

void TBlockFrame::Init()
{
    Color = 0;
    LineType = 0;
    Width = MMToPix(0.5);
    Left = Right = Top = Bottom = false;
}

void TBlockFrame::SetEdges(TVLFrameType _Frame)
{
    // Single sides add up: vlftLeft followed by vlftTop leaves both on. Only vlftNo switches sides
    // off.
    switch (_Frame) {
    case vlftLeft: Left = true; break;
    case vlftRight: Right = true; break;
    case vlftTop: Top = true; break;
    case vlftBottom: Bottom = true; break;
    case vlftAll: Left = Right = Top = Bottom = true; break;
    case vlftNo: Left = Right = Top = Bottom = false; break;
    }
}

int TBlockFrame::PixelWidth(double dScale) const
{
    return std::max(1, RoundToInt(Width * dScale));
}

void TBlockFrame::Draw(const TSchemViewParams &_ViewParams, const TPoint &_P1, const TPoint &_P2) const
{
    QPainter *cnv = _ViewParams.Cnv;
    // Returning here leaves the canvas pen untouched, so a caller gets the frame's pen only when a
    // side was drawn.
    if (!HasEdges() || !cnv)
        return;
    cnv->setPen(FramePen(Color, LineType, PixelWidth(_ViewParams.dScale)));
    if (Left)
        cnv->drawLine(_P1.X, _P1.Y, _P1.X, _P2.Y);
    if (Right)
        cnv->drawLine(_P2.X, _P1.Y, _P2.X, _P2.Y);
    if (Top)
        cnv->drawLine(_P1.X, _P1.Y, _P2.X, _P1.Y);
    if (Bottom)
        cnv->drawLine(_P1.X, _P2.Y, _P2.X, _P2.Y);
    // What is drawn next gets a plain pen of the frame's width and colour.
    cnv->setPen(QPen(ColorToQColor(Color), PixelWidth(_ViewParams.dScale)));
}

QJsonObject TBlockFrame::AsJSON() const
{
    QJsonObject o;
    o.insert(QLatin1String("color"), Color);
    o.insert(QLatin1String("linetype"), LineType);
    o.insert(QLatin1String("width"), printjson::Finite(PixToMM(Width)));
    o.insert(QLatin1String("left"), Left);
    o.insert(QLatin1String("right"), Right);
    o.insert(QLatin1String("top"), Top);
    o.insert(QLatin1String("bottom"), Bottom);
    return o;
}

void TBlockFrame::FromJSON(const QJsonValue &_JVal)
{
    using namespace printjson;
    if (!_JVal.isObject())
        return;
    const QJsonObject _JObj = _JVal.toObject();
    // Every field is overwritten, not merged: an object holding only "left": true gives colour 0,
    // type 0, width 0 and the left side alone.
    Color = Int(_JObj, QLatin1String("color"));
    LineType = Int(_JObj, QLatin1String("linetype"));
    Width = MMToPix(Real(_JObj, QLatin1String("width")));
    Left = Bool(_JObj, QLatin1String("left"));
    Right = Bool(_JObj, QLatin1String("right"));
    Top = Bool(_JObj, QLatin1String("top"));
    Bottom = Bool(_JObj, QLatin1String("bottom"));
}
