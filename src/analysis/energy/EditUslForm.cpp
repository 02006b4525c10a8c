// The dialog "Информация по условию".
#include "analysis/energy/EditUslForm.h"
#include "analysis/energy/EnergyUsl.h"
#include "platform/WindowPlace.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the controls only. The texts arrive later: Access and Prim are copied in at show.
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
    // Qt makes dialog buttons auto-default, so Enter could press one; with both switched off it
    // closes nothing.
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

// The caller must set Access and Prim before showing. They are copied in at every show, so text
// left from a cancelled edit does not reappear.
void TEditUslForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    AccessCB->setCurrentIndex(Access);
    PrimDBM->setPlainText(Prim);
}

void TEditUslForm::OkBtnClick()
{
    // Must be worked out before the next two lines overwrite the old values, or it would come out
    // false every time. Cancel skips all this and leaves Access, Prim and Changed as they were.
    Changed = AccessCB->currentIndex() != Access || PrimDBM->toPlainText() != Prim;
    Access = AccessCB->currentIndex();
    Prim = PrimDBM->toPlainText();
    accept();
}
