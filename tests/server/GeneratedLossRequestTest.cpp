// The heat-loss request on the generated network (vlserver --generate): every generated boiler
// house and substation has a temperature schedule, so the request of each stores the losses of
// its sections; the hydraulic calculation keeps its one source. The calculator over every
// source: its loss computation in one call against the calls source by source.
#include "ServerTestKit.h"
#include "EverySourceLossBackend.h"
#include "SchemDemoData.h"
#include "heatlosses/TPSvRaschet.h"
#include "methods/CalcResultModes.h"
#include "shell/TempRezhim.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <tuple>

TEST(GeneratedLossRequest, EverySourcesRequestStoresItsSectionsLosses)
{
    TestServer gen{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    gen.Run([](ServerEngine &e) {
        GenerateElements(e.Db(), 1, 4000);
        GenerateCalcResults(e.Db(), 1);
    });
    const QStringList sources =
        gen.Scalar(QStringLiteral("SELECT group_concat(Id) FROM (SELECT Id FROM Schem WHERE IdObject = 1 AND Tip IN (71, 72) ORDER BY Id)")).toString().split(u',');
    ASSERT_GE(sources.size(), 2);
    EXPECT_EQ(gen.Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokParams WHERE IdObject = 1 AND IdNetwork = 1 AND Tvod_p = 150 AND Tvod_o = 70 "
                                        "AND Tnvoz = -26 AND Tvvoz = 18 AND IdIstok IN (SELECT Id FROM Schem WHERE IdObject = 1 AND Tip IN (71, 72))"))
                  .toInt(),
              sources.size());
    EXPECT_EQ(gen.Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokNapor WHERE IdObject = 1")).toInt(), 1) << "heads of the calculated source only";
    auto admin = Admin(gen);
    ASSERT_FALSE(admin->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
    const QString params = QStringLiteral("{\"CurrTemp\":-10,\"DefYear\":1990,\"B\":0.75,\"KUtech\":0.0025,\"NeedSys\":true}");
    int stored = 0;
    for (const QString &id : sources) {
        SCOPED_TRACE(id.toStdString());
        const auto o = admin->Call(QStringLiteral("CalcAllUchTeploPoteri"), {id, 1, params, 1});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        stored += o.result.toInt();
    }
    EXPECT_GT(stored, 0);
    const int withLoss = gen.Scalar(QStringLiteral("SELECT COUNT(*) FROM UchPoteri WHERE IdObject = 1 AND NormTeploPoteriP > 0")).toInt();
    EXPECT_GT(withLoss, 0);
    EXPECT_GE(stored, withLoss);
}

namespace {

// A run's stored own rows, what it read of each source and layer, results per period and
// lines without their times.
struct TRunImage
{
    QStringList stored, results, lines;
};

TRunImage RunCalculator(TestServer &srv, TestSession &s, TEverySourceBackend &backend)
{
    srv.Exec(QStringLiteral("DELETE FROM UchNormPoteriUser"));
    TRunImage image;
    TDM *was = DM;
    DM = &s.dm;
    try {
        TTPSvCalculator calc(backend);
        calc.istoksFilter = ifSelect;
        calc.InfoLines = &image.lines;
        calc.Calc();
        for (const TTPIstItemRec &ist : calc.istoks)
            for (const TTPNetworkParams &n : ist.Networks) {
                const TTPVolumeRec &v = n.Volume;
                image.results << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                                     .arg(ist.Id)
                                     .arg(n.IdTipSetei)
                                     .arg(n.CapTipSetei)
                                     .arg(n.KolChasov)
                                     .arg(n.Grafik)
                                     .arg(v.VZ, 0, 'g', 17)
                                     .arg(v.Vnv + v.Vvv, 0, 'g', 17)
                                     .arg(v.Vug, 0, 'g', 17)
                                     .arg(v.Vul, 0, 'g', 17);
            }
        for (const TTPIstItemRec &ist : calc.istoks)
            for (const TTPNetworkParams &n : ist.Networks)
                for (const TTPNetwordPeriodRec &p : n.Periods)
                    image.results << QStringLiteral("%1 %2 %3 %4 %5").arg(ist.Id).arg(p.Quch, 0, 'g', 17).arg(p.Qut, 0, 'g', 17).arg(p.tempP, 0, 'g', 17).arg(p.QSARZ, 0, 'g', 17);
    } catch (...) {
        DM = was;
        throw;
    }
    DM = was;
    for (QString &line : image.lines)
        line.remove(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\]")));
    image.stored = srv.Scalar(QStringLiteral("SELECT group_concat(r, '|') FROM (SELECT printf('%d %d %d %.17g %.17g %.17g %.17g %d', IdObject, IdUser, Id, "
                                             "NormTeploPoteriP, NormTeploPoteriO, TempP, TempO, Code) AS r FROM UchNormPoteriUser ORDER BY IdObject, IdUser, Id)"))
                       .toString()
                       .split(QLatin1Char('|'));
    return image;
}

} // namespace

// The calculator's run over every generated source with its reads and its loss computation in
// one server call each stores the same own rows and reads and gives the same results and lines
// as the calls source by source;
// a source whose schedule cannot be computed stops its own losses only.
TEST(GeneratedLossRequest, TheCalculatorsBatchedLossCallStoresAndGivesWhatTheCallsOneByOneDo)
{
    TestServer gen{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    gen.Run([](ServerEngine &e) {
        GenerateElements(e.Db(), 1, 4000);
        GenerateCalcResults(e.Db(), 1);
    });
    auto admin = Admin(gen);
    ASSERT_FALSE(admin->Call(QStringLiteral("SaveUserParams"), {1, 1}).fault);
    TEverySourceBackend backend;
    const QStringList ids = gen.Scalar(QStringLiteral("SELECT group_concat(Id || ':' || Cod, '|') FROM Schem WHERE IdObject = 1 AND Tip IN (71, 72)"))
                                .toString()
                                .split(QLatin1Char('|'));
    for (const QString &item : ids)
        backend.Sources.push_back({item.section(QLatin1Char(':'), 0, 0).toInt(), item.section(QLatin1Char(':'), 1)});
    ASSERT_GE(backend.Sources.size(), 3);
    // The second source has no operating hours: code 1 ends its losses.
    gen.Exec(QStringLiteral("UPDATE IstokNetworks SET KolChasov = 0 WHERE IdObject = 1 AND IdIstok = ?"), {backend.Sources[1].Id});
    const auto saved = std::tuple(ParamSet.Raschet.UtechKoef, ParamSet.TeploPoteri.DolMasRash, ParamSet.RasPoteri.UchVvod, TempRezhim.Tn);
    ParamSet.Raschet.UtechKoef = 0.0025;
    ParamSet.TeploPoteri.DolMasRash = 0.75;
    ParamSet.RasPoteri.UchVvod = 1990;
    TempRezhim.Tn = -10;
    backend.OneByOne = true;
    const TRunImage before = RunCalculator(gen, *admin, backend);
    backend.OneByOne = false;
    const TRunImage after = RunCalculator(gen, *admin, backend);
    std::tie(ParamSet.Raschet.UtechKoef, ParamSet.TeploPoteri.DolMasRash, ParamSet.RasPoteri.UchVvod, TempRezhim.Tn) = saved;
    EXPECT_GT(before.stored.size(), 10);
    EXPECT_EQ(after.stored, before.stored);
    EXPECT_EQ(after.results, before.results);
    EXPECT_EQ(after.lines, before.lines);
    EXPECT_TRUE(before.lines.filter(QStringLiteral("Не указано количество часов работы")).size() == 1) << before.lines.join('\n').toStdString();
}
