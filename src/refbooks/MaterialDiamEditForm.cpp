/*
 * Edits one pipe material in a dialog that reads and writes a single row through the shared
 * dataset DM->cdsSpisok. FormShow fills the controls when Id names a stored material, and
 * btnOkClick closes the dialog only after SaveData succeeds. SaveData checks the input first, then
 * opens the row, existing or just created, changes it and sends it to the server. The network
 * kinds travel as one text, built by GetFavNets and read back by LoadFavNets. Id has to be set
 * before the dialog is shown, since a value below 1 means a new material.
 */
#include "refbooks/MaterialDiamEditForm.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "refbooks/FavNets.h"
#include "refbooks/PipeBookCalls.h"
#include "refbooks/RefBookBooks.h"
#include "shell/server/ClientDataModul.h"
#include <QFormLayout>
#include <QListWidget>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TMaterialDiamEditForm::TMaterialDiamEditForm(QWidget *Owner) : TEditDialog(Owner)
{
    setObjectName(QStringLiteral("MaterialDiamEditForm"));
    // Number edits start with "0", so a new material whose numbers were left alone passes the
    // number check in SaveData.
    const auto edit = [this](const char *Name, bool Number) {
        auto *e = new QLineEdit(Number ? QStringLiteral("0") : QString(), this);
        e->setObjectName(QString::fromLatin1(Name));
        if (Number) {
            MakeFloatField(e);
            e->setAlignment(Qt::AlignRight);
        }
        return e;
    };
    NameEdit = edit("NameEdit", false);
    ShortCapEdit = edit("ShortCapEdit", false);
    SherEdit = edit("SherEdit", true);
    MaxTempEdit = edit("MaxTempEdit", true);
    A2Edit = edit("A2Edit", true);
    KorVelocityEdit = edit("KorVelocityEdit", true);
    BaseNetCB = new QListWidget(this);
    BaseNetCB->setObjectName(QStringLiteral("BaseNetCB"));
    // "Все сети" takes item 0, so base b sits in item b + 1: base 2 is item 3. GetFavNets and
    // LoadFavNets both count on this shift.
    QStringList items{QStringLiteral("Все сети")};
    for (int b = 0; b < FavNetBaseCount; ++b)
        items << NetworkBaseName(b);
    for (const QString &t : items) {
        auto *it = new QListWidgetItem(t, BaseNetCB);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        // Qt draws a check box only once the item has a check state; the checkable flag alone
        // shows none.
        it->setCheckState(Qt::Unchecked);
    }
    PrimMemo = new QPlainTextEdit(this);
    PrimMemo->setObjectName(QStringLiteral("PrimMemo"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Наименование"), NameEdit);
    form->addRow(QStringLiteral("Сокращенное наименование"), ShortCapEdit);
    form->addRow(QStringLiteral("Шероховатость, мм"), SherEdit);
    form->addRow(QStringLiteral("Максимальная температура"), MaxTempEdit);
    form->addRow(QStringLiteral("А2"), A2Edit);
    form->addRow(QStringLiteral("Скорость коррозии, мм/год"), KorVelocityEdit);
    form->addRow(QStringLiteral("Типы сетей"), BaseNetCB);
    form->addRow(QStringLiteral("Примечание"), PrimMemo);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(ButtonRow());
    resize(420, sizeHint().height());
}

QString TMaterialDiamEditForm::GetFavNets() const
{
    // bases[b] holds the tick of base b, already shifted back from the list, while the "Все сети"
    // tick is handed over separately.
    QVector<bool> bases;
    for (int b = 0; b < FavNetBaseCount; ++b)
        bases << (BaseNetCB->item(b + 1)->checkState() == Qt::Checked);
    return FavNetsText(BaseNetCB->item(0)->checkState() == Qt::Checked, bases);
}

void TMaterialDiamEditForm::LoadFavNets(const QString &Text)
{
    // The result must hold at least FavNetBaseCount entries, as the loop below indexes it without
    // a check.
    const QVector<bool> bases = FavNetsBases(Text);
    BaseNetCB->item(0)->setCheckState(Qt::Unchecked);
    for (int b = 0; b < FavNetBaseCount; ++b)
        BaseNetCB->item(b + 1)->setCheckState(bases[b] ? Qt::Checked : Qt::Unchecked);
}

void TMaterialDiamEditForm::FormShow()
{
    RunShowingErrors([this] { LoadData(); });
}

void TMaterialDiamEditForm::LoadData()
{
    // A new material has no row to read and keeps the values set by the constructor.
    if (Id < 1)
        return;
    TClientDataSet &ds = DM->cdsSpisok;
    // Mode 2 asks for the one material with this Id; SaveData fetches the row it edits with the
    // same call.
    CallUchDiametrs(Id, 0, 2);
    ds.Open();
    TCloseOnExit close{ds};
    NameEdit->setText(ds.FieldByName(QStringLiteral("Caption")).AsString());
    ShortCapEdit->setText(ds.FieldByName(QStringLiteral("ShortCap")).AsString());
    SherEdit->setText(FloatFieldText(ds.FieldByName(QStringLiteral("Sher")).AsFloat()));
    MaxTempEdit->setText(FloatFieldText(ds.FieldByName(QStringLiteral("MaxTemp")).AsFloat()));
    A2Edit->setText(FloatFieldText(ds.FieldByName(QStringLiteral("A2")).AsFloat()));
    KorVelocityEdit->setText(FloatFieldText(ds.FieldByName(QStringLiteral("KorVelocity")).AsFloat()));
    PrimMemo->setPlainText(ds.FieldByName(QStringLiteral("Prim")).AsString());
    LoadFavNets(ds.FieldByName(QStringLiteral("FavNets")).AsString());
}

bool TMaterialDiamEditForm::SaveData()
{
    if (NameEdit->text().isEmpty()) {
        ShowMessage(QStringLiteral("Не задано наименование!"));
        return false;
    }
    // Every number is checked before anything is sent.
    const std::pair<QLineEdit *, const char *> numbers[] = {{SherEdit, "Sher"}, {MaxTempEdit, "MaxTemp"}, {A2Edit, "A2"},
                                                            {KorVelocityEdit, "KorVelocity"}};
    // values[i] belongs to numbers[i], so both arrays must keep the same length and order; the
    // loop that writes the fields pairs them again.
    double values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // The default locale decides the decimal separator: under a Russian one "0,5" gives 0.5.
        // Empty text is not a number and stops the save too.
        values[i] = QLocale().toDouble(numbers[i].first->text().trimmed(), &ok);
        if (!ok) {
            ShowMessage(QStringLiteral("Не корректные данные"));
            numbers[i].first->setFocus();
            return false;
        }
    }
    TClientDataSet &ds = DM->cdsSpisok;
    int newId = 0;
    // Mode 3 creates the row and returns its id in newId, which stays 0 for an existing material.
    // Either way the dataset then opens on the one row to edit.
    if (Id < 1)
        CallUchDiametrs(0, 0, 3, QString(), &newId);
    else
        CallUchDiametrs(Id, 0, 2);
    ds.Open();
    TCloseOnExit close{ds};
    if (ds.IsEmpty()) {
        ShowMessage(QStringLiteral("Ошибка сохранения!"));
        return false;
    }
    const int rowId = ds.FieldByName(QStringLiteral("Id")).AsInteger();
    ds.Edit();
    ds.FieldByName(QStringLiteral("Caption")).SetAsString(NameEdit->text());
    ds.FieldByName(QStringLiteral("ShortCap")).SetAsString(ShortCapEdit->text());
    for (int i = 0; i < 4; ++i)
        ds.FieldByName(QString::fromLatin1(numbers[i].second)).SetAsFloat(values[i]);
    ds.FieldByName(QStringLiteral("Prim")).SetAsString(PrimMemo->toPlainText());
    ds.FieldByName(QStringLiteral("FavNets")).SetAsString(GetFavNets());
    ds.Post();
    // Only a row created in this call has newId above 0, so the mode 5 call cannot remove a
    // material that existed before.
    if (!ApplyUpdatesOrShow(ds, QStringLiteral("Ошибка сохранения!"))) {
        // A new material that could not be written is not left behind empty.
        if (newId > 0)
            CallUchDiametrs(newId, 0, 5);
        return false;
    }
    // Id changes only after the row was stored: a failed attempt on a new material leaves it below
    // 1, and the next OK creates a fresh row.
    Id = rowId;
    return true;
}

void TMaterialDiamEditForm::btnOkClick()
{
    // ok turns true only through SaveData's return value, so an error thrown on the way leaves the
    // dialog open with the input intact.
    bool ok = false;
    RunShowingErrors([&] { ok = SaveData(); });
    if (ok)
        accept();
}
