// Internal schemes as a user reaches them: the chamber's scheme opened from the chamber's menu,
// looked at, zoomed and moved; edited (a pipe drawn from a pivot to a pivot, an element moved,
// one deleted) and opened again; the viewer's window without the edit mode; elements copied by
// the select mode's menu into the boiler house's scheme.
#include "ScenarioKit.h"
#include "SchemeDrive.h"
#include "ExternalTool.h"
#include "app/MainCForm.h"
#include "internal_schemes/cards/TKS_Pipe_Passport.h"
#include "internal_schemes/cards/TKS_Pipe_Result.h"
#include "internal_schemes/cards/TKS_Zad_Passport.h"
#include "internal_schemes/model/GostElement.h"
#include "internal_schemes/model/GostSchemeLine.h"
#include "internal_schemes/model/GostSchemeText.h"
#include "internal_schemes/window/ButtonnedComboBox.h"
#include "internal_schemes/window/ElemSchemForm.h"
#include "internal_schemes/window/LayersEditForm.h"
#include "ModalDriver.h"
#include "TypeText.h"
#include "platform/TreeGrid.h"
#include "schematic/Msg.h"
#include "schematic/widgets/PropertiesFrame.h"
#include <QContextMenuEvent>
#include <QAbstractItemView>
#include <QPushButton>
#include <QToolBar>
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "shell/Globals.h"
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QPointer>
#include <QSlider>
#include <QTest>

namespace {

// Works a chamber's internal scheme with mouse and key events and checks the outcome in the
// window's objects, in the pixels of its picture and in the rows the server stored. Each scenario
// logs in as the demo user or the viewer, gets to the scheme window and acts on points that At
// converts from scheme to screen coordinates. The mode is set before a drag, because it decides
// what a press does, and menu and dialog drivers are created before the action that opens their
// window. Templates further down find the element cards among the top-level windows.
struct InternalSchemeScenario : TScenario
{
    // The chamber that owns "Схема ТК-1".
    TSchemObject *Chamber() const
    {
        // Server() is not a const method, hence the cast in this const one. The id found is that
        // of the chamber owning the scheme.
        const int id = const_cast<InternalSchemeScenario *>(this)->Server().Scalar(QStringLiteral("SELECT IdElem FROM ElemSchems WHERE IdObject = 1 AND Caption = 'Схема ТК-1'")).toInt();
        TSchemObjectsArr *a = ObjectsManadger->Objects(obTKam);
        // A missing array ends the loop at once and gives the same null as a chamber that is not
        // found.
        for (int i = 0; a && i < a->Count(); ++i)
            if ((*a)[i]->Id() == id)
                return (*a)[i];
        return nullptr;
    }
    // Opens the chamber's scheme from its menu; the window, none when none opened.
    TElemSchemForm *OpenFromMenu(TSchemObject *tk)
    {
        // After a first opening the scheme's own tab is in front, so the schematic has to come
        // back before the chamber can be clicked again.
        BackToSchematic();
        return OpenSchemeFromMenu(*this, tk);
    }
    // The demo user's chamber scheme opened from the chamber's menu; none when a step fails.
    TElemSchemForm *OpenAsDemo()
    {
        // A failed login comes back as null like the other failures, and the caller's assertion
        // then prints the collected messages.
        if (!StartAsDemo())
            return nullptr;
        TSchemObject *tk = Chamber();
        return tk ? OpenFromMenu(tk) : nullptr;
    }
    // The viewer's chamber scheme likewise.
    TElemSchemForm *OpenAsViewer()
    {
        if (!StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
            return nullptr;
        TSchemObject *tk = Chamber();
        return tk ? OpenFromMenu(tk) : nullptr;
    }
    // The schematic's tab chosen again.
    void BackToSchematic()
    {
        // Tabs are tried in turn until Schem() finds the schematic; nothing changes when it is
        // already in front. Idle lets the switch take effect before the next test of the
        // condition. Without a schematic the loop just ends on the last tab.
        for (int i = 0; !Schem() && i < form->FormsTabSet->count(); ++i) {
            form->FormsTabSet->setCurrentIndex(i);
            Idle(20);
        }
    }
    static QPoint At(TElemSchemForm *w, const TRealPoint &P)
    {
        // The result holds for the current zoom and offset only, so a point has to be computed
        // again after either changes.
        const TRealPoint s = w->View().LocalToScreen(P);
        return {RoundToInt(s.X), RoundToInt(s.Y)};
    }
    static QImage Picture(TElemSchemForm *w)
    {
        // Drawing is forced first, otherwise the buffer could still show the state before the last
        // action. The copy keeps its pixels when the window draws again.
        w->RenderAllNow();
        return w->bufBMP.copy();
    }
    static bool NonWhiteNear(const QImage &img, QPoint p, int r)
    {
        // Looks at a square of 2r + 1 pixels a side, 25 points for r = 2. White and the grid's
        // light grey count as empty, and points outside the picture are passed over.
        for (int dx = -r; dx <= r; ++dx)
            for (int dy = -r; dy <= r; ++dy) {
                const QPoint q = p + QPoint(dx, dy);
                if (img.rect().contains(q) && QColor(img.pixel(q)) != QColor(Qt::white) && QColor(img.pixel(q)) != QColor(0xDC, 0xDC, 0xDC))
                    return true;
            }
        return false;
    }
    static void SendWheel(QWidget *w, QPoint at, int steps, Qt::KeyboardModifiers m = {})
    {
        // An angle delta of 120 is one notch of a common wheel; a negative number of steps turns
        // it towards the user.
        QWheelEvent e(QPointF(at), QPointF(w->mapToGlobal(at)), QPoint(), QPoint(0, 120 * steps), Qt::NoButton, m, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
        Idle(10);
    }
};

} // namespace

TEST_F(InternalSchemeScenario, TheDemoUserOpensTheChamberSchemeFromItsMenu)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *tk = Chamber();
    ASSERT_NE(tk, nullptr);
    TElemSchemForm *w = OpenFromMenu(tk);
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const QString title = w->windowTitle();
    EXPECT_FALSE(title.isEmpty());
    // The window has its tab in the main window.
    bool tab = false;
    // The tab is recognised by the window's title, so the two texts must be equal.
    for (int i = 0; i < form->FormsTabSet->count(); ++i)
        tab = tab || form->FormsTabSet->tabText(i) == title;
    EXPECT_TRUE(tab) << title.toStdString();
    // Both pipes and the valve are loaded and drawn.
    TGostObjectsManadger *m = w->Manadger();
    BaseElements::TSchemObjectsArr *pipes = m->ElemsArr(kobLine);
    ASSERT_NE(pipes, nullptr);
    ASSERT_GE(pipes->Length(), 2);
    // Elements are found by the ids of the demo data: 1 is the supply pipe, 2 the return pipe. The
    // cast gives null for a missing element as well as for one of another class.
    auto *supply = dynamic_cast<TGostSchemeLine *>(pipes->Find(1));
    auto *back = dynamic_cast<TGostSchemeLine *>(pipes->Find(2));
    ASSERT_TRUE(supply && back);
    QImage img = Picture(w);
    EXPECT_TRUE(NonWhiteNear(img, At(w, supply->PositionOnEdge(0, 0.15)), 2)) << "the supply pipe is drawn";
    EXPECT_TRUE(NonWhiteNear(img, At(w, back->PositionOnEdge(0, 0.5)), 2)) << "the return pipe is drawn";
    TGostSchemeObject *valve = m->ElemsArr(kobZad)->Find(3);
    ASSERT_NE(valve, nullptr);
    // The radius is 12 here against 2 for the pipes, because a symbol need not have ink at its
    // very middle while a pipe runs through the sampled point.
    EXPECT_TRUE(NonWhiteNear(img, At(w, valve->Midle()), 12)) << "the valve is drawn";
    // The crossing pipe of the demo has its bridges over both pipes.
    if (auto *cross = dynamic_cast<TGostSchemeLine *>(pipes->Find(9600)))
        EXPECT_EQ(cross->Intersects().Count(), 2);
    else
        ADD_FAILURE() << "the crossing pipe is not loaded";

