/*
 * Carries framed messages between the main thread and a server over one TCP socket that lives on a
 * thread of its own. The main thread posts sends to the transport, which cuts incoming bytes into
 * frames and files them in TConnectionShared, by reply id or as callbacks; WaitReply sleeps on the
 * condition variable there until its frame comes. BeginOpen starts connecting and Open waits for
 * the greeting; calls and record requests follow, and Close stops the thread. A loss reaches the
 * user once, either as an exception from a call or as the ConnectionLost signal.
 */
#include "platform/SocketConnection.h"
#include "platform/protocol/Frame.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QTcpSocket>
#include <QtEndian>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>

using namespace vlproto;

Q_LOGGING_CATEGORY(lcConnection, "velmor.connection", QtWarningMsg)

namespace {

const char *const kCorrupt = "получены повреждённые данные от сервера";
// Replies the main thread has not taken yet: past this the transport stops reading the socket
// (while no call waits), and the server's stream waits on the socket.
constexpr qsizetype kReadAheadBytes = 4 * 1024 * 1024;
// The limit above is checked before each read, so the queue can pass it by the frames that one
// read of up to this size completes.
constexpr qsizetype kReadBuffer = 256 * 1024;

// What the user reads of a socket failure; the socket's own text goes to the log. A peer that
// closes in the middle of a frame has cut a transfer short.
QString SocketErrorText(QAbstractSocket::SocketError e, bool midFrame)
{
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError: return QStringLiteral("сервер не принимает подключения (не запущен или другой порт)");
    case QAbstractSocket::RemoteHostClosedError:
        return midFrame ? QStringLiteral("сервер оборвал передачу данных") : QStringLiteral("сервер закрыл соединение");
    case QAbstractSocket::HostNotFoundError: return QStringLiteral("сервер с таким именем не найден");
    case QAbstractSocket::SocketTimeoutError: return QStringLiteral("истекло время ожидания");
    case QAbstractSocket::NetworkError: return QStringLiteral("ошибка сети");
    case QAbstractSocket::SocketResourceError: return QStringLiteral("системе не хватает ресурсов для соединения");
    case QAbstractSocket::SocketAccessError: return QStringLiteral("нет прав на соединение");
    default: return QStringLiteral("ошибка соединения");
    }
}

} // namespace

// State shared by the transport thread and the main thread.
struct TConnectionShared
{
    // Guards every field below. It is not recursive: release it before running a callback, or
    // before a method that locks it again, such as MarkClosed or Close.
    std::mutex m;
    std::condition_variable cv;
    // Id 0 holds the server's Welcome. An entry is erased when its last queued frame is taken, so
    // a found entry has at least one frame and front() and back() are valid.
    std::map<quint32, std::deque<QByteArray>> replies;  // frames of each reply, in arrival order
    std::set<quint32> abandoned;     // replies nobody waits for any more
    std::deque<QByteArray> callbacks;
    qsizetype queuedBytes = 0;       // in `replies`
    bool paused = false;             // the transport left data unread for that
    // An OnReadyRead is already posted; that run clears the flag, which keeps repeated asks from
    // piling up in the event queue.
    bool resumeAsked = false;
    // A count and not a flag: a callback run inside WaitReply may make a call and wait in its
    // turn.
    int waiting = 0;                 // the main thread is inside WaitReply
    // Stays true after a loss, so a live connection is connected and not closed.
    bool connected = false;
    bool closed = false;
    bool closeSeen = false;          // a call failed with the close, or Close made it
    // Written together with closed and left alone afterwards, so the first cause is the one
    // reported.
    QString closeText;
    // Restarted by each Send and each arriving frame. Timeouts measure silence, so a long reply
    // that keeps arriving does not expire.
    QElapsedTimer lastTraffic;
};

namespace {
QString LostText(const std::shared_ptr<TConnectionShared> &sh)
{
    return QStringLiteral("Связь с сервером прервана: %1").arg(sh->closeText);
}
} // namespace

