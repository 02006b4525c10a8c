// The heat-loss request as the user reaches it: the demo boiler house made active, "Тепловые
// потери" -> "Расчет тепловых потерь", "Зависимые", "Расчет"; the message panel's lines, the
// summary table opened with the boiler house's pipes, the stored leaks against python3; the
// summary from "Трубопроводы" after the demo's stored results and its printed report; the viewer's
// request refused per layer with nothing stored.
#include "ExternalTool.h"
#include "ModalDriver.h"
#include "ScenarioKit.h"
#include "CardDrive.h"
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
#include <QStandardPaths>

namespace {

using Scenario = TScenario;

// Succeeds only when the active source's id becomes that of the given boiler house; pressing the
// menu item alone is not taken as proof.
bool ActivateLossBoiler(TScenario &s, TSchemObject *kotel)
{
    s.Bring(kotel);
    // Created before the right click, so that it is already in place when the menu opens.
    TMenuDriver menu(QStringLiteral("Активировать"));
    s.Click(s.CentreOfElem(kotel), Qt::RightButton);
    menu.Wait();
    return TScenario::Until([&] { return ObjectsManadger->ActiveIstok.Id == kotel->Id(); });
}

// Searches all widgets of the application, since the summary is not reached through a known
// parent. Visibility is required because a closed window may still exist as a hidden widget.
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
    // Stays false unless the dialog really appeared and showed its period group, so a dialog that
    // never opened makes the whole request fail.
    bool driven = false;
    // Set up before the ribbon is clicked, because the request dialog is modal and has to be
    // operated while it is open.
    TModalOf<TCalcTeploPoteriForm> drive([&](TCalcTeploPoteriForm *d) {
        // The choice is a pointer to a member, so a caller can name a radio button before any
        // dialog exists; it is bound to the real dialog only here.
        QTest::mouseClick(d->*choice, Qt::LeftButton);
        // Looked at after the radio button is clicked and before "Расчет", while the dialog is
        // still in use.
        driven = !d->PeriodGB->isHidden();
        QTest::mouseClick(d->RaschetBtn, Qt::LeftButton);
    });
    // The order of the operands matters: the click opens the dialog, the wait lets the callback
    // run, and only then does driven hold its result.
    return s.ClickRibbon(QStringLiteral("Тепловые потери"), QStringLiteral("Расчет тепловых потерь")) && TScenario::Until([&] { return drive.seen; })
           && driven;
}

// The demo boiler house made active and "Тепловые потери" -> "Трубопроводы" pressed: the summary
// window; none when a step fails.
TSvPoteriForm *OpenBoilerLossSummary(TScenario &s, TSchemObject *kotel)
{
    // Evaluated from left to right: a null boiler house is not touched, and the ribbon is pressed
    // only once the boiler house is active.
    if (!kotel || !ActivateLossBoiler(s, kotel) || !s.ClickRibbon(QStringLiteral("Тепловые потери"), QStringLiteral("Трубопроводы")))
        return nullptr;
    TSvPoteriForm *sv = nullptr;
    // The condition itself stores the window in sv. If the wait runs out, sv is still null from
    // the last try, so the result of Until need not be checked.
    TScenario::Until([&] { return (sv = OpenLossSummary()) != nullptr; });
    return sv;
}

} // namespace

