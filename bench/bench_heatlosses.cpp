// The normative heat-loss calculator on the stand-in server's generated network of 100,000
// elements (vlserver --generate, with the card data of its sections): (a) `Calc` over every
// generated source (`ifSelect`, all selected) through the client (the reads and the loss
// computation in one call each, and source by source), beside its floor in the same
// binary: the same section rows read by one plain SQLite query per source and pass, and the
// calculator's summing and spreading over the periods in a tight loop. Goal: within 2x the floor
// and under 5 s. (b) The summary by periods' refresh on that calculation beside a plain QTreeView
// over a QStandardItemModel filled with the same rows and texts, each drawn once. Goal: within 2x.
#include "EverySourceLossBackend.h"
#include "BenchMain.h"
#include "BenchTreePeer.h"
#include "SchemDemoData.h"
#include "TestDM.h"
#include "db/SqlDb.h"
#include "heatlosses/SvPeriodsPoteri.h"
#include "heatlosses/TPSvRaschet.h"
#include "platform/TreeGrid.h"
#include "methods/CalcResultModes.h"
#include "methods/HeatCalc.h"
#include "shell/TempRezhim.h"
#include "shell/settings/VLSettings.h"
#include <QJsonArray>
#include <QStandardItemModel>
#include <QTreeView>
#include <QJsonDocument>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

constexpr int kElements = 100000;

struct TSetup
{
    std::unique_ptr<TestServer> Srv;
    TEverySourceBackend Backend;
    std::vector<std::pair<int, QString>> SourcePipes;  // source, its pipes as a JSON array
};

TSetup &Setup()
{
    static TSetup t = [] {
        TSetup s;
        s.Srv = std::make_unique<TestServer>([](ServerConfig &c) { c.seedDemoNetwork = true; });
        s.Srv->Run([](ServerEngine &e) {
            GenerateElements(e.Db(), 1, kElements);
            GenerateCalcResults(e.Db(), 1);
        });
        const QString ids = s.Srv->Scalar(QStringLiteral("SELECT group_concat(Id || ':' || Cod, '|') FROM Schem WHERE IdObject = 1 AND Tip IN (71, 72)")).toString();
        for (const QString &item : ids.split(QLatin1Char('|'), Qt::SkipEmptyParts))
            s.Backend.Sources.push_back({item.section(QLatin1Char(':'), 0, 0).toInt(), item.section(QLatin1Char(':'), 1)});
        s.Srv->Run([&s](ServerEngine &e) {
            for (const TTPSvIstokRow &src : s.Backend.Sources) {
                QJsonArray a;
                for (int id : ::SourcePipes(e.Db(), 1, src.Id, 1))
                    a.append(id);
                s.SourcePipes.push_back({src.Id, QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact))});
            }
        });
        // Connected after the long server-side setup: a client silent that long is closed.
        ConnectTestDM(*s.Srv);
        DM->AppServer(QStringLiteral("SaveUserParams"), {1, 1});
        ParamSet.Raschet.UtechKoef = 0.0025;
        ParamSet.TeploPoteri.DolMasRash = 0.75;
        ParamSet.RasPoteri.UchVvod = 1990;
        TempRezhim.Tn = -10;
        return s;
    }();
    return t;
}

