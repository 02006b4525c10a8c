// The valve switching journal over 100,000 stored events of the demo network (spread over its
// chamber valves): "Обновить" of the journal window (ArmSwitchJournal 0 unfiltered, the rows read
// and shown in its tree grid) beside a plain QTreeView over a QStandardItemModel filled with the
// same rows and texts after the same call; and ArmSwitchJournal 0 with a three-key filter
// through the client beside one plain SQLite query of the same rows on the database file.
// Goals: the refresh within 2x its peer and under 2 s; the filtered read within 1.5x its peer.
#include "BenchMain.h"
#include "TestDM.h"
#include "analysis/damage/ArmSwitchData.h"
#include "analysis/damage/ArmSwitchJournalForm.h"
#include "platform/ClientDataSet.h"
#include "platform/TreeGrid.h"
#include <QStandardItemModel>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <memory>

namespace {

// Every benchmark here calls JournalBench() before its timed loop, so whichever runs first starts
// the server, inserts the events and connects DM, and the others reuse that state. The form and
// the plain view both go on to paint what they read, while the filtered pair touches no widget.
// The two dataset loops share DM->cdsDop, so each pass closes it before the call and again once
// the rows are read.
constexpr int kEvents = 100000;

struct TJournalBench
{
    std::unique_ptr<TestServer> Srv;
};

TJournalBench &JournalBench()
{
    static TJournalBench t = [] {
        TJournalBench b;
        // The network is seeded first because the events are spread over its valves: z numbers
        // those of object 1 as k = 0 to m - 1 and event i goes to valve i % m, so with at least
        // one valve exactly kEvents rows are inserted. Event 1 is dated 44000 + 1/24, goes from
        // state 1 to 0 and gets reason 2; each third event has DateFact 0.
        b.Srv = std::make_unique<TestServer>([](ServerConfig &c) { c.seedDemoNetwork = true; });
        // Events of every chamber valve in turn, both lines, a day apart in fractions.
        b.Srv->Exec(QStringLiteral(
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1), "
                        "z AS (SELECT Id, IdTK, row_number() OVER (ORDER BY Id) - 1 AS k, COUNT(*) OVER () AS m FROM Zadvizhki WHERE IdObject = 1) "
                        "INSERT INTO ArmSwitchJournal (IdObject, IdArm, IdTK, IdUser, aDate, DateFact, OldSost, NewSost, InSchem, IsPod, IdReason, "
                        "DopInfo, FIOFact) SELECT 1, z.Id, z.IdTK, 1, 44000 + n.i / 24.0, CASE WHEN n.i % 3 = 0 THEN 0 ELSE 44000 + n.i / 24.0 + 0.01 END, "
                        "(n.i % 2), ((n.i + 1) % 2), 0, n.i % 2, 1 + n.i % 3, 'Событие ' || n.i, 'Мастер ' || (n.i % 50) "
                        "FROM n JOIN z ON z.k = n.i % z.m"),
                    {kEvents});
        ConnectTestDM(*b.Srv);
        return b;
    }();
    return t;
}

// The three-key filter: the dispatcher period from a day, a reason, a chamber's name part.
QString ThreeKeyFilter()
{
    // BM_PlainSqlitePeer repeats these three conditions in its SQL, so a change here has to be
    // made there too. Event dates step by 1/24 from 44000, so the period starts at event 12000,
    // and reason 2 keeps events with i % 3 = 1: 29,334 candidates before the name part is applied.
    TArmJournalFilter f;
    f.From = true;
    f.DFrom = 44500;
    f.Reason = 2;
    f.TKCap = QStringLiteral("тк-");
    return ArmJournalFilterJson(f);
}

