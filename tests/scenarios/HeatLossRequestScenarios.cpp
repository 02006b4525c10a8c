// The heat-loss request as the user reaches it: the demo boiler house made active, "Тепловые
// потери" -> "Расчет тепловых потерь", "Зависимые", "Расчет"; the message panel's lines, the
// summary table opened with the boiler house's pipes, the stored leaks against python3; the
// summary from "Трубопроводы" after the demo's stored results; the viewer's request refused
// per layer with nothing stored.
#include "ExternalTool.h"
#include "ModalDriver.h"
#include "ScenarioKit.h"
#include "heatlosses/CalcTeploPoteri.h"
#include "heatlosses/SvPoteri.h"
#include "model/ObjectsManadger.h"
#include "platform/TreeGrid.h"
#include "schematic/Msg.h"
#include "shell/settings/VLSettings.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRadioButton>

namespace {

using Scenario = TScenario;

bool ActivateLossBoiler(TScenario &s, TSchemObject *kotel)
{
    s.Bring(kotel);
    TMenuDriver menu(QStringLiteral("Активировать"));
    s.Click(s.CentreOfElem(kotel), Qt::RightButton);
    menu.Wait();
    return TScenario::Until([&] { return ObjectsManadger->ActiveIstok.Id == kotel->Id(); });
}

TSvPoteriForm *OpenLossSummary()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *f = qobject_cast<TSvPoteriForm *>(w); f && f->isVisible())
            return f;
    return nullptr;
}

// Runs the request from the ribbon with a choice of sources.
bool RunLossRequest(TScenario &s, QRadioButton *TCalcTeploPoteriForm::*choice)
{
    bool driven = false;
    TModalOf<TCalcTeploPoteriForm> drive([&](TCalcTeploPoteriForm *d) {
        QTest::mouseClick(d->*choice, Qt::LeftButton);
        driven = !d->PeriodGB->isHidden();
        QTest::mouseClick(d->RaschetBtn, Qt::LeftButton);
    });
    return s.ClickRibbon(QStringLiteral("Тепловые потери"), QStringLiteral("Расчет тепловых потерь")) && TScenario::Until([&] { return drive.seen; })
           && driven;
}

} // namespace

