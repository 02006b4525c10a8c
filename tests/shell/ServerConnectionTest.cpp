// The data module against the stand-in server over a real loopback socket.
#include "TestDM.h"
#include "shell/server/Client.h"
#include "shell/server/ClientDataModul.h"
#include "shell/server/SrvMsgForm.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include "platform/protocol/Frame.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include "WaitUntil.h"
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>
#include <thread>

namespace {

// The constructor opens the connection but leaves the login to the test, so that refused and
// repeated logins can be examined as well as good ones. The outputs land in the members below.
// Their starting values differ from what the demo user's login returns (ids 0 against 1, ping 0
// against 40000, each flag reversed), so a Login that wrote nothing could not pass the checks in
// LoginCodesAndOutputs.
struct Connected
{
    explicit Connected(const TestServer &srv, const char *user = TestServer::User, const char *pass = TestServer::Password)
    {
        dm.SConnection1.Host = QStringLiteral("127.0.0.1");
        dm.SConnection1.Port = srv.Port();
        dm.SConnection1.SetCredentials(QString::fromLatin1(user), QString::fromLatin1(pass));
        // A refused password does not make Open throw: the test with "wrong" gets past this line
        // and reads the refusal from AuthCode() and from Login().
        dm.SConnection1.Open();
    }
    int Login()
    {
        QString db = QStringLiteral("Heat");
        return dm.Login(db, userId, roleId, allKonturs, dynamicLoad, baseEdit, ping);
    }
    TDM dm;
    int userId = 0, roleId = 0, ping = 0;
    bool allKonturs = false, dynamicLoad = true, baseEdit = false;
};

} // namespace

TEST(ServerConnection, LoginCodesAndOutputs)
{
    TestServer srv;
    Connected a(srv);
    ASSERT_EQ(a.Login(), 1);
    EXPECT_EQ(a.userId, 1);
    EXPECT_EQ(a.roleId, 1);
    EXPECT_TRUE(a.allKonturs);
    EXPECT_FALSE(a.dynamicLoad);
    EXPECT_TRUE(a.baseEdit);
    EXPECT_EQ(a.ping, 40000);

    // The same user a second time.
    Connected b(srv);
    // a is still logged in and holds the user, so b is turned away with -2. Its connection stays
    // open and is used again at the end of the test.
    EXPECT_EQ(b.Login(), -2);

    // Wrong password: refused at the greeting, the login takes the -1 path.
    Connected c(srv, TestServer::User, "wrong");
    EXPECT_EQ(c.dm.SConnection1.AuthCode(), -1);
    EXPECT_EQ(c.Login(), -1);
    // An unknown user gives the same -1 as a wrong password, so the code does not tell the two
    // apart.
    Connected d(srv, "nobody", TestServer::Password);
    EXPECT_EQ(d.Login(), -1);

    // After ShutDownClient the user may log in again.
    a.dm.AppServer(QStringLiteral("ShutDownClient"));
    // The retry goes over the connection that was answered -2 before, which shows that a refusal
    // leaves it usable and that a's ShutDownClient released the user.
    EXPECT_EQ(b.Login(), 1);
}

TEST(ServerConnection, LoginBegunBeforeOpenIsTakenAfterIt)
{
    TestServer srv;
    // auth is the AuthCode() expected right after Open, login the later result of Login. For the
    // refused password userId and ping must still read 0, the values the locals start with.
    struct Case { const char *password; int auth, login, userId, ping; };
    const Case cases[] = {{TestServer::Password, 1, 1, 1, 40000}, {"wrong", -1, -1, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.password);
        TDM dm;
        dm.SConnection1.Host = QStringLiteral("127.0.0.1");
        dm.SConnection1.Port = srv.Port();
        dm.SConnection1.SetCredentials(QString::fromLatin1(TestServer::User), QString::fromLatin1(c.password));
        // a Login never sent fails the wait instead of hanging it
        dm.SConnection1.CallTimeoutMs = 10000;
        // These arguments equal the starting values of the locals handed to Login further down.
        // Nothing is connected yet at this point, so the request has to be kept until Open has a
        // server to send it to.
        dm.BeginLogin(QStringLiteral("Heat"), 0, 0, false, true, false, 0);
        dm.SConnection1.Open();
        EXPECT_EQ(dm.SConnection1.AuthCode(), c.auth);
        // The callback is registered before the login result is collected. The check on the
        // sessions below expects the registration to count only where the login was accepted.
        dm.SetCallback(true);
        QString db = QStringLiteral("Heat");
        int userId = 0, roleId = 0, ping = 0;
        bool allKonturs = false, dynamicLoad = true, baseEdit = false;
        EXPECT_EQ(dm.Login(db, userId, roleId, allKonturs, dynamicLoad, baseEdit, ping), c.login);
        EXPECT_EQ(userId, c.userId);
        EXPECT_EQ(ping, c.ping);
        // Both flags are gathered over all sessions of the server, so for the wrong password they
        // prove that no session at all is logged in or registered, whichever session the refused
        // client had.
        bool registered = false, loggedIn = false;
        srv.Run([&](ServerEngine &e) {
            for (ServerSession *s : e.Sessions()) {
                loggedIn = loggedIn || s->LoggedIn();
                registered = registered || s->CallbackRegistered();
            }
        });
        EXPECT_EQ(loggedIn, c.login == 1);
        EXPECT_EQ(registered, c.login == 1);
        // the connection answers the next call as usual
        if (c.login == 1) {
            EXPECT_NO_THROW(dm.AppServer(QStringLiteral("IamLive")));
            // Both cases share one server. A session left logged in here would still be found by
            // the loop over the sessions in the next case and break its expectation of false.
            dm.AppServer(QStringLiteral("ShutDownClient"));
        }
    }
}

