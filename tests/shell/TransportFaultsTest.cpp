// The connection and the stand-in server under requests a well-behaved client seldom makes.
#include "TestDM.h"
#include "WaitUntil.h"
#include "shell/server/ClientDataModul.h"
#include "db/SqlDb.h"
#include <QCoreApplication>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class TransportFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        srv.Run([](ServerEngine &e) {
            e.Db().Exec("CREATE TABLE Items (Id INTEGER PRIMARY KEY, Caption TEXT)");
            e.Db().Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
                        "INSERT INTO Items SELECT i, 'Элемент ' || i FROM n");
        });
        LogInTestDM(dm, srv.Port());
    }
    void Position(const char *sql) { dm.AppServer(QStringLiteral("Test_Position"), {"dspSpisok", sql, "Items"}); }

    TestServer srv;
    TDM dm;
};

} // namespace

// A provider whose cursor ended or failed never starts its query again unasked: the client
// would take the first rows a second time.
TEST_F(TransportFixture, ProviderCursorIsNotRestartedAfterItsEndOrAnError)
{
    Position("SELECT Id, Caption FROM Items ORDER BY Id");
    vlproto::PacketMsg p = dm.SConnection1.GetRecords(QStringLiteral("dspSpisok"), -1, true);
    ASSERT_EQ(p.rows.size(), 20);
    p = dm.SConnection1.GetRecords(QStringLiteral("dspSpisok"), 5, false);
    EXPECT_EQ(p.rows.size(), 0);
    EXPECT_TRUE(p.eof);

    // Row 6 fails while the second packet is read.
    Position("SELECT Id, CASE WHEN Id >= 6 THEN abs(-9223372036854775807 - 1) END AS X FROM Items ORDER BY Id");
    TClientDataSet &ds = dm.cdsSpisok;
    ds.PacketRecords = 3;
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 3);
    EXPECT_THROW(ds.Last(), EServerError);
    EXPECT_THROW(ds.Last(), EServerError);
    EXPECT_EQ(ds.RecordCount(), 3);
    ds.Close();
    // Opening again starts afresh.
    Position("SELECT Id, Caption FROM Items ORDER BY Id");
    ds.Open();
    ds.Last();
    EXPECT_EQ(ds.RecordCount(), 20);
    EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 20);
}

TEST_F(TransportFixture, CallbacksQueuedBeforeCloseDoNotRunAfterIt)
{
    int handled = 0;
    dm.SConnection1.SetCallbackHandler([&](const vlproto::CallbackMsg &m) {
        ++handled;
        return vlproto::CallbackResultMsg{m.id, true, {}, {}};
    });
    dm.AppServer(QStringLiteral("SetCallback"), {"IClient"});
    int sent = 0;
    srv.Run([&](ServerEngine &e) { sent = e.SendCallback(0, 2, {"После закрытия", 0}); });
    ASSERT_EQ(sent, 1);
    // The callback reaches the transport thread; the main thread has not run it yet.
    ASSERT_TRUE(PollUntil([&] { return dm.SConnection1.CallbacksWaiting() == 1; }));
    dm.SConnection1.Close();
    // The main thread's queued work, the callback's turn among it, runs.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(handled, 0);
}

