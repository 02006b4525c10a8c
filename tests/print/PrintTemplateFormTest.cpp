// The print template designer window: its start, the wheel and combo zoom, the whole sheet, the
// scroll bounds, the creation of blocks and lines, the colour buttons, the rulers, the pointer's
// coordinates and the structure tree's moves.
#include "PrintTemplateTestKit.h"
#include "RecordingSchemWindow.h"
#include "platform/TreeGrid.h"
#include "print/DesignerControls.h"
#include "print/StructureFrame.h"
#include "print/report/ReportRuler.h"
#include "print/template/VLPrintTemplateSchemBlock.h"
#include "print/template/forms/TsPrintTemplateForm.h"
#include <QAbstractScrollArea>
#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QToolBar>
#include <QtTest/QTest>
#include <algorithm>

namespace {

// A kind registered for one test when nothing registered it yet: a plain block of that kind.
class TStandInKind
{
public:
    // Asks the registry for a block of this kind, using a throwaway sheet as its owner. If one
    // comes back, the kind is already registered: nothing is replaced and fOwn stays false, so the
    // test runs against that registration.
    explicit TStandInKind(TTypeBlock Type) : fType(Type)
    {
        TPrintShablon probe;
        if (NewPrintBlock(Type, &probe))
            return;
        RegisterPrintBlockKind(Type, [](TPrintShablon *Owner) { return std::make_unique<TPrintBlock>(Owner); });
        fOwn = true;
    }
    ~TStandInKind()
    {
        // Undoes only what the constructor registered. Without the fOwn check, a kind registered
        // elsewhere would be wiped for the tests that run later in the same process.
        if (fOwn)
            RegisterPrintBlockKind(fType, nullptr);
    }

private:
    TTypeBlock fType;
    bool fOwn = false;
};

class PrintTemplateForm : public ::testing::Test
{
protected:
    // A shown window of a fixed canvas, over a schematic window when given.
    std::unique_ptr<TsPrintTemplateForm> Open(TVLBaseSchemForm *Schem = nullptr)
    {
        auto f = std::make_unique<TsPrintTemplateForm>(nullptr, Schem);
        // The unique_ptr owns the window. With delete-on-close left on, closing it would free it
        // once and the pointer would free it again.
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->resize(1110, 682);
        f->show();
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        return f;
    }
    // Builds the event by hand so that a test can pick any angle delta, including 15 or 0, with an
    // empty pixel delta. In Qt one ordinary wheel notch is 120. sendEvent delivers synchronously,
    // so the result can be checked on the next line.
    static void Wheel(TsPrintTemplateForm &F, const QPoint &At, int Delta, Qt::KeyboardModifiers Mods = {})
    {
        QWidget *c = F.Canvas();
        QWheelEvent e(QPointF(At), QPointF(c->mapToGlobal(At)), QPoint(), QPoint(0, Delta), Qt::NoButton, Mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(c, &e);
    }
    // Takes its ends in page units and turns them into canvas pixels through the current view, so
    // the view must already be set when it is called. The pointer goes down at the start, moves to
    // the midpoint, moves to the end and is released there.
    static void Drag(TsPrintTemplateForm &F, const TRealPoint &From, const TRealPoint &To, Qt::MouseButton Button = Qt::LeftButton)
    {
        QWidget *c = F.Canvas();
        const TRealPoint a = F.ViewParams().LocalToScreen(From), b = F.ViewParams().LocalToScreen(To);
        const QPoint pa(RoundToInt(a.X), RoundToInt(a.Y)), pb(RoundToInt(b.X), RoundToInt(b.Y));
        QTest::mousePress(c, Button, {}, pa);
        // A move event names no button as its cause but lists the held one in its buttons state,
        // as Qt does for a real drag. Code that tests the held buttons would otherwise take this
        // for plain hovering.
        QMouseEvent move(QEvent::MouseMove, QPointF((pa + pb) / 2), QPointF(c->mapToGlobal((pa + pb) / 2)), Qt::NoButton, Button, {});
        QApplication::sendEvent(c, &move);
        QMouseEvent last(QEvent::MouseMove, QPointF(pb), QPointF(c->mapToGlobal(pb)), Qt::NoButton, Button, {});
        QApplication::sendEvent(c, &last);
        QTest::mouseRelease(c, Button, {}, pb);
    }
    // The expected numbers in the tests are those of 96 pixels per inch, where 96 units make 25.4
    // mm. As a fixture member it is built before a test opens its window and outlives the locals
    // of the test body.
    TPinnedPpi pin{96};
};

TEST_F(PrintTemplateForm, AFreshWindowShowsTheA4PageAtRealSize)
{
    auto f = Open();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Шаблон печати"));
    // The zoom is held twice: Scale() in whole percent and dScale as a factor, so 100 goes with 1.
    EXPECT_EQ(f->Scale(), 100);
    EXPECT_DOUBLE_EQ(f->ViewParams().dScale, 1);
    EXPECT_EQ(f->ViewParams().DeltaX, 0);
    EXPECT_EQ(f->ViewParams().DeltaY, 0);
    EXPECT_EQ(f->ScaleCB->currentText(), QStringLiteral("100"));
    EXPECT_TRUE(f->ToolAction(QStringLiteral("tbGrid"))->isChecked());
    EXPECT_FALSE(f->TextBar->isEnabled());
    EXPECT_EQ(f->PrintShablon().SizeFieldXMM(), 210);
    EXPECT_FALSE(f->Modified());
    // Without a schematic window its block cannot be drawn, and says why.
    QAction *schem = f->ToolAction(QStringLiteral("tbSchemBlock"));
    EXPECT_FALSE(schem->isEnabled());
    EXPECT_EQ(schem->toolTip(), QStringLiteral("Нет открытого окна схемы"));
}

TEST_F(PrintTemplateForm, WheelZoomStepsByItsSignWithinBoundsKeepingThePointUnderThePointer)
{
    auto f = Open();
    const QPoint at(300, 200);
    struct TCase
    {
        int From, Delta, Notches, Want;
    };
    // The step is 5 percent per event whatever the size of the delta: ten events of 120 take 100
    // to 150, while a single 15 gives 105, the same as a single 120 would. The range is 5 to 500,
    // so 10 drops to 5 and then stays there.
    const TCase cases[] = {
        {100, 120, 10, 150}, {10, -120, 1, 5}, {5, -120, 1, 5}, {500, 120, 1, 500},
        {100, 15, 1, 105},  // a fine positive delta zooms in
        {100, -15, 1, 95},  {100, 0, 3, 100},
    };
    for (const TCase &c : cases) {
        f->SetScale(c.From);
        // The view is written directly so that every case starts from the same zero offset, not
        // from where the previous case's zooming left it. ViewParams() hands out a const
        // reference, hence the cast.
        const_cast<TSchemViewParams &>(f->ViewParams()).dScale = c.From / 100.0;
        const_cast<TSchemViewParams &>(f->ViewParams()).DeltaX = 0;
        const_cast<TSchemViewParams &>(f->ViewParams()).DeltaY = 0;
        for (int i = 0; i < c.Notches; ++i)
            Wheel(*f, at, c.Delta);
        EXPECT_EQ(f->Scale(), c.Want) << c.From << " by " << c.Delta;
        if (c.Delta != 0)
            EXPECT_EQ(f->ScaleCB->currentText(), QString::number(c.Want));
    }
    // At 200 % the page is larger than the view: the page point under the pointer stays.
    f->SetScale(200);
    const_cast<TSchemViewParams &>(f->ViewParams()).dScale = 2;
    const_cast<TSchemViewParams &>(f->ViewParams()).DeltaX = 100;
    const_cast<TSchemViewParams &>(f->ViewParams()).DeltaY = 300;
    // Must be read before the wheel event, since that changes both the scale and the offsets this
    // conversion uses.
    const TRealPoint before = f->ViewParams().ScreenToLocal(double(at.x()), double(at.y()));
    Wheel(*f, at, 120);
    const TRealPoint after = f->ViewParams().ScreenToLocal(double(at.x()), double(at.y()));
    EXPECT_EQ(f->Scale(), 205);
    // The tolerance leaves room for offsets rounded to whole pixels: at 205 percent half a pixel
    // is about 0.24 of a page unit.
    EXPECT_NEAR(after.X, before.X, 0.5);
    EXPECT_NEAR(after.Y, before.Y, 0.5);
}

TEST_F(PrintTemplateForm, TheZoomComboTakesWholeNumbersInRangeAboutTheCentre)
{
    auto f = Open();
    const QSize c = f->Canvas()->size();
    const QPoint centre(c.width() / 2, c.height() / 2);
    const TRealPoint before = f->ViewParams().ScreenToLocal(double(centre.x()), double(centre.y()));
    f->ScaleCB->setCurrentText(QStringLiteral("250"));
    EXPECT_EQ(f->Scale(), 250);
    const TRealPoint after = f->ViewParams().ScreenToLocal(double(centre.x()), double(centre.y()));
    EXPECT_NEAR(after.X, before.X, 0.5);
    EXPECT_NEAR(after.Y, before.Y, 0.5);
    // The first two lie just outside the range of 5 to 500, and the rest are not whole numbers.
    // Each must leave the 250 set above untouched, so that valid entry has to come first.
    for (const char *text : {"4", "501", "abc", "12.5", ""}) {
        f->ScaleCB->setCurrentText(QString::fromLatin1(text));
        EXPECT_EQ(f->Scale(), 250) << text;
        EXPECT_EQ(f->ScaleCB->currentText(), QString::fromLatin1(text)) << "typed text stays";
    }
}

TEST_F(PrintTemplateForm, TheWholeSheetFitsThePageToTheView)
{
    auto f = Open();
    const QSize c = f->Canvas()->size();
    // Portrait: as high as the view.
    f->ToolAction(QStringLiteral("tbAllSize"))->trigger();
    EXPECT_NEAR(f->PrintShablon().SizeFieldY() * f->ViewParams().dScale, c.height(), 1e-6);
    EXPECT_EQ(f->ViewParams().DeltaX, 0);
    EXPECT_EQ(f->ViewParams().DeltaY, 0);
    // Landscape in a wide view: as wide as the view, at the top.
    f->resize(1900, 700);
    // Lets the pending resize and layout work run before the fit reads the canvas size. The size
    // stored in c is out of date from here on, so the checks below ask the canvas again.
    QApplication::processEvents();
    f->PrintShablon().SetOrientation(1);
    f->ToolAction(QStringLiteral("tbAllSize"))->trigger();
    // Landscape A4 is about 0.71 as high as it is wide. Fitted to a canvas 1600 pixels wide it
    // would be about 1131 high, more than a 700 pixel window can show, so both outcomes for the
    // vertical offset are allowed for.
    EXPECT_NEAR(f->PrintShablon().SizeFieldX() * f->ViewParams().dScale, f->Canvas()->width(), 1e-6);
    // At the top when the page fits the view's height; a page taller than the view keeps its
    // centring offset within the page.
    if (f->PrintShablon().SizeFieldY() * f->ViewParams().dScale < f->Canvas()->height())
        EXPECT_EQ(f->ViewParams().DeltaY, 0);
    else
        EXPECT_GE(f->ViewParams().DeltaY, 0);
    // Fitting sets an exact factor, and the percentage is only its rounded form. A portrait page
    // about 1122.5 units high in a view of 600 pixels would get a factor near 0.5345 and show as
    // 53.
    EXPECT_EQ(f->Scale(), RoundToInt(f->ViewParams().dScale * 100));
    EXPECT_EQ(f->ScaleCB->currentText(), QString::number(f->Scale()));
    f->ToolAction(QStringLiteral("tbRealSize"))->trigger();
    EXPECT_EQ(f->Scale(), 100);
    EXPECT_DOUBLE_EQ(f->ViewParams().dScale, 1);
}

TEST_F(PrintTemplateForm, ScrollingPastThePageIsPulledBack)
{
    auto f = Open();
    const QSize c = f->Canvas()->size();
    // Refers to the window's live view, so values written here are what UpdateScrollBars() reads,
    // and its corrections can be read back through the same name.
    auto &v = const_cast<TSchemViewParams &>(f->ViewParams());
    struct TCase
    {
        int Scale, DeltaX, DeltaY, WantX, WantY;
    };
    // The page's size in pixels at 200 percent, about 1587 by 2245 for A4. The largest offset is
    // this less the view: with a view 800 pixels wide, a DeltaX of 100000 would come back as 787.
    const int w2 = RoundToInt(f->PrintShablon().SizeFieldX() * 2), h2 = RoundToInt(f->PrintShablon().SizeFieldY() * 2);
    const TCase cases[] = {
        {200, 100000, 100000, w2 - c.width(), h2 - c.height()},  // past the right and bottom edges
        {200, 50, 60, 50, 60},                                    // inside stays
        {200, -30, -40, 0, 0},                                    // negative offsets
        {10, 30, 40, 0, 0},                                       // a page smaller than the view
    };
    for (const TCase &k : cases) {
        v.iScale = k.Scale;
        v.dScale = k.Scale / 100.0;
        v.DeltaX = k.DeltaX;
        v.DeltaY = k.DeltaY;
        f->UpdateScrollBars();
        EXPECT_EQ(v.DeltaX, k.WantX) << k.Scale << " " << k.DeltaX;
        EXPECT_EQ(v.DeltaY, k.WantY) << k.Scale << " " << k.DeltaY;
        // The scroll bar's value is the offset itself in pixels, so the two have to agree after
        // each correction.
        EXPECT_EQ(f->ScrollBox()->horizontalScrollBar()->value(), k.WantX);
    }
    // The scroll bar moves the view by its steps of 8 pixels.
    v.iScale = 200;
    v.dScale = 2;
    v.DeltaX = v.DeltaY = 0;
    f->UpdateScrollBars();
    // Acts like a click on the bar's arrow, so the change travels from the bar to the view. The
    // 200 percent set above matters: a page that fitted the view would leave nothing to scroll.
    f->ScrollBox()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(v.DeltaY, 8);
}

TEST_F(PrintTemplateForm, BlockButtonsCreateByDragAndTheLineToolStaysEngaged)
{
    // Declared before the window, so the kinds are registered when it opens and are released only
    // after it is destroyed. The schematic window below is declared ahead of it for the same
    // reason.
    TStandInKind geometry(tpGeometryBlock), line(tpLine);
    TRecordingSchemWindow schem;
    schem.BASE_SCALE = 1694;
    auto f = Open(&schem);
    TPrintShablon &s = f->PrintShablon();
    const double mm = MMToPix(1);
    struct TCase
    {
        const char *Button;
        TTypeBlock Kind;
    };
    const TCase cases[] = {{"tbSchemBlock", tpSchemBlock}, {"tbGeometryBlock", tpGeometryBlock}};
    for (const TCase &c : cases) {
        QAction *a = f->ToolAction(QString::fromLatin1(c.Button));
        ASSERT_TRUE(a->isEnabled()) << c.Button;
        a->trigger();
        EXPECT_EQ(f->fMode, psmCreateBlock);
        const int before = s.count();
        Drag(*f, {20 * mm, 20 * mm}, {80 * mm, 60 * mm});
        ASSERT_EQ(s.count(), before + 1) << c.Button;
        TPrintBlock *b = s.GetBlock(s.count() - 1);
        EXPECT_EQ(b->typeBlock, c.Kind);
        EXPECT_EQ(s.activeBlock(), b);
        // Drag() rounds to whole pixels: 20 mm is about 75.6 units and is pressed at pixel 76,
        // hence the tolerance of one unit.
        EXPECT_NEAR(b->point1.X, 20 * mm, 1);
        EXPECT_NEAR(b->point2.Y, 60 * mm, 1);
        EXPECT_EQ(f->fMode, psmNil);
        EXPECT_FALSE(a->isChecked()) << "raised after the block";
        // Both cases drag over the same area, so the selection is cleared to start the next one
        // without an active block.
        s.SetactiveBlock(nullptr);
    }
    // A drag shorter than 10 units, or starting outside the printable area, makes nothing.
    f->ToolAction(QStringLiteral("tbGeometryBlock"))->trigger();
    const int n = s.count();
    // Only 5 units wide though 50 high: one short side is enough for the drag to count as too
    // small.
    Drag(*f, {100 * mm, 100 * mm}, {100 * mm + 5, 100 * mm + 50});
    // At 48 mm each way this is far above the minimum size, but it starts 2 mm from the page's
    // corner, inside the margins.
    Drag(*f, {2 * mm, 2 * mm}, {50 * mm, 50 * mm});
    EXPECT_EQ(s.count(), n);
    // Text and picture blocks wait for their kinds.
    TPrintShablon probe;
    // The expected state is asked of the registry instead of being fixed, so the check holds
    // whether or not the text kind is registered in this build.
    EXPECT_EQ(f->ToolAction(QStringLiteral("tbTextBlock"))->isEnabled(), NewPrintBlock(tpTextBlock, &probe) != nullptr);

    // The line tool: every press starts a new line, horizontal or vertical, until released.
    QAction *lineBtn = f->ToolAction(QStringLiteral("tbLine"));
    ASSERT_TRUE(lineBtn->isEnabled());
    lineBtn->trigger();
    // The longer direction decides the line's kind. This drag runs 60 mm across and 2 mm down and
    // becomes horizontal; the next runs 1 mm across and 50 mm upwards, becomes vertical and has
    // its ends swapped so that point1 is the upper one.
    Drag(*f, {100 * mm, 150 * mm}, {160 * mm, 152 * mm});
    Drag(*f, {120 * mm, 200 * mm}, {121 * mm, 150 * mm});
    ASSERT_EQ(s.count(), n + 2);
    const TPrintBlock *h = s.GetBlock(n), *vline = s.GetBlock(n + 1);
    EXPECT_EQ(h->typeBlock, tpLine);
    EXPECT_DOUBLE_EQ(h->point1.Y, h->point2.Y);
    EXPECT_DOUBLE_EQ(vline->point1.X, vline->point2.X);
    EXPECT_LT(vline->point1.Y, vline->point2.Y) << "the upper end first";
    EXPECT_TRUE(lineBtn->isChecked());
    EXPECT_EQ(f->CreatorType(), tpLine);
    // Triggering the engaged tool a second time releases it, which is what ends line creation;
    // finishing a line does not.
    lineBtn->trigger();
    EXPECT_EQ(f->CreatorType(), tpNone);
}

TEST_F(PrintTemplateForm, TheFrameColourButtonAppliesItsOwnColourWhateverTheSelectionShows)
{
    TStandInKind geometry(tpGeometryBlock);
    auto f = Open();
    TPrintShablon &s = f->PrintShablon();
    TPrintBlock *a = s.createBlock(tpGeometryBlock, {50, 50}, {150, 150}, false);
    TPrintBlock *b = s.createBlock(tpGeometryBlock, {200, 200}, {300, 300}, false);
    b->SetFrameColor(0x00FF00);
    // A newly created block becomes the active one, so b is active at this point and a has to be
    // selected explicitly.
    s.SetactiveBlock(a);
    // Right button: the colour dialog; red chosen is stored and applied.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QColorDialog *>(w)) {
                d->setCurrentColor(Qt::red);
                d->accept();
            }
    });
    QTest::mousePress(f->tbFrameColor, Qt::RightButton);
    // Colours are stored with red in the lowest byte, so Qt::red reads as 0x0000FF and not
    // 0xFF0000.
    EXPECT_EQ(a->FrameColor(), 0x0000FF);
    EXPECT_EQ(f->tbFrameColor->Color(), 0x0000FF);
    // Another block shows its colour on the button; a left click applies red again.
    s.SetactiveBlock(b);
    // The button carries two colours: ShownColor() follows the selection, while Color() is the one
    // last chosen and the one a left click applies. Here they are green and red, and the click
    // below must turn b red.
    EXPECT_EQ(f->tbFrameColor->ShownColor(), 0x00FF00);
    EXPECT_EQ(f->tbFrameColor->Color(), 0x0000FF);
    QTest::mouseClick(f->tbFrameColor, Qt::LeftButton);
    EXPECT_EQ(b->FrameColor(), 0x0000FF);
    // With nothing selected the controls show the page's frame.
    s.SetactiveBlock(nullptr);
    EXPECT_EQ(f->tbFrameColor->ShownColor(), s.FrameColor());
}

