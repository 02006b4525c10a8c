/*
 * Lists elements of internal schemes by the kind of their owner. fElemKind holds that kind, and
 * FillGrid turns it into the type code sent with the read of each area entry. OwnCellText makes
 * the name in column 0, which OwnsCell claims even when the column has a field.
 */
#include "calc/SourceGOSTElems.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "schemcore/ObjTypeParams.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QToolButton>

TSourceGOSTElemsForm::TSourceGOSTElemsForm(QWidget *Owner) : TSourceDatForm(Owner)
{
    fParIdField = QStringLiteral("ParId");
    fIdField = QStringLiteral("IdElem");
    fDblClickEdits = true;
    fElemKind = obTKam;
    setWindowTitle(QStringLiteral("Исходные данные"));
    ShowBtn->setToolTip(QStringLiteral("Показать на схеме текущий элемент"));
}

// Only stores the kind: rows already shown stay as they are until the next FillGrid.
void TSourceGOSTElemsForm::SetParentType(TObjType Value) { fElemKind = Value; }

void TSourceGOSTElemsForm::FillGrid()
{
    if (!AreaReadable())
        return;
    TWaitScope wait;
    const TObjectsManadger &om = *ObjectsManadger;
    const QString period = SerialToDateTime(om.ActivePeriod.aDate).date().toString(QStringLiteral("yyyy-MM-dd"));
    // the owner kind's server type code, by reference
    int ownerTip = ObjTypes()[fElemKind].TypeInd;
    FillArea([&](const TIstokRec &entry, TClientDataSet &ds) {
        DM->AppServerThenOpen(QStringLiteral("SourceDat"), {om.ActiveNetwork.Id, entry.Id, AreaIndex(), TableType(), 1, period, VarRef(ownerTip)},
                              {&ds});
    });
}

QString TSourceGOSTElemsForm::OwnCellText(int Column, TClientDataSet &ds) const
{
    if (Column != 0)
        return QString();
    // Cod "K1" with Caption "V2" gives "K1 [V2]".
    return ds.FieldByName("Cod").AsString() + QStringLiteral(" [") + ds.FieldByName("Caption").AsString() + QLatin1Char(']');
}

QString TSourceGOSTElemsForm::PrintTitle() const { return GetTableCaption(TableType()); }