    // The zoom box, the wheel and Shift + drag.
    w->ScaleCB->setCurrentText(QStringLiteral("200"));
    // Setting the text from code does not emit textActivated, the signal of a user's choice, so it
    // is emitted by hand.
    emit w->ScaleCB->textActivated(QStringLiteral("200"));
    EXPECT_EQ(w->View().iScale, 200);
    w->ScaleCB->setCurrentText(QStringLiteral("abc"));
    emit w->ScaleCB->textActivated(QStringLiteral("abc"));
    EXPECT_EQ(w->View().iScale, 200) << "a text that is no zoom changes nothing";
    QTest::mouseMove(w->SBox, QPoint(100, 100));
    SendWheel(w->SBox, QPoint(100, 100), -1);
    // One notch towards the user takes 5 off the zoom, 200 to 195, and the zoom box must show the
    // new value too.
    EXPECT_EQ(w->View().iScale, 195);
    EXPECT_EQ(w->ScaleCB->currentText(), QStringLiteral("195"));
    const int dx = w->View().DeltaX;
    SendWheel(w->SBox, QPoint(100, 100), -1, Qt::ShiftModifier);
    // With Shift held the same notch scrolls sideways, moving the offset by 25.
    EXPECT_EQ(w->View().DeltaX, dx + 25);
    const int dx2 = w->View().DeltaX, dy2 = w->View().DeltaY;
    QTest::mousePress(w->SBox, Qt::LeftButton, Qt::ShiftModifier, QPoint(100, 100));
    // QTest::mouseMove has no argument for held buttons, so the drag's move event is built by hand
    // with the left button down and Shift pressed.
    QMouseEvent move(QEvent::MouseMove, QPointF(140, 130), QPointF(w->SBox->mapToGlobal(QPoint(140, 130))), Qt::NoButton, Qt::LeftButton,
                     Qt::ShiftModifier);
    QApplication::sendEvent(w->SBox, &move);
    EXPECT_EQ(w->Mode(), gmdMoveScreen);
    QTest::mouseRelease(w->SBox, Qt::LeftButton, Qt::ShiftModifier, QPoint(140, 130));
    // The pointer went from (100, 100) to (140, 130), so the offsets drop by 40 and 30 and the
    // picture follows the hand.
    EXPECT_EQ(w->View().DeltaX, dx2 - 40);
    EXPECT_EQ(w->View().DeltaY, dy2 - 30);
    // Moving the screen is a passing mode: releasing the button returns the window to the mode it
    // had before.
    EXPECT_EQ(w->Mode(), gmdInfo);
    // The status bar's coordinates follow the mouse.
    QTest::mouseMove(w->SBox, QPoint(60, 70));
    EXPECT_TRUE(w->CoordLabel->text().startsWith(QStringLiteral("Координаты X: "))) << w->CoordLabel->text().toStdString();

