// SourceDat on the stand-in server: the rows of the point tables on the demo network, the save of
// one cell through the server's own table of known columns (only that column and its binds, in
// the row's contour, with the column's key), refusals that change nothing, and the link lists'
// SQL texts run as client queries.
#include "InputTableTestKit.h"
#include "ServerEngine.h"
#include "db/SqlDb.h"
#include "calc/VLTables.h"
#include "calc/VLTablesCatalogue.h"
#include "platform/ClientDataSet.h"
#include "shell/Globals.h"
#include "shell/settings/VLSettings.h"
#include <gtest/gtest.h>

namespace {

// These tests drive SourceDat in its two modes, 1 to read a table of one contour and 2 to save one
// cell, and then look at the stored tables by SQL. A save names its column by a description which
// the server checks against its catalogue, so the name in the description and the stored table or
// column may differ. Refusals are proved by comparing a checksum of the database taken before and
// after.
struct SourceDatServer : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};

    static QString Field(const char *table, const char *field, QStringList binds = {}) { return InputFieldDesc(table, field, binds); }
    // MIN over no rows is NULL, which becomes 0, so 0 means that the demo network has no element
    // of this kind. Callers test for it before using the Id.
    int FirstOf(int tip) { return srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = ?"), {tip}).toInt(); }
    // Saves one value through the positioned record as the window does; the apply's error count.
    static int Save(TestSession &s, int parId, int elemId, int code, const QString &field, const char *name, const QVariant &value)
    {
        // After the object come the owning element, the element of the row itself, the table type
        // and mode 2. The owner and the row are the same for a chamber's own values and differ for
        // a valve inside it.
        return SaveInputCell(s, QStringLiteral("SourceDat"), {1, parId, elemId, code, 2, field, 0}, {{QString::fromLatin1(name), value}});
    }
};

} // namespace

