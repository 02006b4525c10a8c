#pragma once
// The floor of the start-up benchmark: a Qt main window with a menu bar, a tool bar, a status bar
// and a central widget.
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

inline void FillMinimalWindow(QMainWindow &W)
{
    W.menuBar()->addMenu(QStringLiteral("Файл"))->addAction(QStringLiteral("Выход"));
    W.addToolBar(QStringLiteral("Панель"))->addAction(QStringLiteral("Открыть"));
    W.statusBar()->showMessage(QStringLiteral("Готово"));
    W.setCentralWidget(new QLabel(QStringLiteral("Окно")));
    W.resize(1280, 800);
}