    // A second opening brings the same window forward.
    EXPECT_EQ(OpenFromMenu(tk), w);
    int windows = 0;
    // allWidgets also lists hidden widgets, so a duplicate window behind another tab would be
    // counted.
    for (QWidget *x : QApplication::allWidgets())
        windows += qobject_cast<TElemSchemForm *>(x) != nullptr;
    EXPECT_EQ(windows, 1);
}

TEST_F(InternalSchemeScenario, APipeIsDrawnAnElementMovedAndOneDeletedInTheEditMode)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *tk = Chamber();
    ASSERT_NE(tk, nullptr);
    TElemSchemForm *w = OpenFromMenu(tk);
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    TGostObjectsManadger *m = w->Manadger();
    // Ctrl+E: the edit mode and its panel.
    QTest::keyClick(w->SBox, Qt::Key_E, Qt::ControlModifier);
    // Asserted and not merely expected, since the drawing steps below mean nothing outside the
    // edit mode.
    ASSERT_EQ(w->Mode(), gmdEdit);
    EXPECT_TRUE(w->ElementsPanel->isVisible());
    // A new pipe from the inlet's free pivot to the node's free pivot.
    auto *inlet = dynamic_cast<TGostElement *>(m->ElemsArr(kobPoint)->Find(4));
    // The array of nodes itself may be absent; the check turns that into a failed assertion below
    // instead of a crash.
    auto *node = dynamic_cast<TGostElement *>(m->ElemsArr(gobNode) ? m->ElemsArr(gobNode)->Find(5) : nullptr);
    ASSERT_NE(inlet, nullptr);
    ASSERT_NE(node, nullptr);
    ASSERT_GE(inlet->PivotsCount(), 1);
    ASSERT_GE(node->PivotsCount(), 2);
    // Both screen points are taken before drawing starts and stay good because neither zoom nor
    // offset changes until the release.
    const QPoint from = At(w, inlet->GetPivot(0)), to = At(w, node->GetPivot(1));
    // The old length doubles as the index of the new pipe, which is appended at the end of the
    // array.
    const int before = m->ElemsArr(kobLine)->Length();
    QTest::mouseClick(w->ELineBtn, Qt::LeftButton);
    EXPECT_EQ(w->Oper(), ooNewLine);
    QTest::mouseMove(w->SBox, from);
    QTest::mousePress(w->SBox, Qt::LeftButton, {}, from);
    // The move with the button held makes this a drag; the pointer must reach the second pivot
    // before the release.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(w->SBox->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->SBox, &move);
    QTest::mouseRelease(w->SBox, Qt::LeftButton, {}, to);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(m->ElemsArr(kobLine)->Length(), before + 1);
    auto *pipe = dynamic_cast<TGostSchemeLine *>(m->ElemsArr(kobLine)->GetElement(before));
    ASSERT_NE(pipe, nullptr);
    EXPECT_GT(pipe->Id(), 0) << "the finished pipe is stored";
    // The pipe's ends hold the ids of the elements whose pivots were hit: 4 for the inlet, 5 for
    // the node.
    EXPECT_EQ(pipe->Nusel.Id, 4);
    EXPECT_EQ(pipe->Kusel.Id, 5);
    const int newPipe = pipe->Id();
    // Joining both columns into one text lets a single query check the two ends and their order.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Nusel || ' ' || Kusel FROM ElemsSchemsLines WHERE IdObject = 1 AND Id = ?"), {newPipe}).toString(),
              QStringLiteral("4 5"));
    // Every segment of the stored pipe runs at a right angle.
    const QByteArray xy = Server().Scalar(QStringLiteral("SELECT XY FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = ?"), {newPipe}).toByteArray();
    TBindNode n, k;
    TRealPointsArr pts;
    // The stored field decodes into the bindings of both ends and the list of points; the loop
    // below needs at least two points to have a segment to test.
    ASSERT_TRUE(ReadLineXY(xy, n, k, pts));
    ASSERT_GE(pts.size(), 2u);
    // Each pair of neighbours must share X or Y to within 1e-6. Writing the bound as i + 1 < size
    // keeps the index in range: three points give segments 0 and 1.
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        EXPECT_TRUE(std::abs(pts[i].X - pts[i + 1].X) < 1e-6 || std::abs(pts[i].Y - pts[i + 1].Y) < 1e-6) << "segment " << i;

    // The regulator moved by dragging it: the new position is stored.
    QTest::mouseClick(w->ELineBtn, Qt::LeftButton);
    // The second click on the line button ends line drawing. Without it the next press would start
    // another pipe instead of taking hold of the regulator.
    EXPECT_EQ(w->Oper(), ooMove);
    auto *regul = dynamic_cast<TGostElement *>(m->ElemsArr(kobRegul)->Find(6));
    ASSERT_NE(regul, nullptr);
    const TRealPoint was = regul->Position();
    // The target is 40 pixels straight down, so only Y is expected to change.
    const QPoint r0 = At(w, was), r1 = r0 + QPoint(0, 40);
    QTest::mouseMove(w->SBox, r0);
    QTest::mousePress(w->SBox, Qt::LeftButton, {}, r0);
    // The press alone makes the regulator the current object, which is what fills the inspector
    // checked next.
    EXPECT_EQ(m->CurrObj(), regul);
    EXPECT_GT(w->PropsFrame->PropertiesVST->TopCount(), 0) << "the inspector shows the element being edited";
    // Four moves of 10 pixels each, the last one ending exactly at r1, where the button is
    // released.
    for (int s = 1; s <= 4; ++s) {
        const QPoint p = r0 + QPoint(0, 10 * s);
        QMouseEvent mv(QEvent::MouseMove, QPointF(p), QPointF(w->SBox->mapToGlobal(p)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->SBox, &mv);
    }
    QTest::mouseRelease(w->SBox, Qt::LeftButton, {}, r1);
    const double movedY = regul->Position().Y;
    // Screen pixels divided by the scale give scheme units: 40 pixels at scale 2 would be a shift
    // of 20. The tight tolerance means that the drop is not rounded to a grid.
    EXPECT_NEAR(movedY - was.Y, 40 / w->View().dScale, 1e-6);
    // Leaving the edit mode saves it.
    QTest::keyClick(w->SBox, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(w->Mode(), gmdInfo);
    // python3 reads the stored field: the position in millimetres.
    const QByteArray rxy = Server().Scalar(QStringLiteral("SELECT XY FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = 6")).toByteArray();
    // The field goes to the script as hex text on its standard input; its first 16 bytes are two
    // little-endian doubles, X and then Y. This reads the format without the program's own
    // decoder.
    const auto mm = RunExternalTool(QStringLiteral("python3"),
                                    {QStringLiteral("-c"), QStringLiteral("import struct,sys; b=bytes.fromhex(sys.stdin.read()); print('%.2f %.2f' % struct.unpack('<dd', b[:16]))")},
                                    QString::fromLatin1(rxy.toHex()));
    // At 96 pixels per inch the 40 pixels are 40 * 25.4 / 96 = 10.58 mm, so Y goes from 60 to
    // 70.58 while X stays 75. The sum leaves the zoom out, so it holds for a window at scale 1.
    // Without an answer from python3 the comparison is left out.
    if (mm)
        EXPECT_EQ(mm->trimmed(), QStringLiteral("75.00 %1").arg(60 + 40 * 25.4 / ScreenPixelsPerInch(), 0, 'f', 2));

    // The node deleted from its menu after the question.
    QTest::keyClick(w->SBox, Qt::Key_E, Qt::ControlModifier);
    // Deleting asks for confirmation, so the reply has to be set before the menu entry is chosen.
    answer = true;
    {
        // The driver must exist before the right click, as it has to catch the menu when it pops
        // up; the block ends its life before the results are checked.
        TMenuDriver menu(QStringLiteral("Удалить"));
        const QPoint p = At(w, node->Position());
        QTest::mouseMove(w->SBox, p);
        QTest::mouseClick(w->SBox, Qt::RightButton, {}, p);
        menu.Wait();
        ASSERT_TRUE(menu.Seen);
        EXPECT_TRUE(menu.Items.contains(QStringLiteral("Повернуть влево")));
        EXPECT_FALSE(menu.Items.contains(QStringLiteral("Зона отключения"))) << "a chamber has no cut-off zone";
    }
    Idle(50);
    EXPECT_EQ(m->ElemsArr(gobNode)->Find(5), nullptr);
    // The row must be gone from the server as well, otherwise the node would return at the next
    // opening.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = 5")).toInt(), 0);

    // Closed and opened again: the scheme shows what was stored.
    QWidget *frame = qobject_cast<QMdiSubWindow *>(w->parentWidget()) ? w->parentWidget() : w;
    // In the main window the scheme sits inside an MDI subwindow, and then it is that frame which
    // has to be closed; a free window is closed itself.
    frame->close();
    Idle(50);
    // The old window must really be gone. If it were still open, the menu would bring it forward
    // and the checks below would read its memory instead of the stored scheme.
    ASSERT_EQ(TElemSchemForm::FindOpen(tk->Id(), CurrObjectId), nullptr);
    TElemSchemForm *again = OpenFromMenu(tk);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->Manadger()->ElemsArr(kobLine)->Find(newPipe), nullptr);
    EXPECT_EQ(again->Manadger()->ElemsArr(gobNode)->Find(5), nullptr);
    auto *r2 = dynamic_cast<TGostElement *>(again->Manadger()->ElemsArr(kobRegul)->Find(6));
    ASSERT_NE(r2, nullptr);
    // Rounding to 0.01 mm is about 0.038 of a unit at 96 pixels per inch, which the tolerance of
    // 0.04 just covers.
    EXPECT_NEAR(r2->Position().Y, movedY, 0.04) << "stored to 0.01 mm";
}

