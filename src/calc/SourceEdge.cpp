/*
 * Lists line sections, reading and saving them through SourceDat. FillGrid gives FillArea a reader
 * that opens the rows of one area entry; the base window builds the grid rows and asks OwnCellText
 * for the node captions. A cell save opens its stored record through OpenSaveRecord.
 */
#include "calc/SourceEdge.h"
#include "calc/SourceUch.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QToolButton>

TSourceEdgeForm::TSourceEdgeForm(QWidget *Owner) : TSourceDatForm(Owner)
{
    // A section is its own record, so the element id and the record id come from one field.
    fParIdField = QStringLiteral("Id");
    fIdField = QStringLiteral("Id");
    fTipField = QStringLiteral("Tip");
    setWindowTitle(QStringLiteral("Исходные данные - Прокладка"));
    ShowBtn->setToolTip(QStringLiteral("Показать на схеме текущий участок"));
}

void TSourceEdgeForm::FillGrid()
{
    if (!AreaReadable())
        return;
    TWaitScope wait;
    const TObjectsManadger &om = *ObjectsManadger;
    const QString period = SerialToDateTime(om.ActivePeriod.aDate).date().toString(QStringLiteral("yyyy-MM-dd"));
    FillArea([&](const TIstokRec &entry, TClientDataSet &ds) {
        DM->AppServerThenOpen(QStringLiteral("SourceDat"), {om.ActiveNetwork.Id, entry.Id, AreaIndex(), TableType(), 1, period, 0}, {&ds});
    });
}

QString TSourceEdgeForm::OwnCellText(int Column, TClientDataSet &ds) const { return SectionNodeCellText(Column, ds); }

void TSourceEdgeForm::OpenSaveRecord(TIshNode &Row, int Column, TClientDataSet &ds) { OpenGroupSaveRecord(Row, Column, ds); }
