// One store for a consumer's contract load: an older database holding PotrInfo.Qdog opens with the
// value moved into the one heating system row of a consumer without contract values, every other
// old value recorded and none of them guessed into a system; the old column empty and no longer
// writable; the metadata field "Qдог", the supply radii and an independent python3 sum read the
// same load; a second start changes nothing.
#include "ServerTestKit.h"
#include "ExternalTool.h"
#include "ServerEngine.h"
#include "db/SqlDb.h"
#include "labels/VLLabelObject.h"
#include "methods/LoadSummary.h"
#include "model/MetaElements.h"
#include "platform/ClientDataSet.h"
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// Every contract column of the heat system tables.
const std::pair<const char *, const char *> kContractColumns[] = {
    {"ZavisimSource", "Nagr_ES"},       {"NezavisimSource", "Nagr_ES"},     {"GVSparSource", "Nagr_ES"},         {"GVS2StupSource", "Nagr_ES"},
    {"GVSPoslZSOSource", "NagrO_ES"},   {"GVSPoslZSOSource", "NagrGVS_ES"}, {"GVSPredZSOSource", "NagrO_ES"},    {"GVSPredZSOSource", "NagrGVS_ES"},
    {"GVSelevSource", "Nagr_ES"},       {"VentNVSource", "Nagr_ES"},        {"VentVVSource", "Nagr_ES"},         {"GVSPoslNSOSource", "NagrO_ES"},
    {"GVSPoslNSOSource", "NagrGVS_ES"}};

// SetUp turns a fresh demo database into an old one with five consumers, one for each outcome of
// the move. The tests then start a server on path, and that start is what performs the move.
struct ContractLoadStore : ::testing::Test
{
    // dir must stay declared before path: members are initialised in declaration order and path is
    // built from dir. The directory and the database in it are removed with the fixture.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("old.db"));
    // one heating system, no contract values: moves; two heating systems: kept out; a contract
    // value elsewhere: kept out; already equal; no heating system at all
    int single = 0, two = 0, elsewhere = 0, equal = 0, none = 0;
    double equalLoad = 0;