TEST_F(InternalSchemeScenario, TheViewerOpensTheSchemeWithoutTheEditMode)
{
    TElemSchemForm *w = OpenAsViewer();
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w->FormMode(), fdView);
    // Hiding the buttons is only half of it: the shortcut is pressed next, because it could still
    // reach the edit mode without them.
    EXPECT_FALSE(w->Mods_TB->isVisible()) << "no mode buttons";
    EXPECT_FALSE(w->IsShowGrid());
    QTest::keyClick(w->SBox, Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(w->Mode(), gmdInfo) << "Ctrl+E does nothing";
    EXPECT_FALSE(w->ElementsPanel->isVisible());
    // No grid line is drawn: the empty corner stays white.
    const QImage img = Picture(w);
    int grey = 0;
    // One row of up to 60 pixels is enough to cross vertical grid lines spaced more closely than
    // that; min keeps x inside a narrow picture.
    for (int x = 0; x < std::min(img.width(), 60); ++x)
        grey += QColor(img.pixel(x, 2)) == QColor(0xDC, 0xDC, 0xDC);
    EXPECT_EQ(grey, 0);
}

TEST_F(InternalSchemeScenario, TheLayersAreEditedAndALockedLayerRefusesCreation)
{
    TElemSchemForm *w = OpenAsDemo();
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    const int schem = w->SchemId();
    // The starting count matters below: two layers, and three after one is added.
    ASSERT_EQ(w->LayersCB->count(), 2);
    // "Редактировать слои": a layer added and renamed, the deletion of a layer with elements refused.
    bool driven = false;
    ModalDriver drive([&](QWidget *d) {
        auto *e = qobject_cast<TGostLayersEditForm *>(d);
        // Other modal windows are left alone; the flag set below proves that the layers dialog did
        // appear, as a handler that never ran would report nothing.
        if (!e)
            return;
        driven = true;
        EXPECT_EQ(e->windowTitle(), QStringLiteral("Слои"));
        EXPECT_EQ(e->LayersVST->TopCount(), 2);
        QTest::mouseClick(e->NewLayerBtn, Qt::LeftButton);
        TTreeNode *n = e->LayersVST->FocusedNode();
        // EditNode opens an editor inside the tree for the name of the new layer, which has the
        // focus after the button is pressed.
        if (n && e->LayersVST->EditNode(n, 0)) {
            QLineEdit *ed = nullptr;
            // The tree may own several line edits; the visible one is the editor just opened.
            for (QLineEdit *l : e->LayersVST->findChildren<QLineEdit *>())
                if (l->isVisible())
                    ed = l;
            ASSERT_NE(ed, nullptr);
            ed->selectAll();
            TypeText(ed, QStringLiteral("Запорная арматура"));
            QTest::keyClick(ed, Qt::Key_Return);
        }
        // Layer 1 holds the pipes, so its deletion is confirmed by the user and then refused. The
        // list stays at three: the two old layers and the new one.
        e->LayersVST->SetFocusedNode(e->LayersVST->FindById(1));
        QTest::mouseClick(e->DelLayerSb, Qt::LeftButton);
        EXPECT_EQ(e->LayersVST->TopCount(), 3) << "the refused deletion leaves the list";
        e->accept();
    });
    w->LayerSB->trigger();
    Idle(50);
    EXPECT_TRUE(driven);
    // The new layer is looked for under this scheme's id, so one of the same name in another
    // scheme would not count.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSchemsLayers WHERE IdObject = 1 AND IdSchem = ? AND Caption = 'Запорная арматура'"), {schem}).toInt(), 1);
    // Both texts are expected: the question comes first, and the refusal follows although the user
    // agreed.
    EXPECT_TRUE(questions.contains(QStringLiteral("Удаление слоя \"Трубопроводы\"! Продолжить?"))) << questions.join(u'|').toStdString();
    EXPECT_TRUE(messages.contains(QStringLiteral("Невозможно удаление слоя, в котором присутствуют элементы!"))) << messages.join(u'|').toStdString();
    ASSERT_EQ(w->LayersCB->count(), 3);
    EXPECT_EQ(w->LayersCB->itemText(2), QStringLiteral("Запорная арматура"));
    EXPECT_EQ(w->LayersCB->currentIndex(), 0);

    // The lock button of the first layer in the open list: the layer locks, the choice stays.
    w->LayersCB->setCurrentIndex(1);
    // The second layer was made current just above, so if pressing a button in the first row chose
    // that row, the index would change from 1 to 0 and show it.
    w->LayersCB->showPopup();
    Idle(50);
    QAbstractItemView *list = w->LayersCB->view();
    const QRect first = list->visualRect(list->model()->index(0, 0));
    // Five pixels from the row's left edge is inside the first button; the later click at 17
    // pixels falls between two buttons.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(first.left() + 5, first.center().y()));
    Idle(20);
    // The state is read from the window's own layer manager, so this checks that the button
    // reached the layer and not just its picture in the list.
    TGostLayer *pipes = w->Manadger()->LayerManager()->GetRefById(1);
    ASSERT_NE(pipes, nullptr);
    EXPECT_TRUE(pipes->Lock());
    EXPECT_EQ(w->LayersCB->currentIndex(), 1) << "a button press does not choose the item";
    EXPECT_TRUE(w->LayersCB->IsPressed(0, 0));
    // a press in the gap between the buttons does nothing
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(first.left() + 17, first.center().y()));
    // Still locked: a click that did hit the button would have switched the lock off again.
    EXPECT_TRUE(pipes->Lock());
    EXPECT_EQ(w->LayersCB->currentIndex(), 1);
    w->LayersCB->hidePopup();
    // The locked layer made current refuses a new figure.
    w->LayersCB->setCurrentIndex(0);
    // Setting the index from code does not emit activated, so the signal of a user's choice is
    // sent by hand to make the layer current in the scheme.
    emit w->LayersCB->activated(0);
    QTest::keyClick(w->SBox, Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(w->Mode(), gmdEdit);
    QTest::mouseClick(w->FigureBtn, Qt::LeftButton);
    // Cleared because the refused deletion left its message here, and the comparison below is with
    // a list of exactly one text.
    messages.clear();
    const int figures = w->Manadger()->ElemsArr(gobGeomFig)->Length();
    QTest::mouseClick(w->SBox, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Слой заблокирован! Создание элемента невозможно.")});
    // The message alone is not enough: the number of figures must also be what it was before the
    // click.
    EXPECT_EQ(w->Manadger()->ElemsArr(gobGeomFig)->Length(), figures);
}

TEST_F(InternalSchemeScenario, TheMessagePanelShowsAnElementOnItsInternalScheme)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_NE(MsgForm.data(), nullptr);
    TSchemObject *tk = Chamber();
    ASSERT_NE(tk, nullptr);
    // The message carries a reference to the element: the chamber's id and type, then 6, the id of
    // the regulator expected in the middle of the window below.
    AddMsg(QStringLiteral("Проверка регулятора"), lmtError, false, new TMsgElemSchemObj(tk->Id(), tk->GetTypeInd(), 6, 504));
    Idle(50);
    TTreeGrid *tree = MsgForm->MsgTree;
    ASSERT_EQ(tree->TopCount(), 1);
    const QRect cell = tree->CellRect(tree->TopNode(0), 1);
    tree->SetFocusedNode(tree->TopNode(0));
    {
        TMenuDriver menu(QStringLiteral("Показать на внутренней схеме"));
        QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, cell.center());
        // A right click made by QTest does not bring the context menu event that the platform
        // would send, so it is sent separately to the same cell.
        QContextMenuEvent e(QContextMenuEvent::Mouse, cell.center(), tree->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(tree->viewport(), &e);
        menu.Wait();
        ASSERT_TRUE(menu.Seen);
    }
    Idle(100);
    // Nothing was opened from the chamber's menu here; the scheme window must come from the
    // message's menu entry alone.
    TElemSchemForm *w = TElemSchemForm::FindOpen(tk->Id(), CurrObjectId);
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    TGostSchemeObject *regul = w->Manadger()->ElemsArr(kobRegul)->Find(6);
    ASSERT_NE(regul, nullptr);
    // the regulator is in the middle of the drawing box
    const QPoint at = At(w, regul->Midle());
    // The horizontal and vertical errors are added together, so one pixel of rounding each way
    // still passes.
    EXPECT_LE((at - QPoint(w->SBox->width() / 2, w->SBox->height() / 2)).manhattanLength(), 2);
}

