/*
 * Builds a one-field dialog for a name and lets OK accept it only when the field holds more than
 * spaces; otherwise a message is shown and the dialog stays open.
 */
#include "cards/common/EditImageCatForm.h"
#include "platform/MessageBox.h"
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TEditImageCatForm::TEditImageCatForm(QWidget *Owner) : TEditDialog(Owner)
{
    setWindowTitle(QStringLiteral("Категория"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Наименование"), this));
    CaptionEdit = new QLineEdit(this);
    CaptionEdit->setObjectName(QStringLiteral("CaptionEdit"));
    layout->addWidget(CaptionEdit);
    layout->addLayout(ButtonRow());
    resize(360, 110);
}

void TEditImageCatForm::FormShow()
{
    CaptionEdit->setFocus();
}

void TEditImageCatForm::btnOkClick()
{
    // Only the test is trimmed; the edit keeps its text as typed.
    if (CaptionEdit->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Укажите наименование!"));
        CaptionEdit->setFocus();
        return;
    }
    accept();
}
