// The dialog "Информация по условию".
#include "analysis/energy/EditUslForm.h"
#include "analysis/energy/EnergyUsl.h"
#include "platform/ClientDataSet.h"
#include "platform/WindowPlace.h"
#include "shell/server/ClientDataModul.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TEditUslForm::TEditUslForm(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Информация по условию"));
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    NameMemo = new QPlainTextEdit(this);
    NameMemo->setReadOnly(true);
    AccessCB = new QComboBox(this);
    AccessCB->addItems(UslAccessTexts());
    PrimDBM = new QPlainTextEdit(this);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    CancelBtn->setAutoDefault(false);
    OkBtn->setAutoDefault(false);
    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Наименование условия:"), this));
    l->addWidget(NameMemo);
    l->addWidget(new QLabel(QStringLiteral("Доступ:"), this));
    l->addWidget(AccessCB);
    l->addWidget(new QLabel(QStringLiteral("Примечание"), this));
    l->addWidget(PrimDBM);
    auto *b = new QHBoxLayout;
    b->addWidget(CancelBtn);
    b->addStretch();
    b->addWidget(OkBtn);
    l->addLayout(b);
    resize(318, 280);
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    CenterOnScreen(this);
}

void TEditUslForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    TClientDataSet &ds = DM->cdsSpisok;
    AccessCB->setCurrentIndex(ds.FieldByName("Access").AsInteger());
    PrimDBM->setPlainText(ds.FieldByName("Prim").AsString());
}

void TEditUslForm::OkBtnClick()
{
    TClientDataSet &ds = DM->cdsSpisok;
    TField &access = ds.FieldByName("Access");
    TField &prim = ds.FieldByName("Prim");
    if (AccessCB->currentIndex() != access.AsInteger()) {
        access.SetAsInteger(AccessCB->currentIndex());
        Changed = true;
    }
    if (PrimDBM->toPlainText() != prim.AsString()) {
        prim.SetAsString(PrimDBM->toPlainText());
        Changed = true;
    }
    accept();
}
