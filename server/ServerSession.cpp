#include "ServerSession.h"
#include <QDateTime>
#include "DeltaApply.h"
#include "ServerEngine.h"
#include "ServerLog.h"

using namespace vlproto;

ServerSession::ServerSession(ServerEngine &engine, QTcpSocket *socket)
    : QObject(&engine), fEngine(engine), fSocket(socket), fPeer(socket->peerAddress())
{
    fSocket->setParent(this);
    fSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(fSocket, &QTcpSocket::readyRead, this, &ServerSession::OnReadyRead);
    connect(fSocket, &QTcpSocket::disconnected, this, &ServerSession::Close);
    connect(fSocket, &QTcpSocket::bytesWritten, this, &ServerSession::Account);
    // Always from the event loop: never inside another session's method that writes to this socket.
    connect(fSocket, &QTcpSocket::bytesWritten, this, &ServerSession::ContinueStream, Qt::QueuedConnection);
    fLastHeard = fEngine.Now();
    fDeadline = fLastHeard + fEngine.Config().greetingTimeoutMs;
}

SqlDb &ServerSession::Db() { return fEngine.Db(); }

ServerSession::~ServerSession()
{
    fEngine.AddBuffered(-fAccounted);
}

void ServerSession::Close()
{
    if (fClosing)
        return;
    fClosing = true;
    // From here the user no longer counts as connected.
    fLoggedIn = false;
    fProviders.clear();
    fSocket->disconnectFromHost();
    deleteLater();
}

void ServerSession::Drop(const char *why)
{
    if (fClosing)
        return;
    const QString who = fUserId > 0 ? QStringLiteral("%1 (user %2)").arg(fPeer.toString()).arg(fUserId) : fPeer.toString();
    qCWarning(lcServer).noquote() << "connection from" << who << "closed:" << why;
    fSocket->abort();
    Close();
}

// The session's share of the engine's buffered bytes: what it read and has not handled, and
// what waits to be sent.
void ServerSession::Account()
{
    const qint64 now = fClosing ? 0 : fDecoder.Buffered() + fSocket->bytesToWrite();
    fEngine.AddBuffered(now - fAccounted);
    fAccounted = now;
}

void ServerSession::CheckDeadlines(qint64 now)
{
    if (fClosing)
        return;
    const ServerConfig &cfg = fEngine.Config();
    if (!fLoggedIn && fDeadline > 0 && now > fDeadline)
        Drop(fHelloDone ? "no login in time" : "no greeting in time");
    else if (fFrameStarted >= 0 && now - fFrameStarted > cfg.frameTimeoutMs)
        Drop("a frame was not finished in time");
    else if (fLoggedIn && now - fLastHeard > 3 * qint64(cfg.pingInterval))
        Drop("silent for three keep-alive intervals");
}

Provider &ServerSession::GetProvider(const QString &name)
{
    Provider &p = fProviders[name.toLower()];
    p.name = name;
    return p;
}

void ServerSession::Send(const QByteArray &payload)
{
    if (fClosing || fSocket->state() != QAbstractSocket::ConnectedState)
        return;
    fLargestFrame = qMax(fLargestFrame, payload.size());
    // The length and the payload go into the socket's buffer one after the other: no copy of
    // a whole frame first.
    char length[4];
    qToBigEndian<quint32>(quint32(payload.size()), length);
    fSocket->write(length, 4);
    fSocket->write(payload);
    Account();
    // A peer that does not read its answers is not given more memory than the others.
    const ServerConfig &cfg = fEngine.Config();
    if (fSocket->bytesToWrite() > cfg.maxSessionBuffer)
        Drop("answers not read by the client");
    else if (fEngine.Buffered() > cfg.maxTotalBuffer)
        Drop("the server's buffers are full");
}

void ServerSession::Fault(quint32 id, const QString &text)
{
    Send(Encode(FaultMsg{id, text}));
}

void ServerSession::SendCallback(int operation, const QVariantList &args)
{
    if (!fCallback || fClosing)
        return;
    const quint32 id = fNextCallbackId++;
    fPendingCallbacks[id] = operation;
    Send(Encode(CallbackMsg{id, operation, args}));
    if (!fClosing)
        fSocket->flush();
}

void ServerSession::OnReadyRead()
{
    if (fClosing)
        return;
    const ServerConfig &cfg = fEngine.Config();
    const qint64 incoming = fSocket->bytesAvailable();
    if (fDecoder.Buffered() + incoming > cfg.maxSessionBuffer) {
        Drop("more unhandled data than a session may hold");
        return;
    }
    if (fEngine.Buffered() + incoming > cfg.maxTotalBuffer) {
        Drop("the server's buffers are full");
        return;
    }
    fDecoder.Append(fSocket->readAll());
    ProcessFrames();
}