TEST(ServerConnection, ClientVersionMismatch)
{
    // User and password are right here, so the -10 can only come from the version the server is
    // configured to expect.
    TestServer srv([](ServerConfig &c) { c.clientVersion = 11; });
    Connected a(srv);
    EXPECT_EQ(a.Login(), -10);
}

TEST(ServerConnection, ByReferenceOutputsAndFaults)
{
    TestServer srv;
    Connected a(srv);
    ASSERT_EQ(a.Login(), 1);
    QString text = QStringLiteral("клиент");
    int n = 21;
    // VarRef marks an argument that the server may change and whose new value is written back into
    // the local variable. The call thus gives three results: the returned text, the extended
    // string and 21 doubled to 42.
    const QVariant r = a.dm.AppServer(QStringLiteral("Test_SetBy"), {VarRef(text), VarRef(n)});
    EXPECT_EQ(r.toString(), QStringLiteral("готово"));
    EXPECT_EQ(text, QStringLiteral("клиент-сервер"));
    EXPECT_EQ(n, 42);

    EXPECT_THROW(a.dm.AppServer(QStringLiteral("NoSuchMethod")), EServerError);
    try {
        // DB_Objects gets one argument here and eight in StartUpMethodsAnswerFromTheDemoData. The
        // server's own text about the parameter count must reach the client inside the exception,
        // not just the fact of a failure.
        a.dm.AppServer(QStringLiteral("DB_Objects"), {1});
        FAIL();
    } catch (const EServerError &e) {
        EXPECT_TRUE(e.Text().contains(QStringLiteral("ожидается параметров"))) << e.what();
    }
    // The connection survives faults.
    EXPECT_EQ(a.dm.AppServer(QStringLiteral("IamLive")).toInt(), 1);
}

TEST(ServerConnection, StartUpMethodsAnswerFromTheDemoData)
{
    TestServer srv;
    Connected a(srv);
    ASSERT_EQ(a.Login(), 1);
    TDM &dm = a.dm;
    // The calls in this test return no rows themselves. Each one positions a provider on the
    // server, and the dataset opened after it reads those rows. cdsPotrSystem is used for several
    // calls in turn, so it is closed before the next one.
    dm.AppServer(QStringLiteral("GetUserParams"), {0});
    dm.cdsPotrSystem.Open();
    ASSERT_EQ(dm.cdsPotrSystem.RecordCount(), 1);
    EXPECT_EQ(dm.cdsPotrSystem.FieldByName("LastObject").AsInteger(), 1);
    EXPECT_EQ(dm.cdsPotrSystem.FieldByName("OPar").AsInteger(), 0);
    EXPECT_FALSE(dm.cdsPotrSystem.FieldByName("ObjCap").AsString().isEmpty());
    dm.cdsPotrSystem.Close();

    int id = 1;
    dm.AppServer(QStringLiteral("DB_Objects"), {VarRef(id), 0, 0, 0, "", "1", true, 9});
    dm.cdsPotrSystem.Open();
    EXPECT_EQ(dm.cdsPotrSystem.RecordCount(), 1);
    dm.cdsPotrSystem.Close();
    // An id that matches nothing is no error: the dataset opens normally and holds 0 records.
    id = 999;
    dm.AppServer(QStringLiteral("DB_Objects"), {VarRef(id), 0, 0, 0, "", "1", true, 9});
    dm.cdsPotrSystem.Open();
    EXPECT_EQ(dm.cdsPotrSystem.RecordCount(), 0);
    dm.cdsPotrSystem.Close();

    int obj = 1, role = 1;
    QString text;
    dm.AppServer(QStringLiteral("Konturs"), {VarRef(obj), 0, 0, VarRef(text), VarRef(role), 0, 1});
    dm.cdsPotrSystem.Open();
    EXPECT_EQ(dm.cdsPotrSystem.RecordCount(), 3);
    // RecordCount follows the filter, so the 3 records drop to the single one with Id 2 without
    // another call to the server.
    dm.cdsPotrSystem.SetFilter(QStringLiteral("Id=2"));
    dm.cdsPotrSystem.SetFiltered(true);
    ASSERT_EQ(dm.cdsPotrSystem.RecordCount(), 1);
    EXPECT_EQ(dm.cdsPotrSystem.FieldByName("Caption").AsString(), QStringLiteral("Микрорайон Северный"));
    dm.cdsPotrSystem.SetFiltered(false);
    dm.cdsPotrSystem.Close();

    dm.AppServer(QStringLiteral("TipsInfo"), {0, 0});
    dm.cdsDop.Open();
    EXPECT_GE(dm.cdsDop.RecordCount(), 1);
    dm.cdsDop.Close();

    dm.AppServer(QStringLiteral("SaveUserParams"), {2, 3});
    // The stored value is read straight from the server's database, which shows that the second
    // argument, 3, was written to the row of the logged-in user.
    srv.Run([](ServerEngine &e) { EXPECT_EQ(e.Db().Scalar("SELECT LastKontur FROM Users WHERE Id = 1").toInt(), 3); });
}

