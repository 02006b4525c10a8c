// The electric lines list: ElectroLines mode 20 over 10,000 lines that group the overhead and
// cable sections of a generated network of 100,000 elements, fetched to the last row by a client
// dataset, beside its floor, the plain SQLite aggregate of the same lengths over the same tables
// on the server's database; and the lines window filled with those rows, beside a plain
// QTableView over a model of the same texts.
#include "BenchServer.h"
#include "SchemDemoData.h"
#include "TestDM.h"
#include "cards/electric/lines/ElectricLinesSprForm.h"
#include "db/SqlDb.h"
#include "platform/ClientDataSet.h"
#include "platform/TreeGrid.h"
#include "shell/access/AccRules.h"
#include "shell/server/ClientDataModul.h"
#include <QStandardItemModel>
#include <QTableView>

namespace {

constexpr int kElements = 100000;
constexpr int kLines = 10000;
const QString kAll = QStringLiteral(R"({"UClass":0,"Tip":-1})");

TestServer *Server()
{
    return BenchServer([](ServerEngine &e) {
        SqlDb &db = e.Db();
        GenerateElements(db, 1, kElements);
        db.Begin();
        SqlQuery line(db, QStringLiteral("INSERT OR REPLACE INTO ELines (IdObject, Id, Caption, UClass, Tip, InvNumber, YearVvod, Dlina) "
                                         "VALUES (1, ?, ?, -1, ?, ?, ?, ?)"));
        for (int i = 1; i <= kLines; ++i) {
            line.Reset();
            line.BindAll({i, QStringLiteral("Линия %1").arg(i), i % 5, QStringLiteral("ИН-%1").arg(i), 1950 + i % 70, 100.0 + i % 900}).Exec();
        }
        for (const auto &[table, tip] : {std::pair{"EL_AirLineInfo", 310}, std::pair{"EL_KabLineInfo", 311}})
            db.Exec(QStringLiteral("INSERT OR REPLACE INTO %1 (IdObject, Id, IdLine) SELECT 1, Id, 1 + Id % %2 FROM Schem WHERE IdObject = 1 AND Tip = %3")
                        .arg(QLatin1String(table))
                        .arg(kLines)
                        .arg(tip));
        db.Exec(QStringLiteral("UPDATE Users SET LastObject = 1"));
        db.Commit();
    });
}

// The program's data module logged in to the process's server, made at the first use.
TDM &Dm()
{
    if (!DM) {
        ConnectTestDM(*Server());
        LoadAccRules();
    }
    return *DM;
}

// Mode 20 through the client, every row fetched.
void BM_ElectroLinesList(benchmark::State &state)
{
    TDM &dm = Dm();
    TClientDataSet &ds = dm.cdsDop;
    qint64 rows = 0;
    for (auto _ : state) {
        ds.Close();
        dm.AppServer(QStringLiteral("ElectroLines"), {0, 0, kAll, 20});
        ds.Open();
        while (ds.GetNextPacket() > 0) {
        }
        rows = ds.RecordCount();
    }
    ds.Close();
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_ElectroLinesList)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the lines with their measured lengths by one plain aggregate on the database.
void BM_LinesAggregateSqlOnly(benchmark::State &state)
{
    const QString sql = QStringLiteral(
        "SELECT l.Id, l.Caption, l.InvNumber, l.YearVvod, l.Dlina, l.Tip, l.DateRem, "
        "SUM(CASE WHEN s.Tip = 310 THEN vl_stlength(s.Shape) ELSE 0 END), SUM(CASE WHEN s.Tip = 311 THEN vl_stlength(s.Shape) ELSE 0 END) "
        "FROM ELines l LEFT JOIN (SELECT IdObject, Id, IdLine FROM EL_AirLineInfo UNION ALL SELECT IdObject, Id, IdLine FROM EL_KabLineInfo) i "
        "ON i.IdObject = l.IdObject AND i.IdLine = l.Id LEFT JOIN Schem s ON s.IdObject = i.IdObject AND s.Id = i.Id "
        "WHERE l.IdObject = 1 GROUP BY l.Id");
    qint64 rows = 0;
    for (auto _ : state) {
        Server()->Run([&](ServerEngine &e) {
            SqlQuery q(e.Db(), sql);
            rows = 0;
            while (q.Next())
                ++rows;
        });
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_LinesAggregateSqlOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The lines window refilled ("Обновить") with the 10,000 lines and laid out.
void BM_LinesWindowFill(benchmark::State &state)
{
    Dm();
    TElectricLinesSprForm f(nullptr);
    f.resize(1000, 600);
    f.show();
    for (auto _ : state) {
        f.LoadLines();
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = double(f.LinesVST->TopCount());
}
BENCHMARK(BM_LinesWindowFill)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: a plain QTableView over a model of the same texts, read from the same call.
void BM_PlainTableViewFill(benchmark::State &state)
{
    Dm();
    QTableView view;
    view.resize(1000, 600);
    view.show();
    for (auto _ : state) {
        TClientDataSet &ds = DM->cdsDop;
        ds.Close();
        DM->AppServer(QStringLiteral("ElectroLines"), {0, 0, kAll, 20});
        ds.Open();
        auto *model = new QStandardItemModel(0, 11, &view);
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QList<QStandardItem *> row;
            for (const char *f : {"Caption", "UClassCap", "Tip", "InvNumber", "YearVvod", "Dlina", "PrinCap", "PodveskaCap",
                                  "PodveskaNumbers", "PodveskaOwner", "DateRem"})
                row << new QStandardItem(ds.FieldByName(f).AsString());
            model->appendRow(row);
        }
        ds.Close();
        QAbstractItemModel *old = view.model();
        view.setModel(model);
        if (old)
            old->deleteLater();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_PlainTableViewFill)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunServerBenchmarks(argc, argv);
}
