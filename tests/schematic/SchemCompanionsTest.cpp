// The schematic window's companions: bringing an element into view and its blink, going to a
// point, the rubber band, the overview panel, the informer and the go-to-coordinates window.
#include "SchemWindowTestKit.h"
#include "WaitUntil.h"
#include "ExternalTool.h"
#include "geo/SystemCoordinates.h"
#include "model/SchemBounds.h"
#include "schematic/MoveToCoord.h"
#include "schematic/SchemInformer.h"
#include "schematic/ShowerObject.h"
#include "schematic/VLNavigation.h"
#include "schematic/VLSelectionDrawer.h"
#include "schemcore/VLColors.h"
#include "UserTalk.h"
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QtTest/QTest>
#include <cmath>

namespace {

using Companions = SchemWindowFixture;

// Lets the window render what waits and copy it to the screen.
void Render(TSchemForm *F)
{
    // repaint() paints the box at once, and the event loop then runs what the paint or earlier
    // calls left queued, so bufBMP can be compared after this call.
    F->SBox->repaint();
    QCoreApplication::processEvents();
}

// Waits until no blink runs.
void WaitForBlinks()
{
    // The count belongs to the class, not to one window, so the wait covers a blink started by any
    // earlier ShowObject call. A timeout is a non-fatal failure and the test goes on.
    EXPECT_TRUE(WaitUntil([] { return TObjPoint::Running() == 0; })) << "a blink still runs";
}

} // namespace

// The scales belong to the series 591659008 / 2^zoom that GoToXY is tested with: 72224 is zoom 13
// and 18056 is zoom 15. From 1:100000 the window goes to zoom 15, while 1:72224 and the closer
// 1:5000 are kept.
TEST_F(Companions, ShowObjectZoomsOnlyFromFarAndCentresTheElement)
{
    Make(obTKam, 7, 1000, -400);
    struct Case
    {
        int Scale;
        int Expected;
    } cases[] = {{100000, 18056}, {72224, 72224}, {5000, 5000}};
    for (const Case &c : cases) {
        Form->SetScale(c.Scale);
        // The scale must have been taken as given, or the case would start from another one and
        // prove nothing about the threshold.
        ASSERT_EQ(Form->Scale(), c.Scale);
        EXPECT_EQ(Form->ShowObject(7, obTKam), 7);
        EXPECT_EQ(Form->Scale(), c.Expected) << "from 1:" << c.Scale;
        const TRealPoint s = Form->View().LocalToScreen(1000, -400);
        // The offsets are whole pixels, so the element can miss the exact centre by a fraction of
        // a pixel.
        EXPECT_LE(std::abs(s.X - Form->SBox->width() / 2.0), 1.0) << "from 1:" << c.Scale;
        EXPECT_LE(std::abs(s.Y - Form->SBox->height() / 2.0), 1.0) << "from 1:" << c.Scale;
    }
    // A successful ShowObject starts a blink, and the next test expects none running, so they have
    // to end before this one does.
    WaitForBlinks();
}

TEST_F(Companions, ShowObjectOfNoTypeOrOfAnElementNotLoadedChangesNothing)
{
    // The type is made known but no element is created, so ShowObject passes the type check and
    // fails at the search: the answer is -1, not the 0 given for no type.
    Use(obTKam);
    Form->SetScale(100000);
    // Offsets other than 0 tell a view left alone from one that was reset.
    Form->SetDelta(123, 456);
    EXPECT_EQ(Form->ShowObject(7, obNil), 0);
    EXPECT_EQ(Form->ShowObject(7, obTKam), -1);
    EXPECT_EQ(Form->ShowObject(7, 200), 0) << "an index outside the registry is no type";
    EXPECT_EQ(Form->Scale(), 100000);
    EXPECT_EQ(Form->View().DeltaX, 123);
    EXPECT_EQ(Form->View().DeltaY, 456);
    EXPECT_EQ(TObjPoint::Running(), 0);
}

