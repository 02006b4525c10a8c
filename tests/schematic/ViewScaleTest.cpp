// The view scale of a schematic window: SetScale about the cursor, its limits, the drag
// snapshot and the wheel-zoom preview with its one render at the end of a gesture.
#include "schemcore/SchemViewParams.h"
#include "WaitUntil.h"
#include "schematic/MoveSchemBitmap.h"
#include "schematic/ScaleSchemBitmap.h"
#include "schematic/VLBaseSchem.h"
#include "platform/MessageBox.h"
#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <climits>
#include <cmath>

namespace {

// A base form over a plain drawing box: renders are counted, the paint copies the buffer.
class TScaleSchemForm : public TVLBaseSchemForm
{
public:
    // The zero margins make Box fill the form, so the drawing area is 400 x 300 and the cursor
    // points used in the tests, such as (399, 0) and (10, 290), lie inside it.
    TScaleSchemForm()
    {
        Box = new QWidget(this);
        // Qt does not erase the box before a paint, since the buffer copied by eventFilter covers
        // it.
        Box->setAttribute(Qt::WA_OpaquePaintEvent);
        Box->installEventFilter(this);
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(Box);
        resize(400, 300);
        // CalcViewScale leaves iScale alone, so whoever sets a scale by hand must set both. The
        // tests below do the same.
        View().iScale = BASE_SCALE;
        CalcViewScale(BASE_SCALE);
    }
    QWidget *DrawArea() override { return Box; }
    void CalcViewScale(int Scale) override
    {
        // Pixels per world unit: at 96 pixels per inch, scale 500 gives 96 / (500 * 0.0254) =
        // 7.56, and scale 1000 half of that. A larger scale number means a smaller picture.
        View().dScale = ScreenPixelsPerInch() / (Scale * 0.0254);
        View().SetFontScale(BASE_SCALE);
    }
    void DrawContent(const TSchemViewParams &, QPainter &Cnv, const TRect &ClipR, double) override
    {
        // Right and Bottom are exclusive, so {10, 10, 20, 20} fills 10 x 10 pixels. The view is
        // ignored: the tests count renders and need only a known colour.
        Cnv.fillRect(QRect(ClipR.Left, ClipR.Top, ClipR.Right - ClipR.Left, ClipR.Bottom - ClipR.Top), Qt::green);
    }
    void Repaint() override { InvalidateAll(); }
    // Stands in for the box's own painting. Invalidated areas are rendered into the buffer first,
    // then the buffer is copied to the box, so a paint with nothing pending costs no render.
    // Returning true keeps the event from the box, while a resize goes on to the base class after
    // the buffer has its new size.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == Box && e->type() == QEvent::Resize)
            ResizeBuffer(Box->size());
        if (o == Box && e->type() == QEvent::Paint) {
            QPainter p(Box);
            if (CanPaint())
                RenderPending(static_cast<QPaintEvent *>(e)->rect());
            CopyBuffer(p, static_cast<QPaintEvent *>(e)->rect());
            return true;
        }
        return TVLBaseSchemForm::eventFilter(o, e);
    }
    // Pending paints delivered.
    void Settle()
    {
        // Handling one event may post another, so a single pass could leave a paint undelivered.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    QWidget *Box;
};

// SetScale takes no point and works about the mouse cursor, so a test has to move the real cursor
// before it calls it.
void PutCursor(QWidget *Box, QPoint P)
{
    QCursor::setPos(Box->mapToGlobal(P));
}

} // namespace

struct ViewScale : ::testing::Test
{
    // A fixed resolution keeps dScale the same on every screen.
    void SetUp() override { SetScreenPixelsPerInch(96); }
};

