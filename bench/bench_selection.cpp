// Selection by a condition over the 100,000 generated elements: "[Dп] ОТ 100 ДО 300" on the
// heating pipes with every contour checked, from "Запрос" to the filled result table of the
// selection window; the floor reads the same SQL text through ClientQuery to the end.
#include "BenchServer.h"
#include "SchemDemoData.h"
#include "TestDM.h"
#include "db/SqlDb.h"
#include "model/MetaElements.h"
#include "model/ObjectsManadger.h"
#include "platform/TreeGrid.h"
#include "schematic/VLQueryWhere.h"
#include "schematic/Vuborka.h"
#include "shell/Globals.h"
#include "shell/server/ClientDataModul.h"
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRadioButton>

namespace {

constexpr int kElements = 100000;

// The generated network; its pipes get card rows with supply diameters from 50 to 400 mm.
TestServer *Server()
{
    return BenchServer([](ServerEngine &e) {
        GenerateElements(e.Db(), 1, kElements);
        e.Db().Exec(QStringLiteral("INSERT OR REPLACE INTO UchInfo (IdObject, Id, Dlina, DiamP, DiamO) SELECT IdObject, Id, 10 + Id % 90, "
                                   "50 + (Id % 8) * 50, 50 + (Id % 8) * 50 FROM Schem WHERE IdObject = 1 AND Tip = 2"));
    });
}

struct TSession
{
    TSession()
    {
        LogInTestDM(dm, Server()->Port());
        DM = &dm;
        MetaElements.ReadUserParamsFromServer = false;
        if (MetaElements.Elements.empty())
            MetaElements.Fill();
        if (!ObjectsManadger)
            CreateObjectsManadger();
        CurrObjectId = 1;
        ObjectsManadger->ActiveObject.Id = 1;
        ObjectsManadger->ActiveNetwork = TNetworkRec{1, 0, QStringLiteral("Тепловая сеть"), true};
        AllKontursAccess = true;
    }
    TDM dm;
};

// A selection window on the heating pipes with the condition and every contour checked.
std::unique_ptr<TVuborkaForm> PipesWindow()
{
    static TSession session;
    auto w = std::make_unique<TVuborkaForm>();
    w->ObjTypesCB->setCurrentIndex(w->ObjTypesCB->findData(2));
    w->QueryWhereFrame->SetQuery(QStringLiteral("[Dп] ОТ 100 ДО 300"));
    w->KonturRB->setChecked(true);
    w->CheckAllKonturs(true);
    return w;
}

void BM_SelectionWindow(benchmark::State &state)
{
    auto w = PipesWindow();
    int rows = 0;
    for (auto _ : state) {
        w->RunQuery();
        rows = w->ResultsVST->TopCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_SelectionWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ClientQueryFloor(benchmark::State &state)
{
    auto w = PipesWindow();
    const QString sql = QJsonDocument::fromJson(w->ComposeRequest().toUtf8()).object().value(QLatin1String("Query")).toString();
    int rows = 0;
    for (auto _ : state) {
        TClientDataSet &ds = DM->cdsDop;
        ds.Close();
        DM->AppServer(QStringLiteral("ClientQuery"), {sql});
        ds.Open();
        rows = 0;
        for (ds.First(); !ds.Eof(); ds.Next())
            ++rows;
        ds.Close();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ClientQueryFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return RunServerBenchmarks(argc, argv);
}
