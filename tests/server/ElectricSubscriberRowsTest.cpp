// The electric subscriber's rows of Passport and PotrSystems: the metering point with its aliases
// and the supply line's caption, made for the editor, read by the viewer without a trace, changed
// only with "Dat_ELECTRO_Potr"; the system row's columns by the same key.
#include "ServerTestKit.h"
#include "platform/ClientDataSet.h"
#include <gtest/gtest.h>

namespace {

// Reads one demo subscriber's rows through the client data sets of a session, edits them there and
// compares the outcome with the tables themselves. Metering makes the Passport call and returns
// the opened cdsUchastki; a test then goes through Edit, Post and ApplyUpdates, and Stored reads
// the database past the session. ApplyUpdates gives the number of refused records, so 0 means the
// edit was stored and 1 that it was turned down. The stages of the first test share one server,
// and the later ones reset the subscriber's row before their session opens.
const int kSubscriberRow = 12900;

struct ElectricSubscriberRows : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    // Both sets are closed before the call and opened after it, so that they load this call's rows
    // and not those of an earlier one. The returned set belongs to the session and must not be
    // used once the session is reset.
    TClientDataSet &Metering(TestSession &s)
    {
        s.dm.cdsUchastki.Close();
        s.dm.cdsUchInfo.Close();
        const TestSession::Outcome o = s.Call(QStringLiteral("Passport"), {kSubscriberRow, 1, 6, 1});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        s.dm.cdsUchInfo.Open();
        s.dm.cdsUchastki.Open();
        return s.dm.cdsUchastki;
    }
    // Sql needs exactly one placeholder, which takes the subscriber's id.
    QVariant Stored(const char *Sql) { return srv.Scalar(QString::fromUtf8(Sql), {kSubscriberRow}); }
};

TEST_F(ElectricSubscriberRows, TheMeteringPointForTheEditorTheViewerAndARoleWithoutTheKey)
{
    auto admin = Admin(srv);
    TClientDataSet &own = Metering(*admin);
    ASSERT_EQ(own.RecordCount(), 1);
    EXPECT_EQ(own.FieldByName("Pribor").AsInteger(), Stored("SELECT IdPribor FROM PotrElectroInfo WHERE IdObject = 1 AND Id = ?").toInt());
    EXPECT_EQ(own.FieldByName("IdMethod").AsInteger(), Stored("SELECT IdPriborMethod FROM PotrElectroInfo WHERE IdObject = 1 AND Id = ?").toInt());
    ASSERT_EQ(admin->dm.cdsUchInfo.RecordCount(), 1);
    EXPECT_EQ(admin->dm.cdsUchInfo.FieldByName("LineCap").AsString(), QString());
    own.Edit();
    own.FieldByName("Pribor").SetAsInteger(0);
    own.FieldByName("IdMethod").SetAsInteger(-1);
    own.FieldByName("Number").SetAsString(QStringLiteral("МЕ-1"));
    own.Post();
    EXPECT_EQ(own.ApplyUpdates(-1), 0);
    // In SQLite a NULL operand makes the whole concatenation NULL, so this also shows that 0 and
    // -1 were stored as values and not turned into NULL.
    EXPECT_EQ(Stored("SELECT IdPribor || '/' || IdPriborMethod || '/' || Number FROM PotrElectroInfo WHERE IdObject = 1 AND Id = ?").toString(),
              QStringLiteral("0/-1/МЕ-1"));

    admin.reset();
    // The viewer: no row made for a subscriber without one, its change refused, nothing stored.
    srv.Exec(QStringLiteral("DELETE FROM PotrElectroInfo WHERE IdObject = 1 AND Id = ?"), {kSubscriberRow});
    auto viewer = Viewer(srv);
    // Taken before Metering, so the comparison below covers the viewer's read as well as its
    // refused change.
    const QByteArray before = DbChecksum(srv);
    TClientDataSet &read = Metering(*viewer);
    ASSERT_EQ(read.RecordCount(), 1);
    EXPECT_EQ(read.FieldByName("Id").AsInteger(), kSubscriberRow);
    EXPECT_TRUE(read.FieldByName("Pribor").IsNull());
    read.Edit();
    read.FieldByName("Number").SetAsString(QStringLiteral("чужой"));
    read.Post();
    EXPECT_EQ(read.ApplyUpdates(-1), 1);
    EXPECT_EQ(DbChecksum(srv), before);

    viewer.reset();
    // An administrator whose key is at level 1: reads the stored row, changes nothing.
    srv.Exec(QStringLiteral("INSERT INTO PotrElectroInfo (IdObject, Id, Number) VALUES (1, ?, 'МЕ-2')"), {kSubscriberRow});
    // The level is lowered before the session opens, so all its calls run under the reduced right.
    srv.Exec(QStringLiteral("UPDATE AccRules SET AccessType = 1 WHERE IdRole = 1 AND ObjName = 'Dat_ELECTRO_Potr'"));
    auto limited = Admin(srv);
    TClientDataSet &ltd = Metering(*limited);
    ASSERT_EQ(ltd.RecordCount(), 1);
    EXPECT_EQ(ltd.FieldByName("Number").AsString(), QStringLiteral("МЕ-2"));
    ltd.Edit();
    ltd.FieldByName("Number").SetAsString(QStringLiteral("МЕ-3"));
    ltd.Post();
    EXPECT_EQ(ltd.ApplyUpdates(-1), 1);
    EXPECT_EQ(Stored("SELECT Number FROM PotrElectroInfo WHERE IdObject = 1 AND Id = ?").toString(), QStringLiteral("МЕ-2"));
    // Its system row is read only as well.
    limited->dm.cdsPotrSystem.Close();
    int ispDiam = 0;
    ASSERT_FALSE(limited->Call(QStringLiteral("PotrSystems"), {kSubscriberRow, 1, 1, ispDiam, -1, 12, 0}).fault);
    limited->dm.cdsPotrSystem.Open();
    ASSERT_EQ(limited->dm.cdsPotrSystem.RecordCount(), 1);
    limited->dm.cdsPotrSystem.Edit();
    limited->dm.cdsPotrSystem.FieldByName("IsB").SetAsInteger(1);
    limited->dm.cdsPotrSystem.Post();
    EXPECT_EQ(limited->dm.cdsPotrSystem.ApplyUpdates(-1), 1);
    EXPECT_EQ(Stored("SELECT IsB FROM Electro_Source WHERE IdObject = 1 AND Id = ?").toInt(), 0);
}

TEST_F(ElectricSubscriberRows, AConsumerOfAnotherNetworkGetsNoMeteringPoint)
{
    auto admin = Admin(srv);
    const int water = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 1 AND IdNetwork = 3")).toInt();
    ASSERT_GT(water, 0);
    ASSERT_FALSE(admin->Call(QStringLiteral("Passport"), {water, 1, 3, 1}).fault);
    // The query selects a constant, so an invalid variant can only mean that no row was made.
    EXPECT_FALSE(srv.Scalar(QStringLiteral("SELECT 1 FROM PotrElectroInfo WHERE IdObject = 1 AND Id = ?"), {water}).isValid());
}

} // namespace
