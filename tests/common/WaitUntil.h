#pragma once
// Waiting in tests for a condition rather than for a time: the event loop runs until the
// condition holds or the deadline (generous, for a loaded machine) passes.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <functional>

constexpr int TestWaitMs = 60000;

// True when the condition held before the deadline.
inline bool WaitUntil(const std::function<bool()> &cond, int ms = TestWaitMs)
{
    const QDeadlineTimer deadline(ms);
    while (!cond()) {
        if (deadline.hasExpired())
            return false;
        // A turn of the event loop (objects deleted later go too), then a short sleep.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// The same, the event loop waiting for events between the checks as the program's own loop does
// (renders on workers run only while it waits).
inline bool WaitInEventLoop(const std::function<bool()> &cond, int ms = TestWaitMs)
{
    const QDeadlineTimer deadline(ms);
    while (!cond()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The same without running the event loop (for what other threads do while the main thread's
// queued work must not run yet).
inline bool PollUntil(const std::function<bool()> &cond, int ms = TestWaitMs)
{
    const QDeadlineTimer deadline(ms);
    while (!cond()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}