TEST_F(InternalSchemeScenario, ATextIsPlacedWithTheTextButtonAndStored)
{
    TElemSchemForm *w = OpenAsDemo();
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    const int schem = w->SchemId();
    // Runs the query anew on each call, so the same count can be taken before and after. It is
    // limited to this scheme and to the caption a new text starts with.
    auto texts = [&] {
        return Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSchemsContent WHERE IdObject = 1 AND IdSchem = ? AND Tip = 1000 AND Caption = 'новый'"), {schem}).toInt();
    };
    const int before = texts();
    QTest::keyClick(w->SBox, Qt::Key_E, Qt::ControlModifier);
    ASSERT_EQ(w->Mode(), gmdEdit);
    QTest::mouseClick(w->TextBtn, Qt::LeftButton);
    EXPECT_EQ(w->Oper(), ooNewText);
    QTest::mouseMove(w->SBox, QPoint(20, 20));
    QTest::mouseClick(w->SBox, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // The row is there straight after the click, with the edit mode still on.
    EXPECT_EQ(texts(), before + 1) << "the new text is stored";
    // The placed text becomes the current object, so its properties can be typed in without
    // selecting it first.
    auto *text = dynamic_cast<TGostSchemeText *>(w->Manadger()->CurrObj());
    ASSERT_NE(text, nullptr) << "the new text is being edited";
    EXPECT_GT(w->PropsFrame->PropertiesVST->TopCount(), 0) << "the inspector shows the new text";
}

TEST_F(InternalSchemeScenario, ElementsAndThePipeBetweenThemAreCopiedIntoTheBoilerHousesScheme)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Тепловая сеть (отопление)")));
    ASSERT_NE(Chamber(), nullptr);
    TElemSchemForm *w = OpenFromMenu(Chamber());
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // "Режим выделения элементов": a band around the inlet, the supply pipe with its valve and the node.
    w->Mode_SelectBtn->trigger();
    // In the select mode a drag on the sheet draws a band, where the edit mode would move an
    // element.
    ASSERT_EQ(w->Mode(), gmdSelect);
    // Scheme units per millimetre, about 3.78 at 96 pixels per inch; the band from (4, 8) to (68,
    // 52) mm then starts near (15, 30) units.
    const double mm = ScreenPixelsPerInch() / 25.4;
    const QPoint a = At(w, {4 * mm, 8 * mm}), b = At(w, {68 * mm, 52 * mm});
    QTest::mouseMove(w->SBox, a);
    QTest::mousePress(w->SBox, Qt::LeftButton, {}, a);
    for (int s = 1; s <= 4; ++s) {
        // Whole steps of a quarter of the way; s = 4 gives b itself, so the last move and the
        // release agree.
        const QPoint p = a + (b - a) * s / 4;
        QMouseEvent mv(QEvent::MouseMove, QPointF(p), QPointF(w->SBox->mapToGlobal(p)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->SBox, &mv);
    }
    QTest::mouseRelease(w->SBox, Qt::LeftButton, {}, b);
    TGostObjectsManadger *m = w->Manadger();
    // Elements are kept in one array per kind, so each id is searched in the array of its own
    // kind.
    for (int id : {1, 3, 4, 5})
        EXPECT_TRUE(m->ElemsArr(id == 1 ? kobLine : id == 3 ? kobZad : id == 4 ? kobPoint : gobNode)->Find(id)->IsSelected()) << id;
    // The regulator lies outside the band and shows that the selection is limited to it.
    EXPECT_FALSE(m->ElemsArr(kobRegul)->Find(6)->IsSelected());
    // The band may take in more than the four elements named above, so the later checks count with
    // this number and not with 4.
    const int selected = m->SelectionCount();
    {
        TMenuDriver menu(QStringLiteral("Копировать"));
        QTest::mouseClick(w->SBox, Qt::RightButton, {}, b);
        menu.Wait();
        ASSERT_TRUE(menu.Seen);
        // The whole list is compared, so an extra entry or another order fails as well.
        EXPECT_EQ(menu.Items, (QStringList{QStringLiteral("Копировать"), QStringLiteral("Вырезать"), QStringLiteral("Вставить"), QStringLiteral("Удалить")}));
    }
    // The boiler house's scheme from the boiler house's menu; pasted where its right click was.
    TSchemObject *boiler = ByCaption(obKotel, QStringLiteral("Котельная №1"));
    ASSERT_NE(boiler, nullptr);
    BackToSchematic();
    Bring(boiler);
    {
        TMenuDriver menu(QStringLiteral("Открыть схему"));
        Click(CentreOfElem(boiler), Qt::RightButton);
        menu.Wait();
        ASSERT_TRUE(menu.Seen);
    }
    // The window is waited for, then looked up again by its owner; a timeout leaves null and the
    // assertion prints the messages.
    Until([&] { return TElemSchemForm::FindOpen(boiler->Id(), CurrObjectId) != nullptr; });
    TElemSchemForm *target = TElemSchemForm::FindOpen(boiler->Id(), CurrObjectId);
    ASSERT_NE(target, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    Until([target] { return target->isVisible(); });
    ASSERT_NE(target, w);
    const int schem = target->SchemId();
    // The target may already have elements of its own, so the paste is judged by the growth of the
    // count.
    const int before = Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSchemsContent WHERE IdObject = 1 AND IdSchem = ?"), {schem}).toInt();
    target->Mode_SelectBtn->trigger();
    // The right click here opens the menu and also sets the place where the copies go.
    const QPoint at(60, 200);
    {
        TMenuDriver menu(QStringLiteral("Вставить"));
        QTest::mouseMove(target->SBox, at);
        QTest::mouseClick(target->SBox, Qt::RightButton, {}, at);
        menu.Wait();
        ASSERT_TRUE(menu.Seen);
    }
    Idle(50);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // Each selected element adds one row, pipes included, since their common data is in this table
    // too.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSchemsContent WHERE IdObject = 1 AND IdSchem = ?"), {schem}).toInt(),
              before + selected);
    EXPECT_EQ(target->Manadger()->SelectionCount(), selected) << "the copies are selected";
    // The copied pipe's ends name the copies of the inlet and the node, the valve sits on it.
    auto idOf = [&](const char *caption, int tip) {
        return Server().Scalar(QStringLiteral("SELECT Id FROM ElemsSchemsContent WHERE IdObject = 1 AND IdSchem = ? AND Caption = ? AND Tip = ?"),
                               {schem, QString::fromUtf8(caption), tip}).toInt();
    };
    const int pipe = idOf("Подающий Т1", 505), inlet = idOf("Ввод", 502), node = idOf("Узел", 1001), valve = idOf("Задвижка З-1", 503);
    ASSERT_TRUE(pipe > 0 && inlet > 0 && node > 0 && valve > 0);
    // The ends must name the new inlet and node. Ids 4 and 5 carried over unchanged would tie the
    // copy to the chamber's elements.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Nusel || ' ' || Kusel FROM ElemsSchemsLines WHERE IdObject = 1 AND Id = ?"), {pipe}).toString(),
              QStringLiteral("%1 %2").arg(inlet).arg(node));
    // The valve is tied to its pipe by an id as well, and this one too must point to the copy.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT IdPipe FROM ElemsSchemsOnLine WHERE IdObject = 1 AND Id = ?"), {valve}).toInt(), pipe);
    // The copies lie from the paste point: their leftmost and topmost middles there.
    const TRealPoint p = target->View().ScreenToLocal(double(at.x()), double(at.y()));
    TGostSelectionGroup *copies = target->Manadger()->SelectionGroup();
    // Starting from INT_MAX makes the first element set both values; an empty selection would
    // leave them there and fail the comparison.
    int left = INT_MAX, top = INT_MAX;
    for (int i = 0; i < copies->Length(); ++i) {
        left = std::min(left, copies->GetElement(i)->MidleX());
        top = std::min(top, copies->GetElement(i)->MidleY());
    }
    // The middles are whole numbers while the paste point is not, hence the tolerance of one unit.
    EXPECT_NEAR(left, p.X, 1);
    EXPECT_NEAR(top, p.Y, 1);
    // The chamber keeps its elements.
    EXPECT_NE(m->ElemsArr(kobLine)->Find(1), nullptr);
    // Four originals still stored: this was a copy and not a cut.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM ElemsSchemsContent WHERE IdObject = 1 AND Id IN (1, 3, 4, 5)")).toInt(), 4);
}

