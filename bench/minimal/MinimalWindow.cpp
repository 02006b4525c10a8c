// The minimal Qt main window started as a process of its own, like the client.
#include "MinimalWindow.h"
#include "platform/FirstFrame.h"
#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    FillMinimalWindow(w);
    w.show();
    if (FirstFrameWanted())
        WatchFirstFrame(&w, {}, [] { QCoreApplication::quit(); });
    return app.exec();
}
