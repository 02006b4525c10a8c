// The route actions of "Расчет" and the reliability analysis as the demo user runs them: the
// seven actions where the user finds them, the modes "Отметить" changes, a route from the boiler
// house to the school marked by clicks, shown (the server's sections drawn as the route), shown
// along the return pipe, selected, hidden, its terrain profile in the order of travel; then
// "Надежность" → "Расчет" along the route, the message, the consumers coloured by reliability,
// "Строения" with values equal to an independent python3 recomputation, "Трубопроводы".
#include "ExternalTool.h"
#include "ScenarioKit.h"
#include "analysis/reliability/PipesReliabilityForm.h"
#include "analysis/reliability/PotrsReliabilityForm.h"
#include "analysis/reliability/ReliabilityCalcParamsForm.h"
#include "model/EdgeObject.h"
#include "model/PolyPixObject.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectLinks.h"
#include "model/SchemObjectsArr.h"
#include "platform/Ribbon.h"
#include "platform/TreeGrid.h"
#include "shell/server/ClientDataModul.h"
#include "schemcore/VLSchemState.h"
#include "shell/settings/VLSettings.h"
#include "viewmodes/ResultColours.h"
#include "viewmodes/ViewModes.h"
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <cmath>

namespace {

using Scenario = TScenario;

// The route's sections as the server gives them, in the order of travel.
QVector<int> ServerRoute(int From, int To)
{
    // Object and network are fixed at 1, so this fits only routes inside them. The start goes in
    // twice, as the source and as the first of the points: From 5 and To 9 give the points "5,9".
    int object = 1, network = 1, istok = From;
    QString points = QStringLiteral("%1,%2").arg(From).arg(To);
    QVector<int> ids;
    const QString path = DM->AppServer(QStringLiteral("GetUchPath"), {VarRef(object), VarRef(network), VarRef(istok), QString(), QString(),
                                                                      VarRef(points), 2})
                             .toString();
    // Skipping empty parts makes an empty reply an empty list instead of a single 0. The order is
    // kept as received ("12,7,30" gives 12, 7, 30), because the profile check depends on it.
    for (const QString &p : path.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << p.toInt();
    return ids;
}

// The centre of an element's stored frame.
TRealPoint RouteElemCentre(TScenario &S, int Id)
{
    // The expression becomes part of the SQL text, as a bound parameter can hold a value but not a
    // column expression; only the id is bound. Reading the table keeps the result independent of
    // the client's own objects.
    const auto v = [&](const char *e) {
        return S.Server().Scalar(QStringLiteral("SELECT %1 FROM Schem WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(e)), {Id}).toDouble();
    };
    return {v("(XMin + XMax) / 2"), v("(YMin + YMax) / 2")};
}

// Ids of the pipes the client's model now marks as the route. They come back in ascending order,
// not in the order of travel, so a server route has to be sorted before the two are compared.
QVector<int> PathPipes()
{
    QVector<int> out;
    TSchemObjectsArr &pipes = *ObjectsManadger->Objects(obTruba);
    // The cast gives null for an empty slot or an object that is not an edge, and such entries are
    // passed over.
    for (int i = 0; i < pipes.Count(); ++i)
        if (auto *e = dynamic_cast<TEdgeObject *>(pipes[i]); e && e->IsPath())
            out << e->Id();
    std::sort(out.begin(), out.end());
    return out;
}

// Chooses an item of a split button's list as the user does.
void ChooseFromList(QToolButton *Button, const QString &Item)
{
    // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test goes
    // on with its next line.
    ASSERT_NE(Button, nullptr);
    TMenuDriver menu(Item);
    // The polling has to run before the list opens, because showMenu() does not return until the
    // menu is closed; the item is chosen from inside that call.
    menu.poll.start();
    Button->showMenu();
    ASSERT_TRUE(menu.Seen) << Item.toStdString();
    TScenario::Idle(20);
}

} // namespace

TEST_F(Scenario, TheRouteActionsStandWhereTheUserFindsThemAndSwitchTheModes)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TMainCForm &f = *form;
    // One expected action. inList decides where it is looked for: in the drop-down list of
    // "Показать", or as a button of its own in the named group.
    struct TRow
    {
        const char *action, *caption, *hint, *group;
        bool inList, enabled;
    };
    const TRow rows[] = {
        {"acPezoWay", "Отметить", "Построение пути для пьезометра", "Маршрут", false, true},
        {"acShowMarshrut", "Показать", "Выделение маршрута на схеме", "Маршрут", false, true},
        {"acShowMarshrutByObr", "По обр. трубопроводу", "", "Маршрут", true, true},
        {"acSelectPathElems", "Выделить", "Выделить на схеме элементы маршрута", "Маршрут", true, true},
        {"acGetProfile", "Профиль", "", "Маршрут", true, true},
        {"acClearPath", "Скрыть маршрут", "", "Маршрут", true, true},
        // no piezometric graphs module yet: greyed, its hint says which module brings it
        {"acPezoByPoints", "Пьезометр", "(станет доступно с модулем пьезометрических графиков)", "Пьезометр", false, false},
    };
    QToolButton *show = RibbonButton(QStringLiteral("Расчет"), QStringLiteral("Показать"), QStringLiteral("Маршрут"));
    ASSERT_NE(show, nullptr);
    ASSERT_NE(show->menu(), nullptr);
    // The list is taken once, and membership is tested by pointer, so an item with the right
    // caption but another QAction behind it would not pass.
    const QList<QAction *> list = show->menu()->actions();
    for (const TRow &r : rows) {
        SCOPED_TRACE(r.action);
        QAction *a = f.Action(QString::fromLatin1(r.action));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(r.caption));
        // An empty hint is contained in any string, so the rows with "" put no condition on the
        // status tip.
        EXPECT_TRUE(a->statusTip().contains(QString::fromUtf8(r.hint))) << a->statusTip().toStdString();
        if (r.inList)
            EXPECT_TRUE(list.contains(a));
        else
            EXPECT_NE(RibbonButton(QStringLiteral("Расчет"), QString::fromUtf8(r.caption), QString::fromUtf8(r.group)), nullptr);
        EXPECT_EQ(a->isEnabled(), r.enabled);
    }
    // "Скрыть маршрут" after a separator
    const int hide = int(list.indexOf(f.Action(QStringLiteral("acClearPath"))));
    // indexOf gives -1 for a missing action, and 0 would leave no item before it; both must stop
    // the test before list[hide - 1] is read.
    ASSERT_GT(hide, 0);
    EXPECT_TRUE(list[hide - 1]->isSeparator());
    EXPECT_TRUE(f.Action(QStringLiteral("acPezoWay"))->isCheckable());

    // In the selection mode "Отметить" leaves it and greys "Выделение" and "Линейка".
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Выделение")));
    // Confirms that the selection mode is really on. Otherwise the later check that it is off
    // would pass without "Отметить" having done anything.
    ASSERT_TRUE(SchemState.Has(mdSelect));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Отметить")));
    EXPECT_FALSE(SchemState.Has(mdSelect));
    for (const char *name : {"acSelElems", "acMeasureLine"}) {
        EXPECT_FALSE(f.Action(QString::fromLatin1(name))->isChecked()) << name;
        EXPECT_FALSE(f.Action(QString::fromLatin1(name))->isEnabled()) << name;
    }
    // "Показать" is greyed while the marking mode is on. This is why the other route tests click
    // "Отметить" a second time before they show the route.
    EXPECT_FALSE(f.Action(QStringLiteral("acShowMarshrut"))->isEnabled());
    EXPECT_TRUE(f.Action(QStringLiteral("acInfoObjMode"))->isEnabled());
    EXPECT_TRUE(f.Action(QStringLiteral("acMoveScreen"))->isEnabled());
    // The second click on the same checkable button ends the marking, and the three greyed actions
    // must come back.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Отметить")));
    for (const char *name : {"acSelElems", "acMeasureLine", "acShowMarshrut"})
        EXPECT_TRUE(f.Action(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(Scenario, MarkARouteShowSelectHideItAndDrawItsProfile)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TMainCForm &f = *form;
    TSchemObject *boiler = ByCode(obKotel, QStringLiteral("Котельная №1"));
    TSchemObject *school = ByCode(obPotr, QStringLiteral("Школа ул. Северная, 3"));
    ASSERT_TRUE(boiler && school);
    // Nothing marked: "Показать" does nothing.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Показать")));
    // The baseline: with no pipe marked here, whatever PathPipes() returns later comes from the
    // route marked below.
    EXPECT_TRUE(PathPipes().isEmpty());

    ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Отметить")));
    // The order of the clicks sets the direction of travel. The comparison below is sensitive to
    // order and compares pointers, so the boiler house must come first and both points must be the
    // model's own objects.
    Click(CentreOfElem(boiler));
    Click(CentreOfElem(school));
    ASSERT_EQ(PezoRoutePoints, (QVector<TSchemObject *>{boiler, school}));
    EXPECT_TRUE(boiler->OnWay() && school->OnWay());
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Отметить")));

    ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Показать")));
    // The expected route is asked of the server directly, not taken from what the client drew. The
    // size check also makes route.first() below valid.
    const QVector<int> route = ServerRoute(boiler->Id(), school->Id());
    ASSERT_EQ(route.size(), 4);
    // A sorted copy serves the comparisons with PathPipes(); route itself keeps the order of
    // travel for the width and profile checks.
    QVector<int> sorted = route;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(PathPipes(), sorted);
    // drawn twice as wide as before
    auto *first = dynamic_cast<TEdgeObject *>(ObjectsManadger->Objects(obTruba)->Find(route.first()));
    ASSERT_NE(first, nullptr);
    // A default thickness of 1.5, for example, must now read 3. One section stands for the whole
    // route here.
    EXPECT_NEAR(first->Tol(), 2 * first->GetDefTol(), 1e-9);

    // "По обр. трубопроводу" adds the return route to the shown one.
    QToolButton *show = RibbonButton(QStringLiteral("Расчет"), QStringLiteral("Показать"), QStringLiteral("Маршрут"));
    ChooseFromList(show, QStringLiteral("По обр. трубопроводу"));
    // The set of marked pipes must stay the same: the return route runs over the same elements, so
    // no id is added or lost.
    EXPECT_EQ(PathPipes(), sorted);

    // "Выделить" selects the route and keeps what was selected.
    TSchemObject *other = ByCode(obPotr, QStringLiteral("Детский сад ул. Южная, 2"));
    ASSERT_NE(other, nullptr);
    // Selected beforehand and off the route, so it would lose its selection if the action cleared
    // the old one first.
    other->Select(true);
    ChooseFromList(show, QStringLiteral("Выделить"));
    EXPECT_TRUE(other->IsSelected());
    for (int id : route)
        EXPECT_TRUE(ObjectsManadger->Objects(obTruba)->Find(id)->IsSelected()) << id;

    // "Профиль": the route's vertices in the order of travel, from the boiler house on.
    TRealPointsArr profile;
    // ShowProfile is a static hook shared by the whole program. It is put back right after the
    // choice, because the replacement writes to a local variable of this test and must not outlive
    // it.
    const auto keep = TMainCForm::ShowProfile;
    TMainCForm::ShowProfile = [&](const TRealPointsArr &p) { profile = p; };
    ChooseFromList(show, QStringLiteral("Профиль"));
    TMainCForm::ShowProfile = keep;
    TRealPointsArr expected;
    for (int id : route) {
        // Vertices are appended section by section with no merging at the joints: sections of 2
        // and 3 vertices give 5 points, and a shared joint appears twice.
        const TRealPointsArr v = dynamic_cast<TPolyPixObject *>(ObjectsManadger->Objects(obTruba)->Find(id))->GetPoints();
        expected.insert(expected.end(), v.begin(), v.end());
    }
    // The sizes must match before the loop, which indexes expected by the length of profile.
    ASSERT_EQ(profile.size(), expected.size());
    for (std::size_t i = 0; i < profile.size(); ++i) {
        EXPECT_DOUBLE_EQ(profile[i].X, expected[i].X) << i;
        EXPECT_DOUBLE_EQ(profile[i].Y, expected[i].Y) << i;
    }
    // A check of direction that does not rest on GetPoints() alone: the expected list above is
    // built from the same vertices, while these centres come from the database. The first point
    // must lie nearer the boiler house, the last nearer the school.
    const TRealPoint b = RouteElemCentre(*this, boiler->Id()), s = RouteElemCentre(*this, school->Id());
    const auto dist = [](TRealPoint p, TRealPoint q) { return std::hypot(p.X - q.X, p.Y - q.Y); };
    EXPECT_LT(dist(profile.front(), b), dist(profile.front(), s));
    EXPECT_LT(dist(profile.back(), s), dist(profile.back(), b));

    // "Скрыть маршрут" clears the drawing and keeps the points.
    ChooseFromList(show, QStringLiteral("Скрыть маршрут"));
    EXPECT_TRUE(PathPipes().isEmpty());
    // Hiding resets only the marks on the pipes; the two chosen points are separate state and
    // survive it.
    EXPECT_EQ(PezoRoutePoints.size(), 2);

    // "Пьезометр" waits for its module: greyed.
    EXPECT_FALSE(f.Action(QStringLiteral("acPezoByPoints"))->isEnabled());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // The list is global and holds pointers to this session's elements, so it is emptied before
    // another test can meet them.
    PezoRoutePoints.clear();
}

TEST_F(Scenario, RunTheReliabilityAlongARouteAndReadTheBuildings)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *boiler = ByCode(obKotel, QStringLiteral("Котельная №1"));
    TSchemObject *school = ByCode(obPotr, QStringLiteral("Школа ул. Северная, 3"));
    ASSERT_TRUE(boiler && school);
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Отметить")));
    Click(CentreOfElem(boiler));
    Click(CentreOfElem(school));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Отметить")));
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Показать")));

    // A consumer first: the route is refused and the dialog stays.
    ModalDriver drive([&](QWidget *w) {
        // Runs while the dialog is open. The driver is created before the ribbon click so that it
        // is already in place when the dialog appears.
        auto *d = qobject_cast<TReliabilityCalcParamsForm *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Параметры расчета"));
        for (QLineEdit *e : {d->MinTempEdit, d->TauHolEdit, d->TempSrEdit})
            EXPECT_EQ(e->text(), QStringLiteral("0"));
        EXPECT_FALSE(d->SelElemsCB->isChecked());
        // The click lands half a height in from the left edge, at (10, 10) for a box 20 high,
        // which is on the check mark. The middle of a wide widget may lie beyond the area that
        // reacts.
        QTest::mouseClick(d->SelElemsCB, Qt::LeftButton, {}, QPoint(d->SelElemsCB->height() / 2, d->SelElemsCB->height() / 2));
        const auto type = [](QLineEdit *e, const QString &text) {
            // Selecting everything first makes the typed text replace the initial "0" instead of
            // joining it.
            e->selectAll();
            QTest::keyClicks(e, text);
        };
        type(d->MinTempEdit, QStringLiteral("-30"));
        // The field drops the letter as it is typed, so "1x00" must read "100".
        type(d->TauHolEdit, QStringLiteral("1x00"));
        type(d->TempSrEdit, QStringLiteral("-3.5"));
        EXPECT_EQ(d->TauHolEdit->text(), QStringLiteral("100"));
        // The typed point appears as the locale's own separator: "-3,5" where that is a comma.
        EXPECT_EQ(d->TempSrEdit->text(), QStringLiteral("-3") + QLocale().decimalPoint() + QStringLiteral("5"));
        QTest::mouseClick(d->OkBtn, Qt::LeftButton);
    });
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Надежность"), QStringLiteral("Расчет")));
    // The result is awaited through its message; the stored rows and colours below are read only
    // after it has come.
    ASSERT_TRUE(Until([&] { return messages.contains(QStringLiteral("Расчет произведен успешно!")); }))
        << messages.join(QLatin1Char('|')).toStdString();
    // Proves that the dialog was met, since the checks inside the driver would otherwise have been
    // silently left out.
    EXPECT_EQ(drive.seen, QByteArray("TReliabilityCalcParamsForm"));
    // Stricter than the wait above: a second message of any kind fails here.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Расчет произведен успешно!")});
    EXPECT_TRUE(PotrModes == (TViewsTypesSet{pNadezh}));
    EXPECT_TRUE(UchModes == (TViewsTypesSet{uNil}));

    // Stored: the route's four sections and the school alone.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM ReliabilityUch")).toInt(), 4);
    // Exactly one row is required, which also lets the Nedootpusk query further down do without a
    // WHERE clause.
    ASSERT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM ReliabilityPotr")).toInt(), 1);
    const double P = Server().Scalar(QStringLiteral("SELECT P FROM ReliabilityPotr WHERE Id = ?"), {school->Id()}).toDouble();
    const double K = Server().Scalar(QStringLiteral("SELECT K FROM ReliabilityPotr WHERE Id = ?"), {school->Id()}).toDouble();
    // coloured by reliability against the norm
    EXPECT_EQ(school->ColBgnd(), NadezhFill(P, K));

    // "Строения": the school's row under its source.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Надежность"), QStringLiteral("Строения")));
    auto *w = qobject_cast<TPotrsReliabilityForm *>(WindowCaptioned(QStringLiteral("Надежность - Строения")));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Until([&] { return w->StatusLabel->text() == QStringLiteral("Элементов: 1"); })) << w->StatusLabel->text().toStdString();
    // The top node is the source and its child the consumer, so the school is read one level down.
    ASSERT_EQ(w->Tree->TopCount(), 1);
    TTreeNode *row = w->Tree->TopNode(0)->Child(0);
    ASSERT_NE(row, nullptr);
    const QLocale loc;
    // The window shows five decimals in the user's locale, so 0.98 is expected as "0.98000" or
    // "0,98000".
    EXPECT_EQ(w->Tree->Text(row, 4), loc.toString(P, 'f', 5));
    EXPECT_EQ(w->Tree->Text(row, 5), loc.toString(K, 'f', 5));
    EXPECT_EQ(w->Tree->Text(row, 3), loc.toString(16.0, 'g', 15));

    // The stored values equal python's.
    const QString options = QStringLiteral("DefYear=%1, Period=%2, TempMin=-30, TempSr=-3.5, TauHol=100")
                                .arg(ParamSet.RasPoteri.UchVvod)
                                .arg(SerialToDateTime(ObjectsManadger->ActivePeriod.aDate).date().toString(QStringLiteral("dd.MM.yyyy")));
    // The sections go to the script in the order of travel, joined by commas, together with the
    // same database file the server uses.
    QStringList path;
    for (int id : ServerRoute(boiler->Id(), school->Id()))
        path << QString::number(id);
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                        {QStringLiteral(VELMOR_FIXTURES "/calc/reliability_check.py"), Server().DatabasePath(), QStringLiteral("1"),
                                         QStringLiteral("1"), QString::number(boiler->Id()), options, QString::number(school->Id()),
                                         path.join(QLatin1Char(','))});
    // No result at all means the interpreter could not be run, and the test ends as skipped; a
    // script that runs and fails is a real failure through its exit code.
    if (!py)
        GTEST_SKIP() << "python3 is not installed";
    ASSERT_EQ(py->ExitCode, 0) << py->Err.toStdString();
    // A missing key yields an empty array, which the size check catches. The three values are P, K
    // and Nedootpusk, in that order.
    const QJsonArray e = QJsonDocument::fromJson(py->Out.toUtf8()).object()["buildings"].toObject()[QString::number(school->Id())].toArray();
    ASSERT_EQ(e.size(), 3) << py->Out.toStdString();
    // The tolerance allows for rounding differences between two separate floating-point
    // calculations.
    EXPECT_NEAR(P, e[0].toDouble(), 1e-9);
    EXPECT_NEAR(K, e[1].toDouble(), 1e-9);
    EXPECT_NEAR(Server().Scalar(QStringLiteral("SELECT Nedootpusk FROM ReliabilityPotr")).toDouble(), e[2].toDouble(), 1e-9);
    EXPECT_LT(P, 1);

