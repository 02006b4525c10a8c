/*
 * Moves elements between memory and their server rows. An operation first calls DoQuery, which
 * positions a client dataset on the server, and then opens that dataset to read or edit the row.
 * Columns are found through TElemFields::Of, whose single cached entry is shared by all callers.
 * Loading, saving and cancelling work on one element row, while deletion is a server call followed
 * by removal of the element's label, markers and caption. Datasets are closed before DoQuery
 * repositions them.
 */
#include "model/ElemPersistence.h"
#include "model/ObjectsManadger.h"
#include "model/SchemObjectLinks.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/Globals.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include "shell/settings/VLSettings.h"
#include <QDate>
#include <QDateTime>

namespace {

int IdObject()
{
    return ObjectsManadger ? ObjectsManadger->ActiveObject.Id : -1;
}

// The fields of the dataset last asked for; one entry serves a loop over its rows.
struct TFieldsCache
{
    // Address, generation and active state are compared together, so reopening or closing the same
    // dataset also makes the entry stale.
    const TClientDataSet *DS = nullptr;
    quint32 Generation = 0;
    bool Active = false;
    TElemFields Fields;
};

} // namespace

const TElemFields &TElemFields::Of(TClientDataSet &DS)
{
    // One static entry serves every caller: the returned reference shows other columns once Of is
    // called for another dataset, so finish with it before that.
    static TFieldsCache cache;
    if (cache.DS == &DS && cache.Generation == DS.Generation() && cache.Active == DS.Active())
        return cache.Fields;
    cache.DS = &DS;
    cache.Generation = DS.Generation();
    cache.Active = DS.Active();
    TElemFields &f = cache.Fields;
    auto find = [&DS](const char *name) { return DS.FindField(QLatin1String(name)); };
    f.Id = find("Id");
    f.Tip = find("Tip");
    f.zBuf = find("zBuf");
    f.IdKontur = find("IdKontur");
    f.IdLayer = find("IdLayer");
    f.IdNetwork = find("IdNetwork");
    f.DateB = find("DateB");
    f.DateE = find("DateE");
    f.Cod = find("Cod");
    f.Shape = find("Shape");
    f.XMin = find("XMin");
    f.XMax = find("XMax");
    f.YMin = find("YMin");
    f.YMax = find("YMax");
    f.WhenUpdated = find("WhenUpdated");
    f.WhoUpdated = find("WhoUpdated");
    f.Vid = find("Vid");
    f.Angle = find("Angle");
    f.Symbol = find("Symbol");
    f.Xcap = find("Xcap");
    f.Ycap = find("Ycap");
    f.CapAng = find("CapAng");
    f.IsCapVisible = find("IsCapVisible");
    f.Style = find("Style");
    return f;
}

int FieldInt(const TField *f)
{
    return f ? f->AsInteger() : 0;
}

double FieldFloat(const TField *f)
{
    return f ? f->AsFloat() : 0;
}

QString FieldText(const TField *f)
{
    return f ? f->AsString() : QString();
}

TDate FieldDate(const TField *f)
{
    // Day serials count from 30 December 1899, and AsWallMs counts milliseconds on the Julian day
    // scale, hence the subtraction. A value 36 hours after that midnight gives 129600000 /
    // 86400000 = 1.5. A missing or unreadable value gives 0, the same as the zero day itself.
    static const qint64 kSerialZeroMs = QDate(1899, 12, 30).toJulianDay() * qint64(86400000);
    qint64 ms = 0;
    if (!f || !f->AsWallMs(ms))
        return 0;
    return double(ms - kSerialZeroMs) / 86400000.0;
}

QDateTime DateToDateTime(TDate D)
{
    return SerialToDateTime(D);
}

void DoQuery(int &Id, int IdNetwork, int IdKontur, int TypeInd, int Mode)
{
    int object = IdObject();
    // Id is the caller's variable, so a value the server writes there reaches the caller. The
    // other references point to copies local to this call, and changes to them are dropped.
    DM->AppServer(QStringLiteral("DoQuery"), {VarRef(Id), VarRef(object), VarRef(IdNetwork), VarRef(IdKontur), VarRef(TypeInd), Mode});
}

// ---------------------------------------------------------------------------------------------
// TSchemObject: loading, saving, discarding and deleting through the server
// ---------------------------------------------------------------------------------------------

