/*
 * Edits one period group in a dialog. FormShow enables or disables the inputs and the OK button by
 * access level, the save path checks that button again, and SaveData passes the values to
 * CallNormTempers as a map keyed by number. Id decides between adding and changing, so it has to
 * be set before saving.
 */
#include "refbooks/GrPeriodEdit.h"
#include "platform/MessageBox.h"
#include "refbooks/NormTempers.h"
#include "shell/access/AccRules.h"
#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TGrPeriodEditForm::TGrPeriodEditForm(QWidget *Owner) : TEditDialog(Owner)
{
    setObjectName(QStringLiteral("GrPeriodEditForm"));
    setWindowTitle(QStringLiteral("Редактирование периода"));
    CapEdit = new QLineEdit(this);
    CapEdit->setObjectName(QStringLiteral("CapEdit"));
    ActiveCB = new QCheckBox(QStringLiteral("Активный"), this);
    ActiveCB->setObjectName(QStringLiteral("ActiveCB"));
    PrimMemo = MakeNormMemo(this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Наименование"), CapEdit);
    form->addRow(QString(), ActiveCB);
    form->addRow(QStringLiteral("Примечание"), PrimMemo);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(ButtonRow());
    resize(380, sizeHint().height());
}

void TGrPeriodEditForm::FormShow()
{
    // A user without full access sees the group and changes nothing.
    const bool acc = GetAccType(QStringLiteral("Spravochnik_NormTempTepl"), 0) == 2;
    // The casts give the braced list a single element type, without which it could not be deduced.
    for (QWidget *w : {static_cast<QWidget *>(CapEdit), static_cast<QWidget *>(ActiveCB), static_cast<QWidget *>(PrimMemo),
                       static_cast<QWidget *>(btnOk)})
        w->setEnabled(acc);
}

bool TGrPeriodEditForm::SaveData()
{
    // The button's enabled state doubles as the access flag, so FormShow must have run before this
    // check.
    if (!btnOk->isEnabled())
        return false;
    if (CapEdit->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Не указано наименование!"));
        CapEdit->setFocus();
        return false;
    }
    // The name is checked trimmed but sent as typed, outer blanks included.
    QMap<int, QVariant> v{{4, CapEdit->text()}, {12, PrimMemo->toPlainText()}, {13, ActiveCB->isChecked()}};
    if (Id != 0)
        v.insert(1, Id);
    // 34 is passed for an existing group, whose Id travels under key 1; 33 for a new one, without
    // that key.
    CallNormTempers(Id != 0 ? 34 : 33, v);
    return true;
}

void TGrPeriodEditForm::btnOkClick()
{
    if (!btnOk->isEnabled())
        return;
    NormSaveOrSay(this, [this] { return SaveData(); });
}
