// The consumers' input tables on the stand-in server: every table shows the demo consumers with
// their address, a load triple saves its calculated load and operands only, the dependent
// heating's supporting orifice is saved into the consumer's inlet record, and a key text other
// than the one known form is refused with nothing changed.
#include "InputTableTestKit.h"
#include "ServerEngine.h"
#include "db/SqlDb.h"
#include <QDate>
#include <gtest/gtest.h>

namespace {

// GoogleTest constructs the fixture anew for each test, so every test works on its own srv object
// and needs no clean-up step after its writes.
struct ConsumerInputServer : ::testing::Test
{
    // The tests find consumers by name and other elements by their lowest id, so the demo network
    // must be switched on in the configuration.
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};

    // The name must equal Cod exactly, and it goes through fromUtf8 because fromLatin1 would break
    // the Cyrillic text. Valid ids are above 0, which several tests assert before they write with
    // the result.
    int Consumer(const char *cod)
    {
        return srv.Scalar(QStringLiteral("SELECT Id FROM Schem WHERE IdObject = 1 AND Tip = 1 AND Cod = ?"), {QString::fromUtf8(cod)}).toInt();
    }
    // The inlet record's orifice description, with the key text given.
    static QString PipesInField(const char *field, const QString &where, bool parent = true)
    {
        // The three assignments come after SetDefault so that the field, key text and parent flag
        // given here are the ones that end up in the description.
        TColCapField c;
        c.SetDefault(QStringLiteral("PipesIn"));
        c.Field = QString::fromLatin1(field);
        c.WhereId = where;
        c.IsParentId = parent;
        return c.GetFieldForQuery();
    }
};

} // namespace