// Zoom 0 keeps the window's scale, while 10 sets it to 591659008 / 2^10 = 577792. The point has to
// be centred for the resulting scale, since an offset is a world coordinate multiplied by pixels
// per metre.
TEST_F(Companions, GoToXYCentresKeepsOrSetsTheWebZoomAndRefusesOffsetsBeyond32Bits)
{
    Form->SetScale(5000);
    Form->GoToXY({250, 100}, 0);
    EXPECT_EQ(Form->Scale(), 5000);
    TRealPoint s = Form->View().LocalToScreen(250, 100);
    EXPECT_LE(std::abs(s.X - Form->SBox->width() / 2.0), 1.0);
    EXPECT_LE(std::abs(s.Y - Form->SBox->height() / 2.0), 1.0);
    Form->GoToXY({-3000, 800}, 10);
    EXPECT_EQ(Form->Scale(), int(std::lround(591659008.0 / 1024)));
    s = Form->View().LocalToScreen(-3000, 800);
    EXPECT_LE(std::abs(s.X - Form->SBox->width() / 2.0), 1.0);
    const TSchemViewParams before = Form->View();
    // At 1:577792 and 96 pixels an inch a metre takes about 0.0065 pixel, so 1e12 metres would
    // need an offset near 6.5e9, past the 2147483647 a 32-bit integer holds. The refusal has to
    // leave both the offsets and the scale.
    Form->GoToXY({1e12, 0}, 0);
    EXPECT_EQ(Form->View().DeltaX, before.DeltaX);
    EXPECT_EQ(Form->View().DeltaY, before.DeltaY);
    EXPECT_EQ(Form->Scale(), before.iScale);
}

// The first pass leaves the view still, the second moves it during the blink. In both, the picture
// after the blink is compared with a fresh render of the same view, so a mark left behind or
// erased at its old place shows as a difference.
TEST_F(Companions, TheBlinkShowsMarksAndLeavesThePictureAsItWas)
{
    Make(obTKam, 3, 40, 30);
    for (bool pan : {false, true}) {
        Form->SetScale(2000);
        Form->SetDelta(-100, -100);
        Form->Repaint();
        Render(Form);
        // The counter is not reset between blinks, so the halves of this one are taken as a
        // difference.
        const qint64 halves = TObjPoint::HalvesDone();
        EXPECT_EQ(Form->ShowObject(3, obTKam), 3);
        // The first showing is drawn inside ShowObject, so the copy already holds the marks
        // without any wait.
        const QImage withMarks = Form->bufBMP.copy();
        EXPECT_EQ(TObjPoint::Running(), 1);
        if (pan) {
            // a round under way when the view moves
            ASSERT_TRUE(WaitUntil([&] { return TObjPoint::HalvesDone() - halves >= 2; }));
            // The marks drawn so far belong to the old offsets. After the shift the erasing has to
            // work at the new place, and the number of halves must come out the same as for a
            // still view.
            Form->SetDelta(Form->View().DeltaX + 17, Form->View().DeltaY - 9);
            Form->Repaint();
            Render(Form);
        }
        WaitForBlinks();
        // Shown at the start, then nine rounds of erasing and showing, and erased at the end.
        EXPECT_EQ(TObjPoint::HalvesDone() - halves, 2 * TObjPoint::Rounds + 1);
        Render(Form);
        const QImage clean = Form->bufBMP.copy();
        EXPECT_NE(clean, withMarks) << "the marks were on the picture";
        Form->Repaint();
        Render(Form);
        EXPECT_EQ(clean, Form->bufBMP) << (pan ? "panned meanwhile" : "still view");
    }
}

