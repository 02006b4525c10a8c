// Free figures: vertices added within and beyond the snap distance, deleted first, middle and
// last (the active vertex held as an index), the two middle-point rules, hits inside closed and
// open figures, a width of 0 or less stored and drawn as 0.5 mm, the "XY" figure layout decoded
// by python3 struct, and the save the server gives no id reported.
#include "ExternalTool.h"
#include "GostServerFixture.h"
#include "platform/ClientDataSet.h"
#include <QImage>
#include <gtest/gtest.h>

namespace {

TGostSchemFigure *FigureOf(TRecordingSchemeHost &host, const TRealPointsArr &pts, bool closed = false)
{
    auto *f = host.New<TGostSchemFigure>(gobGeomFig);
    if (!pts.empty())
        f->StartNew(pts[0]);
    for (size_t i = 1; i < pts.size(); ++i)
        f->AddNewVertex(pts[i]);
    f->SetIsClosed(closed);
    return f;
}

} // namespace

TEST(GostSchemFigure, VerticesAreAddedBeyondTheSnapDistanceAndDeletedByIndex)
{
    TRecordingSchemeHost host;
    TGostSchemFigure *f = FigureOf(host, {{0, 0}, {20, 0}});
    EXPECT_EQ(host.ActiveVertex, 1);
    struct
    {
        TRealPoint P;
        bool Added;
    } const adds[] = {{{2.9, 2.9}, false}, {{22, -2}, false}, {{3, 0}, true}, {{20, 3}, true}, {{40, 40}, true}};
    for (const auto &a : adds) {
        const int n = f->VertexCount();
        f->AddNewVertex(a.P);
        EXPECT_EQ(f->VertexCount(), n + (a.Added ? 1 : 0)) << a.P.X << ',' << a.P.Y;
    }
    EXPECT_EQ(host.ActiveVertex, 4);
    // Snapped to the grid first: (41, 12) lands on (40, 10).
    host.AlignToGrid = true;
    f->AddNewVertex({41, 12});
    EXPECT_EQ(f->Points().back(), (TRealPoint{40, 10}));
    host.AlignToGrid = false;
    ASSERT_EQ(f->Points(), (TRealPointsArr{{0, 0}, {20, 0}, {3, 0}, {20, 3}, {40, 40}, {40, 10}}));
    // A middle vertex: the one before it becomes active.
    EXPECT_TRUE(f->DeleteVertex(2));
    EXPECT_EQ(host.ActiveVertex, 1);
    // The first: the new first is active.
    EXPECT_TRUE(f->DeleteVertex(0));
    EXPECT_EQ(host.ActiveVertex, 0);
    EXPECT_EQ(f->Points(), (TRealPointsArr{{20, 0}, {20, 3}, {40, 40}, {40, 10}}));
    EXPECT_FALSE(f->DeleteVertex(4)) << "no such vertex: nothing removed";
    EXPECT_FALSE(f->DeleteVertex(-1));
    EXPECT_EQ(f->VertexCount(), 4);
    // The only vertex: the figure deletes itself without asking.
    TUserTalk talk;
    TGostSchemFigure *g = FigureOf(host, {{5, 5}});
    const int before = host.ElemsArr(gobGeomFig)->Length();
    EXPECT_TRUE(g->DeleteVertex(0));
    EXPECT_EQ(host.ElemsArr(gobGeomFig)->Length(), before - 1);
    EXPECT_TRUE(talk.Questions.isEmpty());
    EXPECT_EQ(host.ActiveVertex, -1);
}

