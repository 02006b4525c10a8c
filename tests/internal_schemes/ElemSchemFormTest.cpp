// The internal scheme window against the stand-in: the openers (a second opening focuses the open
// window, the viewer's window), the zoom box and the wheel, centring on the cover rectangle and on
// an element, leaving the edit mode with a figure being drawn, closing with an element moved.
#include "GostServerFixture.h"
#include "internal_schemes/model/GostSchemLoaders.h"
#include "internal_schemes/window/ElemSchemForm.h"
#include "model/elements/ElemSupport.h"
#include "schematic/OneLineSchems.h"
#include "styles/VLSymbols.h"
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// Drives the real scheme window over schemes held by the test server. SetUp loads the symbols and
// installs the openers in ElemWindowLinks, so it has to run before Open(), which gets its window
// from those openers and not from a constructor. The tests then work the window through its
// handlers, its buttons or sent wheel events, and read the outcome from View(), from the window's
// manager or from the rows on the server. TearDown deletes leftover windows while the server is
// still up.
class ElemSchemWindow : public GostSchemeServer
{
protected:
    void SetUp() override
    {
        GostSchemeServer::SetUp();
        SymbolsManadger.Load();
        InstallElemSchemWindows();
    }
    void TearDown() override
    {
        // Guarded pointers, so that if deleting one window takes another with it, the second
        // delete meets a null and does nothing.
        QList<QPointer<TElemSchemForm>> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TElemSchemForm *>(w))
                open << f;
        for (const QPointer<TElemSchemForm> &f : open)
            delete f.data();
        // The openers are global and would otherwise carry over into the next test.
        ElemWindowLinks.NewElemSchem = nullptr;
        ElemWindowLinks.FocusElemSchem = nullptr;
        ElemWindowLinks.ShowInElemSchem = nullptr;
        OneLineSchemLinks = TOneLineSchemLinks{};
        GostSchemeServer::TearDown();
    }
    int TkSchem() { return Scalar(QStringLiteral("SELECT Id FROM ElemSchems WHERE IdObject = 1 AND Caption = 'Схема ТК-1'")).toInt(); }
    TElemSchemForm *Open(bool ViewOnly = false)
    {
        // The 2 is the element the scheme belongs to, and the focus opener is later asked for the
        // same number. The result may be a window that was already open.
        TElemSchemForm *w = ElemWindowLinks.NewElemSchem(TElemSchemKind::stKamera, 2, QStringLiteral("Схема ТК-1"), TkSchem(), ViewOnly);
        if (w) {
            // Centring and scrolling are measured against the size of SBox, so the window gets a
            // fixed size and the pending layout events run before a test reads it. A null result
            // is passed on for the caller to assert.
            w->resize(640, 480);
            QApplication::processEvents();
        }
        return w;
    }
    // Qt gives 120 for one notch of the wheel, so steps of -1 is one notch down. sendEvent returns
    // after the event is handled, and the view can be read at once.
    static void WheelOn(TElemSchemForm *w, int steps, Qt::KeyboardModifiers m)
    {
        const QPoint at(50, 50);
        QWheelEvent e(QPointF(at), QPointF(w->SBox->mapToGlobal(at)), QPoint(), QPoint(0, 120 * steps), Qt::NoButton, m, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w->SBox, &e);
    }
};

} // namespace

TEST_F(ElemSchemWindow, ASecondOpeningFocusesTheOpenWindowAndTheViewerGetsTheViewMode)
{
    TElemSchemForm *w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Схема ТК-1"));
    EXPECT_EQ(w->FormMode(), fdFull);
    EXPECT_TRUE(w->Mode_EditBtn->isEnabled()) << "the scheme has layers";
    EXPECT_EQ(ElemWindowLinks.FocusElemSchem(2), w);
    EXPECT_EQ(ElemWindowLinks.FocusElemSchem(999), nullptr);
    EXPECT_EQ(Open(), w) << "no second window";
    w->close();
    // Runs whatever the closing has posted before the focus opener is asked again. From here on w
    // must not be used, as the window may be gone.
    QApplication::processEvents();
    EXPECT_EQ(ElemWindowLinks.FocusElemSchem(2), nullptr) << "a closed window is not focused";
    TElemSchemForm *v = Open(true);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->FormMode(), fdView);
    EXPECT_FALSE(v->IsShowGrid());
    EXPECT_FALSE(v->Mode_EditBtn->isEnabled());
    EXPECT_EQ(v->Mode(), gmdInfo);
}