// Handles the frames read, one after the other; behind a reply still being sent they wait.
void ServerSession::ProcessFrames()
{
    if (fInFrames || fClosing)
        return;
    fInFrames = true;
    QByteArray payload;
    try {
        while (!fClosing && !fStream) {
            const auto r = fDecoder.Next(payload);
            if (r == FrameDecoder::Result::NeedMore)
                break;
            if (r == FrameDecoder::Result::Error) {
                fInFrames = false;
                Drop("a malformed or oversized frame");
                return;
            }
            fFrameStarted = -1;
            fLastHeard = fEngine.Now();
            Handle(payload);
            fLastHeard = fEngine.Now();
        }
    } catch (const std::exception &e) {
        // Nothing a client sends may end the server: this connection goes, the others stay.
        qCWarning(lcServer).noquote() << "unexpected failure:" << e.what();
        fInFrames = false;
        Drop("the request could not be handled");
        return;
    }
    fInFrames = false;
    if (fClosing)
        return;
    // Whole frames that wait behind a reply are the server's delay, not an unfinished frame.
    if (fDecoder.Buffered() > 0 && fFrameStarted < 0 && !fStream)
        fFrameStarted = fEngine.Now();
    else if (fDecoder.Buffered() == 0 || fStream)
        fFrameStarted = -1;
    Account();
}

void ServerSession::Handle(const QByteArray &payload)
{
    const auto type = MsgType(PeekType(payload));
    if (!fHelloDone && type != MsgType::Hello) {
        Drop("no greeting first");
        return;
    }
    // Nothing else is taken while the greeting's password is being checked.
    if (fHelloDone && fUserId <= 0) {
        Drop("a request before the greeting was answered");
        return;
    }
    switch (type) {
    case MsgType::Hello: HandleHello(payload); break;
    case MsgType::Call: HandleCall(payload); break;
    case MsgType::GetRecords: HandleGetRecords(payload); break;
    case MsgType::ApplyUpdates: HandleApplyUpdates(payload); break;
    case MsgType::CallbackResult: HandleCallbackResult(payload); break;
    default: Drop("an unknown message"); // a message the server never accepts, or garbage
    }
}

void ServerSession::HandleHello(const QByteArray &payload)
{
    HelloMsg m;
    if (fHelloDone || !Decode(payload, m)) {
        Drop("a malformed greeting");
        return;
    }
    fHelloDone = true;
    // The password is checked off the event loop; the answer comes back here. The greeting's
    // deadline waits meanwhile: a throttled answer is the server's delay, not the client's.
    fDeadline = 0;
    fEngine.Logins().Check(this, m.user, m.password, fPeer, [this](int userId, const QString &text) {
        if (fClosing)
            return;
        if (userId > 0) {
            try {
                fRoleId = fEngine.Db().Scalar(QStringLiteral("SELECT IdRole FROM Users WHERE Id = ?"), {userId}).toInt();
                fUserId = userId;
            } catch (const SqlError &e) {
                Send(Encode(WelcomeMsg{-1, QStringLiteral("Сервер не может проверить пользователя: %1").arg(DbErrorText(e))}));
                fSocket->flush();
                Close();
                return;
            }
            fDecoder.SetMaxFrame(kMaxFrameSize);
            // Login must follow within the greeting time.
            fDeadline = fEngine.Now() + fEngine.Config().greetingTimeoutMs;
            fLastHeard = fEngine.Now();
            Send(Encode(WelcomeMsg{1, QString()}));
            return;
        }
        Send(Encode(WelcomeMsg{-1, text}));
        fSocket->flush();
        Close();
    });
    m.password.fill(QLatin1Char(' '));
}

void ServerSession::HandleCall(const QByteArray &payload)
{
    CallMsg m;
    if (!Decode(payload, m)) {
        Close();
        return;
    }
    const MethodRegistry::Entry *entry = fEngine.Methods().Find(m.method);
    if (!entry) {
        Fault(m.id, QStringLiteral("Метод \"%1\" не найден на сервере").arg(m.method));
        return;
    }
    fEngine.CountCall(entry->name);
    try {
        const QString refused = rights::CheckCall(*this, entry->name, entry->rule, m.args);
        if (!refused.isEmpty()) {
            qCInfo(lcServer).noquote() << "refused:" << entry->name << "user" << fUserId << refused;
            Fault(m.id, refused);
            return;
        }
        MethodContext ctx(*this, entry->name, m.args);
        const QVariant result = entry->method(ctx);
        if (fClosing)
            return;
        Send(Encode(ReturnMsg{m.id, result, m.args}));
    } catch (const MethodError &e) {
        Fault(m.id, e.Text());
    } catch (const SqlError &e) {
        Db().Rollback();
        Fault(m.id, DbErrorText(e));
    } catch (const std::exception &e) {
        qCWarning(lcServer).noquote() << "method" << entry->name << "failed:" << e.what();
        Fault(m.id, QStringLiteral("Внутренняя ошибка сервера при выполнении метода \"%1\"").arg(entry->name));
    }
}

