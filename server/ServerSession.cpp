#include "ServerSession.h"
#include "ServerEngine.h"
#include <QSet>

using namespace vlproto;

ServerSession::ServerSession(ServerEngine &engine, QTcpSocket *socket)
    : QObject(&engine), fEngine(engine), fSocket(socket)
{
    fSocket->setParent(this);
    fSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(fSocket, &QTcpSocket::readyRead, this, &ServerSession::OnReadyRead);
    // Always from the event loop: never inside another session's method that writes to this socket.
    connect(fSocket, &QTcpSocket::bytesWritten, this, &ServerSession::ContinueStream, Qt::QueuedConnection);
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
    fLargestFrame = qMax(fLargestFrame, payload.size());
    if (fSocket->state() != QAbstractSocket::ConnectedState)
        return;
    // The length and the payload go into the socket's buffer one after the other: no copy of
    // a whole frame first.
    char length[4];
    qToBigEndian<quint32>(quint32(payload.size()), length);
    fSocket->write(length, 4);
    fSocket->write(payload);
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
    // Behind a reply still being sent a client has no reason to pile up requests.
    if (fStream && fDecoder.Buffered() > qsizetype(kMaxFrameSize)) {
        Close();
        return;
    }
    ProcessFrames();
}

void ServerSession::ProcessFrames()
{
    if (fInFrames)
        return;
    fInFrames = true;
    QByteArray payload;
    while (!fClosing && !fStream) {
        const auto r = fDecoder.Next(payload);
        if (r == FrameDecoder::Result::NeedMore)
            break;
        if (r == FrameDecoder::Result::Error) {
            Close();
            break;
        }
        Handle(payload);
    }
    fInFrames = false;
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
    const ServerMethod *method = fEngine.Methods().Find(m.method);
    if (!method) {
        Fault(m.id, QStringLiteral("Метод \"%1\" не найден на сервере").arg(m.method));
        return;
    }
    try {
        MethodContext ctx(*this, m.method, m.args);
        const QVariant result = (*method)(ctx);
        if (fClosing)
            return;
        Send(Encode(ReturnMsg{m.id, result, m.args}));
    } catch (const MethodError &e) {
        Fault(m.id, e.Text());
    } catch (const SqlError &e) {
        fEngine.Db().Rollback();
        Fault(m.id, QStringLiteral("Ошибка базы данных: %1").arg(e.Text()));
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
    auto it = fProviders.find(m.provider.toLower());
    if (it == fProviders.end() || it->second.sql.isEmpty()) {
        Fault(m.id, QStringLiteral("Провайдер \"%1\" не подготовлен сервером").arg(m.provider));
        return;
    }
    Provider &p = it->second;
    try {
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
    } catch (const SqlError &e) {
        p.Reset();
        p.eof = false;
        Fault(m.id, QStringLiteral("Ошибка базы данных: %1").arg(e.Text()));
        return;
    }
    // Past the end (or re-positioned since) a continuation gets an empty last packet.
    fStream = PacketStream{m.id, it->first, m.count > 0 ? m.count : -1};
    ContinueStream();
}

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
            Send(fPackets.NextFrame(p, fStream->id, fStream->rowsLeft, last));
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
            Fault(fStream->id, QStringLiteral("Ошибка базы данных: %1").arg(e.Text()));
            fStream.reset();
        }
    }
    // Requests that came in meanwhile.
    if (!fStream && !fClosing && fDecoder.Buffered() > 0)
        ProcessFrames();
}

namespace {

int FieldIndex(const QVector<FieldDef> &fields, const QString &name)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString Quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

} // namespace

