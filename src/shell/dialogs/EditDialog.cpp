/*
 * Gives derived edit dialogs their two buttons, keyboard handling and a one-time start hook.
 * Saving by button or by Ctrl+Enter ends in btnOkClick, which the derived class implements and
 * which must close the window itself.
 */
#include "shell/dialogs/EditDialog.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

TEditDialog::TEditDialog(QWidget *parent) : QDialog(parent)
{
    btnOk = new QPushButton(QStringLiteral("Готово"), this);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    // Otherwise Qt could make a focused button the default one.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QHBoxLayout *TEditDialog::ButtonRow()
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btnOk);
    row->addWidget(btnCancel);
    return row;
}

void TEditDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!fShown) {
        // Set before the call, so showing the window again, even from within FormShow, does not
        // rerun it.
        fShown = true;
        FormShow();
    }
}

void TEditDialog::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::ControlModifier) {
        btnOkClick();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        reject();
        return;
    }
    // QDialog would click a default button on Enter, so the key stops here.
    if (enter)
        return;
    QDialog::keyPressEvent(event);
}
