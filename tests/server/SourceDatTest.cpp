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

struct SourceDatServer : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};

    static QString Field(const char *table, const char *field, QStringList binds = {}) { return InputFieldDesc(table, field, binds); }
    int FirstOf(int tip) { return srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = ?"), {tip}).toInt(); }
    // Saves one value through the positioned record as the window does; the apply's error count.
    static int Save(TestSession &s, int parId, int elemId, int code, const QString &field, const char *name, const QVariant &value)
    {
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
    const Expect tables[] = {{103, "Dlina"}, {110, "DiamP"}, {114, "Diam"}, {111, "FixNaporP"}, {112, "DiamSh"}, {113, "Diam"}, {117, "Perepad"},
                             {173, "Napor"}, {115, "MinNapor"}, {1101, "GlubinaIn"}, {1103, "KamDiam"}, {104, "Cod"}};
    for (const Expect &t : tables) {
        SCOPED_TRACE(t.code);
        const QString tips = srv.Scalar(QStringLiteral("SELECT Tips FROM InputTables WHERE TableType = ?"), {t.code}).toString();
        const int elements = srv.Scalar(QStringLiteral("SELECT COUNT(*) FROM Schem WHERE IdObject = 1 AND Tip IN (%1)").arg(tips)).toInt();
        if (elements == 0)
            continue; // the demo network has none of this kind
        int rows = 0, valued = 0;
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
            admin->dm.AppServer(QStringLiteral("SourceDat"), {1, k.toInt(), 0, t.code, 1, QStringLiteral("2026-01-01"), 0});
            ds.Open();
            for (ds.First(); !ds.Eof(); ds.Next()) {
                ++rows;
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
    const QVariant widthBefore = srv.Scalar(QStringLiteral("SELECT Shirina FROM TkInfo WHERE IdObject = 1 AND Id = ?"), {tk});
    EXPECT_EQ(Save(*admin, tk, tk, 103, Field("TkInfo", "Dlina"), "Dlina", 7.25), 0);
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
    if (valve.isValid() && !valve.isNull()) {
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
    const QByteArray before = DbChecksum(srv);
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
        const auto o = f.who->Call(QStringLiteral("SourceDat"), {1, tk, tk, f.code, 2, f.field, 0});
        EXPECT_TRUE(o.fault);
        EXPECT_FALSE(o.text.contains(QLatin1String("SQL"), Qt::CaseInsensitive)) << o.text.toStdString();
    }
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
        const QString sql = LinkListSql(l, QStringLiteral("1"));
        SCOPED_TRACE(sql.toStdString());
        const auto o = admin->Call(QStringLiteral("ClientQuery"), {sql});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        TClientDataSet &ds = admin->dm.cdsDop;
        ds.Open();
        EXPECT_NE(ds.FindField("Id"), nullptr);
        EXPECT_NE(ds.FindField("Caption"), nullptr);
        ds.Close();
    }
    // every stored table of the known columns is one client queries read, with those columns
    srv.Run([](ServerEngine &e) {
        SqlQuery q(e.Db(), QStringLiteral("SELECT DISTINCT StoredTable, CASE WHEN StoredColumn <> '' THEN StoredColumn ELSE Field END FROM InputFields"));
        while (q.Next()) {
            const QString table = q.Value(0).toString(), field = q.Value(1).toString();
            SqlQuery known(e.Db(), QStringLiteral("SELECT COUNT(*) FROM ClientTables WHERE Name = ?"));
            known.BindAll({table});
            ASSERT_TRUE(known.Next());
            EXPECT_EQ(known.Value(0).toInt(), 1) << table.toStdString();
            SqlQuery column(e.Db(), QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE"));
            column.BindAll({table, field});
            ASSERT_TRUE(column.Next());
            EXPECT_EQ(column.Value(0).toInt(), 1) << (table + QLatin1Char('.') + field).toStdString();
        }
    });
}
