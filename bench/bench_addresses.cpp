// The import of the national address database: a generated table of 20,000 address objects and
// one of 300,000 houses read from their files and sent as upsert batches into the stand-in server,
// first into an empty register (inserts), then again (updates only). The baseline sends the same
// batch texts, built beforehand, through ClientQuery without reading a file. The client's memory
// growth during a run is reported beside the rate.
#include "BenchMemory.h"
#include "BenchServer.h"
#include "TestDM.h"
#include "addresses/FiasTable.h"
#include "db/SqlDb.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <shapefil.h>

namespace {

// These counts size the tables and also give the records/s counters their 320,000 records per
// iteration.
constexpr int kObjects = 20000;
constexpr int kHouses = 300000;

QTemporaryDir &Dir()
{
    // Being static, the folder and the tables in it last until the process ends and are then
    // removed.
    static QTemporaryDir dir;
    return dir;
}
QString ObjPath() { return Dir().filePath(QStringLiteral("ADDROB99.dbf")); }
QString HousePath() { return Dir().filePath(QStringLiteral("HOUSE99.dbf")); }

// 20 regions, 400 cities, the rest streets; houses spread over the streets.
void WriteTables()
{
    // Both benchmarks call this for each of their arguments; the flag makes the tables be written
    // once per process.
    static bool written = false;
    if (written)
        return;
    written = true;
    DBFHandle h = DBFCreateEx(QFile::encodeName(ObjPath()).constData(), "LDID/38");
    const char *const of[] = {"AOGUID", "PARENTGUID", "AOLEVEL", "FORMALNAME", "SHORTNAME", "LIVESTATUS", "REGIONCODE"};
    for (const char *f : of)
        DBFAddField(h, f, FTString, 36, 0);
    for (int i = 0; i < kObjects; ++i) {
        const int level = i < 20 ? 1 : i < 420 ? 4 : 7;
        // A parent has a lower number than its child, so it is written first. City 25 belongs to
        // region 25 % 20 = 5, and street 1000 to city 20 + 1000 % 400 = 220.
        const int parent = level == 1 ? -1 : level == 4 ? i % 20 : 20 + i % 400;
        const QByteArray id = "ao-" + QByteArray::number(i), pid = parent < 0 ? QByteArray() : "ao-" + QByteArray::number(parent);
        DBFWriteStringAttribute(h, i, 0, id.constData());
        DBFWriteStringAttribute(h, i, 1, pid.constData());
        DBFWriteStringAttribute(h, i, 2, QByteArray::number(level).constData());
        DBFWriteStringAttribute(h, i, 3, ("Name " + QByteArray::number(i)).constData());
        DBFWriteStringAttribute(h, i, 4, "ul");
        DBFWriteStringAttribute(h, i, 5, "1");
        // A whole branch shares one code, as parent numbers keep the remainder by 20: street 1000,
        // city 220 and region 0 all get 10.
        DBFWriteStringAttribute(h, i, 6, QByteArray::number(10 + i % 20).constData());
    }
    DBFClose(h);
    h = DBFCreateEx(QFile::encodeName(HousePath()).constData(), "LDID/38");
    const char *const hf[] = {"AOGUID", "HOUSEGUID", "HOUSENUM", "BUILDNUM", "STRUCNUM", "POSTALCODE"};
    for (const char *f : hf)
        DBFAddField(h, f, FTString, 36, 0);
    for (int i = 0; i < kHouses; ++i) {
        // Houses go round the 19,580 streets in turn: houses 0 and 19580 both stand on ao-420, and
        // a street gets 15 or 16 of them.
        DBFWriteStringAttribute(h, i, 0, ("ao-" + QByteArray::number(420 + i % (kObjects - 420))).constData());
        DBFWriteStringAttribute(h, i, 1, ("ho-" + QByteArray::number(i)).constData());
        DBFWriteStringAttribute(h, i, 2, QByteArray::number(1 + i % 97).constData());
        DBFWriteStringAttribute(h, i, 3, "");
        DBFWriteStringAttribute(h, i, 4, "");
        DBFWriteStringAttribute(h, i, 5, "170000");
    }
    DBFClose(h);
}

TDM &Client()
{
    // One client is made and logged in on first use, then shared by all runs. Asking for the port
    // starts the server if it is not there yet.
    static TDM *dm = [] {
        auto *d = new TDM();
        LogInTestDM(*d, BenchServer([](ServerEngine &) {})->Port());
        return d;
    }();
    return *dm;
}

void EmptyRegister()
{
    // Run before each measured pass, as rows left from an earlier one would turn its inserts into
    // updates.
    BenchServer([](ServerEngine &) {})->Run([](ServerEngine &e) {
        e.Db().Exec(QStringLiteral("DELETE FROM Houses"));
        e.Db().Exec(QStringLiteral("DELETE FROM AddrObjs"));
    });
}

// The same batches the import sends, built beforehand from the same records.
const QStringList &PrebuiltBatches()
{
    static const QStringList batches = [] {
        QStringList out;
        TFiasImport imp;
        // Send is the import's way out: here it collects the batches instead of passing them to
        // the server. The tables must already be written.
        imp.Send = [&out](const QString &b) { out << b; };
        QString error;
        imp.Run(ObjPath(), TFiasImport::Kind::AddrObjs, QString(), error);
        imp.Run(HousePath(), TFiasImport::Kind::Houses, QString(), error);
        return out;
    }();
    return batches;
}

void Send(const QString &batch) { Client().AppServer(QStringLiteral("ClientQuery"), {batch}); }

// range(0): 0 the first run into an empty register, 1 the repeated run (updates only).
void BM_ImportFromFiles(benchmark::State &state)
{
    WriteTables();
    const bool again = state.range(0) == 1;
    qint64 growth = 0;
    for (auto _ : state) {
        // Emptying the register and the warming import are kept out of the measured time.
        state.PauseTiming();
        EmptyRegister();
        // A full import beforehand leaves every record in place, so the measured one finds only
        // known records.
        if (again) {
            TFiasImport warm;
            warm.Send = Send;
            QString error;
            warm.Run(ObjPath(), TFiasImport::Kind::AddrObjs, QString(), error);
            warm.Run(HousePath(), TFiasImport::Kind::Houses, QString(), error);
        }
        // Taken after the warming import, so that its peak does not count. A base of 200,000 kB
        // and a later high-water mark of 260,000 kB give a growth of 60,000 kB.
        const qint64 before = ResetPeak();
        state.ResumeTiming();
        TFiasImport imp;
        imp.Send = Send;
        QString error;
        imp.Run(ObjPath(), TFiasImport::Kind::AddrObjs, QString(), error);
        imp.Run(HousePath(), TFiasImport::Kind::Houses, QString(), error);
        growth = StatusKb("VmHWM:") - before;
    }
    // A rate counter is divided by the measured time: 320,000 records in 40 s are shown as 8,000
    // per second.
    state.counters["records/s"] = benchmark::Counter(double(kObjects + kHouses) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["client_growth_kB"] = double(growth);
}
// Real time is used because the client's own CPU time would leave out its waiting for the server.
BENCHMARK(BM_ImportFromFiles)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_PrebuiltBatches(benchmark::State &state)
{
    WriteTables();
    // Built before the loop, so reading the files and composing the batches stay out of the
    // timing.
    const QStringList &batches = PrebuiltBatches();
    const bool again = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        EmptyRegister();
        if (again)
            for (const QString &b : batches)
                Send(b);
        state.ResumeTiming();
        for (const QString &b : batches)
            Send(b);
    }
    state.counters["records/s"] = benchmark::Counter(double(kObjects + kHouses) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrebuiltBatches)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) { return RunServerBenchmarks(argc, argv); }
