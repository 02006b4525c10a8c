/*
 * Keeps a straight segment as two end points, point1 and point2, which may lie in either order,
 * and draws, measures, drags and stores it. The inherited height is the distance between the ends,
 * so the inspector's length row goes through the height methods. A grip drag takes two steps:
 * GetClickRect notes the grabbed end in hitVertex, then Edit moves that end, so the hit must be
 * taken first. Geometry and thickness are held in document units; the inspector rows and the JSON
 * thickness are in millimetres.
 */
#include "print/template/VLPrintTemplateLineBlock.h"
#include "print/template/PrintDesigner.h"
#include "print/template/VLPrintTemplate.h"
#include "platform/ColorPick.h"
#include "print/PrintJson.h"
#include "print/PrintProperties.h"
#include "schemcore/SchemViewParams.h"
#include <QPainter>
#include <cmath>

TPrintLineBlock::TPrintLineBlock(TPrintShablon *Owner) : TPrintBlock(Owner)
{
    typeBlock = tpLine;
}

double TPrintLineBlock::BoldMM() const
{
    return PixToMM(fBold);
}

double TPrintLineBlock::GetHeight() const
{
    return std::hypot(point2.X - point1.X, point2.Y - point1.Y);
}

int TPrintLineBlock::GetHeightMM() const
{
    return RoundToInt(PixToMM(GetHeight()));
}

void TPrintLineBlock::SetHeight(double Value)
{
    const double len = GetHeight();
    // Written as negated comparisons so that NaN is refused as well as zero and negatives. A line
    // of no length has no direction to stretch along and would divide by zero below.
    if (!(Value > 0) || !(len > 0))
        return;
    // Ends (0, 0) and (30, 40) give a length of 50; a Value of 100 makes k = 2 and moves point2 to
    // (60, 80).
    const double k = Value / len;
    point2 = {point1.X + (point2.X - point1.X) * k, point1.Y + (point2.Y - point1.Y) * k};
}

void TPrintLineBlock::SetHeightMM(int Value)
{
    const double L = MMToPix(Value), len = GetHeight();
    if (L > 0 && len > 0) {
        // The comparison is strict, so a horizontal line counts as not downward: point2 stays and
        // point1 moves.
        const bool downward = point2.Y > point1.Y;
        const TRealPoint &fixed = downward ? point1 : point2;
        TRealPoint &moved = downward ? point2 : point1;
        const TRealPoint n{fixed.X + (moved.X - fixed.X) * L / len, fixed.Y + (moved.Y - fixed.Y) * L / len};
        // Only the moved end is tested, and it is assigned only after passing, so a refused length
        // leaves both ends as they were.
        const TPrintArea a = TPrintArea::Of(owner);
        if (a.InsideX(n.X) && a.InsideY(n.Y))
            moved = n;
    }
    Repaint();
}

TElemProperties TPrintLineBlock::GetProperties()
{
    TElemProperties props;
    AddReadOnlyText(props, QStringLiteral("Тип блока"), GetTypeCaption());
    AddPropertyEntry<TColorProperty>(props, QStringLiteral("Цвет линии"), [this] { return fColor; },
                                     [this](const int &v) { SetColor(v); });
    AddPropertyEntry<TFloatProperty>(props, QStringLiteral("Толщина линии"), [this] { return BoldMM(); },
                                     [this](const double &v) { SetBoldMM(printjson::Finite(v)); });
    AddPropertyEntry<TIntegerProperty>(props, QStringLiteral("Слева"), [this] { return LeftMM(); },
                                       [this](const int &v) { SetLeftMM(v); });
    AddPropertyEntry<TIntegerProperty>(props, QStringLiteral("Сверху"), [this] { return TopMM(); },
                                       [this](const int &v) { SetTopMM(v); });
    AddPropertyEntry<TIntegerProperty>(props, QStringLiteral("Длина"), [this] { return GetHeightMM(); },
                                       [this](const int &v) { SetHeightMM(v); });
    return props;
}

