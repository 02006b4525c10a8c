#pragma once
// Fixtures of the print template tests: a recording designer window, a page with whole-unit
// margins, plain blocks placed on it and a painter that records shapes with their transform.
#include "PrintTestKit.h"
#include "print/template/PrintDesigner.h"
#include "print/template/VLPrintTemplate.h"
#include "print/template/VLPrintTemplateBlock.h"
#include "print/template/VLPrintTemplateGroup.h"
#include "print/template/VLPrintTemplateGroupBlock.h"
#include "print/PrintMessages.h"
#include <QTransform>
#include <ostream>

// The designer window as the document sees it: its view, its mode and a record of every call.
class TRecordingDesigner : public TPrintDesigner
{
public:
    TRecordingDesigner()
    {
        View.iScale = 100;
        View.dScale = 1;
    }
    const TSchemViewParams &ViewParams() const override { return View; }
    void Repaint() override { ++Repaints; }
    void UpdatePropsFrame() override { ++PropsUpdates; }
    void FillPropsFrame(TElemProperties P) override
    {
        Props = std::move(P);
        ++PropsFills;
    }
    void UpdateComponents() override {}
    void FillStructFrame(TStructElems E) override
    {
        Structure = std::move(E);
        ++StructFills;
    }
    void SelectStructNode(void *O) override { Selected = O; }
    void SelectStructNodes(const TObjectsArr &O) override { SelectedMany = O; }
    void SetCursor(Qt::CursorShape S) override { Cursor = S; }

    // The view at a zoom in percent with the given offsets.
    void SetZoom(int Percent, int DeltaX = 0, int DeltaY = 0)
    {
        View.iScale = Percent;
        View.dScale = Percent / 100.0;
        View.DeltaX = DeltaX;
        View.DeltaY = DeltaY;
    }

    TSchemViewParams View;
    int Repaints = 0;
    int PropsUpdates = 0;
    int PropsFills = 0;
    int StructFills = 0;
    TElemProperties Props;
    TStructElems Structure;
    void *Selected = nullptr;
    TObjectsArr SelectedMany;
    Qt::CursorShape Cursor = Qt::ArrowCursor;
};

// A rectangle by its corners, for tables.
struct TCorners
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const TCorners &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const TCorners &c)
{
    return os << "(" << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", " << c.y2 << ")";
}

inline TCorners CornersOf(const TPrintBlock &b)
{
    return {b.point1.X, b.point1.Y, b.point2.X, b.point2.Y};
}

inline TCorners CornersOf(const TPrintGroup &g)
{
    return {g.point1.X, g.point1.Y, g.point2.X, g.point2.Y};
}

// Corners equal to a millionth of a unit (turning leaves traces of rounding in the doubles).
inline ::testing::AssertionResult SameCorners(const TCorners &Got, const TCorners &Want, double e = 1e-6)
{
    if (std::abs(Got.x1 - Want.x1) < e && std::abs(Got.y1 - Want.y1) < e && std::abs(Got.x2 - Want.x2) < e
        && std::abs(Got.y2 - Want.y2) < e)
        return ::testing::AssertionSuccess();
    std::ostringstream os;
    os << "got " << Got << ", want " << Want;
    return ::testing::AssertionFailure() << os.str();
}

// A template on a recording designer: a 400 x 300 page with margins of 20 and a grid step of
// 10 unless told otherwise; nothing may cross the printable area's border.
struct TPage
{
    explicit TPage(double SizeX = 400, double SizeY = 300, double LM = 20, double TM = 20, double RM = 20, double BM = 20,
                   double Grid = 10)
        : S(&D)
    {
        S.SetSizeFieldX(SizeX);
        S.SetSizeFieldY(SizeY);
        S.SetLeftMargin(LM);
        S.SetTopMargin(TM);
        S.SetRightMargin(RM);
        S.SetBottomMargin(BM);
        S.SetGridStep(Grid);
    }

    // A plain block on the page (kind tpNone unless told).
    TPrintBlock *Add(const TCorners &C, double Angle = 0, TTypeBlock Kind = tpNone)
    {
        auto b = std::make_unique<TPrintBlock>(&S);
        b->point1 = {C.x1, C.y1};
        b->point2 = {C.x2, C.y2};
        b->typeBlock = Kind;
        TPrintBlock *raw = S.AddBlock(std::move(b));
        raw->SetAngle(Angle);
        return raw;
    }

    // A selection group of the given blocks, set on the template.
    TPrintGroup *Select(std::initializer_list<TPrintBlock *> Blocks)
    {
        S.SetGroup(std::make_unique<TPrintGroup>(&S));
        for (TPrintBlock *b : Blocks)
            S.Group()->Add(b);
        return S.Group();
    }

    TRecordingDesigner D;
    TPrintShablon S;
};

inline TMessage Mouse(unsigned Msg, int x, int y, unsigned Keys = MK_LBUTTON)
{
    return TMessage::Make(Msg, Keys, x, y);
}

// A shape drawn, with the pen, brush and world transform it was drawn with.
struct TDrawnShape
{
    enum TKind { Rect, Ellipse, Line } Kind;
    QRectF R;
    QLineF L;
    QPen Pen;
    QBrush Brush;
    QTransform Transform;
};

class TShapeEngine : public QPaintEngine
{
public:
    TShapeEngine() : QPaintEngine(AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &State) override
    {
        if (State.state() & DirtyPen)
            fPen = State.pen();
        if (State.state() & DirtyBrush)
            fBrush = State.brush();
        if (State.state() & DirtyTransform)
            fTransform = State.transform();
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawRects(const QRectF *R, int Count) override
    {
        for (int i = 0; i < Count; ++i)
            Shapes.push_back({TDrawnShape::Rect, R[i], {}, fPen, fBrush, fTransform});
    }
    void drawRects(const QRect *R, int Count) override
    {
        for (int i = 0; i < Count; ++i)
            Shapes.push_back({TDrawnShape::Rect, QRectF(R[i]), {}, fPen, fBrush, fTransform});
    }
    void drawEllipse(const QRectF &R) override { Shapes.push_back({TDrawnShape::Ellipse, R, {}, fPen, fBrush, fTransform}); }
    void drawEllipse(const QRect &R) override { drawEllipse(QRectF(R)); }
    void drawLines(const QLineF *L, int Count) override
    {
        for (int i = 0; i < Count; ++i)
            Shapes.push_back({TDrawnShape::Line, {}, L[i], fPen, fBrush, fTransform});
    }
    void drawLines(const QLine *L, int Count) override
    {
        for (int i = 0; i < Count; ++i)
            Shapes.push_back({TDrawnShape::Line, {}, QLineF(L[i]), fPen, fBrush, fTransform});
    }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    Type type() const override { return User; }

    std::vector<TDrawnShape> Shapes;

private:
    QPen fPen;
    QBrush fBrush;
    QTransform fTransform;
};

using TShapeDevice = TEngineDevice<TShapeEngine>;
