// Rows between the stand-in server and client datasets at full size, and the connection when the
// peer sends what it must not: every failure ends the waiting call with its own text.
#include "TestServer.h"
#include "WaitUntil.h"
#include "PacketBuilder.h"
#include "ServerSession.h"
#include "db/SqlDb.h"
#include "platform/ClientDataSet.h"
#include "platform/SocketConnection.h"
#include "platform/protocol/Frame.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

using namespace vlproto;

namespace {

void Connect(TSocketConnection &c, quint16 port)
{
    c.Host = QStringLiteral("127.0.0.1");
    c.Port = port;
    c.ConnectTimeoutMs = 5000;
    c.SetCredentials(TestServer::User, TestServer::Password);
    c.Open();
}

// Connected and logged in, as the start-up does: rows are read only after Login.
void LogIn(TSocketConnection &c, quint16 port)
{
    Connect(c, port);
    const QVariantList args = {QStringLiteral("velmor_test"), "0", "0", 0, 0, false, false, false, 0, 10, 1};
    ASSERT_EQ(c.Call(QStringLiteral("Login"), args).result.toInt(), 1);
}

// An order-sensitive checksum (FNV-1a) of every value of a dataset, each in a text of its own type.
struct Checksum
{
    quint64 h = 14695981039346656037ull;
    qint64 rows = 0;
    void Add(const QByteArray &bytes)
    {
        for (char c : bytes)
            h = (h ^ uchar(c)) * 1099511628211ull;
        h = (h ^ 0xFFu) * 1099511628211ull;
    }
    template <typename T>
    void AddRaw(T v) { Add(QByteArray(reinterpret_cast<const char *>(&v), sizeof v)); }
    void AddNull() { Add(QByteArrayLiteral("<null>")); }
    void AddText(const QString &s) { Add(QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2)); }
    void AddDateTime(const QDateTime &d) { AddRaw(d.date().toJulianDay() * 86400000 + d.time().msecsSinceStartOfDay()); }

    // A value as the server's database gives it.
    void Add(const QVariant &v, FieldType t)
    {
        if (v.isNull())
            return AddNull();
        switch (t) {
        case FieldType::Integer:
        case FieldType::LargeInt: return AddRaw(qint64(v.toLongLong()));
        case FieldType::Float: return AddRaw(v.toDouble());
        case FieldType::Boolean: return AddRaw(v.toBool());
        case FieldType::DateTime: {
            // yyyy-MM-dd HH:mm:ss
            const QString t = v.toString();
            const QDate d(t.mid(0, 4).toInt(), t.mid(5, 2).toInt(), t.mid(8, 2).toInt());
            return AddDateTime(QDateTime(d, QTime(t.mid(11, 2).toInt(), t.mid(14, 2).toInt(), t.mid(17, 2).toInt()), Qt::UTC));
        }
        default: return AddText(v.toString());
        }
    }
    // A field of the current record, read as its type.
    void Add(const TField &f)
    {
        if (f.IsNull())
            return AddNull();
        switch (f.DataType()) {
        case FieldType::Integer:
        case FieldType::LargeInt: return AddRaw(f.AsLargeInt());
        case FieldType::Float: return AddRaw(f.AsFloat());
        case FieldType::Boolean: return AddRaw(f.AsBoolean());
        case FieldType::DateTime: return AddDateTime(f.AsDateTime());
        default: return AddText(f.AsString());
        }
    }
};

// The table of the large cases: mixed fields, nulls, texts beyond two-byte UTF-8.
constexpr int kBigRows = 1000000;
const char *const kBigQuery = "SELECT * FROM Big ORDER BY Id";

void CreateBig(ServerEngine &e)
{
    e.Db().Exec(QStringLiteral(
        "CREATE TABLE Big (Id INTEGER PRIMARY KEY, IdObject INTEGER, Caption TEXT, Address TEXT, Diam REAL, "
        "Active BOOLEAN, Created DATETIME, Total BIGINT);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
        "INSERT INTO Big SELECT i, i % 17, 'Участок ' || i || CASE WHEN i % 1000 = 0 THEN ' 水 😀' ELSE '' END, "
        "CASE WHEN i % 7 = 0 THEN NULL ELSE 'ул. Лесная, д. ' || (i % 300) END, 0.1 + i % 50 * 0.05, i % 3 = 0, "
        "datetime('2024-01-01 08:00:00', '+' || i || ' seconds'), i * 1000000 FROM n")
                     .arg(kBigRows));
}