void TPrintLineBlock::Draw(const TSchemViewParams &_ViewParams)
{
    QPainter *cnv = _ViewParams.Cnv;
    if (!cnv)
        return;
    const TPoint a = _ViewParams.LocalToScreen(point1).AsPoint();
    const TPoint b = _ViewParams.LocalToScreen(point2).AsPoint();
    cnv->save();
    // A thickness that rounds to 0 becomes Qt's cosmetic pen, one pixel wide, so a thin line stays
    // visible at a small zoom.
    cnv->setPen(QPen(QBrush(ColorToQColor(fColor)), RoundToInt(fBold * _ViewParams.dScale), Qt::SolidLine));
    cnv->drawLine(a.X, a.Y, b.X, b.Y);
    if ((owner && owner->activeBlock() == this) || ContainInGroup()) {
        // Six-pixel squares centred on the ends, drawn in screen pixels; they match the 3-pixel
        // reach that GetClickRect tests.
        for (const TPoint &p : {a, b})
            cnv->fillRect(QRect(p.X - 3, p.Y - 3, 6, 6), ColorToQColor(0xFF0000));
    }
    cnv->restore();
}

QJsonObject TPrintLineBlock::AsJSON() const
{
    QJsonObject o = TPrintBlock::AsJSON();
    o.insert(QLatin1String("Color"), fColor);
    o.insert(QLatin1String("Bold"), printjson::Finite(BoldMM()));
    return o;
}

void TPrintLineBlock::FromJSON(const QJsonObject &JSONObject)
{
    using namespace printjson;
    SetColor(Int(JSONObject, QLatin1String("Color")));
    SetBold(MMToPix(Real(JSONObject, QLatin1String("Bold"))));
    TPrintBlock::FromJSON(JSONObject);
}

void TPrintLineBlock::Edit(const TPoint &lP)
{
    // With a hitVertex other than these two corners neither end moves, but the sizes below are
    // still recomputed.
    TRealPoint *end = hitVertex == pTopLeft ? &point1 : hitVertex == pBottomRight ? &point2 : nullptr;
    if (end) {
        const TPrintArea a = TPrintArea::Of(owner);
        if ((owner && owner->CrossBorder) || (a.InsideX(lP.X) && a.InsideY(lP.Y)))
            *end = {double(lP.X), double(lP.Y)};
    }
    // The sizes are signed: with point2 to the left of point1, sizeX is negative.
    sizeX = point2.X - point1.X;
    sizeY = point2.Y - point1.Y;
    UpdatePropsFrame();
}

void TPrintLineBlock::Zero()
{
    const TPrintArea a = TPrintArea::Of(owner);
    // Both ends get the same shift, so length and slope are kept. With LM 20 and ends at X 50 and
    // 80 the shift is -30, giving 20 and 50.
    ShiftBy(a.LM - std::min(point1.X, point2.X), a.TM - std::min(point1.Y, point2.Y));
    UpdatePropsFrame();
}

bool TPrintLineBlock::HitTest(int _X, int _Y)
{
    // The reach is in document units, so it grows on screen with the zoom; a thickness of 4 gives
    // 7 units.
    return DistanceToSegment(point1, point2, {double(_X), double(_Y)}) <= fBold / 2 + 5;
}

TVertex TPrintLineBlock::GetClickRect(int _X, int _Y)
{
    // Cleared first, so that a miss or an absent designer cannot leave an earlier grip for Edit to
    // drag.
    hitVertex = pNone;
    const TPrintDesigner *d = Designer();
    if (!d)
        return hitVertex;
    const TSchemViewParams &v = d->ViewParams();
    // Compared in screen pixels, so a grip is equally easy to hit at every zoom.
    const TPoint p = v.LocalToScreen(double(_X), double(_Y)).AsPoint();
    auto near = [&p](const TRealPoint &End, const TSchemViewParams &V) {
        const TPoint e = V.LocalToScreen(End).AsPoint();
        return std::abs(p.X - e.X) <= 3 && std::abs(p.Y - e.Y) <= 3;
    };
    if (near(point2, v))
        hitVertex = pBottomRight;
    else if (near(point1, v))
        hitVertex = pTopLeft;
    return hitVertex;
}

// The corner of the bounding box, which need not lie on the line: ends (10, 50) and (40, 20) give
// (10, 20).
TPoint TPrintLineBlock::TopLeftPoint() const
{
    const TPoint a = point1.AsPoint(), b = point2.AsPoint();
    return {std::min(a.X, b.X), std::min(a.Y, b.Y)};
}