    // Thresholds: K at exactly the school's value is no tint, just above it tints.
    const auto tint = [&] { return PotrRowColor(*row->DataAs<TPotrNode>(), w->KPorog, w->PPorog); };
    // A P threshold of 0 takes P out of the decision, so the tint below depends on K alone.
    w->PPorogEdit->setText(QStringLiteral("0"));
    // Seventeen significant digits carry a double through text unchanged. With fewer, the
    // threshold could land slightly off K and the test of exact equality would mean nothing.
    w->KPorogEdit->setText(QString::number(K, 'g', 17));
    EXPECT_EQ(tint(), QColor(Qt::white));
    // The next representable double towards 2.0, the smallest possible step above a K below 2; it
    // shows that the comparison is strict.
    w->KPorogEdit->setText(QString::number(std::nextafter(K, 2.0), 'g', 17));
    EXPECT_EQ(tint(), kBelowThresholdColor);
    w->KPorogEdit->setText(QStringLiteral("abc"));
    // Text that is not a number counts as a threshold of 0, which tints nothing here.
    EXPECT_EQ(w->KPorog, 0);
    EXPECT_EQ(tint(), QColor(Qt::white));

    // "Трубопроводы": both lines of the four sections.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Надежность"), QStringLiteral("Трубопроводы")));
    auto *pw = qobject_cast<TPipesReliabilityForm *>(WindowCaptioned(QStringLiteral("Надежность - Трубопроводы")));
    ASSERT_NE(pw, nullptr);
    // Four sections with a supply and a return line each make 8 rows; with the supply line alone,
    // 4 remain.
    ASSERT_TRUE(Until([&] { return pw->StatusLabel->text() == QStringLiteral("Элементов: 8"); })) << pw->StatusLabel->text().toStdString();
    // "Только подающий трубопровод" halves the rows at the next loading.
    pw->OnlyPodCB->setChecked(true);
    QTest::mouseClick(pw->RefreshBtn, Qt::LeftButton);
    ASSERT_TRUE(Until([&] { return pw->StatusLabel->text() == QStringLiteral("Элементов: 4"); })) << pw->StatusLabel->text().toStdString();
    // Still the single message of the calculation: opening and reloading the two windows must add
    // none.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Расчет произведен успешно!")}) << messages.join(QLatin1Char('|')).toStdString();
    PezoRoutePoints.clear();
}
