/*
 * Lists life periods from two datasets per area entry. One server call in FillGrid fills both the
 * schematic dataset and the shared DM->cdsSpisok, LoadedRows counts the two together, and
 * AddDataSetRows adds the rows of the first and then of the second, closing cdsSpisok when it
 * leaves. The count therefore has to be taken before the rows are added.
 */
#include "calc/SourcePeriods.h"
#include "model/ObjectsManadger.h"
#include "platform/ClientDataSet.h"
#include "schemcore/ObjTypeParams.h"
#include "shell/Globals.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QAction>
#include <QMenu>
#include <QToolButton>

TSourcePeriodsForm::TSourcePeriodsForm(QWidget *Owner) : TSourceDatForm(Owner)
{
    fParIdField = QStringLiteral("Id");
    fIdField = QStringLiteral("Id");
    fTipField = QStringLiteral("Tip");
    fRowCheckBoxes = false;
    fDblClickEdits = true;
    // The table type comes first because setting it also sets a caption, which the next line
    // replaces.
    SetTableType(10000);
    setWindowTitle(QStringLiteral("Исходные данные - Периоды жизни"));
    ShowBtn->setToolTip(QStringLiteral("Показать на схеме текущий участок"));
    PrintBtn->hide();
    // the pop-up menu keeps only the expanding and collapsing of the groups
    const QList<QAction *> actions = CollapseMenu->actions();
    // The list is a copy, so removing actions from the menu doesn't shift the indexes; entries 0
    // and 1 stay.
    for (qsizetype i = 2; i < actions.size(); ++i)
        CollapseMenu->removeAction(actions[i]);
}

void TSourcePeriodsForm::FillGrid()
{
    if (!AreaReadable())
        return;
    TWaitScope wait;
    TObjectsManadger &om = *ObjectsManadger;
    const QString period = SerialToDateTime(om.ActivePeriod.aDate).date().toString(QStringLiteral("yyyy-MM-dd"));
    FillArea([&](const TIstokRec &entry, TClientDataSet &ds) {
        // Closed before the call so that the previous entry's edges can't be taken for this
        // entry's.
        DM->cdsSpisok.Close();
        DM->AppServerThenOpen(QStringLiteral("SourceDat"), {om.ActiveNetwork.Id, entry.Id, AreaIndex(), 10000, 1, period, om.ActiveNetwork.Base},
                              {&ds, &DM->cdsSpisok});
        DM->cdsSpisok.First();
    });
}

int TSourcePeriodsForm::LoadedRows(TClientDataSet &ds) const
{
    // An entry with 0 records in ds and 12 in cdsSpisok counts as 12, so it still gets its group
    // row.
    return ds.RecordCount() + (DM->cdsSpisok.Active() ? DM->cdsSpisok.RecordCount() : 0);
}

void TSourcePeriodsForm::AddDataSetRows(TClientDataSet &ds, TTreeNode *Group)
{
    // the point and area elements, then the edges
    TCloseOnExit closing{DM->cdsSpisok};
    TSourceDatForm::AddDataSetRows(ds, Group);
    if (DM->cdsSpisok.Active() && DM->cdsSpisok.RecordCount() > 0) {
        // The base method adds rows from the current record on, so the cursor has to stand at the
        // first one.
        DM->cdsSpisok.First();
        TSourceDatForm::AddDataSetRows(DM->cdsSpisok, Group);
    }
}

QString TSourcePeriodsForm::OwnCellText(int Column, TClientDataSet &ds) const
{
    const int tip = ds.FieldByName("Tip").AsInteger();
    if (Column == 1) {
        // the first registry entry with the element's type code
        for (int i = 0; i < TObjTypesRegistry::Count(); ++i)
            if (ObjTypes().GetObjsArray(i).TypeInd == tip)
                return ObjTypes().GetObjsArray(i).Cap;
        // A type code that the registry doesn't hold leaves the cell empty.
        return QString();
    }
    if (Column != 0)
        return QString();
    if (tip == 1) {
        const auto trimmed = [&ds](const char *name) { return ds.FieldByName(name).AsString().trimmed(); };
        return MakeAddressCaption(trimmed("StreetCap"), trimmed("ShortCap"), trimmed("Number"), trimmed("Block"), trimmed("Structure"), trimmed("Cod"),
                                  ds.FieldByName("AbonNumber").AsString());
    }
    // These kinds are named by their two ends, for example "A | B"; the kinds left over show their
    // code.
    if (tip == 2 || tip == 20 || tip == 23 || tip == 210) {
        QString start, end;
        GetNuselCaption(ds, start);
        GetKuselCaption(ds, end);
        return start + QStringLiteral(" | ") + end;
    }
    return ds.FieldByName("Cod").AsString();
}

void TSourcePeriodsForm::OpenSaveRecord(TIshNode &Row, int Column, TClientDataSet &ds) { OpenGroupSaveRecord(Row, Column, ds); }
