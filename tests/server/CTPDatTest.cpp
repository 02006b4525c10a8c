// CTPDat on the stand-in server: the sources of an area with the heads of the network at a period
// and its temperature schedule; a save of a head dated at the period (the other head carried
// over from the earlier row), a schedule value into the network's schedule; refusals change
// nothing.
#include "InputTableTestKit.h"
#include "ServerEngine.h"
#include "db/SqlDb.h"
#include "calc/VLTables.h"
#include "platform/ClientDataSet.h"
#include <gtest/gtest.h>

namespace {

// The fourth argument of CTPDat selects the action: 1 reads the sources of a contour at a period,
// 2 saves one field. SetUp picks a source and its contour from the demo network and leaves that
// source one head row, dated 2020-01-01 with 80 and 30, from which the expected heads follow. Read
// collects the row of that source into a map, and Save writes a single cell through SaveInputCell.
// The tests alternate the two, and look into the tables to see which row was written.
struct CTPDatServer : ::testing::Test
{
    TestServer srv{[](ServerConfig &c) { c.seedDemoNetwork = true; }};
    int source = 0, kontur = 0;
    // Save is static and passes its own literal 1 for the network, so the two have to be changed
    // together.
    const int network = 1;

    void SetUp() override
    {
        source = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 71")).toInt();
        kontur = srv.Scalar(QStringLiteral("SELECT IdKontur FROM Schem WHERE IdObject = 1 AND Id = ?"), {source}).toInt();
        srv.Run([&](ServerEngine &e) {
            // Removes the seeded heads first, so that any period from 2020 on finds 80 and 30
            // until a test saves a later row.
            e.Db().Exec(QStringLiteral("DELETE FROM IstokNapor WHERE IdObject = 1 AND IdIstok = ?"), {source});
            e.Db().Exec(QStringLiteral("INSERT INTO IstokNapor (IdObject, IdIstok, IdNetwork, DateB, NaporP, NaporO) VALUES (1, ?, 1, '2020-01-01', 80, 30)"),
                        {source});
        });
    }
    static QString Field(const char *table, const char *field) { return InputFieldDesc(table, field); }
    // The row of the source read at a period: field -> value.
    QVariantMap Read(TestSession &s, const QString &period)
    {
        // Stays empty when the source is not listed, which the caller has to check before trusting
        // a 0 from a missing key.
        QVariantMap out;
        TClientDataSet &ds = s.dm.cdsLoadSchem;
        ds.Close();
        const auto o = s.Call(QStringLiteral("CTPDat"), {network, kontur, 0, 1, QString(), period});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
        ds.Open();
        // A contour may hold several sources, so only the row whose ElemId is the chosen one is
        // copied.
        for (ds.First(); !ds.Eof(); ds.Next())
            if (ds.FieldByName("ElemId").AsInteger() == source)
                for (const char *f : {"Cod", "CapNetwork", "NaporP", "NaporO", "Tvod_p", "Tnvoz"})
                    out.insert(QString::fromLatin1(f), ds.FieldByName(f).Value());
        ds.Close();
        return out;
    }
    static int Save(TestSession &s, int group, int id, const QString &field, const char *name, const QVariant &value, const QString &period)
    {
        return SaveInputCell(s, QStringLiteral("CTPDat"), {1, group, id, 2, field, period}, {{QString::fromLatin1(name), value}});
    }
};

} // namespace

