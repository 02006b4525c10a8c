/*
 * Serves a thread's sockets, timers and wake-ups from a single epoll_wait. A pass of processEvents
 * sends the posted events, sleeps until the nearest due time at the latest, queues the notifiers
 * of the ready descriptors in fPending, delivers that queue and last fires the due timers.
 * fWatches holds, per descriptor, its notifiers and the mask last given to the kernel; Update
 * brings the two into line. Wake-ups arrive through an eventfd in the same set, and only their two
 * flags are atomic: the containers have no lock and belong to the dispatcher's own thread.
 */
#include "EpollDispatcher.h"
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimerEvent>
#include <QtDebug>
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Monotonic, so setting the system's clock moves no timer.
qint64 NowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

constexpr qint64 kMs = 1000000;
// Descriptors beyond this many are not lost: the set is level-triggered, and the next epoll_wait
// reports them.
constexpr int kMaxEvents = 256;

// What wakes a notifier of each type, as poll(2)-based dispatchers have it: a hang-up or an
// error wakes them all, so that the socket finds out by reading or writing.
constexpr quint32 kWakes[3] = {EPOLLIN | EPOLLHUP | EPOLLERR | EPOLLRDHUP, EPOLLOUT | EPOLLHUP | EPOLLERR,
                               EPOLLPRI | EPOLLHUP | EPOLLERR};
// EPOLLHUP and EPOLLERR are not listed because the kernel reports them unasked.
constexpr quint32 kWaits[3] = {EPOLLIN | EPOLLRDHUP, EPOLLOUT, EPOLLPRI};

} // namespace

EpollDispatcher::EpollDispatcher(QObject *parent) : QAbstractEventDispatcher(parent)
{
    fEpoll = epoll_create1(EPOLL_CLOEXEC);
    fWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fEpoll < 0 || fWakeFd < 0)
        qFatal("EpollDispatcher: no epoll set or eventfd (errno %d)", errno);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fWakeFd;
    epoll_ctl(fEpoll, EPOLL_CTL_ADD, fWakeFd, &ev);
}

EpollDispatcher::~EpollDispatcher()
{
    close(fWakeFd);
    close(fEpoll);
}

// Read and Write notifiers together give EPOLLIN, EPOLLRDHUP and EPOLLOUT; dropping Write leaves
// the first two and costs one EPOLL_CTL_MOD. An unchanged mask costs no call.
void EpollDispatcher::Update(int fd, Watch &w)
{
    quint32 events = 0;
    for (int t = 0; t < 3; ++t)
        if (w.notifiers[t])
            events |= kWaits[t];
    if (events == w.events)
        return;
    epoll_event ev{};
    ev.events = events;
    ev.data.fd = fd;
    if (events == 0) {
        // The descriptor may be closed already (the set then forgot it by itself).
        epoll_ctl(fEpoll, EPOLL_CTL_DEL, fd, &ev);
    } else if (w.events == 0) {
        if (epoll_ctl(fEpoll, EPOLL_CTL_ADD, fd, &ev) < 0 && errno == EEXIST)
            epoll_ctl(fEpoll, EPOLL_CTL_MOD, fd, &ev);
    } else if (epoll_ctl(fEpoll, EPOLL_CTL_MOD, fd, &ev) < 0 && errno == ENOENT) {
        // Closed and opened again under the same number while a notifier stayed registered.
        epoll_ctl(fEpoll, EPOLL_CTL_ADD, fd, &ev);
    }
    w.events = events;
}

void EpollDispatcher::registerSocketNotifier(QSocketNotifier *notifier)
{
    const int fd = int(notifier->socket());
    const int type = int(notifier->type());
    if (fd < 0 || type < 0 || type > 2)
        return;
    Watch &w = fWatches[fd];
    if (w.notifiers[type] && w.notifiers[type] != notifier) {
        qWarning("EpollDispatcher: a second notifier of the same type for socket %d", fd);
        // The descriptor may be a new one under an old number: registered afresh.
        epoll_event ev{};
        epoll_ctl(fEpoll, EPOLL_CTL_DEL, fd, &ev);
        // Zero sends Update into its ADD branch; with the old mask kept it could see no change and
        // return, leaving the descriptor out of the set.
        w.events = 0;
    }
    w.notifiers[type] = notifier;
    Update(fd, w);
}

void EpollDispatcher::unregisterSocketNotifier(QSocketNotifier *notifier)
{
    // Done before any early return: a handler may remove a notifier that the current pass has
    // queued, and processEvents would then send an event to a dead object.
    fPending.removeAll(notifier);
    const int fd = int(notifier->socket());
    const int type = int(notifier->type());
    const auto it = fWatches.find(fd);
    if (it == fWatches.end() || type < 0 || type > 2 || it->notifiers[type] != notifier)
        return;
    it->notifiers[type] = nullptr;
    Update(fd, *it);
    // Each type has a non-empty mask, so zero means that no notifier is left.
    if (it->events == 0)
        fWatches.erase(it);
}

void EpollDispatcher::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject *object)
{
    // The first firing comes a full interval from now; an interval of 0 is due at once.
    fTimers.push_back({timerId, interval, timerType, object, NowNs() + interval * kMs, false});
}

bool EpollDispatcher::unregisterTimer(int timerId)
{
    const auto it = std::find_if(fTimers.begin(), fTimers.end(), [timerId](const Timer &t) { return t.id == timerId; });
    if (it == fTimers.end())
        return false;
    fTimers.erase(it);
    return true;
}

bool EpollDispatcher::unregisterTimers(QObject *object)
{
    return std::erase_if(fTimers, [object](const Timer &t) { return t.object == object; }) > 0;
}