TEST_F(Scenario, TheDemoBoilerHousesLossRequestStoresItsSectionsAndTheSummaryShowsThem)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    ParamSet.Raschet.UtechKoef = 0.0025;
    ParamSet.TeploPoteri.DolMasRash = 0.75;
    ParamSet.TeploPoteri.NeedSys = true;
    TSchemObject *kotel = FirstOf(obKotel);
    ASSERT_NE(kotel, nullptr);
    ASSERT_TRUE(ActivateLossBoiler(*this, kotel));

    // "Трубопроводы" first: the demo's stored results are there at once.
    ASSERT_TRUE(ClickRibbon(QStringLiteral("Тепловые потери"), QStringLiteral("Трубопроводы")));
    TSvPoteriForm *sv = nullptr;
    ASSERT_TRUE(Until([&] { return (sv = OpenLossSummary()) != nullptr; }));
    EXPECT_EQ(sv->windowTitle(), QStringLiteral("Сводная таблица по тепловым потерям на трубопроводах"));
    ASSERT_GE(sv->PotUchVST->TopCount(), 2);
    EXPECT_EQ(sv->PotUchVST->Text(sv->PotUchVST->TopNode(0), 0), kotel->GetCaption());
    ASSERT_GE(sv->PotUchVST->TopNode(0)->ChildCount(), 1);
    EXPECT_GE(sv->PotUchVST->TopNode(0)->Child(0)->ChildCount(), 2) << "the demo boiler house's pipes";

    if (MsgForm)
        MsgForm->ClearMsg();
    ASSERT_TRUE(RunLossRequest(*this, &TCalcTeploPoteriForm::DependsRB));
    ASSERT_TRUE(Until([&] { return MsgForm && MsgForm->Lines().join('\n').contains(QStringLiteral("Расчет тепловых потерь закончен!")); }));
    const QString lines = MsgForm->Lines().join('\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("Расчет тепловых потерь источника: ") + kotel->GetCaption() + QStringLiteral(" и питаемых"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral(" - успешный"))) << lines.toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("Ошибка расчета"))) << lines.toStdString();

    // The summary, refreshed, with the month's results: the hours are in them.
    ASSERT_TRUE(Until([&] { return (sv = OpenLossSummary()) != nullptr && sv->UsedChasi; }));
    EXPECT_TRUE(sv->KolChasovCB->isHidden());
    EXPECT_EQ(sv->UtechIzm, QStringLiteral("м3"));
    TTreeGrid &g = *sv->PotUchVST;
    TTreeNode *src = nullptr;
    for (int i = 0; i < g.TopCount(); ++i)
        if (g.TopNode(i)->Id == kotel->Id())
            src = g.TopNode(i);
    ASSERT_NE(src, nullptr);
    ASSERT_GE(src->ChildCount(), 1);
    QJsonArray ids;
    for (int i = 0; i < src->Child(0)->ChildCount(); ++i)
        ids.append(src->Child(0)->Child(i)->Id);
    ASSERT_GE(ids.size(), 2);

    // What sqlite holds for the boiler house's sections against python3's recomputation at the
    // month's actual temperatures.
    TestServer &srv = Server();
    const int hours = srv.Scalar(QStringLiteral("SELECT KolChasov FROM IstokTempers WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = 1 AND Year = ? "
                                                "AND Month = ?"),
                                 {kotel->Id(), QDate::currentDate().year(), QDate::currentDate().month()})
                          .toInt();
    ASSERT_GT(hours, 0);
    for (const QJsonValue &id : ids) {
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT UsedChasi FROM UchPoteri WHERE IdObject = 1 AND Id = ?"), {id.toInt()}).toInt(), 1);
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT ReqHours FROM UchPoteri WHERE IdObject = 1 AND Id = ?"), {id.toInt()}).toInt(), hours);
    }
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                        {QStringLiteral(VELMOR_FIXTURES "/heatlosses/request_leaks.py"), srv.DatabasePath(), QStringLiteral("1"),
                                         QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)), QStringLiteral("85.5"),
                                         QStringLiteral("52.25"), QStringLiteral("6"), QStringLiteral("0.0025"), QStringLiteral("0.75"),
                                         QStringLiteral("1"), QStringLiteral("1")});
    ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
    const QJsonObject expected = QJsonDocument::fromJson(py->Out.toUtf8()).object();
    int leaking = 0;
    for (const QJsonValue &id : ids) {
        const QJsonArray e = expected[QString::number(id.toInt())].toArray();
        const double p = srv.Scalar(QStringLiteral("SELECT NormUtechP FROM UchPoteri WHERE IdObject = 1 AND Id = ?"), {id.toInt()}).toDouble();
        const double tp = srv.Scalar(QStringLiteral("SELECT NormUtechTP FROM UchPoteri WHERE IdObject = 1 AND Id = ?"), {id.toInt()}).toDouble();
        EXPECT_NEAR(p, e[0].toDouble(), 1e-12 + 1e-9 * e[0].toDouble()) << id.toInt();
        EXPECT_NEAR(tp, e[2].toDouble(), 1e-12 + 1e-9 * e[2].toDouble()) << id.toInt();
        leaking += p > 0;
    }
    EXPECT_GT(leaking, 0);
}

TEST_F(Scenario, TheViewersLossRequestIsRefusedPerLayerAndStoresNothing)
{
    ASSERT_TRUE(StartAs(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)))
        << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *kotel = FirstOf(obKotel);
    ASSERT_NE(kotel, nullptr);
    ASSERT_TRUE(ActivateLossBoiler(*this, kotel));
    const auto stored = [&] {
        return Server().Scalar(QStringLiteral("SELECT group_concat(Id || ':' || IFNULL(NormStamp, '') || ':' || IFNULL(QRasP, '') || ':' || UsedChasi) "
                                              "FROM UchPoteri WHERE IdObject = 1"))
            .toString();
    };
    const QString before = stored();
    if (MsgForm)
        MsgForm->ClearMsg();
    ASSERT_TRUE(RunLossRequest(*this, &TCalcTeploPoteriForm::ActivePeriodRB));
    ASSERT_TRUE(Until([&] { return MsgForm && MsgForm->Lines().join('\n').contains(QStringLiteral("Расчет тепловых потерь закончен!")); }));
    const QStringList lines = MsgForm->Lines();
    const int errors = int(lines.filter(QStringLiteral("Ошибка расчета тепловых потерь! Сеть:")).size());
    EXPECT_GE(errors, 1) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral(" - успешный")).size(), 0) << lines.join('\n').toStdString();
    // The summary opens all the same; nothing was stored.
    EXPECT_TRUE(Until([] { return OpenLossSummary() != nullptr; }));
    EXPECT_EQ(stored(), before);
}
