#include "ServerSession.h"
#include <QDateTime>
#include "DeltaApply.h"
#include "ServerEngine.h"
#include "ServerLog.h"
#include "WorkerPool.h"
#include <QLocale>
#include <sqlite3.h>

using namespace vlproto;

ServerSession::ServerSession(ServerEngine &engine, QTcpSocket *socket)
    : QObject(&engine), fEngine(engine), fSocket(socket), fPeer(socket->peerAddress())
{
    fSocket->setParent(this);
    fSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // The socket holds little of its own: the rest waits in the kernel until it is read.
    fSocket->setReadBufferSize(4 * kReadChunk);
    connect(fSocket, &QTcpSocket::readyRead, this, &ServerSession::OnReadyRead);
    connect(fSocket, &QTcpSocket::disconnected, this, &ServerSession::Close);
    connect(fSocket, &QTcpSocket::bytesWritten, this, &ServerSession::Account);
    // Always from the event loop: never inside another session's method that writes to this socket.
    connect(fSocket, &QTcpSocket::bytesWritten, this, &ServerSession::ContinueStream, Qt::QueuedConnection);
    fLastHeard = fEngine.Now();
    fConnectedAt = fLastHeard;
    fDeadline = fLastHeard + fEngine.Config().greetingTimeoutMs;
}

SqlDb &ServerSession::Db()
{
    SqlDb *db = WorkerPool::CurrentDb();
    return db ? *db : fEngine.Db();
}

ServerSession::~ServerSession()
{
    fEngine.ReleaseLogin(this);
    fEngine.AddBuffered(-fAccounted);
}

void ServerSession::Close()
{
    if (fClosing)
        return;
    fClosing = true;
    fGone = true;
    // From here the user no longer counts as connected.
    fLoggedIn = false;
    fEngine.ReleaseLogin(this);
    const bool waiting = !fQueue.empty();
    fQueue.clear();
    fQueued = 0;
    if (!fRunning)
        fStream.reset();
    fSocket->disconnectFromHost();
    // A call under way, or still waiting for a worker, is of no use to anyone now.
    if (fRunning || waiting)
        qCInfo(lcServer).noquote() << "the work of a closed connection cancelled (user" << fUserId << ")";
    if (fRunning)
        fEngine.Pool().Cancel(fToken);
    Finish();
}

// Ends the session once no job of it runs; cursors are closed on the worker that owns them.
void ServerSession::Finish()
{
    if (!fClosing || fRunning)
        return;
    if (fWorker >= 0 && fEngine.Pool().Running()) {
        Dispatch(JobKind::Cleanup, QByteArray());
        return;
    }
    if (fWorker < 0)
        fProviders.clear();
    Account();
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
    // What it held no longer counts, though a job of it may still be ending.
    Account();
}

void ServerSession::Fail(const char *why)
{
    if (WorkerPool::CurrentDb())
        fDropReason = why;
    else
        Drop(why);
}

// The session's share of the engine's buffered bytes: what it read and has not handled, and
// what waits to be sent.
void ServerSession::Account()
{
    fUnsent = fClosing ? 0 : fSocket->bytesToWrite();
    const qint64 now = fClosing ? 0 : fDecoder.Buffered() + fQueued + fSocket->bytesToWrite();
    fEngine.AddBuffered(now - fAccounted);
    fAccounted = now;
}

void ServerSession::CheckDeadlines(qint64 now)
{
    if (fClosing)
        return;
    const ServerConfig &cfg = fEngine.Config();
    if (!fLoggedIn && fDeadline > 0 && now > fDeadline && !fRunning)
        Drop(fHelloDone ? "no login in time" : "no greeting in time");
    else if (fFrameStarted >= 0 && now - fFrameStarted > cfg.frameTimeoutMs)
        Drop("a frame was not finished in time");
    else if (fLoggedIn && !fRunning && now - fLastHeard > 3 * qint64(cfg.pingInterval))
        Drop("silent for three keep-alive intervals");
}