// The stroke is a fifth of the side up to a cap: a side of 50 gives 50 / 5 = 10, and a side of
// 3000 would give 600 but is held at 255.
TEST_F(Companions, BlinkCornerMarksAreAFifthOfTheSideAtMost255)
{
    struct Case
    {
        TRect R;
        int A; // horizontal stroke length reached from the left corner
    } cases[] = {{{10, 10, 60, 60}, 10}, {{0, 0, 3000, 100}, 255}};
    for (const Case &c : cases) {
        QImage img(3200, 200, QImage::Format_RGB32);
        img.fill(Qt::black);
        {
            QPainter p(&img);
            TObjPoint::PaintLines(p, c.R);
        }
        const int y = c.R.Top + 4;
        int x = c.R.Left + 4;
        // The walk starts 4 pixels inside the corner and ends at the first black pixel. The bound
        // on x stops it if the stroke reaches the image's right edge.
        while (x < img.width() && img.pixel(x, y) != qRgb(0, 0, 0))
            ++x;
        EXPECT_NEAR(x - (c.R.Left + 4), c.A, 2) << c.R.Right - c.R.Left;
    }
}

TEST_F(Companions, TheBandSelectsWhatItCoversAndLeavesNothingOnThePicture)
{
    Form->SetScale(Form->BaseScale());
    Form->SetDelta(0, 0);
    auto *inside = Make(obTKam, 1, 20, 20);
    auto *outside = Make(obTKam, 2, 200, 20);
    // The sizes are assigned directly, so UpdateRect follows before the rectangles are used.
    inside->Size = outside->Size = 2;
    inside->UpdateRect();
    outside->UpdateRect();
    Form->Repaint();
    Render(Form);
    const QImage before = Form->bufBMP.copy();
    SchemState.SetMode(TSchemModeSet{mdSelect});
    // The band covers the world from (10, 10) to (40, 40): the element at (20, 20) lies in it, the
    // one at x = 200 far outside.
    const TRealPoint a = Form->View().LocalToScreen(10, 10), b = Form->View().LocalToScreen(40, 40);
    const QPoint pa(RoundToInt(a.X), RoundToInt(a.Y)), pb(RoundToInt(b.X), RoundToInt(b.Y));
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, pa);
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, (pa + pb) / 2);
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, pb);
    EXPECT_NE(Form->bufBMP, before) << "the band is drawn";
    EXPECT_TRUE(SelectionDrawer.Active());
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, pb);
    EXPECT_FALSE(SelectionDrawer.Active());
    EXPECT_TRUE(inside->IsSelected());
    EXPECT_FALSE(outside->IsSelected());
}

// The drag goes right and up, and the corners are not sorted: the start comes first though its Y
// is the larger. World is (window + offset) / dScale, so the start's Y is (70 + 3) / 2 = 36.5,
// rounded to 36, and the end's 27.5 and 11.5 go to the even 28 and 12.
TEST_F(Companions, EndSelectGivesRoundedWorldCornersStartFirstAndRestoresThePicture)
{
    QImage pic(100, 80, QImage::Format_RGB32);
    pic.fill(qRgb(200, 100, 50));
    TSelectionDrawer d;
    d.BeginSelect(pic, 100, 80, 10, 70);
    const QImage band = d.Frame(60, 20);
    EXPECT_NE(band, pic);
    EXPECT_EQ(band.pixel(5, 5), pic.pixel(5, 5)) << "outside the band the picture stays";
    EXPECT_NE(band.pixel(30, 40), pic.pixel(30, 40)) << "inside it is tinted";
    TSchemViewParams vp;
    vp.dScale = 2;
    vp.DeltaX = -5;
    vp.DeltaY = 3;
    TPoint p1, p2;
    // The first argument is null, and the corners are still worked out from vp and handed to the
    // callback.
    d.EndSelect(nullptr, vp, 60, 20, [&](TPoint A, TPoint B) {
        p1 = A;
        p2 = B;
    });
    EXPECT_EQ(p1.X, 2); // (10 - 5) / 2 = 2.5, halves to even
    EXPECT_EQ(p1.Y, 36);
    EXPECT_EQ(p2.X, 28);
    EXPECT_EQ(p2.Y, 12);
    EXPECT_FALSE(d.Active());
}

