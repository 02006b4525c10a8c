// Group operations on the selection ("Схема" -> "Групповое редактирование", Ctrl+R) and copy and
// paste through the right-click menu of an empty place of the schematic, against the demo
// network: what the user sees and what the server stored.
#include "MethodRegistry.h"
#include "ScenarioKit.h"
#include "ServerEngine.h"
#include "TypeText.h"
#include "layers/VLLayers.h"
#include "layers/VLLayersFrame.h"
#include "methods/Edges.h"
#include "model/FixedObject.h"
#include "model/GroupSave.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/TextObject.h"
#include "model/blob/GeomSQL.h"
#include "model/elements/NetEdge.h"
#include "model/forms/KontursForm.h"
#include "model/forms/ObjectsForm.h"
#include "platform/ColorPick.h"
#include "platform/TreeGrid.h"
#include "schematic/CopyPaste.h"
#include "schematic/ObjActions.h"
#include "schematic/Msg.h"
#include "schemcore/VLSchemState.h"
#include "shell/settings/TextHelpers.h"
#include "shell/settings/VLSettings.h"
#include "styles/VLSymbols.h"
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QMutex>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace {

using Scenario = TScenario;

// Selects what lies within a few pixels of an element with the selection band, then leaves the
// selection mode.
void SelectAround(TScenario &s, const TSchemObject *o)
{
    const QPoint at = s.ScreenOf(o);
    ASSERT_TRUE(s.SelectByBand(at - QPoint(4, 4), at + QPoint(4, 4)));
}

TObjActionsForm *OpenGroupWindow(TScenario &s)
{
    if (!s.ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Групповое редактирование")))
        return nullptr;
    TScenario::Idle(50);
    return qobject_cast<TObjActionsForm *>(s.WindowCaptioned(QStringLiteral("Элементы схемы")));
}

// Selects around an element and opens the window over the selection; none when either fails.
TObjActionsForm *OpenAround(TScenario &s, TSchemObject *o)
{
    if (!o)
        return nullptr;
    SelectAround(s, o);
    return o->IsSelected() ? OpenGroupWindow(s) : nullptr;
}

// A mouse move with the left button and Ctrl held.
void CtrlMove(QWidget *box, QPoint at)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(box->mapToGlobal(at)), Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(box, &e);
    TScenario::Idle(5);
}

TRealPoint StoredPoint(TScenario &s, int id)
{
    TRealPoint p{NAN, NAN};
    ReadPointFromBytes(s.Server().Scalar(QStringLiteral("SELECT Shape FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toByteArray(), p);
    return p;
}

// The contour dialog of the contour page picks contour Id.
void ChooseKontur(TObjActionsForm *f, int id)
{
    ModalDriver drive([id](QWidget *w) {
        auto *k = qobject_cast<TKontursForm *>(w);
        ASSERT_NE(k, nullptr);
        TTreeNode *n = k->KontursVST->FindById(id);
        ASSERT_NE(n, nullptr);
        k->KontursVST->SetFocusedNode(n);
        k->acSelectExecute();
    });
    QTest::mouseClick(f->ChooseKonturBtn, Qt::LeftButton);
}

double RingArea(const TRealPointsArr &p)
{
    double a = 0;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
        a += (p[j].X + p[i].X) * (p[j].Y - p[i].Y);
    return std::abs(a) / 2;
}

} // namespace

TEST_F(Scenario, GroupWindowMovesTheSelectionAndStoresItInOneSave)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *tk = FirstOf(obTKam);
    TObjActionsForm *f = OpenAround(*this, tk);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(SchemState.Has(mdGroupEdit));
    for (int page = 0; page < f->GroupElemsPG->count(); ++page)
        EXPECT_TRUE(f->GroupElemsPG->isTabEnabled(page)) << page;
    EXPECT_FALSE(f->SaveCancelPanel->isEnabled());

    // The first "Просмотр" only resets the offsets.
    const TRealPoint start = tk->Position();
    QTest::mouseClick(f->MoveViewBtn, Qt::LeftButton);
    EXPECT_EQ(f->XMoveEdit->text(), QStringLiteral("0"));
    EXPECT_EQ(tk->Position().X, start.X);
    EXPECT_FALSE(f->SaveCancelPanel->isEnabled());
    // Then by the numbers.
    Retype(f->XMoveEdit, QStringLiteral("10"));
    Retype(f->YMoveEdit, QStringLiteral("-5"));
    QTest::mouseClick(f->MoveViewBtn, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(tk->Position().X, start.X + 10);
    EXPECT_DOUBLE_EQ(tk->Position().Y, start.Y - 5);
    EXPECT_TRUE(f->SaveCancelPanel->isEnabled());
    EXPECT_TRUE(ObjectsManadger->SynhroPaused());

    // A Ctrl-drag on the schematic moves it on and adds to the offsets.
    const TRealPoint before = tk->Position();
    const QPoint at = ScreenOf(tk);
    QTest::mousePress(Box(), Qt::LeftButton, Qt::ControlModifier, at);
    for (int i = 1; i <= 4; ++i)
        CtrlMove(Box(), at + QPoint(5 * i, 0));
    QTest::mouseRelease(Box(), Qt::LeftButton, Qt::ControlModifier, at + QPoint(20, 0));
    Idle(20);
    const double moved = tk->Position().X - before.X;
    EXPECT_NEAR(moved, 20 / Schem()->View().dScale, 1e-6);
    EXPECT_NEAR(StrToFloatAnySep(f->XMoveEdit->text(), NAN), 10 + moved, 1e-6);

    // Closing is refused while changes wait.
    f->close();
    EXPECT_TRUE(messages.contains(QStringLiteral("Сперва закончите операции над элементами!")));
    EXPECT_TRUE(f->isVisible());

    // "Сохранить", "Да": one document; the server holds the new place.
    messages.clear();
    answer = true;
    QTest::mouseClick(f->SaveBtn, Qt::LeftButton);
    EXPECT_TRUE(questions.contains(QStringLiteral("Сохранить изменения в базе?")));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Сохранение прошло успешно!")});
    const TRealPoint stored = StoredPoint(*this, tk->Id());
    const TRealPoint expected = tk->GetIshProjPoint();
    EXPECT_NEAR(stored.X, expected.X, 1e-6);
    EXPECT_NEAR(stored.Y, expected.Y, 1e-6);
    EXPECT_FALSE(f->SaveCancelPanel->isEnabled());
    EXPECT_FALSE(ObjectsManadger->SynhroPaused());

    // A change answered "Нет" on saving stays on screen but ends the pending state.
    QTest::mouseClick(f->MoveViewBtn, Qt::LeftButton);
    ASSERT_TRUE(f->SaveCancelPanel->isEnabled());
    answer = false;
    QTest::mouseClick(f->SaveBtn, Qt::LeftButton);
    EXPECT_FALSE(f->SaveCancelPanel->isEnabled());
    // "Отменить" brings the stored place back.
    answer = true;
    QTest::mouseClick(f->MoveViewBtn, Qt::LeftButton);
    QTest::mouseClick(f->CancelBtn, Qt::LeftButton);
    EXPECT_TRUE(questions.contains(QStringLiteral("Отменить изменения?")));
    EXPECT_NEAR(tk->GetIshProjPoint().X, stored.X, 1e-6);

    f->close();
    Idle(20);
    EXPECT_FALSE(SchemState.Has(mdGroupEdit));
}

TEST_F(Scenario, GroupWindowMovesTheSelectionIntoAContourAndBuildsBufferZones)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *tk = FirstOf(obTKam);
    ASSERT_NE(tk, nullptr);
    SelectAround(*this, tk);
    TObjActionsForm *f = OpenGroupWindow(*this);
    ASSERT_NE(f, nullptr);
    f->KonturUnselectCB->setChecked(false);
    f->GroupElemsPG->setCurrentIndex(TObjActionsForm::pgKontur);

    // Without a chosen contour the move is refused.
    QTest::mouseClick(f->ToKonturBtn, Qt::LeftButton);
    EXPECT_TRUE(messages.contains(QStringLiteral("Необходимо выбрать контур!")));

    // The contour dialog picks "Микрорайон Южный".
    ChooseKontur(f, 3);
    EXPECT_EQ(f->fIdKontur, 3);
    EXPECT_EQ(f->KonturEdit->text(), QStringLiteral("Микрорайон Южный"));
    QTest::mouseClick(f->ToKonturBtn, Qt::LeftButton);
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {tk->Id()}).toInt(), 3);
    EXPECT_EQ(tk->IdKontur(), 3);

    // Buffer zones: nothing for 0, -1 and "abc"; a zone of radius 5 in the first layer.
    f->GroupElemsPG->setCurrentIndex(TObjActionsForm::pgBuffer);
    ASSERT_GT(f->LayerCB->count(), 0);
    const int layer = f->LayerCB->currentData().toInt();
    const int before = Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip = 6")).toInt();
    for (const char *radius : {"0", "-1", "abc"}) {
        f->RadiusEdit->setText(QString::fromLatin1(radius));
        QTest::mouseClick(f->BufferBtn, Qt::LeftButton);
        EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip = 6")).toInt(), before) << radius;
    }
    f->RadiusEdit->setText(QStringLiteral("5"));
    QTest::mouseClick(f->BufferBtn, Qt::LeftButton);
    const int zone = Server().Scalar(QStringLiteral("SELECT MAX(Id) FROM Schem WHERE IdObject = 1 AND Tip = 6 AND IdLayer = ?"), {layer}).toInt();
    ASSERT_GT(zone, 0);
    TGeometryPolygon g;
    ASSERT_TRUE(g.ReadFromBytes(Server().Scalar(QStringLiteral("SELECT Shape FROM Schem WHERE IdObject = 1 AND Id = ?"), {zone}).toByteArray()));
    const double area = RingArea(g.pix);
    EXPECT_GT(area, 0.99 * std::numbers::pi * 25);
    EXPECT_LT(area, std::numbers::pi * 25);
    // The new polygon is loaded among the lines and polygons.
    ASSERT_NE(ObjectsManadger->Objects(obLine), nullptr);
    EXPECT_NE(ObjectsManadger->Objects(obLine)->Find(zone), nullptr);
    f->close();
}

