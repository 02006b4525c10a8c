// The heating calculation on the stand-in server's generated network of 100,000 elements
// (vlserver --generate): (a) DoRaschetTeploSet end to end through the client, beside its I/O
// floor (the same input rows read by plain SELECTs and the same result rows written in one
// transaction), goal under 2 s and within 3x the floor, with the longest gap between progress
// reports as a counter (goal: none above 200 ms); (b) the network solve alone on a generated
// line of about 40,000 nodes (a tree from one source with about 1 % of its pipes closing loops,
// consumers at the leaves, diameters stepping down with the load carried): HeatNetSolver's
// gradient iterations beside one Eigen SimplicialLDLT factorisation and solve of the same nodal
// matrix, goal within 10x.
#include "BenchMain.h"
#include "SchemDemoData.h"
#include "TestDM.h"
#include "calc/core/HeatNetSolver.h"
#include "db/SqlDb.h"
#include "methods/CalcResultModes.h"
#include <QElapsedTimer>

#include <Eigen/SparseCholesky>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kNodes = 40000;

const heatcalc::TNetwork &Net()
{
    static const heatcalc::TNetwork net = [] {
        std::mt19937 rng(20261214);
        heatcalc::TNetwork n;
        n.nodeCount = kNodes;
        n.demand.assign(kNodes, 0);
        n.fixedHead.assign(kNodes, heatcalc::kNoHead);
        n.fixedHead[0] = 80;
        std::vector<int> parent(kNodes, -1);
        std::vector<int> children(kNodes, 0);
        // Each node hangs on one of the 50 nodes made before it: a deep, branching tree.
        for (int i = 1; i < kNodes; ++i) {
            parent[i] = std::max(0, i - 1 - int(rng() % 50));
            ++children[parent[i]];
        }
        std::vector<double> load(kNodes, 0);
        for (int i = kNodes - 1; i > 0; --i) {
            if (children[i] == 0)
                n.demand[i] = load[i] = 0.5 + (rng() % 100) / 100.0;
            load[parent[i]] += load[i];
        }
        const auto diam = [](double G) { return std::clamp(0.03 * std::sqrt(G), 0.05, 1.2); };
        for (int i = 1; i < kNodes; ++i)
            n.pipes.push_back({parent[i], i, 20.0 + rng() % 80, diam(load[i]), 0.0005, 0.2});
        for (int k = 0; k < kNodes / 100; ++k) {
            const int a = 1 + int(rng() % (kNodes - 1)), b = 1 + int(rng() % (kNodes - 1));
            if (a != b)
                n.pipes.push_back({a, b, 50, diam(std::min(load[a], load[b])), 0.0005, 0.2});
        }
        return n;
    }();
    return net;
}

void BM_Solve(benchmark::State &state)
{
    heatcalc::TOptions o;
    o.accuracy = 0.001;
    int iterations = 0;
    for (auto _ : state) {
        const heatcalc::TResult r = heatcalc::SolveHydraulics(Net(), o);
        iterations = r.iterations;
        benchmark::DoNotOptimize(r.head.data());
    }
    state.counters["iterations"] = iterations;
}
BENCHMARK(BM_Solve)->Unit(benchmark::kMillisecond)->MinTime(2);

// The peer: the nodal matrix of the same network at unit flows, built, factorised and solved once.
void BM_OneFactorisationAndSolve(benchmark::State &state)
{
    const heatcalc::TNetwork &n = Net();
    const int nu = n.nodeCount - 1;
    for (auto _ : state) {
        std::vector<Eigen::Triplet<double>> trip;
        trip.reserve(n.pipes.size() * 4);
        Eigen::VectorXd rhs(nu);
        for (int i = 1; i < n.nodeCount; ++i)
            rhs[i - 1] = -n.demand[i];
        for (const heatcalc::TPipe &p : n.pipes) {
            const double g = 1 / (2 * heatcalc::PipeResistance(p, 1.0, heatcalc::Viscosity(70)));
            const int a = p.from - 1, b = p.to - 1;
            if (a >= 0)
                trip.emplace_back(a, a, g);
            if (b >= 0)
                trip.emplace_back(b, b, g);
            if (a >= 0 && b >= 0) {
                trip.emplace_back(a, b, -g);
                trip.emplace_back(b, a, -g);
            }
            if (a < 0)
                rhs[b] += g * n.fixedHead[0];
        }
        Eigen::SparseMatrix<double> L(nu, nu);
        L.setFromTriplets(trip.begin(), trip.end());
        Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> ldlt(L);
        const Eigen::VectorXd H = ldlt.solve(rhs);
        benchmark::DoNotOptimize(H.data());
    }
}
BENCHMARK(BM_OneFactorisationAndSolve)->Unit(benchmark::kMillisecond)->MinTime(2);

// (a) The generated network of 100,000 elements with its calculation input, a client logged in.
constexpr int kElements = 100000;

struct TEndToEnd
{
    std::unique_ptr<TestServer> Srv;
    int Boiler = 0;
    QElapsedTimer Clock;
    qint64 Last = -1, MaxGap = 0;
};

