#pragma once
// One client connection: authentication, method calls, providers and callbacks, with the
// connection's limits (greeting and frame deadlines, silence, buffered bytes). The socket is
// read and written on the server's event loop; calls, reads of rows and deltas run one at a
// time, in order, on the engine's worker pool (ServerEngine::Pool).
#include "PacketBuilder.h"
#include "Provider.h"
#include "platform/protocol/Frame.h"
#include "platform/protocol/Messages.h"
#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QTcpSocket>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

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
    // The greeting has come (the connection no longer counts among the greeting ones).
    bool Greeted() const { return fHelloDone; }
    // When the connection was accepted (engine clock).
    qint64 ConnectedAt() const { return fConnectedAt; }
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
    // Bytes the session holds in the engine's total (read and unhandled, or waiting to be sent).
    qint64 Held() const { return fAccounted; }
    // Closes the connection with the reason logged.
    void Drop(const char *why);
    // A request of the session is on a worker now.
    bool Running() const { return fRunning; }
    QHostAddress Peer() const { return fPeer; }

    // On the session's worker only (a method, or RunInTurn): the worker steps the cursors.
    Provider &GetProvider(const QString &name);
    // Runs work on the session's worker in turn with its requests: after the request under way
    // and the rest of a reply being streamed, on the connection that holds its cursors. The only
    // way for the event loop to reach the session's providers. False for a closing session.
    bool RunInTurn(std::function<void(ServerSession &)> work);
    void SendCallback(int operation, const QVariantList &args);
    // From a worker: the callback goes to the client at once, not with the call's answer
    // (progress of a long calculation).
    void SendCallbackNow(int operation, const QVariantList &args);
    // From a worker: a progress report of the running calculation (callback 1). Until the report
    // that ends it, the event loop repeats "still running" whenever the run is silent for
    // kProgressBeatMs, so the client hears of it while one step of the run takes longer.
    void SendProgress(const QVariantList &args, bool more);
    // StopCalc, answered by the event loop at once: the session's running calculation stops.
    bool StopAsked() const { return fStopCalc; }
    void ClearStop() { fStopCalc = false; }
    void Close();
    // Closes the connection when it is past one of its deadlines.
    void CheckDeadlines(qint64 now);
    // Interrupts the call under way when it is past its deadline, and answers it when it does
    // not end soon after; repeats the progress of a silent run.
    void CheckCall(qint64 now);
    // The session's turn in the engine's reading of large frames: reads up to max bytes and
    // takes the whole frames among them; returns the bytes read.
    qint64 ReadTurn(qint64 max);
    // The largest frame sent to this client so far, in bytes (for tests).
    qsizetype LargestFrameSent() const { return fLargestFrame; }

    // Rights read during the request under way (on its worker), forgotten when the next one
    // starts: the role's rule of a key, a contour's object and view-only mark, an object's being
    // open to the role and being a base object.
    struct RequestRights
    {
        struct Rule
        {
            QString key;
            int level = 0;
            bool checkKontur = false;
        };
        int role = 0;
        std::vector<Rule> rules;
        std::vector<std::pair<int, int>> konturObjects;  // (contour, object)
        std::vector<std::pair<int, bool>> viewOnlyKonturs;
        std::vector<std::pair<int, bool>> openObjects;
        std::vector<std::pair<int, bool>> baseObjects;
    };
    // The rights of the request under way, for the session's current role.
    RequestRights &Rights();