void TSchemObject::LoadFromBase(TClientDataSet &cdsGraph)
{
    const TElemFields &f = TElemFields::Of(cdsGraph);
    SetId(FieldInt(f.Id));
    SetzBuf(FieldInt(f.zBuf));
    fIdKontur = FieldInt(f.IdKontur);
    fIdLayer = FieldInt(f.IdLayer);
    // A negative network id is stored as 0, like a missing column.
    fIdNetwork = std::max(0, FieldInt(f.IdNetwork));
    fDateB = FieldDate(f.DateB);
    fDateE = FieldDate(f.DateE);
    LoadXY(cdsGraph);
    if (CapObj && fObjType != obBuild && fObjType != obPotr)
        CapObj->LoadFromBase(cdsGraph, FieldText(f.Cod));
    RowRead();
}

bool TSchemObject::SaveRect(TClientDataSet &DS) const
{
    const TElemFields &f = TElemFields::Of(DS);
    // The frame of the geometry being stored: a vertex moved without a frame update still counts.
    const TRealRect rect = CalcFrameRect();
    const std::pair<TField *, double> cols[] = {{f.XMin, rect.Left}, {f.XMax, rect.Right}, {f.YMin, rect.Top}, {f.YMax, rect.Bottom}};
    int rounded[4];
    // All four values are checked and rounded before the first is written, so a missing column or
    // a value outside int leaves the row's rectangle untouched instead of half changed.
    for (int i = 0; i < 4; ++i)
        if (!cols[i].first || !TryRoundToInt(cols[i].second, rounded[i]))
            return false;
    for (int i = 0; i < 4; ++i)
        cols[i].first->SetAsInteger(rounded[i]);
    return true;
}

bool TSchemObject::SaveElementRow(bool DoVertex, const std::function<void(TClientDataSet &)> &WriteRow,
                                  const std::function<void()> &FollowUps)
{
    TClientDataSet &ds = DM->cdsSchema;
    bool stored = false;
    try {
        TCloseOnExit closing{ds};
        ds.Close();
        // The id stays in a local variable until the row is stored; fId keeps its old value
        // through a refusal or an exception.
        const int id = PositionSaveRow();
        ds.Open();
        // An element not yet stored has no row: editing appends one.
        const bool fresh = ds.IsEmpty();
        if (fresh)
            ds.Append();
        else
            ds.Edit();
        if (WriteRow)
            WriteRow(ds);
        // The columns are looked up after WriteRow, because WriteRow may have used Of for another
        // dataset and replaced the shared entry.
        const TElemFields &f = TElemFields::Of(ds);
        // A stored row keeps every shared column the user did not change.
        const struct
        {
            TField *field;
            int value;
            TRowColumn column;
        } ints[] = {{f.IdKontur, fIdKontur, rcKontur},
                    {f.IdLayer, fIdLayer, rcLayer},
                    {f.IdNetwork, fresh ? NewRowNetwork() : fIdNetwork, rcNetwork},
                    {f.zBuf, fzBuf, rczBuf}};
        // A new row gets all four columns. For a stored row with only rcLayer set in
        // fChangedColumns, just IdLayer is written, so newer values of the other three on the
        // server survive.
        for (const auto &c : ints)
            if (c.field && (fresh || (fChangedColumns & c.column)))
                c.field->SetAsInteger(c.value);
        if (f.WhoUpdated)
            f.WhoUpdated->SetAsInteger(CurrUserId);
        ds.Post();
        stored = ApplyUpdatesOrShow(ds, SaveRefusedText());
        // The id the server gave a new element is kept once its row is there: a refused row
        // leaves the element unsaved, and its next save asks for a new id.
        if (stored) {
            SetId(id);
            RowRead();
        }
    } catch (const EAbort &e) {
        // An abort with no text ends the save silently. This path returns before SetInEdit(false),
        // so the element stays in edit; exceptions of other kinds pass to the caller.
        if (!e.Text().isEmpty())
            ShowMessage(e.Text());
        return false;
    }
    // These steps also run when the server refused the row, so FollowUps must not assume that the
    // element was stored or has a valid id.
    AfterSaveToBase();
    SetInEdit(false);
    if (FollowUps)
        FollowUps();
    if (!stored) {
        // nothing of the element was written: its caption and labels are not either
        Man().SetCurrObjMode(omMove);
        return false;
    }
    // The qualified call runs the base version and not an override, so an override can itself call
    // SaveElementRow without recursion.
    return TSchemObject::SaveToBase(DoVertex);
}

int TSchemObject::PositionSaveRow()
{
    int id = fId;
    // DoQuery writes into its first argument, so it gets a copy of fId. The network passed is the
    // active one, not the element's fIdNetwork.
    DoQuery(id, Man().ActiveNetwork.Id, fIdKontur, GetTypeInd(), dqSave);
    return id;
}