TEST(ServerConnection, LoadSchemCloseResetsTheProviderOnce)
{
    TestServer srv;
    Connected a(srv);
    ASSERT_EQ(a.Login(), 1);
    a.dm.AppServer(QStringLiteral("Test_Position"), {"dspLoadSchem", "SELECT 1 AS A"});
    a.dm.cdsLoadSchem.Open();
    a.dm.cdsLoadSchem.Close();
    // Closing a dataset that is already closed must not reach the server again. The counter read
    // below would otherwise show 2 instead of 1.
    a.dm.cdsLoadSchem.Close();
    EXPECT_EQ(a.dm.AppServer(QStringLiteral("Test_ResetFDCount")).toInt(), 1);
}

// Gives each test its own server with 10000 rows whose values follow from the Id, so that expected
// results can be worked out by hand. Row 10, for example, has Amount 5.0, Qty 10 % 7 = 3 and Flag
// true. The client is logged in and dspSpisok is positioned on the whole table, but cdsSpisok is
// left closed so that a test can set its packet options first.
class DataSetFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        srv.Run([](ServerEngine &e) {
            e.Db().Exec("CREATE TABLE Items (Id INTEGER PRIMARY KEY AUTOINCREMENT, Caption TEXT, Amount REAL, Qty INTEGER, Flag BOOLEAN)");
            // One transaction round all the inserts spares a separate commit for each of the 10000
            // rows.
            e.Db().Begin();
            SqlQuery q(e.Db(), "INSERT INTO Items (Id, Caption, Amount, Qty, Flag) VALUES (?, ?, ?, ?, ?)");
            for (int i = 1; i <= 10000; ++i) {
                q.BindAll({i, QStringLiteral("Элемент %1").arg(i), i * 0.5, i % 7, i % 2 == 0});
                q.Exec();
                // The prepared statement is reset after each run so that it can take the values of
                // the next row.
                q.Reset();
            }
            e.Db().Commit();
        });
        conn = std::make_unique<Connected>(srv);
        ASSERT_EQ(conn->Login(), 1);
        // The third argument names the table that changes are written to. The tests that apply
        // updates through cdsSpisok depend on it.
        conn->dm.AppServer(QStringLiteral("Test_Position"), {"dspSpisok", "SELECT Id, Caption, Amount, Qty, Flag FROM Items ORDER BY Id", "Items"});
        // The reporter is a static member shared by all datasets, and this lambda holds a pointer
        // to the fixture. TearDown has to clear it before the fixture is destroyed, or a later
        // failed update would write into a dead object.
        TClientDataSet::ApplyErrorReporter = [this](const TClientDataSet &, int n, const QStringList &) { reported += n; };
    }
    void TearDown() override { TClientDataSet::ApplyErrorReporter = nullptr; }

    // Reads one value past the client, directly from the server's database. v is filled by
    // reference inside Run and returned right after it. A query that finds no row gives an invalid
    // QVariant, which ApplyUpdatesChangesExactlyThoseRows uses to prove a deletion.
    QVariant Scalar(const QString &sql)
    {
        QVariant v;
        srv.Run([&](ServerEngine &e) { v = e.Db().Scalar(sql); });
        return v;
    }

    // Members are destroyed in reverse order, so the client in conn goes before the server it is
    // connected to. Keep srv declared first.
    TestServer srv;
    std::unique_ptr<Connected> conn;
    int reported = 0;
};