// The same table read on the server's side, value by value, without the transport.
Checksum ExpectedBig(TestServer &srv)
{
    Checksum sum;
    srv.Run([&](ServerEngine &e) {
        SqlQuery q(e.Db(), QString::fromLatin1(kBigQuery));
        while (q.Next()) {
            for (int i = 0; i < q.ColumnCount(); ++i)
                sum.Add(q.Value(i), q.ColumnType(i));
            ++sum.rows;
        }
    });
    return sum;
}

void Position(TestServer &srv, const QString &provider, const char *sql)
{
    ASSERT_TRUE(srv.Position(provider, QString::fromLatin1(sql)));
}

qsizetype LargestFrame(TestServer &srv)
{
    qsizetype largest = 0;
    srv.Run([&](ServerEngine &e) {
        for (ServerSession *s : e.Sessions())
            largest = qMax(largest, s->LargestFrameSent());
    });
    return largest;
}

} // namespace

// A million rows arrive whole and in order, in packets and all at once; no frame the server
// builds comes near the limit.
TEST(Transport, MillionRowsArriveWholeAndInOrder)
{
    TestServer srv;
    srv.Run(CreateBig);
    const Checksum expected = ExpectedBig(srv);
    ASSERT_EQ(expected.rows, kBigRows);
    TSocketConnection conn;
    LogIn(conn, srv.Port());
    Position(srv, QStringLiteral("dspBig"), kBigQuery);
    for (int packet : {2000, -1}) {
        SCOPED_TRACE(testing::Message() << "packet " << packet);
        TClientDataSet ds(QStringLiteral("cdsBig"));
        ds.RemoteServer = &conn;
        ds.ProviderName = QStringLiteral("dspBig");
        ds.PacketRecords = packet;
        ds.Open();
        Checksum got;
        for (; !ds.Eof(); ds.Next()) {
            for (int i = 0; i < ds.FieldCount(); ++i)
                got.Add(ds.Fields(i));
            ++got.rows;
        }
        EXPECT_EQ(got.rows, kBigRows);
        EXPECT_EQ(ds.RecordCount(), kBigRows);
        EXPECT_EQ(got.h, expected.h);
        ds.Close();
    }
    const qsizetype largest = LargestFrame(srv);
    EXPECT_GT(largest, 0);
    EXPECT_LE(largest, PacketBuilder::kFrameTarget + 4096);
}

namespace {

// 60,000 rows of items with their captions: a reply of many frames.
void CreateItems(ServerEngine &e)
{
    e.Db().Exec("CREATE TABLE Items (Id INTEGER PRIMARY KEY, Caption TEXT);"
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
                "INSERT INTO Items SELECT i, 'Элемент номер ' || i FROM n");
}

} // namespace

// A row that fails while a reply of many frames is under way fails the whole request: the rows
// already sent are not kept, the connection goes on and the dataset opens again afterwards.
TEST(Transport, FaultInTheMiddleOfAReplyOfManyFrames)
{
    TestServer srv;
    srv.Run(CreateItems);
    TSocketConnection conn;
    LogIn(conn, srv.Port());
    auto position = [&](const char *sql) { Position(srv, QStringLiteral("dspItems"), sql); };
    TClientDataSet ds(QStringLiteral("cdsItems"));
    ds.RemoteServer = &conn;
    ds.ProviderName = QStringLiteral("dspItems");
    for (bool forwardOnly : {false, true}) {
        SCOPED_TRACE(forwardOnly ? "forward only" : "kept");
        ds.UniDirectional = forwardOnly;
        position("SELECT Id, Caption, CASE WHEN Id = 50000 THEN abs(-9223372036854775807 - 1) END AS X FROM Items ORDER BY Id");
        if (forwardOnly) {
            // The frames before the failing row are read; the failure comes when the cursor gets there.
            ds.Open();
            int rows = 0;
            EXPECT_THROW(for (; !ds.Eof(); ds.Next()) ++rows, EServerError);
            EXPECT_GT(rows, 20000);
            EXPECT_LT(rows, 50000);
            ds.Close();
        } else {
            EXPECT_THROW(ds.Open(), EServerError);
            EXPECT_FALSE(ds.Active());
        }
        position("SELECT Id, Caption FROM Items ORDER BY Id");
        ds.Open();
        ds.Last();
        EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 60000);
        ds.Close();
    }
    EXPECT_GT(LargestFrame(srv), 0);
}

