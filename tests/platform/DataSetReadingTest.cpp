// Reading a client dataset from the stand-in server: field lookup and the forward-only mode.
#include "TestServer.h"
#include "platform/ClientDataSet.h"
#include "platform/SocketConnection.h"
#include "WaitUntil.h"
#include <gtest/gtest.h>

namespace {

class ReadingFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        srv.Run([](ServerEngine &e) {
            e.Db().Exec("CREATE TABLE Items (Id INTEGER PRIMARY KEY, Caption TEXT);"
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                        "INSERT INTO Items SELECT i, 'Элемент ' || i FROM n");
        });
        conn.Host = QStringLiteral("127.0.0.1");
        conn.Port = srv.Port();
        conn.SetCredentials(TestServer::User, TestServer::Password);
        conn.Open();
        const QVariantList login = {QStringLiteral("velmor_test"), "0", "0", 0, 0, false, false, false, 0, 10, 1};
        ASSERT_EQ(conn.Call(QStringLiteral("Login"), login).result.toInt(), 1);
        ds.RemoteServer = &conn;
        ds.ProviderName = QStringLiteral("dspItems");
    }
    void Position(const QString &sql) { ASSERT_TRUE(srv.Position(QStringLiteral("dspItems"), sql)); }

    TestServer srv;
    TSocketConnection conn;
    TClientDataSet ds{QStringLiteral("cdsItems")};
};

} // namespace

TEST_F(ReadingFixture, FieldsAreFoundByNameInAnyCaseAndSpelling)
{
    Position(QStringLiteral("SELECT Id, Caption AS \"Наименование\", Caption AS \"Caption_2\" FROM Items WHERE Id < 3 ORDER BY Id"));
    ds.Open();
    TField &id = ds.FieldByName("Id");
    EXPECT_EQ(&ds.FieldByName("ID"), &id);
    EXPECT_EQ(&ds.FieldByName(QStringLiteral("id")), &id);
    EXPECT_EQ(&ds.FieldByName(u"iD"), &id);
    EXPECT_EQ(ds.FieldByName("НАИМЕНОВАНИЕ").Index(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("наименование")).AsString(), QStringLiteral("Элемент 1"));
    EXPECT_EQ(ds.FieldByName("caption_2").Index(), 2);
    EXPECT_EQ(ds.FindField("Caption"), nullptr);
    EXPECT_EQ(ds.FindField(""), nullptr);
    EXPECT_THROW(ds.FieldByName("Нет"), EDatabaseError);
    // A field looked up once reads every record.
    ds.Next();
    EXPECT_EQ(id.AsInteger(), 2);
}

// Read forward only: every record once, in order, in packets or all at once; going back and
// editing are refused with their reason, going forward is not.
TEST_F(ReadingFixture, ForwardOnlyReadsOnceAndRefusesToGoBack)
{
    Position(QStringLiteral("SELECT Id, Caption FROM Items ORDER BY Id"));
    ds.UniDirectional = true;
    for (int packet : {1000, -1}) {
        SCOPED_TRACE(packet);
        ds.PacketRecords = packet;
        ds.Open();
        ds.First(); // still on the first record
        ASSERT_TRUE(ds.Locate("Id", 3000));
        const struct { const char *name; std::function<void()> step; } refused[] = {
            {"Prior", [&] { ds.Prior(); }},
            {"First", [&] { ds.First(); }},
            {"SetRecNo", [&] { ds.SetRecNo(10); }},
            {"Locate", [&] { ds.Locate("Id", 5000); }},
            {"Edit", [&] { ds.Edit(); }},
            {"Insert", [&] { ds.Insert(); }},
            {"Delete", [&] { ds.Delete(); }},
            {"SetFilter", [&] { ds.SetFiltered(true); }},
        };
        for (const auto &r : refused) {
            SCOPED_TRACE(r.name);
            try {
                r.step();
                ADD_FAILURE() << "not refused";
            } catch (const EDatabaseError &e) {
                EXPECT_TRUE(e.Text().startsWith(QStringLiteral("Набор данных cdsItems читается только вперёд: "))) << e.what();
            }
            EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 3000);
        }
        ds.SetRecNo(ds.RecNo());
        int expected = 3000;
        for (; !ds.Eof(); ds.Next())
            ASSERT_EQ(ds.FieldByName("Id").AsInteger(), expected++);
        EXPECT_EQ(expected, 10001);
        EXPECT_EQ(ds.RecordCount(), 10000);
        ds.Close();
    }
    // Opened again it reads from the start.
    ds.Open();
    ds.Last();
    EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 10000);
    EXPECT_EQ(ds.RecNo(), 10000);
}

// Closed in the middle of a reply that comes in many frames (more than the transport reads ahead),
// the dataset drops the rest of it; opened again it reads its new rows from the first. Closed
// both while the server still streams and once the transport has stopped reading, round after
// round: the provider is positioned anew each time while its earlier reply is still under way.
// Read in packets, kept or forward only, it is closed with packets still asked ahead.
TEST_F(ReadingFixture, ClosingInTheMiddleOfAStreamDropsTheRest)
{
    srv.Run([](ServerEngine &e) {
        e.Db().Exec("WITH RECURSIVE n(i) AS (SELECT 10001 UNION ALL SELECT i + 1 FROM n WHERE i < 300000) "
                    "INSERT INTO Items SELECT i, 'Элемент номер ' || i FROM n");
    });
    struct Read
    {
        int packet;
        bool forwardOnly;
        int steps, rounds;
    };
    for (const Read &read : {Read{-1, true, 10, 20}, Read{500, true, 1600, 6}, Read{500, false, 1600, 6}}) {
        for (int round = 0; round < read.rounds; ++round) {
            SCOPED_TRACE(QStringLiteral("packet %1, forward only %2, round %3").arg(read.packet).arg(read.forwardOnly).arg(round).toStdString());
            Position(QStringLiteral("SELECT Id, Caption FROM Items ORDER BY Id"));
            ds.UniDirectional = read.forwardOnly;
            ds.PacketRecords = read.packet;
            ds.Open();
            for (int i = 0; i < read.steps; ++i)
                ds.Next();
            EXPECT_EQ(ds.FieldByName("Id").AsInteger(), read.steps + 1);
            // Every other round the transport first reads ahead up to its limit and stops reading.
            if (read.packet < 0 && round % 2 == 1)
                ASSERT_TRUE(PollUntil([&] { return conn.ReadingPaused(); }));
            ds.Close();
            const int from = 1000 * round;
            Position(QStringLiteral("SELECT Id, Caption FROM Items WHERE Id > %1 AND Id <= %2 ORDER BY Id").arg(from).arg(from + 10));
            ds.UniDirectional = false;
            ds.Open();
            EXPECT_EQ(ds.RecordCount(), 10);
            EXPECT_EQ(ds.FieldByName("Id").AsInteger(), from + 1);
            ds.Last();
            EXPECT_EQ(ds.FieldByName("Id").AsInteger(), from + 10);
            ds.Close();
        }
    }
    EXPECT_EQ(conn.Call(QStringLiteral("IamLive"), {}).result.toInt(), 1);
}
