// The pens and brushes element classes set for their figures, however they are made or kept: the
// painter gets exactly the pen and brush of the colour, width and kind asked, from one element to
// the next and on any thread, and a view of many lines and boxes of several colours drawn
// through the objects manager is, pixel for pixel, the same drawing made with fresh pens.
#include "PolyTestKit.h"
#include "geo/VLGeometry.h"
#include "model/elements/ElemSupport.h"
#include "platform/RasterLines.h"
#include <QImage>
#include <functional>
#include <thread>

namespace {

constexpr int kFrameW = 640, kFrameH = 480;

// A pen the way an element asks for it, made afresh.
QPen FreshPen(int Color, double Width, bool Round)
{
    return QPen(ColorToQColor(Color), Width, Qt::SolidLine, Round ? Qt::RoundCap : Qt::SquareCap, Round ? Qt::RoundJoin : Qt::MiterJoin);
}

struct TPenCase
{
    int Color;
    double Width;
};
const TPenCase kPens[] = {{0x0000FF, 1}, {0x000000, 1}, {0x0000FF, 3}, {0xADB316, 1}, {0x00FF00, 0}, {0x0000FF, 1}, {0x808080, 2.5}};

// Colours of the network's lines and boxes; the lines' widths.
const int kLineColors[] = {0x0000FF, 0x00A000, 0x0000FF, 0x800080};
const int kLineWidths[] = {1, 1, 3, 1, 2};
const TColorPair kBoxColors[] = {{0x000000, 0xADB316}, {0x000080, 0x00FFFF}, {0x000000, 0xADB316}, {0x404040, 0xFFFFFF}};

// A line drawn as the element classes draw theirs: the pen of its colour and width, the figures.
class TPenLine : public TPlainLine
{
public:
    using TPlainLine::TPlainLine;
    int Color = 0;
    int Width = 1;
    void Paint(const TSchemViewParams &vp) override
    {
        vp.Cnv->setPen(FigurePen(Color, Width));
        vp.Cnv->setBrush(Qt::NoBrush);
        PaintFigures(vp, false, false);
        TPolyPixObject::Paint(vp);
    }
};

// A point element's box: the figure pen and brush of its colours, a rectangle.
class TPenBox : public TTestObject
{
public:
    using TTestObject::TTestObject;
    TColorPair Colors;
    void Paint(const TSchemViewParams &vp) override
    {
        SetFigurePen(*vp.Cnv, false, Colors);
        vp.Cnv->drawRect(Rect(vp));
    }
    QRectF Rect(const TSchemViewParams &vp) const
    {
        return QRectF(fXYPoint.X * vp.dScale - vp.DeltaX - 3, fXYPoint.Y * vp.dScale - vp.DeltaY - 3, 6, 6);
    }
};

using FigurePensPaint = PolyFixture;

} // namespace

TEST_F(FigurePensPaint, EachElementGetsThePenAndBrushItAsksForOnAnyThread)
{
    QImage img(8, 8, QImage::Format_RGB32);
    auto check = [&img] {
        QPainter p(&img);
        for (int round = 0; round < 3; ++round)
            for (const TPenCase &c : kPens) {
                p.setPen(FigurePen(c.Color, c.Width));
                EXPECT_EQ(p.pen(), FreshPen(c.Color, c.Width, true)) << c.Color << " " << c.Width;
                const TColorPair colors{c.Color, c.Color ^ 0xFFFFFF};
                for (bool xorPen : {false, true}) {
                    SetFigurePen(p, xorPen, colors, int(c.Width));
                    EXPECT_EQ(p.pen(), FreshPen(colors.Border, int(c.Width), false)) << c.Color << " " << c.Width;
                    EXPECT_EQ(p.brush(), QBrush(ColorToQColor(colors.Fill))) << c.Color;
                    EXPECT_EQ(p.compositionMode(), xorPen ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver);
                }
                EXPECT_EQ(FigureBrush(c.Color), QBrush(ColorToQColor(c.Color)));
            }
    };
    check();
    std::thread other(check);
    other.join();
}

TEST_F(FigurePensPaint, AViewOfManyLinesAndBoxesIsTheDrawingOfFreshPens)
{
    // One object a cell of a grid: lines of three vertices and boxes, never overlapping one of
    // another colour, so that the drawing does not depend on their order.
    std::vector<TPenLine *> lines;
    std::vector<TPenBox *> boxes;
    int id = 1;
    for (int row = 0; row < 24; ++row)
        for (int col = 0; col < 32; ++col) {
            const double x = col * 20 + 4, y = row * 20 + 4;
            if ((row + col) % 3 == 0) {
                auto *b = Make<TPenBox>(obTKam, id, x + 6, y + 6);
                b->Colors = kBoxColors[size_t(id % 4)];
                boxes.push_back(b);
            } else {
                auto *l = MakePoly<TPenLine>(obTruba, {x + (id % 5) * 0.3, y}, {{{0, 0}, {9.6, 4.2 + id % 3}, {3.1, 11.7}}}, id);
                l->Color = kLineColors[size_t(id % 4)];
                l->Width = kLineWidths[size_t(id % 5)];
                lines.push_back(l);
            }
            ++id;
        }
    Man().UpdateRTrees();
    for (double scale : {1.0, 0.55}) {
        SCOPED_TRACE(scale);
        TSchemViewParams v;
        v.dScale = scale;
        v.DeltaX = -3;
        v.DeltaY = -2;
        v.ClipR = {0, 0, kFrameW, kFrameH};
        auto frame = [&](const std::function<void(QPainter &)> &Draw) {
            QImage img(kFrameW, kFrameH, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            TRasterLinesScope scope(p, QRect(0, 0, kFrameW, kFrameH));
            v.Cnv = &p;
            Draw(p);
            return img;
        };
        const QImage drawn = frame([&](QPainter &) { Man().PaintAll(v); });
        const QImage fresh = frame([&](QPainter &p) {
            for (TPenLine *l : lines) {
                p.setPen(FreshPen(l->Color, l->Width, true));
                p.setBrush(Qt::NoBrush);
                std::vector<QPoint> pts;
                for (const TRealPoint &q : l->Figure(0).vertexes)
                    pts.emplace_back(RoundToInt((l->Xo() + q.X) * v.dScale - v.DeltaX), RoundToInt((l->Yo() + q.Y) * v.dScale - v.DeltaY));
                PaintPolyline(p, pts.data(), int(pts.size()));
            }
            for (TPenBox *b : boxes) {
                p.setPen(FreshPen(b->Colors.Border, 1, false));
                p.setBrush(QBrush(ColorToQColor(b->Colors.Fill)));
                p.drawRect(b->Rect(v));
            }
        });
        int inked = 0;
        for (int y = 0; y < kFrameH; ++y)
            for (int x = 0; x < kFrameW; ++x)
                inked += drawn.pixel(x, y) != 0xFFFFFFFF;
        EXPECT_GT(inked, 20000);
        EXPECT_EQ(drawn, fresh);
        EXPECT_EQ(frame([&](QPainter &) { Man().PaintAll(v); }), drawn) << "the next frame";
    }
}