// A call with requests for rows sent right behind it in one write, the first of them a reply of
// many frames, then another call: every request gets its whole reply, in order.
TEST(Transport, RequestsSentTogetherBehindACallAreEachAnsweredWhole)
{
    TestServer srv;
    srv.Run(CreateItems);
    TSocketConnection conn;
    LogIn(conn, srv.Port());
    Position(srv, QStringLiteral("dspItems"), "SELECT Id, Caption FROM Items ORDER BY Id");
    Position(srv, QStringLiteral("dspFew"), "SELECT Id FROM Items WHERE Id <= 3 ORDER BY Id");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        conn.HoldSends();
        const quint32 call = conn.SendCall(QStringLiteral("IamLive"), {});
        const quint32 many = conn.RequestRecords(QStringLiteral("dspItems"), -1, true);
        const quint32 few = conn.RequestRecords(QStringLiteral("dspFew"), -1, true);
        const quint32 last = conn.SendCall(QStringLiteral("IamLive"), {});
        conn.ReleaseSends();
        EXPECT_EQ(conn.TakeCall(call).result.toInt(), 1);
        auto rowsOf = [&conn](quint32 id) {
            vlproto::PacketMsg head;
            vlproto::RowChunk rows;
            do
                conn.ReadPacket(id, head, rows);
            while (head.more);
            return rows.Size();
        };
        EXPECT_EQ(rowsOf(many), 60000);
        EXPECT_EQ(rowsOf(few), 3);
        EXPECT_EQ(conn.TakeCall(last).result.toInt(), 1);
    }
    EXPECT_GT(LargestFrame(srv), 0);
}

// Requests for rows sent one behind the other without waiting (a reader asking ahead), of one
// provider in packets of several sizes, of another between them, and a call behind them all:
// each reply holds exactly the rows next in its cursor, in order; asked past the end a request
// gets an empty last packet.
TEST(Transport, RequestsForRowsSentOneBehindAnotherEachTakeTheirOwnRows)
{
    TestServer srv;
    srv.Run(CreateItems);
    TSocketConnection conn;
    LogIn(conn, srv.Port());
    Position(srv, QStringLiteral("dspItems"), "SELECT Id, Caption FROM Items ORDER BY Id");
    Position(srv, QStringLiteral("dspFew"), "SELECT Id FROM Items WHERE Id <= 3 ORDER BY Id");
    struct Ask
    {
        const char *provider;
        int count;
        bool restart;
        int first, rows;   // the ids the reply holds: first .. first + rows - 1
        bool eof;
    };
    const Ask asks[] = {
        {"dspItems", 2000, true, 1, 2000, false},     {"dspItems", 2000, false, 2001, 2000, false},
        {"dspFew", -1, true, 1, 3, true},             {"dspItems", 7, false, 4001, 7, false},
        {"dspItems", 20000, false, 4008, 20000, false}, {"dspItems", -1, false, 24008, 35993, true},
        {"dspItems", 2000, false, 0, 0, true},        {"dspItems", 500, true, 1, 500, false},
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        conn.HoldSends();
        std::vector<quint32> ids;
        for (const Ask &a : asks)
            ids.push_back(conn.RequestRecords(QString::fromLatin1(a.provider), a.count, a.restart));
        const quint32 call = conn.SendCall(QStringLiteral("IamLive"), {});
        conn.ReleaseSends();
        for (size_t i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "request " << i);
            PacketMsg head;
            RowChunk rows;
            do
                conn.ReadPacket(ids[i], head, rows);
            while (head.more);
            ASSERT_EQ(rows.Size(), asks[i].rows);
            EXPECT_EQ(head.eof, asks[i].eof);
            for (qsizetype r = 0; r < rows.Size(); ++r)
                ASSERT_EQ(rows.Int32(r, 0), asks[i].first + r);
            if (rows.Size() > 0 && rows.Fields().size() > 1)
                EXPECT_EQ(rows.Text(rows.Size() - 1, 1), QStringLiteral("Элемент номер %1").arg(asks[i].first + rows.Size() - 1));
        }
        EXPECT_EQ(conn.TakeCall(call).result.toInt(), 1);
    }
}