// Works on the connection's thread: once constructed it is moved there and the owner reaches it by
// posted calls alone. The socket and the decoder therefore need no lock, while everything in
// fShared does.
class TSocketTransport : public QObject
{
public:
    TSocketTransport(std::shared_ptr<TConnectionShared> shared, TSocketConnection *owner)
        : fShared(std::move(shared)), fOwner(owner) {}

    // The greeting leaves as soon as the connection is made; `accepted` (frames of calls) as soon
    // as the server accepts it.
    void ConnectTo(const QString &host, quint16 port, const QByteArray &greeting, const QByteArrayList &accepted)
    {
        fAccepted = accepted;
        // Made here and not in the constructor, because a socket belongs to the thread that
        // creates it and this method already runs on the transport's.
        fSocket = new QTcpSocket(this);
        fSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Unread data stays with the system, so that a paused reader holds the server back.
        fSocket->setReadBufferSize(kReadBuffer);
        // The clock gets its first start under the same lock that publishes connected, so whoever
        // sees connected can read elapsed().
        QObject::connect(fSocket, &QTcpSocket::connected, this, [this, greeting] {
            SendFrame(greeting);
            std::lock_guard lk(fShared->m);
            fShared->connected = true;
            fShared->lastTraffic.start();
            fShared->cv.notify_all();
        });
        QObject::connect(fSocket, &QTcpSocket::readyRead, this, [this] { OnReadyRead(); });
        // One loss may raise both this signal and errorOccurred; MarkClosed keeps the text of
        // whichever came first. Bytes left in the decoder mean that a frame was cut short.
        QObject::connect(fSocket, &QTcpSocket::disconnected, this, [this] {
            MarkClosed(SocketErrorText(QAbstractSocket::RemoteHostClosedError, fDecoder.Buffered() > 0));
        });
        QObject::connect(fSocket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            qCWarning(lcConnection).noquote() << "socket error" << int(e) << fSocket->errorString();
            MarkClosed(SocketErrorText(e, fDecoder.Buffered() > 0));
        });
        fSocket->connectToHost(host, port);
    }

    // Takes bytes already framed, possibly several frames in a row, and adds no length.
    void Send(const QByteArray &frame)
    {
        if (fSocket && fSocket->state() == QAbstractSocket::ConnectedState)
            fSocket->write(frame);
    }

    // Writes one frame: the payload's length as four big-endian bytes, then the payload. A payload
    // of 300 bytes is preceded by 00 00 01 2C. Without a connected socket the frame is dropped; a
    // waiting call learns of the loss from closed.
    void SendFrame(const QByteArray &payload)
    {
        if (!fSocket || fSocket->state() != QAbstractSocket::ConnectedState)
            return;
        char length[4];
        qToBigEndian<quint32>(quint32(payload.size()), length);
        fSocket->write(length, 4);
        fSocket->write(payload);
    }

    void Shutdown()
    {
        if (fSocket) {
            // Disconnected first, because abort() emits signals that would otherwise record this
            // close as a loss. A second Shutdown finds no socket and leaves the recorded cause
            // alone.
            fSocket->disconnect(this);
            fSocket->abort();
            delete fSocket;
            fSocket = nullptr;
        }
        // Closed on purpose: no loss to report.
        MarkClosed(QStringLiteral("соединение закрыто"), false);
    }

    void OnReadyRead()
    {
        try {
            while (fSocket && fSocket->bytesAvailable() > 0) {
                {
                    // Decided afresh before each read. With 5 MiB queued and nobody waiting, the
                    // method returns and leaves the bytes in the socket; with a WaitReply in
                    // progress it reads on, since the awaited frame may be behind those queued.
                    std::lock_guard lk(fShared->m);
                    fShared->resumeAsked = false;
                    fShared->paused = fShared->queuedBytes > kReadAheadBytes && fShared->waiting == 0;
                    if (fShared->paused)
                        return;
                }
                // All the socket holds (at most its read buffer): a read that drains the buffer
                // is also what lets the socket take more from the system.
                fDecoder.Append(fSocket->readAll());
                if (!TakeFrames())
                    return;
            }
        } catch (const std::bad_alloc &) {
            // After a failed allocation the stream cannot be continued from a known point, so the
            // connection ends.
            Fail(QStringLiteral("недостаточно памяти для приёма данных от сервера"));
        }
    }