TEST_F(DataSetFixture, OpensInPacketsAndFetchesOnDemand)
{
    TClientDataSet &ds = conn->dm.cdsSpisok;
    // With 1000 records a packet the 10000 rows make ten packets, of which Open brings only the
    // first.
    ds.PacketRecords = 1000;
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 1000);
    EXPECT_FALSE(ds.AllFetched());
    EXPECT_EQ(ds.FieldByName("Id").DataType(), vlproto::FieldType::Integer);
    EXPECT_EQ(ds.FieldByName("Flag").DataType(), vlproto::FieldType::Boolean);
    int rows = 0;
    qint64 sum = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        // Count and sum are checked together: a row lost and another read twice would leave the
        // count at 10000 but shift the sum away from 50005000.
        ++rows;
        sum += ds.FieldByName("Id").AsInteger();
        if (rows == 1000) {
            EXPECT_EQ(ds.RecordCount(), 1000); // nothing fetched before the end is reached
        }
    }
    EXPECT_EQ(rows, 10000);
    EXPECT_EQ(sum, 10000LL * 10001 / 2);
    EXPECT_TRUE(ds.AllFetched());
    ds.Close();

    // Without fetch on demand the caller asks for the packets.
    ds.FetchOnDemand = false;
    ds.Open();
    // Counting starts at 1 because Open has already fetched the first packet. GetNextPacket then
    // gives rows nine times, and the tenth call returns nothing and ends the loop.
    int packets = 1;
    while (ds.GetNextPacket() > 0)
        ++packets;
    EXPECT_EQ(packets, 10);
    EXPECT_EQ(ds.RecordCount(), 10000);
    // The search text begins with a small letter while the stored caption is "Элемент 9999", so
    // the match also shows that case is ignored for Cyrillic. Amount for that row is 9999 * 0.5 =
    // 4999.5.
    ASSERT_TRUE(ds.Locate("Caption", QStringLiteral("элемент 9999"), {true, false}));
    EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 9999);
    EXPECT_DOUBLE_EQ(ds.FieldByName("Amount").AsFloat(), 4999.5);
}

TEST_F(DataSetFixture, ClosingWithAPacketOnTheWayDropsIt)
{
    TClientDataSet &ds = conn->dm.cdsSpisok;
    ds.PacketRecords = 500;
    ds.Open();
    ds.Close(); // the second packet is already asked for
    // The provider now stands on another query with fewer columns. If the late packet of the first
    // query were taken for the answer to this one, the counts below would show it: 500 rows of 5
    // fields instead of 10 rows of 2.
    conn->dm.AppServer(QStringLiteral("Test_Position"), {"dspSpisok", "SELECT Id, Caption FROM Items WHERE Id > 9990 ORDER BY Id", "Items"});
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 10);
    EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 9991);
    ds.Last();
    EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 10000);
    EXPECT_EQ(ds.FieldCount(), 2);
}

TEST_F(DataSetFixture, ACallWithItsOpensTakesTheRowsItPositionedAndAFailedCallOpensNone)
{
    TClientDataSet &ds = conn->dm.cdsSpisok;
    TClientDataSet &other = conn->dm.cdsDop;
    // A packet of 4 makes the ten rows opened below arrive as 4, 4 and 2, so the loop has to cross
    // packet borders on a dataset that was opened together with its call.
    ds.PacketRecords = 4;
    ds.Open();
    // An open dataset is opened anew on the rows the call positions.
    const QVector<TServerArg> tail{"dspSpisok", "SELECT Id, Caption FROM Items WHERE Id > 9990 ORDER BY Id", "Items"};
    conn->dm.AppServerThenOpen(QStringLiteral("Test_Position"), tail, {&ds});
    ASSERT_TRUE(ds.Active());
    EXPECT_EQ(ds.FieldCount(), 2);
    EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 9991);
    int rows = 0;
    for (ds.First(); !ds.Eof(); ds.Next())
        ++rows;
    EXPECT_EQ(rows, 10);

    // A refused call leaves every dataset closed; the rows asked with it reach no later request.
    conn->dm.AppServer(QStringLiteral("Test_Position"), {"dspDop", "SELECT 7 AS Seven"});
    // ds is open when this call is made and other is closed. After the refusal both must be
    // closed, so ds does not keep showing the rows it had before.
    EXPECT_THROW(conn->dm.AppServerThenOpen(QStringLiteral("NoSuchMethod"), {}, {&ds, &other}), EServerError);
    EXPECT_FALSE(ds.Active());
    EXPECT_FALSE(other.Active());
    EXPECT_EQ(conn->dm.AppServer(QStringLiteral("IamLive")).toInt(), 1);
    // dspDop was positioned before the refused call and still stands there, so an ordinary Open
    // gets its row. An answer left over from the refused call would show up here as wrong data or
    // an error.
    other.Open();
    EXPECT_EQ(other.FieldByName("Seven").AsInteger(), 7);
    ds.Open();
    EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 9991);
    ds.Close();

    // A dataset whose provider the call does not position fails to open; the call's outputs stay.
    int n = 21;
    QString text = QStringLiteral("клиент");
    // The call itself succeeds and only the open that follows it fails, since nothing has
    // positioned the provider of cdsIst_Dop. n is already 42 when the exception arrives, so a
    // caller must not take the exception as proof that the call had no effect.
    EXPECT_THROW(conn->dm.AppServerThenOpen(QStringLiteral("Test_SetBy"), {VarRef(text), VarRef(n)}, {&conn->dm.cdsIst_Dop}),
                 EServerError);
    EXPECT_EQ(n, 42);
    EXPECT_FALSE(conn->dm.cdsIst_Dop.Active());
    EXPECT_EQ(conn->dm.AppServer(QStringLiteral("IamLive")).toInt(), 1);
}

