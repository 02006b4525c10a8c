// Symbol elements: pivots placed over angles and mirror flags (cross-checked by a python3
// rotation), the angle kept in range, the pivot hit tolerance, nearest pivots, the frame with and
// without a symbol, and what painting puts on the canvas.
#include "ExternalTool.h"
#include "PinPPI.h"
#include "GostTestHost.h"
#include "schemcore/VLColors.h"
#include "styles/SymbolFigures.h"
#include "styles/VLSymbols.h"
#include <QImage>
#include <gtest/gtest.h>

TEST(GostElement, PivotsFollowAngleAndMirrorAsPythonTurnsThem)
{
    TRecordingSchemeHost host;
    auto *e = host.New<TGostElement>(kobRegul);
    auto sym = TestSymbol();
    e->SetSymbol(sym.get());
    e->SetPosition({100, 200});
    struct
    {
        double Angle;
        bool H, V;
    } const cases[] = {{0, false, false}, {90, false, false}, {-90, false, false}, {180, false, false}, {45, false, false},
                       {90, true, false},  {90, false, true},  {30, true, true},   {-135, true, false}};
    QString input;
    std::vector<TRealPoint> ours;
    for (const auto &c : cases) {
        e->SetAngle(c.Angle);
        e->SetMirrorH(c.H);
        e->SetMirrorV(c.V);
        for (int i = 0; i < 3; ++i) {
            ours.push_back(e->GetPivot(i));
            const TRealPoint q = sym->GetPivot(i);
            input += QStringLiteral("%1 %2 %3 %4 %5\n").arg(c.Angle).arg(c.H).arg(c.V).arg(q.X).arg(q.Y);
        }
    }
    // Turn by a = -angle about the centre, mirror about it, move the centre to the position.
    const auto r = RunExternalTool(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import math, sys
for line in sys.stdin:
    t, h, v, x, y = map(float, line.split())
    cx, cy = 10.0, 5.0
    if t != 0:
        a = -t * math.pi / 180; dx = x - cx; dy = y - cy
        x, y = cx + math.cos(a) * dx + math.sin(a) * dy, cy - math.sin(a) * dx + math.cos(a) * dy
    if h: x = 2 * cx - x
    if v: y = 2 * cy - y
    print(repr(x - cx + 100), repr(y - cy + 200))
)")},
                                   input);
    if (!r)
        GTEST_SKIP() << "python3 is absent";
    const QStringList lines = r->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), qsizetype(ours.size()));
    for (size_t i = 0; i < ours.size(); ++i) {
        const std::vector<double> p = NumbersOf(lines[qsizetype(i)]);
        EXPECT_NEAR(ours[i].X, p[0], 1e-9) << i;
        EXPECT_NEAR(ours[i].Y, p[1], 1e-9) << i;
    }
    // At 90 degrees the pivot right of the centre lies below it.
    e->SetMirrorH(false);
    e->SetMirrorV(false);
    e->SetAngle(90);
    EXPECT_NEAR(e->GetPivot(1).X, 100, 1e-9);
    EXPECT_NEAR(e->GetPivot(1).Y, 210, 1e-9);
    EXPECT_EQ(e->PivotCod(1), QStringLiteral("out"));
}

TEST(GostElement, TheAngleStaysInRange)
{
    TRecordingSchemeHost host;
    auto *e = host.New<TGostElement>(kobRegul);
    const std::pair<double, double> cases[] = {{450, 90}, {-360, 0}, {720, 360}, {359, 359}, {-359, -359}, {-450, -90}, {360, 0}};
    for (const auto &[in, out] : cases) {
        e->SetAngle(in);
        EXPECT_EQ(e->Angle(), out) << in;
    }
    // Turning messages: 0 turns back, 1 forward, any other value does nothing; all are handled.
    e->SetAngle(0);
    for (const auto &[w, angle] : std::vector<std::pair<unsigned, double>>{{1, 90}, {1, 180}, {0, 90}, {7, 90}}) {
        TMessage m;
        m.Msg = elm_ROTATE;
        m.WParam = w;
        EXPECT_TRUE(e->MessageHandler(m));
        EXPECT_EQ(e->Angle(), angle);
    }
}