TEST(GostSchemFigure, MiddlePointsHitsAndFrames)
{
    TRecordingSchemeHost host;
    struct
    {
        const char *Name;
        TRealPointsArr Pts;
        bool Closed;
        TRealPoint Middle;
    } const cases[] = {
        {"closed square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, {5, 5}},
        {"closed square with the first repeated", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, true, {5, 5}},
        // The perimeter's centre, not the vertices' mean: (0,0)-(30,0)-(0,10).
        {"closed triangle", {{0, 0}, {30, 0}, {0, 10}}, true, {(15 * 30 + 15 * std::hypot(30, 10) + 0) / (40 + std::hypot(30, 10)), (0 + 5 * std::hypot(30, 10) + 5 * 10) / (40 + std::hypot(30, 10))}},
        {"closed single vertex", {{7, 8}}, true, {7, 8}},
        {"closed, no vertex", {}, true, {0, 0}},
        {"open: half the length, rounded", {{0, 0}, {10, 0}, {10, 5}}, false, {8, 0}},
        {"open single vertex", {{7, 8}}, false, {-1, -1}},
        {"open, zero length", {{3, 3}, {3, 3}}, false, {-1, -1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TGostSchemFigure *f = host.New<TGostSchemFigure>(gobGeomFig);
        for (const TRealPoint &p : c.Pts) {
            if (f->VertexCount() == 0)
                f->StartNew(p);
            else {
                int last = f->VertexCount();
                f->AddNewVertex({p.X + 1000, p.Y});
                f->OffsetVertex(last, -1000, 0);
            }
        }
        f->SetIsClosed(c.Closed);
        EXPECT_NEAR(f->Midle().X, c.Middle.X, 1e-9);
        EXPECT_NEAR(f->Midle().Y, c.Middle.Y, 1e-9);
    }
    // The middle of a square is inside it: a closed figure is hit there, an open one is not.
    TGostSchemFigure *sq = FigureOf(host, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
    EXPECT_TRUE(sq->HitTest(50, 50, 1));
    sq->SetIsClosed(false);
    EXPECT_FALSE(sq->HitTest(50, 50, 1));
    EXPECT_TRUE(sq->HitTest(50, 2.9, 1)) << "near the border";
    EXPECT_FALSE(sq->HitTest(50, 3, 1));
    EXPECT_FALSE(sq->HitTest(2, 50, 1)) << "the closing side is not measured while open";
    // The frame: the vertices' box widened by max(3, width / 2) + 1.
    EXPECT_EQ(sq->GetFrameRect(), (TRealRect{-4, 104, -4, 104}));
}

TEST(GostSchemFigure, AWidthOfZeroOrLessIsStoredAsZeroAndDrawnHalfAMillimetreWide)
{
    PinPPI ppi(96);
    TRecordingSchemeHost host;
    TGostSchemFigure *f = FigureOf(host, {{20, 50}, {180, 50}});
    EXPECT_EQ(f->BorderWidth(), 0.5) << "a new figure";
    for (double w : {-1.0, 0.0}) {
        f->SetBorderWidth(w);
        EXPECT_EQ(f->BorderWidth(), 0);
    }
    // At 100 % the pen is 0.5 mm at 96 pixels per inch: Round(1.89) = 2 pixels.
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        host.View.Cnv = &p;
        host.View.dScale = 1;
        f->Paint(host.View);
        host.View.Cnv = nullptr;
    }
    int ink = 0;
    for (int y = 40; y < 60; ++y)
        ink += img.pixel(100, y) == qRgb(0, 0, 0);
    EXPECT_EQ(ink, 2);
    // A closed figure drawn filled: the inside takes the fill colour.
    TGostSchemFigure *box = FigureOf(host, {{20, 10}, {60, 10}, {60, 40}, {20, 40}}, true);
    box->SetUseFill(true);
    box->SetFillColor(0x00FF00);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        host.View.Cnv = &p;
        box->Paint(host.View);
        host.View.Cnv = nullptr;
    }
    EXPECT_EQ(img.pixel(40, 25), qRgb(0, 255, 0));
    EXPECT_EQ(img.pixel(20, 25), qRgb(0, 0, 0));
}

TEST_F(GostSchemeServer, AFigureIsStoredInItsLayoutAndItsRefusedSaveIsReported)
{
    TRecordingSchemeHost host(stKamera, 1);
    auto *f = host.New<TGostSchemFigure>(gobGeomFig);
    f->StartNew({96 / 25.4 * 10, 96 / 25.4 * 20});
    f->AddNewVertex({96 / 25.4 * 30, 96 / 25.4 * 20});
    f->AddNewVertex({96 / 25.4 * 30, 96 / 25.4 * 5});
    f->SetBorderColor(0x123456);
    f->SetFillColor(0xABCDEF);
    f->SetBorderWidth(-2);
    f->SetIsClosed(true);
    f->SetUseFill(true);
    f->SaveToBase();
    ASSERT_GT(f->Id(), 0) << talk.Boxes.join(u'|').toStdString();
    const QByteArray xy = Scalar(QStringLiteral("SELECT XY FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = ?"), {f->Id()}).toByteArray();
    const auto out = RunExternalTool(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import struct, sys
b = bytes.fromhex(sys.stdin.read())
bc, fc, w, fill, closed = struct.unpack_from('<iidBB', b, 0)
res = struct.unpack_from('<5i', b, 18)
n = (len(b) - 38) // 16
v = [struct.unpack_from('<dd', b, 38 + 16 * i) for i in range(n)]
print(len(b), hex(bc), hex(fc), w, fill, closed, *res, *[c for p in v for c in p])
)")},
                                    QString::fromLatin1(xy.toHex()));
    if (out)
        EXPECT_EQ(out->trimmed(), QStringLiteral("86 0x123456 0xabcdef 0.0 1 1 0 0 0 0 0 10.0 20.0 30.0 20.0 30.0 5.0"));
    // Read back in another window.
    TRecordingSchemeHost other(stKamera, 1);
    auto *back = other.New<TGostSchemFigure>(gobGeomFig);
    back->SetId(f->Id());
    back->Reload();
    EXPECT_EQ(back->VertexCount(), 3);
    EXPECT_TRUE(back->IsClosed());
    EXPECT_EQ(back->FillColor(), 0xABCDEF);
    EXPECT_EQ(back->BorderWidth(), 0);
    // The server gives no id to a new figure: the user is told, nothing is kept.
    srv.Run([](ServerEngine &en) {
        en.Methods().Replace(QStringLiteral("ElemsSchems"), [](MethodContext &c) -> QVariant {
            c.Set(0, 0);
            return 0;
        });
    });
    talk.Clear();
    TGostSchemFigure *g = FigureOf(host, {{1, 1}, {50, 50}});
    g->SaveToBase();
    EXPECT_EQ(g->Id(), -1);
    EXPECT_EQ(talk.Boxes, QStringList{QStringLiteral("Ошибка при записи объекта \"Геометрическая фигура\"!")});
}