TEST_F(DataSetFixture, CallsSentTogetherEachOpenTheRowsTheyPositionedAndAFailedOneDropsTheRest)
{
    TClientDataSet &ds = conn->dm.cdsSpisok;
    // Each call positions the provider on its own rows; they are read in the order of the calls.
    const QVector<QVector<TServerArg>> calls{
        {"dspSpisok", "SELECT Id FROM Items WHERE Id <= 3 ORDER BY Id", "Items"},
        {"dspSpisok", "SELECT Id FROM Items WHERE Id BETWEEN 9999 AND 10000 ORDER BY Id DESC", "Items"},
        {"dspSpisok", "SELECT Id FROM Items WHERE Id = 0", "Items"}};
    QStringList seen;
    // The function runs once for each call, with its index, while ds is open on the rows of that
    // call. The three queries give three rows, two rows in descending order and none. The empty
    // one must still be reported, as "2:" with nothing after the colon.
    conn->dm.AppServerEachThenOpen(QStringLiteral("Test_Position"), calls, ds, [&](qsizetype i) {
        QStringList ids;
        for (ds.First(); !ds.Eof(); ds.Next())
            ids << QString::number(ds.FieldByName("Id").AsInteger());
        seen << QStringLiteral("%1:%2").arg(i).arg(ids.join(QLatin1Char(',')));
    });
    EXPECT_EQ(seen.join(QLatin1Char(' ')), QStringLiteral("0:1,2,3 1:10000,9999 2:"));
    EXPECT_FALSE(ds.Active());

    // A refused call in the middle raises; the rows of the calls before it were read, nothing
    // of it or after it reaches a later request.
    const QVector<QVector<TServerArg>> refused{
        {"dspSpisok", "SELECT 1 AS Id"}, {"dspSpisok", "SELECT 2 AS Id", "NoSuchTable"},
        {"dspSpisok", "SELECT 3 AS Id"}};
    seen.clear();
    // The second call names a table that does not exist and is refused. The function has run only
    // for the first call by then, so seen holds the single Id 1, and the 3 of the last call never
    // appears.
    EXPECT_THROW(conn->dm.AppServerEachThenOpen(QStringLiteral("Test_Position"), refused, ds,
                                                [&](qsizetype i) { seen << QString::number(ds.FieldByName("Id").AsInteger()); }),
                 EServerError);
    EXPECT_EQ(seen, QStringList{QStringLiteral("1")});
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(conn->dm.AppServer(QStringLiteral("IamLive")).toInt(), 1);
    conn->dm.AppServer(QStringLiteral("Test_Position"), {"dspSpisok", "SELECT 7 AS Seven"});
    // The rows of the refused batch have only a column Id. Finding Seven here proves that this
    // Open got its own answer and not one left over from the batch.
    ds.Open();
    EXPECT_EQ(ds.FieldByName("Seven").AsInteger(), 7);
}

