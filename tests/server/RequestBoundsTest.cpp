// Bounded work for every request: readers that call themselves stop at a nesting depth, texts
// are measured before they are read or expanded, messages carry a bounded number of values and
// answers never echo the arguments whole, and a long write goes in batches. Each refusal is a
// Russian text, and the session and the server go on.
#include "ServerTestKit.h"
#include "dialect/SqlTokens.h"
#include "platform/protocol/Frame.h"
#include "platform/protocol/Messages.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace vlproto;

namespace {

QString Repeat(const char *piece, int times) { return QString::fromLatin1(piece).repeated(times); }

// Labels mode 6: the request of a report's element query.
QString ElementRequest(const QString &query, const QString &ids = QStringLiteral("1"))
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"Ids", ids}, {"Network", 1}, {"Query", query}}).toJson(QJsonDocument::Compact));
}

bool HasCyrillic(const QString &text)
{
    static const QRegularExpression cyrillic(QStringLiteral("[А-Яа-яЁё]"));
    return text.contains(cyrillic);
}

struct RequestBounds : ::testing::Test
{
    void SetUp() override
    {
        admin = Admin(srv);
        viewer = Viewer(srv);
    }
    // The call by the viewer; it must be refused with a Russian text containing `expected`,
    // and the viewer's session and the server must go on.
    void ExpectRefused(const QString &method, const QVariantList &args, const char *expected)
    {
        const TestSession::Outcome o = viewer->Call(method, args);
        EXPECT_TRUE(o.fault) << "not refused";
        EXPECT_TRUE(HasCyrillic(o.text)) << o.text.toStdString();
        EXPECT_TRUE(o.text.contains(QString::fromUtf8(expected))) << o.text.toStdString();
        EXPECT_EQ(viewer->Call(QStringLiteral("IamLive"), {}).result.toInt(), 1) << "the session did not go on";
        EXPECT_EQ(admin->Call(QStringLiteral("IamLive"), {}).result.toInt(), 1) << "the server did not go on";
    }
    TestServer srv;
    std::unique_ptr<TestSession> admin, viewer;
};

} // namespace