TEST_F(InternalSchemeScenario, TheDifferentialRegulatorIsLinkedToTheInletInTheLinkMode)
{
    TElemSchemForm *w = OpenAsDemo();
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    TGostObjectsManadger *m = w->Manadger();
    TGostSchemeObject *rpd = m->ElemsArr(kobRegulDH)->Find(9323);
    auto *inlet = dynamic_cast<TGostElement *>(m->ElemsArr(kobPoint)->Find(4));
    // Both are needed for the points below; the cast gives access to the inlet's pivots, which the
    // base type used for the regulator is not asked for.
    ASSERT_TRUE(rpd && inlet);
    // "Режим установки связей между элементами": a drag from РПД-1 to the inlet's pivot.
    w->Mode_LinkBtn->trigger();
    ASSERT_EQ(w->Mode(), gmdSetLink);
    const QPoint from = At(w, rpd->Midle()), to = At(w, inlet->GetPivot(0));
    QTest::mouseMove(w->SBox, from);
    QTest::mousePress(w->SBox, Qt::LeftButton, {}, from);
    // The button stays down after the last step, so the checks that follow see the link half made.
    for (int s = 1; s <= 4; ++s) {
        const QPoint p = from + (to - from) * s / 4;
        QMouseEvent mv(QEvent::MouseMove, QPointF(p), QPointF(w->SBox->mapToGlobal(p)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->SBox, &mv);
    }
    // The linker exists only while the drag lasts; after the release it must be null again.
    ASSERT_NE(m->ElemsLinker(), nullptr);
    // the dotted band runs to the pointer
    const QImage img = Picture(w);
    const QPoint half = (from + to) / 2;
    bool grey = false;
    // The band is dotted, so its exact midpoint may fall into a gap; a square of 7 x 7 pixels
    // around it is searched for the band's grey.
    for (int dx = -3; dx <= 3; ++dx)
        for (int dy = -3; dy <= 3; ++dy)
            grey = grey || QColor(img.pixel(half + QPoint(dx, dy))) == QColor(0x80, 0x80, 0x80);
    EXPECT_TRUE(grey) << "the band is drawn";
    QTest::mouseRelease(w->SBox, Qt::LeftButton, {}, to);
    EXPECT_EQ(m->ElemsLinker(), nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // A link is stored as the other element's id and the code of the pivot hit, joined here with a
    // colon: "4:" and the code of the inlet's pivot 0.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT LinkId || ':' || LinkCod FROM ElemsSchemsState WHERE IdObject = 1 AND Id = 9323")).toString(),
              QStringLiteral("4:") + inlet->PivotCod(0));
}

namespace {

// The open cards of a class among the top-level windows.
template <class Card>
QList<Card *> OpenCardsOf()
{
    // topLevelWidgets lists hidden windows too, so a card hidden with its tab is still counted;
    // callers that need it on the screen test isVisible themselves.
    QList<Card *> r;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *c = dynamic_cast<Card *>(w))
            r << c;
    return r;
}

QList<TTKS_ZadForm *> OpenValveCards()
{
    return OpenCardsOf<TTKS_ZadForm>();
}

// Pixels of exactly one colour around a point of the picture.
int ColourPixelsNear(const QImage &img, QPoint p, int r, QColor colour)
{
    // The colour must match exactly, so blended pixels at smoothed edges are not counted; a result
    // of 0 means no pure pixel, not an empty place.
    int n = 0;
    for (int dx = -r; dx <= r; ++dx)
        for (int dy = -r; dy <= r; ++dy)
            if (const QPoint q = p + QPoint(dx, dy); img.rect().contains(q) && QColor(img.pixel(q)) == colour)
                ++n;
    return n;
}

// Pixels of the valve symbol's open layer (Windows red) around a point of the picture.
int OpenLayerPixelsNear(const QImage &img, QPoint p, int r)
{
    return ColourPixelsNear(img, p, r, QColor(255, 0, 0));
}

} // namespace