private:
    // The cause is recorded before the socket goes, so that it is the one reported.
    void Fail(const QString &text)
    {
        MarkClosed(text);
        if (fSocket)
            fSocket->abort();
    }

    // Records the first cause and wakes the waiters. The owner is told only of the loss of a
    // connection that had been made; a failed attempt is reported by Open, which finds closed set.
    void MarkClosed(const QString &text, bool report = true)
    {
        bool notifyOwner = false;
        {
            std::lock_guard lk(fShared->m);
            if (!fShared->closed) {
                fShared->closed = true;
                fShared->closeText = text;
                notifyOwner = fShared->connected && report && !fShared->closeSeen;
            }
            fShared->cv.notify_all();
        }
        if (notifyOwner) {
            QPointer<TSocketConnection> owner(fOwner);
            std::shared_ptr<TConnectionShared> sh = fShared;
            // The signal is emitted on the owner's thread, and closeSeen is tested again there: a
            // call may have thrown for the same loss while this was queued. The captured state is
            // that of the lost connection, even if the owner has since opened another.
            QMetaObject::invokeMethod(fOwner, [owner, sh, text] {
                bool seen;
                {
                    std::lock_guard lk(sh->m);
                    seen = sh->closeSeen;
                    sh->closeSeen = true;
                }
                if (owner && !seen)
                    Q_EMIT owner->ConnectionLost(text);
            }, Qt::QueuedConnection);
        }
    }

    // Cuts the buffered bytes into frames and files each one; false when the connection failed.
    bool TakeFrames()
    {
        QByteArray payload;
        bool gotCallback = false;
        bool sendAccepted = false;
        for (;;) {
            const auto r = fDecoder.Next(payload);
            // An incomplete frame stays in the decoder until the next Append.
            if (r == FrameDecoder::Result::NeedMore)
                break;
            if (r == FrameDecoder::Result::Error) {
                qCWarning(lcConnection).noquote() << fDecoder.ErrorText();
                Fail(fDecoder.ErrorText());
                return false;
            }
            const quint8 type = PeekType(payload);
            quint32 id = 0;
            bool more = false;
            // Taken anew for each frame, so the main thread can pick up replies between the frames
            // of a long run.
            std::unique_lock lk(fShared->m);
            fShared->lastTraffic.restart();
            if (type == quint8(MsgType::Callback)) {
                fShared->callbacks.push_back(std::move(payload));
                gotCallback = true;
            } else if (type == quint8(MsgType::Welcome)) {
                // Decoded before the move below empties the payload; the size is counted before
                // the move for the same reason. Code 1 means that the server accepted the
                // greeting.
                WelcomeMsg w;
                sendAccepted = Decode(payload, w) && w.code == 1;
                fShared->queuedBytes += payload.size();
                fShared->replies[0].push_back(std::move(payload));
            } else if (PeekReply(payload, id, more)) {
                // Frames of an abandoned reply are dropped, and the id is forgotten with the last
                // of them. If two frames were still to come, the first leaves the id in the set
                // and the second, with more false, removes it.
                if (fShared->abandoned.count(id)) {
                    if (!more)
                        fShared->abandoned.erase(id);
                } else {
                    fShared->queuedBytes += payload.size();
                    fShared->replies[id].push_back(std::move(payload));
                }
            } else {
                // Fail locks the same mutex through MarkClosed, so holding it here would deadlock.
                lk.unlock();
                qCWarning(lcConnection) << "unreadable frame of" << payload.size() << "bytes, type" << int(type);
                Fail(QString::fromUtf8(kCorrupt));
                return false;
            }
            fShared->cv.notify_all();
        }
        // Sent from this thread as soon as the Welcome is read, without waiting for the main
        // thread to look at it. The exchange empties the list, so the calls go out once.
        if (sendAccepted)
            for (const QByteArray &call : std::exchange(fAccepted, {}))
                SendFrame(call);
        // One post serves all the callbacks of this run, because DrainCallbacks empties the queue.
        // It may find nothing if a WaitReply took them first.
        if (gotCallback) {
            QPointer<TSocketConnection> owner(fOwner);
            QMetaObject::invokeMethod(fOwner, [owner] {
                if (owner)
                    owner->DrainCallbacks();
            }, Qt::QueuedConnection);
        }
        return true;
    }

    std::shared_ptr<TConnectionShared> fShared;
    TSocketConnection *fOwner;
    // Null until ConnectTo and again after Shutdown.
    QTcpSocket *fSocket = nullptr;
    FrameDecoder fDecoder;
    // Encoded calls held back until the server accepts the greeting.
    QByteArrayList fAccepted;
};

