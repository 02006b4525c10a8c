/*
 * Turns painting into data and back. A QPainter opened on the recorder gets its nested engine,
 * which Qt calls with the changed state and then with the drawing itself; each such call is
 * appended through Add to the one list fCalls. Replay walks that list and maps every entry to the
 * matching QPainter call. The order of the list carries the meaning, since a drawing entry holds
 * no pen, brush or transform and relies on the state entries before it.
 */
#pragma once
// What a painter is asked to draw, kept as a list of QPainter calls and drawn again by QPainter
// alone: the baseline of the paint benchmarks. TPaintRecorder is a paint device of a given size
// and resolution (not an image, so that no fast path of the program serves it): every painter
// state change (pen, brush, font, transform, clip, hints, composition, opacity, background) and
// every drawing call (paths, polygons, polylines, lines, rectangles, ellipses, points, texts,
// pictures) made on it is kept; Replay makes the same calls on another painter.
#include <QFont>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QRegion>
#include <QString>
#include <memory>
#include <vector>

class TPaintRecorder : public QPaintDevice
{
public:
    // One flat record serves all kinds: Kind tells which fields were filled, and the others keep
    // their defaults and must not be read.
    struct TCall
    {
        // The order matters: state changes come first and drawing calls start at Path, which
        // DrawingCalls relies on. A new state kind belongs before Path, a new drawing kind after
        // it.
        enum TKind {
            Pen, Brush, BrushOrigin, Font, Transform, ClipRegion, ClipPath, ClipEnabled, Hints, Composition, Opacity,
            BgMode, BgBrush, Path, Polygon, Polyline, Lines, Rects, Ellipse, Points, Text, Pixmap, Image
        } Kind;
        QPen PenV;
        QBrush BrushV;
        QFont FontV;
        QTransform TransformV;
        QRegion RegionV;
        QPainterPath PathV;
        QPolygonF PointsV; // polygon points; line ends in pairs; rectangles as corner pairs
        QRectF RectV;      // ellipse, picture target
        QRectF SourceV;
        QPointF At;
        QString TextV;
        QPixmap PixmapV;
        QImage ImageV;
        double Value = 0;  // opacity; fill rule of a polygon; clip operation
        int IntV = 0;      // hints, composition mode, background mode, clip enabled
    };

    TPaintRecorder(int W, int H, int Dpi) : fW(W), fH(H), fDpi(Dpi), fEngine(std::make_unique<TEngine>(*this)) {}

    QPaintEngine *paintEngine() const override { return fEngine.get(); }
    const std::vector<TCall> &Calls() const { return fCalls; }
    // Clear between paintings, not during one: an active painter sends a state again only when it
    // changes, so the later calls would be kept without it.
    void Clear() { fCalls.clear(); }

