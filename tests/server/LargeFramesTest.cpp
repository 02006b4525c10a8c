// Large frames of several sessions read in shared turns: each arrives whole and is answered,
// and a greeting that comes meanwhile is answered without waiting for them.
#include "TestServer.h"
#include "WaitUntil.h"
#include "LoginGate.h"
#include "db/SqlDb.h"
#include "platform/protocol/Frame.h"
#include "platform/protocol/Messages.h"
#include <QElapsedTimer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <memory>

using namespace vlproto;

namespace {

constexpr const char *kPassword = "frames-pass";

// A blocking client connection that reads whole frames.
struct RawClient
{
    explicit RawClient(quint16 port)
    {
        sock.connectToHost(QHostAddress::LocalHost, port);
        sock.waitForConnected(5000);
    }
    // The next frame's payload; empty when none came within the time.
    QByteArray Next(int ms = TestWaitMs)
    {
        QElapsedTimer t;
        t.start();
        QByteArray payload;
        while (in.Next(payload) != FrameDecoder::Result::Frame) {
            if (t.elapsed() > ms || (!sock.waitForReadyRead(100) && sock.state() != QAbstractSocket::ConnectedState))
                return {};
            in.Append(sock.readAll());
        }
        return payload;
    }
    void Send(const QByteArray &payload) { sock.write(EncodeFrame(payload)); }
    bool Greet(const QString &user, const QString &password)
    {
        Send(Encode(HelloMsg{user, password, 10}));
        WelcomeMsg w;
        return Decode(Next(), w) && w.code == 1;
    }
    bool LogIn(const QString &user)
    {
        if (!Greet(user, QString::fromLatin1(kPassword)))
            return false;
        Send(Encode(CallMsg{1, QStringLiteral("Login"), {"db", "0", "0", 0, 0, false, false, false, 0, 10, 1}}));
        ReturnMsg r;
        return Decode(Next(), r) && r.result.toInt() == 1;
    }

    QTcpSocket sock;
    FrameDecoder in;
};

} // namespace

TEST(LargeFrames, SeveralArriveWholeWhileAnotherConnectionGreets)
{
    // Sizes around the large-frame threshold, the piece of a turn and well beyond both.
    const qsizetype sizes[] = {FrameDecoder::kLargeFrame + 1, 300 * 1024, 3 << 20, 9 << 20};
    TestServer srv;
    srv.Run([](ServerEngine &e) {
        const QByteArray salt(16, 'f');
        const QByteArray hash = LoginGate::DeriveKey(QString::fromLatin1(kPassword), salt, 1);
        for (int i = 0; i < 4; ++i)
            e.Db().Exec(QStringLiteral("INSERT INTO Users (Login, IdRole, PwdSalt, PwdHash, PwdIterations) VALUES (?, 1, ?, ?, 1)"),
                        {QStringLiteral("frames%1").arg(i), salt, hash});
    });
    std::vector<std::unique_ptr<RawClient>> senders;
    std::vector<QString> texts;
    for (int i = 0; i < 4; ++i) {
        senders.push_back(std::make_unique<RawClient>(srv.Port()));
        ASSERT_TRUE(senders.back()->LogIn(QStringLiteral("frames%1").arg(i)));
        // A text of about the size wanted (two bytes a character in the frame), every character
        // told apart from its neighbours.
        QString text(sizes[i] / 2, Qt::Uninitialized);
        for (qsizetype k = 0; k < text.size(); ++k)
            text[k] = QChar(char16_t(0x410 + (k * 7 + i) % 64));
        texts.push_back(text);
    }
    for (int i = 0; i < 4; ++i)
        senders[i]->Send(Encode(CallMsg{quint32(100 + i), QStringLiteral("Test_SetBy"), {texts[i], i}}));
    RawClient greeter(srv.Port());
    EXPECT_TRUE(greeter.Greet(QString::fromLatin1(TestServer::Viewer), QString::fromLatin1(TestServer::ViewerPassword)));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(sizes[i]);
        ReturnMsg r;
        ASSERT_TRUE(Decode(senders[i]->Next(), r)) << "no answer";
        EXPECT_EQ(r.id, quint32(100 + i));
        ASSERT_EQ(r.args.size(), 2);
        // The method's output is made of the whole argument.
        EXPECT_TRUE(r.args[0].toString() == texts[i] + QStringLiteral("-сервер")) << "the argument arrived changed";
    }
}
