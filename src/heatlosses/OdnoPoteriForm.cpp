/*
 * Edits one row of a heat-loss table: diameter, temperature and loss. The table and row ids come
 * in through the constructor, and a row id of 0 means a new row. FormShow reads an existing row,
 * and the OK button runs Store, which writes the fields and closes the dialog on success. Both
 * directions call the same server method and differ in its last argument.
 */
#include "heatlosses/OdnoPoteriForm.h"
#include "heatlosses/VirtualTeploPoteriData.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "shell/server/ClientDataModul.h"
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TOdnoPoteriForm::TOdnoPoteriForm(QWidget *Owner, int TableId_, int RowId_) : TEditDialog(Owner), TableId(TableId_), RowId(RowId_)
{
    setObjectName(QStringLiteral("TOdnoPoteriForm"));
    setWindowTitle(QStringLiteral("Надзем. прокладка - Теплопотери"));
    const auto edit = [this](const char *Name) {
        // Starting from "0" gives a new row numbers to save even if the user leaves a field alone.
        auto *e = new QLineEdit(QStringLiteral("0"), this);
        e->setObjectName(QString::fromLatin1(Name));
        return e;
    };
    DiamEdit = edit("DiamEdit");
    TempEdit = edit("TempEdit");
    PoteriEdit = edit("PoteriEdit");
    MakeDigitsField(DiamEdit);
    MakeFloatField(TempEdit);
    MakeFloatField(PoteriEdit);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Диаметр, мм:"), DiamEdit);
    form->addRow(QStringLiteral("Температура, °С:"), TempEdit);
    form->addRow(QStringLiteral("Тепловые потери, ккал/м*ч:"), PoteriEdit);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(ButtonRow());
}

void TOdnoPoteriForm::FormShow()
{
    if (RowId != 0) {
        // The call gets a reference to this local copy, so RowId itself stays unchanged.
        QVariant id = RowId;
        ReadDopRecord([&] { DM->AppServer(QStringLiteral("NormUchTeploPoteri"), {VarRef(id), TableId, 0, 2}); }, [this](TClientDataSet &ds) {
            DiamEdit->setText(ds.FieldByName("Diam").AsString());
            // The single temperature and loss live in the fields TempP and PoteriP; Store writes
            // them back to the same two.
            TempEdit->setText(FloatFieldText(ds.FieldByName("TempP").AsFloat()));
            PoteriEdit->setText(FloatFieldText(ds.FieldByName("PoteriP").AsFloat()));
        });
    }
}

void TOdnoPoteriForm::btnOkClick()
{
    // An exception in Store, such as from a failed number conversion, is shown here and skips
    // accept, so the dialog stays open with the input.
    RunShowingErrors([this] { Store(); });
}

void TOdnoPoteriForm::Store()
{
    QVariant id = RowId;
    // The last argument is 2 for an existing row, as in FormShow, and 3 for a new one.
    const bool saved = SaveDopRecord([&] { DM->AppServer(QStringLiteral("NormUchTeploPoteri"), {VarRef(id), TableId, 0, RowId != 0 ? 2 : 3}); },
                                     [this](TClientDataSet &ds) {
                                         WriteVirtualNumber(ds.FieldByName("Diam"), DiamEdit->text());
                                         WriteVirtualNumber(ds.FieldByName("TempP"), TempEdit->text());
                                         WriteVirtualNumber(ds.FieldByName("PoteriP"), PoteriEdit->text());
                                     });
    if (!saved) {
        ShowMessage(QStringLiteral("Ошибка сохранения"));
        return;
    }
    accept();
}
