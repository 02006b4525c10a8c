/*
 * Edits one row of a loss table through the server procedure NormUchTeploPoteri. FormShow copies a
 * stored row into the edits; btnOkClick runs Store, which writes the edits back and accepts the
 * dialog on success. TableId and RowId address the row in both directions, and RowId 0 skips the
 * reading and selects the request for a new row. Whether the table is summed is not kept in a
 * field: the hidden state of PoteriOEdit carries it from the constructor to the other methods.
 */
#include "heatlosses/DvuPoteriForm.h"
#include "heatlosses/VirtualTeploPoteriData.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/NumberFields.h"
#include "shell/server/ClientDataModul.h"
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TDvuPoteriForm::TDvuPoteriForm(QWidget *Owner, int TableId_, int RowId_, bool Summed) : TEditDialog(Owner), TableId(TableId_), RowId(RowId_)
{
    setObjectName(QStringLiteral("TDvuPoteriForm"));
    setWindowTitle(QStringLiteral("Канальная прокладка - Теплопотери"));
    // The starting text 0 is what a new row shows, since FormShow leaves the edits alone for it.
    const auto edit = [this](const char *Name) {
        auto *e = new QLineEdit(QStringLiteral("0"), this);
        e->setObjectName(QString::fromLatin1(Name));
        return e;
    };
    DiamEdit = edit("DiamEdit");
    TempPEdit = edit("TempPEdit");
    PoteriPEdit = edit("PoteriPEdit");
    TempOEdit = edit("TempOEdit");
    PoteriOEdit = edit("PoteriOEdit");
    MakeDigitsField(DiamEdit);
    for (QLineEdit *e : {TempPEdit, PoteriPEdit, TempOEdit, PoteriOEdit})
        MakeFloatField(e);
    PoteriPLabel = new QLabel(Summed ? QStringLiteral("Суммарные тепловые потери, ккал/м*ч") : QStringLiteral("Тепловые потери в подающем, ккал/м*ч"), this);
    PoteriOLabel = new QLabel(QStringLiteral("Тепловые потери в обратном, ккал/м*ч"), this);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Диаметр, мм:"), this), 0, 0);
    grid->addWidget(DiamEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Температура в подающем, °С:"), this), 1, 0);
    grid->addWidget(TempPEdit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Температура в обратном, °С:"), this), 2, 0);
    grid->addWidget(TempOEdit, 2, 1);
    grid->addWidget(PoteriPLabel, 3, 0);
    grid->addWidget(PoteriPEdit, 3, 1);
    grid->addWidget(PoteriOLabel, 4, 0);
    grid->addWidget(PoteriOEdit, 4, 1);
    // More than appearance: FormShow and Store test the hidden state of PoteriOEdit to decide
    // whether the PoteriO field is used.
    PoteriOLabel->setVisible(!Summed);
    PoteriOEdit->setVisible(!Summed);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addLayout(ButtonRow());
}

void TDvuPoteriForm::FormShow()
{
    if (RowId != 0) {
        QVariant id = RowId;
        ReadDopRecord([&] { DM->AppServer(QStringLiteral("NormUchTeploPoteri"), {VarRef(id), TableId, 1, 2}); }, [this](TClientDataSet &ds) {
            DiamEdit->setText(ds.FieldByName("Diam").AsString());
            TempPEdit->setText(FloatFieldText(ds.FieldByName("TempP").AsFloat()));
            PoteriPEdit->setText(FloatFieldText(ds.FieldByName("PoteriP").AsFloat()));
            TempOEdit->setText(FloatFieldText(ds.FieldByName("TempO").AsFloat()));
            // isHidden() tells the edit's own state. isVisible() would not do here, because it is
            // also false while the dialog itself is not yet on screen.
            if (!PoteriOEdit->isHidden())
                PoteriOEdit->setText(FloatFieldText(ds.FieldByName("PoteriO").AsFloat()));
        });
    }
}

void TDvuPoteriForm::btnOkClick()
{
    RunShowingErrors([this] { Store(); });
}

void TDvuPoteriForm::Store()
{
    QVariant id = RowId;
    // The first lambda sends the request, with 2 for a stored row as in FormShow and 3 for a new
    // one; the second fills the record from the edits.
    const bool saved = SaveDopRecord([&] { DM->AppServer(QStringLiteral("NormUchTeploPoteri"), {VarRef(id), TableId, 1, RowId != 0 ? 2 : 3}); },
                                     [this](TClientDataSet &ds) {
                                         WriteVirtualNumber(ds.FieldByName("Diam"), DiamEdit->text());
                                         WriteVirtualNumber(ds.FieldByName("TempP"), TempPEdit->text());
                                         WriteVirtualNumber(ds.FieldByName("PoteriP"), PoteriPEdit->text());
                                         WriteVirtualNumber(ds.FieldByName("TempO"), TempOEdit->text());
                                         if (!PoteriOEdit->isHidden())
                                             WriteVirtualNumber(ds.FieldByName("PoteriO"), PoteriOEdit->text());
                                     });
    // Returning before accept() keeps the dialog open with the typed values.
    if (!saved) {
        ShowMessage(QStringLiteral("Ошибка сохранения"));
        return;
    }
    accept();
}