TEST_F(ElemSchemWindow, TheZoomBoxKeepsTheCentreAndIgnoresWhatIsNoZoom)
{
    TElemSchemForm *w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ScaleCB->currentText(), QStringLiteral("100"));
    // The centre is remembered in scheme coordinates, because its screen position is the same
    // before and after by definition.
    const double cx = w->SBox->width() / 2.0, cy = w->SBox->height() / 2.0;
    const TRealPoint centre = w->View().ScreenToLocal(cx, cy);
    w->ScaleCBChange(QStringLiteral("25"));
    EXPECT_EQ(w->View().iScale, 25);
    const TRealPoint after = w->View().ScreenToLocal(cx, cy);
    // The tolerance is one screen pixel in scheme units: with a dScale of 0.25 that is 4 units.
    EXPECT_NEAR(after.X, centre.X, 1 / w->View().dScale);
    EXPECT_NEAR(after.Y, centre.Y, 1 / w->View().dScale);
    // No number, above the range, below the range, and empty. Each must leave the scale at 25 and
    // the box showing 25, so a refused text does not stay in the box.
    for (const char *bad : {"abc", "600", "4", ""}) {
        SCOPED_TRACE(bad);
        w->ScaleCBChange(QString::fromLatin1(bad));
        EXPECT_EQ(w->View().iScale, 25);
        EXPECT_EQ(w->ScaleCB->currentText(), QStringLiteral("25"));
    }
}

TEST_F(ElemSchemWindow, TheWheelZoomsOrScrollsByItsModifiers)
{
    TElemSchemForm *w = Open();
    ASSERT_NE(w, nullptr);
    // Each row is one notch, compared with the view just before it, so the rows may follow one
    // another without a reset: the first takes the scale from 100 to 95 and the second back to
    // 100.
    struct
    {
        Qt::KeyboardModifiers mods;
        int steps;
        int scale, dx, dy; // changes
    } rows[] = {{Qt::NoModifier, -1, -5, 0, 0},
                {Qt::NoModifier, 1, 5, 0, 0},
                {Qt::ShiftModifier, -1, 0, 25, 0},
                {Qt::ShiftModifier, 1, 0, -25, 0},
                {Qt::ControlModifier, -1, 0, 0, 25},
                {Qt::ShiftModifier | Qt::ControlModifier, 1, 0, -25, -25},
                {Qt::AltModifier, 1, 0, 0, 0}};
    for (const auto &r : rows) {
        SCOPED_TRACE(int(r.mods) + r.steps);
        // A copy, since the view itself changes with the notch.
        const TSchemViewParams before = w->View();
        WheelOn(w, r.steps, r.mods);
        EXPECT_EQ(w->View().iScale - before.iScale, r.scale);
        // A zoom may move the offsets as well, so the zeros of the first two rows are not checked.
        if (r.scale == 0) {
            EXPECT_EQ(w->View().DeltaX - before.DeltaX, r.dx);
            EXPECT_EQ(w->View().DeltaY - before.DeltaY, r.dy);
        }
    }
    // beyond the limits the zoom stays
    w->ScaleCBChange(QStringLiteral("500"));
    // One notch adds 5, so without the limit the scale would read 505.
    WheelOn(w, 1, Qt::NoModifier);
    EXPECT_EQ(w->View().iScale, 500);
}

TEST_F(ElemSchemWindow, TheViewCentresOnTheCoverAndOnAnElement)
{
    TElemSchemForm *w = Open();
    ASSERT_NE(w, nullptr);
    w->CentreOnCover();
    const TRealRect r = w->Manadger()->GetCoverRect();
    // No dScale in this sum, as the window opens at 100. The half width is a whole-number division
    // here, while ShowObject is checked with a real one: for a width of 601 that is 300 against
    // 300.5 before rounding.
    EXPECT_EQ(w->View().DeltaX, RoundToInt((r.Left + r.Right) / 2) - w->SBox->width() / 2);
    EXPECT_EQ(w->View().DeltaY, RoundToInt((r.Top + r.Bottom) / 2) - w->SBox->height() / 2);
    TGostSchemeObject *regul = w->Manadger()->ElemsArr(kobRegul)->Find(6);
    ASSERT_NE(regul, nullptr);
    EXPECT_EQ(w->ShowObject(6, 504), 6);
    EXPECT_EQ(w->View().DeltaX, RoundToInt(regul->MidleX() * w->View().dScale - w->SBox->width() / 2.0));
    EXPECT_EQ(w->View().DeltaY, RoundToInt(regul->MidleY() * w->View().dScale - w->SBox->height() / 2.0));
    const TSchemViewParams before = w->View();
    // An id that is not in the scheme gives -1 and must leave the view where the last found
    // element put it.
    EXPECT_EQ(w->ShowObject(777, 504), -1);
    EXPECT_EQ(w->View().DeltaX, before.DeltaX);
    // an empty scheme opens with both offsets 0
    srv.Exec(QStringLiteral("INSERT INTO ElemSchems (IdObject, Id, IdElem, Caption) VALUES (1, 9606, 9606, 'Пустая')"));
    // The inserted scheme has neither elements nor layers, so there is no cover rectangle to
    // centre on.
    TElemSchemForm *e = ElemWindowLinks.NewElemSchem(TElemSchemKind::stKamera, 9606, QStringLiteral("Пустая"), 9606, false);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->View().DeltaX, 0);
    EXPECT_EQ(e->View().DeltaY, 0);
    EXPECT_FALSE(e->Mode_EditBtn->isEnabled()) << "a scheme without layers has no edit mode";
}