namespace {

// The text of the message panel's last line.
QString LastMessageLine()
{
    TTreeGrid *tree = MsgForm ? MsgForm->MsgTree : nullptr;
    return tree && tree->TopCount() > 0 ? tree->Text(tree->TopNode(tree->TopCount() - 1), 1) : QString();
}

} // namespace

TEST_F(Scenario, CopyAndPasteAChamberThroughTheSchematicMenu)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *tk = FirstOf(obTKam);
    ASSERT_NE(tk, nullptr);
    const int tkId = tk->Id();
    const TRealPoint tkAt = tk->Position();
    SelectAround(*this, tk);
    ASSERT_TRUE(tk->IsSelected());
    int selected = 0;
    ObjectsManadger->ForEachArray([&selected](TSchemObjectsArr &a) {
        for (int i = 0; i < a.Count(); ++i)
            selected += a.Elements(i) && a.Elements(i)->IsSelected() && a.Elements(i)->IsVisible(nullptr);
    });
    const QPoint empty = EmptyPlace();
    ASSERT_GE(empty.x(), 0);

    // "Копировать" on an empty place: the warning, the summary line, no selection left.
    {
        TMenuDriver menu(QStringLiteral("Копировать"));
        Click(empty, Qt::RightButton);
        menu.Wait();
        EXPECT_EQ(menu.Items, (QStringList{"Копировать", "Копировать (без систем т.сн.)", "Вставить", "Вставить без изменения координат"}));
    }
    Idle(50);
    EXPECT_TRUE(messages.contains(QStringLiteral("Будет произведено копирование только отображаемых в данный момент элементов!")));
    EXPECT_EQ(LastMessageLine(), QStringLiteral("Копирование элементов: успешно скопировано %1 из %1").arg(selected));
    EXPECT_FALSE(ObjectsManadger->IsSelObjects());
    EXPECT_TRUE(CopyState.CopyWithSystems);

    // "Вставить" at another empty place: the group's corner lands on the click.
    const int before = Server().Scalar(QStringLiteral("SELECT MAX(Id) FROM Schem WHERE IdObject = 1")).toInt();
    const TRealPoint world = Schem()->View().ScreenToLocal(empty.x(), empty.y());
    {
        TMenuDriver menu(QStringLiteral("Вставить"));
        Click(empty, Qt::RightButton);
        menu.Wait();
    }
    Idle(50);
    EXPECT_EQ(LastMessageLine(), QStringLiteral("Вставка элементов: успешно вставлено %1 из %1").arg(selected));
    const int copy = Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Id > ? AND Tip = 3"), {before}).toInt();
    ASSERT_GT(copy, before);
    TSchemObject *pasted = ObjectsManadger->Objects(obTKam)->Find(copy);
    ASSERT_NE(pasted, nullptr);
    EXPECT_TRUE(pasted->IsSelected());
    EXPECT_EQ(pasted->IdKontur(), ObjectsManadger->ActiveKontur.Id);
    // the chamber was the group's corner unless something left or below it was copied too
    if (selected == 1) {
        const TRealPoint stored = StoredPoint(*this, copy);
        EXPECT_NEAR(stored.X - tkAt.X, std::nearbyint(std::round(world.X) - float(tkAt.X)), 1e-3);
        EXPECT_NEAR(stored.Y - tkAt.Y, std::nearbyint(std::round(world.Y) - float(tkAt.Y)), 1e-3);
    }
    // the original stays
    EXPECT_NE(ObjectsManadger->Objects(obTKam)->Find(tkId), nullptr);
    EXPECT_FALSE(ObjectsManadger->IsLoadSchem);
}

TEST_F(Scenario, GroupWindowPagesFollowTheRoleRights)
{
    // The read-only role given full access to the window and to moving, none to deleting; read
    // access to the other pages.
    Server().Exec(QStringLiteral("UPDATE AccRules SET AccessType = 2 WHERE IdRole = 2 AND ObjName IN ('Dat_Elems_GroupRed', "
                                 "'Dat_Elems_GroupMove')"));
    Server().Exec(QStringLiteral("DELETE FROM AccRules WHERE IdRole = 2 AND ObjName = 'Dat_Elems_GroupDelete'"));
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    TObjActionsForm *f = OpenGroupWindow(*this);
    ASSERT_NE(f, nullptr);
    for (int page = 0; page < f->GroupElemsPG->count(); ++page)
        EXPECT_EQ(f->GroupElemsPG->isTabEnabled(page), page == TObjActionsForm::pgMove) << page;
    EXPECT_EQ(f->GroupElemsPG->currentIndex(), int(TObjActionsForm::pgMove));
    f->close();
}

TEST_F(Scenario, GroupWindowIsOutOfReachOfTheReadOnlyRole)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    QToolButton *b = RibbonButton(QStringLiteral("Схема"), QStringLiteral("Групповое редактирование"));
    EXPECT_TRUE(!b || !b->isEnabled());
    ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Групповое редактирование"));
    Idle(50);
    EXPECT_EQ(WindowCaptioned(QStringLiteral("Элементы схемы")), nullptr);
}