TEST(GostElement, PivotHitsAndNearestPivot)
{
    TRecordingSchemeHost host;
    auto *e = host.New<TGostElement>(kobRegul);
    EXPECT_EQ(e->HitPivots({0, 0}, false), -1) << "no symbol, no pivots";
    EXPECT_EQ(e->GetNearPivot({0, 0}), -1);
    auto sym = TestSymbol();
    e->SetSymbol(sym.get());
    e->SetPosition({50, 50});
    // Pivot 0 sits at (40, 50): under 4 units on both axes hits, 4 exactly does not.
    EXPECT_EQ(e->HitPivots({43.999, 53.999}, false), 0);
    EXPECT_EQ(e->HitPivots({44, 50}, false), -1);
    EXPECT_EQ(e->HitPivots({40, 46}, false), -1);
    // Equally near pivots 0 and 1: the lower index wins.
    EXPECT_EQ(e->GetNearPivot({50, 60}), 0);
    EXPECT_EQ(e->GetNearPivot({50.1, 60}), 1);
    EXPECT_EQ(e->GetNearPivot({50, 50}), 2);
    EXPECT_EQ(e->GetNearPivot({50, 44}), 2);
    // The free symbol has no pivots whatever its symbol.
    auto *free = host.New<TGostSchemFreeSymbol>(gobFreeSymbol);
    free->SetSymbol(sym.get());
    EXPECT_EQ(free->HitPivots({40, 50}, false), -1);
    EXPECT_EQ(free->GetNearPivot({40, 50}), -1);
}

TEST(GostElement, FrameWithAndWithoutSymbol)
{
    TRecordingSchemeHost host;
    auto *e = host.New<TGostElement>(kobRegul);
    e->SetPosition({100, 40});
    const TRealRect plain = e->GetFrameRect();
    EXPECT_EQ(plain.Left, 95);
    EXPECT_EQ(plain.Right, 105);
    EXPECT_EQ(plain.Top, 35);
    EXPECT_EQ(plain.Bottom, 45);
    auto sym = TestSymbol();
    e->SetSymbol(sym.get());
    // The symbol's 20 x 10 with its pivots widened by 4: (-14..14, -9..5) about the position.
    const TRealRect r = e->GetFrameRect();
    EXPECT_EQ(r.Left, 86);
    EXPECT_EQ(r.Right, 114);
    EXPECT_EQ(r.Top, 31);
    EXPECT_EQ(r.Bottom, 45);
    e->SetAngle(90);
    const TRealRect turned = e->GetFrameRect();
    EXPECT_NEAR(turned.Right - turned.Left, 14, 1e-9);
    EXPECT_NEAR(turned.Bottom - turned.Top, 28, 1e-9);
}

TEST(GostElement, PaintingProbes)
{
    TRecordingSchemeHost host;
    FillColorsTable();
    QImage img(200, 200, QImage::Format_RGB32);
    auto paint = [&](TGostElement *e, TObjPaintMode mode) {
        img.fill(Qt::white);
        QPainter p(&img);
        host.View.Cnv = &p;
        host.View.PaintMode = mode;
        e->Paint(host.View);
        host.View.Cnv = nullptr;
    };
    // Without symbol: a black-bordered white circle of 10 x 10 about the position.
    auto *e = host.New<TGostElement>(kobRegul);
    e->SetPosition({50, 50});
    paint(e, opmScreen);
    EXPECT_EQ(img.pixelColor(45, 50), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(50, 50), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(40, 50), QColor(Qt::white));
    // A symbol's own colours; the selected colours on the screen, its own in print.
    auto sym = TestSymbol();
    e->SetSymbol(sym.get());
    paint(e, opmScreen);
    const QColor own = img.pixelColor(50, 50);
    EXPECT_NE(own, QColor(Qt::white));
    ASSERT_TRUE(host.Selection.Length() == 0);
    host.Selection.AddRef(e);
    paint(e, opmScreen);
    const QColor selected = img.pixelColor(50, 50);
    EXPECT_NE(selected, own);
    paint(e, opmPrint);
    EXPECT_EQ(img.pixelColor(50, 50), own);
    // A hidden layer paints nothing.
    host.Layers.InsertLayer(5, QStringLiteral("Скрытый"));
    e->SetLayer(host.Layers.GetRefById(5));
    host.Layers.GetRefById(5)->SetVisible(false);
    paint(e, opmScreen);
    EXPECT_EQ(img.pixelColor(50, 50), QColor(Qt::white));
    host.Selection.Erase();
}
