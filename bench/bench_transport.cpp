// Rows per second from a server provider into a client dataset over loopback, and the client's
// memory: rows of 10 mixed fields, in 2000-row packets and all at once; the floor, the same rows
// read straight from the SQLite file into plain vectors.
// Arguments: rows, packet size (-1: all at once).
// Counters: rows/s; peak_mb, the resident high-water mark of the process (reset before each
// case); bytes/row, the growth of that mark over the resident size at the start, per row;
// cpu_ms, the CPU time of all the process's threads (client and server) per pass.
#include "BenchMemory.h"
#include "BenchServer.h"
#include "TestDM.h"
#include "shell/server/ClientDataModul.h"
#include "db/SqlDb.h"
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

constexpr int kMaxRows = 1000000;

TestServer *Server()
{
    return BenchServer([](ServerEngine &e) {
        e.Db().Exec("CREATE TABLE Bench (Id INTEGER PRIMARY KEY, IdObject INTEGER, Caption TEXT, Address TEXT, "
                    "Diam REAL, Len REAL, Flow REAL, Active BOOLEAN, Created DATETIME, Big BIGINT)");
        e.Db().Exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO Bench SELECT i, i % 17, 'Участок ' || i, 'ул. Лесная, д. ' || (i % 300), 0.1 + i % 50 * 0.05, "
            "i * 1.5, i * 0.001, i % 3 = 0, datetime('2024-01-01 08:00:00', '+' || i || ' seconds'), i * 1000000 FROM n")
                        .arg(kMaxRows));
    });
}

struct Connection
{
    explicit Connection(TestServer *srv)
    {
        LogInTestDM(dm, srv->Port());
        dm.cdsLoadSchem.AfterClose = nullptr;
    }
    void Position(int rows)
    {
        dm.AppServer(QStringLiteral("Test_Position"), {"dspLoadSchem", QStringLiteral("SELECT * FROM Bench WHERE Id <= %1 ORDER BY Id").arg(rows)});
    }
    TDM dm;
};

void Report(benchmark::State &state, qint64 rows, qint64 startKb, double startCpuMs)
{
    const qint64 peakKb = StatusKb("VmHWM:");
    state.counters["cpu_ms"] = (ProcessCpuMs() - startCpuMs) / double(state.iterations());
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
    state.counters["peak_mb"] = double(peakKb) / 1024.0;
    state.counters["bytes/row"] = double(peakKb - startKb) * 1024.0 / double(state.range(0));
}

// Every row is kept: the dataset holds them all at the end.
void BM_ProviderToDataSet(benchmark::State &state)
{
    Connection c(Server());
    TClientDataSet &ds = c.dm.cdsLoadSchem;
    ds.PacketRecords = int(state.range(1));
    const qint64 startKb = ResetPeak();
    const double startCpuMs = ProcessCpuMs();
    qint64 rows = 0;
    for (auto _ : state) {
        c.Position(int(state.range(0)));
        ds.Open();
        while (ds.GetNextPacket() > 0) {
        }
        rows += ds.RecordCount();
        ds.Close();
    }
    Report(state, rows, startKb, startCpuMs);
}
BENCHMARK(BM_ProviderToDataSet)
    ->ArgNames({"rows", "packet"})
    ->ArgsProduct({{100000, kMaxRows}, {2000, -1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A loader's pass: forward only, each row read once, every field looked up once and read as
// its type; the packets behind the cursor are released, so the peak does not grow with the rows.
void BM_ForwardOnly(benchmark::State &state)
{
    Connection c(Server());
    TClientDataSet &ds = c.dm.cdsLoadSchem;
    ds.PacketRecords = int(state.range(1));
    ds.FetchOnDemand = true;
    ds.UniDirectional = true;
    const qint64 startKb = ResetPeak();
    const double startCpuMs = ProcessCpuMs();
    qint64 rows = 0;
    double sum = 0;
    for (auto _ : state) {
        c.Position(int(state.range(0)));
        ds.Open();
        TField &id = ds.FieldByName("Id"), &obj = ds.FieldByName("IdObject"), &caption = ds.FieldByName("Caption"),
               &address = ds.FieldByName("Address"), &diam = ds.FieldByName("Diam"), &len = ds.FieldByName("Len"),
               &flow = ds.FieldByName("Flow"), &active = ds.FieldByName("Active"), &created = ds.FieldByName("Created"),
               &big = ds.FieldByName("Big");
        for (; !ds.Eof(); ds.Next()) {
            sum += id.AsInteger() + obj.AsInteger() + caption.AsString().size() + address.AsString().size() + diam.AsFloat()
                   + len.AsFloat() + flow.AsFloat() + active.AsBoolean() + double(created.AsDateTime().time().second())
                   + double(big.AsLargeInt());
            ++rows;
        }
        ds.Close();
    }
    benchmark::DoNotOptimize(sum);
    Report(state, rows, startKb, startCpuMs);
}
BENCHMARK(BM_ForwardOnly)
    ->ArgNames({"rows", "packet"})
    ->ArgsProduct({{100000, kMaxRows}, {2000, -1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor of the kept case: the same query read straight from the server's SQLite file into
// plain column vectors in this thread (no socket, no packets, no dataset).
void BM_SQLiteToVectors(benchmark::State &state)
{
    TestServer *srv = Server();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(srv->DatabasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("database not opened");
        sqlite3_close(db);
        return;
    }
    const qint64 startKb = ResetPeak();
    const double startCpuMs = ProcessCpuMs();
    qint64 rows = 0;
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM Bench WHERE Id <= ? ORDER BY Id", -1, &st, nullptr);
        sqlite3_bind_int64(st, 1, state.range(0));
        std::vector<qint64> id, obj, big;
        std::vector<std::string> caption, address, created;
        std::vector<double> diam, len, flow;
        std::vector<char> active;
        while (sqlite3_step(st) == SQLITE_ROW) {
            id.push_back(sqlite3_column_int64(st, 0));
            obj.push_back(sqlite3_column_int64(st, 1));
            caption.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 2)), size_t(sqlite3_column_bytes(st, 2)));
            address.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 3)), size_t(sqlite3_column_bytes(st, 3)));
            diam.push_back(sqlite3_column_double(st, 4));
            len.push_back(sqlite3_column_double(st, 5));
            flow.push_back(sqlite3_column_double(st, 6));
            active.push_back(char(sqlite3_column_int(st, 7)));
            created.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 8)), size_t(sqlite3_column_bytes(st, 8)));
            big.push_back(sqlite3_column_int64(st, 9));
        }
        sqlite3_finalize(st);
        rows += qint64(id.size());
        benchmark::DoNotOptimize(big.data());
    }
    sqlite3_close(db);
    Report(state, rows, startKb, startCpuMs);
}
BENCHMARK(BM_SQLiteToVectors)->ArgName("rows")->Arg(100000)->Arg(kMaxRows)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunServerBenchmarks(argc, argv);
}
