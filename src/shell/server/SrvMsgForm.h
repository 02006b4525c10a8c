#pragma once
// Server-message window: a stay-on-top tool window with a read-only memo; frees itself on close.
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

class TSrvMsgForm : public QWidget
{
    Q_OBJECT
public:
    explicit TSrvMsgForm(QWidget *parent = nullptr);
    QPlainTextEdit *Memo1;
    // Creates a window with the text and shows it (not modal).
    static TSrvMsgForm *ShowText(const QString &text);
};

// The last server-message window created.
extern QPointer<TSrvMsgForm> SrvMsgForm;
