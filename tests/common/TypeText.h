#pragma once
// Text typed into a widget character by character as the platform delivers it: a press and a
// release carrying each character (any alphabet, where QTest's key clicks take Latin only).
#include <QCoreApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

inline void TypeText(QWidget *W, const QString &Text)
{
    for (const QChar c : Text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(W, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(W, &release);
    }
}