TEST_F(ViewScale, SetScaleKeepsTheWorldPointUnderTheCursor)
{
    struct Row
    {
        int From, To, DeltaX, DeltaY;
        QPoint Cursor;
    };
    // The rows reach both ends of the scale range and offsets near the 32-bit limits, yet each
    // result still fits. From 1000 to 1 with DeltaX -5000 and the cursor at 399, the new offset is
    // (399 - 5000) * 1000 - 399 = -4601399.
    const Row rows[] = {
        {1694, 847, 0, 0, {200, 150}},           {1694, 3388, 0, 0, {10, 290}},
        {1000, 1, -5000, 7000, {399, 0}},        {1, 500000000, 123456, -654321, {37, 211}},
        {500000000, 2, 0, 0, {0, 0}},          {2500, 2501, 1000000, 1000000, {300, 100}},
        {77, 93, -2147000000, 2147000000, {0, 0}}, {1694, 1694, 17, -17, {50, 50}},
    };
    TScaleSchemForm f;
    f.show();
    f.Settle();
    for (const Row &r : rows) {
        SCOPED_TRACE(QStringLiteral("%1 -> %2").arg(r.From).arg(r.To).toStdString());
        f.View().iScale = r.From;
        f.CalcViewScale(r.From);
        f.View().DeltaX = r.DeltaX;
        f.View().DeltaY = r.DeltaY;
        PutCursor(f.Box, r.Cursor);
        // Read back instead of taken from the row, so the check uses the point where the cursor
        // really is.
        const QPoint c = f.Box->mapFromGlobal(QCursor::pos());
        const TRealPoint w0 = f.View().ScreenToLocal(TPoint{c.x(), c.y()});
        f.SetScale(r.To);
        EXPECT_EQ(f.Scale(), r.To);
        const TRealPoint s = f.View().LocalToScreen(w0);
        // Offsets are whole pixels, so rounding them may shift the point slightly, but by no more
        // than one pixel.
        EXPECT_LE(std::fabs(s.X - c.x()), 1.0);
        EXPECT_LE(std::fabs(s.Y - c.y()), 1.0);
        EXPECT_TRUE(f.CanPaint());
    }
}

TEST_F(ViewScale, SetScaleOutsideItsRangeOrOnAHiddenWindowChangesNothing)
{
    TScaleSchemForm f;
    // Hidden: nothing.
    f.SetScale(800);
    EXPECT_EQ(f.Scale(), 1694);
    f.show();
    f.Settle();
    const TSchemViewParams before = f.View();
    // The range is 1 to 500000000. The values try zero, a negative number, one past the top and
    // both ends of int.
    for (int v : {0, -5, 500000001, INT_MAX, INT_MIN}) {
        f.SetScale(v);
        EXPECT_EQ(f.Scale(), before.iScale) << v;
        EXPECT_EQ(f.View().DeltaX, before.DeltaX);
        EXPECT_EQ(f.View().dScale, before.dScale);
    }
    // Offsets that would leave the 32-bit range: the view stays, painting too.
    f.View().iScale = 2;
    f.CalcViewScale(2);
    f.View().DeltaX = INT_MAX - 10;
    PutCursor(f.Box, QPoint(399, 10));
    // Going from 2 to 1 doubles the distance from the world origin: 2 * (INT_MAX - 10 + 399) - 399
    // is far above INT_MAX, so the step must be refused as a whole, with scale and offset both
    // kept.
    f.SetScale(1);
    EXPECT_EQ(f.Scale(), 2);
    EXPECT_EQ(f.View().DeltaX, INT_MAX - 10);
    EXPECT_TRUE(f.CanPaint());
}

TEST_F(ViewScale, SetScaleWhilePaintingIsSuspendedChangesTheViewAndPaintsNothing)
{
    TScaleSchemForm f;
    f.show();
    f.Settle();
    const int renders = f.RenderCount;
    f.SetCanPaint(false);
    PutCursor(f.Box, QPoint(100, 100));
    f.SetScale(5000);
    f.Settle();
    EXPECT_EQ(f.Scale(), 5000);
    // SetScale must leave the caller's suspension in force and not switch painting back on when it
    // finishes.
    EXPECT_FALSE(f.CanPaint());
    EXPECT_EQ(f.RenderCount, renders);
    // Painting allowed again: one render of the whole view.
    f.SetCanPaint(true);
    f.SetScale(2500);
    f.Settle();
    // The suspended step leaves no render of its own behind: both scale changes together cost one.
    EXPECT_EQ(f.RenderCount, renders + 1);
}

TEST_F(ViewScale, BufferAreasRenderOnlyWhenAskedAndOverlaysStayInTheBuffer)
{
    TScaleSchemForm f;
    f.show();
    f.Settle();
    const int renders = f.RenderCount;
    // An expose copies the buffer; an invalidated area renders once.
    f.Box->update();
    f.Settle();
    EXPECT_EQ(f.RenderCount, renders);
    f.InvalidateScreenRect(TRect{10, 10, 20, 20});
    f.Settle();
    EXPECT_EQ(f.RenderCount, renders + 1);
    // Drawn on the view: in the buffer, no render; XOR twice restores the picture.
    const QRgb before = f.bufBMP.pixel(5, 5);
    // XOR with white flips each colour bit: green 00FF00 becomes FF00FF, and the second pass
    // brings 00FF00 back. This lets an overlay be removed without rendering what lies under it.
    auto xorDot = [](QPainter &c) {
        c.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        c.fillRect(QRect(5, 5, 1, 1), Qt::white);
    };
    f.DrawOnView(TRect{5, 5, 6, 6}, xorDot);
    f.Settle();
    EXPECT_NE(f.bufBMP.pixel(5, 5), before);
    f.DrawOnView(TRect{5, 5, 6, 6}, xorDot);
    f.Settle();
    EXPECT_EQ(f.bufBMP.pixel(5, 5), before);
    // The one extra render is the invalidated rectangle's. Neither DrawOnView call added to it.
    EXPECT_EQ(f.RenderCount, renders + 1);
}

