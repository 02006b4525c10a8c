// SourceUchDat on the stand-in server: the pipe sections of a network's table with both nodes'
// captions and the diameters in the kind asked for; the save of one cell keyed by the pipe (the
// group only checked), a chosen diameter record storing the inner diameter the calculations read
// in the same apply, a new material clearing its line's diameter; refusals change nothing.
#include "InputTableTestKit.h"
#include "ServerEngine.h"
#include "db/SqlDb.h"
#include "calc/VLTables.h"
#include "platform/ClientDataSet.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Drives the SourceUchDat call in its three modes, given as the fourth argument: 1 reads the pipe
// table of a contour, 2 saves one cell of one pipe, 3 saves one value into many pipes. Save and
// SaveGroup build the two kinds of save, with Field describing the column to be stored. Results
// are then read from the tables with Scalar, past the call under test. Where a save must be
// refused, a checksum of the database taken beforehand has to match afterwards. Pipes are found by
// type: 2 for heating, 22 for water, 23 for drainage.
struct SourceUchDatServer : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};

    // binds names further fields that are saved in the same record as the main one, such as the
    // diameter that goes with a material.
    static QString Field(const char *table, const char *field, QStringList binds = {}) { return InputFieldDesc(table, field, binds); }
    QVariant Scalar(const QString &sql, const QVariantList &p = {}) { return srv.Scalar(sql, p); }
    // MIN over no rows is null and reads as 0, so a missing pipe type shows up as id 0.
    int FirstPipe(int tip) { return Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = ?"), {tip}).toInt(); }
    // Saves pass this contour as their group; a pipe is still addressed by its own id.
    int KonturOf(int id) { return Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt(); }
    static int Save(TestSession &s, int group, int pipe, const QString &field, const QVariantMap &values)
    {
        // The arguments are object, group, pipe, mode 2, an unused-here 0, the field and a 0 where
        // a group save carries its value. The new values travel separately in the map, and the
        // tests expect 0 back from a save that went through.
        return SaveInputCell(s, QStringLiteral("SourceUchDat"), {1, group, pipe, 2, 0, field, 0}, values);
    }
};

} // namespace

