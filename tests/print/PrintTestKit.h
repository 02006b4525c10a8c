#pragma once
// Fixtures of the report object tests: a recording designer window, a recording painter and the
// screen resolution pinned for a test.
#include "geo/VLGeometry.h"
#include "schemcore/SchemViewParams.h"
#include "print/report/VLReportShablon.h"
#include "schemcore/EditFrame.h"
#include <QImage>
#include <QLineF>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QStringList>
#include <gtest/gtest.h>

// The designer window as the template sees it: its view and a count of every call.
class TRecordingOwner : public TReportShablonOwner
{
public:
    TRecordingOwner()
    {
        View.iScale = 100;
        View.dScale = 1;
    }
    const TSchemViewParams &ViewParams() const override { return View; }
    void RepaintView() override { ++Repaints; }
    void UpdatePropsFrame() override { ++PropsUpdates; }
    void FillPropsFrame() override { ++PropsFills; }
    void UpdateComponents() override {}
    void FillStructFrame(TStructElems Elems) override
    {
        ++StructFills;
        Structure = std::move(Elems);
    }
    void SelectStructNode(void *Obj) override { Selected = Obj; }
    void SelectStructNodes(const TObjectsArr &Objs) override { SelectedMany = Objs; }
    void SetDrawCursor(Qt::CursorShape Shape) override { Cursor = Shape; }
    void ShowPopupMenu(TReportObject *, const QPoint &) override {}

    TSchemViewParams View;
    int Repaints = 0;
    int PropsUpdates = 0;
    int PropsFills = 0;
    int StructFills = 0;
    TStructElems Structure;
    void *Selected = nullptr;
    TObjectsArr SelectedMany;
    Qt::CursorShape Cursor = Qt::ArrowCursor;
};

// The screen resolution for one test.
class TPinnedPpi
{
public:
    explicit TPinnedPpi(double Ppi) { SetScreenPixelsPerInch(Ppi); }
    ~TPinnedPpi() { SetScreenPixelsPerInch(0); }
    TPinnedPpi(const TPinnedPpi &) = delete;
    TPinnedPpi &operator=(const TPinnedPpi &) = delete;
};

// Lines drawn, each with the pen it was drawn with.
struct TDrawnLine
{
    QLineF Line;
    QPen Pen;
};

class TRecordingEngine : public QPaintEngine
{
public:
    TRecordingEngine() : QPaintEngine(AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &State) override
    {
        if (State.state() & DirtyPen)
            fPen = State.pen();
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawLines(const QLineF *L, int Count) override
    {
        for (int i = 0; i < Count; ++i)
            Lines.push_back({L[i], fPen});
    }
    void drawLines(const QLine *L, int Count) override
    {
        for (int i = 0; i < Count; ++i)
            Lines.push_back({QLineF(L[i]), fPen});
    }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF &, const QTextItem &Item) override { Texts << Item.text(); }
    Type type() const override { return User; }

    std::vector<TDrawnLine> Lines;
    QStringList Texts;

private:
    QPen fPen;
};

// A paint device of 2000 x 2000 pixels at 96 dots per inch whose painting goes to an engine that
// records it.
template <class TEngine>
class TEngineDevice : public QPaintDevice
{
public:
    QPaintEngine *paintEngine() const override { return const_cast<TEngine *>(&Engine); }
    TEngine Engine;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight: return 2000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }
};
using TRecordingDevice = TEngineDevice<TRecordingEngine>;

// A white picture with a painter and a view over it (offsets 0, the given zoom).
struct TCanvas
{
    explicit TCanvas(int W = 400, int H = 400, double dScale = 1) : Image(W, H, QImage::Format_RGB32)
    {
        Image.fill(Qt::white);
        Painter.begin(&Image);
        View.Cnv = &Painter;
        View.dScale = dScale;
        View.iScale = RoundToInt(dScale * 100);
        View.ClipR = {0, 0, W, H};
    }
    ~TCanvas() { End(); }
    void End()
    {
        if (Painter.isActive())
            Painter.end();
    }
    QRgb Pixel(int x, int y)
    {
        End();
        return Image.pixel(x, y) & 0xFFFFFF;
    }

    QImage Image;
    QPainter Painter;
    TSchemViewParams View;
};
