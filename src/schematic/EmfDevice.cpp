/*
 * Turns QPainter's calls into metafile records. The device gives the painter its engine; the
 * engine stores the state QPainter reports through updateState, applies the transform itself and
 * passes rounded device pixels to the writer. Pen and brush are sent along with a shape, not when
 * they change. Ending the painter does not finish the file: Close does, and after it the engine
 * refuses to begin again.
 */
#include "schematic/EmfDevice.h"
#include "schematic/EmfWriter.h"
#include <QFile>
#include <QPaintEngine>
#include <QPainterPath>
#include <QTextItem>
#include <cmath>
#include <vector>

namespace {

int ColorInt(const QColor &c)
{
    // Red takes the low byte: (255, 128, 0) gives 255 + 128 x 256 = 33023.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

std::u16string U16(const QString &S)
{
    return std::u16string(reinterpret_cast<const char16_t *>(S.utf16()), size_t(S.size()));
}

} // namespace

// AllFeatures makes QPainter pass shapes on without emulating anything, so coordinates arrive
// untransformed and have to go through fT here.
class TEmfPaintEngine : public QPaintEngine
{
public:
    TEmfPaintEngine(TEmfWriter &Writer, int Dpi) : QPaintEngine(QPaintEngine::AllFeatures), fW(Writer), fDpi(Dpi) {}

    bool begin(QPaintDevice *) override { return fW.IsOpen(); }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState &State) override
    {
        // Parts that are not flagged keep the value of an earlier call, or the member's default.
        const DirtyFlags f = State.state();
        if (f & DirtyTransform)
            fT = State.transform();
        if (f & DirtyPen)
            fPen = State.pen();
        if (f & DirtyBrush)
            fBrush = State.brush();
        if (f & DirtyFont)
            fFont = State.font();
        if (f & DirtyBackgroundMode)
            fOpaque = State.backgroundMode() == Qt::OpaqueMode;
        if (f & DirtyBackground)
            fBack = State.backgroundBrush().color();
    }

    void drawPath(const QPainterPath &Path) override
    {
        // Curves are flattened into polygons already in device pixels, so Emit must not transform
        // them again.
        const QList<QPolygonF> polys = Path.toSubpathPolygons(fT);
        Emit(polys, fBrush.style() != Qt::NoBrush);
    }

    void drawPolygon(const QPointF *Points, int Count, PolygonDrawMode Mode) override
    {
        QPolygonF p;
        for (int i = 0; i < Count; ++i)
            p << fT.map(Points[i]);
        // An unfilled outline goes out as an open polyline, so the first point is repeated to draw
        // the last side: a triangle gets 4 points.
        if (Mode != PolylineMode && Count > 2)
            p << p.first();
        Emit({p}, Mode != PolylineMode && fBrush.style() != Qt::NoBrush);
    }

    void drawEllipse(const QRectF &R) override
    {
        // The ellipse record takes only an axis-parallel box, so a turned or sheared ellipse is
        // drawn as a path.
        if (fT.isRotating()) {
            QPainterPath path;
            path.addEllipse(R);
            drawPath(path);
            return;
        }
        const QRectF m = fT.mapRect(R);
        ApplyPen();
        ApplyBrush(fBrush.style() != Qt::NoBrush);
        fW.Ellipse(int(std::lround(m.left())), int(std::lround(m.top())), int(std::lround(m.right())), int(std::lround(m.bottom())));
    }