void ServerSession::CheckCall(qint64 now)
{
    RepeatProgress(now);
    if (!fRunning || !fClock || fAnswered)
        return;
    const qint64 deadline = fClock->deadline.load();
    if (deadline <= 0 || now <= deadline)
        return;
    if (!fCancelled) {
        fCancelled = true;
        fEngine.Pool().Cancel(fToken);
    }
    // The work does not stop (it is not in the database): the client is answered anyway, and
    // the session's further requests wait until the worker is free.
    if (now > deadline + kAnswerGraceMs && fClock->id.load() != 0) {
        fAnswered = true;
        fAnsweredId = fClock->id.load();
        qCWarning(lcServer).noquote() << "a call of user" << fUserId << "did not stop at its deadline";
        Write(Encode(FaultMsg{fClock->id.load(), DeadlineText(fClock->limitMs.load())}));
    }
}

Provider &ServerSession::GetProvider(const QString &name)
{
    // From the event loop a worker may be stepping this provider's cursor (on a connection the
    // event loop must not use): a fault of the caller, refused before it corrupts the statement.
    if (!WorkerPool::CurrentDb() && (fRunning || fWorker >= 0))
        throw std::logic_error("a provider of a session reached outside its worker");
    Provider &p = fProviders[name.toLower()];
    p.name = name;
    return p;
}

void ServerSession::Send(const QByteArray &payload)
{
    if (WorkerPool::CurrentDb() && fOut) {
        fOut->append(payload);
        return;
    }
    Write(payload);
}

void ServerSession::Write(const QByteArray &payload)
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
    else if (!fEngine.MakeRoom(this, 0))
        Drop("the server's buffers are full");
}

void ServerSession::Fault(quint32 id, const QString &text)
{
    Send(Encode(FaultMsg{id, text}));
}

void ServerSession::SendCallback(int operation, const QVariantList &args)
{
    if (!fCallback || (!WorkerPool::CurrentDb() && fClosing))
        return;
    quint32 id = 0;
    {
        std::lock_guard lock(fCallbackMutex);
        id = fNextCallbackId++;
        fPendingCallbacks[id] = operation;
    }
    Send(Encode(CallbackMsg{id, operation, args}));
    if (!WorkerPool::CurrentDb() && !fClosing)
        fSocket->flush();
}

void ServerSession::SendCallbackNow(int operation, const QVariantList &args)
{
    if (!fCallback)
        return;
    quint32 id = 0;
    {
        std::lock_guard lock(fCallbackMutex);
        id = fNextCallbackId++;
        fPendingCallbacks[id] = operation;
    }
    const QByteArray payload = Encode(CallbackMsg{id, operation, args});
    if (!WorkerPool::CurrentDb()) {
        Write(payload);
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, payload] {
            Write(payload);
            if (!fClosing)
                fSocket->flush();
        },
        Qt::QueuedConnection);
}

void ServerSession::SendProgress(const QVariantList &args, bool more)
{
    fProgressSent = more ? fEngine.Now() : -1;
    SendCallbackNow(1, args);
}

void ServerSession::RepeatProgress(qint64 now)
{
    qint64 sent = fProgressSent.load();
    if (sent < 0 || now - sent < kProgressBeatMs || fClosing)
        return;
    // Lost to the run's own report or to its end: nothing to repeat.
    if (fProgressSent.compare_exchange_strong(sent, now))
        SendCallbackNow(1, {QStringLiteral("-1"), QStringLiteral("-1"), true});
}

bool ServerSession::AnswerAtOnce(const QByteArray &payload)
{
    // StopCalc carries no data: a large call is not decoded here only to be decoded again.
    if (!fLoggedIn || payload.size() > kStopCallMax)
        return false;
    CallMsg m;
    if (!Decode(payload, m) || m.method.compare(QLatin1String("StopCalc"), Qt::CaseInsensitive) != 0)
        return false;
    fEngine.CountCall(QStringLiteral("StopCalc"));
    fStopCalc = true;
    Write(Encode(ReturnMsg{m.id, QVariant(), m.args, QVector<bool>(m.args.size(), false)}));
    return true;
}

