/*
 * Fills the source grid from the "CTPDat" query and reads back the record that a cell edit is
 * saved to. FillGrid stores the active period's date in fPeriod and the save query sends that
 * stored date, so an edit goes to the period the rows were loaded for, even if the active period
 * has changed since. The base class walks the area, builds the rows and drives the saving.
 */
#include "calc/SourceCTP.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QCheckBox>
#include <QRadioButton>
#include <QToolButton>

TSourceCTPForm::TSourceCTPForm(QWidget *Owner) : TSourceDatForm(Owner)
{
    // Both ids come from one column, so a row's ParId cannot name its group; OpenSaveRecord takes
    // that from GroupIdOf.
    fParIdField = QStringLiteral("ElemId");
    fIdField = QStringLiteral("ElemId");
    fTipField = QStringLiteral("Tip");
    resize(1004, 429);
    setMinimumHeight(250);
    ShowBtn->setToolTip(QStringLiteral("Показать на схеме текущий участок"));
    SelAllObjects->setToolTip(QStringLiteral("Выделить отмеченные записи на схеме"));
}


void TSourceCTPForm::FillGrid()
{
    if (!AreaReadable())
        return;
    TWaitScope wait;
    TObjectsManadger &om = *ObjectsManadger;
    fPeriod = SerialToDateTime(om.ActivePeriod.aDate).date().toString(QStringLiteral("yyyy-MM-dd"));
    FillArea([&](const TIstokRec &entry, TClientDataSet &ds) {
        DM->AppServerThenOpen(QStringLiteral("CTPDat"), {om.ActiveNetwork.Id, entry.Id, AreaIndex(), 1, QString(), fPeriod}, {&ds});
    });
}

QString TSourceCTPForm::OwnCellText(int Column, TClientDataSet &ds) const
{
    return Column == 0 ? ds.FieldByName("Cod").AsString() : QString();
}

void TSourceCTPForm::OpenSaveRecord(TIshNode &Row, int Column, TClientDataSet &ds)
{
    DM->AppServerThenOpen(QStringLiteral("CTPDat"),
                          {ObjectsManadger ? ObjectsManadger->ActiveNetwork.Id : 0, GroupIdOf(Row), Row.ElemId, 2, ColArray[Column].GetFieldForQuery(), fPeriod},
                          {&ds});
}

QString TSourceCTPForm::PrintTitle() const { return QStringLiteral("Параметры источников"); }
