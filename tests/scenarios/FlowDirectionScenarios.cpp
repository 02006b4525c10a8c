// "Схема" → "Направления по расходу" after a calculation: the demo pipe drawn against its flow is
// turned (its drawn vertices, its stored ends and vertices, its stored flow now positive) and a
// second run turns nothing; the refusals without results and on other network kinds.
#include "NetCalcScenario.h"
#include "calc/RasParamsForm.h"
#include "model/EdgeObject.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectsArr.h"
#include "model/blob/GeomSQL.h"
#include "schematic/Msg.h"
#include <QLineEdit>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

// The helpers read the stored side through SQL, so that a test can compare it with the objects the
// schematic holds in memory.
struct FlowDirectionScenario : NetCalcScenario
{
    int Id(const char *cod) { return Server().Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Cod = ?"), {QString::fromUtf8(cod)}).toInt(); }
    // Calculation results are stored per user, so reading or changing them needs the Id behind the
    // demo login.
    int User() { return Server().Scalar(QStringLiteral("SELECT Id FROM Users WHERE Login = ?"), {QString::fromLatin1(TestServer::User)}).toInt(); }
    // The stored ends of a pipe as "start,end".
    QString StoredEnds(int pipe)
    {
        // The order carries the direction: a pipe from 12 to 7 reads "12,7" and after turning
        // "7,12".
        return Server().Scalar(QStringLiteral("SELECT Nusel || ',' || Kusel FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {pipe}).toString();
    }
    TRealPointsArr StoredPoints(int pipe)
    {
        TRealPointsArr pts;
        ReadPolylineFromBytes(Server().Scalar(QStringLiteral("SELECT Shape FROM Schem WHERE IdObject = 1 AND Id = ?"), {pipe}).toByteArray(), pts);
        return pts;
    }
    double StoredFlow(int pipe)
    {
        // A negative value means that the flow runs against the direction in which the pipe is
        // stored.
        return Server().Scalar(QStringLiteral("SELECT RashodP FROM RezUch WHERE IdObject = 1 AND IdUser = ? AND Id = ?"), {User(), pipe}).toDouble();
    }
    // The heating calculation at -10 as the user runs it.
    void Calculate()
    {
        SelectTab(QStringLiteral("Расчет"));
        form->TemperEdit->setFocus();
        form->TemperEdit->selectAll();
        // The temperature is typed as the current locale writes it, and Return finishes the entry
        // before the calculation is started.
        QTest::keyClicks(form->TemperEdit, QLocale().toString(-10));
        QTest::keyClick(form->TemperEdit, Qt::Key_Return);
        // The driver is in place before the ribbon click that brings up the parameters dialog.
        // Windows of another type fail the cast and are left alone.
        ModalDriver drive([](QWidget *w) {
            if (auto *d = qobject_cast<TRasParamsForm *>(w))
                QTest::mouseClick(d->OkBtn, Qt::LeftButton);
        });
        ASSERT_TRUE(ClickRibbon(QStringLiteral("Расчет"), QStringLiteral("Поверочный")));
        // The results are read from the database afterwards, so the helper waits for the panel's
        // line that the calculation has ended.
        ASSERT_TRUE(Until([&] { return PanelTexts().contains(QStringLiteral("Окончание расчета: Котельная №1")); }));
    }
    // Like Calculate, this returns void because gtest's fatal assertions need it.
    void Correct() { ASSERT_TRUE(ClickRibbon(QStringLiteral("Схема"), QStringLiteral("Направления по расходу"))); }
};

} // namespace

TEST_F(FlowDirectionScenario, ThePipeDrawnAgainstItsFlowIsTurnedOnceAndStaysTurned)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    const int tk3 = Id("ТК-3"), tk5 = Id("ТК-5");
    // The pipe is looked up by its ends while it still runs from ТК-5 to ТК-3. After the turn this
    // query would no longer find it, so the Id is kept.
    const int pipe = Server().Scalar(QStringLiteral("SELECT Id FROM Uchastki WHERE IdObject = 1 AND Nusel = ? AND Kusel = ?"), {tk5, tk3}).toInt();
    ASSERT_GT(pipe, 0);
    Calculate();
    messages.clear();
    const double flow = StoredFlow(pipe);
    // This is the precondition of the whole test: with a flow of zero or more there would be
    // nothing to turn.
    ASSERT_LT(flow, 0);
    const TRealPointsArr before = StoredPoints(pipe);
    // With two vertices, turning the pipe means swapping the first and the last, which the checks
    // below rely on.
    ASSERT_EQ(before.size(), 2u);
    auto *edge = dynamic_cast<TEdgeObject *>(ObjectsManadger->GetObjsArray(obTruba).ObjectsArr->Find(pipe));
    ASSERT_NE(edge, nullptr);
    // The point is copied before the correction, because the edge's own vertices are reversed in
    // place of the old ones.
    const TRealPoint drawnStart = edge->GetPoints().front();

    // "Да": the pipe turns.
    answer = true;
    Correct();
    EXPECT_EQ(questions, QStringList{QStringLiteral("Корректировка топологии согласно результатам расчета! Продолжить?")});
    EXPECT_EQ(messages, QStringList{QStringLiteral("Корректировка завершена!")});
    EXPECT_EQ(StoredEnds(pipe), QStringLiteral("%1,%2").arg(tk3).arg(tk5));
    // The ends are stored in Schem as well as in Uchastki, and both have to turn together.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT Nusel || ',' || Kusel FROM Schem WHERE IdObject = 1 AND Id = ?"), {pipe}).toString(),
              QStringLiteral("%1,%2").arg(tk3).arg(tk5));
    const TRealPointsArr after = StoredPoints(pipe);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_NEAR(after[0].X, before[1].X, 1e-6);
    EXPECT_NEAR(after[0].Y, before[1].Y, 1e-6);
    EXPECT_NEAR(after[1].X, before[0].X, 1e-6);
    EXPECT_NEAR(after[1].Y, before[0].Y, 1e-6);
    // The drawing starts where it ended; the stored flow follows the new direction.
    EXPECT_EQ(edge->Nusel, tk3);
    EXPECT_EQ(edge->Kusel, tk5);
    EXPECT_NEAR(edge->GetPoints().back().X, drawnStart.X, 1e-6);
    EXPECT_NEAR(edge->GetPoints().back().Y, drawnStart.Y, 1e-6);
    EXPECT_NEAR(StoredFlow(pipe), -flow, 1e-9);