void ServerSession::OnReadyRead()
{
    fReadPending = false;
    if (fClosing)
        return;
    // The rest of a large frame is read in the engine's turns, shared with the other large ones.
    if (fDecoder.InLargeFrame())
        QueueRead();
    else
        ReadPiece(kReadChunk);
}

void ServerSession::QueueRead()
{
    if (!fReadQueued) {
        fReadQueued = true;
        fEngine.WaitToRead(this);
    }
}

qint64 ServerSession::ReadTurn(qint64 max)
{
    fReadQueued = false;
    return ReadPiece(max);
}

qint64 ServerSession::ReadPiece(qint64 max)
{
    if (fClosing)
        return 0;
    const ServerConfig &cfg = fEngine.Config();
    // A piece at a time: a connection with much to read lets the others in between.
    const qint64 incoming = qMin(fSocket->bytesAvailable(), max);
    if (incoming <= 0)
        return 0;
    if (fDecoder.Buffered() + fQueued + incoming > cfg.maxSessionBuffer) {
        Drop("more unhandled data than a session may hold");
        return 0;
    }
    if (!fEngine.MakeRoom(this, incoming)) {
        Drop("the server's buffers are full");
        return 0;
    }
    fDecoder.Append(fSocket->read(incoming));
    ProcessFrames();
    if (!fClosing && fSocket->bytesAvailable() > 0) {
        if (fDecoder.InLargeFrame()) {
            QueueRead();
        } else if (!fReadPending) {
            fReadPending = true;
            QMetaObject::invokeMethod(this, &ServerSession::OnReadyRead, Qt::QueuedConnection);
        }
    }
    return incoming;
}