namespace {

// Selects everything the drawing box shows with one band, then leaves the selection mode.
void SelectAllInView(TScenario &s)
{
    ASSERT_TRUE(s.SelectByBand(QPoint(3, 3), QPoint(s.Box()->width() - 4, s.Box()->height() - 4)));
}

// The selected elements of every type.
QVector<TSchemObject *> SelectedElements()
{
    QVector<TSchemObject *> out;
    ObjectsManadger->ForEachArray([&out](TSchemObjectsArr &a) {
        for (int i = 0; i < a.Count(); ++i)
            if (a.Elements(i) && a.Elements(i)->IsSelected())
                out << a.Elements(i);
    });
    return out;
}

QVariant StoredField(TScenario &s, const char *field, int id)
{
    return s.Server().Scalar(QStringLiteral("SELECT %1 FROM Schem WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(field)), {id});
}

// A selection band a few pixels round the elements' whole frames.
void SelectFrames(TScenario &s, std::initializer_list<const TSchemObject *> objs)
{
    QRect band;
    for (const TSchemObject *o : objs) {
        const auto r = o->CalcFrameRect();
        band |= QRect(s.ScreenOf(r.Left, r.Top), s.ScreenOf(r.Right, r.Bottom)).normalized();
    }
    band.adjust(-6, -6, 6, 6);
    ASSERT_TRUE(s.ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Выделение")));
    s.Press(band.topLeft());
    s.MoveTo(band.center(), Qt::LeftButton);
    s.MoveTo(band.bottomRight(), Qt::LeftButton);
    s.Release(band.bottomRight());
    TScenario::Idle(50);
    ASSERT_TRUE(s.ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Выделение")));
}

// The role of the demo user may only view contour 3.
void LockKontur3(TScenario &s)
{
    s.Server().Exec(QStringLiteral("UPDATE AccRules SET CheckKontur = 1 WHERE IdRole = 1 AND ObjName = 'fn_Edit'"));
    s.Server().Exec(QStringLiteral("INSERT INTO KonturRoles (IdKontur, IdRole, ViewOnly) VALUES (3, 1, 1)"));
}

} // namespace

TEST_F(Scenario, GroupWindowKeepsTheContourAsStoredWhenTheServerRefusesTheMove)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *tk = FirstOf(obTKam);
    ASSERT_NE(tk, nullptr);
    const int id = tk->Id(), own = tk->IdKontur(), target = own == 2 ? 3 : 2;
    TObjActionsForm *f = OpenAround(*this, tk);
    ASSERT_NE(f, nullptr);
    Server().Run([](ServerEngine &e) {
        e.Methods().Replace(QStringLiteral("MoveSchemElems"),
                            [](MethodContext &) -> QVariant { throw MethodError(QStringLiteral("Перенос запрещён")); });
    });
    f->KonturUnselectCB->setChecked(false);
    f->GroupElemsPG->setCurrentIndex(TObjActionsForm::pgKontur);
    ChooseKontur(f, target);
    QTest::mouseClick(f->ToKonturBtn, Qt::LeftButton);
    Idle(20);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith(QStringLiteral("Ошибка переноса элементов!"))) << messages.last().toStdString();
    EXPECT_EQ(tk->IdKontur(), own);
    EXPECT_EQ(StoredField(*this, "IdKontur", id).toInt(), own);
    EXPECT_TRUE(tk->IsSelected());
    f->close();
}

TEST_F(Scenario, GroupWindowRefusesALockedContourAndDeletesAroundIt)
{
    LockKontur3(*this);
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // The texts naming the districts: the southern one stands in the locked contour.
    auto text = [this](const char *cod) {
        const int id = Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(cod)}).toInt();
        return ObjectsManadger->Objects(obTxt)->Find(id);
    };
    TSchemObject *south = text("Микрорайон Южный");
    TSchemObject *north = text("Микрорайон Северный");
    ASSERT_TRUE(south && north);
    ASSERT_EQ(south->IdKontur(), 3);
    const int southId = south->Id(), northId = north->Id();
    // The user zooms out until both texts are in the window.
    const QRect inner = Box()->rect().adjusted(20, 20, -20, -20);
    for (int i = 0; i < 10 && !(inner.contains(ScreenOf(south)) && inner.contains(ScreenOf(north))); ++i)
        Wheel(Box()->rect().center(), -1);
    ASSERT_TRUE(inner.contains(ScreenOf(south)) && inner.contains(ScreenOf(north)));
    SelectFrames(*this, {south, north});
    ASSERT_TRUE(north->IsSelected() && south->IsSelected());
    TObjActionsForm *f = OpenGroupWindow(*this);
    ASSERT_NE(f, nullptr);
    // "В контур" into the locked contour is refused before the server is asked.
    f->KonturUnselectCB->setChecked(false);
    f->GroupElemsPG->setCurrentIndex(TObjActionsForm::pgKontur);
    ChooseKontur(f, 3);
    ASSERT_EQ(f->fIdKontur, 3);
    messages.clear();
    QTest::mouseClick(f->ToKonturBtn, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Выбранный контур закрыт для редактирования!")});
    EXPECT_EQ(StoredField(*this, "IdKontur", northId).toInt(), north->IdKontur());

    // Deleting: the free text goes, the locked one stays.
    f->GroupElemsPG->setCurrentIndex(TObjActionsForm::pgDelete);
    questions.clear();
    answer = true;
    QTest::mouseClick(f->DeleteBtn, Qt::LeftButton);
    Idle(20);
    EXPECT_TRUE(questions.contains(QStringLiteral("Удаление выделенных элементов! Продолжить?")));
    EXPECT_FALSE(StoredField(*this, "Id", northId).isValid());
    EXPECT_EQ(ObjectsManadger->Objects(obTxt)->Find(northId), nullptr);
    EXPECT_TRUE(StoredField(*this, "Id", southId).isValid());
    EXPECT_NE(ObjectsManadger->Objects(obTxt)->Find(southId), nullptr);
    f->close();
}

TEST_F(Scenario, GroupWidthChangesTheLinesOnlyAndIsStoredBySaving)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    SelectAllInView(*this);
    TSchemObject *pipe = nullptr, *tk = nullptr;
    for (TSchemObject *o : SelectedElements()) {
        if (!pipe && o->ObjType() == obTruba)
            pipe = o;
        if (!tk && o->ObjType() == obTKam)
            tk = o;
    }
    ASSERT_TRUE(pipe && tk);
    const QVariant tkTol = StoredField(*this, "Tol", tk->Id());
    TObjActionsForm *f = OpenGroupWindow(*this);
    ASSERT_NE(f, nullptr);
    f->GroupElemsPG->setCurrentIndex(TObjActionsForm::pgStyle);
    Retype(f->WidthEdit, QStringLiteral("3"));
    QTest::mouseClick(f->WidthBtn, Qt::LeftButton);
    EXPECT_TRUE(f->SaveCancelPanel->isEnabled());
    answer = true;
    messages.clear();
    QTest::mouseClick(f->SaveBtn, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Сохранение прошло успешно!")});
    EXPECT_DOUBLE_EQ(StoredField(*this, "Tol", pipe->Id()).toDouble(), 3);
    EXPECT_EQ(StoredField(*this, "Tol", tk->Id()), tkTol);
    f->close();
}

TEST_F(Scenario, PasteInPlaceCopiesTheViewWithPipesJoinedToTheCopiedNodes)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    SelectAllInView(*this);
    int pipes = 0;
    for (const TSchemObject *o : SelectedElements())
        pipes += o->ObjType() == obTruba;
    ASSERT_GT(pipes, 0);
    const QPoint empty = EmptyPlace();
    ASSERT_GE(empty.x(), 0);
    {
        TMenuDriver menu(QStringLiteral("Копировать (без систем т.сн.)"));
        Click(empty, Qt::RightButton);
        menu.Wait();
    }
    Idle(50);
    EXPECT_FALSE(CopyState.CopyWithSystems);
    const QString copied = LastMessageLine();
    ASSERT_TRUE(copied.startsWith(QStringLiteral("Копирование элементов: успешно скопировано "))) << copied.toStdString();
    const int maxBefore = Server().Scalar(QStringLiteral("SELECT MAX(Id) FROM Schem WHERE IdObject = 1")).toInt();
    {
        TMenuDriver menu(QStringLiteral("Вставить без изменения координат"));
        Click(empty, Qt::RightButton);
        menu.Wait();
    }
    Idle(50);
    EXPECT_TRUE(LastMessageLine().startsWith(QStringLiteral("Вставка элементов: успешно вставлено "))) << LastMessageLine().toStdString();
    EXPECT_FALSE(ObjectsManadger->IsLoadSchem);
    // Every pasted pipe lies where its original lies and ends at the copies of its original's
    // nodes (or at none where the node was not copied).
    int checked = 0;
    for (const TIdArr &e : CopyState.IdMap) {
        if (e.New <= maxBefore || StoredField(*this, "Tip", e.Old).toInt() != 2)
            continue;
        EXPECT_EQ(StoredField(*this, "Shape", e.New), StoredField(*this, "Shape", e.Old)) << e.Old;
        for (const char *end : {"Nusel", "Kusel"}) {
            const QString sql = QStringLiteral("SELECT abs(IFNULL(%1, 0)) FROM Uchastki WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(end));
            const int oldNode = Server().Scalar(sql, {e.Old}).toInt();
            const int newNode = Server().Scalar(sql, {e.New}).toInt();
            EXPECT_EQ(newNode, oldNode == 0 ? 0 : std::abs(GetNewId(oldNode))) << e.Old << end;
        }
        TSchemObject *copy = ObjectsManadger->Objects(obTruba)->Find(e.New);
        ASSERT_NE(copy, nullptr) << e.New;
        EXPECT_TRUE(copy->IsSelected());
        ++checked;
    }
    EXPECT_EQ(checked, pipes);
}

TEST_F(Scenario, PasteAPipeWithItsNodesTakesItsEndValvesAndItsOutletSide)
{
    // The pipe from ТК-2 to У-1 has a valve at each end.
    const int tk2 = Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'ТК-2'")).toInt();
    const int u1 = Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'У-1'")).toInt();
    const int pipeId = Server()
                           .Scalar(QStringLiteral("SELECT Id FROM Uchastki WHERE IdObject = 1 AND abs(Nusel) IN (?, ?) AND abs(Kusel) IN (?, ?)"),
                                   {tk2, u1, tk2, u1})
                           .toInt();
    ASSERT_GT(pipeId, 0);
    // It leaves its start node on the outlet side: a negative node number.
    for (const char *table : {"Schem", "Uchastki"})
        Server().Exec(QStringLiteral("UPDATE %1 SET Nusel = -abs(Nusel) WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(table)), {pipeId});
    Server().Exec(QStringLiteral("DELETE FROM Zadvizhki WHERE IdObject = 1 AND IdPipe = ?"), {pipeId});
    Server().Exec(QStringLiteral("INSERT INTO Zadvizhki (IdObject, Id, IdTK, IdPipe, Pod, StepP, Obr, StepO) VALUES "
                                 "(1, 901, ?, ?, 1, 0.5, 1, 1), (1, 902, ?, ?, 1, 1, 0, 1)"),
                  {tk2, pipeId, u1, pipeId});
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *a = ObjectsManadger->Objects(obTKam)->Find(tk2);
    TSchemObject *b = ObjectsManadger->Objects(obUsel)->Find(u1);
    ASSERT_TRUE(a && b);

    // A band over both ends.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Выделение")));
    const QPoint from = ScreenOf(a) - QPoint(6, 6), to = ScreenOf(b) + QPoint(6, 6);
    Press(from);
    MoveTo((from + to) / 2, Qt::LeftButton);
    MoveTo(to, Qt::LeftButton);
    Release(to);
    Idle(50);
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Выделение")));
    TSchemObject *pipe = ObjectsManadger->Objects(obTruba)->Find(pipeId);
    ASSERT_TRUE(pipe && pipe->IsSelected() && a->IsSelected() && b->IsSelected());

    const QPoint empty = EmptyPlace();
    ASSERT_GE(empty.x(), 0);
    for (const char *command : {"Копировать", "Вставить"}) {
        TMenuDriver menu(QString::fromUtf8(command));
        Click(empty, Qt::RightButton);
        menu.Wait();
    }
    Idle(50);
    ASSERT_TRUE(LastMessageLine().startsWith(QStringLiteral("Вставка элементов: успешно вставлено"))) << LastMessageLine().toStdString();

    // Every pasted edge joins the copies of its nodes (0 where a node was not copied), the
    // outlet side kept.
    const int copy = GetNewId(pipeId);
    EXPECT_LT(Server().Scalar(QStringLiteral("SELECT Nusel FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {copy}).toInt(), 0);
    ASSERT_GT(copy, pipeId);
    const int newA = GetNewId(tk2), newB = GetNewId(u1);
    ASSERT_TRUE(newA > tk2 && newB > u1);
    const QString nodes = QStringLiteral("SELECT IFNULL(Nusel, 0) || ',' || IFNULL(Kusel, 0) FROM Uchastki WHERE IdObject = 1 AND Id = ?");
    for (const TIdArr &e : CopyState.IdMap) {
        const QStringList old = Server().Scalar(nodes, {e.Old}).toString().split(QLatin1Char(','));
        if (old.size() != 2 || e.New == 0 || e.New == e.Old)
            continue;
        EXPECT_EQ(Server().Scalar(nodes, {e.New}).toString(),
                  QStringLiteral("%1,%2").arg(GetNewId(old[0].toInt())).arg(GetNewId(old[1].toInt())))
            << e.Old;
    }
    // The copy's valves stand in the copies of the nodes and are loaded with the pipe.
    QStringList valves{QStringLiteral("%1:0.5:1").arg(newA), QStringLiteral("%1:1.0:0").arg(newB)};
    if (newB < newA)
        std::swap(valves[0], valves[1]);
    EXPECT_EQ(Server()
                  .Scalar(QStringLiteral("SELECT group_concat(v, ',') FROM (SELECT IdTK || ':' || StepP || ':' || Obr AS v FROM Zadvizhki "
                                         "WHERE IdObject = 1 AND IdPipe = ? ORDER BY IdTK)"),
                          {copy})
                  .toString(),
              valves.join(QLatin1Char(',')));
    auto *pasted = dynamic_cast<TNetEdge *>(ObjectsManadger->Objects(obTruba)->Find(copy));
    ASSERT_NE(pasted, nullptr);
    EXPECT_TRUE(pasted->ZadN() && pasted->ZadK());
    EXPECT_TRUE(pasted->IsSelected());
    // the original keeps its own
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM Zadvizhki WHERE IdObject = 1 AND IdPipe = ?"), {pipeId}).toInt(), 2);

    // Pasted again after the original pipe left the server: the nodes come before the failure and
    // stay, no summary line is written and the schematic is loading no more.
    const QString summary = LastMessageLine();
    Server().Exec(QStringLiteral("DELETE FROM Schem WHERE IdObject = 1 AND Id = ?"), {pipeId});
    messages.clear();
    // the first copy now stands at the first place
    const QPoint second = EmptyPlace();
    ASSERT_GE(second.x(), 0);
    {
        TMenuDriver menu(QStringLiteral("Вставить"));
        Click(second, Qt::RightButton);
        menu.Wait();
    }
    Idle(50);
    EXPECT_FALSE(messages.isEmpty());
    EXPECT_GT(GetNewId(tk2), newA);
    EXPECT_GT(GetNewId(u1), newB);
    EXPECT_NE(ObjectsManadger->Objects(obTKam)->Find(GetNewId(tk2)), nullptr);
    EXPECT_EQ(LastMessageLine(), summary);
    EXPECT_FALSE(ObjectsManadger->IsLoadSchem);
}

TEST_F(Scenario, GroupWindowMovesTheSelectionIntoAnotherNetwork)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // A node of the heating network (chambers stand in every network and are not moved).
    TSchemObject *node = FirstOf(obUsel);
    ASSERT_NE(node, nullptr);
    const int id = node->Id();
    ASSERT_EQ(StoredField(*this, "IdNetwork", id).toInt(), 1);
    TObjActionsForm *f = OpenAround(*this, node);
    ASSERT_NE(f, nullptr);
    f->GroupElemsPG->setCurrentIndex(TObjActionsForm::pgNetwork);
    const int hot = f->NetworksCB->findData(2);
    ASSERT_GE(hot, 0);
    f->NetworksCB->setCurrentIndex(hot);
    QTest::mouseClick(f->ToNetworkBtn, Qt::LeftButton);
    Idle(20);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(StoredField(*this, "IdNetwork", id).toInt(), 2);
    EXPECT_EQ(node->IdNetwork(), 2);
    // "Снимать выделение" is on by default.
    EXPECT_FALSE(node->IsSelected());
    f->close();
}

namespace {

int IdOfCod(TScenario &s, const char *cod)
{
    return s.Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(cod)}).toInt();
}

// A command of the copy-and-paste menu of an empty place; the items of the menu that came up.
QStringList CopyPasteCommand(TScenario &s, QPoint at, const char *command)
{
    QStringList items;
    {
        TMenuDriver menu(QString::fromUtf8(command));
        s.Click(at, Qt::RightButton);
        menu.Wait();
        items = menu.Items;
    }
    TScenario::Idle(50);
    return items;
}

// Ctrl and the right button on an element in the selection mode: it leaves or joins the selection.
void ToggleSelected(TScenario &s, QPoint at)
{
    ASSERT_TRUE(s.ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Выделение")));
    s.Click(at, Qt::RightButton, Qt::ControlModifier);
    TScenario::Idle(20);
    ASSERT_TRUE(s.ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Выделение")));
}

// CopyElement on the server with the parameter text of each call kept by the sent id and, for
// the ids given, the answer made by the test instead.
struct TCopyCalls
{
    using Answer = std::function<QVariant(MethodContext &, const ServerMethod &)>;
    QMutex lock;
    QHash<int, QString> params;
    QString Params(int id)
    {
        QMutexLocker l(&lock);
        return params.value(id);
    }
};
std::shared_ptr<TCopyCalls> WatchCopyElement(TScenario &s, QHash<int, TCopyCalls::Answer> answers = {})
{
    auto calls = std::make_shared<TCopyCalls>();
    s.Server().Run([calls, answers](ServerEngine &e) {
        const ServerMethod original = e.Methods().Find(QStringLiteral("CopyElement"))->method;
        e.Methods().Replace(QStringLiteral("CopyElement"), [calls, answers, original](MethodContext &c) -> QVariant {
            {
                QMutexLocker l(&calls->lock);
                calls->params[c.Int(0)] = c.Str(5);
            }
            const auto a = answers.constFind(c.Int(0));
            return a == answers.constEnd() ? original(c) : (*a)(c, original);
        });
    });
    return calls;
}

// The answer of a server that made no copy: the rows of the sent element itself.
QVariant AnswerItself(MethodContext &c, const ServerMethod &)
{
    const int id = c.Int(0), object = c.Int(1);
    c.Position(QStringLiteral("dspSchema"), ElementRowsSql(QStringLiteral("s.Id = ?")), {object, id});
    c.Position(QStringLiteral("dspUchInfo"), QStringLiteral("SELECT * FROM UchInfo WHERE IdObject = ? AND Id = ?"), {object, id});
    return id;
}

int CountOf(TObjType type, int id)
{
    int n = 0;
    TSchemObjectsArr *a = ObjectsManadger->Objects(type);
    for (int i = 0; a && i < a->Count(); ++i)
        n += a->Elements(i) && a->Elements(i)->Id() == id;
    return n;
}

} // namespace

TEST_F(Scenario, CopyLeavesOutSelectedElementsThatAreNotShown)
{
    // The valve З-1 stands in the hot-water network, ТК-2 was taken down in 2001.
    const int u2 = IdOfCod(*this, "З-1"), tk2 = IdOfCod(*this, "ТК-2"), tk4 = IdOfCod(*this, "ТК-4");
    Server().Exec(QStringLiteral("UPDATE Schem SET IdNetwork = 2 WHERE IdObject = 1 AND Id = ?"), {u2});
    Server().Exec(QStringLiteral("UPDATE Schem SET DateE = '2001-01-01 00:00:00' WHERE IdObject = 1 AND Id = ?"), {tk2});
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // All networks and all periods shown: everything in the view is selected.
    ASSERT_TRUE(ChooseNetwork(form->NetworksCB->itemText(0)));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Перспектива")));
    SelectAllInView(*this);
    // A place where no element lies, hidden or shown, away from the districts' areas.
    QPoint empty(-1, -1);
    for (int y = Box()->height() - 20; y > 20 && empty.x() < 0; y -= 15)
        for (int x = Box()->width() - 20; x > 20 && empty.x() < 0; x -= 15) {
            const TRealPoint w = Schem()->View().ScreenToLocal(x, y);
            if (!ObjectsManadger->GetHitObject(RoundToInt(w.X), RoundToInt(w.Y)) && DrawnAround({x, y}, 12) == 0)
                empty = QPoint(x, y);
        }
    ASSERT_GE(empty.x(), 0);
    TSchemObject *hotWater = ObjectsManadger->Objects(obZad)->Find(u2);
    TSchemObject *old = ObjectsManadger->Objects(obTKam)->Find(tk2);
    TSchemObject *north = ObjectsManadger->Objects(obTKam)->Find(tk4);
    ASSERT_TRUE(hotWater && old && north);
    ASSERT_TRUE(hotWater->IsSelected() && old->IsSelected() && north->IsSelected())
        << hotWater->IsSelected() << old->IsSelected() << north->IsSelected();

    // The heating network, the current period only, the northern district's layer hidden.
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Тепловая сеть (отопление)")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Вид"), QStringLiteral("Перспектива")));
    TVLLayer *layer = LayersManadger ? LayersManadger->GetLayerById(2) : nullptr;
    ASSERT_NE(layer, nullptr);
    // The layer hidden the way a user hides it: a double click on its picture in the layers panel.
    auto *frame = form->LayersPanel->findChild<TLayersFrame *>();
    ASSERT_NE(frame, nullptr);
    TTreeGrid *tree = frame->LayersVST;
    TTreeNode *node = nullptr;
    for (TTreeNode *n : tree->Nodes())
        if (n->DataAs<TVLLayer>() == layer)
            node = n;
    ASSERT_NE(node, nullptr);
    DoubleClickOn(tree->viewport(), tree->ImageRect(node, 0).center());
    Idle(50);
    ASSERT_FALSE(layer->isVisible());
    ASSERT_FALSE(north->IsVisible(nullptr));
    ASSERT_FALSE(hotWater->IsVisible(nullptr));
    ASSERT_FALSE(old->IsVisible(nullptr));
    QSet<int> shown;
    int hidden = 0;
    for (const TSchemObject *o : SelectedElements())
        if (o->IsVisible(nullptr))
            shown << o->Id();
        else
            ++hidden;
    ASSERT_GE(hidden, 3);

    const QStringList items = CopyPasteCommand(*this, empty, "Копировать");
    EXPECT_EQ(LastMessageLine(), QStringLiteral("Копирование элементов: успешно скопировано %1 из %1").arg(shown.size()))
        << items.join(QLatin1Char('|')).toStdString() << " " << messages.join(QLatin1Char('|')).toStdString();
    QSet<int> copied;
    for (const TIdArr &e : CopyState.IdMap)
        copied << e.Old;
    EXPECT_EQ(copied, shown);
    EXPECT_TRUE(SelectedElements().isEmpty());
}

TEST_F(Scenario, AGroupRightOfTheViewLandsAtThePastePoint)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *tk = ObjectsManadger->Objects(obTKam)->Find(IdOfCod(*this, "ТК-3"));
    ASSERT_NE(tk, nullptr);
    const TRealPoint at = tk->Position();
    SelectAround(*this, tk);
    ASSERT_TRUE(tk->IsSelected());
    const int selected = int(SelectedElements().size());
    // Zoomed in at the left edge: the chamber lies right of the view.
    for (int i = 0, step = 1; i < 12 && ScreenOf(tk).x() <= Box()->width(); ++i) {
        const int x = ScreenOf(tk).x();
        Wheel(QPoint(5, Box()->height() / 2), step);
        if (ScreenOf(tk).x() < x)
            step = -step;
    }
    ASSERT_GT(ScreenOf(tk).x(), Box()->width());

    const QPoint empty = EmptyPlace();
    ASSERT_GE(empty.x(), 0);
    CopyPasteCommand(*this, empty, "Копировать");
    ASSERT_EQ(LastMessageLine(), QStringLiteral("Копирование элементов: успешно скопировано %1 из %1").arg(selected));
    const int before = Server().Scalar(QStringLiteral("SELECT MAX(Id) FROM Schem WHERE IdObject = 1")).toInt();
    const TRealPoint world = Schem()->View().ScreenToLocal(empty.x(), empty.y());
    CopyPasteCommand(*this, empty, "Вставить");
    ASSERT_EQ(LastMessageLine(), QStringLiteral("Вставка элементов: успешно вставлено %1 из %1").arg(selected));
    const int copy = GetNewId(tk->Id());
    ASSERT_GT(copy, before);
    // The group's corner (the chamber, when nothing left or below it was taken) is on the click.
    const TRealPoint stored = StoredPoint(*this, copy);
    if (selected == 1) {
        EXPECT_NEAR(stored.X, std::round(world.X), 1.0);
        EXPECT_NEAR(stored.Y, std::round(world.Y), 1.0);
    }
    EXPECT_NEAR(stored.X - at.X, std::nearbyint(std::round(world.X) - double(CopyState.CopyOriginX)), 1e-3);
    EXPECT_NEAR(stored.Y - at.Y, std::nearbyint(std::round(world.Y) - double(CopyState.CopyOriginY)), 1e-3);
    EXPECT_LE(CopyState.CopyOriginX, float(at.X));
    EXPECT_NE(ObjectsManadger->Objects(obTKam)->Find(copy), nullptr);
}

TEST_F(Scenario, PasteJoinsPipesToNodesTheServerAnsweredWithTheirOwnIds)
{
    const int tk2 = IdOfCod(*this, "ТК-2"), tk3 = IdOfCod(*this, "ТК-3"), tk4 = IdOfCod(*this, "ТК-4"), u1 = IdOfCod(*this, "У-1");
    const int house = IdOfCod(*this, "ул. Северная, 1");
    auto pipe = [this](int a, int b) {
        return Server()
            .Scalar(QStringLiteral("SELECT Id FROM Uchastki WHERE IdObject = 1 AND abs(Nusel) IN (?, ?) AND abs(Kusel) IN (?, ?)"), {a, b, a, b})
            .toInt();
    };
    const int toU1 = pipe(tk2, u1), toTk3 = pipe(u1, tk3), toTk4 = pipe(tk2, tk4);
    ASSERT_TRUE(toU1 > 0 && toTk3 > 0 && toTk4 > 0 && house > 0);
    // The server makes no copy of ТК-2 and of the pipe to ТК-4, and answers the building's copy
    // with a network.
    const auto calls = WatchCopyElement(*this, {{tk2, AnswerItself},
                                                {toTk4, AnswerItself},
                                                {house, [](MethodContext &c, const ServerMethod &original) {
                                                     const QVariant copy = original(c);
                                                     c.Db().Exec(QStringLiteral("UPDATE Schem SET IdNetwork = 1 WHERE IdObject = 1 AND Id = ?"), {copy});
                                                     return copy;
                                                 }}});
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    auto *a = ObjectsManadger->Objects(obTKam)->Find(tk2);
    auto *b = ObjectsManadger->Objects(obTKam)->Find(tk3);
    auto *n = ObjectsManadger->Objects(obTKam)->Find(tk4);
    auto *h = ObjectsManadger->Objects(obBuild)->Find(house);
    ASSERT_TRUE(a && b && n && h);
    // The building (with its consumer), then ТК-2 to ТК-3 and up to ТК-4 in one band; ТК-3 left
    // out.
    SelectFrames(*this, {h});
    SelectFrames(*this, {a, b, n});
    ToggleSelected(*this, ScreenOf(b));
    ASSERT_TRUE(a->IsSelected() && n->IsSelected() && h->IsSelected());
    ASSERT_FALSE(b->IsSelected());
    for (int id : {toU1, toTk3, toTk4})
        ASSERT_TRUE(ObjectsManadger->Objects(obTruba)->Find(id)->IsSelected()) << id;
    const int selected = int(SelectedElements().size());

    const QPoint empty = EmptyPlace();
    ASSERT_GE(empty.x(), 0);
    CopyPasteCommand(*this, empty, "Копировать");
    const QString count = QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip = ?");
    const int chambers = Server().Scalar(count, {3}).toInt(), pipes = Server().Scalar(count, {2}).toInt();
    CopyPasteCommand(*this, empty, "Вставить без изменения координат");
    EXPECT_EQ(LastMessageLine(), QStringLiteral("Вставка элементов: успешно вставлено %1 из %1").arg(selected));

    // ТК-2 and the pipe to ТК-4 stay themselves: nothing added, nothing loaded twice.
    EXPECT_EQ(GetNewId(tk2), tk2);
    EXPECT_EQ(GetNewId(toTk4), toTk4);
    EXPECT_EQ(Server().Scalar(count, {3}).toInt(), chambers + 1) << "only ТК-4 copied";
    EXPECT_EQ(Server().Scalar(count, {2}).toInt(), pipes + 2);
    EXPECT_EQ(CountOf(obTKam, tk2), 1);
    EXPECT_EQ(CountOf(obTruba, toTk4), 1);
    // The pipe to У-1 joins the existing ТК-2 and the copy of У-1; the one to ТК-3 starts at
    // that copy and ends nowhere.
    const int newU1 = GetNewId(u1);
    ASSERT_GT(newU1, u1);
    const QString ends = QStringLiteral("SELECT IFNULL(Nusel, 0) || ',' || IFNULL(Kusel, 0) FROM Uchastki WHERE IdObject = 1 AND Id = ?");
    const QStringList oldU1 = Server().Scalar(ends, {toU1}).toString().split(QLatin1Char(','));
    const QStringList oldTk3 = Server().Scalar(ends, {toTk3}).toString().split(QLatin1Char(','));
    auto mapped = [&](const QString &node) { return QString::number(GetNewId(node.toInt())); };
    EXPECT_TRUE(calls->Params(toU1).endsWith(QStringLiteral(", Nusel=%1, Kusel=%2").arg(mapped(oldU1[0]), mapped(oldU1[1]))))
        << calls->Params(toU1).toStdString();
    EXPECT_TRUE(calls->Params(toTk3).endsWith(QStringLiteral(", Nusel=%1, Kusel=0").arg(mapped(oldTk3[0]))))
        << calls->Params(toTk3).toStdString();
    EXPECT_EQ(Server().Scalar(ends, {GetNewId(toU1)}).toString(), QStringLiteral("%1,%2").arg(mapped(oldU1[0]), mapped(oldU1[1])));
    EXPECT_EQ(Server().Scalar(ends, {GetNewId(toTk3)}).toString(), QStringLiteral("%1,0").arg(mapped(oldTk3[0])));
    // The building answered with a network is a consumer.
    const int houseCopy = GetNewId(house);
    ASSERT_GT(houseCopy, house);
    EXPECT_NE(ObjectsManadger->Objects(obPotr)->Find(houseCopy), nullptr);
    EXPECT_EQ(ObjectsManadger->Objects(obBuild)->Find(houseCopy), nullptr);

    // In the electric network the heating network's kinds are neither pasted nor counted.
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Электрическая сеть")));
    const QString all = QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1");
    const int rows = Server().Scalar(all).toInt();
    CopyPasteCommand(*this, empty, "Вставить без изменения координат");
    const int made = Server().Scalar(all).toInt() - rows;
    EXPECT_EQ(LastMessageLine(), QStringLiteral("Вставка элементов: успешно вставлено %1 из %1").arg(made));
    EXPECT_GT(made, 0);
    // two chambers, three pipes and two valves at least
    EXPECT_LE(made, int(CopyState.IdMap.size()) - 7);
}

TEST_F(Scenario, PasteCorrectsTheNodesOfLinkedLines)
{
    const int op1 = IdOfCod(*this, "Оп-1"), op2 = IdOfCod(*this, "Оп-2"), m1 = IdOfCod(*this, "М-1");
    const int air = Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 310")).toInt();
    const int cable = Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 311")).toInt();
    ASSERT_TRUE(op1 && op2 && m1 && air && cable);
    // The overhead line runs from Оп-1 and has no end node; the cable line runs from Оп-2 to М-1.
    Server().Exec(QStringLiteral("UPDATE Uchastki SET Nusel = ?, Kusel = NULL WHERE IdObject = 1 AND Id = ?"), {op1, air});
    Server().Exec(QStringLiteral("UPDATE Uchastki SET Nusel = ?, Kusel = ? WHERE IdObject = 1 AND Id = ?"), {op2, m1, cable});
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Электрическая сеть")));
    auto *a = ObjectsManadger->Objects(obEL_Opora)->Find(op1);
    auto *m = ObjectsManadger->Objects(obEL_Mufta)->Find(m1);
    ASSERT_TRUE(a && m);
    // Zoomed out about the middle until the supports and the coupling are in view; then all but
    // the coupling selected.
    const QPoint middle(Box()->width() / 2, Box()->height() / 2);
    auto inView = [this](const TSchemObject *o) { return Box()->rect().adjusted(10, 10, -10, -10).contains(ScreenOf(o)); };
    for (int i = 0, step = -1; i < 16 && !(inView(a) && inView(m)); ++i) {
        const int span = std::abs(ScreenOf(m).x() - ScreenOf(a).x());
        Wheel(middle, step);
        if (std::abs(ScreenOf(m).x() - ScreenOf(a).x()) > span)
            step = -step;
    }
    ASSERT_TRUE(ScreenOf(a).x() > 0 && ScreenOf(m).x() < Box()->width()) << ScreenOf(a).x() << " " << ScreenOf(m).x();
    // The supports and the overhead line between them in a band; the cable line on to the
    // coupling added by itself.
    auto *b = ObjectsManadger->Objects(obEL_Opora)->Find(op2);
    ASSERT_NE(b, nullptr);
    SelectFrames(*this, {a, b});
    ToggleSelected(*this, (ScreenOf(b) + ScreenOf(m)) / 2);
    auto *airLine = ObjectsManadger->Objects(obEL_AirLine)->Find(air);
    auto *cableLine = ObjectsManadger->Objects(obEL_KabLine)->Find(cable);
    ASSERT_TRUE(airLine && cableLine) << !!airLine << !!cableLine;
    ASSERT_TRUE(airLine->IsSelected() && cableLine->IsSelected()) << airLine->IsSelected() << cableLine->IsSelected() << a->IsSelected();
    ASSERT_FALSE(m->IsSelected());
    const QPoint empty = EmptyPlace();
    ASSERT_GE(empty.x(), 0);
    CopyPasteCommand(*this, empty, "Копировать");
    const int selected = int(CopyState.IdMap.size());

    // The server takes no correction of the cable line's copy, the first time.
    auto refuse = std::make_shared<std::atomic<bool>>(true);
    WatchCopyElement(*this, {{cable, [refuse](MethodContext &c, const ServerMethod &original) {
                                  const QVariant copy = original(c);
                                  if (*refuse)
                                      c.Position(QStringLiteral("dspUchastki"),
                                                 QStringLiteral("SELECT * FROM Uchastki WHERE IdObject = ? AND Id = ?"), {1, copy});
                                  return copy;
                              }}});
    messages.clear();
    CopyPasteCommand(*this, empty, "Вставить");
    EXPECT_EQ(messages, QStringList{QStringLiteral("Проблемы при записи Кабельная линия")});
    EXPECT_EQ(LastMessageLine(), QStringLiteral("Вставка элементов: успешно вставлено %1 из %1").arg(selected));
    const QString ends = QStringLiteral("SELECT IFNULL(Nusel, 'null') || ',' || IFNULL(Kusel, 'null') FROM Uchastki WHERE IdObject = 1 AND Id = ?");
    // Оп-1 became its copy, the empty end stayed empty.
    EXPECT_EQ(Server().Scalar(ends, {GetNewId(air)}).toString(), QStringLiteral("%1,null").arg(GetNewId(op1)));
    // The refused correction left the cable copy's row as the server made it.
    EXPECT_EQ(Server().Scalar(ends, {GetNewId(cable)}).toString(), QStringLiteral("%1,%2").arg(op2).arg(m1));
    EXPECT_NE(ObjectsManadger->Objects(obEL_KabLine)->Find(GetNewId(cable)), nullptr);

    // Accepted this time: the coupling was not copied, its end becomes 0. (The first copy lies
    // at the first place.)
    *refuse = false;
    messages.clear();
    const QPoint second = EmptyPlace();
    ASSERT_GE(second.x(), 0);
    CopyPasteCommand(*this, second, "Вставить");
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Server().Scalar(ends, {GetNewId(cable)}).toString(), QStringLiteral("%1,0").arg(GetNewId(op2)));
}