// A dataset kept in packets asks for several packets ahead: its records are the query's rows,
// in order, whatever size the packets; a row that fails in a later packet fails the read there
// with the rows before it kept, and the dataset closes and opens again; closed with requests
// ahead, it opens again on its new rows.
TEST(Transport, KeptPacketsAskedAheadHoldTheRowsInOrderUpToAFault)
{
    TestServer srv;
    srv.Run(CreateItems);
    TSocketConnection conn;
    LogIn(conn, srv.Port());
    auto position = [&](const char *sql) { Position(srv, QStringLiteral("dspItems"), sql); };
    TClientDataSet ds(QStringLiteral("cdsItems"));
    ds.RemoteServer = &conn;
    ds.ProviderName = QStringLiteral("dspItems");
    for (int packet : {1, 7, 1000, 2000, 59999, -1}) {
        SCOPED_TRACE(testing::Message() << "packet " << packet);
        ds.PacketRecords = packet;
        position(packet == 1 ? "SELECT Id, Caption FROM Items WHERE Id <= 50 ORDER BY Id" : "SELECT Id, Caption FROM Items ORDER BY Id");
        ds.Open();
        while (ds.GetNextPacket() > 0) {
        }
        const int expected = packet == 1 ? 50 : 60000;
        ASSERT_EQ(ds.RecordCount(), expected);
        TField &id = ds.FieldByName("Id"), &caption = ds.FieldByName("Caption");
        for (int r = 1; !ds.Eof(); ds.Next(), ++r) {
            ASSERT_EQ(id.AsInteger(), r);
            ASSERT_EQ(caption.AsString(), QStringLiteral("Элемент номер %1").arg(r));
        }
        ds.Close();
    }
    ds.PacketRecords = 2000;
    position("SELECT Id, Caption, CASE WHEN Id = 50000 THEN abs(-9223372036854775807 - 1) END AS X FROM Items ORDER BY Id");
    ds.Open();
    int packets = 1;
    EXPECT_THROW(for (; packets < 100 && ds.GetNextPacket() > 0; ++packets) {}, EServerError);
    EXPECT_EQ(ds.RecordCount(), 48000);
    ds.SetRecNo(48000);
    EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 48000);
    ds.Close();
    position("SELECT Id, Caption FROM Items ORDER BY Id");
    ds.Open();
    for (int i = 0; i < 6; ++i)
        ds.GetNextPacket();
    ds.Close();
    position("SELECT Id, Caption FROM Items WHERE Id > 100 AND Id <= 110 ORDER BY Id");
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 10);
    EXPECT_EQ(ds.FieldByName("Id").AsInteger(), 101);
    ds.Close();
    EXPECT_EQ(conn.Call(QStringLiteral("IamLive"), {}).result.toInt(), 1);
}

namespace {

// A peer that greets like the server and then sends what the case gives it: in answer to the
// first request (the request's id at hand), or unasked right after the greeting. Lives in a
// thread of its own: the client waits for it on the main thread.
class FakeServer
{
public:
    struct Script
    {
        std::function<QByteArray(quint32 id)> answer;   // the bytes for the first request
        QByteArray unasked;                             // sent after the greeting when not empty
        bool abortAfter = false;                        // the process dies after sending
        bool closeAfter = false;                        // the peer closes after sending
    };

    explicit FakeServer(Script script) : fScript(std::move(script))
    {
        fThread.start();
        auto *holder = new QObject;
        holder->moveToThread(&fThread);
        QMetaObject::invokeMethod(holder, [this] {
            fServer = new QTcpServer;
            fServer->listen(QHostAddress::LocalHost, 0);
            fPort = fServer->serverPort();
            QObject::connect(fServer, &QTcpServer::newConnection, fServer, [this] { Accept(); });
        }, Qt::BlockingQueuedConnection);
        holder->deleteLater();
    }
    ~FakeServer()
    {
        QMetaObject::invokeMethod(fServer, [this] { delete fServer; }, Qt::BlockingQueuedConnection);
        fThread.quit();
        fThread.wait();
    }
    quint16 Port() const { return fPort; }

private:
    void Accept()
    {
        QTcpSocket *s = fServer->nextPendingConnection();
        auto decoder = std::make_shared<FrameDecoder>();
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, decoder] {
            decoder->Append(s->readAll());
            QByteArray payload;
            while (decoder->Next(payload) == FrameDecoder::Result::Frame) {
                quint32 id = 0;
                bool more = false;
                if (PeekType(payload) == quint8(MsgType::Hello)) {
                    s->write(EncodeFrame(Encode(WelcomeMsg{1, QString()})));
                    if (!fScript.unasked.isEmpty())
                        Send(s, fScript.unasked);
                } else if (PeekReply(payload, id, more) && fScript.answer) {
                    Send(s, fScript.answer(id));
                }
            }
        });
    }
    void Send(QTcpSocket *s, const QByteArray &bytes)
    {
        s->write(bytes);
        s->flush();
        if (fScript.abortAfter)
            s->abort();
        else if (fScript.closeAfter)
            s->disconnectFromHost();
    }

    Script fScript;
    QThread fThread;
    QTcpServer *fServer = nullptr;   // lives in fThread, with its sockets
    quint16 fPort = 0;
};