    // The kept calls made on P, in their order; counts of drawing calls by kind.
    void Replay(QPainter &P) const
    {
        // P is not saved or restored here, so it ends with the last recorded state. A recorded
        // transform replaces the one P had rather than combining with it.
        for (const TCall &c : fCalls)
            ReplayCall(P, c);
    }
    int DrawingCalls() const
    {
        int n = 0;
        // The comparison adds 1 for Path and every later kind. A pen change, a path and one call
        // with ten lines give 2, as a batch counts once.
        for (const TCall &c : fCalls)
            n += c.Kind >= TCall::Path;
        return n;
    }

protected:
    int metric(PaintDeviceMetric M) const override
    {
        switch (M) {
        case PdmWidth:
            return fW;
        case PdmHeight:
            return fH;
        case PdmWidthMM:
            // There are 25.4 mm to an inch and the fraction is cut off: a side of 1080 pixels at
            // 96 dots per inch is 285.75 mm, reported as 285. The resolution must not be zero.
            return int(fW * 25.4 / fDpi);
        case PdmHeightMM:
            return int(fH * 25.4 / fDpi);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return fDpi;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt expects this ratio as a fixed-point number, so a ratio of 1 is answered with the
            // scale factor itself.
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class TEngine : public QPaintEngine
    {
    public:
        // Claiming all features keeps QPainter from emulating some of them, such as gradients or
        // transforms, by other calls, so that the list holds what was asked for.
        explicit TEngine(TPaintRecorder &R) : QPaintEngine(QPaintEngine::AllFeatures), fR(R) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        Type type() const override { return QPaintEngine::User; }

        void updateState(const QPaintEngineState &S) override
        {
            // Only the states marked dirty are kept. The transform goes before the clips because
            // QPainter reads a clip in the coordinates of the transform in force when the clip is
            // set.
            const QPaintEngine::DirtyFlags d = S.state();
            if (d & DirtyTransform)
                Add(TCall::Transform).TransformV = S.transform();
            if (d & DirtyPen)
                Add(TCall::Pen).PenV = S.pen();
            if (d & DirtyBrush)
                Add(TCall::Brush).BrushV = S.brush();
            if (d & DirtyBrushOrigin)
                Add(TCall::BrushOrigin).At = S.brushOrigin();
            if (d & DirtyFont)
                Add(TCall::Font).FontV = S.font();
            if (d & DirtyBackground)
                Add(TCall::BgBrush).BrushV = S.backgroundBrush();
            if (d & DirtyBackgroundMode)
                Add(TCall::BgMode).IntV = S.backgroundMode();
            if (d & DirtyHints)
                Add(TCall::Hints).IntV = int(S.renderHints());
            if (d & DirtyCompositionMode)
                Add(TCall::Composition).IntV = int(S.compositionMode());
            if (d & DirtyOpacity)
                Add(TCall::Opacity).Value = S.opacity();
            if (d & DirtyClipRegion) {
                TCall &c = Add(TCall::ClipRegion);
                c.RegionV = S.clipRegion();
                // The operation decides whether the clip replaces the former one or is intersected
                // with it. A small enum value passes through the double unchanged and is cast back
                // in ReplayCall.
                c.Value = S.clipOperation();
            }
            if (d & DirtyClipPath) {
                TCall &c = Add(TCall::ClipPath);
                c.PathV = S.clipPath();
                c.Value = S.clipOperation();
            }
            // Kept after the clips, since setting a clip on a QPainter also turns clipping on; a
            // recorded "off" must come last to hold.
            if (d & DirtyClipEnabled)
                Add(TCall::ClipEnabled).IntV = S.isClipEnabled();
        }

        void drawPath(const QPainterPath &Path) override { Add(TCall::Path).PathV = Path; }
        void drawPolygon(const QPointF *Pts, int N, PolygonDrawMode Mode) override
        {
            TCall &c = Add(Mode == PolylineMode ? TCall::Polyline : TCall::Polygon);
            // The points are copied, as the array belongs to the caller and need not outlive this
            // call.
            c.PointsV = QPolygonF(QList<QPointF>(Pts, Pts + N));
            // Every mode other than winding is kept as odd-even, which fills a convex polygon just
            // the same. Replay ignores the value for a polyline.
            c.Value = Mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill;
        }
        void drawPolygon(const QPoint *Pts, int N, PolygonDrawMode Mode) override
        {
            TCall &c = Add(Mode == PolylineMode ? TCall::Polyline : TCall::Polygon);
            for (int i = 0; i < N; ++i)
                c.PointsV << QPointF(Pts[i]);
            c.Value = Mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill;
        }
        void drawLines(const QLineF *L, int N) override
        {
            // N lines become one entry with 2 * N points, the two ends of each line side by side.
            TCall &c = Add(TCall::Lines);
            for (int i = 0; i < N; ++i)
                c.PointsV << L[i].p1() << L[i].p2();
        }
        void drawLines(const QLine *L, int N) override
        {
            TCall &c = Add(TCall::Lines);
            for (int i = 0; i < N; ++i)
                c.PointsV << QPointF(L[i].p1()) << QPointF(L[i].p2());
        }
        void drawRects(const QRectF *R, int N) override
        {
            TCall &c = Add(TCall::Rects);
            for (int i = 0; i < N; ++i)
                c.PointsV << R[i].topLeft() << R[i].bottomRight();
        }
        void drawRects(const QRect *R, int N) override
        {
            TCall &c = Add(TCall::Rects);
            // QRect::bottomRight lies one pixel inside the true corner, so the corner is computed
            // from the size: x 10 and width 5 give 15, where right() would give 14. The QRectF
            // version above has no such difference.
            for (int i = 0; i < N; ++i)
                c.PointsV << QPointF(R[i].topLeft()) << QPointF(R[i].topLeft() + QPoint(R[i].width(), R[i].height()));
        }
        void drawEllipse(const QRectF &R) override { Add(TCall::Ellipse).RectV = R; }
        void drawEllipse(const QRect &R) override { Add(TCall::Ellipse).RectV = QRectF(R); }
        void drawPoints(const QPointF *Pts, int N) override { Add(TCall::Points).PointsV = QPolygonF(QList<QPointF>(Pts, Pts + N)); }
        void drawPoints(const QPoint *Pts, int N) override
        {
            TCall &c = Add(TCall::Points);
            for (int i = 0; i < N; ++i)
                c.PointsV << QPointF(Pts[i]);
        }
        void drawTextItem(const QPointF &At, const QTextItem &Item) override
        {
            TCall &c = Add(TCall::Text);
            c.At = At;
            c.TextV = Item.text();
            // The item's own font is kept with the text, so the entry does not depend on an
            // earlier Font entry.
            c.FontV = Item.font();
        }
        void drawPixmap(const QRectF &R, const QPixmap &Pm, const QRectF &Sr) override
        {
            TCall &c = Add(TCall::Pixmap);
            // The copy of the pixmap shares its pixels with the original until one of them is
            // changed, so keeping it costs little.
            c.RectV = R;
            c.PixmapV = Pm;
            c.SourceV = Sr;
        }
        void drawImage(const QRectF &R, const QImage &Img, const QRectF &Sr, Qt::ImageConversionFlags) override
        {
            TCall &c = Add(TCall::Image);
            c.RectV = R;
            c.ImageV = Img;
            c.SourceV = Sr;
        }

    private:
        // The reference is good only until the next Add, which may move the whole vector. Callers
        // therefore fill one entry completely before adding another.
        TCall &Add(TCall::TKind K)
        {
            fR.fCalls.emplace_back();
            fR.fCalls.back().Kind = K;
            return fR.fCalls.back();
        }
        TPaintRecorder &fR;
    };

    static void ReplayCall(QPainter &P, const TCall &c)
    {
        const QPointF *pts = c.PointsV.constData();
        const int n = int(c.PointsV.size());
        switch (c.Kind) {
        case TCall::Pen:
            P.setPen(c.PenV);
            break;
        case TCall::Brush:
            P.setBrush(c.BrushV);
            break;
        case TCall::BrushOrigin:
            P.setBrushOrigin(c.At);
            break;
        case TCall::Font:
            P.setFont(c.FontV);
            break;
        case TCall::Transform:
            P.setTransform(c.TransformV);
            break;
        case TCall::ClipRegion:
            P.setClipRegion(c.RegionV, Qt::ClipOperation(int(c.Value)));
            break;
        case TCall::ClipPath:
            P.setClipPath(c.PathV, Qt::ClipOperation(int(c.Value)));
            break;
        case TCall::ClipEnabled:
            P.setClipping(c.IntV != 0);
            break;
        case TCall::Hints:
            // Setting hints only switches on the ones given, so a second call switches off all the
            // others. If the record holds 1 and P has 3, the first call leaves 3 and the second
            // clears the 2.
            P.setRenderHints(QPainter::RenderHints(c.IntV), true);
            P.setRenderHints(~QPainter::RenderHints(c.IntV), false);
            break;
        case TCall::Composition:
            P.setCompositionMode(QPainter::CompositionMode(c.IntV));
            break;
        case TCall::Opacity:
            P.setOpacity(c.Value);
            break;
        case TCall::BgMode:
            P.setBackgroundMode(Qt::BGMode(c.IntV));
            break;
        case TCall::BgBrush:
            P.setBackground(c.BrushV);
            break;
        case TCall::Path:
            P.drawPath(c.PathV);
            break;
        case TCall::Polygon:
            P.drawPolygon(pts, n, Qt::FillRule(int(c.Value)));
            break;
        case TCall::Polyline:
            P.drawPolyline(pts, n);
            break;
        case TCall::Lines:
            // Points are taken two at a time, and a single one left over would be skipped. A
            // recorded batch is replayed as one drawLine for each line.
            for (int i = 0; i + 1 < n; i += 2)
                P.drawLine(pts[i], pts[i + 1]);
            break;
        case TCall::Rects:
            for (int i = 0; i + 1 < n; i += 2)
                P.drawRect(QRectF(pts[i], pts[i + 1]));
            break;
        case TCall::Ellipse:
            P.drawEllipse(c.RectV);
            break;
        case TCall::Points:
            P.drawPoints(pts, n);
            break;
        case TCall::Text:
            // This changes the font of P as well, which does not disturb later texts, as each sets
            // its own.
            P.setFont(c.FontV);
            P.drawText(c.At, c.TextV);
            break;
        case TCall::Pixmap:
            P.drawPixmap(c.RectV, c.PixmapV, c.SourceV);
            break;
        case TCall::Image:
            P.drawImage(c.RectV, c.ImageV, c.SourceV);
            break;
        }
    }

    int fW, fH, fDpi;
    // The engine keeps a reference to this recorder and writes into fCalls, so the recorder must
    // outlive any painter opened on it.
    std::unique_ptr<TEngine> fEngine;
    std::vector<TCall> fCalls;
};
