/*
 * Edits the caption and visibility of one category through the shared dataset DM->cdsDop. FormShow
 * fills the fields for a positive Id, and btnOkClick fetches the row again, overwrites it and
 * applies the change. Both reopen the same dataset, so no rows stay held between loading and
 * saving, and Id is the link between the two.
 */
#include "geo/forms/EditSCCatForm.h"
#include "shell/server/ClientDataModul.h"
#include "geo/forms/SysCoordBaseForm.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TEditSCCatForm::TEditSCCatForm(QWidget *parent) : TSCDialog(parent)
{
    setObjectName(QStringLiteral("EditSCCatForm"));
    setWindowTitle(QStringLiteral("Категория"));
    edCaption = new QLineEdit(this);
    cbVisible = new QCheckBox(QStringLiteral("Видимая"), this);
    cbVisible->setChecked(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Наименование"), edCaption);
    form->addRow(QString(), cbVisible);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(ButtonRow());
    resize(380, 120);
}

void TEditSCCatForm::FormShow()
{
    // A new category has no row to fetch, so the constructor's defaults stay: empty caption,
    // visible ticked.
    if (Id <= 0)
        return;
    SCGuarded([this] {
        TClientDataSet &ds = DM->cdsDop;
        ds.Close();
        DM->AppServer(QStringLiteral("SysCoord"), {Id, 0, 12});
        ds.Open();
        if (!ds.IsEmpty()) {
            edCaption->setText(ds.FieldByName(QStringLiteral("Caption")).AsString());
            cbVisible->setChecked(ds.FieldByName(QStringLiteral("IsVisible")).AsBoolean());
        }
    });
}

void TEditSCCatForm::btnOkClick()
{
    // Only the test trims; a caption typed with outer spaces is stored with them.
    if (edCaption->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Не задано наименование!"));
        edCaption->setFocus();
        return;
    }
    const bool ok = SCGuarded([this] {
        TClientDataSet &ds = DM->cdsDop;
        ds.Close();
        DM->AppServer(QStringLiteral("SysCoord"), {Id, 0, 13});
        ds.Open();
        if (ds.IsEmpty())
            throw EDatabaseError(QStringLiteral("Категория не найдена!"));
        // Taken before the edit, so if a later step throws, the next press asks for this row
        // instead of sending 0 again.
        Id = ds.FieldByName(QStringLiteral("Id")).AsInteger();
        ds.Edit();
        ds.FieldByName(QStringLiteral("Caption")).SetAsString(edCaption->text());
        ds.FieldByName(QStringLiteral("IsVisible")).SetAsBoolean(cbVisible->isChecked());
        ds.Post();
        ApplyUpdatesOrShow(ds, QStringLiteral("Ошибка сохранения!"));
    });
    if (ok)
        accept();
}
