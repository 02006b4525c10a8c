// Drawing of polygon and polyline objects: the figures with the pen and brush the element class
// has set, composite line styles and fill styles where they are shown, the simplified drawing of
// the overview panel and the vertex grips.
#include "model/PolyPixObject.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectLinks.h"
#include "schemcore/EditFrame.h"
#include "platform/ColorPick.h"
#include "platform/RasterLines.h"
#include "shell/settings/VLSettings.h"
#include "styles/FillStylesClasses.h"
#include "styles/LineStylesClasses.h"
#include "styles/SchemObjectsStyle.h"
#include <QHashFunctions>
#include <QPainter>
#include <QVarLengthArray>
#include <emmintrin.h>
#include <optional>
#include <unordered_map>

namespace {

const QColor kActiveFigure = ColorToQColor(0x0000FF);

// Screen points of one figure, rounded (clamped to the int range); most figures fit on the stack.
using TScreenPoints = QVarLengthArray<QPoint, 64>;

// RoundToInt inline: inside the int range the processor's conversion rounds half to even in the
// default rounding mode, as RoundToInt does; outside it RoundToInt decides.
inline int ScreenRound(double V)
{
    if (V > -2147483647.0 && V < 2147483647.0)
        return _mm_cvtsd_si32(_mm_set_sd(V));
    return RoundToInt(V);
}

void ScreenPolygon(const TRealPoint &Origin, const TVertexArr &F, const TSchemViewParams &vp, TScreenPoints &Out)
{
    Out.clear();
    const double sc = vp.dScale, dx = vp.DeltaX, dy = vp.DeltaY;
    for (const TRealPoint &v : F.vertexes)
        Out.append(QPoint(ScreenRound((Origin.X + v.X) * sc - dx), ScreenRound((Origin.Y + v.Y) * sc - dy)));
}

TPointsArr ToPointsArr(const TScreenPoints &Pts)
{
    TPointsArr out;
    out.reserve(size_t(Pts.size()));
    for (const QPoint &p : Pts)
        out.push_back({p.x(), p.y()});
    return out;
}

Qt::PenStyle DashOf(std::uint8_t LineType)
{
    switch (LineType) {
    case 1:
        return Qt::DotLine;
    case 2:
        return Qt::DashLine;
    case 3:
        return Qt::DashDotLine;
    case 4:
        return Qt::DashDotDotLine;
    default:
        return Qt::SolidLine;
    }
}

bool IsBWMode(TObjPaintMode m)
{
    return m == opmScreenBW || m == opmPrintBW;
}

} // namespace

// Pens and brushes are made once per colour (and width and kind) on each thread and shared by
// every element drawn with them: the painter takes one it already holds without a change. The
// last one asked for is answered first: elements of one kind come in a row.
namespace {

struct TPenKey
{
    int Color = 0;
    double Width = -1;
    bool Round = false;
    bool operator==(const TPenKey &) const = default;
};

struct TPenKeyHash
{
    size_t operator()(const TPenKey &K) const { return qHashMulti(0, K.Color, K.Width, K.Round); }
};

// Paint tools by key, made at the first use; all dropped past 4,096.
template <class TKey, class TTool, class THash = std::hash<TKey>>
class TKeptTools
{
public:
    template <class TMake>
    const TTool &Get(const TKey &Key, const TMake &Make)
    {
        if (fLast && fLastKey == Key)
            return *fLast;
        auto it = fKept.find(Key);
        if (it == fKept.end()) {
            if (fKept.size() >= 4096)
                fKept.clear();
            it = fKept.emplace(Key, Make()).first;
        }
        fLastKey = Key;
        fLast = &it->second;
        return it->second;
    }

private:
    std::unordered_map<TKey, TTool, THash> fKept;
    TKey fLastKey{};
    const TTool *fLast = nullptr;
};

} // namespace

const QPen &KeptFigurePen(int Color, double Width, bool Round)
{
    thread_local TKeptTools<TPenKey, QPen, TPenKeyHash> pens;
    return pens.Get({Color, Width, Round}, [&] {
        return QPen(ColorToQColor(Color), Width, Qt::SolidLine, Round ? Qt::RoundCap : Qt::SquareCap, Round ? Qt::RoundJoin : Qt::MiterJoin);
    });
}

const QPen &FigurePen(int Color, double Width)
{
    return KeptFigurePen(Color, Width, true);
}

const QBrush &FigureBrush(int Color)
{
    thread_local TKeptTools<int, QBrush> brushes;
    return brushes.Get(Color, [&] { return QBrush(ColorToQColor(Color)); });
}

