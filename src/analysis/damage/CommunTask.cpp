/*
 * Runs the server's cut-off task for a damaged pipe and turns its result code into either a
 * selection on the schematic plus a task window, or a message. RunCommunTask is the shared step:
 * both DoCommunTask functions go through it and open a window only on code 0, and the window's own
 * data collection calls it again. Rows come back through datasets shared by the whole program, so
 * each is closed before the request whose rows it is to take. ShowDamagesOnSchem goes the other
 * way, from stored damage records back to the schematic. InstallDamage plugs these functions and
 * the window makers into the shell's hooks.
 */
#include "analysis/damage/CommunTask.h"
#include "analysis/damage/ArmSwitchJournalForm.h"
#include "analysis/damage/CommunTaskForm.h"
#include "analysis/damage/CommunTaskHVSForm.h"
#include "analysis/damage/SvUchDamageForm.h"
#include "analysis/damage/SvUchDamageHVSForm.h"
#include "analysis/damage/UchDamEditForm.h"
#include "analysis/damage/UchDamGlobEditForm.h"
#include "analysis/damage/UchDamGlobHVSEditForm.h"
#include "analysis/damage/UchDamHVSEditForm.h"
#include "model/SchemObjects.h"
#include "model/SchemObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "shell/MainHooks.h"
#include "shell/Globals.h"
#include "shell/SchemFormBase.h"
#include <QApplication>
#include "model/EdgeObject.h"
#include "model/ObjectsManadger.h"
#include "platform/MessageBox.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"

namespace {

// Turns a result code into go or stop: true for 0 alone. A code without a text, such as -5 for
// water, still gives false, so the caller opens no window although nothing was shown.
bool Report(int Code, bool Water)
{
    if (Code == 0)
        return true;
    const QString text = CommunTaskMessage(Code, Water);
    if (!text.isEmpty())
        ShowMessage(text);
    return false;
}

} // namespace

// The ids, the temperature and Data go to the server by reference, but all except Data are copies
// local to this call, so Data is the one argument whose change reaches the caller.
int RunCommunTask(int IdPipe, int IdIstok, int IdNetwork, QVariant Temperature, int Mode, QString &Data)
{
    if (ObjectsManadger)
        ObjectsManadger->CancelObjSelection();
    int code = 0;
    {
        // The wait scope ends with this block, so the wait window is gone before the selection is
        // made and before a caller shows a message, also when the server call throws.
        TWaitScope wait;
        // Closed first, so that rows of an earlier task can't be taken for the result of this one.
        DM->cdsSpisok.Close();
        code = DM->AppServer(QStringLiteral("CommunTasks"),
                             {VarRef(IdPipe), VarRef(IdNetwork), VarRef(IdIstok), VarRef(Temperature), VarRef(Data), Mode})
                   .toInt();
    }
    // After a non-zero code the schematic stays with the selection cleared and nothing new
    // selected.
    if (code == 0 && ObjectsManadger)
        ObjectsManadger->ShowElemsFromDataSet(DM->cdsSpisok);
    return code;
}

QString CommunTaskMessage(int Code, bool Water)
{
    // Callers must test for an empty text before showing it, since unknown codes and -5 on water
    // end up without one.
    switch (Code) {
    case -1: return QStringLiteral("Не удалось определить сеть источника!");
    case -2: return QStringLiteral("Не удалось подобрать подходящую арматуру!");
    case -3: return QStringLiteral("Присутствуют пути без арматуры!");
    case -4: return QStringLiteral("Не удалось получить отсекаемую область!");
    case -5: return Water ? QString() : QStringLiteral("Не удалось посчитать температурный режим!");
    case -6: return QStringLiteral("Не удалось собрать данные по строениям!");
    default: return {};
    }
}

namespace {

// The window's owner: the main window the active schematic window lives in.
QWidget *TaskOwner()
{
    // Without an active schematic window the application's active window becomes the owner; Qt may
    // return null for it, and the task window then has no parent.
    TSchemFormBase *f = ActiveSchemForm();
    return f ? f->window() : QApplication::activeWindow();
}

} // namespace

bool DoCommunTask(int IdPipe, int IdIstok, int IdNetwork, double Temperature)
{
    QString data;
    if (!Report(RunCommunTask(IdPipe, IdIstok, IdNetwork, Temperature, 0, data), false))
        return false;
    auto *w = new TCommunTaskForm(TaskOwner());
    // These fields must be set before show(): the loading in TCommunTaskBase starts from the first
    // showEvent and reads the ids and DatasJSON. The window deletes itself on closing, so the
    // pointer isn't kept here.
    w->IdPipe = IdPipe;
    w->IdIstok = IdIstok;
    w->IdNetwork = IdNetwork;
    w->DatasJSON = data;
    w->TempEdit->setText(ShortestText(Temperature));
    w->show();
    return true;
}

bool DoCommunTaskHVS(int IdPipe, int IdIstok, int IdNetwork)
{
    QString data;
    // Mode 10 is water with automatic choice of valves; the temperature argument has no meaning
    // there and goes as 0.
    if (!Report(RunCommunTask(IdPipe, IdIstok, IdNetwork, 0, 10, data), true))
        return false;
    auto *w = new TCommunTaskHVSForm(TaskOwner());
    w->IdPipe = IdPipe;
    w->IdIstok = IdIstok;
    w->IdNetwork = IdNetwork;
    w->DatasJSON = data;
    w->show();
    return true;
}