    void SetUp() override
    {
        {
            // The inner block ends the server's life before SqlDb opens the same file and edits it
            // directly.
            const std::unique_ptr<TestServer> made = DemoDatabaseAt(path);
            const TDemoConsumers named = DemoConsumers(*made);
            single = named.House;
            two = named.School;
            elsewhere = named.Garden;
            // The lowest and the highest id among the remaining consumers give two more. If only
            // one were left, both would be the same, which ASSERT_NE below catches.
            const QString other = QStringLiteral("SELECT %1(Id) FROM Schem WHERE IdObject = 1 AND Tip = 1 AND Id NOT IN (?, ?, ?)");
            equal = made->Scalar(other.arg(QLatin1String("MIN")), {single, two, elsewhere}).toInt();
            none = made->Scalar(other.arg(QLatin1String("MAX")), {single, two, elsewhere}).toInt();
        }
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // missing consumer.
        ASSERT_TRUE(single > 0 && two > 0 && elsewhere > 0 && equal > 0 && none > 0);
        ASSERT_NE(equal, none);
        SqlDb db;
        db.Open(path);
        // Contract values of the demo network would decide the outcome of the move, so they are
        // cleared first. The consumer none is not in the list; its heating rows are deleted below.
        for (int id : {single, two, elsewhere, equal})
            for (const auto &[table, column] : kContractColumns)
                db.Exec(QStringLiteral("UPDATE %1 SET %2 = NULL WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(table), QLatin1String(column)), {id});
        // The school gets a row in both heating tables, so there is no single system its old total
        // could belong to. ?1 serves twice, as the id and inside Cod.
        db.Exec("INSERT OR IGNORE INTO NezavisimSource (IdObject, Id, Cod) VALUES (1, ?1, 'NSO_' || ?1)", {two});
        db.Exec("INSERT OR IGNORE INTO ZavisimSource (IdObject, Id, Cod) VALUES (1, ?1, 'Zav_' || ?1)", {two});
        // none loses its rows in all five tables. elsewhere and equal lose all but the
        // ZavisimSource one, which the loop after this creates if it is not there, leaving each
        // with exactly one heating system.
        for (const char *table : {"ZavisimSource", "NezavisimSource", "GVSPoslZSOSource", "GVSPredZSOSource", "GVSPoslNSOSource"}) {
            db.Exec(QStringLiteral("DELETE FROM %1 WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(table)), {none});
            if (qstrcmp(table, "ZavisimSource") != 0)
                for (int id : {elsewhere, equal})
                    db.Exec(QStringLiteral("DELETE FROM %1 WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(table)), {id});
        }
        for (int id : {elsewhere, equal})
            db.Exec("INSERT OR IGNORE INTO ZavisimSource (IdObject, Id, Cod) VALUES (1, ?1, 'Zav_' || ?1)", {id});
        // the kindergarten's contract load is its ventilation's
        db.Exec("INSERT OR IGNORE INTO VentVVSource (IdObject, Id, Cod) VALUES (1, ?1, 'Vvv_' || ?1)", {elsewhere});
        // System tables hold thousandths of the view's unit: 120 here reads as 0.12 in
        // ConsumerContractLoad, and 350 as 0.35.
        db.Exec("UPDATE VentVVSource SET Nagr_ES = 120 WHERE IdObject = 1 AND Id = ?", {elsewhere});
        db.Exec("UPDATE ZavisimSource SET Nagr_ES = 350 WHERE IdObject = 1 AND Id = ?", {equal});
        // Read back from the view instead of being typed in, so that the old value written below
        // is the very same double and counts as equal.
        equalLoad = db.Scalar("SELECT Qdog FROM ConsumerContractLoad WHERE IdObject = 1 AND Id = ?", {equal}).toDouble();
        ASSERT_DOUBLE_EQ(equalLoad, 0.35);
        ASSERT_DOUBLE_EQ(db.Scalar("SELECT Qdog FROM ConsumerContractLoad WHERE IdObject = 1 AND Id = ?", {elsewhere}).toDouble(), 0.12);
        // what an older version kept in PotrInfo
        db.Exec("INSERT OR IGNORE INTO PotrInfo (IdObject, Id) SELECT 1, Id FROM Schem WHERE IdObject = 1 AND Id IN (?, ?, ?, ?, ?)",
                {single, two, elsewhere, equal, none});
        // 0.42 has one empty place to go, 0.6 has two, 0.05 contradicts the 0.12 of the
        // ventilation, equalLoad repeats what is stored, and 0.3 has no heating system to go to.
        const std::pair<int, double> old[] = {{single, 0.42}, {two, 0.6}, {elsewhere, 0.05}, {equal, equalLoad}, {none, 0.3}};
        for (const auto &[id, q] : old)
            db.Exec("UPDATE PotrInfo SET Qdog = ? WHERE IdObject = 1 AND Id = ?", {q, id});
        // Done last: with user_version at 0 the next server start takes the file for an old
        // database and upgrades it.
        db.Exec("PRAGMA user_version = 0");
    }

    // The move recorded for a consumer: the column named, the value kept (Mcal/h, NaN for none),
    // whether the old value was left out.
    struct TMove
    {
        QString column;
        double kept = 0;
        bool overruled = false;
        bool operator==(const TMove &o) const
        {
            // NaN is unequal even to itself, so two missing values are matched with isnan; a
            // number against NaN stays unequal, because the difference is NaN. The tolerance
            // absorbs rounding from the factor of 1000.
            return column == o.column && overruled == o.overruled && (std::isnan(kept) ? std::isnan(o.kept) : std::abs(kept - o.kept) < 1e-9);
        }
    };
    static TMove Move(TestServer &srv, int id)
    {
        // The "-" remains when no move is recorded. It differs from the empty column expected for
        // two and none, so a missing record cannot pass for one without a target.
        TMove m{QStringLiteral("-"), 0, false};
        srv.Run([&](ServerEngine &e) {
            SqlQuery q(e.Db(), QStringLiteral("SELECT NewColumn, KeptValue, Overruled FROM LoadStoreMoves WHERE IdObject = 1 AND Id = ? AND OldColumn = 'PotrInfo.Qdog'"));
            q.Bind(1, id);
            if (q.Next())
                m = {q.Value(0).toString(), q.Value(1).isNull() ? std::nan("") : q.Value(1).toDouble(), q.Value(2).toInt() != 0};
        });
        return m;
    }
};

} // namespace

TEST_F(ContractLoadStore, TheOldTotalMovesOnlyWhereNothingIsGuessedAndEveryReaderSeesTheSystemsSum)
{
    TestServer srv([&](ServerConfig &c) { c.databasePath = path; });
    const double nan = std::nan("");
    // single: 0.42 × 1000 = 420, moved. elsewhere: the existing 120 is kept and the old 0.05
    // marked as overruled. equal: 0.35 × 1000 = 350, nothing overruled. For two and none there is
    // no column and no kept value, only the mark that the old total was left out.
    const struct
    {
        int id;
        TMove want;
    } moves[] = {{single, {QStringLiteral("ZavisimSource.Nagr_ES"), 420, false}},
                 {two, {QString(), nan, true}},
                 {elsewhere, {QStringLiteral("ZavisimSource.Nagr_ES"), 120, true}},
                 {equal, {QStringLiteral("ZavisimSource.Nagr_ES"), equalLoad * 1000, false}},
                 {none, {QString(), nan, true}}};
    for (const auto &m : moves) {
        const TMove got = Move(srv, m.id);
        EXPECT_TRUE(got == m.want) << m.id << ": " << got.column.toStdString() << " " << got.kept << " " << got.overruled;
    }
    // One record for each of the five consumers prepared in SetUp and none besides.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM LoadStoreMoves WHERE OldColumn = 'PotrInfo.Qdog'")).toInt(), 5);
    EXPECT_DOUBLE_EQ(srv.Scalar(QStringLiteral("SELECT Nagr_ES FROM ZavisimSource WHERE IdObject = 1 AND Id = ?"), {single}).toDouble(), 420);
    for (const char *table : {"ZavisimSource", "NezavisimSource"})
        EXPECT_TRUE(srv.Scalar(QStringLiteral("SELECT Nagr_ES FROM %1 WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(table)), {two}).isNull()) << table;
    // The move must not create a heating system just to have a place for the value.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM ZavisimSource WHERE IdObject = 1 AND Id = ?"), {none}).toInt(), 0);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM PotrInfo WHERE Qdog IS NOT NULL")).toInt(), 0);

    // the readers: the view, the server's sum and python3's over every consumer
    QMap<int, double> view, sum;
    srv.Run([&](ServerEngine &e) {
        // LEFT JOIN with IFNULL keeps consumers without a load in the result as 0, so both maps
        // have the same keys. The division by 1000.0 brings the systems' sum to the view's unit.
        SqlQuery q(e.Db(), QStringLiteral("SELECT e.Id, IFNULL(c.Qdog, 0), IFNULL(%1, 0) / 1000.0 FROM Schem e "
                                            "LEFT JOIN ConsumerContractLoad c ON c.IdObject = e.IdObject AND c.Id = e.Id WHERE e.IdObject = 1 AND e.Tip = 1")
                                 .arg(ElementContractLoadSql(QStringLiteral("e"))));
        while (q.Next()) {
            view[q.Value(0).toInt()] = q.Value(1).toDouble();
            sum[q.Value(0).toInt()] = q.Value(2).toDouble();
        }
    });
    EXPECT_DOUBLE_EQ(view.value(single), 0.42);
    // Compares keys and doubles exactly, without a tolerance.
    EXPECT_EQ(view, sum);
    // Without python3 at this path only the block is passed over; the checks after it still run.
    if (QFile::exists(QStringLiteral("/usr/bin/python3"))) {
        // After -c, argv[1] is the fixtures directory, from which design_load is imported, and
        // argv[2] the database. JSON keys are strings, hence str(i) here and QString::number at
        // the lookup.
        const char *script = "import json, sqlite3, sys\n"
                             "sys.path.insert(0, sys.argv[1])\n"
                             "from design_load import contract_load\n"
                             "db = sqlite3.connect(sys.argv[2])\n"
                             "print(json.dumps({str(i): contract_load(db, 1, i) for (i,) in db.execute('SELECT Id FROM Schem WHERE IdObject=1 AND Tip=1')}))\n";
        const auto py = RunExternalToolFull(QStringLiteral("/usr/bin/python3"),
                                            {QStringLiteral("-c"), QString::fromLatin1(script), QStringLiteral(VELMOR_FIXTURES), srv.DatabasePath()});
        ASSERT_TRUE(py && py->ExitCode == 0) << (py ? py->Err.toStdString() : "no python");
        const QJsonObject want = QJsonDocument::fromJson(py->Out.toUtf8()).object();
        // The sizes must agree first: a consumer absent from the JSON would read as 0 and pass if
        // its load is 0.
        ASSERT_EQ(want.size(), view.size());
        for (auto it = view.cbegin(); it != view.cend(); ++it)
            EXPECT_NEAR(it.value(), want.value(QString::number(it.key())).toDouble(), 1e-12) << it.key();
    }

    // the metadata field "Qдог" through the labels' query
    if (MetaElements.Elements.empty()) {
        // MetaElements is shared by the whole process, so it is filled only when still empty. The
        // flag is set before loading.
        MetaElements.ReadUserParamsFromServer = false;
        MetaElements.Load_XML();
        MetaElements.Fill();
    }
    const TMetaElement *potr = MetaElements.GetElement(1, 0);
    ASSERT_NE(potr, nullptr);
    QString text;
    potr->GenQuery({QStringLiteral("Qдог")}, true, text, false);
    // GenQuery writes the query into text, and the network id has to be put in before the query is
    // sent.
    ReplaceIdNetwork(text, 1);
    auto admin = Admin(srv);
    ASSERT_FALSE(admin->Call(QStringLiteral("Labels"), {0, text, 5}).fault);
    TClientDataSet &rows = admin->dm.cdsLoadSchem;
    rows.Open();
    int seen = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const int id = rows.FieldByName("Id").AsInteger();
        const TField &q = rows.FieldByName(QStringLiteral("Qдог"));
        // A null cell counts as 0 because the view map holds 0 for consumers without a load.
        EXPECT_DOUBLE_EQ(q.IsNull() ? 0.0 : q.AsFloat(), view.value(id)) << id;
        seen += id == single || id == elsewhere;
    }
    rows.Close();
    // The comparisons in the loop would pass on an empty result, so the moved value and the
    // ventilation's must both have been met.
    EXPECT_EQ(seen, 2);
    // "Qдог" is read-only: an import offers it not, a client write of the old column or the sum is refused
    for (const TMetaField *f : MetaElements.GetImportFields(1, 0, {gtIsh, gtUser, gtStyle}))
        EXPECT_NE(f->GetCod(), QStringLiteral("Qдог"));
    const struct
    {
        QString sql, refusal;
    } writes[] = {{QStringLiteral("UPDATE PotrInfo SET Qdog=1 WHERE IdObject=1 AND [ID] IN ('%1')").arg(single),
                   QStringLiteral("Поле \"Qdog\" таблицы \"PotrInfo\" недоступно для изменения")},
                  {QStringLiteral("UPDATE ConsumerContractLoad SET Qdog=1 WHERE IdObject=1 AND [ID] IN ('%1')").arg(single),
                   QStringLiteral("Таблица \"ConsumerContractLoad\" недоступна для изменения")}};
    for (const auto &w : writes) {
        const TestSession::Outcome o = admin->Call(QStringLiteral("ClientQuery"), {w.sql});
        ASSERT_TRUE(o.fault) << w.sql.toStdString();
        EXPECT_TRUE(o.text.contains(w.refusal)) << o.text.toStdString();
    }
    // Either write would leave a trace if it took effect: a non-null Qdog here, or 1 instead of
    // 0.42 in the view.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM PotrInfo WHERE Qdog IS NOT NULL")).toInt(), 0);
    EXPECT_DOUBLE_EQ(srv.Scalar(QStringLiteral("SELECT Qdog FROM ConsumerContractLoad WHERE IdObject = 1 AND Id = ?"), {single}).toDouble(), 0.42);
}

TEST_F(ContractLoadStore, ASecondStartChangesNothing)
{
    // The first lambda changes the database, the second renders its state as one string for each
    // start. If the move ran again, the cleared cell would hold 420 once more.
    const auto [first, again] = StatesOfTwoStarts(
        path,
        // a contract load the user clears after the move stays cleared
        [&](TestServer &srv) { srv.Exec(QStringLiteral("UPDATE ZavisimSource SET Nagr_ES = NULL WHERE IdObject = 1 AND Id = ?"), {single}); },
        [&](TestServer &srv) {
            // In SQL, joining text with NULL gives NULL, so IFNULL puts "-" where a kept value, a
            // sum or the cell is missing.
            return srv.Scalar(QStringLiteral("SELECT group_concat(Id || NewColumn || IFNULL(KeptValue, '-') || Overruled) FROM LoadStoreMoves")).toString()
                   + QLatin1Char('|')
                   + srv.Scalar(QStringLiteral("SELECT COUNT(*) || ' ' || IFNULL(SUM(Qdog), '-') FROM ConsumerContractLoad WHERE IdObject = 1")).toString()
                   + QLatin1Char('|')
                   + srv.Scalar(QStringLiteral("SELECT IFNULL(Nagr_ES, '-') FROM ZavisimSource WHERE IdObject = 1 AND Id = ?"), {single}).toString();
        });
    EXPECT_EQ(again, first);
    // Equal strings alone do not show that the clearing took effect; the ending "|-" does, as the
    // last part is the cell itself.
    EXPECT_TRUE(again.endsWith(QStringLiteral("|-"))) << again.toStdString();
}
