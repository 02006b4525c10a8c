#pragma once
// One client connection: authentication, method calls, providers and callbacks.
#include "PacketBuilder.h"
#include "Provider.h"
#include "platform/protocol/Frame.h"
#include "platform/protocol/Messages.h"
#include <QObject>
#include <QTcpSocket>
#include <map>
#include <optional>

class ServerEngine;

class ServerSession : public QObject
{
    Q_OBJECT
public:
    ServerSession(ServerEngine &engine, QTcpSocket *socket);
    ~ServerSession() override;

    ServerEngine &Engine() { return fEngine; }
    int UserId() const { return fUserId; }
    int RoleId() const { return fRoleId; }
    bool Authenticated() const { return fUserId > 0; }
    bool LoggedIn() const { return fLoggedIn; }
    void SetLoggedIn(bool v) { fLoggedIn = v; }
    bool CallbackRegistered() const { return fCallback; }
    void SetCallbackRegistered(bool v) { fCallback = v; }
    int ResetFDCount() const { return fResetFD; }
    void CountResetFD() { ++fResetFD; }

    Provider &GetProvider(const QString &name);
    void SendCallback(int operation, const QVariantList &args);
    void Close();
    // The largest frame sent to this client so far, in bytes (for tests).
    qsizetype LargestFrameSent() const { return fLargestFrame; }

private:
    // Frames are kept small until the peer has logged in.
    static constexpr quint32 kMaxGreetingFrame = 64 * 1024;
    // A reply of several frames is written while the socket holds less than this, and goes on
    // as it drains: other sessions are served in between and the reply is never held whole.
    static constexpr qint64 kStreamBuffer = 512 * 1024;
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

    ServerEngine &fEngine;
    QTcpSocket *fSocket;
    vlproto::FrameDecoder fDecoder{kMaxGreetingFrame};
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
    std::map<QString, Provider> fProviders;
    std::map<quint32, int> fPendingCallbacks;   // callback id -> operation
    quint32 fNextCallbackId = 1;
    int fUserId = 0;
    int fRoleId = 0;
    bool fHelloDone = false;
    bool fLoggedIn = false;
    bool fCallback = false;
    bool fClosing = false;
    int fResetFD = 0;
};