TEST_F(ConsumerInputServer, EveryConsumerTableShowsTheDemoConsumers)
{
    auto admin = Admin(srv);
    // The kinds no demo consumer has, each on a consumer with its inlet.
    const int house = Consumer("Жилой дом ул. Северная, 1"), school = Consumer("Школа ул. Северная, 3");
    // The loads agree with their operands, calculated = contract × coefficient: 50 × 0.9 = 45, 90
    // × 1 = 90 and 50 × 1.1 = 55. Keep that relation when changing a number.
    const struct
    {
        const char *table, *prefix, *type;
        int id;
        const char *values;
    } systems[] = {
        {"GVSelevSource", "GVSel_", "GVSel", school, "NagrGVS = 45, Nagr_ES = 50, Nagr_Koef = 0.9, SmesType = 1, TempGVS = 60"},
        {"GVSPredZSOSource", "GVS1p_", "GVS1p", house, "NagrGVS = 90, NagrGVS_ES = 90, NagrGVS_Koef = 1, KolGVS = 1, DiamGVS = 6.5, TempGVS = 60"},
        {"GVSPoslNSOSource", "GVSspNSO_", "GVSspNSO", school, "NagrGVS_R = 55, NagrGVS_ES = 50, NagrGVS_Koef = 1.1, TempGVS_R = 60"},
    };
    for (const auto &s : systems) {
        const QString table = QString::fromLatin1(s.table);
        // INSERT OR IGNORE leaves an existing row alone, and the UPDATE after it sets the values
        // in both cases. Table and column names are put in with arg() because SQL parameters can
        // stand only for values.
        srv.Exec(QStringLiteral("INSERT OR IGNORE INTO %1 (IdObject, Id, Cod) VALUES (1, ?, ?)").arg(table), {s.id, QString::fromLatin1(s.prefix) + QString::number(s.id)});
        srv.Exec(QStringLiteral("UPDATE %1 SET %2 WHERE IdObject = 1 AND Id = ?").arg(table, QString::fromLatin1(s.values)), {s.id});
        // The inlet is tied to its system by ParentId, the consumer, and Cod, the system's type.
        // Its id is one above the highest in object 1.
        srv.Exec(QStringLiteral("INSERT INTO PipesIn (IdObject, Id, ParentId, Cod) SELECT 1, (SELECT MAX(Id) FROM PipesIn WHERE IdObject = 1) + 1, ?1, ?2"),
                 {s.id, QString::fromLatin1(s.type)});
    }
    struct Expect
    {
        int code;
        const char *field; // a column holding a value on the demo network
    };
    const Expect tables[] = {{0, "Temper"},       {1, "Nagr_ES"},   {2, "Temper"},  {3, "Temper"}, {4, "NagrGVS"},  {5, "NagrO_ES"},
                             {7, "Temper"},     {8, "Temp_Vh"},   {9, "KolGVS"},  {10, "NagrGVS_R"}, {12, "PNS_Napor"}, {13, "Etazh"},
                             {300, "GlubinaIn"}, {1000, "Nazn"}};
    // Counted over all tables together, unlike rows and valued, which start again at 0 for each
    // table: one filled address anywhere is enough.
    int named = 0;
    for (const Expect &t : tables) {
        SCOPED_TRACE(t.code);
        int rows = 0, valued = 0;
        QVariantList kontury;
        // The tables are requested contour by contour, so the contours holding elements of object
        // 1 are collected first. DISTINCT is needed because the join gives one row per element.
        srv.Run([&](ServerEngine &e) {
            SqlQuery q(e.Db(), QStringLiteral("SELECT DISTINCT IdKontur FROM Konturs k JOIN Schem s ON s.IdObject = 1 AND s.IdKontur = k.Id"));
            while (q.Next())
                kontury << q.Value(0);
        });
        for (const QVariant &k : kontury) {
            TClientDataSet &ds = admin->dm.cdsLoadSchem;
            ds.Close();
            // The fourth argument picks the table. The fifth is 1 in the calls that read a table
            // and 2 in those that save a cell.
            admin->dm.AppServer(QStringLiteral("SourceDat"), {1, k.toInt(), 0, t.code, 1, QStringLiteral("2026-01-01"), 0});
            ds.Open();
            for (ds.First(); !ds.Eof(); ds.Next()) {
                ++rows;
                EXPECT_GT(ds.FieldByName("PotrId").AsInteger(), 0);
                EXPECT_GT(ds.FieldByName("IdSys").AsInteger(), 0);
                // Only a null is left out; a stored 0 counts as a value.
                valued += ds.FieldByName(t.field).IsNull() ? 0 : 1;
                // the parts of the name: the element's code and the address fields
                EXPECT_FALSE(ds.FieldByName("Cod").AsString().isEmpty() && ds.FieldByName("Number").AsString().isEmpty());
                // FindField gives a null pointer for a column that is not there, so this tests
                // that the column exists, while the next line tells whether it is filled.
                EXPECT_NE(ds.FindField("StreetCap"), nullptr);
                named += ds.FieldByName("StreetCap").AsString().isEmpty() ? 0 : 1;
            }
            ds.Close();
        }
        // Checked after the contour loop, since a single contour may have no consumer with this
        // system.
        EXPECT_GT(rows, 0);
        EXPECT_GT(valued, 0);
    }
    EXPECT_GT(named, 0) << "the address of a consumer";
}