TEST_F(Scenario, PasteIntoAnotherObject)
{
    // Object 24 with a contour and a layer of its own, in the same coordinate system.
    Server().Exec(QStringLiteral("INSERT INTO Objects (Id, IdFrom, Caption, IdSC) SELECT 24, 0, 'Второй объект', IdSC FROM Objects WHERE Id = 1"));
    Server().Exec(QStringLiteral("INSERT INTO ObjectRoles (IdObject, IdRole) VALUES (24, 1)"));
    Server().Exec(QStringLiteral("INSERT INTO ObjectNetworks (IdObject, IdNetwork) VALUES (24, 1)"));
    Server().Exec(QStringLiteral("INSERT INTO SchemLayers (Id, IdObject, IdFrom, Tip, Caption, IsVisible) VALUES (40, 24, 0, 0, 'Слой второго', 1)"));
    Server().Exec(QStringLiteral("INSERT INTO Konturs (Id, IdObject, IdFrom, Caption, IdLayer) VALUES (41, 24, 0, 'Контур второго', 40)"));
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *tk = ObjectsManadger->Objects(obTKam)->Find(IdOfCod(*this, "ТК-1"));
    ASSERT_NE(tk, nullptr);
    const int tkId = tk->Id();
    SelectAround(*this, tk);
    const int selected = int(SelectedElements().size());
    QPoint empty = EmptyPlace();
    ASSERT_GE(empty.x(), 0);
    CopyPasteCommand(*this, empty, "Копировать");

    // "Схема" -> "Объект": the second object; then its contour.
    {
        ModalDriver drive([](QWidget *w) {
            auto *f = qobject_cast<TObjectsForm *>(w);
            ASSERT_NE(f, nullptr);
            TTreeNode *n = f->ObjectsVST->FindById(24);
            ASSERT_NE(n, nullptr);
            f->ObjectsVST->SetFocusedNode(n);
            f->acSelect->trigger();
        });
        ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Объект")));
        Idle(50);
    }
    ASSERT_EQ(ObjectsManadger->ActiveObject.Id, 24);
    {
        ModalDriver drive([](QWidget *w) {
            auto *k = qobject_cast<TKontursForm *>(w);
            ASSERT_NE(k, nullptr);
            TTreeNode *n = k->KontursVST->FindById(41);
            ASSERT_NE(n, nullptr);
            k->KontursVST->SetFocusedNode(n);
            k->acSelectExecute();
        });
        QTest::mouseClick(form->KonturEdit, Qt::LeftButton);
        Idle(50);
    }
    ASSERT_EQ(ObjectsManadger->ActiveKontur.Id, 41);
    empty = EmptyPlace();
    ASSERT_GE(empty.x(), 0);
    messages.clear();
    CopyPasteCommand(*this, empty, "Вставить без изменения координат");
    EXPECT_EQ(LastMessageLine(), QStringLiteral("Вставка элементов: успешно вставлено %1 из %1").arg(selected))
        << messages.join(QLatin1Char('|')).toStdString();
    const int copy = GetNewId(tkId);
    ASSERT_GT(copy, 0);
    const QString row = QStringLiteral("SELECT Tip || ',' || IdKontur || ',' || IdLayer || ',' || IdNetwork FROM Schem WHERE IdObject = 24 AND Id = ?");
    EXPECT_EQ(Server().Scalar(row, {copy}).toString(), QStringLiteral("3,41,40,1"));
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Shape FROM Schem WHERE IdObject = 24 AND Id = ?"), {copy}),
              Server().Scalar(QStringLiteral("SELECT Shape FROM Schem WHERE IdObject = 1 AND Id = ?"), {tkId}));
    TSchemObject *pasted = ObjectsManadger->Objects(obTKam)->Find(copy);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->IdKontur(), 41);
    EXPECT_TRUE(pasted->IsSelected());
}