void TPolyPixObject::PaintFigures(const TSchemViewParams &vp, bool PlainLine, bool FixColor)
{
    if (!vp.Cnv)
        return;
    if (vp.PaintMode == opmNavigation) {
        PaintNavigation(vp);
        return;
    }
    QPainter &cnv = *vp.Cnv;
    // The current element shows its active figure in red when it has several.
    const bool marked = FiguresCount() > 1 && ObjectsManadger && ObjectsManadger->CurrObj() == this;
    const bool poly = GetIsPolygon();
    const bool rounded = GetIsRounded();
    // A selected element is drawn plainly on the screen so that its selection colours show.
    const bool plainSelected = fIsSelected && ParamSet.ShowSelection
        && (vp.PaintMode == opmScreen || vp.PaintMode == opmScreenBW || vp.PaintMode == opmNavigation);
    const TSOPolylineStyle *rec = ViewLineRec();
    TLineStyle *lineStyle = rec ? rec->LineStyle() : nullptr;
    const std::uint8_t lineType = rec ? rec->LineType() : 0;
    TFillStyle *fillStyle = poly ? ViewFillStyle() : nullptr;
    const bool styledOutline = lineStyle && ParamSet.ShowElemStyles && !fInEdit && !PlainLine && !plainSelected;
    // The canvas pen is copied only where a figure changes it and puts it back; a plain line
    // draws with the painter's own.
    std::optional<QPen> keptPen;
    if (marked || poly || styledOutline || lineType != 0 || !rounded)
        keptPen = cnv.pen();
    const QPen &canvasPen = keptPen ? *keptPen : cnv.pen();
    std::optional<QPen> activePen;
    if (marked) {
        activePen = canvasPen;
        activePen->setColor(kActiveFigure);
    }

    TScreenPoints pts;
    for (int i = 0; i < FiguresCount(); ++i) {
        const QPen &pen = marked && i == fActFig ? *activePen : canvasPen;
        if (marked)
            cnv.setPen(pen);
        ScreenPolygon(fXYPoint, fFigures[size_t(i)], vp, pts);
        if (pts.isEmpty())
            continue;
        if (poly) {
            pts.append(pts.front());
            if (fillStyle && ParamSet.ShowElemStyles && !plainSelected) {
                cnv.setPen(Qt::NoPen);
                fillStyle->Paint(&cnv, ToPointsArr(pts), QColorToColor(cnv.brush().color()));
                cnv.setPen(pen);
            } else if (lineStyle || lineType != 0) {
                cnv.setPen(Qt::NoPen);
                cnv.drawPolygon(pts.data(), int(pts.size()));
                cnv.setPen(pen);
            } else {
                // The solid pen draws the outline with the fill.
                PaintPolygon(cnv, pts.data(), int(pts.size()));
                continue;
            }
        }
        if (styledOutline) {
            const bool bw = IsBWMode(vp.PaintMode);
            const QBrush brush = cnv.brush();
            lineStyle->DrawPolyLine(&cnv, vp.dScale, ToPointsArr(pts), bw ? QColorToColor(pen.color()) : ViewColBorder(),
                                    bw || FixColor, -1);
            cnv.setPen(pen);
            cnv.setBrush(brush);
        } else if (lineType != 0 || !rounded) {
            QPen geometric = pen;
            geometric.setStyle(DashOf(lineType));
            geometric.setCapStyle(rounded ? Qt::RoundCap : Qt::SquareCap);
            geometric.setJoinStyle(rounded ? Qt::RoundJoin : Qt::MiterJoin);
            cnv.setPen(geometric);
            PaintPolyline(cnv, pts.data(), int(pts.size()));
            cnv.setPen(pen);
        } else {
            PaintPolyline(cnv, pts.data(), int(pts.size()));
        }
    }
    if (marked)
        cnv.setPen(canvasPen);
}

void TPolyPixObject::PaintNavigation(const TSchemViewParams &vp)
{
    QPainter &cnv = *vp.Cnv;
    const QPen canvasPen = cnv.pen();
    const bool marked = FiguresCount() > 1 && ObjectsManadger && ObjectsManadger->CurrObj() == this;
    TScreenPoints pts;
    for (int i = 0; i < FiguresCount(); ++i) {
        if (marked) {
            QPen pen = canvasPen;
            if (i == fActFig)
                pen.setColor(kActiveFigure);
            cnv.setPen(pen);
        }
        ScreenPolygon(fXYPoint, fFigures[size_t(i)], vp, pts);
        if (GetIsPolygon())
            PaintPolygon(cnv, pts.data(), int(pts.size()));
        else
            PaintPolyline(cnv, pts.data(), int(pts.size()));
    }
    if (marked)
        cnv.setPen(canvasPen);
}

void TPolyPixObject::PaintVertexes(const TSchemViewParams &vp)
{
    QPainter &cnv = *vp.Cnv;
    cnv.save();
    // While dragged the grips are not-XORed, so that drawing them twice removes them.
    const bool xorMode = fXorPaint;
    cnv.setCompositionMode(xorMode ? QPainter::RasterOp_NotSourceXorDestination : QPainter::CompositionMode_SourceOver);
    const QColor inside = ColorToQColor(xorMode ? 0x008000 : 0xFF0000);
    const QColor first = ColorToQColor(xorMode ? 0x00FF00 : 0x0000FF);
    const QColor others = ColorToQColor(xorMode ? 0x00FFFF : 0x800000);
    cnv.setBrush(Qt::NoBrush);
    TScreenPoints pts;
    for (int f = 0; f < FiguresCount(); ++f) {
        ScreenPolygon(fXYPoint, fFigures[size_t(f)], vp, pts);
        for (qsizetype i = 0; i < pts.size(); ++i) {
            // A 4 x 4 square: the border in the pen, the 2 x 2 inside in the brush, each pixel
            // touched once (a not-XOR drawn twice would cancel itself).
            cnv.fillRect(QRect(pts[i].x() - 1, pts[i].y() - 1, 2, 2), inside);
            cnv.setPen(QPen(i == 0 ? first : others, 1, Qt::SolidLine));
            cnv.drawRect(QRect(pts[i].x() - 2, pts[i].y() - 2, 3, 3));
        }
    }
    cnv.restore();
}

void TPolyPixObject::Paint(const TSchemViewParams &_ViewParams)
{
    TSchemObject::Paint(_ViewParams);
    if (!_ViewParams.Cnv || _ViewParams.PaintMode == opmNavigation)
        return;
    if (IsVisibleVertex())
        PaintVertexes(_ViewParams);
    if (TEditFrame *f = fInEdit ? OwnFrame() : nullptr)
        f->Draw(_ViewParams);
}