// A delta names its own fields: a row that changes fields the provider does not declare
// updatable (FIO, the password columns) is refused whole.
TEST_F(TransportFixture, DeltaFieldsOutsideTheProviderQueryAreNotWritten)
{
    int id = 1;
    dm.AppServer(QStringLiteral("EditUser"), {VarRef(id), 0, QString(), 0});
    TClientDataSet &ds = dm.cdsPotrSystem;
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 1);
    ASSERT_EQ(ds.FindField(QStringLiteral("PwdHash")), nullptr);
    QByteArray hashBefore;
    srv.Run([&](ServerEngine &e) { hashBefore = e.Db().Scalar("SELECT PwdHash FROM Users WHERE Id = 1").toByteArray(); });

    using vlproto::FieldType;
    vlproto::ApplyUpdatesMsg m;
    m.provider = QStringLiteral("dspPotrSystem");
    m.fields = {{QStringLiteral("Id"), FieldType::Integer}, {QStringLiteral("FIO"), FieldType::String},
                {QStringLiteral("PwdSalt"), FieldType::Blob}, {QStringLiteral("PwdHash"), FieldType::Blob}};
    m.rows.append({vlproto::DeltaKind::Modify, {1, ds.FieldByName("FIO").AsString(), QVariant(), QVariant()},
                   {1, QStringLiteral("Новое имя"), QByteArray(16, 'a'), QByteArray(32, 'b')}, {false, true, true, true}});
    QString fioBefore;
    srv.Run([&](ServerEngine &e) { fioBefore = e.Db().Scalar("SELECT FIO FROM Users WHERE Id = 1").toString(); });
    const vlproto::ApplyResultMsg r = dm.SConnection1.ApplyUpdates(m);
    EXPECT_EQ(r.errorCount, 1);
    QString fio;
    QByteArray hashAfter;
    srv.Run([&](ServerEngine &e) {
        fio = e.Db().Scalar("SELECT FIO FROM Users WHERE Id = 1").toString();
        hashAfter = e.Db().Scalar("SELECT PwdHash FROM Users WHERE Id = 1").toByteArray();
    });
    EXPECT_EQ(fio, fioBefore);
    EXPECT_EQ(hashAfter, hashBefore);
}

TEST_F(TransportFixture, StoppingTheServerClosesEverySession)
{
    std::vector<std::unique_ptr<TDM>> more;
    for (int i = 0; i < 3; ++i) {
        more.push_back(std::make_unique<TDM>());
        TSocketConnection &c = more.back()->SConnection1;
        c.Host = QStringLiteral("127.0.0.1");
        c.Port = srv.Port();
        c.SetCredentials(TestServer::User, TestServer::Password);
        c.Open();
    }
    int sessions = 0;
    srv.Run([&](ServerEngine &e) { sessions = int(e.Sessions().size()); });
    ASSERT_EQ(sessions, 4);
    srv.Run([](ServerEngine &e) { e.Stop(); });
    auto anyConnected = [&] {
        bool any = dm.SConnection1.Connected();
        for (const auto &m : more)
            any |= m->SConnection1.Connected();
        return any;
    };
    EXPECT_TRUE(WaitUntil([&] { return !anyConnected(); }));
}

// Before the greeting only a small frame is accepted: a peer that has not logged in cannot make
// the server hold megabytes for it.
TEST_F(TransportFixture, LargeFrameBeforeTheGreetingClosesTheConnection)
{
    QTcpSocket raw;
    raw.connectToHost(QStringLiteral("127.0.0.1"), srv.Port());
    ASSERT_TRUE(raw.waitForConnected(3000));
    raw.write(QByteArray("\x00\x80\x00\x00", 4)); // 8 MB announced
    raw.write(QByteArray(4096, 'x'));
    raw.flush();
    EXPECT_TRUE(raw.state() == QAbstractSocket::UnconnectedState || raw.waitForDisconnected(3000));
    EXPECT_EQ(dm.AppServer(QStringLiteral("IamLive")).toInt(), 1);
}