// Takes the whole frames read: a greeting and callback results at once, requests into the
// session's queue.
void ServerSession::ProcessFrames()
{
    if (fInFrames || fClosing)
        return;
    fInFrames = true;
    QByteArray payload;
    try {
        while (!fClosing) {
            const auto r = fDecoder.Next(payload);
            if (r == FrameDecoder::Result::NeedMore)
                break;
            if (r == FrameDecoder::Result::Error) {
                fInFrames = false;
                Drop("a malformed or oversized frame");
                return;
            }
            fLastHeard = fEngine.Now();
            const auto type = MsgType(PeekType(payload));
            if (!fHelloDone && type != MsgType::Hello) {
                Drop("no greeting first");
                break;
            }
            // Nothing else is taken while the greeting's password is being checked.
            if (fHelloDone && fUserId <= 0) {
                Drop("a request before the greeting was answered");
                break;
            }
            switch (type) {
            case MsgType::Hello: HandleHello(payload); break;
            case MsgType::CallbackResult: HandleCallbackResult(payload); break;
            case MsgType::Call:
                if (!AnswerAtOnce(payload))
                    Dispatch(JobKind::Call, std::move(payload));
                break;
            case MsgType::GetRecords: Dispatch(JobKind::GetRecords, std::move(payload)); break;
            case MsgType::ApplyUpdates: Dispatch(JobKind::ApplyUpdates, std::move(payload)); break;
            default: Drop("an unknown message"); // a message the server never accepts, or garbage
            }
            payload = QByteArray();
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
    // The requests read together start now: a call takes along the requests for rows behind it.
    Pump();
    fFrameStarted = fDecoder.Buffered() > 0 ? (fFrameStarted >= 0 ? fFrameStarted : fEngine.Now()) : -1;
    Account();
}

// Queues a request; it runs once the requests before it (and a reply being sent) are done.
void ServerSession::Dispatch(JobKind kind, QByteArray payload)
{
    if (kind == JobKind::Cleanup) {
        fQueue.push_front(Job{kind, {}, {}});
    } else {
        fQueued += payload.size();
        fQueue.push_back(Job{kind, std::move(payload), {}});
    }
    if (!fInFrames || kind == JobKind::Cleanup)
        Pump();
}

bool ServerSession::RunInTurn(std::function<void(ServerSession &)> work)
{
    if (fClosing)
        return false;
    fQueue.push_back(Job{JobKind::Task, {}, std::move(work)});
    if (!fInFrames)
        Pump();
    return true;
}

void ServerSession::Pump()
{
    if (fRunning || fQueue.empty())
        return;
    // Rows still being sent go first; the cleanup of a closed session does not wait.
    if ((fStream || fClosing) && fQueue.front().kind != JobKind::Cleanup && fQueue.front().kind != JobKind::Continue)
        return;
    // A call takes along the requests for rows queued right behind it (those of the providers it
    // positions): one turn of a worker answers them all.
    std::vector<Job> jobs;
    do {
        fQueued -= fQueue.front().payload.size();
        jobs.push_back(std::move(fQueue.front()));
        fQueue.pop_front();
    } while (jobs.front().kind != JobKind::ApplyUpdates && jobs.front().kind != JobKind::Cleanup
             && jobs.front().kind != JobKind::Task && jobs.size() < kJobsPerTurn && !fQueue.empty()
             && fQueue.front().kind == JobKind::GetRecords);
    fRunning = true;
    fCancelled = false;
    fAnswered = false;
    fClock = std::make_shared<CallClock>();
    WorkerPool &pool = fEngine.Pool();
    fToken = pool.NewToken();
    const int worker = fWorker;
    const bool isLong = worker < 0 && ReadsClientQuery(jobs);
    pool.Post(fToken, worker, [this, jobs = std::move(jobs)](WorkerPool::Worker &w) mutable { RunJob(std::move(jobs), w.index); },
              isLong);
    Account();
}

bool ServerSession::ReadsClientQuery(const std::vector<Job> &jobs) const
{
    // No job of the session runs: its providers are the event loop's to read.
    const auto limited = [this](const QString &name) {
        const auto it = fProviders.find(name.toLower());
        return it != fProviders.end() && it->second.timeLimitMs > 0;
    };
    for (const Job &j : jobs) {
        if (j.kind == JobKind::Continue && fStream && limited(fStream->provider))
            return true;
        GetRecordsMsg m;
        if (j.kind == JobKind::GetRecords && Decode(j.payload, m) && limited(m.provider))
            return true;
    }
    return false;
}

// On a worker: the jobs' work, in order; their frames go back to the event loop, which writes
// them. A reply left streaming (or a failed connection) sends the jobs after it back to the queue.
void ServerSession::RunJob(std::vector<Job> jobs, int worker)
{
    JobResult r;
    r.worker = worker;
    fOut = &r.frames;
    fDropReason.clear();
    size_t done = 0;
    for (; done < jobs.size(); ++done) {
        if (done > 0 && (fStream || !fDropReason.isEmpty()))
            break;
        auto &[kind, payload, task] = jobs[done];
        // The work of a connection that is gone is of no use: only its cursors are closed.
        if (fGone && kind != JobKind::Cleanup)
            continue;
        r.replies.emplace_back(0, r.frames.size());
        fRights = RequestRights();
        if (done > 0) {
            fClock->id = 0;
            fClock->deadline = 0;
        }
        try {
            switch (kind) {
            case JobKind::Call: HandleCall(std::exchange(payload, QByteArray())); break;
            case JobKind::GetRecords: HandleGetRecords(payload); break;
            case JobKind::ApplyUpdates: HandleApplyUpdates(payload); break;
            case JobKind::Continue: StreamFrames(); break;
            case JobKind::Cleanup: fProviders.clear(); break;
            case JobKind::Task: task(*this); break;
            }
        } catch (const std::exception &e) {
            qCWarning(lcServer).noquote() << "unexpected failure:" << e.what();
            fDropReason = "the request could not be handled";
        }
        r.replies.back().first = fClock->id.load();
    }
    fOut = nullptr;
    for (size_t i = done; i < jobs.size(); ++i)
        r.left.push_back(std::move(jobs[i]));
    r.cursors = AnyCursor();
    r.dropReason = fDropReason;
    QMetaObject::invokeMethod(this, [this, r = std::move(r)]() mutable { JobDone(std::move(r)); }, Qt::QueuedConnection);
}

ServerSession::RequestRights &ServerSession::Rights()
{
    // A session whose role changed (a new login) reads them again.
    if (fRights.role != fRoleId.load())
        fRights = RequestRights{fRoleId.load(), {}, {}, {}, {}, {}};
    return fRights;
}

bool ServerSession::AnyCursor() const
{
    for (const auto &[name, p] : fProviders)
        if (p.cursor)
            return true;
    return false;
}

void ServerSession::JobDone(JobResult r)
{
    fRunning = false;
    fClock.reset();
    const int before = fWorker;
    fWorker = r.cursors ? r.worker : -1;
    if (before != fWorker) {
        if (before >= 0)
            fEngine.Pool().Pin(before, -1);
        if (fWorker >= 0)
            fEngine.Pool().Pin(fWorker, +1);
    }
    if (fClosing) {
        Finish();
        return;
    }
    // A reply already given (its request ran past its deadline) is not given twice.
    for (size_t i = 0; i < r.replies.size(); ++i) {
        const qsizetype end = i + 1 < r.replies.size() ? r.replies[i + 1].second : r.frames.size();
        if (fAnswered && r.replies[i].first == fAnsweredId) {
            if (i + 1 == r.replies.size())
                fStream.reset();
            continue;
        }
        for (qsizetype f = r.replies[i].second; f < end; ++f)
            Write(r.frames[f]);
    }
    // Requests the turn left wait at the head of the queue, in their order.
    for (auto it = r.left.rbegin(); it != r.left.rend(); ++it) {
        fQueued += it->payload.size();
        fQueue.push_front(std::move(*it));
    }
    fLastHeard = fEngine.Now();
    if (!r.dropReason.isEmpty()) {
        Drop(r.dropReason.constData());
        return;
    }
    if (fClosing)
        return;
    fSocket->flush();
    if (fStream)
        ContinueStream();
    Pump();
    // Frames may have waited behind the reply.
    if (!fClosing && fDecoder.Buffered() > 0)
        ProcessFrames();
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
                Write(Encode(WelcomeMsg{-1, QStringLiteral("Сервер не может проверить пользователя: %1").arg(DbErrorText(e))}));
                fSocket->flush();
                Close();
                return;
            }
            fDecoder.SetMaxFrame(kMaxFrameSize);
            // Login must follow within the greeting time.
            fDeadline = fEngine.Now() + fEngine.Config().greetingTimeoutMs;
            fLastHeard = fEngine.Now();
            Write(Encode(WelcomeMsg{1, QString()}));
            return;
        }
        Write(Encode(WelcomeMsg{-1, text}));
        fSocket->flush();
        Close();
    });
    m.password.fill(QLatin1Char(' '));
}