QByteArray OneRowPacket(quint32 id, bool more)
{
    PacketMsg p;
    p.id = id;
    p.fields = {{QStringLiteral("Id"), FieldType::Integer}, {QStringLiteral("Caption"), FieldType::String}};
    p.rows = {{1, QStringLiteral("Первая")}};
    p.eof = !more;
    p.more = more;
    return Encode(p);
}

} // namespace

// Each fault of the peer ends the waiting call with a text of its own; the client goes on, no
// lost-connection signal follows (the call has reported it), and the next connection works.
TEST(Transport, BrokenPeerFailsTheWaitingCallWithItsOwnText)
{
    const struct { const char *name; FakeServer::Script script; const char *text; } cases[] = {
        {"packet that does not parse",
         {[](quint32 id) { return EncodeFrame(OneRowPacket(id, false).chopped(3)); }, {}, false, false},
         "получены повреждённые данные от сервера"},
        {"message of no known type", {[](quint32) { return EncodeFrame(QByteArray("\x63\x00\x00\x00\x01", 5)); }, {}, false, false},
         "получены повреждённые данные от сервера"},
        {"frame over the limit", {[](quint32) { return QByteArray("\x7f\xff\xff\xff\x07", 5); }, {}, false, false},
         "получен блок данных размером 2147483647 байт, больше допустимых 67108864"},
        {"server killed in the middle of a frame",
         {[](quint32 id) { return EncodeFrame(OneRowPacket(id, false)).chopped(10); }, {}, true, false},
         "сервер оборвал передачу данных"},
        {"server closing between the frames of a reply",
         {[](quint32 id) { return EncodeFrame(OneRowPacket(id, true)); }, {}, false, true},
         "сервер закрыл соединение"},
    };
    TestServer real;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer fake(c.script);
        TSocketConnection conn;
        int lostSignals = 0;
        QObject::connect(&conn, &TSocketConnection::ConnectionLost, [&](const QString &) { ++lostSignals; });
        Connect(conn, fake.Port());
        TClientDataSet ds(QStringLiteral("cdsFake"));
        ds.RemoteServer = &conn;
        ds.ProviderName = QStringLiteral("dspFake");
        try {
            ds.Open();
            ADD_FAILURE() << "the call did not fail";
        } catch (const EConnectionError &e) {
            EXPECT_EQ(e.Text(), QStringLiteral("Связь с сервером прервана: %1").arg(QString::fromUtf8(c.text)));
        }
        EXPECT_FALSE(ds.Active());
        EXPECT_FALSE(conn.Connected());
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(lostSignals, 0);
        // The same connection object serves the next connection.
        Connect(conn, real.Port());
        EXPECT_EQ(conn.Call(QStringLiteral("IamLive"), {}).result.toInt(), 1);
    }
}

// Outside a call a broken connection is told by the signal, with the first cause.
TEST(Transport, BrokenConnectionOutsideACallIsSignalledWithItsCause)
{
    FakeServer fake({{}, EncodeFrame(QByteArray("\x63\x00\x00\x00\x01", 5)), false, false});
    TSocketConnection conn;
    QStringList lost;
    QObject::connect(&conn, &TSocketConnection::ConnectionLost, [&](const QString &why) { lost << why; });
    Connect(conn, fake.Port());
    WaitUntil([&] { return !lost.isEmpty(); });
    EXPECT_EQ(lost, QStringList{QStringLiteral("получены повреждённые данные от сервера")});
    EXPECT_FALSE(conn.Connected());
    try {
        conn.Call(QStringLiteral("IamLive"), {});
        ADD_FAILURE() << "the call did not fail";
    } catch (const EConnectionError &e) {
        EXPECT_EQ(e.Text(), QStringLiteral("Связь с сервером прервана: получены повреждённые данные от сервера"));
    }
    // Closing on purpose is no loss.
    TestServer real;
    Connect(conn, real.Port());
    conn.Close();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(lost.size(), 1);
}