TSocketConnection::TSocketConnection(QObject *parent) : QObject(parent) {}

// Close waits for the thread to end; a QThread must not be destroyed while it runs.
TSocketConnection::~TSocketConnection() { Close(); }

// The password is kept only until the next BeginOpen, which wipes it, so set it again before
// opening anew.
void TSocketConnection::SetCredentials(const QString &user, const QString &password)
{
    fUser = user;
    fPassword = password;
}

bool TSocketConnection::Connected() const
{
    if (!fOpen || !fShared)
        return false;
    std::lock_guard lk(fShared->m);
    return fShared->connected && !fShared->closed;
}

// Starts connecting and returns without waiting. The ids are for TakeCall once Open has succeeded,
// in the order of the calls given. An empty list also comes back when an opening is already under
// way or the connection is up, and then the calls given are not sent.
std::vector<quint32> TSocketConnection::BeginOpen(const QVector<TCallArgs> &afterAccepted)
{
    if (fBegun || Connected())
        return {};
    // Clears away a broken connection first: its thread must have stopped before fThread is
    // started again.
    Close();
    fShared = std::make_shared<TConnectionShared>();
    fTransport = new TSocketTransport(fShared, this);
    fTransport->moveToThread(&fThread);
    // The transport is freed as its own thread finishes, which is why Close merely forgets the
    // pointer.
    QObject::connect(&fThread, &QThread::finished, fTransport, &QObject::deleteLater);
    fThread.start();
    fBegunHost = Host;
    fBegunPort = quint16(Port);
    // Authentication: the password leaves this object with the greeting and is forgotten.
    const QByteArray hello = Encode(HelloMsg{fUser, fPassword, ClientVersion});
    fPassword.fill(QLatin1Char(' '));
    fPassword.clear();
    std::vector<quint32> ids;
    QByteArrayList calls;
    for (const TCallArgs &c : afterAccepted) {
        ids.push_back(NextId());
        fSentArgs[ids.back()] = c.second;
        calls << Encode(CallMsg{ids.back(), c.first, c.second});
    }
    // Remembered so that Open can discard their arguments if the greeting is refused.
    fAfterAccepted = ids;
    TSocketTransport *t = fTransport;
    QMetaObject::invokeMethod(fTransport, [t, host = fBegunHost, port = fBegunPort, hello, calls] { t->ConnectTo(host, port, hello, calls); },
                              Qt::QueuedConnection);
    fBegun = true;
    return ids;
}