void ServerSession::StartClock(int limitMs)
{
    fClock->limitMs = limitMs;
    fClock->deadline = fEngine.Now() + limitMs;
}

QString DeadlineText(int limitMs)
{
    return QStringLiteral("Запрос выполнялся дольше %1 с и прерван сервером").arg(QLocale(QLocale::Russian).toString(limitMs / 1000.0, 'g', 3));
}

void ServerSession::HandleCall(QByteArray payload)
{
    CallMsg m;
    bool overLimits = false;
    const bool decoded = Decode(payload, m, &overLimits);
    payload = QByteArray();
    if (!decoded) {
        if (!overLimits) {
            Fail("a malformed call");
            return;
        }
        // Refused before anything of it is kept; nothing of it goes back.
        qCWarning(lcServer).noquote() << "a call of user" << fUserId << "past the bounds of a message refused:" << m.method.left(64);
        m.args.clear();
        Fault(m.id, QStringLiteral("Вызов отклонён сервером: в нём больше %1 аргументов или %2 значений").arg(vlproto::kMaxArgs).arg(vlproto::kMaxValues));
        return;
    }
    fClock->id = m.id;
    const MethodRegistry::Entry *entry = fEngine.Methods().Find(m.method);
    if (!entry) {
        Fault(m.id, QStringLiteral("Метод \"%1\" не найден на сервере").arg(m.method));
        return;
    }
    fEngine.CountCall(entry->name);
    if (entry->name.startsWith(QLatin1String("DoRaschet")) || entry->name == QLatin1String("FindDataErrors")
        || entry->name == QLatin1String("CalcUchTeploPoteri") || entry->name == QLatin1String("CalcAllUchTeploPoteri"))
        fEngine.LogCalcCall(entry->name, m.args.mid(0, 8));
    else if (entry->name == QLatin1String("SourceDat") || entry->name == QLatin1String("SourceUchDat") || entry->name == QLatin1String("CTPDat")
             || entry->name == QLatin1String("Kadastr") || entry->name == QLatin1String("IamLive") || entry->name == QLatin1String("UchDam"))
        fEngine.LogInputCall(entry->name, m.args.mid(0, 8));
    const int limitMs = fEngine.CallTimeLimit(entry->name);
    StartClock(limitMs);
    SqlDb &db = Db();
    const TDeadlineScope deadline(db, limitMs);
    try {
        const QString refused = rights::CheckCall(*this, entry->name, entry->rule, m.args);
        if (!refused.isEmpty()) {
            qCInfo(lcServer).noquote() << "refused:" << entry->name << "user" << fUserId << refused;
            Fault(m.id, refused);
            return;
        }
        MethodContext ctx(*this, entry->name, m.args);
        const QVariant result = entry->method(ctx);
        // Only the arguments the method overwrote go back: the client keeps its own of the rest.
        Send(Encode(ReturnMsg{m.id, result, m.args, ctx.Changed()}));
    } catch (const MethodError &e) {
        db.Rollback();
        Fault(m.id, e.Text());
    } catch (const SqlError &e) {
        db.Rollback();
        Fault(m.id, e.Code() == SQLITE_INTERRUPT ? DeadlineText(limitMs) : DbErrorText(e));
    } catch (const std::exception &e) {
        db.Rollback();
        qCWarning(lcServer).noquote() << "method" << entry->name << "failed:" << e.what();
        Fault(m.id, QStringLiteral("Внутренняя ошибка сервера при выполнении метода \"%1\"").arg(entry->name));
    }
}

