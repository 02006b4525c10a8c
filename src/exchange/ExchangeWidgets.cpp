/*
 * Creates icon buttons that their parent widget deletes, and sets every tick of a list; each row
 * that changes emits itemChanged, so a caller with a handler on that signal may need to block it.
 */
#include "exchange/ExchangeWidgets.h"

#include <QListWidget>
#include <QToolButton>

QToolButton *ListButton(QWidget *Owner, const char *Name, const char *Hint, QStyle::StandardPixmap Icon)
{
    auto *b = new QToolButton(Owner);
    b->setObjectName(QString::fromLatin1(Name));
    b->setToolTip(QString::fromUtf8(Hint));
    b->setIcon(Owner->style()->standardIcon(Icon));
    return b;
}

void SetListChecked(QListWidget *List, bool Checked)
{
    for (int i = 0; i < List->count(); ++i)
        List->item(i)->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
}
