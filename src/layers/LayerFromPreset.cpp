/*
 * Fills a combo box with the templates the server lists, keeping each template's id as its item's
 * data, and leaves the picked id in Id for the caller to read after mrOk.
 */
#include "layers/LayerFromPreset.h"
#include "platform/ClientDataSet.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

TLayerFromPresetForm::TLayerFromPresetForm(QWidget *parent)
    : TLayerDialog(parent, QStringLiteral("LayerFromPresetForm"), QStringLiteral("Создание из шаблона"))
{
    PresetCB = new QComboBox(this);
    PresetCB->setMinimumWidth(280);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Шаблон"), this));
    row->addWidget(PresetCB, 1);
    SetBody(row);
}

void TLayerFromPresetForm::FormShow()
{
    TWaitScope wait;
    PresetCB->clear();
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("SchemLayers"), {0, 0, QString(), 20});
    ds.Open();
    TCloseOnExit close{ds};
    for (ds.First(); !ds.Eof(); ds.Next())
        PresetCB->addItem(ds.FieldByName(QStringLiteral("Caption")).AsString(), ds.FieldByName(QStringLiteral("Id")).AsInteger());
    // Qt selects the first item added to an empty combo box; clearing that makes the user choose,
    // and OkBtnClick tests for this -1.
    PresetCB->setCurrentIndex(-1);
}

void TLayerFromPresetForm::OkBtnClick()
{
    if (PresetCB->currentIndex() < 0)
        return;
    Id = PresetCB->currentData().toInt();
    done(mrOk);
}
