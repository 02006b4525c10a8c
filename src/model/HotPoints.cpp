/*
 * Keeps the list of bookmarks in step with the server and with the panel's tree, and moves the
 * active schematic window to a stored view. Requests go through the shared dataset cdsDop with a
 * mode number: 0 lists, 1 creates, 2 opens one for renaming, 3 deletes. Tree nodes carry list
 * indexes, so adding, deleting and loading end with a rebuild of the tree.
 */
#include "model/HotPoints.h"
#include "model/ObjectsManadger.h"
#include "schemcore/SchemViewParams.h"
#include "platform/MessageBox.h"
#include "platform/TreeGrid.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/SchemFormBase.h"
#include "shell/server/ClientDataModul.h"

THotPointsManadger HotPointsManadger;

namespace {
const QString SaveFailed = QStringLiteral("Ошибка сохранения!");
} // namespace

void THotPoint::LoadFromBase(TClientDataSet &_cds)
{
    Id = _cds.FieldByName(QStringLiteral("Id")).AsInteger();
    Caption = _cds.FieldByName(QStringLiteral("Caption")).AsString();
    X = _cds.FieldByName(QStringLiteral("dX")).AsInteger();
    Y = _cds.FieldByName(QStringLiteral("dY")).AsInteger();
    Scale = _cds.FieldByName(QStringLiteral("Scale")).AsInteger();
    IdKontur = _cds.FieldByName(QStringLiteral("IdKontur")).AsInteger();
}

void THotPointsManadger::LoadHotPoints()
{
    // The list is emptied before the call, so a server failure leaves it empty while the tree
    // still shows the old nodes until the next rebuild.
    HotPoints.clear();
    TClientDataSet &ds = DM->cdsDop;
    DM->AppServerThenOpen(QStringLiteral("HotPoints"), {CurrObjectId, 0}, {&ds});
    HotPoints.reserve(ds.RecordCount());
    for (ds.First(); !ds.Eof(); ds.Next()) {
        THotPoint p;
        p.LoadFromBase(ds);
        HotPoints << p;
    }
    ds.Close();
    LoadTree();
}

void THotPointsManadger::LoadTree()
{
    // The panel may not exist or may have been destroyed; the list is complete without it.
    if (!Tree)
        return;
    Tree->BeginUpdate();
    Tree->Clear();
    for (int i = 0; i < HotPoints.size(); ++i)
        Tree->AddChild(nullptr, i);
    Tree->EndUpdate();
}

bool THotPointsManadger::AddHotPoint()
{
    TSchemFormBase *form = ActiveSchemForm();
    const TSchemViewParams *view = form ? form->ViewParams() : nullptr;
    if (!view) {
        ShowMessage(QStringLiteral("Нет открытого окна схемы: закладка сохраняет его вид."));
        return false;
    }
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    // The server call prepares the row that Open then brings in; the view's values are written
    // into that row and sent back as an update.
    DM->AppServer(QStringLiteral("HotPoints"), {0, 1});
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("dX")).SetAsInteger(view->DeltaX);
    ds.FieldByName(QStringLiteral("dY")).SetAsInteger(view->DeltaY);
    ds.FieldByName(QStringLiteral("Scale")).SetAsInteger(view->iScale);
    // No active contour is stored as 0: an Id of -1 becomes 0 through qMax, while 12 stays 12.
    ds.FieldByName(QStringLiteral("IdKontur")).SetAsInteger(ObjectsManadger ? qMax(0, ObjectsManadger->ActiveKontur.Id) : 0);
    ds.Post();
    ApplyUpdatesOrShow(ds, SaveFailed);
    THotPoint p;
    // Read back from the row before the dataset closes, so the new entry has the row's Id, which
    // deleting and renaming need later.
    p.LoadFromBase(ds);
    ds.Close();
    HotPoints << p;
    LoadTree();
    return true;
}

void THotPointsManadger::DeleteHotPoint(int Ind)
{
    if (Ind < 0 || Ind >= HotPoints.size())
        return;
    DM->cdsDop.Close();
    DM->AppServer(QStringLiteral("HotPoints"), {HotPoints[Ind].Id, 3});
    HotPoints.remove(Ind);
    // Every bookmark after the removed one moves down by one index, so the old node numbers no
    // longer fit: with entry 2 gone, the former 3 is now 2.
    LoadTree();
}

void THotPointsManadger::GoToHotPoint(int Ind)
{
    TSchemFormBase *form = ActiveSchemForm();
    if (Ind < 0 || Ind >= HotPoints.size() || !form)
        return;
    const THotPoint &p = HotPoints[Ind];
    // A row whose view was never stored (its save was refused) has no scale: its offsets alone
    // would put the window somewhere unrelated.
    if (p.Scale < 1) {
        ShowMessage(QStringLiteral("Закладка не содержит сохраненного вида!"));
        return;
    }
    // The scale goes first and the offsets last, so the stored offsets are the final word on the
    // window's position.
    form->SetScale(p.Scale);
    form->SetDelta(p.X, p.Y);
    CallHook(MainServices.UpdateSchemWindows);
}

void THotPointsManadger::RenameHotPoint(int Ind, const QString &Caption)
{
    if (Ind < 0 || Ind >= HotPoints.size())
        return;
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    DM->AppServer(QStringLiteral("HotPoints"), {HotPoints[Ind].Id, 2});
    ds.Open();
    // No row means the bookmark could not be opened on the server, and there is nothing to edit.
    if (ds.RecordCount() > 0) {
        ds.Edit();
        ds.FieldByName(QStringLiteral("Caption")).SetAsString(Caption);
        ds.Post();
        ApplyUpdatesOrShow(ds, SaveFailed);
    } else {
        ShowMessage(SaveFailed);
    }
    ds.Close();
    // The index does not change, so a repaint of the tree is enough and no rebuild is needed.
    HotPoints[Ind].Caption = Caption;
    if (Tree)
        Tree->InvalidateNode();
}
