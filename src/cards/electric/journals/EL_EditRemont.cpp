/*
 * Edits a repair or maintenance record whose list of kinds depends on the chosen type. A click on
 * a type goes through SetTip, which refills the kinds from the server through cdsDop; loading a
 * record sets the type directly and fills once with the stored kind. fTip holds the type the list
 * was last filled for, and the fLoaded fields let WriteOwn tell a user's change from a value the
 * list couldn't show.
 */
#include "cards/electric/journals/EL_EditRemont.h"
#include "platform/ClientDataSet.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

// Line shifts all the modes together: with base 10 a new record uses 11, read and edit 12, delete
// 13; with base 20 these are 21, 22 and 23.
TEl_EditRemontForm::TEl_EditRemontForm(QWidget *Parent, bool Line)
    : TElRecordDialog(Parent, QStringLiteral("Паспорт: Ремонт/ТО"),
                      {{"Дата", "DateOpenDTP", TElCtl::DateTime, "aDate"},
                       {"Исполнитель", "ExecutorEdit", TElCtl::Edit, "Executor"},
                       {"Описание", "InfoMemo", TElCtl::Memo, "Info"},
                       {"Примечание", "DopInfoMemo", TElCtl::Memo, "DopInfo"}}),
      fBase(Line ? 10 : 20), fKinds(Line ? 31 : 1)
{
    setObjectName(Line ? QStringLiteral("El_EditRemontELineForm") : QStringLiteral("El_EditRemontForm"));
    auto *box = new QGroupBox(QStringLiteral("Тип"), this);
    box->setObjectName(QStringLiteral("TipRG"));
    auto *row = new QHBoxLayout(box);
    RepairRB = new QRadioButton(QStringLiteral("Ремонт"), box);
    ToRB = new QRadioButton(QStringLiteral("ТО"), box);
    RepairRB->setChecked(true);
    row->addWidget(RepairRB);
    row->addWidget(ToRB);
    fTipGroup = new QButtonGroup(this);
    fTipGroup->addButton(RepairRB, 0);
    fTipGroup->addButton(ToRB, 1);
    fForm->insertRow(0, box);
    VidCB = new QComboBox(this);
    VidCB->setObjectName(QStringLiteral("VidCB"));
    // The type box at row 0 has moved the date to row 1, so the kind lands right below the date.
    fForm->insertRow(2, QStringLiteral("Вид"), VidCB);
    // idClicked comes from user clicks alone, so setChecked in SetTip and LoadOwn doesn't trigger
    // another refill.
    connect(fTipGroup, &QButtonGroup::idClicked, this, [this](int) { SetTip(TipIndex()); });
    // fTip must differ from 0 here, or SetTip(0) would return early and leave the kinds empty.
    fTip = 1;
    SetTip(0);
}

int TEl_EditRemontForm::TipIndex() const
{
    return fTipGroup->checkedId();
}

void TEl_EditRemontForm::SetTip(int Value)
{
    if (Value == fTip)
        return;
    fTip = Value;
    // After a click the button is already checked; this serves calls made from code.
    if (TipIndex() != Value) {
        if (QAbstractButton *b = fTipGroup->button(Value))
            b->setChecked(true);
    }
    FillVidList(-1);
}

void TEl_EditRemontForm::FillVidList(int IdVid)
{
    ++fFills;
    VidCB->clear();
    VidCB->addItem(QStringLiteral("не задано"), 0);
    int chosen = 0;
    TClientDataSet &dop = DM->cdsDop;
    TWaitScope wait;
    dop.Close();
    TCloseOnExit closer{dop};
    // With no type checked, checkedId gives -1, and the kinds of type 0 are requested.
    DM->AppServer(QStringLiteral("EL_Passp_Remonts"), {0, TipIndex() < 0 ? 0 : TipIndex(), fKinds});
    dop.Open();
    TField &id = dop.FieldByName("Id");
    TField &cap = dop.FieldByName("Cap");
    for (dop.First(); !dop.Eof(); dop.Next()) {
        VidCB->addItem(cap.AsString(), id.AsInteger());
        // Item 0 is "не задано", so a match on the third kind read selects index 3; without a
        // match 0 stays.
        if (id.AsInteger() == IdVid)
            chosen = VidCB->count() - 1;
    }
    VidCB->setCurrentIndex(chosen);
}

QVector<TServerArg> TEl_EditRemontForm::Args(int RecId, int Mode) const
{
    return {RecId, IdParent, Mode};
}

QVector<TServerArg> TEl_EditRemontForm::ReadArgs() const
{
    return {Id, 0, ReadMode()};
}

void TEl_EditRemontForm::LoadOwn(TClientDataSet &Set)
{
    if (Id < 1) {
        FillVidList(0);
        return;
    }
    fLoadedTip = Set.FieldByName("Tip").AsInteger();
    fLoadedVid = Set.FieldByName("Vid").AsInteger();
    // A stored type other than 0 or 1 has no button, so the current choice remains.
    if (QAbstractButton *b = fTipGroup->button(fLoadedTip))
        b->setChecked(true);
    if (fLoadedTip != fTip && (fLoadedTip == 0 || fLoadedTip == 1))
        fTip = fLoadedTip; // the kinds are filled below, once
    FillVidList(fLoadedVid);
    fLoadedIndex = VidCB->currentIndex();
}

void TEl_EditRemontForm::WriteOwn(TClientDataSet &Set, bool New)
{
    // A type change also forces the kind to be written, since the index alone can mislead: stored
    // kind 9, not listed, loads as index 0, and after switching type the index is 0 again, yet 9
    // must give way to 0.
    const int tip = TipIndex();
    const bool tipChanged = tip != fLoadedTip;
    if (New || tipChanged)
        Set.FieldByName("Tip").SetAsInteger(tip);
    // A kind the load could not show stays as stored while type and kind are left alone.
    if (New || tipChanged || VidCB->currentIndex() != fLoadedIndex)
        Set.FieldByName("Vid").SetAsInteger(VidCB->currentData().toInt());
}
