#pragma once
// Client side of the connection to the application server: one TCP connection carried by a
// transport thread; calls made on the main thread wait for their reply while callbacks that
// arrive meanwhile run on the main thread in arrival order.
#include "platform/core/TextError.h"
#include "platform/protocol/Messages.h"
#include "platform/protocol/RowChunk.h"
#include <QObject>
#include <QThread>
#include <map>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

// The server answered a call with a fault.
class EServerError : public ETextError
{
public:
    using ETextError::ETextError;
};

// No connection, or the connection was lost.
class EConnectionError : public ETextError
{
public:
    using ETextError::ETextError;
};

struct CallReply
{
    QVariant result;
    QVariantList args;   // every argument as the server left it
};

class TSocketTransport;
struct TConnectionShared;

class TSocketConnection : public QObject
{
    Q_OBJECT
public:
    explicit TSocketConnection(QObject *parent = nullptr);
    ~TSocketConnection() override;

    QString Host;
    int Port = 211;
    QString ServerGUID;
    int ConnectTimeoutMs = 10000;
    // A waiting call fails when the server sends nothing for this long.
    int CallTimeoutMs = 600000;
    int ClientVersion = 10;

    // The credentials go to the server once, at Open; they are not kept afterwards.
    void SetCredentials(const QString &user, const QString &password);
    QString UserName() const { return fUser; }

    // Connects and authenticates; raises EConnectionError when the server cannot be reached.
    void Open();
    // The first half of Open, without a wait: the connection is made and the greeting sent on
    // the transport's thread (the server checks the password meanwhile). Open then takes the
    // answer, with the same faults. The calls `afterAccepted` leave as soon as the server accepts
    // the greeting (none after a refusal): TakeCall takes their replies by the ids returned, in
    // their order, once Open has found AuthCode 1.
    using TCallArgs = std::pair<QString, QVariantList>;
    std::vector<quint32> BeginOpen(const QVector<TCallArgs> &afterAccepted = {});
    void Close();
    bool Connected() const;
    void SetConnected(bool value) { value ? Open() : Close(); }
    // 1 when the server accepted the credentials, -1 when it refused them, 0 before Open.
    int AuthCode() const { return fAuthCode; }

    CallReply Call(const QString &method, const QVariantList &args);
    // A call in two steps: SendCall sends it without waiting, TakeCall waits for its reply. The
    // server serves a session's requests in the order they came, so requests sent between the two
    // run after the call (rows of the providers it positions come in the same round trip).
    quint32 SendCall(const QString &method, const QVariantList &args);
    CallReply TakeCall(quint32 id);
    // Frames sent between HoldSends and the matching ReleaseSends go to the transport together,
    // in one write (a call and the requests for the rows it positions reach the server at once).
    void HoldSends() { ++fHeld; }
    void ReleaseSends();
    // The whole reply to a request for rows, every frame of it, as rows.
    vlproto::PacketMsg GetRecords(const QString &provider, int count, bool restart);
    // Asks for rows without waiting. The reply comes as one or more frames: ReadPacket takes the
    // next one (appending its rows to `rows` and giving the rest in `head`) until one comes
    // without `more`; Abandon drops the frames nobody will read. `arrived` is told a packet
    // frame's flags before its rows are read, so that the next request can go out meanwhile.
    quint32 RequestRecords(const QString &provider, int count, bool restart);
    using FrameArrived = std::function<void(bool eof, bool more)>;
    void ReadPacket(quint32 id, vlproto::PacketMsg &head, vlproto::RowChunk &rows, const FrameArrived &arrived = {});
    void Abandon(quint32 id);
    vlproto::ApplyResultMsg ApplyUpdates(vlproto::ApplyUpdatesMsg msg);

    using CallbackHandler = std::function<vlproto::CallbackResultMsg(const vlproto::CallbackMsg &)>;
    void SetCallbackHandler(CallbackHandler handler) { fCallbackHandler = std::move(handler); }
    // Callbacks that have come and not yet run (safe from any thread).
    int CallbacksWaiting() const;
    // The transport has stopped reading: as much as it may hold is waiting to be taken.
    bool ReadingPaused() const;

Q_SIGNALS:
    // The server closed the connection or it broke, and no call has failed with it: the text says
    // why. Not emitted for Close.
    void ConnectionLost(const QString &text);

private:
    friend class TSocketTransport;
    QByteArray Request(quint32 id, const QByteArray &payload);
    void Send(const QByteArray &payload);
    QByteArray WaitReply(quint32 id, int timeoutMs = 0);
    void SendPayload(const QByteArray &payload);
    // Ends the connection for a reason found on this side (a reply that does not parse) and
    // raises the error of a lost connection with it.
    [[noreturn]] void Break(const QString &text);
    [[noreturn]] void RaiseFault(const QByteArray &reply);
    void ResumeReading();
    void DispatchCallback(const QByteArray &payload);
    void DrainCallbacks();
    quint32 NextId() { return ++fLastId; }

    std::shared_ptr<TConnectionShared> fShared;
    QThread fThread;
    TSocketTransport *fTransport = nullptr;
    CallbackHandler fCallbackHandler;
    QString fUser, fPassword;
    quint32 fLastId = 0;
    int fAuthCode = 0;
    bool fOpen = false;
    bool fBegun = false;
    std::vector<quint32> fAfterAccepted;
    QString fBegunHost;
    quint16 fBegunPort = 0;
    bool fDraining = false;
    bool fDispatching = false;
    int fHeld = 0;
    QByteArray fHeldFrames;
    // The arguments of the calls not yet taken, by id (shared copies); the oldest go past the bound.
    static constexpr std::size_t kMaxSentArgs = 1024;
    std::map<quint32, QVariantList> fSentArgs;
};
