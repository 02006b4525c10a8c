// The measuring ruler: points added, dragged and deleted with the mouse, the snap taken where it
// should be, its drawing and its length.
#include "../model/ObjectModelTestKit.h"
#include "ExternalTool.h"
#include "geo/SystemCoordinates.h"
#include "schematic/MeasureLineUnit.h"
#include "schemcore/SchemMessage.h"
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <cmath>

namespace {

struct MeasureLineTest : ObjectModelFixture
{
    TTestSchemForm *W = nullptr;
    TMeasureLine &R = MeasureLine();

    void SetUp() override
    {
        ObjectModelFixture::SetUp();
        W = &AddWindow();
        R.Clear();
        R.mOper = opNil;
        SchemState.SetMode({mdMeasureLine});
    }
    void TearDown() override
    {
        R.Clear();
        R.mOper = opNil;
        ObjectModelFixture::TearDown();
    }
    void Send(unsigned Msg, unsigned Keys, int X, int Y)
    {
        TMessage m = TMessage::Make(Msg, Keys, X, Y);
        EXPECT_TRUE(R.MessageHandler(W, m));
        EXPECT_EQ(m.Result, 1);
        EXPECT_EQ(m.Msg, 0u);
    }
    void Press(int X, int Y) { Send(WM_LBUTTONDOWN, MK_LBUTTON, X, Y); }
    void Move(int X, int Y, unsigned Keys = MK_LBUTTON) { Send(WM_MOUSEMOVE, Keys, X, Y); }
    void Release(int X, int Y) { Send(WM_LBUTTONUP, 0, X, Y); }
    void Click(int X, int Y)
    {
        Press(X, Y);
        Release(X, Y);
    }
    void ExpectVertex(int i, double x, double y)
    {
        ASSERT_LT(i, R.Count());
        EXPECT_NEAR(R.Vertex(i).X, x, 1e-9) << "vertex " << i;
        EXPECT_NEAR(R.Vertex(i).Y, y, 1e-9) << "vertex " << i;
    }
};

} // namespace

TEST_F(MeasureLineTest, PointsAreAddedDraggedAndDeleted)
{
    W->View.dScale = 2;
    W->View.DeltaX = 10;
    // Nothing is added until the add toggle is down.
    Click(100, 100);
    EXPECT_EQ(R.Count(), 0);
    R.mOper = opAddPointE;
    Click(100, 100);
    ExpectVertex(0, 55, 50);
    // A new point follows the mouse until the release.
    Press(200, 100);
    Move(210, 120);
    Release(210, 120);
    ASSERT_EQ(R.Count(), 2);
    ExpectVertex(1, 110, 60);
    // A press on a vertex adds nothing and drags it: the other stays where it is.
    Press(101, 99);
    Move(91, 99);
    Release(91, 99);
    ASSERT_EQ(R.Count(), 2);
    ExpectVertex(0, 50, 50);
    ExpectVertex(1, 110, 60);
    // Delete mode: a press beside every vertex deletes nothing, one on a vertex deletes it.
    R.mOper = opDelPoint;
    Click(150, 150);
    EXPECT_EQ(R.Count(), 2);
    Click(90, 100);
    ASSERT_EQ(R.Count(), 1);
    ExpectVertex(0, 110, 60);
    Click(210, 120);
    EXPECT_EQ(R.Count(), 0);
    // A drag or release after the vertex went changes nothing.
    Move(230, 140);
    Release(230, 140);
    EXPECT_EQ(R.Count(), 0);
}