    void drawTextItem(const QPointF &P, const QTextItem &Item) override
    {
        const QFont f = Item.font();
        // The mean scale of the transform: doubling both axes gives a determinant of 4 and a
        // factor of 2.
        const double sc = std::sqrt(std::abs(fT.determinant()));
        // A font set in points has no pixel size (-1) and is converted: 12 pt at 600 dpi is 100
        // pixels.
        const double px = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * fDpi / 72.0;
        const double angle = std::atan2(fT.m12(), fT.m11()) * 180 / M_PI;
        // Qt's y axis points down, so a positive angle is clockwise while escapement counts
        // anticlockwise in tenths: -90 degrees becomes 900.
        fW.SetFont(U16(f.family()), std::max(1, int(std::lround(px * sc))), int(std::lround(-angle * 10)), f.bold(), f.italic());
        fW.SetTextColors(ColorInt(fPen.color()), fOpaque, ColorInt(fBack));
        const QPointF at = fT.map(P);
        fW.Text(int(std::lround(at.x())), int(std::lround(at.y())), U16(Item.text()));
    }

    // QPaintEngine's own drawImage ends here too, so images are dropped as well as pixmaps.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}

private:
    void ApplyPen()
    {
        const double sc = std::sqrt(std::abs(fT.determinant()));
        // A cosmetic pen ignores the transform; another is scaled with it, so width 0.5 at scale
        // 10 gives 5.
        const double w = fPen.isCosmetic() ? std::max(1.0, fPen.widthF()) : fPen.widthF() * sc;
        fW.SetPen(fPen.style() == Qt::NoPen, ColorInt(fPen.color()), std::max(1, int(std::lround(w))),
                  fPen.style() != Qt::SolidLine && fPen.style() != Qt::NoPen);
    }
    void ApplyBrush(bool Filled) { fW.SetBrush(!Filled, ColorInt(fBrush.color())); }

    // Filled subpaths are collected into one record, so that inner contours can cut holes;
    // unfilled ones go out singly as polylines. Points must already be in device pixels.
    void Emit(const QList<QPolygonF> &Polys, bool Filled)
    {
        ApplyPen();
        std::vector<int> xy, counts;
        for (const QPolygonF &p : Polys) {
            if (p.size() < 2)
                continue;
            for (const QPointF &pt : p) {
                xy.push_back(int(std::lround(pt.x())));
                xy.push_back(int(std::lround(pt.y())));
            }
            counts.push_back(int(p.size()));
            if (!Filled) {
                fW.Polyline(xy.data(), int(p.size()));
                xy.clear();
                counts.clear();
            }
        }
        if (Filled && !counts.empty()) {
            ApplyBrush(true);
            fW.PolyPolygon(xy.data(), counts.data(), int(counts.size()));
        }
    }

    TEmfWriter &fW;
    int fDpi;
    QTransform fT;
    QPen fPen;
    QBrush fBrush;
    QFont fFont;
    bool fOpaque = false;
    QColor fBack = Qt::white;
};

TEmfDevice::TEmfDevice(const QString &FileName, const QSize &Size, const QSize &Ref001mm, int Dpi, const QString &Description)
    : fWriter(std::make_unique<TEmfWriter>(QFile::encodeName(FileName).toStdString(), Ref001mm.width(), Ref001mm.height(), U16(Description))),
      fSize(Size), fDpi(Dpi > 0 ? Dpi : 600)
{
    fEngine = std::make_unique<TEmfPaintEngine>(*fWriter, fDpi);
}

// Defined here because the header knows the writer and engine only by forward declaration. The
// engine, declared later, is destroyed before the writer it refers to.
TEmfDevice::~TEmfDevice() = default;

bool TEmfDevice::IsValid() const
{
    return fWriter->IsOpen();
}

bool TEmfDevice::Close()
{
    return fWriter->Close();
}

QPaintEngine *TEmfDevice::paintEngine() const
{
    return fEngine.get();
}

int TEmfDevice::metric(PaintDeviceMetric Metric) const
{
    switch (Metric) {
    case PdmWidth: return fSize.width();
    case PdmHeight: return fSize.height();
    // Size in millimetres follows from the resolution: 6000 pixels at 600 dpi are 254 mm.
    case PdmWidthMM: return int(std::lround(fSize.width() * 25.4 / fDpi));
    case PdmHeightMM: return int(std::lround(fSize.height() * 25.4 / fDpi));
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return fDpi;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    default: return QPaintDevice::metric(Metric);
    }
}