TEST_F(DataSetFixture, ApplyUpdatesChangesExactlyThoseRows)
{
    TClientDataSet &ds = conn->dm.cdsSpisok;
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 10000);
    ASSERT_TRUE(ds.Locate("Id", 10));
    ds.Edit();
    ds.FieldByName("Caption").SetAsString(QStringLiteral("Изменён"));
    ds.FieldByName("Amount").SetAsFloat(1.25);
    ds.Post();
    ASSERT_TRUE(ds.Locate("Id", 20));
    ds.Delete();
    ds.Insert();
    ds.FieldByName("Caption").SetAsString(QStringLiteral("Новый"));
    ds.FieldByName("Qty").SetAsInteger(5);
    ds.Post();
    // Changes are counted by record, not by field: the two fields edited in row 10 make one
    // change, the deletion and the insertion one each.
    EXPECT_EQ(ds.ChangeCount(), 3);
    // The result is the number of rows that failed. The argument -1 sets no limit on errors; the
    // next test shows that a failed row does not stop the ones after it.
    EXPECT_EQ(ds.ApplyUpdates(-1), 0);
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(reported, 0);
    EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 10001); // the generated key comes back

    EXPECT_EQ(Scalar("SELECT Caption || '|' || Amount FROM Items WHERE Id = 10").toString(), QStringLiteral("Изменён|1.25"));
    // No row comes back for Id 20, so the value is invalid.
    EXPECT_FALSE(Scalar("SELECT 1 FROM Items WHERE Id = 20").isValid());
    EXPECT_EQ(Scalar("SELECT Qty FROM Items WHERE Caption = 'Новый'").toInt(), 5);
    // One row deleted and one inserted leave the total at 10000.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Items").toInt(), 10000);
    // Untouched rows keep their values.
    EXPECT_EQ(Scalar("SELECT Caption FROM Items WHERE Id = 11").toString(), QStringLiteral("Элемент 11"));
}

TEST_F(DataSetFixture, ConflictingUpdateGivesAPositiveErrorCount)
{
    TClientDataSet &ds = conn->dm.cdsSpisok;
    ds.Open();
    ASSERT_TRUE(ds.Locate("Id", 5));
    // The row changes on the server after the client has read it. The Caption the client remembers
    // as the old value, "Элемент 5", no longer matches, and that is what makes the update a
    // conflict.
    srv.Run([](ServerEngine &e) { e.Db().Exec("UPDATE Items SET Caption = 'Чужое' WHERE Id = 5"); });
    ds.Edit();
    ds.FieldByName("Caption").SetAsString(QStringLiteral("Моё"));
    ds.Post();
    ASSERT_TRUE(ds.Locate("Id", 6));
    ds.Edit();
    ds.FieldByName("Qty").SetAsInteger(100);
    ds.Post();
    // Row 5 fails and row 6, posted after it, is still applied. The reporter is told of the same
    // single error.
    EXPECT_EQ(ds.ApplyUpdates(-1), 1);
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(ds.ChangeCount(), 1);              // the failed row stays in the log
    EXPECT_EQ(Scalar("SELECT Caption FROM Items WHERE Id = 5").toString(), QStringLiteral("Чужое"));
    EXPECT_EQ(Scalar("SELECT Qty FROM Items WHERE Id = 6").toInt(), 100);
    // A read-only provider refuses every row.
    conn->dm.AppServer(QStringLiteral("Test_Position"), {"dspDop", "SELECT Id, Caption FROM Items WHERE Id < 3"});
    TClientDataSet &dop = conn->dm.cdsDop;
    dop.Open();
    dop.Edit();
    dop.FieldByName("Caption").SetAsString(QStringLiteral("x"));
    dop.Post();
    EXPECT_EQ(dop.ApplyUpdates(-1), 1);
}

