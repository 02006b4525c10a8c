// The supply radii of the largest source of the stand-in server's generated network of 100,000
// elements (vlserver --generate with its calculation results): (a) the "Расчитать радиусы" click
// of the scheme figures dialog, that is RadiusTeplo 2, 1, 5 and 4 through the client and the
// client's distance pass over the fed points; (b) its floor in the same binary: the same sums and
// rows as plain SQLite queries over the same tables on the server's connection, and the same
// distance pass. Goals: the click under 1 s and within 3x the floor. The generated database and
// the source's network are made once per binary.
#include "BenchMain.h"
#include "SchemDemoData.h"
#include "TestDM.h"
#include "cards/heat/IstokTSParams.h"
#include "db/SqlDb.h"
#include "methods/CalcResultModes.h"
#include "methods/HeatCalc.h"
#include "methods/LoadSummary.h"
#include "platform/MessageBox.h"
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr int kElements = 100000;

struct TSetup
{
    std::unique_ptr<TestServer> Srv;
    int Source = 0;
    qsizetype Fed = 0;
};

TSetup &Setup()
{
    static TSetup t = [] {
        TSetup s;
        s.Srv = std::make_unique<TestServer>();
        s.Srv->Run([&s](ServerEngine &e) {
            GenerateElements(e.Db(), 1, kElements);
            GenerateCalcResults(e.Db(), 1);
            // The largest source: the one with the most pipes.
            qsizetype most = -1;
            SqlQuery q(e.Db(), QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 71 AND IdNetwork = 1"));
            while (q.Next()) {
                const int id = q.Value(0).toInt();
                const qsizetype n = ::SourcePipes(e.Db(), 1, id, 1).size();
                if (n > most) {
                    most = n;
                    s.Source = id;
                }
            }
        });
        // Connected after the long server-side setup: a client silent that long is closed.
        ConnectTestDM(*s.Srv);
        DM->AppServer(QStringLiteral("UpdateGraph"), {QString::number(s.Source), 1, 0, 0.0});
        s.Fed = s.Srv->Scalar(QStringLiteral("SELECT COUNT(*) FROM IstokGraph WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = 1"), {s.Source}).toLongLong();
        MessageHook = [](const QString &) {};
        return s;
    }();
    return t;
}

void BM_RadiiClick(benchmark::State &state)
{
    TSetup &s = Setup();
    TIstokTSForm dialog(nullptr);
    dialog.IdIstok = s.Source;
    dialog.IdNetwork = 1;
    dialog.Edit("DopustGP")->setText(QStringLiteral("5"));
    for (auto _ : state) {
        dialog.GenerateSBClick();
        benchmark::DoNotOptimize(dialog.Edit("RadiusG")->text());
    }
    state.counters["fed"] = double(s.Fed);
    state.SetLabel(QStringLiteral("RadiusG %1 km").arg(dialog.Edit("RadiusG")->text()).toStdString());
}
BENCHMARK(BM_RadiiClick)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Floor(benchmark::State &state)
{
    TSetup &s = Setup();
    for (auto _ : state) {
        double L = 0, dMax = 0, qFact = 0, qPlan = 0, iAvg = 0, sumDL = 0, sumLoad = 0;
        s.Srv->Run([&](ServerEngine &e) {
            SqlDb &db = e.Db();
            const QVariantList p{1, s.Source, 1};
            const QString fed = QStringLiteral("(SELECT IdElem FROM IstokGraph WHERE IdObject = ?1 AND IdIstok = ?2 AND IdNetwork = ?3)");
            L = db.Scalar(QStringLiteral("SELECT IFNULL(SUM(u.Dlina), 0) FROM Uchastki u JOIN Schem e ON e.IdObject = u.IdObject AND e.Id = u.Id "
                                         "WHERE u.IdObject = ?1 AND e.Tip = 2 AND u.Id IN %1").arg(fed), p).toDouble();
            sumDL = db.Scalar(QStringLiteral("SELECT IFNULL(SUM(IFNULL(i.DiamP, 0) / 1000.0 * IFNULL(u.Dlina, 0)), 0) FROM Uchastki u "
                                             "LEFT JOIN UchInfo i ON i.IdObject = u.IdObject AND i.Id = u.Id WHERE u.IdObject = ?1 AND u.Id IN %1").arg(fed), p)
                        .toDouble();
            SqlQuery rows(db, QStringLiteral("SELECT (e.XMin + e.XMax) / 2.0, (e.YMin + e.YMax) / 2.0, (s.XMin + s.XMax) / 2.0, (s.YMin + s.YMax) / 2.0, "
                                             "%2 / 1000.0 FROM Schem e JOIN Schem s ON s.IdObject = e.IdObject AND s.Id = ?2 "
                                             "WHERE e.IdObject = ?1 AND e.Tip IN (1, 72) AND e.Id IN %1 ORDER BY e.Id")
                                  .arg(fed, ElementDesignLoadSql(QStringLiteral("e"))));
            rows.BindAll(p);
            while (rows.Next()) {
                dMax = std::max(dMax, std::hypot(rows.Value(0).toDouble() - rows.Value(2).toDouble(), rows.Value(1).toDouble() - rows.Value(3).toDouble()) / 1000);
                sumLoad += rows.Value(4).toDouble();
            }
            const QString consumers = QStringLiteral("SELECT Id FROM Schem WHERE IdObject = ?1 AND Tip = 1 AND Id IN %1").arg(fed);
            qFact = db.Scalar(QStringLiteral("SELECT IFNULL(SUM(Qot), 0) FROM RezPotr WHERE IdObject = ?1 AND IdUser = 1 AND Id IN (%1)").arg(consumers), p)
                        .toDouble();
            qPlan = db.Scalar(QStringLiteral("SELECT IFNULL(SUM(%2), 0) / 1000.0 FROM Schem e WHERE e.IdObject = ?1 AND e.Id IN (%1)")
                                  .arg(consumers, ElementContractLoadSql(QStringLiteral("e"))),
                              p)
                        .toDouble();
            SqlQuery loss(db, QStringLiteral("SELECT IFNULL(SUM(ABS(r.dH)), 0), IFNULL(SUM(u.Dlina), 0) FROM RezUch r JOIN Uchastki u ON u.IdObject = r.IdObject "
                                             "AND u.Id = r.Id WHERE r.IdObject = ?1 AND r.IdUser = 1 AND r.Id IN %1").arg(fed));
            loss.BindAll(p);
            if (loss.Next() && loss.Value(1).toDouble() > 0)
                iAvg = loss.Value(0).toDouble() * 1000 / loss.Value(1).toDouble();
        });
        benchmark::DoNotOptimize(L + dMax + qFact + qPlan + iAvg + sumDL + sumLoad);
    }
    state.counters["fed"] = double(s.Fed);
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

VELMOR_OFFSCREEN_BENCHMARK_MAIN();
