/*
 * Edits a span by choosing its two poles and typing its length. The pole lists and the span record
 * both travel through cdsDop, so the lists are filled first and the set is then free for the
 * record. LoadOwn remembers what it showed, CheckOwn validates the input and leaves the parsed
 * length in fLength, and WriteOwn stores just what differs.
 */
#include "cards/electric/journals/EL_EditProlet.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "shell/server/ClientDataModul.h"
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

TEl_EditProletForm::TEl_EditProletForm(QWidget *Parent)
    : TElRecordDialog(Parent, QStringLiteral("Паспорт: Пролет"), {{"Примечание", "DopInfoMemo", TElCtl::Memo, "DopInfo"}})
{
    setObjectName(QStringLiteral("El_EditProletForm"));
    OporaNCB = new QComboBox(this);
    OporaNCB->setObjectName(QStringLiteral("OporaNCB"));
    OporaKCB = new QComboBox(this);
    OporaKCB->setObjectName(QStringLiteral("OporaKCB"));
    DlinaEdit = new QLineEdit(this);
    DlinaEdit->setObjectName(QStringLiteral("DlinaEdit"));
    MakeFloatField(DlinaEdit);
    // The rows go in at 0, 1 and 2, which pushes the note from the base table down to the end.
    fForm->insertRow(0, QStringLiteral("Начало"), OporaNCB);
    fForm->insertRow(1, QStringLiteral("Конец"), OporaKCB);
    fForm->insertRow(2, QStringLiteral("Длина, м"), DlinaEdit);
}

void TEl_EditProletForm::FormShow()
{
    // Must precede the base call: filling closes cdsDop, which is also the record's set, and
    // LoadOwn can select a pole only in a filled list.
    FillOporaLists();
    TElRecordDialog::FormShow();
}

void TEl_EditProletForm::FillOporaLists()
{
    OporaNCB->clear();
    OporaKCB->clear();
    TClientDataSet &dop = DM->cdsDop;
    dop.Close();
    TCloseOnExit closer{dop};
    DM->AppServer(QStringLiteral("ElectroLines"), {IdParent, 0, QString(), 5});
    dop.Open();
    TField &id = dop.FieldByName("Id");
    TField &cod = dop.FieldByName("Cod");
    for (dop.First(); !dop.Eof(); dop.Next())
        OporaNCB->addItem(cod.AsString(), id.AsInteger());
    // The end list is copied from the start list, which spares a second server read and gives both
    // the same order.
    for (int i = 0; i < OporaNCB->count(); ++i)
        OporaKCB->addItem(OporaNCB->itemText(i), OporaNCB->itemData(i));
    // Nothing is preselected, so a new span can't be saved until both poles are chosen.
    OporaNCB->setCurrentIndex(-1);
    OporaKCB->setCurrentIndex(-1);
}

QVector<TServerArg> TEl_EditProletForm::Args(int RecId, int Mode) const
{
    // The parent comes first here: span 7 of section 3 is read with {3, 7, "", 12}.
    return {IdParent, RecId, QString(), Mode};
}

TClientDataSet &TEl_EditProletForm::RecordSet() const
{
    return DM->cdsDop;
}

void TEl_EditProletForm::LoadOwn(TClientDataSet &Set)
{
    if (Id <= 0)
        return;
    // A pole missing from the list gives index -1, and CheckOwn then refuses the save until one is
    // chosen.
    OporaNCB->setCurrentIndex(OporaNCB->findData(Set.FieldByName("OporaN").AsInteger()));
    OporaKCB->setCurrentIndex(OporaKCB->findData(Set.FieldByName("OporaK").AsInteger()));
    DlinaEdit->setText(FloatFieldText(Set.FieldByName("Dlina").AsFloat()));
    fLoadedN = OporaNCB->currentIndex();
    fLoadedK = OporaKCB->currentIndex();
    fLoadedLength = DlinaEdit->text();
}

bool TEl_EditProletForm::CheckOwn()
{
    if (OporaNCB->currentIndex() < 0 || OporaKCB->currentIndex() < 0) {
        ShowMessage(QStringLiteral("Не заданы опоры!"));
        ShowMessage(QStringLiteral("Ошибка сохранения"));
        return false;
    }
    const QString text = DlinaEdit->text().trimmed();
    bool ok = true;
    // An empty length counts as 0; other text is read in the default locale. WriteOwn relies on
    // fLength, so this check has to run before it.
    fLength = text.isEmpty() ? 0 : QLocale().toDouble(text, &ok);
    if (!ok) {
        ShowMessage(QStringLiteral("Значение \"%1\" поля \"Длина, м\" не является числом.").arg(text));
        DlinaEdit->setFocus();
        return false;
    }
    return true;
}

void TEl_EditProletForm::WriteOwn(TClientDataSet &Set, bool New)
{
    if (New || OporaNCB->currentIndex() != fLoadedN)
        Set.FieldByName("OporaN").SetAsInteger(OporaNCB->currentData().toInt());
    if (New || OporaKCB->currentIndex() != fLoadedK)
        Set.FieldByName("OporaK").SetAsInteger(OporaKCB->currentData().toInt());
    // The text is compared, not the number, so an untouched length is never rewritten from its
    // displayed form.
    if (New || DlinaEdit->text() != fLoadedLength)
        Set.FieldByName("Dlina").SetAsFloat(fLength);
}
