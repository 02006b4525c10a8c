/*
 * Opens a small window for one server message and leaves its lifetime to Qt. Closing the window
 * deletes the widget, after which the guarded global pointer reads null by itself.
 */
#include "shell/server/SrvMsgForm.h"
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

QPointer<TSrvMsgForm> SrvMsgForm;

TSrvMsgForm::TSrvMsgForm(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("SrvMsgForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Сообщение"));
    setWindowOpacity(210.0 / 255.0);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);
    resize(435, 137);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

TSrvMsgForm *TSrvMsgForm::ShowText(const QString &text)
{
    // The form has no parent, so closing it is what frees it. Another call opens a second window,
    // and the global follows the newest.
    auto *form = new TSrvMsgForm();
    form->Memo1->setPlainText(text);
    form->show();
    SrvMsgForm = form;
    return form;
}