TEST_F(ConsumerInputServer, TheSecondLoadTripleLeavesTheFirstUnchanged)
{
    const int school = Consumer("Школа ул. Северная, 3");
    ASSERT_GT(school, 0);
    auto admin = Admin(srv);
    // Taken before the save as the reference for the first triple's load, so the test does not
    // depend on the demo network's actual number.
    const double first = srv.Scalar(QStringLiteral("SELECT RNagr FROM GVS2StupSource WHERE IdObject = 1 AND Id = ?"), {school}).toDouble();
    // The edited cell is the coefficient. The description also names SNagr and NagrS_ES, but only
    // the coefficient and SNagr come with values. A result of 0 means the save went through, and
    // -1, as further down, that it was refused.
    const int errors = SaveInputCell(*admin, QStringLiteral("SourceDat"),
                                     {1, school, school, 3, 2,
                                      InputFieldDesc("GVS2stupSource", "NagrS_Koef", {QStringLiteral("SNagr"), QStringLiteral("NagrS_ES")}), 0},
                                     {{QStringLiteral("NagrS_Koef"), 0.5}, {QStringLiteral("SNagr"), 30.0}});
    EXPECT_EQ(errors, 0);
    EXPECT_DOUBLE_EQ(srv.Scalar(QStringLiteral("SELECT SNagr FROM GVS2StupSource WHERE IdObject = 1 AND Id = ?"), {school}).toDouble(), 30.0);
    EXPECT_DOUBLE_EQ(srv.Scalar(QStringLiteral("SELECT NagrS_Koef FROM GVS2StupSource WHERE IdObject = 1 AND Id = ?"), {school}).toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(srv.Scalar(QStringLiteral("SELECT RNagr FROM GVS2StupSource WHERE IdObject = 1 AND Id = ?"), {school}).toDouble(), first);
    // a bind of another stored record is refused
    EXPECT_EQ(SaveInputCell(*admin, QStringLiteral("SourceDat"),
                            {1, school, school, 3, 2, InputFieldDesc("GVS2stupSource", "NagrS_Koef", {QStringLiteral("AbonNumber")}), 0},
                            {{QStringLiteral("NagrS_Koef"), 0.7}}),
              -1);
}

TEST_F(ConsumerInputServer, TheSupportingOrificeIsSavedIntoTheInletRecord)
{
    const int school = Consumer("Школа ул. Северная, 3");
    ASSERT_GT(school, 0);
    auto admin = Admin(srv);
    // The text ends in a bare column name: the consumer's id is not part of it and travels among
    // the call's arguments.
    const QString key = QStringLiteral("Cod='Zav' AND ParentId");
    EXPECT_EQ(SaveInputCell(*admin, QStringLiteral("SourceDat"), {1, school, school, 1, 2, PipesInField("DiamPodpor", key), 0},
                            {{QStringLiteral("DiamPodpor"), 14.5}}),
              0);
    // Read straight from PipesIn with the same two conditions, so a value written to any other
    // inlet record does not satisfy the check.
    EXPECT_DOUBLE_EQ(srv.Scalar(QStringLiteral("SELECT DiamPodpor FROM PipesIn WHERE IdObject = 1 AND ParentId = ? AND Cod = 'Zav'"), {school}).toDouble(),
                     14.5);
    // the inlet records of the consumer's other systems keep theirs
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM PipesIn WHERE IdObject = 1 AND ParentId = ? AND DiamPodpor = 14.5"), {school}).toInt(), 1);
    // the table shows it
    TClientDataSet &ds = admin->dm.cdsLoadSchem;
    // A table is read by contour, not by consumer, so the school's contour has to be looked up
    // first.
    const int kontur = srv.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {school}).toInt();
    admin->dm.AppServer(QStringLiteral("SourceDat"), {1, kontur, 0, 1, 1, QStringLiteral("2026-01-01"), 0});
    ds.Open();
    // Locate also moves the cursor to the school's row, which the next line reads, so a miss must
    // end the test here.
    ASSERT_TRUE(ds.Locate(QStringLiteral("PotrId"), school));
    EXPECT_DOUBLE_EQ(ds.FieldByName("DiamPodpor").AsFloat(), 14.5);
    ds.Close();
}

