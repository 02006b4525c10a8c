#pragma once
// Drives a modal dialog from inside its own event loop: Drive gets the active modal widget once
// it is up and visible (a dialog that talks to the server while it is shown comes up late); a
// dialog still open after a few seconds is closed so that a fault cannot hang the run.
#include <QApplication>
#include <QByteArray>
#include <QTimer>
#include <QWidget>
#include <functional>

struct ModalDriver
{
    explicit ModalDriver(std::function<void(QWidget *)> drive)
    {
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [this, drive = std::move(drive)] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || !w->isVisible())
                return;
            poll.stop();
            seen = w->metaObject()->className();
            drive(w);
        });
        poll.start();
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [this] {
            poll.stop();
            if (QWidget *w = QApplication::activeModalWidget()) {
                timedOut = true;
                w->close();
            }
        });
        guard.start(5000);
    }
    QByteArray seen; // class of the modal window that came up
    bool timedOut = false;
    QTimer poll;
    QTimer guard;
};

// Drives the first modal window of class T that comes up while it lives (windows of other
// classes, such as the list it opens from, are left alone); one still open after 30 s is closed.
template <class T>
struct TModalOf
{
    explicit TModalOf(std::function<void(T *)> Drive)
    {
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [this, Drive = std::move(Drive)] {
            auto *w = dynamic_cast<T *>(QApplication::activeModalWidget());
            if (!w || !w->isVisible())
                return;
            poll.stop();
            seen = true;
            Drive(w);
        });
        poll.start();
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [this] {
            poll.stop();
            if (auto *w = dynamic_cast<T *>(QApplication::activeModalWidget())) {
                timedOut = true;
                w->close();
            }
        });
        guard.start(30000);
    }
    bool seen = false, timedOut = false;
    QTimer poll, guard;
};