TEST_F(ViewScale, MakeScreenWritesTheVisiblePictureAndReportsAFileItCannotWrite)
{
    TScaleSchemForm f;
    f.show();
    f.Settle();
    QTemporaryDir dir;
    QStringList shown;
    MessageHook = [&](const QString &t) { shown << t; };
    // The name has no extension, and the picture is looked for as shot.bmp: MakeScreen adds the
    // extension itself.
    f.GetSaveFileName = [&] { return dir.filePath("shot"); };
    f.MakeScreen();
    QImage img(dir.filePath("shot.bmp"));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), f.Box->size());
    EXPECT_EQ(img.pixelColor(3, 3), QColor(Qt::green));
    EXPECT_TRUE(shown.isEmpty());
    // The folder does not exist, so the write fails and exactly one message must arrive through
    // the hook.
    f.GetSaveFileName = [&] { return dir.filePath("missing/folder/shot.bmp"); };
    f.MakeScreen();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Не удалось записать файл")));
    // Cancelled: nothing.
    f.GetSaveFileName = [] { return QString(); };
    f.MakeScreen();
    EXPECT_EQ(shown.size(), 1);
    // The hook outlives the test body and refers to the local list, so it is cleared here.
    MessageHook = nullptr;
}

TEST(MoveBitmap, SnapshotFollowsTheSizeAndShowsTheWholeTravel)
{
    QImage src(40, 30, QImage::Format_RGB32);
    src.fill(Qt::red);
    src.setPixelColor(10, 10, Qt::blue);
    TMoveBitmap m;
    m.Init(&src, 40, 30, true);
    EXPECT_EQ(m.BMP.size(), QSize(40, 30));
    m.Move(3, 2);
    m.Move(2, 1);
    // The travel is summed with its sign reversed: 0 - 3 - 2 = -5 across and 0 - 2 - 1 = -3 down.
    EXPECT_EQ(m.Xo, -5);
    EXPECT_EQ(m.Yo, -3);
    QImage dst(40, 30, QImage::Format_RGB32);
    dst.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels of dst are read.
        QPainter p(&dst);
        m.Draw(p);
    }
    // The blue pixel from (10, 10) lands at (10 + 5, 10 + 3). The snapshot therefore starts at (5,
    // 3), and (2, 1) is outside it.
    EXPECT_EQ(dst.pixelColor(15, 13), QColor(Qt::blue));
    EXPECT_EQ(dst.pixelColor(2, 1), QColor(Qt::white)); // the uncovered band keeps what was there
    // Only the height differs: resized; Init resets the travel.
    m.Init(&src, 40, 20, false);
    EXPECT_EQ(m.BMP.size(), QSize(40, 20));
    EXPECT_EQ(m.Xo, 0);
    EXPECT_EQ(m.Yo, 0);
    m.Init(&src, 41, 20, false);
    EXPECT_EQ(m.BMP.size(), QSize(41, 20));
}

// Runs the wheel-zoom preview on a real form's view and buffer, but with a callback that only
// records the final repaint. The size of repaints is thus the number of finished gestures, while
// f.RenderCount shows whether the form itself rendered.
struct WheelZoom : ViewScale
{
    void SetUp() override
    {
        ViewScale::SetUp();
        f.show();
        f.Settle();
        vp = &f.View();
        vp->iScale = 1000;
        f.CalcViewScale(1000);
        vp->DeltaX = 100;
        vp->DeltaY = -40;
        // The preview works directly on the form's view and buffer. The last two numbers are the
        // scale limits that the tests step beyond.
        s = std::make_unique<TScaleBitmap>(vp, [this] { repaints << repaints.size(); }, &f.bufBMP, &f, 1, 500000000);
        s->BASE_SCALE = 1694;
    }
    void WaitForRepaint(int count) { WaitUntil([&] { return repaints.size() >= count; }); }
    TScaleSchemForm f;
    TSchemViewParams *vp = nullptr;
    // Declared after f, so it is destroyed before the form whose view and buffer it points to.
    std::unique_ptr<TScaleBitmap> s;
    QList<qint64> repaints;
};

