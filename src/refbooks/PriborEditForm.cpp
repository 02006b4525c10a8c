/*
 * Builds the one-field name dialog and sends the name through CallTeploPribor on OK. The dialog is
 * accepted only when SaveData returns true, so a refused or failed store leaves the typed text on
 * screen.
 */
#include "refbooks/PriborEditForm.h"
#include "platform/MessageBox.h"
#include "refbooks/TeploPribForm.h"
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TPriborEditForm::TPriborEditForm(QWidget *Owner) : TEditDialog(Owner)
{
    setObjectName(QStringLiteral("PriborEditForm"));
    setWindowTitle(QStringLiteral("Редактирование теплообменного прибора"));
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    btnOk->setToolTip(QStringLiteral("Подтвердить изменения"));
    btnCancel->setToolTip(QStringLiteral("Отменить изменения"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Наименование"), NameEdit);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(ButtonRow());
    resize(380, sizeHint().height());
}

bool TPriborEditForm::SaveData()
{
    if (NameEdit->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Не задано наименование!"));
        return false;
    }
    // Trimming serves only the blank test above, so the name goes out as typed, outer spaces
    // included.
    CallTeploPribor(Id, 0, NameEdit->text(), 0, 0, 0, Id != 0 ? 4 : 3);
    return true;
}

void TPriborEditForm::btnOkClick()
{
    // Starts false so that a call that throws before SaveData returns cannot accept the dialog.
    bool ok = false;
    RunShowingErrors([&] {
        ok = SaveData();
        if (!ok)
            ShowMessage(QStringLiteral("Ошибка сохранения"));
    });
    if (ok)
        accept();
}