TEST(ServerConnection, CallbacksRunOnTheMainThreadInOrder)
{
    TestServer srv;
    Connected a(srv);
    ASSERT_EQ(a.Login(), 1);
    TClient client;
    QStringList seen;
    bool offThread = false;
    // Each hook goes through this function, so one list keeps the order across all kinds of
    // callbacks and one flag catches a call on any thread but the one the application lives on.
    auto note = [&](const QString &s) {
        offThread |= QThread::currentThread() != qApp->thread();
        seen << s;
    };
    int shutdownTag = 0;
    bool progressOpen = false;
    // The last argument tells whether the progress window stays open. UpdateStage below looks at
    // it and returns false once the window is gone, which the server gets back as a failed
    // callback.
    client.Hooks.UpdateProgress = [&](const QString &m, const QString &d, bool keep) { progressOpen = keep; note("1:" + m + "/" + d); };
    client.Hooks.ShowMessage = [&](const QString &t) { note("2:" + t); };
    client.Hooks.AddMsg = [&](const QString &m, int id, int type) { note(QStringLiteral("3:%1/%2/%3").arg(m).arg(id).arg(type)); };
    client.Hooks.ShutDown = [&](int tag, bool start) { shutdownTag = tag; note(QStringLiteral("6:%1/%2").arg(tag).arg(start)); };
    client.Hooks.UpdateStage = [&](int id, const QString &c, const QString &d, int mode) {
        if (!progressOpen)
            return false;
        note(QStringLiteral("7:%1/%2/%3/%4").arg(id).arg(c, d).arg(mode));
        return true;
    };
    // The result of Execute becomes the answer to the server. The outcomes compared further down
    // are made of these answers.
    a.dm.SConnection1.SetCallbackHandler([&](const vlproto::CallbackMsg &m) { return client.Execute(m); });
    a.dm.SetCallback(true);
    // The list is global and may hold messages from earlier tests. The check below expects exactly
    // one.
    ClearServerMsgs();

    // The first value of each list is the number of the operation, the rest are its arguments.
    // Four of the eleven entries must leave nothing in seen: 4 goes to ServerMsgs, 5 to the
    // message window, the second 7 comes after the progress window has closed, and the last 3 has
    // an id that is no number.
    const QVariantList calls = {
        QVariantList{1, "Расчёт", "Стадия 1", true},
        QVariantList{7, 1, "Подготовка", "", 0},
        QVariantList{2, "Внимание", 0},
        QVariantList{3, "Строка", " 0 ", "1"},
        QVariantList{3, "Связанная", "15", "2"},
        QVariantList{4, 7, 1, 1, 99, 2, 0},
        QVariantList{5, "Сообщение сервера", 0, false},
        QVariantList{6, "Сервер остановится", 0},
        QVariantList{1, "-1", "Стадия 2", false},
        QVariantList{7, 2, "После закрытия", "", 1},
        QVariantList{3, "Плохой", "abc", "1"},
    };
    // Every callback arrives while the call is waiting.
    a.dm.AppServer(QStringLiteral("Test_Callbacks"), {QVariant(calls)});
    EXPECT_FALSE(offThread);
    // Some values change on the way to the hooks. The id " 0 " is read as 0 and its type then
    // becomes 0 as well, while id 15 keeps its type 2. Operation 6 with 0 seconds arrives as tag
    // -1000 with start false, and with 30, further below, as tag 30 with start true.
    EXPECT_EQ(seen, (QStringList{"1:Расчёт/Стадия 1", "7:1/Подготовка//0", "2:Внимание", "3:Строка/0/0", "3:Связанная/15/2",
                                 "6:-1000/0", "1:-1/Стадия 2"}));
    EXPECT_EQ(shutdownTag, -1000);
    {
        QMutexLocker lock(&ServerMsgsLock);
        ASSERT_EQ(ServerMsgs.size(), 1);
        EXPECT_EQ(ServerMsgs[0].Msg, 7);
        EXPECT_EQ(ServerMsgs[0].ObjId, 99);
        EXPECT_EQ(ServerMsgs[0].ObjType, 2);
    }
    ASSERT_TRUE(SrvMsgForm);
    EXPECT_EQ(SrvMsgForm->Memo1->toPlainText(), QStringLiteral("Сервер остановится"));

    // Outcomes reach the server: the stage without a progress window and the bad id fail,
    // the message window reports Shown = true.
    QList<ServerEngine::CallbackOutcome> outcomes;
    // The outcomes are polled until there are as many as calls. If they never come, the size check
    // after the wait reports it.
    WaitUntil([&] {
        srv.Run([&](ServerEngine &e) { outcomes = e.CallbackOutcomes(); });
        return outcomes.size() == calls.size();
    });
    ASSERT_EQ(outcomes.size(), calls.size());
    QStringList summary;
    // Each entry reads operation:success:third argument. The arguments are the ones sent back by
    // the client, so operation 5, sent with false, shows true here. Operations with fewer than
    // three arguments end in an empty part.
    for (const auto &o : outcomes)
        summary << QStringLiteral("%1:%2:%3").arg(o.operation).arg(o.ok).arg(o.args.value(2).toString());
    EXPECT_EQ(summary, (QStringList{"1:1:true", "7:1:", "2:1:", "3:1:1", "3:1:2", "4:1:1", "5:1:true", "6:1:", "1:1:false", "7:0:", "3:0:1"}));

    // Callbacks outside any call are delivered by the event loop, still in order.
    seen.clear();
    srv.Run([](ServerEngine &e) {
        e.SendCallback(0, 2, {"Первое", 0});
        e.SendCallback(0, 2, {"Второе", 0});
        e.SendCallback(0, 6, {"Отсчёт", 30});
    });
    WaitUntil([&] { return seen.size() == 3; });
    EXPECT_EQ(seen, (QStringList{"2:Первое", "2:Второе", "6:30/1"}));
    EXPECT_FALSE(offThread);
    // The window opened by operation 5 would otherwise stay on screen for the tests that follow.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TSrvMsgForm *>(w))
            w->close();
}

TEST(ServerConnection, NoServerAndKilledServer)
{
    // Nothing listens on the port of a server that has just stopped.
    quint16 deadPort;
    {
        // The server picks a port and gives it up at the end of this block, which leaves a port
        // number that was valid a moment ago and now refuses connections.
        TestServer srv;
        deadPort = srv.Port();
    }
    TDM dm;
    dm.SConnection1.Host = QStringLiteral("127.0.0.1");
    dm.SConnection1.Port = deadPort;
    dm.SConnection1.ConnectTimeoutMs = 3000;
    EXPECT_THROW(dm.SConnection1.Open(), EConnectionError);
    EXPECT_FALSE(dm.SConnection1.Connected());
    // A call on a connection that never opened raises the same exception type as the failed Open,
    // instead of waiting for an answer.
    EXPECT_THROW(dm.AppServer(QStringLiteral("IamLive")), EConnectionError);
}

