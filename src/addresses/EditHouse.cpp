/*
 * Loads a house into the dialog's fields, saves it and then brings the houses grid in line with
 * what was saved. Id selects the mode for both steps: above zero the house is read and updated,
 * otherwise the fields are left as they are and a row is added to the street in the grid's "Tag".
 * VST must be set before OK, and when a house is edited its row must be the focused one, since the
 * result is written there.
 */
#include "addresses/EditHouse.h"
#include "addresses/AddressRows.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TAddHouseForm::TAddHouseForm(QWidget *parent) : TEditDialog(parent)
{
    setObjectName(QStringLiteral("AddHouseForm"));
    setWindowTitle(QStringLiteral("Дом"));
    auto *v = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    auto edit = [this, form](const char *name, const QString &caption) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMinimumWidth(260);
        form->addRow(caption, e);
        return e;
    };
    NumberEdit = edit("NumberEdit", QStringLiteral("Номер"));
    BlockEdit = edit("BlockEdit", QStringLiteral("Корпус"));
    StructureEdit = edit("StructureEdit", QStringLiteral("Строение"));
    IndexEdit = edit("IndexEdit", QStringLiteral("Индекс"));
    FIASEdit = edit("FIASEdit", QStringLiteral("Код ФИАС"));
    v->addLayout(form);
    v->addLayout(ButtonRow());
    btnOk->setToolTip(QStringLiteral("Закрыть форму с сохранением изменений"));
    btnCancel->setToolTip(QStringLiteral("Закрыть не сохраняя изменения"));
}

void TAddHouseForm::FormShow()
{
    if (Id <= 0)
        return;
    RunShowingErrors([this] {
        TClientDataSet &ds = OpenAddresses(Id, 22);
        NumberEdit->setText(ds.FieldByName(QStringLiteral("Number")).AsString());
        BlockEdit->setText(ds.FieldByName(QStringLiteral("Block")).AsString());
        StructureEdit->setText(ds.FieldByName(QStringLiteral("Structure")).AsString());
        IndexEdit->setText(ds.FieldByName(QStringLiteral("PostalCode")).AsString());
        FIASEdit->setText(ds.FieldByName(QStringLiteral("FIAS_ID")).AsString());
        ds.Close();
    });
}

void TAddHouseForm::btnOkClick()
{
    const bool isNew = Id <= 0;
    const int street = VST->property("Tag").toInt();
    int newId = 0;
    // With 21 the first argument is the street's id, with 22 the house's own. ParentId is set only
    // on insertion, so an edited house stays on its street.
    const bool saved = SaveAddressRow(isNew ? street : Id, isNew ? 21 : 22, [&](TClientDataSet &ds) {
        if (isNew)
            ds.FieldByName(QStringLiteral("ParentId")).SetAsInteger(street);
        ds.FieldByName(QStringLiteral("Number")).SetAsString(NumberEdit->text());
        ds.FieldByName(QStringLiteral("Structure")).SetAsString(StructureEdit->text());
        ds.FieldByName(QStringLiteral("Block")).SetAsString(BlockEdit->text());
        ds.FieldByName(QStringLiteral("PostalCode")).SetAsString(IndexEdit->text());
        ds.FieldByName(QStringLiteral("FIAS_ID")).SetAsString(FIASEdit->text());
    }, newId);
    // A failed save keeps the dialog open with the typed texts and leaves the grid untouched.
    if (!saved)
        return;
    Id = newId;
    VST->BeginUpdate();
    // A new house becomes a top-level row. In edit mode the node may be null when nothing is
    // focused; the grid is then left alone, but the dialog still closes as accepted.
    TTreeNode *node = isNew ? VST->AddChild(nullptr, newId) : VST->FocusedNode();
    if (node) {
        node->Id = newId;
        // The order is that of the grid's columns 0 to 3, which differs from the order of the
        // fields in the save above. The FIAS code has no column here.
        const QString texts[] = {NumberEdit->text(), BlockEdit->text(), StructureEdit->text(), IndexEdit->text()};
        for (int c = 0; c < 4; ++c)
            VST->SetValue(node, c, texts[c]);
    }
    VST->EndUpdate();
    // Focus moves to the new row after the update block has ended and the row has its texts.
    if (isNew && node)
        VST->SetFocusedNode(node);
    accept();
}