// 17 KB of nesting would overflow the stack of a reader without a bound.
TEST_F(RequestBounds, NestingBombsAreRefused)
{
    struct Case
    {
        const char *what;
        QString query;
    };
    const Case cases[] = {
        {"~", QStringLiteral("SELECT ") + Repeat("~", 17000) + QStringLiteral("1 AS N")},
        {"unary minus", QStringLiteral("SELECT ") + Repeat("- ", 8500) + QStringLiteral("1 AS N")},
        {"unary plus", QStringLiteral("SELECT ") + Repeat("+", 17000) + QStringLiteral("1 AS N")},
        {"NOT", QStringLiteral("SELECT Id FROM Schem_1 WHERE ") + Repeat("NOT ", 4250) + QStringLiteral("1=1")},
        {"brackets", QStringLiteral("SELECT ") + Repeat("(", 17000) + QStringLiteral("1") + Repeat(")", 17000) + QStringLiteral(" AS N")},
        {"brackets of a table source", QStringLiteral("SELECT 1 AS N FROM ") + Repeat("(", 8000) + QStringLiteral("Schem_1") + Repeat(")", 8000)},
        {"sub-selects", QStringLiteral("SELECT ") + Repeat("(SELECT ", 3000) + QStringLiteral("1") + Repeat(")", 3000) + QStringLiteral(" AS N")},
        {"CASE", QStringLiteral("SELECT ") + Repeat("CASE WHEN 1=1 THEN ", 3000) + QStringLiteral("1") + Repeat(" END", 3000) + QStringLiteral(" AS N")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused(QStringLiteral("ClientQuery"), {c.query}, "вложен");
        ExpectRefused(QStringLiteral("Labels"), {0, ElementRequest(c.query), 6}, "вложен");
        ExpectRefused(QStringLiteral("Labels"), {0, c.query, 5}, "вложен");
    }
    // A condition of a client write is read by the same reader.
    const TestSession::Outcome write =
        admin->Call(QStringLiteral("ClientQuery"), {QStringLiteral("UPDATE Schem_1 SET Cod = 'x' WHERE ") + Repeat("NOT ", 4250) + QStringLiteral("1=1")});
    EXPECT_TRUE(write.fault && write.text.contains(QStringLiteral("вложен"))) << write.text.toStdString();
    // JSON nested past its bound.
    ExpectRefused(QStringLiteral("Labels"), {0, Repeat("[", 100000), 6}, "вложено глубже 64");
    ExpectRefused(QStringLiteral("Labels"), {0, QStringLiteral("{\"Query\":") + Repeat("{\"a\":", 5000) + QStringLiteral("1") + Repeat("}", 5001), 6},
                  "вложено глубже 64");
}

// Below the bound the same forms run: 40 levels of each.
TEST_F(RequestBounds, NestingBelowTheBoundRuns)
{
    const QString queries[] = {
        QStringLiteral("SELECT ") + Repeat("~", 40) + QStringLiteral("5 AS N"),
        QStringLiteral("SELECT ") + Repeat("- ", 40) + QStringLiteral("5 AS N"),
        QStringLiteral("SELECT ") + Repeat("(", 40) + QStringLiteral("5") + Repeat(")", 40) + QStringLiteral(" AS N"),
        QStringLiteral("SELECT COUNT(*) AS N FROM Schem_1 WHERE ") + Repeat("NOT ", 40) + QStringLiteral("1=1"),
    };
    for (const QString &q : queries) {
        SCOPED_TRACE(q.left(40).toStdString());
        const TestSession::Outcome o = viewer->Call(QStringLiteral("ClientQuery"), {q});
        EXPECT_FALSE(o.fault) << o.text.toStdString();
    }
}

// Texts are measured before they are split into tokens or their placeholders filled.
TEST_F(RequestBounds, TextsAreMeasuredBeforeTheyAreReadOrExpanded)
{
    // Over the length: a comment alone would be no work to translate, but it is not read.
    const QString longText = QStringLiteral("SELECT 1 AS N /*") + QString(int(clientsql::kMaxClientText), QLatin1Char('x')) + QStringLiteral("*/");
    ExpectRefused(QStringLiteral("ClientQuery"), {longText}, "слишком велик");
    ExpectRefused(QStringLiteral("ClientQuery"), {QStringLiteral("UPDATE Schem_1 SET Cod = 'x' WHERE Id = 1 /*") + longText + QStringLiteral("*/")},
                  "слишком велик");
    ExpectRefused(QStringLiteral("Labels"), {0, ElementRequest(longText), 6}, "слишком велик");
    // Within the length, too many tokens.
    ExpectRefused(QStringLiteral("ClientQuery"), {QStringLiteral("SELECT 1 AS N WHERE 1 IN (") + Repeat("1,", 300000) + QStringLiteral("1)")},
                  "слишком велик");
    // Chains of operators within the length whose translation would pass its bound.
    ExpectRefused(QStringLiteral("ClientQuery"), {QStringLiteral("SELECT 1") + Repeat("+1", 99000) + QStringLiteral(" AS N")}, "слишком велик");
    ExpectRefused(QStringLiteral("ClientQuery"), {QStringLiteral("SELECT 1") + Repeat("^1", 30) + QStringLiteral(" AS N")}, "слишком велик");
    ExpectRefused(QStringLiteral("ClientQuery"), {QStringLiteral("SELECT Shape") + Repeat(".STArea()", 20000) + QStringLiteral(" AS N FROM Schem_1")}, "вложен");
    // 20,000 ids put 100 times into the query: 12 MB if it were built.
    QStringList ids;
    for (int i = 1; i <= 20000; ++i)
        ids << QString::number(100000 + i);
    const QString query = QStringLiteral("SELECT Schem.Id FROM Schem_1 Schem WHERE ") + Repeat("#Id# OR ", 100) + QStringLiteral("#Id#");
    ExpectRefused(QStringLiteral("Labels"), {0, ElementRequest(query, ids.join(QLatin1Char(','))), 6}, "после подстановки #Id#");
    ExpectRefused(QStringLiteral("Labels"), {0, QStringLiteral("SELECT Schem.Id FROM Schem_1 Schem WHERE ") + Repeat("#IdKontur# OR ", 60000) + QStringLiteral("1=0"), 5},
                  "после подстановки #IdKontur#");
    // The same request with the ids once runs.
    const TestSession::Outcome once = viewer->Call(QStringLiteral("Labels"), {0, ElementRequest(QStringLiteral("SELECT Schem.Id FROM Schem_1 Schem WHERE #Id#"),
                                                                                            ids.join(QLatin1Char(','))), 6});
    EXPECT_FALSE(once.fault) << once.text.toStdString();
}

// The decoder of a call stops at the bounds of a message before it keeps anything.
TEST(MessageBounds, CountsOfArgumentsAndValues)
{
    struct Case
    {
        const char *what;
        QVariantList args;
        bool ok;
    };
    QVariantList many(kMaxArgs + 1), enough(kMaxArgs);
    const QVariantList big(QVariantList(int(kMaxValues / 4), QVariant()));
    const Case cases[] = {
        {"as many arguments as allowed", enough, true},
        {"one argument too many", many, false},
        {"lists within the values allowed", {big, big, big}, true},
        {"lists past the values allowed", {big, big, big, big, big}, false},
        {"a string list past the values allowed", {QStringList(int(kMaxValues) + 1, QString())}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CallMsg in{7, QStringLiteral("IamLive"), c.args}, out;
        bool overLimits = true;
        EXPECT_EQ(Decode(Encode(in), out, &overLimits), c.ok);
        EXPECT_EQ(overLimits, !c.ok);
        EXPECT_EQ(out.id, 7u);
    }
    // 50 million nulls in 50 MB: refused by their count, not read one by one.
    QByteArray nulls = Encode(CallMsg{9, QStringLiteral("IamLive"), {}});
    nulls.chop(4);
    QByteArray count(4, 0);
    qToBigEndian<qint32>(50'000'000, count.data());
    nulls += count + QByteArray(50'000'000, char(0));
    CallMsg out;
    bool overLimits = false;
    EXPECT_FALSE(Decode(nulls, out, &overLimits));
    EXPECT_TRUE(overLimits);
    EXPECT_EQ(out.id, 9u);
    EXPECT_TRUE(out.args.isEmpty());
}

// Answers carry back the arguments the method overwrote; the rest travel as a mark, and the
// client puts back its own values.
TEST_F(RequestBounds, AnswersDoNotEchoTheArguments)
{
    QTcpSocket sock;
    sock.connectToHost(QHostAddress::LocalHost, srv.Port());
    ASSERT_TRUE(sock.waitForConnected(5000));
    FrameDecoder in;
    auto next = [&] {
        QByteArray payload;
        while (in.Next(payload) != FrameDecoder::Result::Frame) {
            if (!sock.waitForReadyRead(10000))
                return QByteArray();
            in.Append(sock.readAll());
        }
        return payload;
    };
    sock.write(EncodeFrame(Encode(HelloMsg{QString::fromLatin1(TestServer::Second), QString::fromLatin1(TestServer::SecondPassword), 10})));
    WelcomeMsg w;
    ASSERT_TRUE(Decode(next(), w) && w.code == 1);
    sock.write(EncodeFrame(Encode(CallMsg{1, QStringLiteral("Login"), {"db", "0", "0", 0, 0, false, false, false, 0, 10, 1}})));
    ReturnMsg login;
    ASSERT_TRUE(Decode(next(), login) && login.result.toInt() == 1);
    // A thousand arguments of 10 KB each: the answer is a few KB.
    const QVariantList args(1000, QVariant(QString(10000, QLatin1Char('z'))));
    const QByteArray call = Encode(CallMsg{2, QStringLiteral("IamLive"), args});
    sock.write(EncodeFrame(call));
    const QByteArray reply = next();
    ReturnMsg r;
    ASSERT_TRUE(Decode(reply, r));
    EXPECT_EQ(r.result.toInt(), 1);
    EXPECT_LT(reply.size(), 2000) << "the call was " << call.size() << " bytes";
    ASSERT_EQ(r.changed.size(), 1000);
    EXPECT_EQ(r.changed.count(true), 0);
    KeepSentArgs(r, args);
    EXPECT_EQ(r.args, args);
    // Past the bounds: a Russian refusal, the connection goes on.
    sock.write(EncodeFrame(Encode(CallMsg{3, QStringLiteral("IamLive"), QVariantList(kMaxArgs + 1)})));
    FaultMsg f;
    ASSERT_TRUE(Decode(next(), f));
    EXPECT_EQ(f.id, 3u);
    EXPECT_TRUE(f.text.contains(QStringLiteral("отклонён"))) << f.text.toStdString();
    sock.write(EncodeFrame(Encode(CallMsg{4, QStringLiteral("IamLive"), {}})));
    ASSERT_TRUE(Decode(next(), r));
    EXPECT_EQ(r.id, 4u);
    // The outputs a method writes come back, the rest are the caller's (through the client).
    QString a = QStringLiteral("клиент");
    int b = 21;
    double kept = 2.5;
    EXPECT_EQ(admin->dm.AppServer(QStringLiteral("Test_SetBy"), {VarRef(a), VarRef(b), VarRef(kept)}).toString(), QStringLiteral("готово"));
    EXPECT_EQ(a, QStringLiteral("клиент-сервер"));
    EXPECT_EQ(b, 42);
    EXPECT_EQ(kept, 2.5);
}