void ServerSession::HandleGetRecords(const QByteArray &payload)
{
    GetRecordsMsg m;
    if (!Decode(payload, m)) {
        Close();
        return;
    }
    if (!fLoggedIn) {
        Fault(m.id, AccessDeniedPrefix + QStringLiteral("вход в систему не выполнен"));
        return;
    }
    auto it = fProviders.find(m.provider.toLower());
    if (it == fProviders.end() || it->second.sql.isEmpty()) {
        Fault(m.id, QStringLiteral("Провайдер \"%1\" не подготовлен сервером").arg(m.provider));
        return;
    }
    Provider &p = it->second;
    try {
        const TDeadlineScope deadline(Db(), p.timeLimitMs);
        if (m.restart) {
            p.Reset();
            p.cursor = std::make_unique<SqlQuery>(Db(), p.sql);
            p.cursor->BindAll(p.params);
            p.pendingRow = p.cursor->Next();
            p.eof = false;
            const int n = p.cursor->ColumnCount();
            p.fields.resize(n);
            for (int i = 0; i < n; ++i)
                p.fields[i] = FieldDef{p.cursor->ColumnName(i), p.cursor->ColumnType(i)};
        } else if (!p.cursor && !p.eof) {
            // The cursor broke on an error: running the query again would repeat the rows sent.
            Fault(m.id, QStringLiteral("Чтение набора данных \"%1\" прервано ошибкой: откройте его заново").arg(m.provider));
            return;
        }
    } catch (const SqlError &e) {
        p.Reset();
        p.eof = false;
        Fault(m.id, DbErrorText(e));
        return;
    }
    // Past the end (or re-positioned since) a continuation gets an empty last packet.
    fStream = PacketStream{m.id, it->first, m.count > 0 ? m.count : -1};
    ContinueStream();
}

// Writes the frames of the reply under way while the socket takes them.
void ServerSession::ContinueStream()
{
    while (fStream && !fClosing && fSocket->bytesToWrite() < kStreamBuffer) {
        const auto it = fProviders.find(fStream->provider);
        if (it == fProviders.end()) {
            fStream.reset();
            break;
        }
        Provider &p = it->second;
        try {
            bool last = false;
            const TDeadlineScope deadline(Db(), p.timeLimitMs);
            Send(fPackets.NextFrame(p, fStream->id, fStream->rowsLeft, last));
            // A client that takes the frames is not silent.
            fLastHeard = fEngine.Now();
            if (last)
                fStream.reset();
        } catch (const PacketTooLarge &e) {
            p.Reset();
            p.eof = false;
            Fault(fStream->id, e.Text());
            fStream.reset();
        } catch (const SqlError &e) {
            p.Reset();
            p.eof = false;
            Fault(fStream->id, DbErrorText(e));
            fStream.reset();
        } catch (const std::exception &e) {
            qCWarning(lcServer).noquote() << "reading rows failed:" << e.what();
            fStream.reset();
            Drop("the request could not be handled");
            return;
        }
    }
    // Requests that came in meanwhile.
    if (!fStream && !fClosing && fDecoder.Buffered() > 0)
        ProcessFrames();
}

void ServerSession::HandleApplyUpdates(const QByteArray &payload)
{
    ApplyUpdatesMsg m;
    if (!Decode(payload, m)) {
        Close();
        return;
    }
    auto it = fProviders.find(m.provider.toLower());
    Send(Encode(ApplyDelta(*this, it == fProviders.end() ? nullptr : &it->second, m)));
}

void ServerSession::HandleCallbackResult(const QByteArray &payload)
{
    CallbackResultMsg m;
    if (!Decode(payload, m)) {
        Close();
        return;
    }
    auto it = fPendingCallbacks.find(m.id);
    if (it == fPendingCallbacks.end())
        return;
    fEngine.RecordOutcome({fUserId, it->second, m.ok, m.error, m.args});
    fPendingCallbacks.erase(it);
}

void ServerSession::SetLoggedIn(bool v)
{
    fLoggedIn = v;
    fOpenObject = 0;
    fSynhroMarks.clear();
    fLoginMark = v ? ServerTimeMark() : QString();
}

QString ServerSession::SynhroMark(int kind) const
{
    const auto it = fSynhroMarks.find(kind);
    return it != fSynhroMarks.end() ? it->second : fLoginMark;
}

void ServerSession::SetSynhroMark(int kind, const QString &mark)
{
    fSynhroMarks[kind] = mark;
}

QString ServerTimeMark()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}