TEST_F(Scenario, GroupScaleStretchesTheSelectionFromItsLeftCornerAndIsStoredBySaving)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    SelectAllInView(*this);
    // Two chambers of the selection, the stored places of their origins.
    QVector<TSchemObject *> chambers;
    for (TSchemObject *o : SelectedElements())
        if (o->ObjType() == obTKam && chambers.size() < 2)
            chambers << o;
    ASSERT_EQ(chambers.size(), 2);
    const TRealPoint a = StoredPoint(*this, chambers[0]->Id()), b = StoredPoint(*this, chambers[1]->Id());
    TObjActionsForm *f = OpenGroupWindow(*this);
    ASSERT_NE(f, nullptr);
    f->GroupElemsPG->setCurrentIndex(TObjActionsForm::pgScale);
    // The Y factor follows the X one.
    Retype(f->XScaleEdit, QStringLiteral("2"));
    EXPECT_EQ(f->YScaleEdit->text(), QStringLiteral("2"));
    QTest::mouseClick(f->ScaleViewBtn, Qt::LeftButton);
    EXPECT_TRUE(f->SaveCancelPanel->isEnabled());
    answer = true;
    messages.clear();
    QTest::mouseClick(f->SaveBtn, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Сохранение прошло успешно!")});
    // Every distance doubled, and nothing went left of the group's corner.
    const TRealPoint a2 = StoredPoint(*this, chambers[0]->Id()), b2 = StoredPoint(*this, chambers[1]->Id());
    EXPECT_NEAR(b2.X - a2.X, 2 * (b.X - a.X), 1e-3);
    EXPECT_NEAR(b2.Y - a2.Y, 2 * (b.Y - a.Y), 1e-3);
    EXPECT_GE(std::min(a2.X, b2.X), std::min(a.X, b.X) - 1e-3);
    f->close();
}

