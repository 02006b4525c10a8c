// Rows per second from a server provider into a client dataset over loopback:
// 100,000 rows of 10 mixed fields.
#include "TestDM.h"
#include "shell/server/ClientDataModul.h"
#include "db/SqlDb.h"
#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

TestServer *Server()
{
    static TestServer *srv = [] {
        auto *s = new TestServer;
        s->Run([](ServerEngine &e) {
            e.Db().Exec("CREATE TABLE Bench (Id INTEGER PRIMARY KEY, IdObject INTEGER, Caption TEXT, Address TEXT, "
                        "Diam REAL, Len REAL, Flow REAL, Active BOOLEAN, Created DATETIME, Big BIGINT)");
            e.Db().Begin();
            SqlQuery q(e.Db(), "INSERT INTO Bench VALUES (?,?,?,?,?,?,?,?,?,?)");
            const QDateTime t0 = QDateTime::currentDateTime();
            for (int i = 1; i <= 100000; ++i) {
                q.BindAll({i, i % 17, QStringLiteral("Участок %1").arg(i), QStringLiteral("ул. Лесная, д. %1").arg(i % 300),
                           0.1 + i % 50 * 0.05, i * 1.5, i * 0.001, i % 3 == 0, t0.addSecs(i), qint64(i) * 1000000});
                q.Exec();
                q.Reset();
            }
            e.Db().Commit();
        });
        return s;
    }();
    return srv;
}

void BM_ProviderToDataSet(benchmark::State &state)
{
    TestServer *srv = Server();
    TDM dm;
    LogInTestDM(dm, srv->Port());
    TClientDataSet &ds = dm.cdsLoadSchem;
    ds.AfterClose = nullptr;
    ds.PacketRecords = int(state.range(0));
    qint64 rows = 0;
    for (auto _ : state) {
        dm.AppServer(QStringLiteral("Test_Position"), {"dspLoadSchem", "SELECT * FROM Bench"});
        ds.Open();
        while (ds.GetNextPacket() > 0) {
        }
        rows += ds.RecordCount();
        ds.Close();
    }
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProviderToDataSet)->Arg(2000)->Arg(-1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