void TSocketConnection::Open()
{
    // A connection that broke is opened anew.
    if (Connected())
        return;
    // Does nothing if the caller has already begun, so Open serves both as the second half of an
    // early start and as the whole of a plain one.
    BeginOpen();
    fBegun = false;
    {
        std::unique_lock lk(fShared->m);
        const bool done = fShared->cv.wait_for(lk, std::chrono::milliseconds(ConnectTimeoutMs),
                                               [this] { return fShared->connected || fShared->closed; });
        // A connection made and lost already passes this test: WaitReply below still hands over a
        // Welcome that was queued before the close, and otherwise throws with the cause.
        if (!done || !fShared->connected) {
            // Copied while the lock is held; the lock must then go, because Close takes it.
            const QString why = done ? fShared->closeText : QStringLiteral("истекло время ожидания");
            lk.unlock();
            Close();
            throw EConnectionError(QStringLiteral("Не удалось подключиться к серверу %1:%2 (%3)").arg(fBegunHost).arg(fBegunPort).arg(why));
        }
    }
    // Set before the greeting is read, because a callback that runs inside WaitReply is answered
    // only while Connected() holds.
    fOpen = true;
    WelcomeMsg w;
    try {
        // A peer that accepts the connection but never greets back fails within the connect timeout.
        const QByteArray reply = WaitReply(0, ConnectTimeoutMs);
        if (!Decode(reply, w))
            throw EConnectionError(QStringLiteral("Сервер ответил неверным приветствием"));
    } catch (const EConnectionError &) {
        Close();
        throw;
    }
    // A refusal is not an exception: Open returns normally with -1 here and the connection still
    // up.
    fAuthCode = w.code == 1 ? 1 : -1;
    // Calls that were to follow a refused greeting were never sent.
    for (const quint32 id : std::exchange(fAfterAccepted, {}))
        if (fAuthCode != 1)
            fSentArgs.erase(id);
}

// May be called repeatedly and on a connection never opened. closeSeen is set before anything is
// torn down, so a ConnectionLost still in the event queue stays silent.
void TSocketConnection::Close()
{
    fBegun = false;
    fAfterAccepted.clear();
    fSentArgs.clear();
    if (fShared) {
        std::lock_guard lk(fShared->m);
        fShared->closeSeen = true;
    }
    if (fTransport) {
        TSocketTransport *t = fTransport;
        // Waits until the socket is gone. A blocking call needs the thread's event loop to run it,
        // hence the test, and the mutex must be free here because Shutdown locks it.
        if (fThread.isRunning())
            QMetaObject::invokeMethod(t, [t] { t->Shutdown(); }, Qt::BlockingQueuedConnection);
        fThread.quit();
        fThread.wait();
        fTransport = nullptr;
    }
    // Callbacks not yet run are dropped with the connection.
    if (fShared) {
        std::lock_guard lk(fShared->m);
        fShared->callbacks.clear();
    }
    fOpen = false;
}

// While sends are held, the payload is framed and added to one buffer for ReleaseSends; otherwise
// it is posted to the transport at once.
void TSocketConnection::SendPayload(const QByteArray &payload)
{
    if (fHeld > 0) {
        fHeldFrames += EncodeFrame(payload);
        return;
    }
    // The length and the payload go into the socket's buffer one after the other: the payload is
    // shared with it, not copied into a frame first.
    TSocketTransport *t = fTransport;
    QMetaObject::invokeMethod(fTransport, [t, payload] { t->SendFrame(payload); }, Qt::QueuedConnection);
}

// Holds nest, and the frames leave with the outermost release: with fHeld at 2 the first call
// lowers it to 1 and returns, the second reaches 0 and posts them all as one write.
void TSocketConnection::ReleaseSends()
{
    if (fHeld <= 0 || --fHeld > 0 || fHeldFrames.isEmpty())
        return;
    QByteArray frames;
    // Emptied even when there is no transport, so held frames cannot slip into a later connection.
    frames.swap(fHeldFrames);
    if (!fTransport)
        return;
    TSocketTransport *t = fTransport;
    QMetaObject::invokeMethod(fTransport, [t, frames] { t->Send(frames); }, Qt::QueuedConnection);
}