    // A second run finds nothing to turn.
    EXPECT_EQ(Server().Scalar(QStringLiteral("SELECT COUNT(*) FROM RezUch r JOIN Schem s ON s.IdObject = r.IdObject AND s.Id = r.Id "
                                             "WHERE r.IdObject = 1 AND r.IdUser = ? AND s.Tip = 2 AND r.RashodP < 0"),
                              {User()})
                  .toInt(),
              0);
    questions.clear();
    messages.clear();
    Correct();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Корректировка завершена!")});
    EXPECT_EQ(StoredEnds(pipe), QStringLiteral("%1,%2").arg(tk3).arg(tk5));
    // Turning the pipe again would also bring the negative sign back, so the unchanged flow shows
    // that the second run left it alone.
    EXPECT_NEAR(StoredFlow(pipe), -flow, 1e-9);

    // "Нет" changes nothing either.
    Server().Exec(QStringLiteral("UPDATE RezUch SET RashodP = -1 WHERE IdObject = 1 AND Id = ?"), {pipe});
    answer = false;
    messages.clear();
    Correct();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(StoredEnds(pipe), QStringLiteral("%1,%2").arg(tk3).arg(tk5));
}

TEST_F(FlowDirectionScenario, WithoutResultsOnlyTheMessageAndAZeroFlowKeepsItsDirection)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    const int tk5 = Id("ТК-5"), tk3 = Id("ТК-3");
    const int pipe = Server().Scalar(QStringLiteral("SELECT Id FROM Uchastki WHERE IdObject = 1 AND Nusel = ? AND Kusel = ?"), {tk5, tk3}).toInt();
    // No results of the user: the message, no change.
    Server().Exec(QStringLiteral("DELETE FROM RezUch WHERE IdObject = 1 AND IdUser = ?"), {User()});
    answer = true;
    Correct();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Результатов расчета не обнаружено!")});
    // A zero flow keeps the direction; a negative flow of a pipe the schematic does not hold is
    // skipped.
    Server().Exec(QStringLiteral("INSERT INTO RezUch (IdObject, IdUser, Id, RashodP) VALUES (1, ?, ?, 0)"), {User(), pipe});
    messages.clear();
    Correct();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Корректировка завершена!")});
    EXPECT_EQ(StoredEnds(pipe), QStringLiteral("%1,%2").arg(tk5).arg(tk3));
    TSchemObject *gone = ObjectsManadger->GetObjsArray(obTruba).ObjectsArr->Find(pipe);
    ASSERT_NE(gone, nullptr);
    // The pipe leaves the schematic as when it is no longer loaded.
    TSchemObjectsArr &loaded = *ObjectsManadger->GetObjsArray(obTruba).ObjectsArr;
    // The pipe is taken out of the tree while the array still holds it, and the pointer is not
    // used after Del.
    loaded.DeleteInTree(gone);
    loaded.Del(gone);
    // The pipe keeps its rows in the database, and -3 would turn it if it were loaded. Unchanged
    // ends therefore show that it was skipped.
    Server().Exec(QStringLiteral("UPDATE RezUch SET RashodP = -3 WHERE IdObject = 1 AND Id = ?"), {pipe});
    messages.clear();
    Correct();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Корректировка завершена!")});
    EXPECT_EQ(StoredEnds(pipe), QStringLiteral("%1,%2").arg(tk5).arg(tk3));
}