namespace {

// Adds the overview panel to a working schematic window. The tests overwrite the global
// SchemBounds, so it is saved after the base set-up and put back before the base tear-down.
struct NavigationFixture : SchemWindowFixture
{
    void SetUp() override
    {
        SchemWindowFixture::SetUp();
        fBounds = SchemBounds;
        Frame = new TNavigationFrame();
        Frame->resize(250, 250);
        // The panel is shown and its events are run first, so that the picture box has its size
        // before the factor is derived from it.
        Frame->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        // The panel goes first, while the schematic window it follows still exists.
        delete Frame;
        SchemBounds = fBounds;
        SchemWindowFixture::TearDown();
    }
    // Takes the minima first, while TSchemBounds is initialised with the maxima first.
    void Extent(int MinX, int MinY, int MaxX, int MaxY) { SchemBounds = TSchemBounds{MaxX, MaxY, MinX, MinY}; }
    // Hides the base fixture's Mouse: events go to the overview's picture box instead of the
    // schematic. sendEvent delivers at once, so the result can be checked on the next line.
    void Mouse(QEvent::Type Type, Qt::MouseButton B, Qt::MouseButtons Held, QPoint At)
    {
        QMouseEvent e(Type, QPointF(At), Frame->NavigationPBox->mapToGlobal(QPointF(At)), B, Held, Qt::NoModifier);
        QCoreApplication::sendEvent(Frame->NavigationPBox, &e);
    }
    TNavigationFrame *Frame = nullptr;
    TSchemBounds fBounds;
};

using Navigation = NavigationFixture;

} // namespace

// The longer side decides: 250 / 1000 = 0.25 and 250 / 5000 = 0.05. In the last case the maxima
// lie below the minima, which is how an empty schematic looks, and the factor is 1 instead of a
// quotient of a meaningless extent.
TEST_F(Navigation, TheFactorFitsTheLongerSideAndIsOneForAnEmptySchematic)
{
    struct Case
    {
        TSchemBounds B;
        double K;
    } cases[] = {{{1000, 500, 0, 0}, 0.25}, {{100, 5000, 0, 0}, 0.05}, {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 1}};
    Frame->Init();
    for (const Case &c : cases) {
        SchemBounds = c.B;
        Frame->UpdateNavigation(true);
        EXPECT_NEAR(Frame->K(), c.K, 1e-6) << c.B.MaxX << " x " << c.B.MaxY;
    }
}

TEST_F(Navigation, TheRectangleFollowsTheViewAndStaysInsideTheOverview)
{
    Frame->Init();
    Extent(0, 0, 1000, 1000); // k = 0.25
    Form->SetScale(Form->BaseScale());
    const double d = Form->View().dScale;
    // These offsets put the world point (400, 600) in the middle of the window; times 0.25 it is
    // (100, 150) on the overview.
    Form->SetDelta(RoundToInt(400 * d - Form->SBox->width() / 2.0), RoundToInt(600 * d - Form->SBox->height() / 2.0));
    Frame->UpdateNavigation(true);
    const QRect r = Frame->EdgeRect();
    EXPECT_NEAR(r.center().x(), 100, 2);
    EXPECT_NEAR(r.center().y(), 150, 2);
    EXPECT_NEAR(r.width(), Form->SBox->width() * 0.25 / d, 1.5);
    // far beyond the schematic: held at the overview's edge
    Form->SetDelta(RoundToInt(-5000 * d), RoundToInt(9000 * d));
    Frame->UpdateNavigation(false);
    EXPECT_EQ(Frame->EdgeRect().left(), 0);
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach its edge.
    EXPECT_EQ(Frame->EdgeRect().bottom() + 1, Frame->NavigationPBox->height());
    // a view wider than the schematic is drawn no larger than the overview
    Form->SetScale(50000000);
    Frame->UpdateNavigation(false);
    EXPECT_LE(Frame->EdgeRect().width(), Frame->NavigationPBox->width());
    EXPECT_LE(Frame->EdgeRect().height(), Frame->NavigationPBox->height());
}