TEST_F(ElemSchemWindow, LeavingTheEditModeDropsAOneVertexFigureAndSavesALongerOne)
{
    TElemSchemForm *w = Open();
    ASSERT_NE(w, nullptr);
    TGostObjectsManadger *m = w->Manadger();
    // the demo scheme has figures of its own
    auto storedFigures = [this] { return Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSchemsContent WHERE IdObject = 1 AND Tip = 1002")).toInt(); };
    // The figures are counted both in memory and on the server. The two must agree at the start,
    // or the later differences would prove nothing.
    const int figures = m->ElemsArr(gobGeomFig)->Length(), stored = storedFigures();
    ASSERT_EQ(figures, stored);
    // Both passes are compared with the counts taken before the loop, so the order matters: the
    // one-vertex pass leaves nothing behind, and the two-vertex pass then adds exactly one.
    for (int vertices : {1, 2}) {
        SCOPED_TRACE(vertices);
        w->SetMode(gmdEdit);
        w->SetOper(ooNewFigure);
        ASSERT_TRUE(m->CreateNewElem({300, 300}, 1002, 0, 0));
        auto *fig = dynamic_cast<TGostSchemFigure *>(m->CurrObj());
        ASSERT_NE(fig, nullptr);
        // The vertex is given in scheme coordinates, hence the conversion from the screen.
        if (vertices == 2)
            fig->AddNewVertex(w->View().ScreenToLocal(360.0, 300.0));
        // Nothing is saved explicitly: the change of mode alone has to decide between dropping and
        // storing the figure.
        w->SetMode(gmdInfo);
        EXPECT_EQ(m->CurrObj(), nullptr);
        EXPECT_EQ(storedFigures(), stored + (vertices == 1 ? 0 : 1));
        EXPECT_EQ(m->ElemsArr(gobGeomFig)->Length(), figures + (vertices == 1 ? 0 : 1));
    }
}

TEST_F(ElemSchemWindow, ClosingTheWindowSavesTheElementBeingEdited)
{
    TElemSchemForm *w = Open();
    ASSERT_NE(w, nullptr);
    TGostObjectsManadger *m = w->Manadger();
    w->SetMode(gmdEdit);
    auto *regul = dynamic_cast<TGostElement *>(m->ElemsArr(kobRegul)->Find(6));
    ASSERT_NE(regul, nullptr);
    m->SetCurrObj(regul);
    // Coordinates are in units of 96 to the inch, so 10 mm is about 37.8 units.
    regul->Offset(0, 96 / 25.4 * 10, true, true); // 10 mm down
    w->close();
    QApplication::processEvents();
    // Read from the server, because the window and its manager may no longer exist after the
    // close.
    const QByteArray xy = Scalar(QStringLiteral("SELECT XY FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = 6")).toByteArray();
    TRealPoint p;
    ASSERT_TRUE(ReadPointXY(xy, p));
    // Converted back to millimetres. The expected 70 is the stored 60 plus the 10 moved.
    EXPECT_NEAR(p.Y * 25.4 / 96, 70, 0.01);
}

TEST_F(ElemSchemWindow, TheAlignmentButtonsAlignTheSelection)
{
    TElemSchemForm *w = Open();
    ASSERT_NE(w, nullptr);
    TGostObjectsManadger *m = w->Manadger();
    TGostSchemeObject *regul = m->ElemsArr(kobRegul)->Find(6);
    TGostSchemeObject *node = m->ElemsArr(gobNode)->Find(5);
    ASSERT_TRUE(regul && node);
    w->SetMode(gmdEdit);
    m->SelectionGroup()->AddRef(regul);
    m->SelectionGroup()->AddRef(node);
    // The button is found by its tooltip, so a change of that wording has to be repeated here.
    QToolButton *left = nullptr;
    for (QToolButton *b : w->ElementsPanel->findChildren<QToolButton *>())
        if (b->toolTip() == QStringLiteral("Выровнять выделенные элементы по левой границе"))
            left = b;
    ASSERT_NE(left, nullptr);
    // Were the left edges equal already, the check after the click would pass without any
    // aligning.
    ASSERT_NE(regul->FrameRect().Left, node->FrameRect().Left);
    left->click();
    EXPECT_NEAR(regul->FrameRect().Left, node->FrameRect().Left, 1e-6);
    EXPECT_EQ(m->SelectionGroup()->Mode(), gmNil) << "the aligned elements are saved";
}
