#pragma once
// Drives a modal dialog from inside its own event loop: Drive gets the active modal widget once
// it is up; a dialog still open after a few seconds is closed so that a fault cannot hang the run.
#include <QApplication>
#include <QByteArray>
#include <QTimer>
#include <QWidget>
#include <functional>

struct ModalDriver
{
    explicit ModalDriver(std::function<void(QWidget *)> drive)
    {
        QTimer::singleShot(0, [this, drive = std::move(drive)] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                seen = w->metaObject()->className();
                drive(w);
            }
        });
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [this] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                timedOut = true;
                w->close();
            }
        });
        guard.start(5000);
    }
    QByteArray seen; // class of the modal window that came up
    bool timedOut = false;
    QTimer guard;
};