private:
    // Frames are kept small until the peer has logged in.
    static constexpr quint32 kMaxGreetingFrame = 64 * 1024;
    // A reply of several frames is written while the socket holds less than this, and goes on
    // as it drains: other sessions are served in between and the reply is never held whole.
    static constexpr qint64 kStreamBuffer = 256 * 1024;
    // Frames of rows a worker hands to the event loop as it makes them go on while the socket and
    // the frames on their way hold less than twice kStreamBuffer, up to this much a turn.
    static constexpr qint64 kStreamTurn = 2 * 1024 * 1024;
    // The socket is read in pieces of this size, so that one connection holds the loop briefly.
    static constexpr qint64 kReadChunk = 256 * 1024;
    // A call past its deadline that has not ended this much later is answered all the same.
    static constexpr qint64 kAnswerGraceMs = 300;
    static constexpr qint64 kProgressBeatMs = 60;
    static constexpr qsizetype kStopCallMax = 4096;
    void RepeatProgress(qint64 now);
    // A call and at most this many requests in all run in one turn of a worker; so do requests
    // for rows sent one behind the other.
    static constexpr size_t kJobsPerTurn = 4;

    // What the worker running a job of this session shares with the event loop.
    struct CallClock
    {
        std::atomic<qint64> deadline{0};   // engine clock, 0: not known yet
        std::atomic<quint32> id{0};        // the request's id, once decoded
        std::atomic<int> limitMs{0};
    };
    enum class JobKind { Call, GetRecords, ApplyUpdates, Continue, Cleanup, Task };
    struct Job
    {
        JobKind kind;
        QByteArray payload;
        std::function<void(ServerSession &)> task;   // JobKind::Task
    };
    // What a turn of a worker hands back to the event loop: the frames, from which index on
    // each request's reply lies, the requests left for later, where it ran.
    struct JobResult
    {
        QList<QByteArray> frames;
        std::vector<std::pair<quint32, qsizetype>> replies;
        std::vector<Job> left;
        int worker = -1;
        bool cursors = false;
        QByteArray dropReason;
    };

    void OnReadyRead();
    qint64 ReadPiece(qint64 max);
    void QueueRead();
    void ProcessFrames();
    void ContinueStream();
    void Dispatch(JobKind kind, QByteArray payload);
    void Pump();
    // Whether the jobs read the rows of a query the client composed (a provider with a time
    // limit): such a turn goes to the long jobs' workers.
    bool ReadsClientQuery(const std::vector<Job> &jobs) const;
    void RunJob(std::vector<Job> jobs, int worker);
    void JobDone(JobResult r);
    void HandleHello(const QByteArray &payload);
    // Takes the payload: it is let go once decoded, before the method runs.
    void HandleCall(QByteArray payload);
    // Calls the event loop answers itself, never queued behind the running one (StopCalc).
    bool AnswerAtOnce(const QByteArray &payload);
    void HandleGetRecords(const QByteArray &payload);
    void StreamFrames();
    // On a worker: a frame of rows goes to the event loop at once when nothing of the turn waits
    // before it (else with the turn's answer); false when it went with the turn's answer.
    bool SendRows(QByteArray frame, quint32 id);
    // On a worker: whether the socket and the frames handed over take another frame now.
    bool RoomToStream() const;
    void HandleApplyUpdates(const QByteArray &payload);
    void HandleCallbackResult(const QByteArray &payload);
    // Queued for the client: on a worker into the job's answer, on the event loop to the socket.
    void Send(const QByteArray &payload);
    void Write(const QByteArray &payload);
    void Fault(quint32 id, const QString &text);
    // On a worker the connection is dropped once the job is over.
    void Fail(const char *why);
    void Account();
    void Finish();
    bool AnyCursor() const;
    // Starts the deadline of the work of this job (on the worker).
    void StartClock(int limitMs);

    ServerEngine &fEngine;
    QTcpSocket *fSocket;
    QHostAddress fPeer;
    vlproto::FrameDecoder fDecoder{kMaxGreetingFrame};
    std::map<QString, Provider> fProviders;
    std::mutex fCallbackMutex;                  // the callbacks waiting for their results
    std::map<quint32, int> fPendingCallbacks;   // callback id -> operation
    quint32 fNextCallbackId = 1;
    std::atomic<int> fUserId{0};
    std::atomic<int> fRoleId{0};
    int fOpenObject = 0;
    QDateTime fPeriod;
    bool fHelloDone = false;
    std::atomic<bool> fLoggedIn{false};
    std::atomic<bool> fCallback{false};
    std::atomic<bool> fStopCalc{false};
    std::atomic<qint64> fProgressSent{-1};   // last progress of a run under way; -1: none
    bool fClosing = false;
    std::atomic<bool> fGone{false};   // as fClosing, for the worker of a job under way
    int fResetFD = 0;
    qint64 fConnectedAt = 0;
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

    // Requests waiting for the session's job under way; their bytes count as buffered.
    std::deque<Job> fQueue;
    qint64 fQueued = 0;
    bool fRunning = false;        // a job of this session is on the pool
    quint64 fToken = 0;           // its token
    bool fCancelled = false;      // it was interrupted
    bool fAnswered = false;       // its answer was sent without waiting for it
    quint32 fAnsweredId = 0;      // the request so answered
    int fWorker = -1;             // the worker whose connection holds this session's cursors
    std::shared_ptr<CallClock> fClock;
    // Set by a job on its worker; read once the job is over.
    QList<QByteArray> *fOut = nullptr;
    // Frames of rows handed to the event loop and not yet written; the socket's unsent bytes as
    // the event loop last saw them.
    std::atomic<qint64> fHandedOver{0};
    std::atomic<qint64> fUnsent{0};
    QByteArray fDropReason;
    RequestRights fRights;
    bool fReadPending = false;    // a further piece of the socket is to be read
    bool fReadQueued = false;     // waiting for a turn of the engine's large-frame reading
};

// The answer to a call stopped at its deadline (limitMs).
QString DeadlineText(int limitMs);

// The server's clock in the form of the tables' WhenUpdated.
QString ServerTimeMark();
