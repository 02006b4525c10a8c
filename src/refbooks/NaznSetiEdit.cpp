/*
 * Edits one network purpose through CallNormTempers, whose mode selects the action: 22 reads, 23
 * adds and 24 changes. FormShow loads the purpose named by Id, and btnOkClick passes SaveData to
 * NormSaveOrSay. Unlike reading, which goes through DM->cdsSpisok, saving sends the values as
 * numbered arguments.
 */
#include "refbooks/NaznSetiEdit.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "refbooks/NormTempers.h"
#include "shell/server/ClientDataModul.h"
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TNaznSetiEditForm::TNaznSetiEditForm(QWidget *Owner) : TEditDialog(Owner)
{
    setObjectName(QStringLiteral("NaznSetiEditForm"));
    setWindowTitle(QStringLiteral("Редактирование "));
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    NaznCBox = new QComboBox(this);
    NaznCBox->setObjectName(QStringLiteral("NaznCBox"));
    // The item's position is the stored value, here and in TypeCB, so items may be added at the
    // end but not reordered.
    NaznCBox->addItems({QStringLiteral("Магистральная"), QStringLiteral("Разводящая")});
    TypeCB = new QComboBox(this);
    TypeCB->setObjectName(QStringLiteral("TypeCB"));
    TypeCB->addItems({QStringLiteral("Отопление"), QStringLiteral("ГВС")});
    PrimMemo = MakeNormMemo(this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Наименование"), NameEdit);
    form->addRow(QStringLiteral("Назначение"), NaznCBox);
    form->addRow(QStringLiteral("Тип"), TypeCB);
    form->addRow(QStringLiteral("Примечание"), PrimMemo);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(ButtonRow());
    resize(380, sizeHint().height());
}

void TNaznSetiEditForm::FormShow()
{
    RunShowingErrors([this] { LoadData(); });
}

void TNaznSetiEditForm::LoadData()
{
    if (Id == 0)
        return;
    TClientDataSet &ds = DM->cdsSpisok;
    // Argument 1 is the purpose's Id, as in SaveData.
    CallNormTempers(22, {{1, Id}});
    ds.Open();
    ds.First();
    if (!ds.Eof()) {
        NameEdit->setText(ds.FieldByName("Caption").AsString());
        PrimMemo->setPlainText(ds.FieldByName("Prim").AsString());
        const int base = ds.FieldByName("Base").AsInteger(), type = ds.FieldByName("NetType").AsInteger();
        // An index outside the box falls back to the first item: with two items, 0 and 1 are kept
        // and 2 or -1 becomes 0.
        NaznCBox->setCurrentIndex(base >= 0 && base < NaznCBox->count() ? base : 0);
        TypeCB->setCurrentIndex(type >= 0 && type < TypeCB->count() ? type : 0);
    }
    ds.Close();
}

bool TNaznSetiEditForm::SaveData()
{
    // Trimming serves only this check, so a name of spaces is refused; the text is sent as typed.
    if (NameEdit->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Не задано наименование!"));
        NameEdit->setFocus();
        return false;
    }
    // The keys are argument numbers, not positions, hence the jump from 4 to 12. Argument 1 is
    // added only for an existing purpose, together with mode 24.
    QMap<int, QVariant> v{{2, NaznCBox->currentIndex()}, {3, TypeCB->currentIndex()}, {4, NameEdit->text()}, {12, PrimMemo->toPlainText()}};
    if (Id != 0)
        v.insert(1, Id);
    CallNormTempers(Id != 0 ? 24 : 23, v);
    return true;
}

void TNaznSetiEditForm::btnOkClick()
{
    NormSaveOrSay(this, [this] { return SaveData(); });
}
