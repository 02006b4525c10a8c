#pragma once
// An event dispatcher for a thread that serves many sockets (Linux): the sockets' notifiers are
// kept in one epoll set, so a wake-up costs what is ready rather than a poll over every
// connection, and enabling or disabling a notifier is one system call. Timers and posted
// events behave as with Qt's own dispatchers. Install it before the thread's first event:
// QThread::setEventDispatcher before start, QCoreApplication::setEventDispatcher before the
// application object.
#include <QAbstractEventDispatcher>
#include <QHash>
#include <QList>
#include <atomic>
#include <vector>

class EpollDispatcher : public QAbstractEventDispatcher
{
    Q_OBJECT
public:
    explicit EpollDispatcher(QObject *parent = nullptr);
    ~EpollDispatcher() override;
    EpollDispatcher(const EpollDispatcher &) = delete;
    EpollDispatcher &operator=(const EpollDispatcher &) = delete;

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;
    void registerSocketNotifier(QSocketNotifier *notifier) override;
    void unregisterSocketNotifier(QSocketNotifier *notifier) override;
    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject *object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject *object) override;
    QList<TimerInfo> registeredTimers(QObject *object) const override;
    // Milliseconds until the timer is due; -1 for an unknown timer.
    int remainingTime(int timerId) override;
    // Safe from any thread.
    void wakeUp() override;
    void interrupt() override;

private:
    struct Timer
    {
        int id;
        qint64 interval;   // ms
        Qt::TimerType type;
        QObject *object;
        qint64 due;        // ns on the monotonic clock
        bool inCall;       // its event is being delivered: not fired again meanwhile
    };
    // The notifiers of one descriptor, by QSocketNotifier::Type (Read, Write, Exception).
    struct Watch
    {
        QSocketNotifier *notifiers[3] = {};
        quint32 events = 0;   // what the epoll set waits for
    };

    void Update(int fd, Watch &w);
    int ActivateTimers();
    // The wait until the next timer, ms; -1: no timer.
    int TimerWait() const;

    int fEpoll = -1;
    int fWakeFd = -1;
    std::atomic<bool> fWoken{false};
    std::atomic<bool> fInterrupted{false};
    QHash<int, Watch> fWatches;
    QList<QSocketNotifier *> fPending;
    std::vector<Timer> fTimers;
};
