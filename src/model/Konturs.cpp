/*
 * Tracks which contours the dynamic loading mode has loaded, loads the active contour's part when
 * it is not covered yet, and switches the active contour. LoadKonts is the shared record, and the
 * tree walks run over the rows of cdsPotrSystem, which must be opened before children are
 * collected. Loading clears the schematic, updates the record and only then calls the load hook
 * with the top contour.
 */
#include "model/Konturs.h"
#include "layers/VLLayers.h"
#include "model/ObjectsManadger.h"
#include "shell/Globals.h"
#include "shell/MainHooks.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "shell/server/ClientDataModul.h"

TLoadKonts LoadKonts;

namespace {

int ActiveKonturId()
{
    return ObjectsManadger ? ObjectsManadger->ActiveKontur.Id : -1;
}

// Positions cdsPotrSystem on one contour (0: every contour of the object).
void OpenKonturs(int IdKontur)
{
    TClientDataSet &ds = DM->cdsPotrSystem;
    ds.Close();
    KontursCall(IdKontur, 0, 0);
    ds.Open();
}

// Whether `active` encloses the contour `from`: walks up from `from` one parent at a time.
bool IsAncestor(int active, int from)
{
    // With 5 under 3 under 1, asking whether 1 encloses 5 reads row 5 (parent 3), then row 3
    // (parent 1) and answers true. Each step is a server call. A parent of 0, or a missing row,
    // ends the walk with false.
    TClientDataSet &ds = DM->cdsPotrSystem;
    QVector<int> seen;
    int k = from;
    while (!seen.contains(k)) {
        seen << k;
        OpenKonturs(k);
        const int parent = ds.RecordCount() > 0 ? ds.FieldByName(QStringLiteral("IdFrom")).AsInteger() : 0;
        ds.Close();
        if (parent == 0)
            return false;
        if (parent == active)
            return true;
        k = parent;
    }
    return false; // a cycle in the server's rows: not an ancestor
}

void LoadFromTop()
{
    CallHook(MainHooks.LoadSchem, LoadKonts.IdHigh);
    CallHook(UpdateNavigationHook, true);
}

} // namespace

QVariant KontursCall(int IdKontur, int IdTo, int Mode, int Extra, QString *Text, int IdObject)
{
    // The arguments go by reference, so local copies stand in for the globals: whatever the server
    // writes back leaves CurrObjectId and CurrRoleId alone. The caller's Text changes only once
    // the call has succeeded.
    int obj = IdObject > 0 ? IdObject : CurrObjectId, role = CurrRoleId;
    QString text = Text ? *Text : QString();
    const QVariant r = DM->AppServer(QStringLiteral("Konturs"), {VarRef(obj), IdKontur, IdTo, VarRef(text), VarRef(role), Mode, Extra});
    if (Text)
        *Text = text;
    return r;
}

void CollectChildKonturs(int IdKontur, bool Exclude, int ExcludedId)
{
    TClientDataSet &ds = DM->cdsPotrSystem;
    // The direct children are gathered before descending, because each level of the recursion sets
    // its own filter on the same dataset and would spoil a loop still running over it.
    QVector<int> children;
    ds.SetFilter(QStringLiteral("IdFrom=%1").arg(IdKontur));
    ds.SetFiltered(true);
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const int id = ds.FieldByName(QStringLiteral("Id")).AsInteger();
        // ChildKonts doubles as the set of visited contours, so whatever it holds on entry is
        // skipped together with everything below it.
        if (LoadKonts.ChildKonts.contains(id) || id == LoadKonts.IdHigh)
            continue; // a cycle in the server's rows ends here
        LoadKonts.ChildKonts << id;
        children << id;
    }
    ds.SetFiltered(false);
    ds.SetFilter(QString());
    for (const int child : children)
        if (!(Exclude && child == ExcludedId))
            CollectChildKonturs(child, Exclude, ExcludedId);
}

void LoadKonturSchem()
{
    const int active = ActiveKonturId();
    TClientDataSet &ds = DM->cdsPotrSystem;
    if (LoadKonts.IdHigh != -1) {
        if (LoadKonts.IdHigh == active || LoadKonts.ChildKonts.contains(active))
            return;
        if (active > 0 && IsAncestor(active, LoadKonts.IdHigh)) {
            // The active contour encloses what is loaded: load from it, the loaded part included.
            CallHook(MainHooks.ClearSchem);
            // The old top joins its own children in the record before IdHigh is overwritten. The
            // collection that follows passes over all of them and adds only what lies outside the
            // part loaded before.
            LoadKonts.ChildKonts << LoadKonts.IdHigh;
            LoadKonts.IdHigh = active;
            ds.Close();
            OpenKonturs(0);
            CollectChildKonturs(active, false, 0);
            ds.Close();
            LoadFromTop();
            return;
        }
    }
    if (active < 1)
        return;
    // Reached when nothing is loaded or the active contour lies outside the loaded part; the
    // record starts afresh from it.
    CallHook(MainHooks.ClearSchem);
    LoadKonts.IdHigh = active;
    LoadKonts.ChildKonts.clear();
    OpenKonturs(0);
    CollectChildKonturs(active, true, 0);
    ds.Close();
    LoadFromTop();
}

void GetKonturFullName(int IdKontur, QString &Name)
{
    try {
        // A separate text keeps Name untouched until the call has succeeded.
        QString text;
        KontursCall(IdKontur, 0, 42, 0, &text);
        Name = text;
    } catch (const std::exception &) {
        Name = QStringLiteral("Ошибка получения полного наименования контура!");
    }
}

bool GoToKontur(int IdKontur)
{
    // None stands as -1 for the active contour and as 0 for an element: both mean none.
    if (IdKontur <= 0 && ActiveKonturId() <= 0)
        return false;
    if (DynamicLoad && !ShowRequest(QStringLiteral("Вы находитесь в режиме динамической загрузки. Продолжить переход?"), true, true))
        return false;
    if (!AllKontursAccess && IdKontur <= 0)
        return false;
    // Created after the question and the access check, so waiting starts only when the switch
    // really goes ahead.
    TWaitScope wait;
    // Stays empty for no contour; mode 4 fills it otherwise, and the hook gets it with the id.
    QString caption;
    if (IdKontur > 0)
        KontursCall(IdKontur, 0, 4, 0, &caption);
    CallHook(MainServices.SetActiveKontur, IdKontur, caption, true);
    CallHook(MainServices.UpdateSchemWindows);
    return true;
}
