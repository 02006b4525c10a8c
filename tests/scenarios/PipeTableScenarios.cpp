// The pipe input-data windows as a user meets them: "ХВС" -> "Исходные" -> "Гидравлика" lists the
// water pipes; a material and then a diameter picked from the row's list are stored with the
// inner diameter the calculation reads, and the next calculation gives the pipe new losses; on
// the heating network the route toggle lists only the sections of the route, in route order.
#include "InputTableDriver.h"
#include "NetCalcScenario.h"
#include "TypeText.h"
#include "calc/HVSCalcParamsForm.h"
#include "calc/SourceDrainUch.h"
#include "calc/VLTablesGrid.h"
#include "db/SqlDb.h"
#include "model/Konturs.h"
#include "model/SchemObjectsArr.h"
#include "shell/MainHooks.h"
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QKeyEvent>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QToolButton>

namespace {

using Scenario = TScenario;

TTreeNode *RowOf(TSourceDatForm &w, int id)
{
    for (TTreeNode *n : ElementRows(w))
        if (TIshTree::Row(n)->ElemId == id)
            return n;
    return nullptr;
}

QStringList ListItems(const QComboBox &c)
{
    QStringList out;
    for (int i = 0; i < c.count(); ++i)
        out << c.itemText(i);
    return out;
}

// Picks an item of the open list as a user does: its first letters typed (the list moves to the
// first item starting with them), then Enter.
bool PickByTyping(QComboBox *c, const QString &text)
{
    if (!c)
        return false;
    TypeText(c, text);
    QTest::keyClick(c, Qt::Key_Return);
    TScenario::Idle(10);
    return true;
}

// The last item of the open list taken with End and Enter.
void PickLast(QComboBox *c)
{
    PressKey(c, Qt::Key_End);
    QTest::keyClick(c, Qt::Key_Return);
    TScenario::Idle(10);
}

// "Теплоснабжение" -> "Трубопроводы" -> "Исходные" -> "Гидравлика" listing the active contour with
// the contours nested in it; none when the window did not open.
TSourceUchForm *OpenHeatingPipesWithNested(TScenario &s, QStringList *MenuItems)
{
    TMenuDriver menu(QStringLiteral("Гидравлика"));
    if (!s.ClickRibbon(QStringLiteral("Теплоснабжение"), QStringLiteral("Трубопроводы"), QStringLiteral("Исходные")))
        return nullptr;
    menu.Wait();
    TScenario::Idle(20);
    *MenuItems = menu.Items;
    auto *w = s.form->findChild<TSourceUchForm *>(QStringLiteral("SourceUchForm_200"));
    if (!w)
        return nullptr;
    QTest::mouseClick(w->AreaKontur, Qt::LeftButton, {}, QPoint(6, w->AreaKontur->height() / 2));
    QTest::mouseClick(w->SubKontursCBox, Qt::LeftButton, {}, QPoint(6, w->SubKontursCBox->height() / 2));
    QTest::mouseClick(w->RefreshBtn, Qt::LeftButton);
    TScenario::Idle(10);
    return w;
}

struct PipeTableScenario : NetCalcScenario
{
    // "Расчет" -> "Поверочный" with the water dialog's defaults; the pipe's stored losses.
    double WaterLosses(int pipe)
    {
        ModalDriver drive([&](QWidget *w) {
            auto *d = qobject_cast<THVSCalcParamsForm *>(w);
            ASSERT_NE(d, nullptr);
            QTest::mouseClick(d->OkBtn, Qt::LeftButton);
        });
        if (!ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Поверочный")))
            return -1;
        WaitForEnd(source->GetCaption());
        MsgForm->ClearMsg();
        return Server().Scalar(QStringLiteral("SELECT Poteri FROM RezUchHydro WHERE IdObject = 1 AND Id = ? AND IdUser = "
                                              "(SELECT Id FROM Users WHERE Login = ?)"),
                               {pipe, QString::fromLatin1(TestServer::User)})
            .toDouble();
    }
    QVariant Hydro(const char *column, int pipe)
    {
        return Server().Scalar(QStringLiteral("SELECT %1 FROM UchHydroInfo WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(column)), {pipe});
    }
};

} // namespace

TEST_F(PipeTableScenario, AWaterPipesMaterialAndDiameterPickedInItsTableGiveItNewLosses)
{
    Activate(QStringLiteral("Водопроводная сеть"), obReservuar, QStringLiteral("РЧВ-1"));
    const int pipe = Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 22")).toInt();
    const double before = WaterLosses(pipe);
    ASSERT_GT(before, 0);

    ASSERT_TRUE(ClickRibbon(QStringLiteral("ХВС"), QStringLiteral("Гидравлика")));
    Idle(20);
    auto *w = form->findChild<TSourceUchForm *>(QStringLiteral("SourceUchForm_201"));
    ASSERT_NE(w, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    // the source's reach, the caption with the two blanks, the node captions
    EXPECT_TRUE(w->AreaIstok->isChecked());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Исходные данные - Трубопроводы  Источник: ") + ObjectsManadger->ActiveIstok.Caption);
    TTreeNode *row = RowOf(*w, pipe);
    ASSERT_NE(row, nullptr);
    const QString nusel = Server().Scalar(QStringLiteral("SELECT s.Cod FROM Uchastki u JOIN Schem s ON s.IdObject = 1 AND s.Id = ABS(u.Nusel) "
                                                         "WHERE u.IdObject = 1 AND u.Id = ?"),
                                          {pipe})
                              .toString();
    EXPECT_EQ(w->IshVST->Text(row, 0), nusel);
    EXPECT_EQ(w->SBarPanel0->text(), QStringLiteral("Элементов: %1").arg(ElementRows(*w).size()));
    // the read as the server took it: network, source, area kind, mode, base, no field, the diameter kind last
    const QString source = QString::number(ObjectsManadger->ActiveIstok.Id);
    EXPECT_EQ(LastInputCall(*this, "SourceUchDat", 1),
              (QStringList{QStringLiteral("SourceUchDat"), QString::number(ObjectsManadger->ActiveNetwork.Id), source, QStringLiteral("1"),
                           QStringLiteral("1"), QStringLiteral("2"), QString(), QString::number(ParamSet.Tables.IspDiam)}));

    // another material: stored with diameter 0, the diameter cell shows what is stored
    const int steel = Server().Scalar(QStringLiteral("SELECT Id FROM Materials WHERE Cap = 'Сталь'")).toInt();
    QComboBox *materials = OpenEditor<QComboBox>(*w, row, ColumnOf(*w, "IdDiamTab"));
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(materials->itemText(0), QStringLiteral("Не указано"));
    ASSERT_TRUE(PickByTyping(materials, QStringLiteral("Ст")));
    EXPECT_EQ(Hydro("IdMater", pipe).toInt(), steel) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Hydro("IdDiam", pipe).toInt(), 0);
    EXPECT_EQ(Hydro("Diam", pipe).toDouble(), 0.0);
    // the save: the object, the group's id, the pipe's id, mode 2, the field
    const QStringList save = LastInputCall(*this, "SourceUchDat", 2);
    ASSERT_EQ(save.size(), 8);
    EXPECT_EQ(save.mid(0, 6), (QStringList{QStringLiteral("SourceUchDat"), QStringLiteral("1"), source, QString::number(pipe), QStringLiteral("2"),
                                           QStringLiteral("0")}));
    EXPECT_TRUE(save[6].contains(QLatin1String("\"IdDiamTab\""))) << save[6].toStdString();
    row = RowOf(*w, pipe);
    EXPECT_EQ(w->IshVST->Text(row, ColumnOf(*w, "IdDiam")), QString());
    EXPECT_EQ(w->IshVST->Text(row, ColumnOf(*w, "IdDiamTab")), QStringLiteral("Сталь"));

    // the diameters offered are the steel ones, inner diameters by default
    QComboBox *diameters = OpenEditor<QComboBox>(*w, row, ColumnOf(*w, "IdDiam"));
    ASSERT_NE(diameters, nullptr);
    QStringList offered{QStringLiteral("Не указано")};
    Server().Run([&](ServerEngine &e) {
        SqlQuery q(e.Db(), QStringLiteral("SELECT DiamV FROM Diametrs WHERE IdMater = ? ORDER BY DiamV"));
        q.BindAll({steel});
        while (q.Next())
            offered << q.Value(0).toString();
    });
    EXPECT_EQ(ListItems(*diameters), offered);
    const QString chosen = offered.last();
    PickLast(diameters);
    const QVariant record = Server().Scalar(QStringLiteral("SELECT MIN(Id) FROM Diametrs WHERE IdMater = ? AND DiamV = ?"), {steel, chosen.toInt()});
    EXPECT_EQ(Hydro("IdDiam", pipe), record);
    EXPECT_EQ(Hydro("Diam", pipe).toDouble(), chosen.toDouble());
    EXPECT_EQ(w->IshVST->Text(RowOf(*w, pipe), ColumnOf(*w, "IdDiam")), chosen);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();

    // the next calculation reads the new diameter: other losses, as python3 recomputes them
    const double after = WaterLosses(pipe);
    EXPECT_GT(std::abs(after - before), 1e-6 * std::max(1.0, before)) << before << " " << after;
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    QStringList calls;
    Server().Run([&](ServerEngine &e) { calls = e.CalcCalls(); });
    ASSERT_FALSE(calls.isEmpty());
    const QStringList call = calls.last().split(QLatin1Char('|'));
    ASSERT_EQ(call.size(), 5);
    const QJsonObject r = Recompute("water", call[2].toInt(), call[3]);
    EXPECT_EQ(r["missing"].toInt(), 0) << QJsonDocument(r).toJson().toStdString();
    EXPECT_LT(r["flow"].toDouble(), 1e-3);
    EXPECT_LT(r["head"].toDouble(), 1e-3);
}

TEST_F(Scenario, TheRouteToggleListsOnlyTheRoutesSectionsInRouteOrder)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // the heating pipes of the active contour: a chain of three from a start node
    const int kontur = ObjectsManadger->ActiveKontur.Id;
    struct Edge
    {
        int id, from, to;
    };
    QVector<Edge> edges;
    Server().Run([&](ServerEngine &e) {
        SqlQuery q(e.Db(), QStringLiteral("SELECT s.Id, ABS(u.Nusel), ABS(u.Kusel) FROM Schem s JOIN Uchastki u ON u.IdObject = 1 AND u.Id = s.Id "
                                          "WHERE s.IdObject = 1 AND s.Tip = 2 ORDER BY s.Id"));
        while (q.Next())
            edges << Edge{q.Value(0).toInt(), q.Value(1).toInt(), q.Value(2).toInt()};
    });
    // the route: three consecutive sections from the first pipe's start
    QVector<int> route;
    int node = edges.first().from;
    const int start = node;
    for (int step = 0; step < 3; ++step)
        for (const Edge &e : edges)
            if (e.from == node && !route.contains(e.id)) {
                route << e.id;
                node = e.to;
                break;
            }
    ASSERT_EQ(route.size(), 3);
    const int end = node;

    QStringList items;
    auto *w = OpenHeatingPipesWithNested(*this, &items);
    ASSERT_NE(w, nullptr) << items.join(QLatin1Char('|')).toStdString();
    // with sub-contours the caption names the contour's full path
    QString full;
    GetKonturFullName(kontur, full);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Исходные данные - Трубопроводы  Вложенные от: ") + full);
    // rows of each group in the stored order
    int listed = 0;
    for (int g = 0; g < w->IshVST->TopCount(); ++g) {
        QVector<int> group;
        TTreeNode *top = w->IshVST->TopNode(g);
        for (int i = 0; i < top->ChildCount(); ++i)
            group << TIshTree::Row(top->Child(i))->ElemId;
        EXPECT_TRUE(std::is_sorted(group.begin(), group.end()));
        listed += int(group.size());
    }
    EXPECT_GT(listed, 3);
    QVector<int> ids;

    // no route picked
    QTest::mouseClick(w->ShowByMarshrutBtn, Qt::LeftButton);
    Idle(10);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Маршрут не обнаружен!")});
    EXPECT_TRUE(ElementRows(*w).isEmpty());
    EXPECT_EQ(w->SBarPanel0->text(), QStringLiteral("Элементов: 0"));
    messages.clear();

    // the two ends of the route marked as route points
    for (int id : {start, end}) {
        TSchemObject *o = nullptr;
        for (TObjType t : {obUsel, obTKam, obKotel, obCTP, obPotr})
            if (TSchemObjectsArr *a = ObjectsManadger->Objects(t); a && !o)
                o = a->Find(id);
        ASSERT_NE(o, nullptr) << id;
        o->ToggleOnWay();
    }
    QTest::mouseClick(w->RefreshBtn, Qt::LeftButton);
    Idle(10);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    ids.clear();
    for (TTreeNode *n : ElementRows(*w))
        ids << TIshTree::Row(n)->ElemId;
    // the route's sections of the area only, read from the route's end
    QVector<int> expected;
    const TIntArr path = ObjectsManadger->GetMarshrut(2);
    for (int i = int(path.size()) - 1; i >= 0; --i)
        if (route.contains(path[i]))
            expected << path[i];
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(ids.size(), 3);
    EXPECT_EQ(w->SBarPanel0->text(), QStringLiteral("Элементов: 3"));

    // a second click of the action brings the window forward with its rows
    TMenuDriver again(QStringLiteral("Гидравлика"));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Теплоснабжение"), QStringLiteral("Трубопроводы"), QStringLiteral("Исходные")));
    again.Wait();
    Idle(10);
    EXPECT_EQ(form->findChildren<TSourceUchForm *>().size(), 1);
    EXPECT_EQ(ElementRows(*w).size(), 3);
}

// Three sections checked, "группой" down and "Да": a roughness typed into one of them is stored in
// the three sections' records and shown in their rows while every other section keeps its own;
// an unchecked section edited in group mode shows what is stored.
TEST_F(Scenario, ARoughnessTypedInGroupModeIsStoredInTheCheckedSectionsOnly)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // the active contour with those nested in it: sections of several groups
    QStringList items;
    auto *w = OpenHeatingPipesWithNested(*this, &items);
    ASSERT_NE(w, nullptr) << items.join(QLatin1Char('|')).toStdString();
    for (int i = 0; i < w->IshVST->TopCount(); ++i)
        w->IshVST->SetExpanded(w->IshVST->TopNode(i), true);
    const QVector<TTreeNode *> rows = ElementRows(*w);
    ASSERT_GE(rows.size(), 5);
    const int col = ColumnOf(*w, "SherP");
    ASSERT_GE(col, 0);
    ASSERT_EQ(TIshTree::Row(rows[1])->Values[size_t(col)]->Access, 2) << "the administrator edits the roughness";
    // every heating section's stored roughness with its type
    const auto stored = [this] {
        QMap<int, QString> out;
        Server().Run([&](ServerEngine &e) {
            SqlQuery q(e.Db(), QStringLiteral("SELECT s.Id, typeof(u.SherP) || ':' || quote(u.SherP) FROM Schem s LEFT JOIN UchInfo u ON u.IdObject = 1 "
                                              "AND u.Id = s.Id WHERE s.IdObject = 1 AND s.Tip = 2"));
            while (q.Next())
                out.insert(q.Value(0).toInt(), q.Value(1).toString());
        });
        return out;
    };
    const auto changedIds = [](const QMap<int, QString> &before, const QMap<int, QString> &after) {
        QList<int> out;
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            if (before.value(it.key()) != it.value())
                out << it.key();
        return out;
    };
    QList<int> checked;
    for (int i = 1; i <= 3; ++i) {
        w->IshVST->setCurrentIndex(w->IshVST->IndexOf(rows[i], 0));
        QTest::keyClick(w->IshVST, Qt::Key_Space);
        checked << TIshTree::Row(rows[i])->ElemId;
    }
    std::sort(checked.begin(), checked.end());
    EXPECT_EQ(w->SBarPanel2->text(), QStringLiteral("Выделено: 3"));
    QTest::mouseClick(w->SetSelectValuesBtn, Qt::LeftButton);
    ASSERT_TRUE(w->SetSelectValuesBtn->isChecked());
    answer = true;
    questions.clear();
    auto before = stored();
    ASSERT_TRUE(TypeIntoCell(*w, rows[2], col, QStringLiteral("0,65")));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith(QStringLiteral("Изменение для ВСЕХ выделенных элементов.")));
    auto after = stored();
    EXPECT_EQ(changedIds(before, after), checked);
    for (int id : checked)
        EXPECT_EQ(after.value(id), QStringLiteral("real:0.65")) << id;
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(w->IshVST->Text(rows[i], col), QStringLiteral("0,65"));
    // the unchecked first row: the checked ones take the value, it keeps showing its own
    const QString shown = w->IshVST->Text(rows[0], col);
    before = after;
    ASSERT_TRUE(TypeIntoCell(*w, rows[0], col, QStringLiteral("0,8")));
    after = stored();
    EXPECT_EQ(changedIds(before, after), checked);
    EXPECT_EQ(w->IshVST->Text(rows[0], col), shown);
    EXPECT_EQ(w->IshVST->Text(rows[3], col), QStringLiteral("0,8"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(Scenario, TheHydraulicsActionOpensNothingOnDrainageWasteAndElectricNetworks)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    for (const char *net : {"Сеть водоотведения", "Сеть сбора ТКО", "Электрическая сеть"}) {
        SCOPED_TRACE(net);
        if (!ChooseNetwork(QString::fromUtf8(net)))
            continue;
        QAction *a = MainServices.Action ? MainServices.Action(QStringLiteral("acSource_Uch")) : nullptr;
        ASSERT_NE(a, nullptr);
        a->trigger();
        Idle(10);
        EXPECT_TRUE(form->findChildren<TSourceUchForm *>().isEmpty());
    }
    // the drainage pipes have their own window, with the drainage pipe as its element kind
    ASSERT_TRUE(ChooseNetwork(QStringLiteral("Сеть водоотведения")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Водоотведение"), QStringLiteral("Трубопроводы")));
    Idle(20);
    auto *d = form->findChild<TSourceDrainUchForm *>(QStringLiteral("SourceDrainUchForm_202"));
    ASSERT_NE(d, nullptr) << messages.join(QLatin1Char('|')).toStdString();
    QTest::mouseClick(d->AreaKontur, Qt::LeftButton, {}, QPoint(6, d->AreaKontur->height() / 2));
    QTest::mouseClick(d->RefreshBtn, Qt::LeftButton);
    Idle(10);
    const QVector<TTreeNode *> rows = ElementRows(*d);
    ASSERT_FALSE(rows.isEmpty());
    // a stored kind shows its caption; the row keeps no type code of its own
    EXPECT_EQ(d->IshVST->Text(rows.first(), ColumnOf(*d, "UchType")), QStringLiteral("Бытовая"));
    EXPECT_EQ(TIshTree::Row(rows.first())->Tip, 0);
    EXPECT_EQ(d->ColArray.size(), 10);
}

TEST_F(Scenario, AResultWindowsActionIsGreyedWithTheModuleItComesWith)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TMenuDriver menu;
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Теплоснабжение"), QStringLiteral("Трубопроводы"), QStringLiteral("Результаты")));
    menu.Wait();
    EXPECT_EQ(menu.Items, (QStringList{QStringLiteral("Трубопроводы"), QStringLiteral("Рекомендуемые диаметры")}));
    EXPECT_TRUE(menu.Enabled.isEmpty());
    for (const char *name : {"acResUchastki", "acRecDiams"}) {
        QAction *a = MainServices.Action(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->isEnabled());
        EXPECT_EQ(a->statusTip(), QStringLiteral("станет доступно с модулем результатов расчета"));
    }
    // the heat-loss summary and the reliability windows came with their modules
    EXPECT_FALSE(MainServices.Action(QStringLiteral("acSvPoteriTable"))->statusTip().contains(QStringLiteral("станет доступно")));
    EXPECT_TRUE(MainServices.Action(QStringLiteral("acPipesReliability"))->isEnabled());
    EXPECT_EQ(MainServices.Action(QStringLiteral("acPipesReliability"))->statusTip(),
              QStringLiteral("Результаты расчета показателей надежности трубопроводов"));
}