QByteArray TSocketConnection::Request(quint32 id, const QByteArray &payload)
{
    Send(payload);
    return WaitReply(id);
}

// Throws when the connection is gone, and marks the loss as seen so that the signal does not
// report it a second time.
void TSocketConnection::Send(const QByteArray &payload)
{
    if (!fOpen || !fShared)
        throw EConnectionError(QStringLiteral("Соединение с сервером не установлено"));
    {
        std::lock_guard lk(fShared->m);
        if (fShared->closed) {
            fShared->closeSeen = true;
            throw EConnectionError(LostText(fShared));
        }
        // The wait for an answer counts from here. After a long idle spell WaitReply would
        // otherwise find the timeout already passed on its first look.
        fShared->lastTraffic.restart();
    }
    SendPayload(payload);
}

// Called with the lock held: asks the transport to read again once.
void TSocketConnection::ResumeReading()
{
    // The socket does not announce bytes again that it has already announced, so a paused
    // transport has to be called explicitly.
    if (!fShared->paused || fShared->resumeAsked || !fTransport)
        return;
    fShared->resumeAsked = true;
    TSocketTransport *t = fTransport;
    QMetaObject::invokeMethod(fTransport, [t] { t->OnReadyRead(); }, Qt::QueuedConnection);
}

// Returns one frame of the reply, so a reply in several frames takes a call for each. A timeout of
// zero or less means CallTimeoutMs. Callbacks run in here, on the caller's stack, so the caller's
// state may have changed by the return.
QByteArray TSocketConnection::WaitReply(quint32 id, int timeoutMs)
{
    if (timeoutMs <= 0)
        timeoutMs = CallTimeoutMs;
    if (!fShared)
        throw EConnectionError(QStringLiteral("Соединение с сервером не установлено"));
    // A local reference, because a callback may close this connection and open another, which
    // replaces fShared.
    std::shared_ptr<TConnectionShared> sh = fShared;
    std::unique_lock lk(sh->m);
    // While the main thread waits here the transport reads on, whatever is queued.
    ++sh->waiting;
    // Declared after lk and so destroyed before it: the count drops with the lock still held.
    struct Leave { TConnectionShared &sh; ~Leave() { --sh.waiting; } } leave{*sh};
    for (;;) {
        // Callbacks that came before the reply run first, in arrival order.
        if (!sh->callbacks.empty()) {
            QByteArray cb = std::move(sh->callbacks.front());
            sh->callbacks.pop_front();
            // The handler may send and wait itself, which needs the lock. Afterwards everything is
            // looked at afresh, since the queues may have changed meanwhile.
            lk.unlock();
            DispatchCallback(cb);
            lk.lock();
            continue;
        }
        auto it = sh->replies.find(id);
        if (it != sh->replies.end()) {
            QByteArray reply = std::move(it->second.front());
            it->second.pop_front();
            if (it->second.empty())
                sh->replies.erase(it);
            sh->queuedBytes -= reply.size();
            // Resumes below 2 MiB although the pause came above 4, so the transport does not stop
            // and start around a single limit.
            if (sh->queuedBytes < kReadAheadBytes / 2)
                ResumeReading();
            return reply;
        }
        // Looked at after the replies, so frames that arrived before the loss are still delivered.
        if (sh->closed) {
            sh->closeSeen = true;
            throw EConnectionError(LostText(sh));
        }
        if (sh->lastTraffic.elapsed() > timeoutMs) {
            // The reply may still come: nobody takes it.
            sh->abandoned.insert(id);
            throw EConnectionError(QStringLiteral("Сервер не отвечает дольше %1 с").arg(timeoutMs / 1000));
        }
        // The frame awaited may be among those left unread; with waiting above zero the transport
        // reads past its limit.
        ResumeReading();
        // Sleeps in slices of 100 ms because silence sends no notification: the timeout is noticed
        // by looking at the clock again.
        sh->cv.wait_for(lk, std::chrono::milliseconds(100));
    }
}