namespace {

// A page of the group window chosen by a click on its tab.
void ClickGroupPage(TObjActionsForm *f, int page)
{
    QTabBar *tabs = f->GroupElemsPG->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
    TScenario::Idle(20);
}

// The item of a closed list reached with the down and up keys, as a user steps to it.
bool StepTo(QComboBox *cb, const QString &text)
{
    cb->setFocus();
    const int target = cb->findText(text);
    if (target < 0)
        return false;
    while (cb->currentIndex() < target)
        QTest::keyClick(cb, Qt::Key_Down);
    while (cb->currentIndex() > target)
        QTest::keyClick(cb, Qt::Key_Up);
    return cb->currentIndex() == target;
}

// Pixels of a drawing-box rectangle close to a colour.
int PixelsNear(const QImage &img, QRect r, QColor c)
{
    int n = 0;
    r &= img.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor p = img.pixelColor(x, y);
            n += std::abs(p.red() - c.red()) < 40 && std::abs(p.green() - c.green()) < 40 && std::abs(p.blue() - c.blue()) < 40;
        }
    return n;
}

QRect ScreenFrame(TScenario &s, const TSchemObject *o)
{
    const auto r = o->CalcFrameRect();
    return QRect(s.ScreenOf(r.Left, r.Top), s.ScreenOf(r.Right, r.Bottom)).normalized();
}