void ServerSession::HandleApplyUpdates(const QByteArray &payload)
{
    ApplyUpdatesMsg m;
    if (!Decode(payload, m)) {
        Close();
        return;
    }
    for (DeltaRow &row : m.rows)
        for (int i = 0; i < m.fields.size(); ++i)
            if (m.fields[i].type == FieldType::DateTime) {
                if (i < row.oldValues.size())
                    row.oldValues[i] = DateTimeCell(row.oldValues[i]);
                if (i < row.newValues.size())
                    row.newValues[i] = DateTimeCell(row.newValues[i]);
            }
    ApplyResultMsg out;
    out.id = m.id;
    auto it = fProviders.find(m.provider.toLower());
    const Provider *p = it == fProviders.end() ? nullptr : &it->second;
    SqlDb &db = fEngine.Db();
    auto failAll = [&](const QString &text) {
        out.errorCount = m.rows.size();
        for (int i = 0; i < m.rows.size(); ++i)
            out.errors.append({i, text});
        Send(Encode(out));
    };
    if (!p || p->updateTable.isEmpty()) {
        failAll(QStringLiteral("Набор данных \"%1\" доступен только для чтения").arg(m.provider));
        return;
    }
    // Only fields of the update table that the provider's query returns take part; names come
    // from the schema and the query, never from the client.
    QSet<QString> tableFields, queryFields;
    const QStringList declared = db.TableFields(p->updateTable);
    for (const QString &f : declared)
        tableFields.insert(f.toLower());
    try {
        const SqlQuery query(db, p->sql);
        for (int i = 0; i < query.ColumnCount(); ++i)
            queryFields.insert(query.ColumnName(i).toLower());
    } catch (const SqlError &e) {
        failAll(e.Text());
        return;
    }
    tableFields.intersect(queryFields);
    QVector<int> keyIdx;
    for (const QString &k : p->keyFields)
        keyIdx.append(FieldIndex(m.fields, k));
    if (tableFields.isEmpty() || keyIdx.contains(-1)) {
        failAll(QStringLiteral("Нет ключевого поля для сохранения изменений"));
        return;
    }
    auto inTable = [&](int i) { return tableFields.contains(m.fields[i].name.toLower()); };

    out.insertedIds.resize(m.rows.size());
    try {
        db.Begin();
    } catch (const SqlError &e) {
        failAll(e.Text());
        return;
    }
    for (int r = 0; r < m.rows.size(); ++r) {
        const DeltaRow &row = m.rows[r];
        try {
            QStringList where;
            QVariantList whereParams;
            for (int k : keyIdx) {
                where << Quoted(m.fields[k].name) + QStringLiteral(" IS ?");
                whereParams << row.oldValues.value(k);
            }
            if (row.kind == DeltaKind::Insert) {
                QStringList cols, marks;
                QVariantList vals;
                for (int i = 0; i < m.fields.size(); ++i)
                    if (inTable(i) && (row.changed.value(i) || !row.newValues.value(i).isNull())) {
                        cols << Quoted(m.fields[i].name);
                        marks << QStringLiteral("?");
                        vals << row.newValues.value(i);
                    }
                const QString sql = cols.isEmpty()
                    ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(Quoted(p->updateTable))
                    : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(Quoted(p->updateTable), cols.join(','), marks.join(','));
                db.Exec(sql, vals);
                out.insertedIds[r] = db.LastInsertId();
                continue;
            }
            if (row.kind == DeltaKind::Delete) {
                db.Exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(Quoted(p->updateTable), where.join(QStringLiteral(" AND "))), whereParams);
                if (db.Changes() == 0)
                    throw SqlError(QStringLiteral("Запись не найдена: возможно, она удалена другим пользователем"));
                continue;
            }
            QStringList sets;
            QVariantList setParams;
            for (int i = 0; i < m.fields.size(); ++i) {
                if (!row.changed.value(i) || !inTable(i))
                    continue;
                sets << Quoted(m.fields[i].name) + QStringLiteral(" = ?");
                setParams << row.newValues.value(i);
                // The row must still hold what the client read, else someone else changed it.
                const FieldType t = m.fields[i].type;
                if (t != FieldType::DateTime && t != FieldType::Blob && !keyIdx.contains(i)) {
                    where << Quoted(m.fields[i].name) + QStringLiteral(" IS ?");
                    whereParams << row.oldValues.value(i);
                }
            }
            if (sets.isEmpty())
                continue;
            db.Exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(Quoted(p->updateTable), sets.join(','), where.join(QStringLiteral(" AND "))),
                    setParams + whereParams);
            if (db.Changes() == 0)
                throw SqlError(QStringLiteral("Запись изменена или удалена другим пользователем"));
        } catch (const SqlError &e) {
            ++out.errorCount;
            out.errors.append({r, e.Text()});
        }
    }
    try {
        if (m.maxErrors >= 0 && out.errorCount > m.maxErrors) {
            db.Rollback();
            out.insertedIds.fill(0);
        } else {
            db.Commit();
        }
    } catch (const SqlError &e) {
        db.Rollback();
        failAll(e.Text());
        return;
    }
    Send(Encode(out));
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