QList<QAbstractEventDispatcher::TimerInfo> EpollDispatcher::registeredTimers(QObject *object) const
{
    QList<TimerInfo> out;
    for (const Timer &t : fTimers)
        if (t.object == object)
            out << TimerInfo(t.id, int(t.interval), t.type);
    return out;
}

int EpollDispatcher::remainingTime(int timerId)
{
    // Rounded up: 2.3 ms left gives 3, and 0 comes only once the timer is due.
    const qint64 now = NowNs();
    for (const Timer &t : fTimers)
        if (t.id == timerId)
            return int(std::max<qint64>(0, (t.due - now + kMs - 1) / kMs));
    return -1;
}

int EpollDispatcher::TimerWait() const
{
    qint64 first = -1;
    // A timer inside its own handler is left out: ActivateTimers would not fire it, so an event
    // loop nested in that handler would wake for it again and again.
    for (const Timer &t : fTimers)
        if (!t.inCall && (first < 0 || t.due < first))
            first = t.due;
    if (first < 0)
        return -1;
    const qint64 left = first - NowNs();
    // Rounding up keeps 0.4 ms from becoming 0, which would spin until the timer is due. The cap
    // of one day keeps the value within int; a longer wait merely ends early with nothing due.
    return left <= 0 ? 0 : int(std::min<qint64>((left + kMs - 1) / kMs, 24 * 3600 * 1000));
}

// Each timer due now fires once; one that its own handler keeps busy is skipped.
int EpollDispatcher::ActivateTimers()
{
    const qint64 now = NowNs();
    // Ids rather than iterators, since a handler may add or remove timers and so move the vector's
    // elements. A timer added by a handler waits for a later pass.
    std::vector<int> due;
    for (const Timer &t : fTimers)
        if (!t.inCall && t.due <= now)
            due.push_back(t.id);
    int fired = 0;
    for (const int id : due) {
        auto it = std::find_if(fTimers.begin(), fTimers.end(), [id](const Timer &t) { return t.id == id; });
        if (it == fTimers.end() || it->inCall)
            continue;
        // Counted from the old due time, so that small delays do not add up: a 100 ms timer due at
        // 1000 and fired at 1030 is next due at 1100. Fired at 1250, it would still be late at
        // 1100, so it goes to 1350 and the missed beats are dropped.
        it->due = it->interval == 0 ? now : it->due + it->interval * kMs;
        if (it->due < now)
            it->due = now + it->interval * kMs;
        it->inCall = true;
        QObject *object = it->object;
        QTimerEvent e(id);
        QCoreApplication::sendEvent(object, &e);
        ++fired;
        // The handler may have stopped the timer, or others.
        it = std::find_if(fTimers.begin(), fTimers.end(), [id](const Timer &t) { return t.id == id; });
        if (it != fTimers.end())
            it->inCall = false;
    }
    return fired;
}

bool EpollDispatcher::processEvents(QEventLoop::ProcessEventsFlags flags)
{
    // Cleared at the start, so an interrupt counts only for the pass it falls in; posted events
    // and the aboutToBlock slots may both raise it before the wait.
    fInterrupted = false;
    Q_EMIT awake();
    QCoreApplication::sendPostedEvents();
    const bool withTimers = !(flags & QEventLoop::X11ExcludeTimers);
    const bool withNotifiers = !(flags & QEventLoop::ExcludeSocketNotifiers);
    const bool wait = (flags & QEventLoop::WaitForMoreEvents) && !fInterrupted;
    if (wait)
        Q_EMIT aboutToBlock();
    // An interrupt after this check still ends the wait, through the eventfd.
    if (fInterrupted)
        return false;
    int timeout = 0;
    if (wait)
        timeout = withTimers ? TimerWait() : -1;
    epoll_event events[kMaxEvents];
    int n = epoll_wait(fEpoll, events, kMaxEvents, timeout);
    if (n < 0) {
        if (errno != EINTR)
            qWarning("EpollDispatcher: epoll_wait failed (errno %d)", errno);
        n = 0;
    }
    int handled = 0;
    for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        if (fd == fWakeFd) {
            // Read first, then allow the next wake-up: none is lost in between.
            quint64 count = 0;
            [[maybe_unused]] const auto r = read(fWakeFd, &count, sizeof count);
            fWoken.store(false, std::memory_order_release);
            ++handled;
            continue;
        }
        if (!withNotifiers)
            continue;
        const auto it = fWatches.constFind(fd);
        if (it == fWatches.cend())
            continue;
        // Queued rather than sent here, since a handler may change fWatches and invalidate the
        // iterator.
        for (int t = 0; t < 3; ++t)
            if (QSocketNotifier *sn = it->notifiers[t]; sn && (events[i].events & kWakes[t]))
                fPending << sn;
    }
    while (!fPending.isEmpty()) {
        // Taken off before delivery, so that an event loop nested in the handler goes on with the
        // rest and does not send this one twice.
        QSocketNotifier *sn = fPending.takeFirst();
        QEvent e(QEvent::SockAct);
        QCoreApplication::sendEvent(sn, &e);
        ++handled;
    }
    if (withTimers)
        handled += ActivateTimers();
    return handled > 0;
}

void EpollDispatcher::wakeUp()
{
    // Only the first caller since the last read writes; later ones rely on the wake-up already
    // pending.
    if (!fWoken.exchange(true, std::memory_order_acq_rel)) {
        const quint64 one = 1;
        [[maybe_unused]] const auto r = write(fWakeFd, &one, sizeof one);
    }
}

void EpollDispatcher::interrupt()
{
    fInterrupted = true;
    wakeUp();
}