// Counts the calls of a server method and lets them run.
std::shared_ptr<std::atomic<int>> CountCalls(TScenario &s, const QString &method)
{
    auto calls = std::make_shared<std::atomic<int>>(0);
    s.Server().Run([calls, method](ServerEngine &e) {
        const ServerMethod original = e.Methods().Find(method)->method;
        e.Methods().Replace(method, [calls, original](MethodContext &c) -> QVariant {
            ++*calls;
            return original(c);
        });
    });
    return calls;
}

// The style page's swatch set through its colour dialog.
void PickStyleColour(TObjActionsForm *f, const QColor &c)
{
    ModalDriver driver([&c](QWidget *w) {
        if (auto *dlg = qobject_cast<QColorDialog *>(w)) {
            dlg->setCurrentColor(c);
            dlg->accept();
        } else
            w->close();
    });
    QTest::mouseClick(f->StyleColorBtn, Qt::LeftButton);
    EXPECT_EQ(driver.seen, QByteArray("QColorDialog"));
}

} // namespace

TEST_F(Scenario, GroupColoursLineStyleAndSymbolAreShownAndStoredBySaving)
{
    const int polygon = Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 6")).toInt();
    const int line = Server().Scalar(QStringLiteral("SELECT MAX(Id) FROM Schem WHERE IdObject = 1 AND Tip = 6")).toInt();
    const int isoline = Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 51")).toInt();
    const int tk1 = IdOfCod(*this, "ТК-1");
    const int symbol = Server().Scalar(QStringLiteral("SELECT Id FROM Symbols WHERE ObjType = 3 AND Caption = 'Тепловая камера'")).toInt();
    const int dashed = Server().Scalar(QStringLiteral("SELECT Id FROM LineStyles WHERE Caption = 'Пунктир'")).toInt();
    ASSERT_TRUE(polygon > 0 && line > polygon && isoline > 0 && tk1 > 0 && symbol > 0 && dashed > 0);
    ASSERT_NE(StoredField(*this, "Symbol", tk1).toInt(), symbol);
    const QVariant tkColor = StoredField(*this, "Color", tk1);
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *poly = ObjectsManadger->Objects(obLine)->Find(polygon);
    TSchemObject *free = ObjectsManadger->Objects(obLine)->Find(line);
    TSchemObject *iso = ObjectsManadger->Objects(obIsoline)->Find(isoline);
    auto *tk = dynamic_cast<TFixedObject *>(ObjectsManadger->Objects(obTKam)->Find(tk1));
    ASSERT_TRUE(poly && free && iso && tk);
    // Zoomed out about the middle until the free polygon and line, the contour line and ТК-1
    // are in the window.
    const QRect inner = Box()->rect().adjusted(15, 15, -15, -15);
    auto allShown = [&] {
        for (const TSchemObject *o : std::initializer_list<const TSchemObject *>{poly, free, iso, tk})
            if (!inner.contains(ScreenFrame(*this, o)))
                return false;
        return true;
    };
    for (int i = 0; i < 12 && !allShown(); ++i)
        Wheel(ScreenOf(poly), -1);
    ASSERT_TRUE(allShown());
    SelectFrames(*this, {poly, free, iso, tk});
    ASSERT_TRUE(poly->IsSelected() && free->IsSelected() && iso->IsSelected() && tk->IsSelected());
    // Selected elements are drawn in the selection's look: the selection is hidden (Ctrl+H) to
    // see their own.
    Key(Qt::Key_H, Qt::ControlModifier);
    ASSERT_FALSE(ParamSet.ShowSelection);
    TObjActionsForm *f = OpenGroupWindow(*this);
    ASSERT_NE(f, nullptr);
    auto shown = [this] {
        Idle(20);
        return BoxImage();
    };

    // "Стиль": the swatch set to green through the colour dialog, then "граница" and "заливка".
    ClickGroupPage(f, TObjActionsForm::pgStyle);
    const QColor green(0, 255, 0);
    PickStyleColour(f, green);
    ASSERT_EQ(f->fStyleColor, QColorToColor(green));
    const QImage before = shown();
    QRect lineFrame = ScreenFrame(*this, free).adjusted(-2, -2, 2, 2);
    QRect inside = ScreenFrame(*this, poly).adjusted(3, 3, -3, -3);
    ASSERT_TRUE(inside.isValid());
    EXPECT_EQ(PixelsNear(before, lineFrame, green), 0);
    EXPECT_EQ(PixelsNear(before, inside, green), 0);
    QTest::mouseClick(f->BorderColorBtn, Qt::LeftButton);
    EXPECT_TRUE(f->SaveCancelPanel->isEnabled());
    EXPECT_EQ(free->ColBorder(), QColorToColor(green));
    EXPECT_EQ(iso->ColBorder(), QColorToColor(green));
    EXPECT_GT(PixelsNear(shown(), lineFrame, green), 5);
    QTest::mouseClick(f->FillColorBtn, Qt::LeftButton);
    EXPECT_EQ(poly->ColBgnd(), QColorToColor(green));
    EXPECT_GT(PixelsNear(shown(), inside, green), 5);
    // The line style list: "Пунктир" on the lines and polygons.
    ASSERT_TRUE(StepTo(f->LineStyleCB, QStringLiteral("Пунктир")));
    QTest::mouseClick(f->LineStyleBtn, Qt::LeftButton);

    // "Символы": the chamber's symbol, its drawing changes where it stands.
    const QRect around = QRect(ScreenOf(tk), QSize()).adjusted(-10, -10, 10, 10);
    const QImage tkBefore = shown().copy(around);
    ClickGroupPage(f, TObjActionsForm::pgSymbols);
    ASSERT_TRUE(StepTo(f->TypeCB, ObjTypes()[obTKam].Cap));
    ASSERT_TRUE(StepTo(f->SymbolCB, QStringLiteral("Тепловая камера")));
    QTest::mouseClick(f->SymbolBtn, Qt::LeftButton);
    ASSERT_NE(tk->Symbol(), nullptr);
    EXPECT_EQ(tk->Symbol()->Id(), symbol);
    EXPECT_NE(shown().copy(around), tkBefore);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();

    // "Сохранить", "Да": the server holds the colours, the style and the symbol.
    answer = true;
    QTest::mouseClick(f->SaveBtn, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Сохранение прошло успешно!")});
    const int g = QColorToColor(green);
    EXPECT_EQ(StoredField(*this, "ColorBorder", line).toInt(), g);
    EXPECT_EQ(StoredField(*this, "Color", polygon).toInt(), g);
    // an isoline keeps its one colour in "Color", the column it is read from
    EXPECT_EQ(StoredField(*this, "Color", isoline).toInt(), g);
    EXPECT_EQ(StoredField(*this, "LineStyle", line).toInt(), dashed);
    EXPECT_EQ(StoredField(*this, "Symbol", tk1).toInt(), symbol);
    // the chamber takes no colour
    EXPECT_EQ(StoredField(*this, "Color", tk1), tkColor);
    EXPECT_FALSE(f->SaveCancelPanel->isEnabled());
    f->close();
}

TEST_F(Scenario, GroupScaleWithoutSelectionFindsNoCornerAndStoresNothing)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ASSERT_FALSE(ObjectsManadger->IsSelObjects());
    const auto saves = CountCalls(*this, QStringLiteral("SaveElements"));
    const QString state = QStringLiteral("SELECT COUNT(*) || ',' || IFNULL(MAX(WhenUpdated), '') FROM Schem WHERE IdObject = 1");
    const QString stored = Server().Scalar(state).toString();
    TObjActionsForm *f = OpenGroupWindow(*this);
    ASSERT_NE(f, nullptr);
    ClickGroupPage(f, TObjActionsForm::pgScale);
    ASSERT_EQ(f->GroupElemsPG->currentIndex(), int(TObjActionsForm::pgScale));
    Retype(f->XScaleEdit, QStringLiteral("2"));
    QTest::mouseClick(f->ScaleViewBtn, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Не найдена крайняя точка!")});
    // The panel comes on all the same; saving it sends nothing.
    ASSERT_TRUE(f->SaveCancelPanel->isEnabled());
    messages.clear();
    answer = true;
    QTest::mouseClick(f->SaveBtn, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(f->SaveCancelPanel->isEnabled());
    EXPECT_EQ(saves->load(), 0);
    EXPECT_EQ(Server().Scalar(state).toString(), stored);
    f->close();
    Idle(20);
    EXPECT_EQ(WindowCaptioned(QStringLiteral("Элементы схемы")), nullptr);
}

TEST_F(Scenario, GroupFillColourOfATextIsStoredAndComesBackOnReload)
{
    const int textId = Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 1000 AND Cod = ?"),
                                       {QStringLiteral("Микрорайон Северный")}).toInt();
    const int polygon = Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 6")).toInt();
    ASSERT_TRUE(textId > 0 && polygon > 0);
    const QColor green(0, 255, 0);
    const int g = QColorToColor(green);
    ASSERT_NE(StoredField(*this, "FontColor", textId).toInt(), g);
    const QVariant textFill = StoredField(*this, "Color", textId);
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    auto *text = dynamic_cast<TTextObject *>(ObjectsManadger->Objects(obTxt)->Find(textId));
    TSchemObject *poly = ObjectsManadger->Objects(obLine)->Find(polygon);
    ASSERT_TRUE(text && poly);
    const QRect inner = Box()->rect().adjusted(15, 15, -15, -15);
    auto bothShown = [&] { return inner.contains(ScreenFrame(*this, text)) && inner.contains(ScreenFrame(*this, poly)); };
    for (int i = 0; i < 12 && !bothShown(); ++i)
        Wheel(Box()->rect().center(), -1);
    ASSERT_TRUE(bothShown());
    SelectFrames(*this, {text, poly});
    ASSERT_TRUE(text->IsSelected() && poly->IsSelected());
    Key(Qt::Key_H, Qt::ControlModifier);
    TObjActionsForm *f = OpenGroupWindow(*this);
    ASSERT_NE(f, nullptr);

    // "Стиль": green through the colour dialog, then "заливка": the text is drawn green.
    ClickGroupPage(f, TObjActionsForm::pgStyle);
    PickStyleColour(f, green);
    ASSERT_EQ(f->fStyleColor, g);
    const QRect textFrame = ScreenFrame(*this, text).adjusted(-2, -2, 2, 2);
    Idle(20);
    EXPECT_EQ(PixelsNear(BoxImage(), textFrame, green), 0);
    QTest::mouseClick(f->FillColorBtn, Qt::LeftButton);
    EXPECT_EQ(text->FontColor(), g);
    EXPECT_EQ(poly->ColBgnd(), g);
    Idle(20);
    EXPECT_GT(PixelsNear(BoxImage(), textFrame, green), 0);

    // "Сохранить", "Да": the text's row holds the colour it is drawn in; its fill column stays.
    answer = true;
    messages.clear();
    QTest::mouseClick(f->SaveBtn, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Сохранение прошло успешно!")});
    EXPECT_EQ(StoredField(*this, "FontColor", textId).toInt(), g);
    EXPECT_EQ(StoredField(*this, "Color", textId), textFill);
    EXPECT_EQ(StoredField(*this, "Color", polygon).toInt(), g);
    f->close();

    // The schematic cleared and loaded again from the server, as choosing the object does: the
    // text comes back in the same colour.
    CallHook(MainHooks.ClearSchem);
    ASSERT_EQ(ObjectsManadger->Objects(obTxt)->Find(textId), nullptr);
    CallHook(MainHooks.LoadSchem, 0);
    Idle(50);
    auto *reloaded = dynamic_cast<TTextObject *>(ObjectsManadger->Objects(obTxt)->Find(textId));
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->FontColor(), g);
    EXPECT_GT(PixelsNear(BoxImage(), ScreenFrame(*this, reloaded).adjusted(-2, -2, 2, 2), green), 0);
}
