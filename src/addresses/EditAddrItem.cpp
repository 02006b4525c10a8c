/*
 * Loads an address element into the dialog's fields and writes them back, either as a new row
 * under the box's parent or over the existing row. Id decides this in both FormShow and
 * btnOkClick: zero or less means a new element. ItemsCB, Id and, for a new element, the level must
 * be set before OK is pressed. The row is saved first and the box is changed after that, so a
 * failed save leaves the list as it was.
 */
#include "addresses/EditAddrItem.h"
#include "addresses/AddressRows.h"
#include "addresses/AddressesFrameUnit.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TAddrItemForm::TAddrItemForm(QWidget *parent) : TEditDialog(parent)
{
    setObjectName(QStringLiteral("AddrItemForm"));
    setWindowTitle(QStringLiteral("Адресный элемент"));
    auto *v = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    LevelLabel = new QLabel(this);
    LevelLabel->setObjectName(QStringLiteral("LevelLabel"));
    form->addRow(QStringLiteral("Уровень"), LevelLabel);
    auto edit = [this, form](const char *name, const QString &caption) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMinimumWidth(300);
        form->addRow(caption, e);
        return e;
    };
    CaptionEdit = edit("CaptionEdit", QStringLiteral("Наименование"));
    ShortCapEdit = edit("ShortCapEdit", QStringLiteral("Сокращенное наименование"));
    TypeEdit = edit("TypeEdit", QStringLiteral("Тип элемента"));
    FIASEdit = edit("FIASEdit", QStringLiteral("Код ФИАС"));
    v->addLayout(form);
    v->addLayout(ButtonRow());
    btnOk->setToolTip(QStringLiteral("Закрыть форму с сохранением изменений"));
    btnCancel->setToolTip(QStringLiteral("Закрыть не сохраняя изменения"));
}

QString TAddrItemForm::LevelName(int Level)
{
    // The codes have gaps: 2 and 5, for example, take the default branch, so the label gets a text
    // for any value.
    switch (Level) {
    case 1:
        return QStringLiteral("Регион");
    case 3:
        return QStringLiteral("Район");
    case 4:
        return QStringLiteral("Город");
    case 6:
        return QStringLiteral("Населенный пункт");
    case 7:
        return QStringLiteral("Улица");
    default:
        return QStringLiteral("Не известен");
    }
}

// A new element is stored with this level, so it must be set before OK; otherwise the initial 0 is
// written.
void TAddrItemForm::SetLevel(quint8 Value)
{
    fLevel = Value;
    LevelLabel->setText(LevelName(Value));
}

void TAddrItemForm::FormShow()
{
    if (Id <= 0)
        return;
    RunShowingErrors([this] {
        TClientDataSet &ds = OpenAddresses(Id, 12);
        CaptionEdit->setText(ds.FieldByName(QStringLiteral("Caption")).AsString());
        ShortCapEdit->setText(ds.FieldByName(QStringLiteral("ShortCap")).AsString());
        TypeEdit->setText(ds.FieldByName(QStringLiteral("TypeCaption")).AsString());
        FIASEdit->setText(ds.FieldByName(QStringLiteral("FIAS_ID")).AsString());
        ds.Close();
    });
}

void TAddrItemForm::btnOkClick()
{
    const bool isNew = Id <= 0;
    // Read in both modes, so ItemsCB must not be null even when an element is edited.
    const int parent = ItemsCB->property("Tag").toInt();
    int newId = 0;
    // The first argument depends on the mode: the parent's id goes with 11, the element's own id
    // with 12. ParentId and Level are written only for a new row, so editing leaves the element's
    // place in the register alone.
    const bool saved = SaveAddressRow(isNew ? parent : Id, isNew ? 11 : 12, [&](TClientDataSet &ds) {
        if (isNew) {
            ds.FieldByName(QStringLiteral("ParentId")).SetAsInteger(parent);
            ds.FieldByName(QStringLiteral("Level")).SetAsInteger(fLevel);
        }
        ds.FieldByName(QStringLiteral("Caption")).SetAsString(CaptionEdit->text());
        ds.FieldByName(QStringLiteral("ShortCap")).SetAsString(ShortCapEdit->text());
        ds.FieldByName(QStringLiteral("TypeCaption")).SetAsString(TypeEdit->text());
        ds.FieldByName(QStringLiteral("FIAS_ID")).SetAsString(FIASEdit->text());
    }, newId);
    if (!saved)
        return;
    Id = newId;
    if (isNew) {
        // The index is put back after the append, so adding an element does not move the user's
        // selection.
        const int keep = ItemsCB->currentIndex();
        TAddressesFrame::AppendItem(ItemsCB, newId, CaptionEdit->text(), TypeEdit->text());
        ItemsCB->setCurrentIndex(keep);
        TAddressesFrame::UpdateBoxColor(ItemsCB);
    } else {
        // The edited element must be the box's current item, because its text is replaced by
        // position: "Ленина" with the type "ул" becomes "Ленина ул".
        ItemsCB->setItemText(ItemsCB->currentIndex(), CaptionEdit->text() + QLatin1Char(' ') + TypeEdit->text());
    }
    accept();
}