TEST_F(SourceDatServer, EveryPointTableShowsTheDemoNetworksValues)
{
    auto admin = Admin(srv);
    struct Expect
    {
        int code;
        const char *field;   // a column holding a value on the demo network
    };
    // Pairs a table type with one column that must hold a value somewhere in the demo network; a
    // column that was not joined or was misnamed would come out empty.
    const Expect tables[] = {{103, "Dlina"}, {110, "DiamP"}, {114, "Diam"}, {111, "FixNaporP"}, {112, "DiamSh"}, {113, "Diam"}, {117, "Perepad"},
                             {173, "Napor"}, {115, "MinNapor"}, {1101, "GlubinaIn"}, {1103, "KamDiam"}, {104, "Cod"},
                             {301, "Ip"}, {303, "TraversQ"}, {304, "Glubina"}, {305, "Dlina"}, {306, "Inom"}, {307, "KolSec"}};
    for (const Expect &t : tables) {
        SCOPED_TRACE(t.code);
        // Tips can list several element types, so it is put into the IN text below; a bound
        // parameter would stand for a single value.
        const QString tips = srv.Scalar(QStringLiteral("SELECT Tips FROM InputTables WHERE TableType = ?"), {t.code}).toString();
        const int elements = srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip IN (%1)").arg(tips)).toInt();
        if (elements == 0)
            continue; // the demo network has none of this kind
        // Both counts run over all contours of the table, so a contour where the column is empty
        // does not fail the test as long as another has a value.
        int rows = 0, valued = 0;
        // The contours are collected first, by a lambda called on the spot, so the query inside
        // the server is finished before the session starts its own calls.
        const QVariantList kontury = [&] {
            QVariantList out;
            srv.Run([&](ServerEngine &e) {
                SqlQuery q(e.Db(), QStringLiteral("SELECT DISTINCT IdKontur FROM Schem WHERE IdObject = 1 AND Tip IN (%1)").arg(tips));
                while (q.Next())
                    out << q.Value(0);
            });
            return out;
        }();
        for (const QVariant &k : kontury) {
            TClientDataSet &ds = admin->dm.cdsLoadSchem;
            ds.Close();
            // In mode 1 the second argument is the contour, where a save has the owning element.
            admin->dm.AppServer(QStringLiteral("SourceDat"), {1, k.toInt(), 0, t.code, 1, QStringLiteral("2026-01-01"), 0});
            ds.Open();
            for (ds.First(); !ds.Eof(); ds.Next()) {
                ++rows;
                // A save sends ParId back as the owner of the row, so a row without one could not
                // be stored.
                EXPECT_GT(ds.FieldByName("ParId").AsInteger(), 0);
                valued += ds.FieldByName(t.field).IsNull() ? 0 : 1;
            }
            ds.Close();
        }
        EXPECT_GT(rows, 0);
        EXPECT_GT(valued, 0);
    }
    // a shut valve and a meter with a diameter and its resistance
    EXPECT_GT(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM Zadvizhki WHERE IdObject = 1 AND (StepP = 0 OR StepO = 0)")).toInt(), 0);
    if (FirstOf(14) > 0)
        EXPECT_GT(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM SchetchikPribors WHERE IdObject = 1 AND Diam > 0 AND Sopr > 0")).toInt(), 0);
}

TEST_F(SourceDatServer, ASaveChangesOnlyItsColumnAndBindsUnderTheKey)
{
    const int tk = FirstOf(3);
    ASSERT_GT(tk, 0);
    auto admin = Admin(srv);
    // Shirina stands in the same row as Dlina and is read first, so a save that wrote more than
    // its own column would be noticed.
    const QVariant widthBefore = srv.Scalar(QStringLiteral("SELECT Shirina FROM TkInfo WHERE IdObject = 1 AND Id = ?"), {tk});
    EXPECT_EQ(Save(*admin, tk, tk, 103, Field("TkInfo", "Dlina"), "Dlina", 7.25), 0);
    // The numbers in this test, such as 7.25, 151.5 and 0.5, are exact in binary, so they can be
    // compared for plain equality.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Dlina FROM TkInfo WHERE IdObject = 1 AND Id = ?"), {tk}).toDouble(), 7.25);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Shirina FROM TkInfo WHERE IdObject = 1 AND Id = ?"), {tk}), widthBefore);
    // the ground level lives in the element row
    EXPECT_EQ(Save(*admin, tk, tk, 103, Field("Schem", "Geo"), "Geo", 151.5), 0);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Geo FROM Schem WHERE IdObject = 1 AND Id = ?"), {tk}).toDouble(), 151.5);
    // a string keeps its letters' case
    EXPECT_EQ(Save(*admin, tk, tk, 103, Field("TkInfo", "Zagaz"), "Zagaz", QStringLiteral("Есть CO2")), 0);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Zagaz FROM TkInfo WHERE IdObject = 1 AND Id = ?"), {tk}).toString(), QStringLiteral("Есть CO2"));
    // a valve record of the chamber: the record's own key
    const QVariant valve = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Zadvizhki WHERE IdObject = 1 AND IdTK = ?"), {tk});
    // MIN gives a NULL row when the chamber has no valve, so the value is tested for NULL and not
    // only for being valid.
    if (valve.isValid() && !valve.isNull()) {
        // The description names TK_Armatura, yet the value lands in Zadvizhki: the catalogue maps
        // the one to the other. The chamber is the owner and the valve's own Id is the key.
        EXPECT_EQ(Save(*admin, tk, valve.toInt(), 110, Field("TK_Armatura", "StepO"), "StepO", 0.5), 0);
        EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT StepO FROM Zadvizhki WHERE IdObject = 1 AND Id = ?"), {valve}).toDouble(), 0.5);
        // a valve of another chamber is not this row's
        const QVariant other = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Zadvizhki WHERE IdObject = 1 AND IdTK <> ?"), {tk});
        if (other.isValid() && !other.isNull())
            EXPECT_TRUE(admin->Call(QStringLiteral("SourceDat"), {1, tk, other, 110, 2, Field("TK_Armatura", "StepO"), 0}).fault);
    }
}

TEST_F(SourceDatServer, ForgedAndUnknownSavesAreRefusedAndChangeNothing)
{
    const int tk = FirstOf(3);
    ASSERT_GT(tk, 0);
    auto admin = Admin(srv);
    auto viewer = Viewer(srv);
    // Taken after the sessions are made, so that anything their login may store is not counted as
    // a change.
    const QByteArray before = DbChecksum(srv);
    // One refused save: who sends it, the table type, the description of the column, and the
    // reason, which is shown if the check fails.
    struct Forged
    {
        TestSession *who;
        int code;
        QString field;
        const char *why;
    };
    const Forged forged[] = {
        {admin.get(), 103, Field("Users", "Password"), "a table outside the catalogue"},
        {admin.get(), 103, Field("TkInfo", "Id"), "a key column"},
        {admin.get(), 103, Field("TkInfo", "HasSchem"), "a read-only column"},
        {admin.get(), 103, Field("TkInfo", "Dlina", {QStringLiteral("IdObject")}), "a bind outside the catalogue"},
        {admin.get(), 104, Field("TkInfo", "Dlina"), "a column of another table type"},
        {admin.get(), 103, QStringLiteral("{\"Table\":"), "a broken description"},
        {viewer.get(), 103, Field("TkInfo", "Dlina"), "a viewer"},
    };
    for (const Forged &f : forged) {
        SCOPED_TRACE(f.why);
        // The method is called directly and not through Save, because the fault and its text are
        // needed here.
        const auto o = f.who->Call(QStringLiteral("SourceDat"), {1, tk, tk, f.code, 2, f.field, 0});
        EXPECT_TRUE(o.fault);
        // The text is meant for a user and must not carry a database error, whatever the case of
        // its letters.
        EXPECT_FALSE(o.text.contains(QLatin1String("SQL"), Qt::CaseInsensitive)) << o.text.toStdString();
    }
    // One comparison after the loop covers all the attempts, whichever table they might have
    // touched.
    EXPECT_EQ(DbChecksum(srv), before);
}

TEST_F(SourceDatServer, EveryLinkListRunsAsAClientQuery)
{
    auto admin = Admin(srv);
    const TLinkList lists[] = {TLinkList::TeploPribor, TLinkList::Nazn,        TLinkList::Organizations, TLinkList::IsolTypes,
                               TLinkList::Otvet,       TLinkList::MaterialsTK, TLinkList::MaterialsOpora, TLinkList::TKTypes,
                               TLinkList::PipeMaterials, TLinkList::Diameters, TLinkList::Kabeli,      TLinkList::Trubu,
                               TLinkList::ComAppTypes, TLinkList::ComPrivods,  TLinkList::ELines,        TLinkList::Provoda};
    for (TLinkList l : lists) {
        // The list's SQL is built on the client side and then sent as an ordinary client query, so
        // it has to pass the server's rules for such queries.
        const QString sql = LinkListSql(l, QStringLiteral("1"));
        SCOPED_TRACE(sql.toStdString());
        const auto o = admin->Call(QStringLiteral("ClientQuery"), {sql});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        TClientDataSet &ds = admin->dm.cdsDop;
        ds.Open();
        // FindField gives a null pointer for a missing column. The lists are read by these two
        // names, so a query must rename a column such as Cap to Caption.
        EXPECT_NE(ds.FindField("Id"), nullptr);
        EXPECT_NE(ds.FindField("Caption"), nullptr);
        ds.Close();
    }
    // every stored table of the known columns is one client queries read, with those columns
    srv.Run([](ServerEngine &e) {
        // The stored column is used where one is given, otherwise the field's own name. IsSwitch,
        // for example, is kept in the column State.
        SqlQuery q(e.Db(), QStringLiteral("SELECT DISTINCT StoredTable, CASE WHEN StoredColumn <> '' THEN StoredColumn ELSE Field END FROM InputFields"));
        while (q.Next()) {
            const QString table = q.Value(0).toString(), field = q.Value(1).toString();
            SqlQuery known(e.Db(), QStringLiteral("SELECT COUNT(*) FROM ClientTables WHERE Name = ?"));
            known.BindAll({table});
            // COUNT gives one row even when it finds nothing. Inside a lambda a failed ASSERT
            // leaves only the lambda, not the test.
            ASSERT_TRUE(known.Next());
            EXPECT_EQ(known.Value(0).toInt(), 1) << table.toStdString();
            SqlQuery column(e.Db(), QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE"));
            column.BindAll({table, field});
            ASSERT_TRUE(column.Next());
            EXPECT_EQ(column.Value(0).toInt(), 1) << (table + QLatin1Char('.') + field).toStdString();
        }
    });
}

// The cable, wire and duct lists of the input tables are the brand books the electric
// calculation reads: a brand stored there is offered under its id and caption.
TEST_F(SourceDatServer, TheElectricBrandListsReadTheBrandBooks)
{
    // One brand is added to each of the three books, so none of them can be empty when it is
    // compared below.
    srv.Exec(QStringLiteral("INSERT INTO Kabeli (Cap) VALUES ('АВВГ 4x95')"));
    srv.Exec(QStringLiteral("INSERT INTO Provoda (Cap) VALUES ('АС-70')"));
    srv.Exec(QStringLiteral("INSERT INTO EL_Trubu (Caption) VALUES ('ПНД 110')"));
    auto admin = Admin(srv);
    // The books name their text column differently, Cap in two of them and Caption in EL_Trubu,
    // while the link list has to offer it as Caption in all three.
    const std::pair<TLinkList, const char *> lists[] = {
        {TLinkList::Kabeli, "SELECT Id, Cap FROM Kabeli ORDER BY Id"},
        {TLinkList::Provoda, "SELECT Id, Cap FROM Provoda ORDER BY Id"},
        {TLinkList::Trubu, "SELECT Id, Caption FROM EL_Trubu ORDER BY Id"}};
    for (const auto &[list, book] : lists) {
        SCOPED_TRACE(book);
        QStringList expected;
        // The copy book = book is needed because C++17 does not let a lambda capture a structured
        // binding directly.
        srv.Run([&, book = book](ServerEngine &e) {
            SqlQuery q(e.Db(), QString::fromLatin1(book));
            while (q.Next())
                expected << q.Value(0).toString() + QLatin1Char('=') + q.Value(1).toString();
        });
        ASSERT_FALSE(expected.isEmpty());
        const auto o = admin->Call(QStringLiteral("ClientQuery"), {LinkListSql(list, QString())});
        ASSERT_FALSE(o.fault) << o.text.toStdString();
        TClientDataSet &ds = admin->dm.cdsDop;
        ds.Open();
        QStringList got;
        for (ds.First(); !ds.Eof(); ds.Next())
            got << ds.FieldByName("Id").AsString() + QLatin1Char('=') + ds.FieldByName("Caption").AsString();
        ds.Close();
        // Both sides are sorted as text, so only the contents are compared and the order of the
        // list is left free. As text, 10 comes before 2, which does no harm when both sides are
        // sorted alike.
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
    }
}

// The electric point tables: a switching device's "Включен" is the state the electric calculation
// reads, a list stores its position from 0, the loads of a substation are never written, and a
// viewer's save changes nothing.
TEST_F(SourceDatServer, TheElectricTablesStoreWhatTheCalculationReadsAndRefuseTheLoads)
{
    const int app = FirstOf(306), opora = FirstOf(303), tp = FirstOf(301);
    ASSERT_GT(app, 0);
    ASSERT_GT(opora, 0);
    ASSERT_GT(tp, 0);
    auto admin = Admin(srv);
    auto viewer = Viewer(srv);
    // The switch is saved under the name IsSwitch and read back from State, where false must
    // arrive as 0.
    EXPECT_EQ(Save(*admin, app, app, 306, Field("ELG_ComApparat_Table", "IsSwitch"), "IsSwitch", false), 0);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT State FROM EL_ComAppInfo WHERE IdObject = 1 AND Id = ?"), {app}).toInt(), 0);
    // A list value is stored as its position counted from 0, so 3 is the fourth entry and must be
    // kept as 3, not shifted by one.
    EXPECT_EQ(Save(*admin, opora, opora, 303, Field("ElG_Opora_Table", "Tip"), "Tip", 3), 0);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Tip FROM EL_OporaInfo WHERE IdObject = 1 AND Id = ?"), {opora}).toInt(), 3);
    // Taken after the two accepted saves, so only the refused ones below are compared.
    const QByteArray before = DbChecksum(srv);
    // Both loads and HasSchem are tried by the admin, who may edit other columns, so the refusal
    // comes from the column and not from the role.
    for (const char *load : {"Ip", "Iq", "HasSchem"})
        EXPECT_TRUE(admin->Call(QStringLiteral("SourceDat"), {1, tp, tp, 301, 2, Field("ElG_TP_Table", load), 0}).fault) << load;
    EXPECT_TRUE(viewer->Call(QStringLiteral("SourceDat"), {1, app, app, 306, 2, Field("ELG_ComApparat_Table", "Inom"), 0}).fault);
    EXPECT_EQ(DbChecksum(srv), before);
    // the demo's three substations with loads
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM EL_TPInfo WHERE IdObject = 1 AND Ip > 0 AND Iq > 0")).toInt(), 3);
}
