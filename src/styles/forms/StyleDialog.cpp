/*
 * Centres a style window and fills it through FormShow on its first show alone, and builds the
 * flat buttons that the style lists put in their panel.
 */
#include "styles/forms/StyleDialog.h"
#include "platform/WindowPlace.h"
#include <QPushButton>

void TStyleDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!fShown) {
        fShown = true;
        CenterOnScreen(this);
        FormShow();
    }
}

QPushButton *StyleListButton(QWidget *Panel, const char *Name, const char *Text, const char *Hint)
{
    auto *b = new QPushButton(QString::fromUtf8(Text), Panel);
    b->setObjectName(QString::fromLatin1(Name));
    b->setToolTip(QString::fromUtf8(Hint));
    b->setFlat(true);
    return b;
}