// Ends the connection from the main thread and leaves by throwing. The cause is recorded before
// Shutdown is posted, so its own text does not replace this one.
void TSocketConnection::Break(const QString &text)
{
    qCWarning(lcConnection) << "connection ended:" << text;
    if (fShared) {
        std::lock_guard lk(fShared->m);
        if (!fShared->closed) {
            fShared->closed = true;
            fShared->closeText = text;
        }
        fShared->closeSeen = true;
    }
    if (fTransport) {
        TSocketTransport *t = fTransport;
        QMetaObject::invokeMethod(fTransport, [t] { t->Shutdown(); }, Qt::QueuedConnection);
    }
    throw EConnectionError(LostText(fShared));
}

// Takes a reply that was not of the expected type and always throws. A readable fault is the
// server's answer to that one call and leaves the connection up; anything else means the stream
// cannot be relied on.
void TSocketConnection::RaiseFault(const QByteArray &reply)
{
    FaultMsg f;
    if (Decode(reply, f))
        throw EServerError(f.text);
    Break(QString::fromUtf8(kCorrupt));
}

CallReply TSocketConnection::Call(const QString &method, const QVariantList &args)
{
    return TakeCall(SendCall(method, args));
}

// Sends without waiting; each id should go to TakeCall or Abandon. kMaxSentArgs bounds the
// arguments kept for calls not yet taken, and for a call whose entry was pushed out TakeCall has
// an empty list to work from.
quint32 TSocketConnection::SendCall(const QString &method, const QVariantList &args)
{
    const quint32 id = NextId();
    // The answer gives back only the arguments the method changed: the others are these.
    if (fSentArgs.size() >= kMaxSentArgs)
        fSentArgs.erase(fSentArgs.begin());
    fSentArgs[id] = args;
    Send(Encode(CallMsg{id, method, args}));
    return id;
}

CallReply TSocketConnection::TakeCall(quint32 id)
{
    QVariantList sent;
    // Removed before the wait, so that a timeout or a loss leaves no entry behind.
    if (const auto it = fSentArgs.find(id); it != fSentArgs.end()) {
        sent = std::move(it->second);
        fSentArgs.erase(it);
    }
    const QByteArray reply = WaitReply(id);
    ReturnMsg r;
    if (!Decode(reply, r))
        RaiseFault(reply);
    KeepSentArgs(r, sent);
    return {r.result, r.args};
}

PacketMsg TSocketConnection::GetRecords(const QString &provider, int count, bool restart)
{
    const quint32 id = RequestRecords(provider, count, restart);
    // The same row chunk goes to ReadPacket for every frame, and the rows are copied into the
    // packet once the last frame is in.
    PacketMsg p;
    RowChunk rows;
    do
        ReadPacket(id, p, rows);
    while (p.more);
    p.rows.resize(rows.Size());
    for (qsizetype i = 0; i < rows.Size(); ++i)
        p.rows[i] = rows.GetRow(i);
    return p;
}

// Sends without waiting. The caller then calls ReadPacket with this id until more is false, or
// gives the rest up with Abandon.
quint32 TSocketConnection::RequestRecords(const QString &provider, int count, bool restart)
{
    const quint32 id = NextId();
    Send(Encode(GetRecordsMsg{id, provider, count, restart}));
    return id;
}

void TSocketConnection::ReadPacket(quint32 id, PacketMsg &head, RowChunk &rows, const FrameArrived &arrived)
{
    const QByteArray reply = WaitReply(id);
    bool eof = false, more = false;
    // Told of the frame before the rows are decoded; a reply that PeekPacket does not recognise,
    // such as a fault, goes straight to the decoding below.
    if (arrived && PeekPacket(reply, eof, more))
        arrived(eof, more);
    if (!DecodePacket(reply, head, rows))
        RaiseFault(reply);
}