TEST_F(InternalSchemeScenario, TheValveCardOpensByAClickAndStoresTheOpening)
{
    TElemSchemForm *w = OpenAsDemo();
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(w->Mode(), gmdInfo);
    EXPECT_EQ(w->Mode_InfoBtn->toolTip(), QStringLiteral("Режим просмотра паспортов элементов"));
    TGostSchemeObject *valve = w->Manadger()->ElemsArr(kobZad)->Find(9321);
    ASSERT_NE(valve, nullptr);
    // Used for all clicks and pictures of this scenario, which never zooms or scrolls the scheme.
    const QPoint at = At(w, valve->Midle());
    EXPECT_GT(OpenLayerPixelsNear(Picture(w), at, 15), 0) << "the open valve shows its open layer";

    // A click in the info mode opens the card.
    QTest::mouseClick(w->SBox, Qt::LeftButton, {}, at);
    // The size is tested first, so element 0 is not touched while the list is empty.
    ASSERT_TRUE(Until([] { return OpenValveCards().size() == 1 && OpenValveCards()[0]->isVisible(); }));
    // QPointer turns null when the card is destroyed, which is how the scenario learns that it has
    // closed.
    QPointer<TTKS_ZadForm> card = OpenValveCards()[0];
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Запорная арматура"));
    EXPECT_EQ(card->NameEdit->text(), QStringLiteral("Задвижка З-3"));
    EXPECT_TRUE(card->MainPanel->isEnabled());
    // A second click brings the same card forward.
    QTest::mouseClick(w->SBox, Qt::LeftButton, {}, at);
    Idle(20);
    // Hidden cards are in this list as well, so a second one would be noticed even if it did not
    // show.
    EXPECT_EQ(OpenValveCards().size(), 1);

    // 40 typed into the opening, Ctrl+Enter.
    card->StepPEdit->setFocus();
    // With everything selected, the typed 40 replaces the old number instead of being added to it.
    card->StepPEdit->selectAll();
    QTest::keyClicks(card->StepPEdit, QStringLiteral("40"));
    // The slider has to follow the typing at once, before anything is saved.
    EXPECT_EQ(card->StepPTB->value(), 40);
    QTest::keyClick(card->StepPEdit, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(Until([&] { return card.isNull(); })) << "the card closes";
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // The card works in per cent and the server keeps a fraction: 40 is stored as 0.4.
    EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT Step FROM ElemsSchemsState WHERE IdObject = 1 AND Id = 9321")).toDouble(), 0.4);
    // Drawn half open: the open layer is gone, the symbol is still there.
    const QImage after = Picture(w);
    // No red alone could also mean that nothing was drawn, so the next check asks for some ink at
    // the same place.
    EXPECT_EQ(OpenLayerPixelsNear(after, at, 15), 0);
    EXPECT_TRUE(NonWhiteNear(after, at, 12));

    // What is typed and not saved survives leaving the scheme's tab and coming back.
    QTest::mouseClick(w->SBox, Qt::LeftButton, {}, at);
    ASSERT_TRUE(Until([] { return OpenValveCards().size() == 1 && OpenValveCards()[0]->isVisible(); }));
    // The first card is gone, so the pointer is set to the one opened by the second click.
    card = OpenValveCards()[0];
    card->NameEdit->setText(QStringLiteral("набрано"));
    // Remembered so that the scheme's tab can be found again by its text after the schematic has
    // been in front.
    const QString title = w->windowTitle();
    BackToSchematic();
    EXPECT_TRUE(Until([&] { return !card->isVisible(); })) << "hidden with its window's tab";
    for (int i = 0; i < form->FormsTabSet->count(); ++i)
        if (form->FormsTabSet->tabText(i) == title)
            form->FormsTabSet->setCurrentIndex(i);
    EXPECT_TRUE(Until([&] { return card->isVisible(); })) << "shown again";
    // The typed text lives only in the card, so finding it proves that the card was hidden and not
    // closed and built again.
    EXPECT_EQ(card->NameEdit->text(), QStringLiteral("набрано"));
    // Closing the scheme window closes its card unsaved.
    QMdiSubWindow *sub = nullptr;
    // Climbs from the scheme window through its parents to the MDI subwindow around it; null when
    // there is none, and then the window itself is closed.
    for (QWidget *p = w; p && !sub; p = p->parentWidget())
        sub = qobject_cast<QMdiSubWindow *>(p);
    sub ? sub->close() : w->close();
    EXPECT_TRUE(Until([&] { return card.isNull(); }));
    // The caption is the old one, so closing the window did not write the typed text.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Caption FROM ElemsSchemsContent WHERE IdObject = 1 AND Id = 9321")).toString(),
              QStringLiteral("Задвижка З-3"));
}