TEST(ServerConnection, SilentPeerFailsTheGreetingWithinTheConnectTimeout)
{
    QTcpServer silent;
    // The system completes the TCP connection for a listening socket even if nobody accepts it.
    // Connecting therefore succeeds, and the wait that has to end is the one for the greeting.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    TDM dm;
    dm.SConnection1.Host = QStringLiteral("127.0.0.1");
    dm.SConnection1.Port = silent.serverPort();
    dm.SConnection1.ConnectTimeoutMs = 1500;
    // The peer never greets: only the connection's own time limit ends the wait.
    EXPECT_THROW(dm.SConnection1.Open(), EConnectionError);
    EXPECT_FALSE(dm.SConnection1.Connected());
}

TEST(ServerConnection, KilledServerProcessFailsTheWaitingCall)
{
    const QString exe = QStringLiteral(VELMOR_BINARY_DIR "/server/vlserver");
    QTemporaryDir dir;
    // Port=0 lets the system choose a free port. The server writes its choice to the file given
    // with --port-file, and the test reads it from there.
    const QString ini = dir.filePath("vlserver.ini");
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Server]\nPort=0\nDatabase=k.db\nTestHooks=1\n[Demo]\nUser=demo\nPassword=demo-pass\n");
    }
    QProcess server;
    server.start(exe, {"--config", ini, "--port-file", dir.filePath("port"), "--no-console"});
    ASSERT_TRUE(server.waitForStarted());
    // A missing file has size 0 too, so this waits both for the file to appear and for the number
    // to be in it.
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo(dir.filePath("port")).size() > 0; }));
    QFile pf(dir.filePath("port"));
    ASSERT_TRUE(pf.open(QIODevice::ReadOnly));
    TDM dm;
    LogInTestDM(dm, quint16(pf.readAll().toInt()), QStringLiteral("demo"), QStringLiteral("demo-pass"));
    // The process dies while the call waits (or before it is sent): the call fails at once with
    // the closed connection, not when the minute of the call would end.
    const qint64 pid = server.processId();
    // The thread gets only the process id by value and never touches the QProcess, which belongs
    // to the main thread. The main thread is meanwhile held in the call.
    std::thread killer([pid] { ::kill(pid_t(pid), SIGKILL); });
    try {
        dm.AppServer(QStringLiteral("Test_Sleep"), {60000});
        // ADD_FAILURE records the failure and goes on, where FAIL would return from the test.
        // Leaving with the thread not joined would end the whole test program.
        ADD_FAILURE() << "the call was answered";
    } catch (const EConnectionError &e) {
        EXPECT_TRUE(e.Text().contains(QStringLiteral("сервер закрыл соединение")) || e.Text().contains(QStringLiteral("сервер оборвал")))
            << e.Text().toStdString();
    }
    killer.join();
    server.waitForFinished();
}

TEST(ServerConnection, GarbageFrameClosesOnlyThatConnection)
{
    TestServer srv;
    Connected good(srv);
    ASSERT_EQ(good.Login(), 1);
    // The first entry breaks the framing itself. The other two are well-formed frames with bad
    // contents, so they get past the size check and are refused by the code that reads the
    // message. The lengths are given explicitly because the bytes contain zeros.
    const QByteArray garbage[] = {
        QByteArray("\xFF\xFF\xFF\xFF", 4),                               // over the size limit
        vlproto::EncodeFrame(QByteArray("\x03\x00\x00\x00\x01garbage", 12)), // a call that does not parse
        vlproto::EncodeFrame(QByteArray("\x63", 1)),                        // unknown message
    };
    for (const QByteArray &bytes : garbage) {
        QTcpSocket raw;
        raw.connectToHost(QStringLiteral("127.0.0.1"), srv.Port());
        ASSERT_TRUE(raw.waitForConnected(3000));
        raw.write(bytes);
        raw.flush();
        // The server may already have closed the connection before the wait begins, and
        // waitForDisconnected returns false on a socket that is no longer connected. The state is
        // therefore tested first.
        EXPECT_TRUE(raw.state() == QAbstractSocket::UnconnectedState || raw.waitForDisconnected(3000));
        // The logged-in client is asked after each piece of garbage, so a server that dropped its
        // other connections would be caught at the exact entry that caused it.
        EXPECT_EQ(good.dm.AppServer(QStringLiteral("IamLive")).toInt(), 1);
    }
}
