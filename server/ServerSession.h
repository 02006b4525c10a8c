#pragma once
// One client connection: authentication, method calls, providers and callbacks, with the
// connection's limits (greeting and frame deadlines, silence, buffered bytes).
#include "PacketBuilder.h"
#include "Provider.h"
#include "platform/protocol/Frame.h"
#include "platform/protocol/Messages.h"
#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QTcpSocket>
#include <map>
#include <optional>

class ServerEngine;
class SqlDb;

class ServerSession : public QObject
{
    Q_OBJECT
public:
    ServerSession(ServerEngine &engine, QTcpSocket *socket);
    ~ServerSession() override;

    ServerEngine &Engine() { return fEngine; }
    // The connection the session's calls run on.
    SqlDb &Db();
    int UserId() const { return fUserId; }
    int RoleId() const { return fRoleId; }
    bool Authenticated() const { return fUserId > 0; }
    bool LoggedIn() const { return fLoggedIn; }
    // Logging in also starts the synchronisation marks.
    void SetLoggedIn(bool v);
    // The moment (UTC, "yyyy-MM-dd HH:mm:ss.zzz", as the tables' WhenUpdated) from which the next
    // Synhro of a kind answers the changed rows: the previous call of that kind, or the login.
    QString SynhroMark(int kind) const;
    void SetSynhroMark(int kind, const QString &mark);
    // The object the session works in, as its last object-scoped call named it; 0 before any.
    int OpenObject() const { return fOpenObject; }
    // The date at which the session judges element validity (SetPeriod); invalid before one.
    QDateTime Period() const { return fPeriod; }
    void SetPeriod(const QDateTime &d) { fPeriod = d; }
    void SetOpenObject(int id) { fOpenObject = id; }
    bool CallbackRegistered() const { return fCallback; }
    void SetCallbackRegistered(bool v) { fCallback = v; }
    int ResetFDCount() const { return fResetFD; }
    void CountResetFD() { ++fResetFD; }
    bool Closing() const { return fClosing; }
    QHostAddress Peer() const { return fPeer; }

    Provider &GetProvider(const QString &name);
    void SendCallback(int operation, const QVariantList &args);
    void Close();
    // Closes the connection when it is past one of its deadlines.
    void CheckDeadlines(qint64 now);
    // The largest frame sent to this client so far, in bytes (for tests).
    qsizetype LargestFrameSent() const { return fLargestFrame; }

private:
    // Frames are kept small until the peer has logged in.
    static constexpr quint32 kMaxGreetingFrame = 64 * 1024;
    // A reply of several frames is written while the socket holds less than this, and goes on
    // as it drains: other sessions are served in between and the reply is never held whole.
    static constexpr qint64 kStreamBuffer = 256 * 1024;
    void OnReadyRead();
    void ProcessFrames();
    void ContinueStream();
    void Handle(const QByteArray &payload);
    void HandleHello(const QByteArray &payload);
    void HandleCall(const QByteArray &payload);
    void HandleGetRecords(const QByteArray &payload);
    void HandleApplyUpdates(const QByteArray &payload);
    void HandleCallbackResult(const QByteArray &payload);
    void Send(const QByteArray &payload);
    void Fault(quint32 id, const QString &text);
    void Drop(const char *why);
    void Account();

    ServerEngine &fEngine;
    QTcpSocket *fSocket;
    QHostAddress fPeer;
    vlproto::FrameDecoder fDecoder{kMaxGreetingFrame};
    std::map<QString, Provider> fProviders;
    std::map<quint32, int> fPendingCallbacks;   // callback id -> operation
    quint32 fNextCallbackId = 1;
    int fUserId = 0;
    int fRoleId = 0;
    int fOpenObject = 0;
    QDateTime fPeriod;
    bool fHelloDone = false;
    bool fLoggedIn = false;
    bool fCallback = false;
    bool fClosing = false;
    int fResetFD = 0;
    qint64 fDeadline = 0;        // to greet (before the greeting) or to log in (after it)
    qint64 fFrameStarted = -1;   // when the unfinished frame began, -1: none
    qint64 fLastHeard = 0;       // last frame from the client or reply to it
    qint64 fAccounted = 0;       // bytes counted in the engine's total
    // The reply to a request for rows still being sent; requests behind it wait.
    struct PacketStream
    {
        quint32 id = 0;
        QString provider;
        qint64 rowsLeft = -1;
    };
    std::optional<PacketStream> fStream;
    PacketBuilder fPackets;
    bool fInFrames = false;
    qsizetype fLargestFrame = 0;
    QString fLoginMark;
    std::map<int, QString> fSynhroMarks;
};

// The server's clock in the form of the tables' WhenUpdated.
QString ServerTimeMark();