void BM_JournalRefresh(benchmark::State &state)
{
    JournalBench();
    TArmSwitchJournalForm f(nullptr);
    f.resize(1200, 600);
    f.show();
    int rows = 0;
    for (auto _ : state) {
        f.RefreshBtnClick();
        // Qt queues repaints, so the queue is drained inside the timed loop; otherwise the
        // painting would be left out of the measurement.
        QApplication::processEvents();
        rows = f.JournalVST->TopCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_JournalRefresh)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlainTreeViewPeer(benchmark::State &state)
{
    JournalBench();
    QTreeView view;
    view.resize(1200, 600);
    view.show();
    int rows = 0;
    for (auto _ : state) {
        TClientDataSet &ds = DM->cdsDop;
        ds.Close();
        int zero = 0;
        DM->AppServer(QStringLiteral("ArmSwitchJournal"), {VarRef(zero), ArmJournalFilterJson(TArmJournalFilter()), 0});
        ds.Open();
        auto model = std::make_unique<QStandardItemModel>(0, 15);
        model->setHorizontalHeaderLabels(TArmSwitchJournalForm::ColumnCaptions());
        // Fields are looked up by name once per opening instead of once per row, and the
        // references are used only until the Close below.
        const TField &tk = ds.FieldByName("TKCap"), &arm = ds.FieldByName("ArmCap"), &pod = ds.FieldByName("IsPod"), &diam = ds.FieldByName("Diam"),
                     &reason = ds.FieldByName("ReasonCap"), &oldS = ds.FieldByName("OldSost"), &newS = ds.FieldByName("NewSost"),
                     &fioFact = ds.FieldByName("FIOFact"), &fact = ds.FieldByName("DateFact"), &fioUser = ds.FieldByName("FIOUser"),
                     &aDate = ds.FieldByName("aDate");
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QList<QStandardItem *> row;
            // One text per model column: indexes 2 to 6 stay empty, and a row whose IsPod is false
            // gets [о] after its ArmCap.
            const QString texts[15] = {tk.AsString(), pod.AsBoolean() ? arm.AsString() : arm.AsString() + QStringLiteral("[о]"), {}, {}, {}, {}, {},
                                       ArmJournalDiamText(diam.AsFloat()), reason.AsString(), ArmJournalPercentText(oldS.AsFloat()),
                                       ArmJournalPercentText(newS.AsFloat()), fioFact.AsString(), ArmJournalDateText(fact.AsFloat()),
                                       fioUser.AsString(), ArmJournalDateText(aDate.AsFloat())};
            for (const QString &t : texts)
                row << new QStandardItem(t);
            model->appendRow(row);
        }
        ds.Close();
        view.setModel(model.get());
        QApplication::processEvents();
        rows = model->rowCount();
        // The view does not own the model, which the unique_ptr destroys at the end of this pass,
        // so it is detached first. Both steps count towards the time.
        view.setModel(nullptr);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_PlainTreeViewPeer)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FilteredRead(benchmark::State &state)
{
    JournalBench();
    const QString filter = ThreeKeyFilter();
    int rows = 0;
    for (auto _ : state) {
        TClientDataSet &ds = DM->cdsDop;
        ds.Close();
        int zero = 0;
        DM->AppServer(QStringLiteral("ArmSwitchJournal"), {VarRef(zero), filter, 0});
        ds.Open();
        rows = ds.RecordCount();
        ds.Close();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_FilteredRead)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PlainSqlitePeer(benchmark::State &state)
{
    TJournalBench &b = JournalBench();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(b.Srv->DatabasePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // The name part is in upper case because SQLite's built-in LIKE folds case for ASCII letters
    // only, so a lower-case pattern would miss upper-case Cyrillic codes. Testing tk.Cod also
    // drops events whose LEFT JOIN found no Schem row, since NULL never matches.
    const char *sql = "SELECT j.Id, j.IdArm, j.IdTK, tk.Cod, COALESCE(NULLIF(z.CapP, ''), 'З-' || j.IdArm), j.IsPod, z.DiamP, j.IdReason, "
                      "r.Caption, j.aDate, j.OldSost, j.NewSost, j.IdUser, u.FIO, j.FIOFact, j.DateFact FROM ArmSwitchJournal j "
                      "LEFT JOIN Schem tk ON tk.IdObject = j.IdObject AND tk.Id = j.IdTK LEFT JOIN Zadvizhki z ON z.IdObject = j.IdObject "
                      "AND z.Id = j.IdArm LEFT JOIN ArmSwitchReasons r ON r.Id = j.IdReason LEFT JOIN Users u ON u.Id = j.IdUser "
                      "WHERE j.IdObject = 1 AND j.aDate >= 44500 AND j.IdReason = 2 AND tk.Cod LIKE '%ТК-%' ORDER BY j.aDate, j.Id";
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < 16; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            ++rows;
        }
        // Rewinds the statement, prepared once before the loop, so that the next pass runs the
        // query from its start.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_PlainSqlitePeer)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

VELMOR_OFFSCREEN_BENCHMARK_MAIN()
