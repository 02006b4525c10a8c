/*
 * Runs GET requests through one queue: a job waits in a deque, moves to the running map when a
 * slot frees up, and leaves it in Finished, which builds the reply, calls the callback and starts
 * the next jobs. The ticket ties these stages together, so cancelling looks for it first among the
 * waiting jobs, then among the running ones. Time-out and cancel set a flag on the job and abort
 * the transfer, and Finished turns the flag into the result. There is no locking, so callers stay
 * on the main thread, whose event loop must run for anything to start.
 */
#include "platform/NetFetch.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <deque>
#include <map>

Q_LOGGING_CATEGORY(lcNet, "velmor.net")

int NetMaxParallel = 6;

namespace {

// Owned by one container at a time. The reply and its timer belong to Qt, so the guarded pointers
// turn null if Qt deletes them first.
struct TJob
{
    quint64 Ticket = 0;
    TNetRequest Req;
    TNetDone Done;
    QPointer<QNetworkReply> Reply;
    QPointer<QTimer> Timer;
    bool TimedOut = false;
    bool Canceled = false;
};

class TNetQueue
{
public:
    quint64 Add(const TNetRequest &Req, TNetDone Done)
    {
        auto job = std::make_unique<TJob>();
        job->Ticket = ++fNext;
        job->Req = Req;
        job->Done = std::move(Done);
        const quint64 t = job->Ticket;
        fWaiting.push_back(std::move(job));
        // Starting is put off to the event loop, so the caller holds the ticket before this call
        // can lead to a transfer.
        QTimer::singleShot(0, qApp, [this] { Pump(); });
        return t;
    }

    void Cancel(quint64 Ticket)
    {
        for (auto it = fWaiting.begin(); it != fWaiting.end(); ++it)
            if ((*it)->Ticket == Ticket) {
                // The job leaves the queue before its callback runs: the callback may add or
                // cancel requests, which would invalidate the iterator. Here the callback runs
                // inside Cancel itself.
                std::unique_ptr<TJob> job = std::move(*it);
                fWaiting.erase(it);
                TNetReply r;
                r.Canceled = true;
                r.Error = QStringLiteral("запрос отменен");
                if (job->Done)
                    job->Done(r);
                return;
            }
        auto run = fRunning.find(Ticket);
        if (run != fRunning.end() && run->second->Reply) {
            // The flag comes before abort, which can emit finished at once; Finished then reads
            // the flag and erases this entry, so run must not be used afterwards.
            run->second->Canceled = true;
            run->second->Reply->abort();
        }
    }

    int Pending() const { return int(fWaiting.size() + fRunning.size()); }

private:
    QNetworkAccessManager *Manager()
    {
        if (!fManager) {
            fManager = new QNetworkAccessManager(qApp);
            fManager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        }
        return fManager;
    }

    void Pump()
    {
        // A limit of zero or less counts as 1, otherwise waiting jobs would never start.
        while (!fWaiting.empty() && int(fRunning.size()) < std::max(1, NetMaxParallel)) {
            std::unique_ptr<TJob> job = std::move(fWaiting.front());
            fWaiting.pop_front();
            Start(std::move(job));
        }
    }

    void Start(std::unique_ptr<TJob> job)
    {
        QNetworkRequest rq(job->Req.Url);
        if (!job->Req.UserAgent.isEmpty())
            rq.setHeader(QNetworkRequest::UserAgentHeader, job->Req.UserAgent);
        TJob *j = job.get();
        j->Reply = Manager()->get(rq);
        // The deadline starts with the transfer, so time spent waiting in line does not count
        // against it.
        j->Timer = new QTimer(j->Reply);
        j->Timer->setSingleShot(true);
        QObject::connect(j->Timer, &QTimer::timeout, j->Reply, [j] {
            j->TimedOut = true;
            if (j->Reply)
                j->Reply->abort();
        });
        j->Timer->start(std::max(1, j->Req.TimeoutMs));
        const quint64 t = j->Ticket;
        // Captures the ticket rather than the job, so a signal for a job already removed finds
        // nothing and is ignored.
        QObject::connect(j->Reply, &QNetworkReply::finished, qApp, [this, t] { Finished(t); });
        fRunning.emplace(t, std::move(job));
    }

