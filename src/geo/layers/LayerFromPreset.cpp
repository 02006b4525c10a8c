/*
 * Lets the user pick one stored layer template and hands its id to the caller. The first show of
 * the dialog fills the list from the server; the accept button then copies the selected entry's id
 * into Id and closes with mrOk. The caller reads Id only after that result.
 */
#include "geo/layers/LayerFromPreset.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/WindowPlace.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TLayerFromPresetForm::TLayerFromPresetForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LayerFromPresetForm"));
    setWindowTitle(QStringLiteral("Создание из шаблона"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    PresetCB = new QComboBox(this);
    PresetCB->setMinimumWidth(280);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    OkBtn = new QPushButton(QStringLiteral("Готово"), this);
    OkBtn->setDefault(true);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Шаблон"), this));
    row->addWidget(PresetCB, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelBtn);
    buttons->addWidget(OkBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(row);
    lay->addLayout(buttons);
    lay->setSizeConstraint(QLayout::SetFixedSize);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
}

void TLayerFromPresetForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog gets a show event each time it reappears; the flag keeps the position and the
    // user's choice from being reset by later ones.
    if (fShown)
        return;
    fShown = true;
    CenterOnScreen(this);
    RunShowingErrors([this] { FormShow(); });
}

void TLayerFromPresetForm::FormShow()
{
    TWaitScope wait;
    PresetCB->clear();
    TClientDataSet &ds = DM->cdsDop;
    // cdsDop belongs to the shared data module, so an earlier result is closed before the new
    // request, and the guard below closes this one even when reading throws.
    ds.Close();
    DM->AppServer(QStringLiteral("SchemLayers"), {0, 0, QString(), 20});
    ds.Open();
    TCloseOnExit close{ds};
    for (ds.First(); !ds.Eof(); ds.Next())
        PresetCB->addItem(ds.FieldByName(QStringLiteral("Caption")).AsString(), ds.FieldByName(QStringLiteral("Id")).AsInteger());
    // QComboBox selects the first item added to an empty list. Clearing that makes the user
    // choose, and OkBtnClick relies on -1 meaning no choice.
    PresetCB->setCurrentIndex(-1);
}

void TLayerFromPresetForm::OkBtnClick()
{
    if (PresetCB->currentIndex() < 0)
        return;
    Id = PresetCB->currentData().toInt();
    done(mrOk);
}
