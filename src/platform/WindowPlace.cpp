#include "platform/WindowPlace.h"
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
void CenterOn(QWidget *w, QScreen *screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
}
} // namespace

void CenterOnScreen(QWidget *w)
{
    CenterOn(w, w->screen());
}

void CenterOnMonitor(QWidget *w, int Index)
{
    CenterOn(w, QGuiApplication::screens().value(Index));
}
