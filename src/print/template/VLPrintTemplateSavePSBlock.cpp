/*
 * Asks for a block name in a small fixed-size dialog and hands it back in Caption. Showing the
 * dialog refills the field from the active block; the save button copies the field out and
 * accepts.
 */
#include "print/template/VLPrintTemplateSavePSBlock.h"
#include "platform/WindowPlace.h"
#include "print/template/VLPrintTemplate.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPrintSaveBlockForm::TPrintSaveBlockForm(TPrintShablon *Shablon, QWidget *Owner)
    : QDialog(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), fShablon(Shablon)
{
    setObjectName(QStringLiteral("PrintSaveBlockForm"));
    setWindowTitle(QStringLiteral("Сохранение блока"));
    edName = new QLineEdit(QStringLiteral("Новый блок"), this);
    edName->setObjectName(QStringLiteral("edName"));
    btnSave = new QPushButton(QStringLiteral("Сохранить"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    connect(btnSave, &QPushButton::clicked, this, &TPrintSaveBlockForm::btnSaveClick);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Название:"), this));
    row->addWidget(edName, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    auto *main = new QVBoxLayout(this);
    main->addLayout(row);
    main->addLayout(buttons);
    setFixedSize(370, 105);
    CenterOnScreen(this);
}

void TPrintSaveBlockForm::showEvent(QShowEvent *Event)
{
    FormShow();
    QDialog::showEvent(Event);
}

void TPrintSaveBlockForm::FormShow()
{
    // Without a template or an active block the field keeps its text, at first the default given
    // in the constructor.
    if (const TPrintBlock *b = fShablon ? fShablon->activeBlock() : nullptr)
        edName->setText(b->Caption());
}

void TPrintSaveBlockForm::btnSaveClick()
{
    // Set before accept() ends the dialog, so the name is ready for the caller. The text is taken
    // as typed, even when empty.
    Caption = edName->text();
    accept();
}