TEST_F(InternalSchemeScenario, TheViewersValveCardOpensReadOnly)
{
    TElemSchemForm *w = OpenAsViewer();
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    TGostSchemeObject *valve = w->Manadger()->ElemsArr(kobZad)->Find(3);
    ASSERT_NE(valve, nullptr);
    QTest::mouseClick(w->SBox, Qt::LeftButton, {}, At(w, valve->Midle()));
    ASSERT_TRUE(Until([] { return OpenValveCards().size() == 1 && OpenValveCards()[0]->isVisible(); }));
    QPointer<TTKS_ZadForm> card = OpenValveCards()[0];
    // The viewer gets the card with both panels disabled, so the values can be read but not typed
    // over.
    EXPECT_FALSE(card->MainPanel->isEnabled());
    EXPECT_FALSE(card->DopParamsPanel->isEnabled());
    // The slider still shows the stored opening of this valve, so a disabled card is a filled one.
    EXPECT_EQ(card->StepPTB->value(), 50);
    // "Готово" of an untouched card closes it without a refused write.
    QTest::keyClick(card->OkBtn, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(Until([&] { return card.isNull(); }));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

namespace {

// The one visible card of a class; none when none or several are open.
template <class Card>
Card *OnlyOpenCard()
{
    const QList<Card *> r = OpenCardsOf<Card>();
    // A second card of the class gives null even when it is hidden, so waiting on this also checks
    // that just one exists.
    return r.size() == 1 && r[0]->isVisible() ? r[0] : nullptr;
}

} // namespace

TEST_F(InternalSchemeScenario, ThePipesResultAndCardOpenFromThePipe)
{
    TElemSchemForm *w = OpenAsDemo();
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(w->Mode(), gmdInfo);
    const double mm = ScreenPixelsPerInch() / 25.4;
    // On the supply pipe between the inlet and its valve.
    const QPoint at = At(w, {28 * mm, 20 * mm});
    EXPECT_GT(ColourPixelsNear(Picture(w), at, 4, QColor(255, 0, 0)), 0) << "the supply pipe is red";

    // The pipe's menu → "Результат расчета".
    {
        TMenuDriver menu(QStringLiteral("Результат расчета"));
        QTest::mouseClick(w->SBox, Qt::RightButton, {}, at);
        menu.Wait();
        ASSERT_TRUE(menu.Seen);
    }
    ASSERT_TRUE(Until([] { return OnlyOpenCard<TTKS_PipeResForm>() != nullptr; }));
    QPointer<TTKS_PipeResForm> res = OnlyOpenCard<TTKS_PipeResForm>();
    // The title is made up of the captions of the elements at the pipe's two ends.
    EXPECT_EQ(res->windowTitle(), QStringLiteral("Трубопровод: Ввод - Узел"));
    const int user = Server().Scalar(QStringLiteral("SELECT Id FROM Users WHERE Login = 'demo'")).toInt();
    const int schem = w->Manadger()->IdSchem();
    // The expected figures come from a script that reads the same database, so they do not depend
    // on the program's own reading of the results.
    const auto py = RunExternalToolFull(QStringLiteral("python3"),
                                        {QStringLiteral(VELMOR_FIXTURES "/internal_schemes/pipe_result_check.py"), Server().DatabasePath(),
                                         QStringLiteral("1"), QString::number(schem), QStringLiteral("1"), QString::number(user)});
    // If the script could not be started, the comparisons are left out; once it has run, a
    // non-zero exit code is a failure.
    if (py) {
        ASSERT_EQ(py->ExitCode, 0) << py->Err.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(py->Out.toUtf8()).object();
        // The labels hold text in the user's locale, so the expected number is formatted the same
        // way: 1.5 becomes "1,50" where the decimal sign is a comma.
        const QLocale l;
        EXPECT_EQ(res->NaporNVal->text(), l.toString(o.value(QStringLiteral("NaporN")).toDouble(), 'f', 2));
        EXPECT_EQ(res->NaporKVal->text(), l.toString(o.value(QStringLiteral("NaporK")).toDouble(), 'f', 2));
        EXPECT_EQ(res->PoteriVal->text(), l.toString(o.value(QStringLiteral("Poteri")).toDouble(), 'f', 2));
        EXPECT_EQ(res->RashodVal->text(), l.toString(o.value(QStringLiteral("Rashod")).toDouble(), 'f', 2));
        EXPECT_EQ(res->TempNVal->text(), l.toString(o.value(QStringLiteral("TempN")).toDouble(), 'f', 2));
    }
    // "Па/м; кг/с": the flow in kg/s at once.
    QTest::mouseClick(res->UnitsPaRB, Qt::LeftButton);
    EXPECT_EQ(res->RashodUnitLab->text(), QStringLiteral("кг/с"));
    // One tonne per hour is 1 / 3.6 kg/s, so a flow of 10 t/h must read 2.78.
    EXPECT_EQ(res->RashodVal->text(), QLocale().toString(10 / 3.6, 'f', 2));
    QTest::keyClick(res->UnitsPaRB, Qt::Key_Escape);
    // The result window must be gone before the click on the pipe below, so that the next window
    // to appear is the card.
    EXPECT_TRUE(Until([&] { return res.isNull(); }));

    // A click in the info mode opens the pipe card: 20 m typed, "обратный", Ctrl+Enter.
    QTest::mouseClick(w->SBox, Qt::LeftButton, {}, at);
    ASSERT_TRUE(Until([] { return OnlyOpenCard<TTKS_PipeForm>() != nullptr; }));
    QPointer<TTKS_PipeForm> card = OnlyOpenCard<TTKS_PipeForm>();
    EXPECT_EQ(card->NuselEdit->text(), QStringLiteral("Ввод"));
    EXPECT_EQ(card->TipMaterCB->currentText(), QStringLiteral("Сталь"));
    card->DBEdit4->setFocus();
    // Selecting the old length first makes the typed 20 replace it.
    card->DBEdit4->selectAll();
    QTest::keyClicks(card->DBEdit4, QStringLiteral("20"));
    QTest::mouseClick(card->ObrRB, Qt::LeftButton);
    EXPECT_TRUE(card->ObrRB->isChecked());
    QTest::keyClick(card->DBEdit4, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(Until([&] { return card.isNull(); })) << "the card closes";
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT Dlina FROM ElemsSchemsState WHERE IdObject = 1 AND Id = 1")).toDouble(), 20);
    // The choice of "обратный" is stored as 0 in the field that marks a supply pipe.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Pod FROM ElemsSchemsState WHERE IdObject = 1 AND Id = 1")).toInt(), 0);
    // A field the user did not edit must keep its value, though the whole card was saved.
    EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT Sher FROM ElemsSchemsState WHERE IdObject = 1 AND Id = 1")).toDouble(), 0.5)
        << "untouched";
    // Drawn as a return pipe: blue, no longer red.
    const QImage after = Picture(w);
    // The same point as before the edit: blue must be present and red absent, so the pipe was
    // redrawn and not painted over in part.
    EXPECT_GT(ColourPixelsNear(after, at, 4, QColor(0, 0, 255)), 0);
    EXPECT_EQ(ColourPixelsNear(after, at, 4, QColor(255, 0, 0)), 0);
}
