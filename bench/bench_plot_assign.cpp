// The plot card's "Строения": the consumers of the stand-in server's generated network of 100,000
// elements with a vertex inside each of 50 plots of 3 to 6 hectares, the server's call per
// consumer replaced by a counter. The plot's search (the exact index, the plot's cells deciding
// by the consumer's box, the vertex test near the plot's sides on the vertices the index keeps)
// beside its floor, the index search of the plot's box alone (also through the exact index), and
// the baseline, the vertex test of every consumer. Counters: plots, consumers found, seconds a
// plot.
#include "BenchGenerated.h"
#include "BenchMain.h"
#include "db/SqlDb.h"
#include "geo/ExactBoxIndex.h"
#include "model/PreparedOutline.h"
#include "model/elements/GeoKadastr.h"
#include "platform/Application.h"

#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr int kCount = 100000;
constexpr int kPlots = 50;

struct TPlots
{
    std::unique_ptr<TestServer> Srv;
    std::vector<TKadastrObj *> Plots;
    TSchemObjectsArr *Consumers = nullptr;
};

TPlots &Net()
{
    static TPlots n = [] {
        TPlots s;
        int first = 0;
        s.Srv = std::make_unique<TestServer>();
        s.Srv->Run([&first](ServerEngine &e) {
            SqlDb &db = e.Db();
            GenerateElements(db, 1, kCount);
            // Plots of 100 to 140 metres' radius (3 to 6 ha), twelve corners each, over the
            // generated square.
            const QVariant x0 = db.Scalar(QStringLiteral("SELECT MIN(XMin) FROM Schem WHERE IdObject = 1"));
            const QVariant x1 = db.Scalar(QStringLiteral("SELECT MAX(XMax) FROM Schem WHERE IdObject = 1"));
            const QVariant y0 = db.Scalar(QStringLiteral("SELECT MIN(YMin) FROM Schem WHERE IdObject = 1"));
            const QVariant y1 = db.Scalar(QStringLiteral("SELECT MAX(YMax) FROM Schem WHERE IdObject = 1"));
            int id = db.Scalar(QStringLiteral("SELECT MAX(Id) FROM Schem WHERE IdObject = 1")).toInt();
            first = id + 1;
            QRandomGenerator rnd(20261215);
            auto uniform = [&rnd](double a, double b) { return a + (b - a) * rnd.generateDouble(); };
            db.Begin();
            {
                ElementRowWriter w(db, 1);
                for (int k = 0; k < kPlots; ++k) {
                    ElementRowWriter::Row r;
                    r.id = ++id;
                    r.tip = 60;
                    r.cod = QStringLiteral("69:40:%1").arg(id);
                    r.geometry = ElementRowWriter::Polygon;
                    const TRealPoint c{uniform(x0.toDouble() + 150, x1.toDouble() - 150), uniform(y0.toDouble() + 150, y1.toDouble() - 150)};
                    const double radius = uniform(100, 140);
                    for (int v = 0; v < 12; ++v) {
                        const double a = 2 * M_PI * v / 12;
                        const double rr = radius * uniform(0.85, 1.0);
                        r.points << TRealPoint{c.X + rr * std::cos(a), c.Y + rr * std::sin(a)};
                    }
                    r.points << r.points.first();
                    w.Add(r);
                }
            }
            db.Exec(QStringLiteral("INSERT OR REPLACE INTO SchemIdSeq (IdObject, LastId) VALUES (1, ?)"), {id});
            db.Commit();
        });
        ConnectTestDM(*s.Srv);
        LoadGeneratedNetwork(s.Srv, kCount);
        TSchemObjectsArr *plots = ObjectsManadger->Objects(obKadastr);
        s.Consumers = ObjectsManadger->Objects(obPotr);
        for (int id = first; plots && id < first + kPlots; ++id)
            if (auto *p = dynamic_cast<TKadastrObj *>(plots->Find(id)))
                s.Plots.push_back(p);
        return s;
    }();
    return n;
}

void Report(benchmark::State &state, qint64 found)
{
    const double plots = double(Net().Plots.size());
    state.counters["plots"] = plots;
    state.counters["found"] = double(found);
    // Seconds a plot, printed with its prefix ("4.2m" is 4.2 ms).
    state.counters["s_a_plot"] = benchmark::Counter(plots, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The card's work: the consumers inside each plot, a counted call for each.
void BM_PlotAssign(benchmark::State &state)
{
    TPlots &n = Net();
    qint64 calls = 0;
    for (auto _ : state) {
        calls = 0;
        for (const TKadastrObj *plot : n.Plots)
            for (const TPolyPixObject *c : plot->HeldOutlines(*n.Consumers))
                calls += c->Id() > 0;
    }
    Report(state, calls);
}
BENCHMARK(BM_PlotAssign)->Unit(benchmark::kMicrosecond);

// Floor: the index search of the plot's box alone.
void BM_PlotBoxSearchFloor(benchmark::State &state)
{
    TPlots &n = Net();
    qint64 found = 0;
    TArrOfTSchemObject near;
    for (auto _ : state) {
        found = 0;
        for (const TKadastrObj *plot : n.Plots) {
            near.clear();
            n.Consumers->FindObjectsInArea(plot->FrameRect(), near);
            found += qint64(near.size());
        }
    }
    Report(state, found);
}
BENCHMARK(BM_PlotBoxSearchFloor)->Unit(benchmark::kMicrosecond);

// The same search through the exact index the plot's search walks: whether the floor would
// gain from its layout.
void BM_PlotExactBoxSearch(benchmark::State &state)
{
    TPlots &n = Net();
    qint64 found = 0;
    const TExactBoxIndex &index = n.Consumers->ExactIndex();
    for (auto _ : state) {
        found = 0;
        for (const TKadastrObj *plot : n.Plots)
            index.ForEachInArea(MakeMBR(plot->FrameRect()), [&found](const TExactBoxEntry &, const TMBR &) { ++found; });
    }
    Report(state, found);
}
BENCHMARK(BM_PlotExactBoxSearch)->Unit(benchmark::kMicrosecond);

// Baseline: the vertex test of every consumer of the array.
void BM_PlotAssignWholeArray(benchmark::State &state)
{
    TPlots &n = Net();
    qint64 found = 0;
    for (auto _ : state) {
        found = 0;
        for (const TKadastrObj *plot : n.Plots) {
            const TPreparedOutline outline(*plot);
            for (int i = 0; i < n.Consumers->Count(); ++i)
                if (auto *c = dynamic_cast<const TPolyPixObject *>(n.Consumers->Elements(i)); c && outline.HoldsVertexOf(*c))
                    ++found;
        }
    }
    Report(state, found);
}
BENCHMARK(BM_PlotAssignWholeArray)->Unit(benchmark::kMicrosecond);

} // namespace

VELMOR_OFFSCREEN_BENCHMARK_MAIN()