QString TSchemObject::SaveRefusedText() const
{
    return QStringLiteral("Проблемы при сохранении объекта \"%1\"").arg(TypeParams().Cap);
}

bool TSchemObject::SaveToBase(bool)
{
    if (CapObj)
        CapObj->SaveToBase();
    if (TypeParams().isLabled && SchemObjectLinks.UpdateElemLabel)
        SchemObjectLinks.UpdateElemLabel(fId, GetTypeInd());
    Man().SetCurrObjMode(omMove);
    return true;
}

void TSchemObject::Cancel()
{
    BeginUpdate(true);
    // A negative id marks an element with no row yet: there is nothing to reload, so it is hidden
    // and its caption removed. A stored element is read again from its row instead, which drops
    // the unsaved values.
    if (fId < 0) {
        fCanPaint = false;
        if (CapObj && SchemObjectLinks.DeleteCaption) {
            SchemObjectLinks.DeleteCaption(this);
            CapObj = nullptr;
        }
    } else {
        SetInEdit(false);
        TClientDataSet &ds = DM->cdsSchema;
        TCloseOnExit closing{ds};
        ds.Close();
        int id = fId;
        DoQuery(id, fIdNetwork, fIdKontur, GetTypeInd(), dqRow);
        ds.Open();
        // A row another user deleted meanwhile leaves the object as it is; synchronisation
        // removes it.
        if (!ds.IsEmpty())
            LoadFromBase(ds);
    }
    Man().SetCurrObjMode(omMove);
    EndUpdate(fId >= 0);
    // The repaint bracket lets objects paint again; a discarded new one stays hidden.
    if (fId < 0)
        fCanPaint = false;
}

void TSchemObject::DeletedElsewhere()
{
    // The row is already gone, so no server call is made; only the local traces are removed. With
    // the flag set, a later DeleteObj(false) sends no delete either.
    fIsDeleted = true;
    if (SchemObjectLinks.DeleteElemLabel)
        SchemObjectLinks.DeleteElemLabel(fId, GetTypeInd());
    Man().MarkersManadger.DelByElem(fId);
    if (CapObj && SchemObjectLinks.DeleteCaption) {
        SchemObjectLinks.DeleteCaption(this);
        CapObj = nullptr;
    }
}

bool TSchemObject::DeleteObj(bool NeedConfirm)
{
    const TObjectsManadger &m = Man();
    // Only these three types are checked for pipes in other networks. The question comes before
    // BeginUpdate, so answering no can return without leaving an update open.
    if (NeedConfirm && ParamSet.SafeDelete && (fObjType == obTKam || fObjType == obKotel || fObjType == obCTP)) {
        TClientDataSet &dop = DM->cdsDop;
        TCloseOnExit closing{dop};
        dop.Close();
        int id = fId;
        DoQuery(id, m.ActiveNetwork.Id, 0, 0, dqOtherNetPipes);
        dop.Open();
        if (!dop.IsEmpty() && dop.FieldCount() > 0 && dop.Fields(0).AsInteger() >= 1
            && !ShowRequest(QStringLiteral("К данному элементу привязаны трубопроводы в других коммуникационных сетях! Продолжить удаление?")))
            return false;
    }
    BeginUpdate(false);
    bool called = false;
    if (NeedConfirm) {
        if (ShowRequest(QStringLiteral("Удаление \"%1\". Продолжить?").arg(TypeParams().Cap))) {
            int id = fId;
            DoQuery(id, m.ActiveNetwork.Id, fIdKontur, GetTypeInd(), dqDelete);
            called = true;
            // The flag is set after DoQuery returns: if the call raises, the element is not marked
            // as deleted.
            fIsDeleted = true;
        }
    } else {
        // An element already marked deleted is not sent to the server again, and the method then
        // returns false.
        if (!fIsDeleted) {
            int id = fId;
            DoQuery(id, m.ActiveNetwork.Id, fIdKontur, GetTypeInd(), dqDelete);
            called = true;
        }
        fIsDeleted = true;
    }
    // Local traces go only after a delete call was made. A declined confirmation skips this but
    // still reaches EndUpdate, which closes the bracket.
    if (called) {
        if (SchemObjectLinks.DeleteElemLabel)
            SchemObjectLinks.DeleteElemLabel(fId, GetTypeInd());
        Man().MarkersManadger.DelByElem(fId);
        if (CapObj && SchemObjectLinks.DeleteCaption) {
            SchemObjectLinks.DeleteCaption(this);
            CapObj = nullptr;
        }
    }
    EndUpdate(true);
    return called;
}
