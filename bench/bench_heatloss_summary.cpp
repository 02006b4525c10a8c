// The heat-loss summary table on the stand-in server's generated network of 100,000 elements
// (vlserver --generate, with the card data of its sections and every source's schedule), every
// generated source selected and every source's sections stored by its loss request: (a) `RefreshGrid` drawn once, beside a plain
// QTreeView over a QStandardItemModel holding the same rows and texts; goals: within 2x and under
// 3 s. (b) `UchProkladka` of every source through the client, one call a source and all in one
// call, beside one plain SQLite query of the same rows per source on the server (on its own
// connection, and on one mapping the file as its workers' do); goal: within 1.5x.
#include "EverySourceLossBackend.h"
#include "BenchMain.h"
#include "BenchTreePeer.h"
#include "SchemDemoData.h"
#include "TestDM.h"
#include "db/SqlDb.h"
#include "heatlosses/SvPoteri.h"
#include "methods/CalcResultModes.h"
#include "methods/HeatCalc.h"
#include "platform/TreeGrid.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

constexpr int kElements = 100000;

struct TSetup
{
    std::unique_ptr<TestServer> Srv;
    TEverySourceBackend Backend;
    std::vector<std::pair<int, QString>> SourcePipes;  // source, its pipes as a JSON array
    int Stored = 0;
    QStringList Failed;  // the sources whose request failed, with the server's text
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
        QStringList list;
        for (const QString &item : ids.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            s.Backend.Sources.push_back({item.section(QLatin1Char(':'), 0, 0).toInt(), item.section(QLatin1Char(':'), 1)});
            list << item.section(QLatin1Char(':'), 0, 0);
        }
        s.Srv->Run([&s](ServerEngine &e) {
            for (const TTPSvIstokRow &src : s.Backend.Sources) {
                QJsonArray a;
                for (int id : ::SourcePipes(e.Db(), 1, src.Id, 1))
                    a.append(id);
                s.SourcePipes.push_back({src.Id, QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact))});
            }
        });
        ConnectTestDM(*s.Srv);
        DM->AppServer(QStringLiteral("SaveUserParams"), {1, 1});
        ParamSet.Tables.ZTeplPoteri = 3;
        ParamSet.Tables.ZObem = 3;
        // Every section's normative and calculated results and leaks stored by a request of each
        // source (each generated source has a schedule); a failed request voids the figures.
        for (const QString &id : list) {
            QVariant layer = 1, mode = 10;
            try {
                s.Stored += DM->AppServer(QStringLiteral("CalcAllUchTeploPoteri"),
                                          {id, VarRef(layer), QStringLiteral("{\"CurrTemp\":-10,\"DefYear\":1990,\"B\":0.75,\"KUtech\":0.0025,\"NeedSys\":true}"),
                                           VarRef(mode)})
                                .toInt();
            } catch (const std::exception &e) {
                s.Failed << id + QStringLiteral(": ") + QString::fromUtf8(e.what());
            }
        }
        return s;
    }();
    return t;
}

// False (the benchmark skipped with the reason) when the set-up stored no results to read.
bool SetupStored(benchmark::State &state)
{
    const TSetup &s = Setup();
    const std::string failed = s.Failed.isEmpty() ? std::string() : ("loss request failed: " + s.Failed.first()).toStdString();
    if (!s.Failed.isEmpty())
        state.SkipWithError(failed.c_str());
    else if (s.Stored == 0)
        state.SkipWithError("no section results stored");
    return s.Failed.isEmpty() && s.Stored > 0;
}

std::unique_ptr<TSvPoteriForm> SummaryForm()
{
    auto form = std::make_unique<TSvPoteriForm>(nullptr, &Setup().Backend);
    form->IstSelectRB->setChecked(true);
    form->resize(1200, 800);
    return form;
}