TEST_F(ConsumerInputServer, AKeyTextOtherThanTheKnownFormIsRefused)
{
    const int school = Consumer("Школа ул. Северная, 3");
    ASSERT_GT(school, 0);
    auto admin = Admin(srv);
    // One checksum covers the whole loop below: a refused call that still wrote something would
    // make the final comparison fail.
    const QByteArray before = DbChecksum(srv);
    struct Forged
    {
        QString field;
        const char *why;
    };
    // The first four entries each change one thing in the description that the previous test saves
    // successfully. In the first, AND binds tighter than OR, so as a plain SQL condition it would
    // take in the 'Zav' records of other consumers too.
    const Forged forged[] = {
        {PipesInField("DiamPodpor", QStringLiteral("Cod='Zav' OR 1=1 AND ParentId")), "a condition added"},
        {PipesInField("DiamPodpor", QStringLiteral("Cod='NSO' AND ParentId")), "another system's record"},
        {PipesInField("DiamPodpor", QStringLiteral("Id")), "the default key"},
        {PipesInField("DiamPodpor", QStringLiteral("Cod='Zav' AND ParentId"), false), "not a parent field"},
        {[] {
             // This entry needs another table than PipesIn, so a lambda called on the spot builds
             // it instead of PipesInField.
             TColCapField c;
             c.SetDefault(QStringLiteral("ZavisimSource"));
             c.Field = QStringLiteral("Temper");
             c.WhereId = QStringLiteral("Id OR 1=1");
             return c.GetFieldForQuery();
         }(),
         "a condition on a system's column"},
    };
    for (const Forged &f : forged) {
        SCOPED_TRACE(f.why);
        // Call is used here because its outcome carries the fault flag and the message, and both
        // are checked.
        const auto o = admin->Call(QStringLiteral("SourceDat"), {1, school, school, 1, 2, f.field, 0});
        EXPECT_TRUE(o.fault);
        EXPECT_FALSE(o.text.contains(QLatin1String("SQL"), Qt::CaseInsensitive)) << o.text.toStdString();
    }
    EXPECT_EQ(DbChecksum(srv), before);
}

TEST_F(ConsumerInputServer, LifePeriodsComeInTwoDatasetsAndSaveIntoTheElementRow)
{
    auto admin = Admin(srv);
    const int pipe = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 2")).toInt();
    const int kontur = srv.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {pipe}).toInt();
    // One SourceDat call fills both datasets, points and edges, so they are opened together after
    // it.
    TClientDataSet &points = admin->dm.cdsLoadSchem, &edges = admin->dm.cdsSpisok;
    admin->dm.AppServer(QStringLiteral("SourceDat"), {1, kontur, 0, 10000, 1, QStringLiteral("2026-01-01"), 0});
    points.Open();
    edges.Open();
    // the section is an edge, every element of the contour is in one of the two
    EXPECT_FALSE(points.Locate(QStringLiteral("Id"), pipe));
    ASSERT_TRUE(edges.Locate(QStringLiteral("Id"), pipe));
    EXPECT_EQ(edges.FieldByName("DateE").AsDateTime().date(), QDate(2048, 12, 31));
    // With the pipe shown to be among the edges only, the sum of both counts must equal the
    // contour's elements; one left out or listed twice would break it.
    EXPECT_EQ(points.RecordCount() + edges.RecordCount(),
              srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND IdKontur = ?"), {kontur}).toInt());
    points.Close();
    edges.Close();
    // the end of the period, saved with the group row's id and the element's
    EXPECT_EQ(SaveInputCell(*admin, QStringLiteral("SourceDat"), {1, kontur, pipe, 10000, 2, InputFieldDesc("Schem", "DateE"), 0},
                            {{QStringLiteral("DateE"), QStringLiteral("2040-12-31T00:00:00.000")}}),
              0);
    // Only the date part is compared: the first 10 characters of "2040-12-31T00:00:00.000" are
    // "2040-12-31".
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT substr(DateE, 1, 10) FROM Schem WHERE IdObject = 1 AND Id = ?"), {pipe}).toString(),
              QStringLiteral("2040-12-31"));
    // the viewer may not, nor a group of another object
    auto viewer = Viewer(srv);
    // Taken after the accepted save, so it covers just the three refused calls. Each differs from
    // that save in one point: the user, the group id 999999, or the field Cod.
    const QByteArray before = DbChecksum(srv);
    EXPECT_TRUE(viewer->Call(QStringLiteral("SourceDat"), {1, kontur, pipe, 10000, 2, InputFieldDesc("Schem", "DateE"), 0}).fault);
    EXPECT_TRUE(admin->Call(QStringLiteral("SourceDat"), {1, 999999, pipe, 10000, 2, InputFieldDesc("Schem", "DateE"), 0}).fault);
    EXPECT_TRUE(admin->Call(QStringLiteral("SourceDat"), {1, kontur, pipe, 10000, 2, InputFieldDesc("Schem", "Cod"), 0}).fault);
    EXPECT_EQ(DbChecksum(srv), before);
}