void ServerSession::HandleGetRecords(const QByteArray &payload)
{
    GetRecordsMsg m;
    if (!Decode(payload, m)) {
        Fail("a malformed request for rows");
        return;
    }
    fClock->id = m.id;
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
    SqlDb &db = Db();
    const int limitMs = p.timeLimitMs > 0 ? p.timeLimitMs : fEngine.Config().callTimeoutMs;
    StartClock(limitMs);
    try {
        const TDeadlineScope deadline(db, limitMs);
        const TLengthLimitScope length(db, p.timeLimitMs > 0 ? fEngine.Config().clientValueLimit : 0);
        if (m.restart) {
            p.Reset();
            p.cursor = std::make_unique<SqlQuery>(db, p.sql);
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
        Fault(m.id, e.Code() == SQLITE_INTERRUPT ? DeadlineText(limitMs) : DbErrorText(e));
        return;
    }
    // Past the end (or re-positioned since) a continuation gets an empty last packet.
    fStream = PacketStream{m.id, it->first, m.count > 0 ? m.count : -1};
    StreamFrames();
}

bool ServerSession::RoomToStream() const
{
    return fHandedOver.load() + fUnsent.load() < 2 * kStreamBuffer;
}

bool ServerSession::SendRows(QByteArray frame, quint32 id)
{
    if (!fOut || !fOut->isEmpty()) {
        Send(frame);
        return false;
    }
    const qint64 size = frame.size();
    fHandedOver += size;
    QMetaObject::invokeMethod(
        this,
        [this, frame = std::move(frame), id, size] {
            // The deadline watch gave this reply already.
            if (!(fAnswered && fAnsweredId == id)) {
                Write(frame);
                if (!fClosing)
                    fSocket->flush();
            }
            fUnsent = fClosing ? 0 : fSocket->bytesToWrite();
            fHandedOver -= size;
        },
        Qt::QueuedConnection);
    return true;
}

// On a worker: the next frames of the reply under way, as many as the socket takes at once.
// Frames handed over as they are made go on while the socket takes them, up to kStreamTurn.
void ServerSession::StreamFrames()
{
    qint64 made = 0;
    bool handed = true;
    while (fStream && (made < kStreamBuffer || (handed && made < kStreamTurn && RoomToStream()))) {
        const auto it = fProviders.find(fStream->provider);
        if (it == fProviders.end()) {
            fStream.reset();
            break;
        }
        Provider &p = it->second;
        fClock->id = fStream->id;
        SqlDb &db = Db();
        const int limitMs = p.timeLimitMs > 0 ? p.timeLimitMs : fEngine.Config().callTimeoutMs;
        if (fClock->deadline.load() == 0)
            StartClock(limitMs);
        try {
            bool last = false;
            const TDeadlineScope deadline(db, limitMs);
            const TLengthLimitScope length(db, p.timeLimitMs > 0 ? fEngine.Config().clientValueLimit : 0);
            QByteArray frame = fPackets.NextFrame(p, fStream->id, fStream->rowsLeft, last);
            made += frame.size();
            handed = SendRows(std::move(frame), fStream->id) && handed;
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
            Fault(fStream->id, e.Code() == SQLITE_INTERRUPT ? DeadlineText(limitMs) : DbErrorText(e));
            fStream.reset();
        }
    }
}

// On the event loop: the reply under way goes on while the socket takes it.
void ServerSession::ContinueStream()
{
    // While a job runs its worker owns fStream.
    if (fRunning || fClosing || !fStream || fSocket->bytesToWrite() >= kStreamBuffer)
        return;
    // A client that takes the frames is not silent.
    fLastHeard = fEngine.Now();
    fQueue.push_front(Job{JobKind::Continue, {}, {}});
    Pump();
}

void ServerSession::HandleApplyUpdates(const QByteArray &payload)
{
    ApplyUpdatesMsg m;
    if (!Decode(payload, m)) {
        Fail("a malformed delta");
        return;
    }
    fClock->id = m.id;
    const int limitMs = fEngine.Config().callTimeoutMs;
    StartClock(limitMs);
    const TDeadlineScope deadline(Db(), limitMs);
    auto it = fProviders.find(m.provider.toLower());
    Send(Encode(ApplyDelta(*this, it == fProviders.end() ? nullptr : &it->second, m)));
}

void ServerSession::HandleCallbackResult(const QByteArray &payload)
{
    CallbackResultMsg m;
    if (!Decode(payload, m)) {
        Drop("a malformed callback result");
        return;
    }
    int operation = 0;
    {
        std::lock_guard lock(fCallbackMutex);
        auto it = fPendingCallbacks.find(m.id);
        if (it == fPendingCallbacks.end())
            return;
        operation = it->second;
        fPendingCallbacks.erase(it);
    }
    fEngine.RecordOutcome({fUserId, operation, m.ok, m.error, m.args});
}

void ServerSession::SetLoggedIn(bool v)
{
    fLoggedIn = v;
    if (!v)
        fEngine.ReleaseLogin(this);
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