TEST_F(Navigation, DraggingMovesTheRectangleAndTheReleaseMovesTheWindow)
{
    Frame->Init();
    Extent(0, 0, 1000, 1000);
    Form->SetScale(Form->BaseScale());
    Form->SetDelta(0, 0);
    Frame->UpdateNavigation(true);
    const TSchemViewParams before = Form->View();
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {150, 100});
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {160, 120});
    EXPECT_NEAR(Frame->EdgeRect().center().x(), 160, 2);
    EXPECT_EQ(Form->View().DeltaX, before.DeltaX) << "the window waits for the release";
    // past the left edge: signed points clamp the rectangle instead of jumping
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {-30, 120});
    EXPECT_EQ(Frame->EdgeRect().left(), 0);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {160, 120});
    const TRealPoint centre = Form->View().ScreenToLocal(Form->SBox->width() / 2.0, Form->SBox->height() / 2.0);
    // The release at (160, 120) divided by 0.25 is the world point (640, 480). One overview pixel
    // is 4 metres, so the tolerance of 6 is one and a half pixels.
    EXPECT_NEAR(centre.X, 640, 6);
    EXPECT_NEAR(centre.Y, 480, 6);
}

// The global set of windows is emptied for this test and put back at its end. The panel has to
// accept both calls with nothing to show: a scale of 0 and a null picture.
TEST(NavigationAlone, WithNoSchematicWindowARefreshDoesNothing)
{
    const TSchemWindows saved = SchemWindows;
    SchemWindows = {};
    TNavigationFrame f;
    f.resize(200, 200);
    f.Init();
    f.UpdateNavigation(true);
    EXPECT_EQ(f.SchemScale(), 0);
    EXPECT_TRUE(f.Overview().isNull());
    SchemWindows = saved;
}

TEST_F(Companions, InformerLinesStandAtTheirPlacesAndFollowTheSetters)
{
    // Informer is global, so a default one is used here and the saved one put back at the end.
    const TSchemInformer saved = Informer;
    Informer = TSchemInformer{};
    MainHooks.SetInformerObject(QStringLiteral("Демо"));
    MainHooks.SetInformerKontur(QStringLiteral("Весь объект"));
    Informer.SetNetwork(QStringLiteral("Тепловая сеть"));
    EXPECT_EQ(Informer.ObjectCap, QStringLiteral("Объект: Демо"));
    EXPECT_EQ(Informer.KonturCap, QStringLiteral("Контур: Весь объект"));
    EXPECT_EQ(Informer.NetworkCap, QStringLiteral("Сеть: Тепловая сеть"));
    QImage img(300, 70, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        Informer.Paint(p);
    }
    // dark pixels in each line's band, none above the first or between them at the left margin
    auto inked = [&](int top, int bottom) {
        // A comparison adds 0 or 1, so n is the number of pixels darker than mid-grey in rows top
        // to bottom - 1.
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 5; x < 200; ++x)
                n += qGray(img.pixel(x, y)) < 128;
        return n;
    };
    EXPECT_EQ(inked(0, 5), 0);
    EXPECT_GT(inked(5, 21), 20);
    EXPECT_GT(inked(24, 40), 20);
    EXPECT_GT(inked(43, 60), 20);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ(img.pixel(x, y), qRgb(255, 255, 255)) << "left of the margin at " << x << "," << y;
    Informer.IsVisible = false;
    QImage none(300, 70, QImage::Format_RGB32);
    none.fill(Qt::white);
    {
        QPainter p(&none);
        Informer.Paint(p);
    }
    // Filling with white sets the unused fourth byte of RGB32 to 255 as well, so the buffer can be
    // checked byte by byte.
    EXPECT_TRUE(std::all_of(none.constBits(), none.constBits() + none.sizeInBytes(), [](uchar b) { return b == 255; }));
    Informer = saved;
}