TEST_F(CTPDatServer, AHeadIsReadAndSavedAtThePeriodAndTheScheduleOfTheNetwork)
{
    ASSERT_GT(source, 0);
    auto admin = Admin(srv);
    QVariantMap row = Read(*admin, QStringLiteral("2024-05-01"));
    ASSERT_FALSE(row.isEmpty());
    // No row is dated 2024-05-01 yet, so the read falls back to the latest earlier one, that of
    // 2020.
    EXPECT_EQ(row["NaporP"].toDouble(), 80.0);
    EXPECT_EQ(row["CapNetwork"].toString(), srv.Scalar(QStringLiteral("SELECT Caption FROM NetworkTypes WHERE Id = 1")).toString());
    EXPECT_EQ(row["Cod"].toString(), srv.Scalar(QStringLiteral("SELECT Cod FROM Schem WHERE IdObject = 1 AND Id = ?"), {source}).toString());
    // a head saved at a later period: a row of that date, the other head carried over
    EXPECT_EQ(Save(*admin, kontur, source, Field("IstokNapors", "NaporP"), "NaporP", 92.5, QStringLiteral("2024-05-01")), 0);
    // Only NaporP was sent; the 30 was copied from the 2020 row into the new one, so the return
    // head is not lost.
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT NaporP || '/' || NaporO FROM IstokNapor WHERE IdObject = 1 AND IdIstok = ? AND DateB = '2024-05-01'"),
                         {source}).toString(),
              QStringLiteral("92.5/30.0"));
    EXPECT_EQ(Read(*admin, QStringLiteral("2024-05-01"))["NaporP"].toDouble(), 92.5);
    // A period before the new row still gives 80, which shows that the save added a row and left
    // the 2020 one alone.
    EXPECT_EQ(Read(*admin, QStringLiteral("2023-01-01"))["NaporP"].toDouble(), 80.0);
    // the schedule of the network
    EXPECT_EQ(Save(*admin, kontur, source, Field("IstokTempGraph", "Tvod_p"), "Tvod_p", 130.0, QStringLiteral("2024-05-01")), 0);
    EXPECT_EQ(srv.Scalar(QStringLiteral("SELECT Tvod_p FROM IstokParams WHERE IdObject = 1 AND IdIstok = ? AND IdNetwork = 1"), {source}).toDouble(), 130.0);
    // The schedule is not dated: 130 was saved with a 2024 period and is also read for 2023.
    EXPECT_EQ(Read(*admin, QStringLiteral("2023-01-01"))["Tvod_p"].toDouble(), 130.0);
}

TEST_F(CTPDatServer, RefusedReadsAndSavesChangeNothing)
{
    auto admin = Admin(srv);
    auto viewer = Viewer(srv);
    // Taken after both logins, so that only the calls below can alter it.
    const QByteArray before = DbChecksum(srv);
    // A real element of the same object, so its refusal is due to its kind and not to an unknown
    // id.
    const int chamber = srv.Scalar(QStringLiteral("SELECT MIN(Id) FROM Schem WHERE IdObject = 1 AND Tip = 3")).toInt();
    struct Forged
    {
        TestSession *who;
        int group, id;
        QString field, period;
        const char *why;
    };
    const QString day = QStringLiteral("2024-05-01");
    // Each entry spoils one part of a save that would otherwise pass: the session, the field, the
    // element, the group or the period.
    const Forged forged[] = {
        {viewer.get(), kontur, source, Field("IstokNapors", "NaporP"), day, "a viewer's head"},
        {viewer.get(), kontur, source, Field("IstokTempGraph", "Tvod_p"), day, "a viewer's schedule"},
        {admin.get(), kontur, source, Field("IstokNapors", "IdIstok"), day, "a key column"},
        {admin.get(), kontur, source, Field("Users", "Password"), day, "another table"},
        {admin.get(), kontur, chamber, Field("IstokNapors", "NaporP"), day, "a chamber"},
        {admin.get(), -5, source, Field("IstokNapors", "NaporP"), day, "a group that is none"},
        {admin.get(), kontur, source, Field("IstokNapors", "NaporP"), QStringLiteral("вчера"), "a period that is no date"},
    };
    for (const Forged &f : forged) {
        SCOPED_TRACE(f.why);
        const auto o = f.who->Call(QStringLiteral("CTPDat"), {network, f.group, f.id, 2, f.field, f.period});
        EXPECT_TRUE(o.fault);
        // The message is meant for a user, so a refusal must not show the text of a database
        // error.
        EXPECT_FALSE(o.text.contains(QLatin1String("SQL"), Qt::CaseInsensitive)) << o.text.toStdString();
    }
    // Shaped like a date but with month 13, and sent to a read: the period is checked there as
    // well as in a save.
    EXPECT_TRUE(admin->Call(QStringLiteral("CTPDat"), {network, kontur, 0, 1, QString(), QStringLiteral("2024-13-45")}).fault);
    EXPECT_EQ(DbChecksum(srv), before);
}
