#pragma once
// Text typed into a widget character by character as the platform delivers it: a press and a
// release carrying each character (any alphabet, where QTest's key clicks take Latin only).
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <QtTest/QTest>

inline void TypeText(QWidget *W, const QString &Text)
{
    for (const QChar c : Text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(W, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(W, &release);
    }
}

// The edit's text replaced as the user does: all selected, erased, the new text typed.
inline void Retype(QLineEdit *Edit, const QString &Text)
{
    Edit->setFocus();
    Edit->selectAll();
    QTest::keyClick(Edit, Qt::Key_Backspace);
    TypeText(Edit, Text);
}
