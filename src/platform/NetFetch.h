#pragma once
// The program's one HTTP client: GET requests through a shared network manager living on the
// main thread (the transfers themselves run in Qt's network thread, so no window waits on
// them), redirects followed, a time-out per request and a bounded number of requests at once,
// the rest waiting in line. Answers come back on the main thread.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

struct TNetRequest
{
    QUrl Url;
    QByteArray UserAgent;
    int TimeoutMs = 15000; // the whole request, from its start to the last byte
};

struct TNetReply
{
    bool Ok = false;       // a 2xx answer arrived
    int Status = 0;        // the HTTP status, 0 when none came
    bool TimedOut = false;
    bool Canceled = false;
    QByteArray Body;
    QString Error;  // why it failed, in Russian; empty when Ok
    QString Detail; // the transport's own text (for the log)
};

using TNetDone = std::function<void(const TNetReply &)>;

// Queues a GET; Done runs once on the main thread (also when cancelled). The ticket cancels it.
quint64 NetGet(const TNetRequest &Req, TNetDone Done);
void NetCancel(quint64 Ticket);
// Requests running at once (the rest wait); tests lower it.
extern int NetMaxParallel;
// Requests started or waiting.
int NetPending();

// One GET while a small window with "Отмена" waits for it (the caller's window stays painted);
// the reply says Canceled when the user closed it.
TNetReply NetGetWaiting(const TNetRequest &Req, QWidget *Owner, const QString &Text);

// Whether the platform believes the machine reaches the network; unknown counts as reachable.
bool InternetReachable();