TEST_F(MeasureLineTest, DragLocksAlongTheAxes)
{
    R.mOper = opAddPointE;
    Click(100, 100);
    Click(200, 100);
    R.mOper = opNil;
    struct Case
    {
        const char *name;
        unsigned keys;
        double dx, dy;
    } cases[] = {
        {"free", MK_LBUTTON, 10, 20},
        {"Shift: across only", MK_LBUTTON | MK_SHIFT, 10, 0},
        {"Ctrl: up and down only", MK_LBUTTON | MK_CONTROL, 0, 20},
        {"Shift and Ctrl: nothing", MK_LBUTTON | MK_SHIFT | MK_CONTROL, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TRealPoint a = R.Vertex(0), b = R.Vertex(1);
        // Away from the vertices: the whole ruler moves.
        Press(150, 300);
        Move(160, 320, c.keys);
        Release(160, 320);
        ExpectVertex(0, a.X + c.dx, a.Y + c.dy);
        ExpectVertex(1, b.X + c.dx, b.Y + c.dy);
    }
}

TEST_F(MeasureLineTest, TheSnapIsTakenByANewPointOnlyInTheEditorButAlwaysAtARelease)
{
    R.mOper = opAddPointE;
    SchemState.Privyazka.tip = TPrivyazkaType::ptVertex;
    SchemState.Privyazka.Pos = {300, 400};
    // Outside the editor the new point stays at the press ...
    Press(100, 100);
    ExpectVertex(0, 100, 100);
    // ... and goes onto the snap when released.
    Release(100, 100);
    ExpectVertex(0, 300, 400);
    // With the editor in the mode set the new point goes to the snap at once.
    R.Clear();
    SchemState.SetMode({mdEdit, mdMeasureLine});
    Press(100, 100);
    ExpectVertex(0, 300, 400);
    Release(100, 100);
    // A dragged vertex released over a snap jumps onto it.
    SchemState.SetMode({mdMeasureLine});
    SchemState.Privyazka.tip = TPrivyazkaType::ptNil;
    Click(500, 500);
    ExpectVertex(1, 500, 500);
    Press(500, 500);
    Move(520, 510);
    ExpectVertex(1, 520, 510);
    SchemState.Privyazka.tip = TPrivyazkaType::ptMiddle;
    SchemState.Privyazka.Pos = {530, 505};
    Release(520, 510);
    ExpectVertex(1, 530, 505);
    ExpectVertex(0, 300, 400);
    // The first vertex moves alone too.
    Press(300, 400);
    SchemState.Privyazka.Pos = {290, 390};
    Release(300, 400);
    ExpectVertex(0, 290, 390);
    ExpectVertex(1, 530, 505);
    // A press beside every vertex grabs none: nothing jumps.
    R.mOper = opNil;
    Click(700, 700);
    ExpectVertex(0, 290, 390);
    ExpectVertex(1, 530, 505);
}

TEST_F(MeasureLineTest, AOneVertexRulerIsDrawnWithLengthZero)
{
    R.mOper = opAddPointE;
    Click(30, 30);
    EXPECT_EQ(R.mLength(), 0);
    QImage img(60, 60, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    TSchemViewParams v = W->View;
    v.Cnv = &p;
    v.ClipR = {0, 0, 60, 60};
    EXPECT_TRUE(R.Paint(v));
    p.end();
    // The first vertex: a red-bordered light-blue square of half-size 4.
    EXPECT_EQ(img.pixel(26, 30) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(img.pixel(30, 30) & 0xFFFFFF, 0xD5F3FFu);
    EXPECT_EQ(img.pixel(20, 30) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(MeasureLineTest, TheLineThinsBelowOnePixelAMetreButNotBelowOnePixel)
{
    // Thickness of the grey line across x = 50 at several scales.
    auto thickness = [&](double sc) {
        R.Clear();
        W->View.dScale = sc;
        R.mOper = opAddPointE;
        Click(10, 50);
        Click(110, 50);
        QImage img(120, 100, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        TSchemViewParams v = W->View;
        v.Cnv = &p;
        v.ClipR = {0, 0, 120, 100};
        R.Paint(v);
        p.end();
        int most = 0;
        for (int x = 20; x < 100; ++x) {
            int n = 0;
            for (int y = 40; y < 60; ++y)
                n += (img.pixel(x, y) & 0xFFFFFF) == 0x808080;
            most = std::max(most, n);
        }
        return most;
    };
    EXPECT_EQ(thickness(1), 2);
    EXPECT_EQ(thickness(0.8), 2);
    EXPECT_EQ(thickness(0.4), 1);
    EXPECT_EQ(thickness(0.1), 1);
    // Zoomed out, a vertex is hard to hit: within 2 pixels at most.
    W->View.dScale = 0.1;
    EXPECT_EQ(R.HitVertex(W->View, 11, 51), 0);
    EXPECT_EQ(R.HitVertex(W->View, 12, 50), -1);
    // A view without a scale hits nothing and moves nothing.
    W->View.dScale = 0;
    R.mOper = opNil;
    const TRealPoint a = R.Vertex(0);
    Press(11, 50);
    Move(40, 80);
    Release(40, 80);
    EXPECT_EQ(R.Vertex(0).X, a.X);
}

TEST_F(MeasureLineTest, LengthInAProjectedSystemAgreesWithGeodSolve)
{
    TSystemCoord merc(2, QStringLiteral("Меркатор"), QStringLiteral("+proj=merc +a=6378137 +b=6378137 +units=m +no_defs"), 3857, 1);
    TSystemCoord *keep = ViewSystemCoord;
    ViewSystemCoord = &merc;
    // Three points about Moscow, a kilometre or so apart; one pixel a metre.
    const TRealPoint base = merc.ToXY(37.6173, 55.7558);
    W->View.DeltaX = RoundToInt(base.X);
    W->View.DeltaY = RoundToInt(base.Y);
    R.mOper = opAddPointE;
    for (QPoint p : {QPoint(0, 0), QPoint(1500, 300), QPoint(2100, -1700)})
        Click(p.x(), p.y());
    ASSERT_EQ(R.Count(), 3);
    QString input;
    for (int i = 0; i + 1 < R.Count(); ++i) {
        const RLatLon a = merc.ToLatLon(R.Vertex(i).X, R.Vertex(i).Y), b = merc.ToLatLon(R.Vertex(i + 1).X, R.Vertex(i + 1).Y);
        input += QString::asprintf("%.10f %.10f %.10f %.10f\n", a.lat, a.lon, b.lat, b.lon);
    }
    const double length = R.mLength();
    ViewSystemCoord = keep;
    const auto out = RunExternalTool(QStringLiteral("GeodSolve"), {"-e", "6378137", "0", "-i", "-p", "9"}, input);
    if (!out)
        GTEST_SKIP() << "GeodSolve (geographiclib-tools) is not installed";
    double sum = 0;
    for (const QString &line : out->split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        sum += NumbersOf(line).at(2);
    EXPECT_GT(sum, 1000);
    EXPECT_NEAR(length, sum, 0.01);
}

// The ruler's points and mode go with its window's owner (the main window): the next main window
// of the process starts with an empty ruler that adds nothing until its toggle is down.
TEST_F(MeasureLineTest, TheRulerEmptiesWithTheWindowThatOwnsIt)
{
    auto owner = std::make_unique<QWidget>();
    R.Show(owner.get());
    ASSERT_NE(R.Form(), nullptr);
    R.mOper = opAddPointE;
    Click(100, 100);
    Click(200, 100);
    ASSERT_EQ(R.Count(), 2);
    owner.reset();
    EXPECT_EQ(R.Form(), nullptr);
    EXPECT_EQ(R.Count(), 0);
    EXPECT_EQ(R.mOper, opNil);
    auto next = std::make_unique<QWidget>();
    R.Show(next.get());
    ASSERT_NE(R.Form(), nullptr);
    EXPECT_EQ(R.Form()->LengthLab->text(), QStringLiteral("0.00"));
    Click(100, 100);
    EXPECT_EQ(R.Count(), 0);
}
