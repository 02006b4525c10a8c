// Copy and paste of 10,000 selected point elements of the stand-in server's generated network of
// 100,000 elements (a paste in new coordinates: one CopyElement call and one row fetched per
// element), and the group move of the same elements stored by one SaveElements. The floors in
// the same process: 10,000 round trips of IamLive, and one INSERT ... SELECT of the same rows on
// the server in one transaction.
#include "BenchGenerated.h"
#include "BenchServer.h"
#include "db/SqlDb.h"
#include "model/GroupSave.h"
#include "platform/MessageBox.h"
#include "schematic/CopyPaste.h"
#include "shell/server/ClientDataModul.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

constexpr int kNetwork = 100000;
constexpr int kSelected = 10000;

// Holds what the benchmarks share. The server is a reference to the slot from BenchServerSlot, so
// this struct does not own it.
struct TBenchNet
{
    std::unique_ptr<TestServer> &srv = BenchServerSlot();
    TRealRect extent{};
    QVector<int> ids; // the selected elements
};

// The generated network loaded once, in the heating network's first contour, with 10,000
// chambers and nodes selected.
TBenchNet &Net()
{
    // A filled server slot marks the network as loaded. Later calls return at once and leave the
    // selection as the last benchmark left it, which is why the others call SelectAgain.
    static TBenchNet net;
    if (net.srv)
        return net;
    // Set before loading, so that message texts passed to the hook are dropped during the
    // unattended run.
    MessageHook = [](const QString &) {};
    net.extent = LoadGeneratedNetwork(net.srv, kNetwork);
    TObjectsManadger &m = *ObjectsManadger;
    m.ActiveNetwork.Id = 1;
    m.ActiveNetwork.Base = 0;
    m.ActiveKontur.Id = net.srv->Scalar(QStringLiteral("SELECT MIN(Id) FROM Konturs WHERE IdObject = 1")).toInt();
    // Chambers are taken first and nodes fill up the rest until kSelected is reached. If the
    // network has fewer that are visible and in network 1, the list is shorter, so the counters
    // report real numbers and not the constant.
    for (TObjType t : {obTKam, obUsel}) {
        TSchemObjectsArr *a = m.Objects(t);
        for (int i = 0; a && i < a->Count() && net.ids.size() < kSelected; ++i)
            if (TSchemObject *o = a->Elements(i); o && o->IdNetwork() == 1 && o->IsVisible(nullptr)) {
                o->SetIsSelected(true);
                net.ids << o->Id();
            }
    }
    return net;
}

// Restores the same selection before a measured step, whatever the previous one left selected. The
// stored ids carry no type, so each is looked up in both arrays and a miss is skipped.
void SelectAgain()
{
    TBenchNet &net = Net();
    ObjectsManadger->CancelObjSelection();
    for (TObjType t : {obTKam, obUsel})
        for (int id : net.ids)
            if (TSchemObject *o = ObjectsManadger->Objects(t)->Find(id))
                o->SetIsSelected(true);
}

// Sums the copy lengths over the arrays of all types, since a copy is kept per type.
int Copied()
{
    int n = 0;
    ObjectsManadger->ForEachArray([&n](TSchemObjectsArr &a) { n += a.CopyLength(); });
    return n;
}