    void Finished(quint64 Ticket)
    {
        auto it = fRunning.find(Ticket);
        if (it == fRunning.end())
            return;
        // Taking the job out first frees its slot and keeps it alive until this method returns,
        // even if the callback re-enters the queue.
        std::unique_ptr<TJob> job = std::move(it->second);
        fRunning.erase(it);
        // The deadline dies with the job: the reply (and the timer, its child) is only deleted
        // later, and a nested event loop of the callback must not fire it on a freed job.
        if (job->Timer) {
            job->Timer->stop();
            QObject::disconnect(job->Timer, nullptr, nullptr, nullptr);
        }
        QNetworkReply *reply = job->Reply;
        TNetReply r;
        if (reply) {
            r.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            r.Detail = reply->errorString();
            if (reply->error() == QNetworkReply::NoError)
                r.Body = reply->readAll();
            // A reply without an HTTP status (0) counts as success when the transport reports no
            // error; with one, 204 passes and 304 does not.
            r.Ok = reply->error() == QNetworkReply::NoError && (r.Status == 0 || (r.Status >= 200 && r.Status < 300));
            if (!r.Ok && !job->TimedOut && !job->Canceled) {
                if (r.Status >= 400)
                    r.Error = QStringLiteral("ответ сервера %1").arg(r.Status);
                else if (reply->error() == QNetworkReply::HostNotFoundError)
                    r.Error = QStringLiteral("сервер не найден");
                else if (reply->error() == QNetworkReply::ConnectionRefusedError)
                    r.Error = QStringLiteral("сервер отказал в соединении");
                else if (reply->error() == QNetworkReply::ProtocolUnknownError || reply->error() == QNetworkReply::ProtocolInvalidOperationError)
                    r.Error = QStringLiteral("адрес не поддерживается");
                else
                    r.Error = QStringLiteral("ошибка сети");
            }
            // Deleted later because this runs inside the reply's own signal.
            reply->deleteLater();
        }
        r.TimedOut = job->TimedOut;
        // An abort by the deadline wins over a cancel, so at most one of the two flags is set.
        r.Canceled = job->Canceled && !job->TimedOut;
        if (r.TimedOut) {
            r.Ok = false;
            // Rounded up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2.
            r.Error = QStringLiteral("сервер не ответил за %1 с").arg((job->Req.TimeoutMs + 999) / 1000);
        } else if (r.Canceled) {
            r.Ok = false;
            r.Error = QStringLiteral("запрос отменен");
        }
        if (!r.Ok)
            qCInfo(lcNet) << job->Req.Url.toString() << r.Status << r.Detail;
        if (job->Done)
            job->Done(r);
        Pump();
    }

    QNetworkAccessManager *fManager = nullptr;
    quint64 fNext = 0;
    std::deque<std::unique_ptr<TJob>> fWaiting;
    std::map<quint64, std::unique_ptr<TJob>> fRunning;
};

TNetQueue &Queue()
{
    static TNetQueue q;
    return q;
}

} // namespace

quint64 NetGet(const TNetRequest &Req, TNetDone Done) { return Queue().Add(Req, std::move(Done)); }

void NetCancel(quint64 Ticket) { Queue().Cancel(Ticket); }

int NetPending() { return Queue().Pending(); }

// Blocks the caller in a nested event loop, where other events still run. Closing the window
// cancels the ticket, which calls the callback with Canceled set, and that ends the loop.
TNetReply NetGetWaiting(const TNetRequest &Req, QWidget *Owner, const QString &Text)
{
    TNetReply res;
    bool done = false;
    QEventLoop loop;
    QProgressDialog dlg(Text, QStringLiteral("Отмена"), 0, 0, Owner);
    dlg.setObjectName(QStringLiteral("NetWaitDialog"));
    dlg.setWindowTitle(QCoreApplication::applicationName());
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.setMinimumDuration(0);
    const quint64 t = NetGet(Req, [&](const TNetReply &r) {
        res = r;
        done = true;
        loop.quit();
    });
    QObject::connect(&dlg, &QProgressDialog::canceled, &loop, [t] { NetCancel(t); });
    dlg.show();
    // The answer may arrive while the window is being shown; quitting a loop not yet running has
    // no effect, so entering it then would wait forever.
    if (!done)
        loop.exec();
    return res;
}

bool InternetReachable()
{
    // The backend is loaded once, on the first call. Without one, or without reachability support,
    // the answer is true.
    static bool loaded = QNetworkInformation::loadDefaultBackend();
    QNetworkInformation *ni = loaded ? QNetworkInformation::instance() : nullptr;
    if (!ni || !ni->supports(QNetworkInformation::Feature::Reachability))
        return true;
    return ni->reachability() != QNetworkInformation::Reachability::Disconnected;
}