TEST_F(PrintTemplateForm, CtrlWheelOverASchematicBlockZoomsOnlyTheBlock)
{
    TRecordingSchemWindow schem;
    schem.BASE_SCALE = 1694;
    auto f = Open(&schem);
    TPrintShablon &s = f->PrintShablon();
    auto *b = static_cast<TPrintSchemBlock *>(s.createBlock(tpSchemBlock, {100, 100}, {400, 300}, false));
    // A known starting scale, so that any change made by the wheel shows up below.
    b->scale = 1000;
    s.SetactiveBlock(b);
    // The middle of the block: at 100 percent with zero offsets page units equal canvas pixels,
    // and the block spans 100 to 400 by 100 to 300.
    Wheel(*f, QPoint(250, 200), 120, Qt::ControlModifier);
    EXPECT_EQ(f->Scale(), 100);
    EXPECT_NE(b->scale, 1000);
}

TEST_F(PrintTemplateForm, CoordinatesAreMillimetresFromTheMargins)
{
    auto f = Open();
    TPrintShablon &s = f->PrintShablon();
    const QPoint corner(RoundToInt(s.LeftMargin()), RoundToInt(s.TopMargin()));
    QTest::mouseMove(f->Canvas(), corner);
    EXPECT_EQ(f->CoordsPanel->text(), QStringLiteral("Координаты X: 0.0; Y: 0.0"));
    // At 96 pixels per inch, 96 pixels right of the margin corner are 25.4 mm and 192 pixels below
    // it are 50.8 mm.
    EXPECT_EQ(f->CoordsText(corner + QPoint(96, 192)), QStringLiteral("Координаты X: 25.4; Y: 50.8"));
}

