// Group operations on the selection ("Схема" -> "Групповое редактирование", Ctrl+R) and copy and
// paste through the right-click menu of an empty place of the schematic, against the demo
// network: what the user sees and what the server stored.
#include "MethodRegistry.h"
#include "ScenarioKit.h"
#include "ServerEngine.h"
#include "TypeText.h"
#include "model/GroupSave.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/blob/GeomSQL.h"
#include "model/elements/NetEdge.h"
#include "model/forms/KontursForm.h"
#include "platform/TreeGrid.h"
#include "schematic/CopyPaste.h"
#include "schematic/ObjActions.h"
#include "schematic/Msg.h"
#include "schemcore/VLSchemState.h"
#include "shell/settings/TextHelpers.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using Scenario = TScenario;

// Selects what lies within a few pixels of an element with the selection band, then leaves the
// selection mode.
void SelectAround(TScenario &s, const TSchemObject *o)
{
    ASSERT_TRUE(s.ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Выделение")));
    const QPoint at = s.ScreenOf(o);
    s.Press(at - QPoint(4, 4));
    s.MoveTo(at, Qt::LeftButton);
    s.MoveTo(at + QPoint(4, 4), Qt::LeftButton);
    s.Release(at + QPoint(4, 4));
    TScenario::Idle(50);
    ASSERT_TRUE(s.ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Выделение")));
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

void Retype(QLineEdit *e, const QString &text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    TypeText(e, text);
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

// A place of the drawing box where no element is hit.
QPoint EmptyPlace(TScenario &s)
{
    for (int y = 20; y < s.Box()->height() - 20; y += 15)
        for (int x = 20; x < s.Box()->width() - 20; x += 15) {
            const TRealPoint w = s.Schem()->View().ScreenToLocal(x, y);
            if (!ObjectsManadger->GetHitObject(RoundToInt(w.X), RoundToInt(w.Y)) && s.DrawnAround({x, y}, 8) == 0)
                return {x, y};
        }
    return {-1, -1};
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
    const QPoint empty = EmptyPlace(*this);
    ASSERT_GE(empty.x(), 0);

    // "Копировать" on an empty place: the warning, the summary line, no selection left.
    {
        TMenuDriver menu(QStringLiteral("Копировать"));
        Click(empty, Qt::RightButton);
        Idle(100);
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
        Idle(100);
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
    ASSERT_TRUE(s.ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Выделение")));
    const QPoint from(3, 3), to(s.Box()->width() - 4, s.Box()->height() - 4);
    s.Press(from);
    s.MoveTo((from + to) / 2, Qt::LeftButton);
    s.MoveTo(to, Qt::LeftButton);
    s.Release(to);
    TScenario::Idle(50);
    ASSERT_TRUE(s.ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Выделение")));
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
    const QPoint empty = EmptyPlace(*this);
    ASSERT_GE(empty.x(), 0);
    {
        TMenuDriver menu(QStringLiteral("Копировать (без систем т.сн.)"));
        Click(empty, Qt::RightButton);
        Idle(100);
    }
    Idle(50);
    EXPECT_FALSE(CopyState.CopyWithSystems);
    const QString copied = LastMessageLine();
    ASSERT_TRUE(copied.startsWith(QStringLiteral("Копирование элементов: успешно скопировано "))) << copied.toStdString();
    const int maxBefore = Server().Scalar(QStringLiteral("SELECT MAX(Id) FROM Schem WHERE IdObject = 1")).toInt();
    {
        TMenuDriver menu(QStringLiteral("Вставить без изменения координат"));
        Click(empty, Qt::RightButton);
        Idle(100);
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

TEST_F(Scenario, PasteAPipeWithItsNodesTakesItsEndValves)
{
    // The pipe from ТК-2 to У-1 has a valve at each end.
    const int tk2 = Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'ТК-2'")).toInt();
    const int u1 = Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = 'У-1'")).toInt();
    const int pipeId = Server()
                           .Scalar(QStringLiteral("SELECT Id FROM Uchastki WHERE IdObject = 1 AND abs(Nusel) IN (?, ?) AND abs(Kusel) IN (?, ?)"),
                                   {tk2, u1, tk2, u1})
                           .toInt();
    ASSERT_GT(pipeId, 0);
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

    const QPoint empty = EmptyPlace(*this);
    ASSERT_GE(empty.x(), 0);
    for (const char *command : {"Копировать", "Вставить"}) {
        TMenuDriver menu(QString::fromUtf8(command));
        Click(empty, Qt::RightButton);
        Idle(100);
    }
    Idle(50);
    ASSERT_TRUE(LastMessageLine().startsWith(QStringLiteral("Вставка элементов: успешно вставлено"))) << LastMessageLine().toStdString();

    // Every pasted edge joins the copies of its nodes (0 where a node was not copied).
    const int copy = GetNewId(pipeId);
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
    const QPoint second = EmptyPlace(*this);
    ASSERT_GE(second.x(), 0);
    {
        TMenuDriver menu(QStringLiteral("Вставить"));
        Click(second, Qt::RightButton);
        Idle(100);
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