TEST_F(Scenario, TheDemoBoilerHousesLossRequestStoresItsSectionsAndTheSummaryShowsThem)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    // The same numbers are passed to the python3 script further down as "0.0025" and "0.75";
    // change both places together, or the comparison of leaks fails.
    ParamSet.Raschet.UtechKoef = 0.0025;
    ParamSet.TeploPoteri.DolMasRash = 0.75;
    ParamSet.TeploPoteri.NeedSys = true;
    TSchemObject *kotel = FirstOf(obKotel);
    ASSERT_NE(kotel, nullptr);

    // "Трубопроводы" first: the demo's stored results are there at once.
    TSvPoteriForm *sv = OpenBoilerLossSummary(*this, kotel);
    ASSERT_NE(sv, nullptr);
    EXPECT_EQ(sv->windowTitle(), QStringLiteral("Сводная таблица по тепловым потерям на трубопроводах"));
    ASSERT_GE(sv->PotUchVST->TopCount(), 2);
    EXPECT_EQ(sv->PotUchVST->Text(sv->PotUchVST->TopNode(0), 0), kotel->GetCaption());
    ASSERT_GE(sv->PotUchVST->TopNode(0)->ChildCount(), 1);
    // The tree has three levels: the source, its network and the pipes of that network.
    EXPECT_GE(sv->PotUchVST->TopNode(0)->Child(0)->ChildCount(), 2) << "the demo boiler house's pipes";

    // Clears lines left from earlier work, so the closing line awaited below can come only from
    // this request.
    if (MsgForm)
        MsgForm->ClearMsg();
    ASSERT_TRUE(RunLossRequest(*this, &TCalcTeploPoteriForm::DependsRB));
    // MsgForm is tested again on each try, since the panel may still have been absent when the
    // messages were cleared.
    ASSERT_TRUE(Until([&] { return MsgForm && MsgForm->Lines().join('\n').contains(QStringLiteral("Расчет тепловых потерь закончен!")); }));
    const QString lines = MsgForm->Lines().join('\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("Расчет тепловых потерь источника: ") + kotel->GetCaption() + QStringLiteral(" и питаемых"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral(" - успешный"))) << lines.toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("Ошибка расчета"))) << lines.toStdString();

    // The summary, refreshed, with the month's results: the hours are in them.
    ASSERT_TRUE(Until([&] { return (sv = OpenLossSummary()) != nullptr && sv->UsedChasi; }));
    EXPECT_TRUE(sv->KolChasovCB->isHidden());
    EXPECT_EQ(sv->UtechIzm, QStringLiteral("м3"));
    // The wait above fetched the window anew, so the grid is taken from that one and not from the
    // summary opened at the start.
    TTreeGrid &g = *sv->PotUchVST;
    TTreeNode *src = nullptr;
    // The request also covers the sources fed by this one, so its row is found by id and not
    // assumed to be the first.
    for (int i = 0; i < g.TopCount(); ++i)
        if (g.TopNode(i)->Id == kotel->Id())
            src = g.TopNode(i);
    ASSERT_NE(src, nullptr);
    ASSERT_GE(src->ChildCount(), 1);
    // The ids of the pipe rows serve twice: as keys for the stored results and, as a JSON array,
    // as input for the script.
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
    // A missing row would read as 0 hours, and 0 could then match equally empty results below; a
    // positive number rules that out.
    ASSERT_GT(hours, 0);
    for (const QJsonValue &id : ids) {
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT UsedChasi FROM UchPoteri WHERE IdObject = 1 AND Id = ?"), {id.toInt()}).toInt(), 1);
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT ReqHours FROM UchPoteri WHERE IdObject = 1 AND Id = ?"), {id.toInt()}).toInt(), hours);
    }
    // The skip comes only here, so the stored hours are checked even on a machine without python3.
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                        {QStringLiteral(VELMOR_FIXTURES "/heatlosses/request_leaks.py"), srv.DatabasePath(), QStringLiteral("1"),
                                         QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)), QStringLiteral("85.5"),
                                         QStringLiteral("52.25"), QStringLiteral("6"), QStringLiteral("0.0025"), QStringLiteral("0.75"),
                                         QStringLiteral("1"), QStringLiteral("1")});
    // The result is tested before its exit code is read, since there may be none if the tool could
    // not be run.
    ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
    const QJsonObject expected = QJsonDocument::fromJson(py->Out.toUtf8()).object();
    int leaking = 0;
    for (const QJsonValue &id : ids) {
        // JSON object keys are strings, so the id is turned into text. Element 0 is compared with
        // NormUtechP and element 2 with NormUtechTP; a section the script left out reads as zeros.
        const QJsonArray e = expected[QString::number(id.toInt())].toArray();
        const double p = srv.Scalar(QStringLiteral("SELECT NormUtechP FROM UchPoteri WHERE IdObject = 1 AND Id = ?"), {id.toInt()}).toDouble();
        const double tp = srv.Scalar(QStringLiteral("SELECT NormUtechTP FROM UchPoteri WHERE IdObject = 1 AND Id = ?"), {id.toInt()}).toDouble();
        // The relative part allows for rounding and the small fixed part covers an expected zero:
        // for an expected 2 the margin is about 2e-9, for 0 it is 1e-12.
        EXPECT_NEAR(p, e[0].toDouble(), 1e-12 + 1e-9 * e[0].toDouble()) << id.toInt();
        EXPECT_NEAR(tp, e[2].toDouble(), 1e-12 + 1e-9 * e[2].toDouble()) << id.toInt();
        // Counts sections with a real leak. Without it, zeros on both sides would agree everywhere
        // and the comparison would prove nothing.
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
    // Joins the results of all sections into one string for a comparison before and after. IFNULL
    // keeps sections without results in it, since one NULL in the chain would make the whole entry
    // NULL and group_concat would drop it.
    const auto stored = [&] {
        return Server().Scalar(QStringLiteral("SELECT group_concat(Id || ':' || IFNULL(NormStamp, '') || ':' || IFNULL(QRasP, '') || ':' || UsedChasi) "
                                              "FROM UchPoteri WHERE IdObject = 1"))
            .toString();
    };
    const QString before = stored();
    if (MsgForm)
        MsgForm->ClearMsg();
    ASSERT_TRUE(RunLossRequest(*this, &TCalcTeploPoteriForm::ActivePeriodRB));
    // The closing line is written even when the layers are refused, so it marks the end of the run
    // and says nothing about success.
    ASSERT_TRUE(Until([&] { return MsgForm && MsgForm->Lines().join('\n').contains(QStringLiteral("Расчет тепловых потерь закончен!")); }));
    const QStringList lines = MsgForm->Lines();
    // filter keeps the lines that contain this text, so the size is the number of refused layers.
    const int errors = int(lines.filter(QStringLiteral("Ошибка расчета тепловых потерь! Сеть:")).size());
    EXPECT_GE(errors, 1) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral(" - успешный")).size(), 0) << lines.join('\n').toStdString();
    // The summary opens all the same; nothing was stored.
    EXPECT_TRUE(Until([] { return OpenLossSummary() != nullptr; }));
    EXPECT_EQ(stored(), before);
}