TEST_F(PrintTemplateForm, RulersTickFromTheMarginsAndMarkTheSelectionOrThePointer)
{
    TStandInKind geometry(tpGeometryBlock);
    auto f = Open();
    TPrintShablon &s = f->PrintShablon();
    // 5 mm ticks whose zero is the left margin.
    EXPECT_DOUBLE_EQ(f->HorzBox->Step(), MMToPix(5));
    EXPECT_DOUBLE_EQ(f->HorzBox->StepMM(), 5);
    EXPECT_DOUBLE_EQ(f->HorzBox->Origin(), s.LeftMargin());
    // Recomputes the ticks from the ruler's own origin and step over a length of 200, so the
    // position of the zero label can be checked without reading painted pixels.
    const std::vector<TRulerTick> ticks = RulerTicks(f->HorzBox->Origin(), f->HorzBox->Step(), 200, f->HorzBox->StepMM());
    ASSERT_FALSE(ticks.empty());
    auto zero = std::find_if(ticks.begin(), ticks.end(), [](const TRulerTick &t) { return t.Label == 0; });
    ASSERT_NE(zero, ticks.end());
    EXPECT_EQ(zero->Pos, RoundToInt(s.LeftMargin()));
    // The pointer, then the active block's edges.
    QTest::mouseMove(f->Canvas(), QPoint(123, 77));
    // With no active block there is a single mark, at the pointer. The argument picks the ruler:
    // true for the horizontal one, false for the vertical.
    EXPECT_EQ(f->RulerMarks(true), std::vector<int>{123});
    EXPECT_EQ(f->RulerMarks(false), std::vector<int>{77});
    // Creating the block also selects it, so its two edges replace the pointer's mark. The view is
    // at 100 percent with no offset, so the marks equal the page coordinates.
    s.createBlock(tpGeometryBlock, {50, 60}, {150, 170}, false);
    EXPECT_EQ(f->RulerMarks(true), (std::vector<int>{50, 150}));
    EXPECT_EQ(f->RulerMarks(false), (std::vector<int>{60, 170}));
    // A ruler draws without a window of its own.
    QImage img(f->HorzBox->size(), QImage::Format_RGB32);
    f->HorzBox->render(&img);
    EXPECT_FALSE(img.isNull());
}