TEST_F(WheelZoom, AStepChangesTheViewAtOnceAboutThePoint)
{
    const TPoint P{120, 80};
    const TRealPoint w = vp->ScreenToLocal(P);
    s->DoScale(P, 500, 400, 300);
    EXPECT_TRUE(s->InProcess);
    EXPECT_EQ(vp->iScale, 500);
    EXPECT_DOUBLE_EQ(vp->dScale, 96 / (500 * 0.0254));
    // BASE_SCALE over the new scale: 1694 / 500 = 3.388, so text grows with the picture.
    EXPECT_DOUBLE_EQ(vp->fontScale, 1694.0 / 500);
    const TRealPoint back = vp->LocalToScreen(w);
    EXPECT_NEAR(back.X, P.X, 1.0);
    EXPECT_NEAR(back.Y, P.Y, 1.0);
    // Zooming in shrinks the snapshot part about P.
    EXPECT_DOUBLE_EQ(s->CurrRect.Left, 120 + (0 - 120) * 0.5);
    EXPECT_DOUBLE_EQ(s->CurrRect.Right, 120 + (400 - 120) * 0.5);
    EXPECT_DOUBLE_EQ(s->CurrRect.Bottom, 80 + (300 - 80) * 0.5);
    EXPECT_EQ(repaints.size(), 0);
}

TEST_F(WheelZoom, TwoStepsRenderOnceAfterTheSecond)
{
    const int rendersBefore = f.RenderCount;
    s->DoScale(TPoint{200, 150}, 500, 400, 300);
    // the stretched snapshot is shown without a render
    f.Settle();
    EXPECT_EQ(f.RenderCount, rendersBefore);
    ASSERT_TRUE(repaints.isEmpty()) << "the first step ended the gesture at once";
    // The gesture ends 250 ms after its last step: the second step starts that wait again.
    EXPECT_EQ(s->aTimer.interval(), 250);
    ASSERT_TRUE(s->aTimer.isActive());
    // Lets most of the 250 ms run down first. Without a restart the remaining time could only
    // fall, so a larger value after the second step proves that the wait began anew.
    ASSERT_TRUE(PollUntil([&] { return s->aTimer.remainingTime() < 100; }));
    const int left = s->aTimer.remainingTime();
    s->DoScale(TPoint{200, 150}, 250, 400, 300);
    EXPECT_GT(s->aTimer.remainingTime(), left);
    WaitForRepaint(1);
    ASSERT_EQ(repaints.size(), 1);
    EXPECT_FALSE(s->InProcess);
    // no second render follows: the gesture's timer has stopped
    EXPECT_FALSE(s->aTimer.isActive());
    QCoreApplication::processEvents();
    EXPECT_EQ(repaints.size(), 1);
    EXPECT_EQ(vp->iScale, 250);
}

TEST_F(WheelZoom, AStepBeyondTheLimitsChangesNothingButTheGestureStillEndsWithTheRender)
{
    const TSchemViewParams before = *vp;
    // One past the upper limit. The view is kept, but the gesture still starts and its timer still
    // leads to one repaint.
    s->DoScale(TPoint{10, 10}, 500000001, 400, 300);
    EXPECT_EQ(vp->iScale, before.iScale);
    EXPECT_EQ(vp->DeltaX, before.DeltaX);
    EXPECT_TRUE(s->InProcess);
    WaitForRepaint(1);
    EXPECT_EQ(repaints.size(), 1);
    // Offsets that would leave the 32-bit range: nothing changes either.
    repaints.clear();
    vp->DeltaX = INT_MAX - 5;
    // From 1000 to 1 the offset would grow about a thousandfold from a value already next to
    // INT_MAX.
    s->DoScale(TPoint{390, 10}, 1, 400, 300);
    EXPECT_EQ(vp->iScale, before.iScale);
    EXPECT_EQ(vp->DeltaX, INT_MAX - 5);
    WaitForRepaint(1);
    EXPECT_EQ(repaints.size(), 1);
}

TEST_F(WheelZoom, TheSnapshotFollowsHeightOnlyChanges)
{
    s->DoScale(TPoint{1, 1}, 900, 400, 300);
    EXPECT_EQ(s->BMP.size(), QSize(400, 300));
    // Ends the gesture by hand instead of waiting for the timer, so that the next step takes a new
    // snapshot at the new size.
    s->TimerTimer();
    s->DoScale(TPoint{1, 1}, 800, 400, 250);
    EXPECT_EQ(s->BMP.size(), QSize(400, 250));
    s->TimerTimer();
}