// A callback that runs while the dataset waits for the server may close it: the reply that
// comes afterwards is dropped instead of being written into released records. Changing its
// records meanwhile is refused.
TEST_F(TransportFixture, DataSetTouchedByACallbackDuringItsRequest)
{
    Position("SELECT Id, Caption FROM Items ORDER BY Id");
    TClientDataSet &ds = dm.cdsSpisok;
    int handled = 0;
    std::function<void()> onCallback;
    dm.SConnection1.SetCallbackHandler([&](const vlproto::CallbackMsg &m) {
        ++handled;
        vlproto::CallbackResultMsg r{m.id, true, {}, {}};
        try {
            onCallback();
        } catch (const EDatabaseError &e) {
            r = {m.id, false, e.Text(), {}};
        }
        return r;
    });
    dm.AppServer(QStringLiteral("SetCallback"), {"IClient"});
    auto queueCallback = [&] {
        const int waiting = dm.SConnection1.CallbacksWaiting();
        srv.Run([](ServerEngine &e) { e.SendCallback(0, 2, {"Вызов", 0}); });
        // reaches the transport, not yet run
        ASSERT_TRUE(PollUntil([&] { return dm.SConnection1.CallbacksWaiting() == waiting + 1; }));
    };
    auto editSome = [&] {
        ds.PacketRecords = -1;
        ds.Open();
        for (int i = 0; i < 5; ++i) {
            ds.Insert();
            ds.FieldByName("Caption").SetAsString(QStringLiteral("Новый"));
            ds.Post();
        }
        ds.First();
        ds.Edit();
        ds.FieldByName("Caption").SetAsString(QStringLiteral("Изменён"));
        ds.Post();
    };
    auto insertOne = [&] {
        ds.Insert();
        ds.FieldByName("Caption").SetAsString(QStringLiteral("Во время ожидания"));
        ds.Post();
    };

    // Closed during ApplyUpdates and during GetNextPacket.
    const struct { const char *name; std::function<void()> request; } cases[] = {
        {"ApplyUpdates", [&] {
             editSome();
             queueCallback();
             EXPECT_EQ(ds.ApplyUpdates(-1), 0);
         }},
        {"GetNextPacket", [&] {
             ds.PacketRecords = 5;
             ds.FetchOnDemand = false;
             ds.Open();
             queueCallback();
             EXPECT_EQ(ds.GetNextPacket(), 0);
         }},
    };
    onCallback = [&] { ds.Close(); };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        handled = 0;
        c.request();
        EXPECT_EQ(handled, 1);
        EXPECT_FALSE(ds.Active());
        EXPECT_EQ(ds.RecordCount(), 0);
        ds.Open();
        EXPECT_GT(ds.RecordCount(), 0);
        ds.Close();
    }
    ds.FetchOnDemand = true;

    // A record inserted by the callback would be overrun by the reply: refused, the log applies whole.
    onCallback = insertOne;
    editSome();
    queueCallback();
    EXPECT_EQ(ds.ApplyUpdates(-1), 0);
    EXPECT_EQ(ds.State(), TDataSetState::dsInsert);
    ds.Cancel();
    EXPECT_EQ(ds.ChangeCount(), 0);
    dm.SConnection1.SetCallbackHandler(nullptr);
}

// A callback may close the connection while the call it came with waits: the call either has
// its reply already or fails with a connection error; the callbacks behind it are dropped and
// the connection opens again afterwards.
TEST_F(TransportFixture, CallbackClosingTheConnectionFailsTheWaitingCall)
{
    int handled = 0;
    dm.SConnection1.SetCallbackHandler([&](const vlproto::CallbackMsg &m) {
        ++handled;
        dm.SConnection1.Close();
        return vlproto::CallbackResultMsg{m.id, true, {}, {}};
    });
    dm.AppServer(QStringLiteral("SetCallback"), {"IClient"});
    const QVariantList calls = {QVariantList{2, "Первое", 0}, QVariantList{2, "Второе", 0}};
    try {
        EXPECT_EQ(dm.AppServer(QStringLiteral("Test_Callbacks"), {QVariant(calls)}).toInt(), 2);
    } catch (const EConnectionError &) {
    }
    EXPECT_EQ(handled, 1);
    EXPECT_FALSE(dm.SConnection1.Connected());
    dm.SConnection1.SetCallbackHandler(nullptr);
    dm.SConnection1.SetCredentials(TestServer::User, TestServer::Password);
    dm.SConnection1.Open();
    EXPECT_EQ(dm.AppServer(QStringLiteral("IamLive")).toInt(), 1);
}
