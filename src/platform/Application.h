#pragma once
// The application object. An exception that leaves an event handler, a timer or a slot stops
// here instead of ending the program: the user sees the application's default exception message
// (the error's own Russian text, or a general one for anything else) and the program goes on.
// It also has the C library read the system time zone once, not at every local date-time, and
// sets the style (TPaintCacheStyle).
#include <QApplication>
#include <functional>

class TApplication : public QApplication
{
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // Takes the text of an exception that reached the event loop; unset: the message box.
    static std::function<void(const QString &)> UnhandledErrorHook;
};