void BM_RefreshGrid(benchmark::State &state)
{
    TSetup &s = Setup();
    if (!SetupStored(state))
        return;
    auto form = SummaryForm();
    for (auto _ : state) {
        form->RefreshGrid();
        benchmark::DoNotOptimize(form->PotUchVST->grab());
    }
    state.counters["rows"] = double(form->PotUchVST->Nodes().size());
    state.counters["stored"] = s.Stored;
    // Every cell's text in the grid's order, as the first 48 bits of their MD5.
    QCryptographicHash texts(QCryptographicHash::Md5);
    for (TTreeNode *n : form->PotUchVST->Nodes())
        for (int c = 0; c < form->PotUchVST->ColumnCount(); ++c) {
            const QString t = form->PotUchVST->Text(n, c);
            texts.addData(QByteArrayView(reinterpret_cast<const char *>(t.constData()), t.size() * 2));
            texts.addData(QByteArrayView("\0", 1));
        }
    quint64 digest = 0;
    for (int i = 0; i < 6; ++i)
        digest = digest << 8 | quint8(texts.result()[i]);
    state.counters["texts"] = double(digest);
}
BENCHMARK(BM_RefreshGrid)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer: the same rows and texts in a QStandardItemModel under a plain QTreeView.
void BM_RefreshPeer(benchmark::State &state)
{
    auto form = SummaryForm();
    form->RefreshGrid();
    const TTreePeer peer(*form->PotUchVST);
    QTreeView view;
    view.resize(1200, 800);
    for (auto _ : state)
        peer.FillAndDraw(view);
    state.counters["rows"] = double(peer.Rows.size());
}
BENCHMARK(BM_RefreshPeer)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UchProkladka(benchmark::State &state)
{
    TSetup &s = Setup();
    if (!SetupStored(state))
        return;
    double rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (const TTPSvIstokRow &src : s.Backend.Sources)
            rows += double(s.Backend.UchProkladka(1, src.Id).size());
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_UchProkladka)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every source's rows in one read, as the summary's refresh reads them.
void BM_UchProkladkaAll(benchmark::State &state)
{
    TSetup &s = Setup();
    if (!SetupStored(state))
        return;
    QVector<int> ids;
    for (const TTPSvIstokRow &src : s.Backend.Sources)
        ids.push_back(src.Id);
    double rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (const QVector<TTPSvUchRow> &list : s.Backend.UchProkladkaAll(1, ids))
            rows += double(list.size());
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_UchProkladkaAll)->Unit(benchmark::kMillisecond)->Iterations(3);

// One plain query per source of the same sections' stored values on db; the rows read.
double FloorRead(SqlDb &db, const TSetup &s)
{
    double rows = 0, sink = 0;
    SqlQuery q(db, QStringLiteral("SELECT s.Id, s.Cod, IFNULL(i.ProklType, 0), IFNULL(i.IdPrin, 0), IFNULL(p.NormTeploPoteriP, 0), "
                                  "IFNULL(p.NormTeploPoteriO, 0), IFNULL(p.QRasP, 0), IFNULL(p.QRasO, 0), IFNULL(p.NormUtechP, 0), "
                                  "IFNULL(p.NormUtechO, 0), IFNULL(p.NormUtechTP, 0), IFNULL(p.NormUtechTO, 0), u.DlinaP, u.DlinaO, "
                                  "i.DiamP, i.DiamO, nu.Cod, ku.Cod "
                                  "FROM Schem s LEFT JOIN Uchastki u ON u.IdObject = s.IdObject AND u.Id = s.Id "
                                  "LEFT JOIN UchInfo i ON i.IdObject = s.IdObject AND i.Id = s.Id "
                                  "LEFT JOIN UchPoteri p ON p.IdObject = s.IdObject AND p.Id = s.Id "
                                  "LEFT JOIN Schem nu ON nu.IdObject = u.IdObject AND nu.Id = abs(u.Nusel) "
                                  "LEFT JOIN Schem ku ON ku.IdObject = u.IdObject AND ku.Id = abs(u.Kusel) "
                                  "WHERE s.IdObject = 1 AND s.Id IN (SELECT value FROM json_each(?)) ORDER BY s.Id"));
    for (const auto &[source, pipes] : s.SourcePipes) {
        q.BindAll({pipes});
        while (q.Next()) {
            rows += 1;
            sink += q.Value(4).toDouble() + q.Value(8).toDouble();
        }
        q.Reset();
    }
    benchmark::DoNotOptimize(sink);
    return rows;
}

// The floor: the plain queries on the server's own connection.
void BM_UchProkladkaFloor(benchmark::State &state)
{
    TSetup &s = Setup();
    double rows = 0;
    for (auto _ : state)
        s.Srv->Run([&](ServerEngine &e) { rows = FloorRead(e.Db(), s); });
    state.counters["rows"] = rows;
}
BENCHMARK(BM_UchProkladkaFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same floor on a connection that maps the database file as the server's workers do.
void BM_UchProkladkaFloorMapped(benchmark::State &state)
{
    TSetup &s = Setup();
    SqlDb db;
    db.Open(s.Srv->DatabasePath());
    db.SetMappedBytes(ServerEngine::kWorkerMappedBytes);
    double rows = 0;
    for (auto _ : state)
        rows = FloorRead(db, s);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_UchProkladkaFloorMapped)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

VELMOR_OFFSCREEN_BENCHMARK_MAIN();