void BM_CalcEveryGeneratedSource(benchmark::State &state)
{
    TSetup &s = Setup();
    TEverySourceBackend oneByOne;
    oneByOne.Sources = s.Backend.Sources;
    oneByOne.OneByOne = true;
    TTPSvCalculator calc(state.range(0) == 1 ? static_cast<TTPSvBackend &>(oneByOne) : s.Backend);
    calc.istoksFilter = ifSelect;
    const QString change = QStringLiteral("UPDATE Uchastki SET Dlina = Dlina * ? WHERE IdObject = 1 AND Id = (SELECT MIN(Id) FROM Schem "
                                          "WHERE IdObject = 1 AND Tip = 2 AND IdNetwork = 1)");
    double total = 0;
    for (auto _ : state) {
        if (state.range(0) == 2) {
            state.PauseTiming();
            s.Srv->Exec(change, {2.0});
            s.Srv->Exec(change, {0.5});
            state.ResumeTiming();
        }
        calc.Calc();
        total = 0;
        for (const TTPIstItemRec &ist : calc.istoks)
            for (const TTPNetworkParams &n : ist.Networks)
                for (const TTPNetwordPeriodRec &p : n.Periods)
                    total += p.Quch;
    }
    if (total <= 0)
        state.SkipWithError("no insulation losses");
    state.counters["sources"] = double(calc.istoks.size());
    state.counters["Quch_Gcal"] = total / 1000;
}
// Argument 1: the reads and loss calls source by source. Argument 2: as 0, each run the first after
// a change of the network (a section made twice as long and back), which every kept read of it
// follows.
BENCHMARK(BM_CalcEveryGeneratedSource)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: per source and pass, the section rows by one plain query, summed by laying and
// spread over twelve periods and the annual row.
void BM_Floor(benchmark::State &state)
{
    TSetup &s = Setup();
    for (auto _ : state) {
        s.Srv->Run([&s](ServerEngine &e) {
            double sink = 0;
            SqlQuery q(e.Db(), QStringLiteral("SELECT IFNULL(u.UchType, 1), IFNULL(i.ProklType, 0), IFNULL(i.IdPrin, 0), "
                                              "IFNULL(p.NormTeploPoteriP, 0) * IFNULL(p.KoefNormPoteriP, 1), IFNULL(p.NormTeploPoteriO, 0) * IFNULL(p.KoefNormPoteriO, 1) "
                                              "FROM Schem s LEFT JOIN Uchastki u ON u.IdObject = s.IdObject AND u.Id = s.Id "
                                              "LEFT JOIN UchInfo i ON i.IdObject = s.IdObject AND i.Id = s.Id "
                                              "LEFT JOIN UchPoteri p ON p.IdObject = s.IdObject AND p.Id = s.Id "
                                              "WHERE s.IdObject = 1 AND s.Id IN (SELECT value FROM json_each(?))"));
            for (const auto &[source, pipes] : s.SourcePipes)
                for (int pass = 1; pass <= 2; ++pass) {
                    double sums[8] = {};
                    q.BindAll({pipes});
                    while (q.Next()) {
                        if (q.Value(0).toInt() != pass)
                            continue;
                        const double pp = q.Value(3).toDouble(), oo = q.Value(4).toDouble();
                        switch (q.Value(1).toInt()) {
                        case 1: sums[0] += pp + oo; break;
                        case 3: sums[1] += pp + oo; break;
                        case 2: sums[2] += pp; sums[3] += oo; break;
                        case 5: sums[4] += pp; sums[5] += oo; break;
                        case 4: sums[6] += pp; sums[7] += oo; break;
                        default: break;
                        }
                    }
                    q.Reset();
                    for (int i = 0; i < 13; ++i)
                        for (int k = 0; k < 8; ++k)
                            sink += (70.0 + i) / (60.0 + k) * sums[k] * 720;
                }
            benchmark::DoNotOptimize(sink);
        });
    }
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->Iterations(3);

// The calculation the summary reads, run once.
TTPSvCalculator &SummaryCalculator()
{
    static TTPSvCalculator *calc = [] {
        auto *c = new TTPSvCalculator(Setup().Backend);
        c->istoksFilter = ifSelect;
        c->Calc();
        return c;
    }();
    return *calc;
}

void BM_SummaryRefresh(benchmark::State &state)
{
    TSvPeriodsPoteriForm form(nullptr);
    form.TPCalculator = &SummaryCalculator();
    form.resize(1200, 800);
    form.Prepare();
    for (auto _ : state) {
        form.RefreshTable();
        benchmark::DoNotOptimize(form.PoteriVST->grab());
    }
    state.counters["rows"] = double(form.PoteriVST->Nodes().size());
}
BENCHMARK(BM_SummaryRefresh)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer: the same rows and texts in a QStandardItemModel under a plain QTreeView.
void BM_SummaryPeer(benchmark::State &state)
{
    TSvPeriodsPoteriForm form(nullptr);
    form.TPCalculator = &SummaryCalculator();
    form.Prepare();
    const TTreePeer peer(*form.PoteriVST);
    QTreeView view;
    view.resize(1200, 800);
    for (auto _ : state)
        peer.FillAndDraw(view);
    state.counters["rows"] = double(peer.Rows.size());
}
BENCHMARK(BM_SummaryPeer)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

VELMOR_OFFSCREEN_BENCHMARK_MAIN();