TEST_F(ConsumerInputServer, LayingAndLineSectionsAreSavedWithTheGroupRowsId)
{
    auto admin = Admin(srv);
    struct Case
    {
        int code, tip;
        // table is the name the client puts in the field description, stored the table in which
        // the value must arrive; they differ in all three cases.
        const char *table, *field, *stored;
        QVariant value;
    };
    const Case cases[] = {{100, 2, "PipeProkladParams", "P_TolIzol", "UchPoteri", 45.0},
                          {310, 310, "ElG_AirLine_Table", "IsCheck", "EL_AirLineInfo", 0},
                          {311, 311, "ElG_KabLine_Table", "Dlina", "EL_KabLineInfo", 777.0}};
    for (const Case &t : cases) {
        SCOPED_TRACE(t.code);
        const int id = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = ?"), {t.tip}).toInt();
        ASSERT_GT(id, 0);
        const int kontur = srv.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt();
        // The read below passes the element's network as first argument and its contour as second,
        // while the save passes 1 and the contour.
        const int network = srv.Scalar(QStringLiteral("SELECT IdNetwork FROM Schem WHERE IdObject = 1 AND Id = ?"), {id}).toInt();
        // the rows name the section's ends
        TClientDataSet &ds = admin->dm.cdsLoadSchem;
        admin->dm.AppServer(QStringLiteral("SourceDat"), {network, kontur, 0, t.code, 1, QStringLiteral("2026-01-01"), 0});
        ds.Open();
        ASSERT_TRUE(ds.Locate(QStringLiteral("Id"), id));
        EXPECT_GT(ds.FieldByName("SchemID_NU").AsInteger(), 0);
        ds.Close();
        EXPECT_EQ(SaveInputCell(*admin, QStringLiteral("SourceDat"), {1, kontur, id, t.code, 2, InputFieldDesc(t.table, t.field), 0},
                                {{QString::fromLatin1(t.field), t.value}}),
                  0);
        // Both sides are QVariants, which compare numbers by value, so a stored integer 777 equals
        // the expected 777.0.
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE IdObject = 1 AND Id = ?").arg(QLatin1String(t.field), QLatin1String(t.stored)), {id}),
                  t.value);
    }
    // a line's electric line is the object's line the journal links it to
    const int air = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 310")).toInt();
    const int kontur = srv.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {air}).toInt();
    TClientDataSet &ds = admin->dm.cdsLoadSchem;
    admin->dm.AppServer(QStringLiteral("SourceDat"), {0, kontur, 0, 310, 1, QStringLiteral("2026-01-01"), 0});
    ds.Open();
    ASSERT_TRUE(ds.Locate(QStringLiteral("Id"), air));
    // The expected caption is found through IdLine of the section's own EL_AirLineInfo row,
    // independently of the dataset.
    EXPECT_EQ(ds.FieldByName("LineCap").AsString(),
              srv.Scalar(QStringLiteral("SELECT Caption FROM ELines WHERE IdObject = 1 AND Id = (SELECT IdLine FROM EL_AirLineInfo WHERE IdObject = 1 AND Id = ?)"),
                         {air})
                  .toString());
    // Two empty strings would pass the comparison above, so the caption must also hold text.
    EXPECT_FALSE(ds.FieldByName("LineCap").AsString().isEmpty());
    ds.Close();
}
