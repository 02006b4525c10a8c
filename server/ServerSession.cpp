#include "ServerSession.h"
#include "DeltaApply.h"
#include "ServerEngine.h"
#include "ServerLog.h"

using namespace vlproto;

ServerSession::ServerSession(ServerEngine &engine, QTcpSocket *socket)
    : QObject(&engine), fEngine(engine), fSocket(socket)
{
    fSocket->setParent(this);
    fSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(fSocket, &QTcpSocket::readyRead, this, &ServerSession::OnReadyRead);
    connect(fSocket, &QTcpSocket::disconnected, this, &ServerSession::Close);
}

ServerSession::~ServerSession() = default;

void ServerSession::Close()
{
    if (fClosing)
        return;
    fClosing = true;
    fProviders.clear();
    fSocket->disconnectFromHost();
    deleteLater();
}

Provider &ServerSession::GetProvider(const QString &name)
{
    Provider &p = fProviders[name.toLower()];
    p.name = name;
    return p;
}

void ServerSession::Send(const QByteArray &payload)
{
    if (fSocket->state() == QAbstractSocket::ConnectedState)
        fSocket->write(EncodeFrame(payload));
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
    fSocket->flush();
}

void ServerSession::OnReadyRead()
{
    fDecoder.Append(fSocket->readAll());
    QByteArray payload;
    while (!fClosing) {
        const auto r = fDecoder.Next(payload);
        if (r == FrameDecoder::Result::NeedMore)
            return;
        if (r == FrameDecoder::Result::Error) {
            Close();
            return;
        }
        Handle(payload);
    }
}

void ServerSession::Handle(const QByteArray &payload)
{
    const auto type = MsgType(PeekType(payload));
    if (!fHelloDone && type != MsgType::Hello) {
        Close();
        return;
    }
    switch (type) {
    case MsgType::Hello: HandleHello(payload); break;
    case MsgType::Call: HandleCall(payload); break;
    case MsgType::GetRecords: HandleGetRecords(payload); break;
    case MsgType::ApplyUpdates: HandleApplyUpdates(payload); break;
    case MsgType::CallbackResult: HandleCallbackResult(payload); break;
    default: Close(); // a message the server never accepts, or garbage
    }
}

void ServerSession::HandleHello(const QByteArray &payload)
{
    HelloMsg m;
    if (fHelloDone || !Decode(payload, m)) {
        Close();
        return;
    }
    fHelloDone = true;
    fUserId = fEngine.Authenticate(m.user, m.password);
    if (fUserId <= 0) {
        Send(Encode(WelcomeMsg{-1, QStringLiteral("Неверное имя пользователя или пароль")}));
        fSocket->flush();
        Close();
        return;
    }
    fRoleId = fEngine.Db().Scalar(QStringLiteral("SELECT IdRole FROM Users WHERE Id = ?"), {fUserId}).toInt();
    fDecoder.SetMaxFrame(kMaxFrameSize);
    Send(Encode(WelcomeMsg{1, QString()}));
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
        fEngine.Db().Rollback();
        Fault(m.id, DbErrorText(e));
    } catch (const std::exception &e) {
        Fault(m.id, QString::fromUtf8(e.what()));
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
        PacketMsg out;
        out.id = m.id;
        if (m.restart) {
            p.Reset();
            p.cursor = std::make_unique<SqlQuery>(fEngine.Db(), p.sql);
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
        // Past the end (or re-positioned since) a continuation gets an empty last packet.
        out.fields = p.fields;
        const int n = p.fields.size();
        if (m.count > 0)
            out.rows.reserve(m.count);
        while (p.cursor && p.pendingRow && (m.count <= 0 || out.rows.size() < m.count)) {
            Row row(n);
            // Date-times stay as stored text: the packet writer reads them without a time-zone pass.
            for (int i = 0; i < n; ++i)
                row[i] = p.fields[i].type == FieldType::DateTime ? p.cursor->Value(i) : CoerceToField(p.cursor->Value(i), p.fields[i].type);
            out.rows.append(std::move(row));
            p.pendingRow = p.cursor->Next();
        }
        out.eof = !p.pendingRow;
        if (out.eof) {
            p.cursor.reset();
            p.eof = true;
        }
        Send(Encode(out));
    } catch (const SqlError &e) {
        p.Reset();
        p.eof = false;
        Fault(m.id, DbErrorText(e));
    }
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