TEST_F(FlowDirectionScenario, TheWaterPipesAgainstTheirStoredFlowTurnAndTheirFlowsFollow)
{
    // The water network is tested on results already stored in RezUchHydro, so no calculation is
    // run here.
    Activate(QStringLiteral("Водопроводная сеть"), obReservuar, QStringLiteral("РЧВ-1"));
    const int user = User();
    struct TWaterPipe
    {
        int Id;
        double Flow;
        QString Ends;
    };
    std::vector<TWaterPipe> pipes;
    // Scalar gives a single value, so the query packs all pipes into one string.
    // "17:-2.5:4,9;18:3:9,12" splits at the semicolon into two pipes, and each splits at the
    // colons into Id, flow and ends.
    for (const QString &v : Server().Scalar(QStringLiteral("SELECT group_concat(r.Id || ':' || r.Rashod || ':' || u.Nusel || ',' || u.Kusel, ';') "
                                                            "FROM RezUchHydro r JOIN Uchastki u ON u.IdObject = r.IdObject AND u.Id = r.Id "
                                                            "JOIN Schem s ON s.IdObject = r.IdObject AND s.Id = r.Id AND s.IdNetwork = 3 "
                                                            "WHERE r.IdObject = 1 AND r.IdUser = ?"),
                                             {user})
                                  .toString()
                                  .split(QLatin1Char(';'))) {
        const QStringList p = v.split(QLatin1Char(':'));
        // An empty result still splits into one empty string, which has one field and fails here,
        // so the test cannot pass without pipes.
        ASSERT_EQ(p.size(), 3) << v.toStdString();
        pipes.push_back({p[0].toInt(), p[1].toDouble(), p[2]});
    }
    // Both signs have to occur, or one half of the expectation in the loop below would go
    // untested.
    ASSERT_TRUE(std::any_of(pipes.begin(), pipes.end(), [](const TWaterPipe &p) { return p.Flow < 0; }));
    ASSERT_TRUE(std::any_of(pipes.begin(), pipes.end(), [](const TWaterPipe &p) { return p.Flow > 0; }));
    answer = true;
    messages.clear();
    Correct();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Корректировка завершена!")});
    for (const TWaterPipe &p : pipes) {
        const QStringList e = p.Ends.split(QLatin1Char(','));
        // A pipe "4,9" with flow -2.5 is expected as "9,4" with flow 2.5, while "9,12" with flow 3
        // stays as it is.
        EXPECT_EQ(StoredEnds(p.Id), p.Flow < 0 ? e[1] + QLatin1Char(',') + e[0] : p.Ends) << p.Id;
        EXPECT_DOUBLE_EQ(Server().Scalar(QStringLiteral("SELECT Rashod FROM RezUchHydro WHERE IdObject = 1 AND IdUser = ? AND Id = ?"), {user, p.Id})
                             .toDouble(),
                         std::fabs(p.Flow))
            << p.Id;
    }
}

TEST_F(FlowDirectionScenario, AnElectricNetworkIsRefusedBeforeTheQuestion)
{
    Activate(QStringLiteral("Электрическая сеть"), obEL_IST, QStringLiteral("ЭС-1"));
    messages.clear();
    Correct();
    // The network kind is checked before the user is asked, so the message comes without a
    // question.
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Корректировка направлений по расходу выполняется только для сетей теплоснабжения, "
                                                   "водоснабжения и водоотведения!")});
}