TEndToEnd &EndToEnd()
{
    static TEndToEnd t = [] {
        TEndToEnd e;
        e.Srv = std::make_unique<TestServer>();
        e.Srv->Run([](ServerEngine &s) {
            GenerateElements(s.Db(), 1, kElements);
            GenerateCalcResults(s.Db(), 1);
        });
        e.Boiler = e.Srv->Scalar(QStringLiteral("SELECT IdIstok FROM IstokParams WHERE IdObject = 1 AND IdNetwork = 1")).toInt();
        ConnectTestDM(*e.Srv);
        DM->AppServer(QStringLiteral("SaveUserParams"), {1, 1});
        DM->AppServer(QStringLiteral("SetCallback"), {QStringLiteral("IClient")});
        return e;
    }();
    return t;
}

void BM_DoRaschetTeploSetEndToEnd(benchmark::State &state)
{
    TEndToEnd &e = EndToEnd();
    // Progress reports and stages as they reach the client; the longest wait between two.
    DM->SConnection1.SetCallbackHandler([&e](const vlproto::CallbackMsg &m) {
        const qint64 now = e.Clock.elapsed();
        if (e.Last >= 0 && (m.operation == 1 || m.operation == 7))
            e.MaxGap = std::max(e.MaxGap, now - e.Last);
        e.Last = now;
        vlproto::CallbackResultMsg r;
        r.id = m.id;
        r.args = m.args;
        return r;
    });
    int code = -1;
    for (auto _ : state) {
        e.Clock.start();
        e.Last = -1;
        int id = e.Boiler, network = 1, mode = 1;
        QString options = QStringLiteral("Temp=-10, Ras_Tochnost=0.001, Dol_Poter=20, TeploKoefID=0"), reserved;
        code = DM->AppServer(QStringLiteral("DoRaschetTeploSet"), {VarRef(id), VarRef(network), VarRef(mode), VarRef(options), VarRef(reserved)})
                   .toInt();
    }
    if (code != 0)
        state.SkipWithError("the calculation failed");
    state.counters["max_progress_gap_ms"] = double(e.MaxGap);
}
BENCHMARK(BM_DoRaschetTeploSetEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(5);

// The peer: the rows the calculation reads, by plain SELECTs, and the rows it writes, deleted
// and inserted in one transaction, on the server's own connection.
void BM_IOFloor(benchmark::State &state)
{
    TEndToEnd &e = EndToEnd();
    for (auto _ : state) {
        e.Srv->Run([](ServerEngine &s) {
            SqlDb &db = s.Db();
            double sink = 0;
            for (const char *sql : {"SELECT s.Id, s.Tip, s.Cod FROM Schem s WHERE s.IdObject = 1 AND s.Tip IN (1, 3, 4, 10, 11, 12, 13, 14, 16, 17, 71, 72)",
                                    "SELECT IdPipe, StepP, StepO FROM Zadvizhki WHERE IdObject = 1",
                                    "SELECT s.Id, u.Nusel, u.Kusel, u.Dlina, i.DiamP, i.DiamO, i.SherP, i.SherO, i.DolP, i.DolO, i.IsPipeP, i.IsPipeO, "
                                    "p.P_TolIzol, p.O_TolIzol FROM Schem s LEFT JOIN Uchastki u ON u.IdObject = s.IdObject AND u.Id = s.Id "
                                    "LEFT JOIN UchInfo i ON i.IdObject = s.IdObject AND i.Id = s.Id LEFT JOIN UchPoteri p ON p.IdObject = s.IdObject "
                                    "AND p.Id = s.Id WHERE s.IdObject = 1 AND s.Tip = 2 AND s.IdNetwork = 1",
                                    "SELECT Id, Nagr, Sopr FROM ZavisimSource WHERE IdObject = 1", "SELECT Id, Nagr, Sopr FROM GVSparSource WHERE IdObject = 1"}) {
                SqlQuery q(db, QString::fromLatin1(sql));
                while (q.Next())
                    sink += q.Value(0).toDouble();
            }
            benchmark::DoNotOptimize(sink);
            // The same rows written back as they are.
            db.Begin();
            for (const char *table : {"RezUch", "RezPotr", "RezPotrSys"}) {
                const QString t = QString::fromLatin1(table);
                db.Exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS Copy%1 AS SELECT * FROM %1 WHERE 0").arg(t));
                db.Exec(QStringLiteral("DELETE FROM Copy%1").arg(t));
                db.Exec(QStringLiteral("INSERT INTO Copy%1 SELECT * FROM %1 WHERE IdObject = 1 AND IdUser = 1").arg(t));
                SqlQuery ids(db, QStringLiteral("SELECT Id FROM Copy%1").arg(t));
                SqlQuery del(db, QStringLiteral("DELETE FROM %1 WHERE IdObject = 1 AND IdUser = 1 AND Id = ?").arg(t));
                while (ids.Next()) {
                    del.BindAll({ids.Value(0)});
                    del.Exec();
                    del.Reset();
                }
                db.Exec(QStringLiteral("INSERT INTO %1 SELECT * FROM Copy%1").arg(t));
            }
            db.Commit();
        });
    }
}
BENCHMARK(BM_IOFloor)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

VELMOR_OFFSCREEN_BENCHMARK_MAIN()