TEST_F(PrintTemplateForm, TheTreesMovesReachTheDocumentTheRightWay)
{
    TStandInKind geometry(tpGeometryBlock);
    auto f = Open();
    TPrintShablon &s = f->PrintShablon();
    TPrintBlock *a = s.createBlock(tpGeometryBlock, {50, 50}, {100, 100}, false);
    TPrintBlock *b = s.createBlock(tpGeometryBlock, {150, 150}, {200, 200}, false);
    TPrintBlock *c = s.createBlock(tpGeometryBlock, {250, 250}, {300, 300}, false);
    // Up in the tree is towards the start of the block list.
    s.SetactiveBlock(c);
    // From the order a, b, c the three moves of c give a, c, b, then c, a, b, then a, b, c again.
    // Moving a down afterwards gives b, a, c.
    f->StructFrame->UpElemBtnClick();
    EXPECT_EQ(s.IndexOf(c), 1);
    f->StructFrame->FirstElemBtnClick();
    EXPECT_EQ(s.IndexOf(c), 0);
    f->StructFrame->LastElemBtnClick();
    EXPECT_EQ(s.IndexOf(c), 2);
    s.SetactiveBlock(a);
    f->StructFrame->DownElemBtnClick();
    EXPECT_EQ(s.IndexOf(a), 1);
    EXPECT_EQ(s.IndexOf(b), 0);
}

TEST_F(PrintTemplateForm, TheTextBarServesTextBlocksAndGroups)
{
    TStandInKind text(tpTextBlock), geometry(tpGeometryBlock);
    auto f = Open();
    TPrintShablon &s = f->PrintShablon();
    TPrintBlock *t = s.createBlock(tpTextBlock, {50, 50}, {100, 100}, false);
    EXPECT_TRUE(f->TextBar->isEnabled());
    TPrintBlock *g = s.createBlock(tpGeometryBlock, {150, 150}, {200, 200}, false);
    EXPECT_FALSE(f->TextBar->isEnabled());
    // Clears the active geometry block first, so that the bar's state below comes from the group
    // alone.
    s.SetactiveBlock(nullptr);
    auto group = std::make_unique<TPrintGroup>(&s);
    // The group is mixed on purpose: one text block among others is enough to enable the bar,
    // although the geometry block alone disabled it.
    group->Add(t);
    group->Add(g);
    s.SetGroup(std::move(group));
    EXPECT_TRUE(f->TextBar->isEnabled());
}

} // namespace
