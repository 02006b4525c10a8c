// The main window's data checks on the network of vlserver --generate 100000, loaded as the
// program loads it:
// - "Проблемные элементы" end to end (every server check of the heating network, the lines into
//   the message panel) against its floor: the same network rows read by plain SQL on the same
//   database, once per check, and the same number of lines put into a plain tree model;
// - "Длины" with every stored length zeroed (each pipe's card read, its length written) against
//   the same number of IamLive round trips.
#include "BenchGenerated.h"
#include "BenchMain.h"
#include "app/DataChecks.h"
#include "db/SqlDb.h"
#include "schematic/Msg.h"
#include "schemcore/ModelMessages.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include <QStandardItemModel>

namespace {

constexpr int kElements = 100000;

std::unique_ptr<TestServer> &Srv()
{
    static std::unique_ptr<TestServer> srv;
    return srv;
}

// The generated network in the objects manager, the heating network active; the panel made.
void Prepare()
{
    static bool done = false;
    if (!done) {
        LoadGeneratedNetwork(Srv(), kElements);
        if (!MsgForm)
            MsgForm = new TMsgForm;
        done = true;
    }
    ObjectsManadger->ActiveNetwork.Id = 1;
    ObjectsManadger->ActiveNetwork.Base = 0;
    ObjectsManadger->ActiveKontur.Id = 0;
    ParamSet.ProblemElementsBy = 0;
    RequestHook = [](const QString &, bool, bool) { return true; };
    MessageLineHook = [](const QString &) {};
}

int PanelLines()
{
    return MsgForm ? int(MsgForm->Lines().size()) : 0;
}

void BM_ProblemElements(benchmark::State &state)
{
    Prepare();
    int lines = 0;
    for (auto _ : state) {
        ProblemElementsReport();
        lines = PanelLines();
    }
    state.counters["lines"] = lines;
}
BENCHMARK(BM_ProblemElements)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ProblemElementsFloor(benchmark::State &state)
{
    Prepare();
    ProblemElementsReport();
    const int lines = PanelLines();
    for (auto _ : state) {
        // The network's rows, once per check of the heating network (2, 22, 1, 8, 3, 30).
        qint64 sum = 0;
        Srv()->Run([&](ServerEngine &e) {
            for (int check = 0; check < 6; ++check) {
                SqlQuery q(e.Db(), QStringLiteral("SELECT s.Id, s.Tip, s.IdKontur, u.Nusel, u.Kusel FROM Schem s LEFT JOIN Uchastki u "
                                                  "ON u.IdObject = s.IdObject AND u.Id = s.Id WHERE s.IdObject = 1 AND s.IdNetwork = 1"));
                while (q.Next())
                    sum += q.Value(0).toLongLong() + q.Value(3).toLongLong();
            }
        });
        QStandardItemModel model;
        for (int i = 0; i < lines; ++i)
            model.appendRow(new QStandardItem(QStringLiteral("%1: ТК-%2").arg(i + 1).arg(sum % 1000 + i)));
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["lines"] = lines;
}
BENCHMARK(BM_ProblemElementsFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

int ZeroLengths()
{
    int pipes = 0;
    Srv()->Run([&](ServerEngine &e) {
        e.Db().Exec(QStringLiteral("UPDATE Uchastki SET DlinaP = 0, DlinaO = 0 WHERE IdObject = 1"));
        pipes = e.Db().Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND IdNetwork = 1 AND Tip = 2")).toInt();
    });
    return pipes;
}

void BM_Lengths(benchmark::State &state)
{
    Prepare();
    int pipes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pipes = ZeroLengths();
        state.ResumeTiming();
        AssignLengthsFromSchematic();
    }
    state.counters["pipes"] = pipes;
}
BENCHMARK(BM_Lengths)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LengthsFloor(benchmark::State &state)
{
    Prepare();
    const int pipes = ZeroLengths();
    for (auto _ : state)
        for (int i = 0; i < pipes; ++i)
            DM->AppServer(QStringLiteral("IamLive"));
    state.counters["pipes"] = pipes;
}
BENCHMARK(BM_LengthsFloor)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunOffscreenBenchmarks(argc, argv);
    delete MsgForm.data();
    Srv().reset();
    return rc;
}