// "Трубопроводы" -> "Печать": the report's preview, its PDF export holding the boiler house, its
// network type and a pipe on their lines and "ИТОГО:" with the "Итого" row's sums.
TEST_F(Scenario, TheLossSummaryIsPrintedWithItsSourcesNetworksPipesAndOverallTotals)
{
    ASSERT_TRUE(StartAsDemo()) << messages.join(QLatin1Char('|')).toStdString();
    TSchemObject *kotel = FirstOf(obKotel);
    ASSERT_NE(kotel, nullptr);
    TSvPoteriForm *sv = OpenBoilerLossSummary(*this, kotel);
    ASSERT_NE(sv, nullptr);
    TTreeGrid &g = *sv->PotUchVST;
    // With at least two top rows, the source row at the start and the total row at the end cannot
    // be the same node.
    ASSERT_GE(g.TopCount(), 2);
    TTreeNode *network = g.TopNode(0)->Child(0);
    ASSERT_NE(network, nullptr);
    ASSERT_GE(network->ChildCount(), 1);
    TTreeNode *total = g.TopNode(g.TopCount() - 1);
    ASSERT_EQ(g.Text(total, 0), QStringLiteral("Итого"));

    // Placed after the grid checks, so only the check of the printed text is lost without the
    // tool.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    const QString t = PrintedCardText(sv->PrintBtn);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Сводная таблица по тепловым потерям на участках"))) << t.toStdString();
    // A pipe's line: its start node, end node, laying or length, the first the grid shows.
    const QString netCap = g.Text(network, 0);
    QString start;
    // A pipe may have blank cells, so columns 0, 1, 3 and 5 are tried in turn, then the next pipe,
    // until one gives a text.
    for (int i = 0; i < network->ChildCount() && start.isEmpty(); ++i)
        for (int c : {0, 1, 3, 5})
            if (start.isEmpty())
                start = g.Text(network->Child(i), c);
    ASSERT_FALSE(netCap.isEmpty());
    // indexOf finds an empty string right where the search begins. An empty start would give pipe
    // = net + netCap.size() and pass the order check without matching anything.
    ASSERT_FALSE(start.isEmpty());
    // Each search begins at the previous hit, so the order of these declarations matters. The pipe
    // is sought after the end of the network's name, so that its text is not found inside that
    // name.
    const qsizetype source = t.indexOf(kotel->GetCaption()), net = t.indexOf(netCap, source),
                    pipe = t.indexOf(start, net + netCap.size()), itogo = t.indexOf(QStringLiteral("ИТОГО:"), pipe);
    EXPECT_GE(source, 0) << t.toStdString();
    // A text that is not found gives -1, which cannot exceed the position before it, so these
    // comparisons check presence as well as order.
    EXPECT_GT(net, source);
    EXPECT_GT(pipe, net);
    EXPECT_GT(itogo, pipe);
    // Searching from "ИТОГО:" keeps an equal figure in an earlier row from counting. An empty cell
    // would be found at itogo itself and fail the comparison.
    EXPECT_GT(t.indexOf(g.Text(total, 11), itogo), itogo) << "the overall normative loss of the supply line";
    EXPECT_GT(t.indexOf(g.Text(total, 5), itogo), itogo) << "the overall length";
}