TEST_F(Companions, GoToCoordinatesWindowIsOneAndReadsEitherSeparator)
{
    TMoveToCoordForm *f = ShowMoveToCoordForm(Form, QPoint(40, 50));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ShowMoveToCoordForm(Form, QPoint(300, 300)), f) << "one open window";
    EXPECT_EQ(f->XCapLabel->text(), QStringLiteral("X ="));
    f->GeoItem->setChecked(true);
    EXPECT_EQ(f->XCapLabel->text(), QStringLiteral("Lon ="));
    EXPECT_EQ(f->YCapLabel->text(), QStringLiteral("Lat ="));
    f->ProjItem->setChecked(true);
    struct Case
    {
        const char *X, *Y;
        double WX, WY;
    } cases[] = {{"12.5", "-3,25", 12.5, -3.25}, {"abc", "7", 0, 7}, {"", "", 0, 0}};
    for (const Case &c : cases) {
        // setText does not pass through the filtering of typed keys, so letters reach TargetPoint,
        // which reads text that is no number as 0. The other field keeps its value: "abc" and "7"
        // give (0, 7).
        f->XEdit->setText(QString::fromLatin1(c.X));
        f->YEdit->setText(QString::fromLatin1(c.Y));
        const TRealPoint p = f->TargetPoint();
        EXPECT_DOUBLE_EQ(p.X, c.WX) << c.X;
        EXPECT_DOUBLE_EQ(p.Y, c.WY) << c.Y;
    }
    // typed keys: letters dropped, a point typed as the separator
    f->XEdit->clear();
    QTest::keyClicks(f->XEdit, QStringLiteral("1a2.5"));
    EXPECT_DOUBLE_EQ(f->TargetPoint().X, 12.5);
    f->XEdit->setText(QStringLiteral("300"));
    f->YEdit->setText(QStringLiteral("200"));
    f->GoToBtnClick();
    const TRealPoint centre = Form->View().ScreenToLocal(Form->SBox->width() / 2.0, Form->SBox->height() / 2.0);
    EXPECT_NEAR(centre.X, 300, 1);
    EXPECT_NEAR(centre.Y, 200, 1);
    f->close();
    // The closed window is deleted by a posted event, and processEvents() can leave deferred
    // deletions waiting, so they are sent explicitly before Opened() is asked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TMoveToCoordForm::Opened(), nullptr);
}

TEST_F(Companions, GoToGeographicCoordinatesAgreesWithCs2cs)
{
    const QString utm = QStringLiteral("+proj=utm +zone=37 +datum=WGS84 +units=m +no_defs");
    TSystemCoord sc(77, QStringLiteral("UTM 37"), utm, 32637, 1);
    TSystemCoord *const stored = SystemCoord;
    // sc lives on the stack, so the global pointer is put back before the comparison with cs2cs,
    // which may skip the rest of the test.
    SystemCoord = &sc;
    TMoveToCoordForm *f = ShowMoveToCoordForm(Form, QPoint(40, 50));
    ASSERT_NE(f, nullptr);
    f->GeoItem->setChecked(true);
    f->XEdit->setText(QStringLiteral("37,617635"));
    f->YEdit->setText(QStringLiteral("55.755814"));
    const TRealPoint p = f->TargetPoint();
    // a point the system cannot take goes nowhere
    f->YEdit->setText(QStringLiteral("95"));
    // 95 degrees is no latitude, so the conversion fails and both coordinates come back as 0.
    const TRealPoint bad = f->TargetPoint();
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SystemCoord = stored;
    EXPECT_DOUBLE_EQ(bad.X, 0);
    EXPECT_DOUBLE_EQ(bad.Y, 0);
    QStringList args{QStringLiteral("-f"), QStringLiteral("%.4f"), QStringLiteral("+proj=longlat"), QStringLiteral("+datum=WGS84"),
                     QStringLiteral("+to")};
    args << utm.split(u' ');
    // With +proj strings cs2cs reads longitude before latitude, the order of the input here.
    const auto out = RunExternalTool(QStringLiteral("cs2cs"), args, QStringLiteral("37.617635 55.755814\n"));
    if (!out)
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";
    const std::vector<double> ref = NumbersOf(*out);
    ASSERT_GE(ref.size(), 2u) << out->toStdString();
    // the schematic's Y grows downwards: the northing with its sign turned
    EXPECT_NEAR(p.X, ref[0], 0.01);
    EXPECT_NEAR(p.Y, -ref[1], 0.01);
}
