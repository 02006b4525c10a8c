#include "platform/MessageBox.h"
#include <QApplication>
#include <QMessageBox>

std::function<void(const QString &)> MessageHook;

void ShowMessage(const QString &text)
{
    if (MessageHook) {
        MessageHook(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}