// Gives up a reply: drops the frames already queued and has the transport discard those still to
// come.
void TSocketConnection::Abandon(quint32 id)
{
    fSentArgs.erase(id);
    if (!fShared)
        return;
    std::lock_guard lk(fShared->m);
    auto it = fShared->replies.find(id);
    bool complete = false;
    if (it != fShared->replies.end()) {
        quint32 peekId = 0;
        bool more = true;
        // The last queued frame tells whether more will follow. If it closes the reply, the id
        // must stay out of abandoned, since no later frame would remove it. An unreadable frame
        // counts as incomplete.
        complete = PeekReply(it->second.back(), peekId, more) && !more;
        for (const QByteArray &f : it->second)
            fShared->queuedBytes -= f.size();
        fShared->replies.erase(it);
        // Asked whatever the queue's size now is; OnReadyRead checks the limit again and pauses
        // once more if need be.
        ResumeReading();
    }
    if (!complete)
        fShared->abandoned.insert(id);
}

// The message is taken by value because its id is filled in here.
ApplyResultMsg TSocketConnection::ApplyUpdates(ApplyUpdatesMsg msg)
{
    msg.id = NextId();
    const QByteArray reply = Request(msg.id, Encode(msg));
    ApplyResultMsg r;
    if (!Decode(reply, r))
        RaiseFault(reply);
    return r;
}

// Runs the handler and answers the server with its result; a payload that cannot be decoded is
// dropped unanswered.
void TSocketConnection::DispatchCallback(const QByteArray &payload)
{
    CallbackMsg m;
    if (!Decode(payload, m))
        return;
    // While one callback runs (and pumps events) the next ones wait for it: no nesting.
    const bool outer = !fDispatching;
    fDispatching = true;
    CallbackResultMsg result;
    if (fCallbackHandler) {
        // A handler's exception becomes an error in the answer, so the server is not left waiting
        // and the caller's loop goes on.
        try {
            result = fCallbackHandler(m);
        } catch (const std::exception &e) {
            result.ok = false;
            result.error = QString::fromUtf8(e.what());
        }
    } else {
        result.ok = false;
        result.error = QStringLiteral("Обработчик обратных вызовов не задан");
    }
    if (outer)
        fDispatching = false;
    // Set after the handler, whose returned result replaced the whole structure.
    result.id = m.id;
    // The handler may have closed the connection. SendPayload is used and not Send, so a loss at
    // this point does not throw out of the callback.
    if (Connected())
        SendPayload(Encode(result));
}

int TSocketConnection::CallbacksWaiting() const
{
    if (!fShared)
        return 0;
    std::lock_guard lk(fShared->m);
    return int(fShared->callbacks.size());
}

bool TSocketConnection::ReadingPaused() const
{
    if (!fShared)
        return false;
    std::lock_guard lk(fShared->m);
    return fShared->paused;
}

// Runs what TakeFrames announced. When a callback is already running it returns at once, and the
// loop that started that callback takes the rest.
void TSocketConnection::DrainCallbacks()
{
    // A callback that pumps events may land here again: the outer loop keeps the order.
    if (fDraining || fDispatching || !fShared)
        return;
    fDraining = true;
    std::shared_ptr<TConnectionShared> sh = fShared;
    for (;;) {
        QByteArray cb;
        {
            // The lock covers just the taking: the handler below may call the server, which needs
            // it.
            std::lock_guard lk(sh->m);
            if (sh->callbacks.empty())
                break;
            cb = std::move(sh->callbacks.front());
            sh->callbacks.pop_front();
        }
        DispatchCallback(cb);
    }
    fDraining = false;
}