void ShowDamagesOnSchem(const TIdsArr &Ids)
{
    ObjectsManadger->CancelObjSelection();
    ShowWait();
    // Called on both ways out, after success and before the rethrow, so the wait window can't stay
    // open and the schematic windows are redrawn with whatever was marked up to then.
    const auto finish = [] {
        for (TObjType t : {obPotr, obCTP})
            if (TSchemObjectsArr *a = ObjectsManadger->Objects(t))
                a->FillOpers();
        HideWait();
        CallHook(MainServices.UpdateSchemWindows);
    };
    try {
        QStringList ids;
        for (int id : Ids)
            ids << QString::number(id);
        TClientDataSet &ds = DM->cdsPotrSystem;
        ds.Close();
        // Variables, because VarRef needs something to refer to. The pipe and record ids stay 0
        // here: the records are named by the joined list, so ids 3 and 8 go as "3,8".
        int idObject = CurrObjectId, zero = 0, rec = 0;
        DM->AppServer(QStringLiteral("UchDam"), {VarRef(idObject), VarRef(zero), VarRef(rec), 0, 0, ids.join(QLatin1Char(',')), 31});
        ds.Open();
        // Closes the shared dataset when the try block is left, normally or by an exception, and
        // so before finish() runs.
        TCloseOnExit closer{ds};
        for (ds.First(); !ds.Eof(); ds.Next()) {
            // Kinds 0 and 1 are looked up among the heat pipes, 2 among the cold water pipes. Any
            // other value marks no pipe, but the buildings of the record are still handled below.
            const int vid = ds.FieldByName("Vid").AsInteger();
            TSchemObjectsArr *pipes = ObjectsManadger->Objects(vid == 2 ? obHVSTruba : obTruba);
            if (vid >= 0 && vid <= 2 && pipes)
                if (TSchemObject *p = pipes->Find(ds.FieldByName("IdUch").AsInteger()))
                    p->Marker(nullptr, true, true);
            // Records flagged FromPassport get their pipe marked but no buildings selected.
            // EditDamage sets this flag on new simple records.
            if (ds.FieldByName("FromPassport").AsInteger() != 0)
                continue;
            // The buildings are stored as a document inside the Potrs field. Those no longer found
            // on the schematic are passed over silently.
            for (const TPotrRec &b : PotrsOf(CutOffObject(ds.FieldByName("Potrs").AsString())))
                if (TSchemObjectsArr *a = ObjectsManadger->Objects(GetObjTypeByTypeInd(b.Tip)))
                    if (TSchemObject *o = a->Find(b.Id))
                        o->Select(false);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

namespace {

// The editor of a record the caller positioned in cdsPotrSystem: the full card or the simple
// editor, cold water for base 2; a new simple record (caption "Новая запись") is marked as typed
// in by hand. True when the record was stored.
bool EditDamage(QWidget *Owner, bool Full, int Base, int Id, int IdPipe, const QString &Caption)
{
    const bool water = Base == 2;
    if (Full) {
        std::unique_ptr<TUchDamGlobEditBase> f;
        if (water)
            f = std::make_unique<TUchDamGlobHVSEditForm>(Owner);
        else
            f = std::make_unique<TUchDamGlobEditForm>(Owner);
        f->Id = Id;
        f->IdPipe = IdPipe;
        f->setWindowTitle(Caption);
        return f->exec() == QDialog::Accepted;
    }
    TClientDataSet &ds = DM->cdsPotrSystem;
    // An already open dataset is left as it is, because reopening could lose the position the
    // caller has set.
    if (!ds.Active())
        ds.Open();
    if (ds.IsEmpty())
        return false;
    ds.Edit();
    std::unique_ptr<TUchDamEditBase> f;
    if (water)
        f = std::make_unique<TUchDamHVSEditForm>(Owner);
    else
        f = std::make_unique<TUchDamEditForm>(Owner);
    // A new record is recognised by its caption alone, so this text has to match the caller's
    // letter for letter; with another caption the record would not be flagged as typed in by hand.
    if (Caption == QStringLiteral("Новая запись")) {
        ds.FieldByName("FromPassport").SetValue(1);
        f->Tag = 10;
    }
    f->setWindowTitle(Caption);
    const bool stored = f->exec() == QDialog::Accepted;
    ds.Close();
    return stored;
}

} // namespace

void InstallDamage()
{
    // The shell reaches the damage module through these hooks, so this has to run before any of
    // them is used.
    MainHooks.EditDamage = EditDamage;
    InstallArmSwitchJournal();
    EdgeLinks.DoCommunTask = DoCommunTask;
    EdgeLinks.DoCommunTaskHVS = DoCommunTaskHVS;
    // The map key is the name by which the window is asked for; the lambda creates the window only
    // at that moment, under the owner given then.
    MainHooks.WindowMakers.insert(QStringLiteral("TSvUchDamageForm"), {[](QWidget *Owner) -> QWidget * { return new TSvUchDamageForm(Owner); }, {}});
    MainHooks.WindowMakers.insert(QStringLiteral("TSvUchDamageHVSForm"),
                                  {[](QWidget *Owner) -> QWidget * { return new TSvUchDamageHVSForm(Owner); }, {}});
}
