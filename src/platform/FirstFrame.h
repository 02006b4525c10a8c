#pragma once
// The first-frame report of a start-up measurement: with VELMOR_FIRST_FRAME set, a program says
// "first-frame" on its standard output once its main window is shown, painted and ready, then
// finishes. Header only, so that a bare Qt program reports the same way as the client.
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <functional>

inline bool FirstFrameWanted()
{
    return qEnvironmentVariableIsSet("VELMOR_FIRST_FRAME");
}

// Looks every millisecond whether Window is exposed and Ready holds; then runs the pending events
// of that show (layouts, the first paint), reports and calls Done.
inline void WatchFirstFrame(QWidget *Window, std::function<bool()> Ready, std::function<void()> Done)
{
    auto *timer = new QTimer(Window);
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, Window, [=] {
        if (!Window->isVisible() || !Window->windowHandle() || !Window->windowHandle()->isExposed() || (Ready && !Ready()))
            return;
        timer->stop();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
        std::fputs("first-frame\n", stdout);
        std::fflush(stdout);
        if (Done)
            Done();
    });
    timer->start();
}