TEST_F(SourceUchDatServer, EachNetworkKindReadsItsSectionsWithNodeCaptionsAndTheAskedDiameter)
{
    auto admin = Admin(srv);
    struct Case
    {
        int base, tip;
        // caption is a pattern: its %1 takes the letter of the diameter kind.
        const char *field, *caption, *idField;
    };
    // heating, water, drainage; each kind of diameter
    const Case cases[] = {{0, 2, "IdDiamP", "Diam%1P", "IdDiamP"}, {2, 22, "IdDiam", "Diam%1P", "IdDiam"}, {3, 23, "IdDiam", "Diam%1P", "IdDiam"}};
    // Indexed by kind, the call's last argument. The same letter picks the answer's column and the
    // column of Diametrs: kind 1 compares DiamUP with DiamU.
    const char *const letters[] = {"V", "U", "N"};
    for (const Case &c : cases)
        for (int kind = 0; kind < 3; ++kind) {
            SCOPED_TRACE(QStringLiteral("base %1 kind %2").arg(c.base).arg(kind).toStdString());
            // Contour and network are taken from an existing pipe, so the answer has at least that
            // one row and the loop over the rows cannot pass by being empty.
            const int pipe = FirstPipe(c.tip);
            const int kontur = KonturOf(pipe);
            const int network = Scalar(QStringLiteral("SELECT IdNetwork FROM Schem WHERE IdObject = 1 AND Id = ?"), {pipe}).toInt();
            TClientDataSet &ds = admin->dm.cdsLoadSchem;
            ds.Close();
            ASSERT_FALSE(admin->Call(QStringLiteral("SourceUchDat"), {network, kontur, 0, 1, c.base, QString(), kind}).fault);
            ds.Open();
            const int expected = Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip = ? AND IdKontur = ? AND IdNetwork = ?"),
                                        {c.tip, kontur, network})
                                     .toInt();
            EXPECT_EQ(ds.RecordCount(), expected);
            int last = 0;
            for (ds.First(); !ds.Eof(); ds.Next()) {
                const int id = ds.FieldByName("Id").AsInteger();
                // Strictly greater, so a section listed twice fails as well as one out of order.
                EXPECT_GT(id, last) << "the stored order";
                last = id;
                EXPECT_EQ(ds.FieldByName("Tip").AsInteger(), c.tip);
                EXPECT_EQ(ds.FieldByName("IdKontur").AsInteger(), kontur);
                // the node captions' fields of both ends
                const QVariant nusel = Scalar(QStringLiteral("SELECT ABS(Nusel) FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {id});
                // The expected id is Nusel without its sign, since the element is looked up by a
                // positive Id.
                EXPECT_EQ(ds.FieldByName("SchemID_NU").AsInteger(), nusel.toInt());
                EXPECT_EQ(ds.FieldByName("Cod_NU").AsString(),
                          Scalar(QStringLiteral("SELECT Cod FROM Schem WHERE IdObject = 1 AND Id = ?"), {nusel}).toString());
                EXPECT_NE(ds.FindField("Cod_KU"), nullptr);
                // the diameter in the kind asked for, from the material's record
                const QString cap = QString::fromLatin1(c.caption).arg(QLatin1String(letters[kind]));
                // The record id comes from the answer itself; it must be positive, or the lookup
                // below would find no diameter to compare with.
                const int idDiam = ds.FieldByName(c.idField).AsInteger();
                EXPECT_GT(idDiam, 0) << "the demo pipes have diameter records";
                EXPECT_EQ(ds.FieldByName(cap).AsFloat(),
                          Scalar(QStringLiteral("SELECT Diam%1 FROM Diametrs WHERE Id = ?").arg(QLatin1String(letters[kind])), {idDiam}).toDouble());
            }
            ds.Close();
        }
    // waste and electric networks have no pipe table
    EXPECT_TRUE(admin->Call(QStringLiteral("SourceUchDat"), {0, 1, 0, 1, 4, QString(), 0}).fault);
    // Bases 4 and 5 must give a fault, not an empty table.
    EXPECT_TRUE(admin->Call(QStringLiteral("SourceUchDat"), {0, 1, 0, 1, 5, QString(), 0}).fault);
}

TEST_F(SourceUchDatServer, ADiameterStoresItsInnerDiameterAndANewMaterialClearsOnlyItsLine)
{
    auto admin = Admin(srv);
    const int pipe = FirstPipe(2), kontur = KonturOf(pipe);
    const auto info = [&](const char *col) { return Scalar(QStringLiteral("SELECT %1 FROM UchInfo WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(col)), {pipe}); };
    // Kept from before the first save, so the later checks cover the return line through both the
    // diameter and the material change.
    const QVariant diamO = info("DiamO"), idDiamO = info("IdDiamO");
    // If the return diameter were 0 already, the check that it survives could not tell a cleared
    // value from a kept one.
    ASSERT_GT(diamO.toDouble(), 0);
    // another supply diameter of the same material: its inner diameter follows
    const QVariant other = Scalar(QStringLiteral("SELECT MAX(Id) FROM Diametrs WHERE IdMater = ? AND Id <> ?"), {info("IdMater"), info("IdDiamP")});
    // Only the record's id is sent. That DiamP then equals the record's DiamV shows that the
    // server looked up the inner diameter itself.
    EXPECT_EQ(Save(*admin, kontur, pipe, Field("PipesOut", "IdDiamP"), {{QStringLiteral("IdDiamP"), other}}), 0);
    EXPECT_EQ(info("IdDiamP"), other);
    EXPECT_EQ(info("DiamP").toDouble(), Scalar(QStringLiteral("SELECT DiamV FROM Diametrs WHERE Id = ?"), {other}).toDouble());
    // a new supply material with its diameter reset in the same record: diameter 0, the return
    // line as it was
    const int plastic = Scalar(QStringLiteral("SELECT Id FROM Materials WHERE Cap = 'Полиэтилен'")).toInt();
    // Two values go in one save: the material as the main field and IdDiamP = 0 as its bind. The
    // material ends up in UchInfo.IdMater, although the field is called IdDiamTabP.
    EXPECT_EQ(Save(*admin, kontur, pipe, Field("PipesOut", "IdDiamTabP", {QStringLiteral("IdDiamP")}),
                   {{QStringLiteral("IdDiamTabP"), plastic}, {QStringLiteral("IdDiamP"), 0}}),
              0);
    EXPECT_EQ(info("IdMater").toInt(), plastic);
    EXPECT_EQ(info("IdDiamP").toInt(), 0);
    EXPECT_EQ(info("DiamP").toDouble(), 0.0);
    EXPECT_EQ(info("DiamO"), diamO);
    EXPECT_EQ(info("IdDiamO"), idDiamO);
    // lengths are the section's
    EXPECT_EQ(Save(*admin, kontur, pipe, Field("PipesOut", "DlinaO"), {{QStringLiteral("DlinaO"), 88.5}}), 0);
    // The field belongs to PipesOut like the diameters, but its value lands in Uchastki and not in
    // UchInfo.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DlinaO FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {pipe}).toDouble(), 88.5);

    // water and drainage pipes: the one line's diameter
    for (const auto &[tip, table] : {std::pair{22, "UchHydroInfo"}, std::pair{23, "UchDrainInfo"}}) {
        // Names the table in a failure message, since both pipe types run through the same lines.
        SCOPED_TRACE(table);
        const int p = FirstPipe(tip);
        const QString cat = tip == 22 ? QStringLiteral("HVSPipesOut") : QStringLiteral("DrainPipesOut");
        const QVariant mater = Scalar(QStringLiteral("SELECT IdMater FROM %1 WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(table)), {p});
        const QVariant rec = Scalar(QStringLiteral("SELECT MIN(Id) FROM Diametrs WHERE IdMater = ?"), {mater});
        const QVariant inner = Scalar(QStringLiteral("SELECT DiamV FROM Diametrs WHERE Id = ?"), {rec});
        // The temporary byte array behind constData lives until the end of the full expression, so
        // the pointer is valid while Field uses it; it must not be stored for later.
        EXPECT_EQ(Save(*admin, KonturOf(p), p, Field(cat.toUtf8().constData(), "IdDiam"), {{QStringLiteral("IdDiam"), rec}}), 0);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT Diam FROM %1 WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(table)), {p}).toDouble(),
                  inner.toDouble());
        EXPECT_EQ(Save(*admin, KonturOf(p), p, Field(cat.toUtf8().constData(), "Dlina"), {{QStringLiteral("Dlina"), 77.0}}), 0);
        EXPECT_EQ(Scalar(QStringLiteral("SELECT Dlina FROM Uchastki WHERE IdObject = 1 AND Id = ?"), {p}).toDouble(), 77.0);
    }
}

TEST_F(SourceUchDatServer, RefusedSavesChangeNothing)
{
    auto admin = Admin(srv);
    auto viewer = Viewer(srv);
    const int pipe = FirstPipe(2), kontur = KonturOf(pipe), water = FirstPipe(22);
    const int chamber = Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 3")).toInt();
    // One checksum serves all the cases: it is compared after the loop, so any forged save that
    // stored something makes the test fail.
    const QByteArray before = DbChecksum(srv);
    struct Forged
    {
        TestSession *who;
        int group, pipe;
        QString field;
        const char *why;
    };
    // Most lines change one thing about an administrator's save of SherP on a heating pipe, so the
    // reason given at the end is what the refusal has to rest on.
    const Forged forged[] = {
        {admin.get(), kontur, pipe, Field("PipesOut", "Id"), "a key column"},
        {admin.get(), kontur, pipe, Field("Users", "Password"), "a table outside the catalogue"},
        {admin.get(), kontur, pipe, Field("DrainPipesOut", "FUklon"), "a read-only column"},
        {admin.get(), kontur, water, Field("PipesOut", "SherP"), "a heating column of a water pipe"},
        {admin.get(), kontur, chamber, Field("PipesOut", "SherP"), "a chamber"},
        {admin.get(), -77, pipe, Field("PipesOut", "SherP"), "a group that is no contour or element"},
        {admin.get(), kontur, pipe, Field("PipesOut", "IdDiamTabP", {QStringLiteral("DlinaP")}), "a bind of another stored table"},
        {viewer.get(), kontur, pipe, Field("PipesOut", "SherP"), "a viewer"},
    };
    for (const Forged &f : forged) {
        SCOPED_TRACE(f.why);
        // Called directly and not through Save, because both the fault and its text are examined.
        const auto o = f.who->Call(QStringLiteral("SourceUchDat"), {1, f.group, f.pipe, 2, 0, f.field, 0});
        EXPECT_TRUE(o.fault);
        // The user must not be shown database wording, whatever the reason for the refusal.
        EXPECT_FALSE(o.text.contains(QLatin1String("SQL"), Qt::CaseInsensitive)) << o.text.toStdString();
    }
    EXPECT_EQ(DbChecksum(srv), before);
}

namespace {

// Mode 3: one value into the cell of many sections; its answer as JSON.
QJsonObject SaveGroup(TestSession &s, const QVector<std::pair<int, int>> &rows, const QString &field, const QVariant &value, bool *fault = nullptr)
{
    // Builds a list of pairs such as [[5,12],[5,13]], group before pipe. It takes the place where
    // a single save passes its group, and the pipe argument is then 0.
    QJsonArray list;
    for (const auto &[group, pipe] : rows)
        list.append(QJsonArray{group, pipe});
    const auto o = s.Call(QStringLiteral("SourceUchDat"), {1, QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)), 0, 3, 0, field, value});
    if (fault)
        *fault = o.fault;
    EXPECT_FALSE(o.text.contains(QLatin1String("SQL"), Qt::CaseInsensitive)) << o.text.toStdString();
    // After a fault there may be no JSON, and this gives an empty object. A missing "Failed" would
    // read as 0, the same as a stop at the first row, so look at fault as well.
    return QJsonDocument::fromJson(o.result.toString().toUtf8()).object();
}

} // namespace

TEST_F(SourceUchDatServer, AGroupSaveStoresWhatEachRowsOwnSaveStoresAndStopsAtARowItCannotPosition)
{
    auto admin = Admin(srv);
    QVector<int> pipes;
    // Six pipes with separate parts: 0 is saved alone as the model, 1 to 3 are saved together, 4
    // and 5 stand before and after the chamber.
    srv.Run([&](ServerEngine &e) {
        SqlQuery q(e.Db(), QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 2 ORDER BY Id LIMIT 6"));
        while (q.Next())
            pipes << q.Value(0).toInt();
    });
    ASSERT_EQ(pipes.size(), 6);
    // the stored value with its SQLite type
    const auto stored = [&](const char *table, const char *column, int pipe) {
        // Gives text such as real:0.35, so a number stored as text or as an integer differs even
        // when its value looks the same.
        return Scalar(QStringLiteral("SELECT typeof(%2) || ':' || quote(%2) FROM %1 WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(table), QLatin1String(column)),
                      {pipe}).toString();
    };
    struct Cell
    {
        // cat and field name the cell in the call; table and column say where its value is kept.
        const char *cat, *field, *table, *column;
        QVariant value;
    };
    // a number of the pipe's own record, a length kept with the section
    const Cell cells[] = {{"PipesOut", "SherP", "UchInfo", "SherP", 0.35}, {"PipesOut", "DlinaO", "Uchastki", "DlinaO", 41.25}};
    for (const Cell &c : cells) {
        SCOPED_TRACE(c.field);
        // the first row saved alone, the next three together: the same stored values
        ASSERT_EQ(Save(*admin, KonturOf(pipes[0]), pipes[0], Field(c.cat, c.field), {{QString::fromLatin1(c.field), c.value}}), 0);
        // Starts as true, so the check after the call passes only if SaveGroup really reported
        // success.
        bool fault = true;
        const QJsonObject answer = SaveGroup(*admin, {{KonturOf(pipes[1]), pipes[1]}, {KonturOf(pipes[2]), pipes[2]}, {KonturOf(pipes[3]), pipes[3]}},
                                             Field(c.cat, c.field), c.value, &fault);
        ASSERT_FALSE(fault);
        // Failed is the zero-based position of the row that stopped the save, or -1 when the list
        // was worked through.
        EXPECT_EQ(answer.value(QStringLiteral("Failed")).toInt(), -1);
        EXPECT_TRUE(answer.value(QStringLiteral("Refused")).toArray().isEmpty());
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(stored(c.table, c.column, pipes[i]), stored(c.table, c.column, pipes[0])) << pipes[i];
    }

    // a chamber in the list stops the save there: the row before it stored, the one after not
    const int chamber = Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 3")).toInt();
    // Read before the call, as pipe 5 has not been saved to and its value is whatever the demo
    // network holds.
    const QString after = stored("UchInfo", "SherP", pipes[5]);
    bool fault = true;
    QJsonObject answer = SaveGroup(*admin, {{KonturOf(pipes[4]), pipes[4]}, {KonturOf(chamber), chamber}, {KonturOf(pipes[5]), pipes[5]}},
                                   Field("PipesOut", "SherP"), 0.55, &fault);
    ASSERT_FALSE(fault);
    // The list is pipe 4, chamber, pipe 5, so the chamber is at position 1. The call as a whole is
    // no fault, and the row already stored is not rolled back.
    EXPECT_EQ(answer.value(QStringLiteral("Failed")).toInt(), 1);
    EXPECT_FALSE(answer.value(QStringLiteral("Text")).toString().isEmpty());
    EXPECT_EQ(stored("UchInfo", "SherP", pipes[4]), QStringLiteral("real:0.55"));
    EXPECT_EQ(stored("UchInfo", "SherP", pipes[5]), after);

    // what changes nothing: a viewer's rows (stopped at the first), a list that is no list of
    // pairs, binds, another object, a read-only column
    const QByteArray before = DbChecksum(srv);
    auto viewer = Viewer(srv);
    // Denied access is reported here as a stop at row 0 with its text, whereas the same viewer's
    // single save ends in a fault.
    answer = SaveGroup(*viewer, {{KonturOf(pipes[1]), pipes[1]}, {KonturOf(pipes[2]), pipes[2]}}, Field("PipesOut", "SherP"), 0.9, &fault);
    EXPECT_FALSE(fault);
    EXPECT_EQ(answer.value(QStringLiteral("Failed")).toInt(), 0);
    EXPECT_TRUE(answer.value(QStringLiteral("Text")).toString().startsWith(AccessDeniedPrefix));
    // In turn: a pair with one number missing, an object instead of a list, text that is not JSON,
    // and a string where the pipe's id belongs.
    for (const char *rows : {"[[1]]", "{}", "x", "[[1,\"a\"]]"}) {
        SCOPED_TRACE(rows);
        EXPECT_TRUE(admin->Call(QStringLiteral("SourceUchDat"), {1, QString::fromLatin1(rows), 0, 3, 0, Field("PipesOut", "SherP"), 0.9}).fault);
    }
    // The same valid pair 5001 times, so that the number of rows is the only thing wrong.
    QVector<std::pair<int, int>> many(5001, {KonturOf(pipes[1]), pipes[1]});
    SaveGroup(*admin, many, Field("PipesOut", "SherP"), 0.9, &fault);
    EXPECT_TRUE(fault) << "too many rows in one call";
    // A single save accepts this field with this bind; a group save carries one value only and has
    // to refuse it.
    SaveGroup(*admin, {{KonturOf(pipes[1]), pipes[1]}}, Field("PipesOut", "IdDiamTabP", {QStringLiteral("IdDiamP")}), 1, &fault);
    EXPECT_TRUE(fault) << "binds";
    // The first argument is the object, here 2 while the session works in object 1.
    EXPECT_TRUE(admin->Call(QStringLiteral("SourceUchDat"), {2, "[[1,1]]", 0, 3, 0, Field("PipesOut", "SherP"), 0.9}).fault);
    answer = SaveGroup(*admin, {{KonturOf(pipes[1]), pipes[1]}}, Field("DrainPipesOut", "FUklon"), 0.9, &fault);
    EXPECT_EQ(answer.value(QStringLiteral("Failed")).toInt(), 0);
    // Covers everything since the checksum was taken: the viewer's rows, the malformed lists, the
    // oversized list, the bind, the other object and the read-only column.
    EXPECT_EQ(DbChecksum(srv), before);
}