void BM_Copy(benchmark::State &state)
{
    // Loads the network before the loop; otherwise the first pass would include generating 100,000
    // elements.
    Net();
    for (auto _ : state) {
        state.PauseTiming();
        SelectAgain();
        state.ResumeTiming();
        CopySelectedElements();
    }
    state.counters["copied"] = Copied();
}
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Rows in Schem are counted before and after the paste, so the counter shows what reached the
// database and not what was asked for.
void BM_PasteInNewCoordinates(benchmark::State &state)
{
    TBenchNet &net = Net();
    SelectAgain();
    CopySelectedElements();
    int pasted = 0;
    double ms = 0, cpu = 0;
    for (auto _ : state) {
        const int before = net.srv->Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1")).toInt();
        // This separate clock starts after the first count, so the figures per element cover
        // PasteElements alone.
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ProcessCpuMs();
        // The target lies 500 units beyond the right and bottom edges of the network: an extent
        // ending at (3000, 2000) gives (3500, 2500).
        PasteElements(true, TPoint{int(net.extent.Right) + 500, int(net.extent.Bottom) + 500});
        cpu += ProcessCpuMs() - cpuStart;
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        pasted = net.srv->Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1")).toInt() - before;
        state.ResumeTiming();
    }
    state.counters["pasted"] = pasted;
    // The summed time is divided by the passes and then by the rows of the last pass: 25,000 ms in
    // one pass over 10,000 rows gives 2.5 ms. With nothing pasted the result is 0, which avoids a
    // division by zero.
    state.counters["ms_per_element"] = pasted > 0 ? ms / state.iterations() / pasted : 0;
    state.counters["cpu_ms_per_element"] = pasted > 0 ? cpu / state.iterations() / pasted : 0;
}
BENCHMARK(BM_PasteInNewCoordinates)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_GroupMoveAndSave(benchmark::State &state)
{
    Net();
    int result = -1;
    for (auto _ : state) {
        state.PauseTiming();
        SelectAgain();
        // The operation set is emptied before it is filled from the fresh selection, so objects of
        // the previous pass do not stay in it. Both steps are left out of the time.
        ObjectsManadger->ClearOperObj();
        ObjectsManadger->FillOperObj();
        state.ResumeTiming();
        // The shift is not undone between passes, so each pass starts from where the last one left
        // the elements. The JSON is built after the move so that it carries the new coordinates.
        ObjectsManadger->OffsetObjects(10, -5);
        QString text = OperationSetToJSON();
        result = SaveElements(text);
    }
    int inSet = 0;
    ObjectsManadger->ForEachArray([&inSet](TSchemObjectsArr &a) { inSet += a.OperLength(); });
    state.counters["moved"] = inSet;
    state.counters["answer"] = result;
}
BENCHMARK(BM_GroupMoveAndSave)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Floor: the round trips alone.
void BM_FloorIamLive(benchmark::State &state)
{
    Net();
    double cpu = 0;
    for (auto _ : state) {
        const double cpuStart = ProcessCpuMs();
        // One call per selected element, made one after another, which matches the one CopyElement
        // call per element of the paste.
        for (int i = 0; i < kSelected; ++i)
            benchmark::DoNotOptimize(DM->AppServer(QStringLiteral("IamLive"), {}));
        cpu += ProcessCpuMs() - cpuStart;
    }
    state.counters["calls"] = kSelected;
    state.counters["cpu_ms_per_call"] = cpu / state.iterations() / kSelected;
}
BENCHMARK(BM_FloorIamLive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Floor: the same rows copied by the database alone, in one transaction (rolled back).
void BM_FloorInsertSelect(benchmark::State &state)
{
    TBenchNet &net = Net();
    QJsonArray list;
    for (int id : net.ids)
        list.append(id);
    // The ids travel as one JSON array, such as [3,6,9], bound to a single parameter that
    // json_each unpacks. This keeps the statement short and free of 10,000 placeholders.
    const QString ids = QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
    int inserted = 0;
    for (auto _ : state) {
        double seconds = 0;
        net.srv->Run([&](ServerEngine &e) {
            SqlDb &db = e.Db();
            // The column list is read from the table itself, so the copy takes in all its columns
            // without naming them here.
            QStringList cols, exprs;
            for (const QString &f : db.TableFields(QStringLiteral("Schem"))) {
                cols << f;
                // Only the id changes: 42 becomes 10000042, which keeps the copies from colliding
                // with the rows they come from. The name is compared without regard to case.
                exprs << (f.compare(QLatin1String("Id"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Id + 10000000") : f);
            }
            // The clock runs on the server side around the transaction's start and the insert
            // alone. Reading the columns, the hand-over to the server and the rollback stay
            // outside.
            const auto start = std::chrono::steady_clock::now();
            db.Begin();
            db.Exec(QStringLiteral("INSERT INTO Schem (%1) SELECT %2 FROM Schem WHERE IdObject = 1 AND Id IN (SELECT value FROM json_each(?))")
                        .arg(cols.join(QLatin1Char(',')), exprs.join(QLatin1Char(','))),
                    {ids});
            // Read straight after the insert, before another statement can replace the count.
            inserted = db.Changes();
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Removes the copies, so the next pass can insert the same shifted ids again.
            db.Rollback();
        });
        // With UseManualTime the benchmark reports this value and not its own clock.
        state.SetIterationTime(seconds);
    }
    state.counters["rows"] = inserted;
}
BENCHMARK(BM_FloorInsertSelect)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return RunServerBenchmarks(argc, argv);
}
