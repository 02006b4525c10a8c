/*
 * Edits one contour's name and layer, with DM->cdsSpisok as the working row. FormShow loads the
 * layer list and, for an existing contour, its current values; btnOkClick checks the input, has
 * the server open or create the row, writes the fields and applies the update. Id picks the path:
 * 0 creates, anything else rewrites. The caller sets Id or IdFrom before running the card and
 * copies the result out with SetToNode after it is accepted.
 */
#include "model/forms/KonEditForm.h"
#include "model/Konturs.h"
#include "model/forms/KontursForm.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "shell/Globals.h"
#include "shell/access/AccRules.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

TKonEditForm::TKonEditForm(QWidget *parent) : TEditDialog(parent)
{
    setObjectName(QStringLiteral("KonEditForm"));
    setWindowTitle(QStringLiteral("Контур"));
    auto *v = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    CaptionEdit = new QLineEdit(this);
    CaptionEdit->setObjectName(QStringLiteral("CaptionEdit"));
    CaptionEdit->setMinimumWidth(300);
    KontLayerCB = new QComboBox(this);
    KontLayerCB->setObjectName(QStringLiteral("KontLayerCB"));
    form->addRow(QStringLiteral("Наименование"), CaptionEdit);
    form->addRow(QStringLiteral("Слой"), KontLayerCB);
    v->addLayout(form);
    ForThisRoleBox = new QGroupBox(QStringLiteral("Доступ"), this);
    ForThisRoleCBox = new QButtonGroup(this);
    auto *rv = new QVBoxLayout(ForThisRoleBox);
    const char *const scopes[] = {"Текущая роль", "Роли текущей вложенности", "Все роли"};
    // The button ids 0 to 2 follow the order of the captions and go to the server as the scope, so
    // reordering the captions would change what is stored.
    for (int i = 0; i < 3; ++i) {
        auto *r = new QRadioButton(QString::fromUtf8(scopes[i]), ForThisRoleBox);
        ForThisRoleCBox->addButton(r, i);
        rv->addWidget(r);
    }
    ForThisRoleCBox->button(0)->setChecked(true);
    v->addWidget(ForThisRoleBox);
    v->addLayout(ButtonRow());
}

void TKonEditForm::FormShow()
{
    RunShowingErrors([this] {
        // The scope is sent only when a contour is created, so the box is open only for a new one,
        // and then only with access level 2.
        ForThisRoleBox->setEnabled(Id == 0 && GetAccType(QStringLiteral("Dat_Kont_New_Acc")) == 2);
        int layer = 0;
        if (Id != 0) {
            TClientDataSet &ds = DM->cdsSpisok;
            ds.Close();
            QString text = CaptionEdit->text();
            KontursCall(Id, 0, 2, 0, &text);
            ds.Open();
            if (ds.RecordCount() > 0) {
                CaptionEdit->setText(ds.FieldByName(QStringLiteral("Caption")).AsString());
                layer = ds.FieldByName(QStringLiteral("IdLayer")).AsInteger();
            }
            ds.Close();
        }
        KontLayerCB->clear();
        KontLayerCB->addItem(QStringLiteral("Не задан"), 0);
        TClientDataSet &ds = DM->cdsDop;
        ds.Close();
        DM->AppServer(QStringLiteral("SchemLayers"), {CurrObjectId, 0, 0, 10});
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next())
            KontLayerCB->addItem(ds.FieldByName(QStringLiteral("Caption")).AsString(), ds.FieldByName(QStringLiteral("Id")).AsInteger());
        ds.Close();
        // "Не задан" was added first with data 0. A layer that is no longer listed gives -1 from
        // findData, which qMax turns into index 0, the same item.
        KontLayerCB->setCurrentIndex(qMax(0, KontLayerCB->findData(layer)));
    });
}

void TKonEditForm::btnOkClick()
{
    const QString name = CaptionEdit->text();
    if (name.trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Не задано наименование контура!"));
        return;
    }
    const int scope = ForThisRoleCBox->checkedId();
    if (Id == 0 && scope != 0 && !ShowRequest(QStringLiteral("Данный контур будет доступен другим ролям!Продолжить?"), true, true))
        return;
    TClientDataSet &ds = DM->cdsSpisok;
    try {
        ds.Close();
        QString text = name;
        // Mode 2 opens the existing row; mode 1 creates one under IdFrom with the chosen scope.
        // Either way the row is then read back and edited below.
        if (Id != 0)
            KontursCall(Id, 0, 2, 0, &text);
        else
            KontursCall(0, IdFrom, 1, scope, &text);
        ds.Open();
        if (ds.RecordCount() == 0)
            throw ETextError(QStringLiteral("Контур не найден на сервере"));
        ds.Edit();
        // The contour exists from here on: a second "Готово" rewrites it instead of making another.
        Id = ds.FieldByName(QStringLiteral("Id")).AsInteger();
        ds.FieldByName(QStringLiteral("Caption")).SetAsString(name);
        ds.FieldByName(QStringLiteral("IdLayer")).SetAsInteger(KontLayerCB->currentData().toInt());
        ds.Post();
        const bool saved = ApplyUpdatesOrShow(ds, QStringLiteral("Ошибка сохранения контура!"));
        ds.Close();
        if (saved)
            accept();
    } catch (const std::exception &e) {
        // The exception may come between Edit and Post, so the shared dataset is closed here as
        // well before the message.
        ds.Close();
        ShowMessage(QStringLiteral("Ошибка сохранения контура!\n") + ErrorTextOf(e));
    }
}

// IdFrom is left alone because the card does not know the parent of an existing contour; the
// caller has to set or keep it.
void TKonEditForm::SetToNode(TKonturNode &Node) const
{
    Node.Id = Id;
    Node.IsEnabled = true;
    Node.Caption = CaptionEdit->text();
    Node.Layer = KontLayerCB->currentData().toInt();
}
