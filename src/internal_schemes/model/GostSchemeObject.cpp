/*
 * Implements the shared behaviour of scheme elements: loading and saving through server requests,
 * selecting, moving, deleting and repainting, plus the layers they lie on. An element reaches its
 * surroundings through its host, which supplies the arrays, view parameters, layer manager and
 * labels. Changes that affect the picture are bracketed by BeginUpdate and EndUpdate, which
 * collect the old and new screen areas in the host's InvRect. Lines attached to an element are
 * tracked by TDepends and follow its pivots. Server rows travel through datasets shared in DM, so
 * a dataset must be closed before another request reuses it.
 */
#include "internal_schemes/model/GostSchemeObject.h"
#include "internal_schemes/model/GostObjectsArr.h"
#include "internal_schemes/model/GostSchemeLine.h"
#include "labels/VLGostLabelObject.h"
#include "platform/ClientDataSet.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/server/ClientDataModul.h"
#include <QLoggingCategory>
#include <QPainter>
#include <QPen>
#include <cmath>

Q_LOGGING_CATEGORY(lcGostSchem, "velmor.gostschem")

std::function<void(TGostSchemeObject &Obj, const QString &PassportClass, bool ViewOnly)> GostOpenCard;

namespace {

// Operation codes passed as the last argument of ElemsSchems. The layer codes are sent by the
// layer manager directly, while opDelete goes through CallElemsSchems for an element.
enum : int { opLayers = 10, opNewLayer = 11, opOpenLayer = 12, opDeleteLayer = 13, opDelete = 103 };

const QString kLayersFailed = QStringLiteral("Проблемы с записью данных по слоям");

// Rounds away from the centre so the integer rectangle covers the real one. With Widen 2, a Left
// of 10.2 becomes floor(8.2) = 8 and a Right of 20.1 becomes ceil(22.1) = 23.
TRect Outward(const TRealRect &R, double Widen)
{
    return {int(std::floor(R.Left - Widen)), int(std::floor(R.Top - Widen)), int(std::ceil(R.Right + Widen)), int(std::ceil(R.Bottom + Widen))};
}

// An all-zero rectangle means "nothing" here and is skipped. Without that, joining it with {50,
// 50, 80, 80} would stretch the result to {0, 0, 80, 80}.
TRect Union(const TRect &A, const TRect &B)
{
    if (A == TRect{})
        return B;
    if (B == TRect{})
        return A;
    return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom)};
}

// The two electric kinds have line rows of their own; the remaining kinds share kobLine.
TGostObjType LineRowOf(TSchemTypes Kind)
{
    switch (Kind) {
    case stElectric:
        return eobLine;
    case stElectricOneLine:
        return eobolLine;
    default:
        return kobLine;
    }
}

} // namespace

QVariant CallElemsSchems(TGostSchemeHost *Host, int &Id, int &TypeInd, int Op)
{
    // Local copies are passed by reference, so a value written back by the call cannot change the
    // host's own ids.
    int obj = Host->IdObject(), net = Host->IdNetwork();
    return DM->AppServer(QStringLiteral("ElemsSchems"), {VarRef(Id), VarRef(obj), VarRef(net), Host->IdSchem(), VarRef(TypeInd), Op});
}

// --- TDepends ----------------------------------------------------------------------------------

TDepends::TDepends(TGostSchemeObject *_Parent) : fParent(_Parent)
{
    Fill(LineRowOf(_Parent->Parent()->SchemKind()));
}

// Rebuilds the list from scratch, matching line ends by database id and not by pointer. An object
// without a positive id therefore gets an empty list, and lines already marked deleted are left
// out.
void TDepends::Fill(TGostObjType _LineObj)
{
    Items.clear();
    BaseElements::TSchemObjectsArr *arr = fParent->Parent()->ElemsArr(_LineObj);
    if (!arr || fParent->Id() <= 0)
        return;
    for (int i = 0; i < arr->Length(); ++i) {
        auto *line = dynamic_cast<TGostSchemeLine *>(arr->GetElement(i));
        if (!line || line->IsDeleted())
            continue;
        // The start is tested first, so a line with both ends on this object is listed once, as
        // its start, and only that end follows through this list.
        if (line->Nusel.Id == fParent->Id())
            Items.push_back({line, true});
        else if (line->Kusel.Id == fParent->Id())
            Items.push_back({line, false});
    }
}

// Shifts one vertex per listed line by the given amount and keeps whatever gap there was between
// the vertex and its pivot; Update is the one that closes such gaps.
void TDepends::Offset(double _dX, double _dY, int _Pivot, bool _CheckOnSelect)
{
    for (const TDepend &d : Items) {
        if (_CheckOnSelect && d.obj->IsSelected())
            continue;
        const TBindNode &node = d.isFirst ? d.obj->Nusel : d.obj->Kusel;
        if (_Pivot != -1 && node.Pivot != _Pivot)
            continue;
        if (d.obj->VertexCount() == 0)
            continue;
        // The start of a line is vertex 0 and its end is the last vertex. Lines without vertices
        // were skipped above, so the index cannot become -1.
        int ind = d.isFirst ? 0 : d.obj->VertexCount() - 1;
        d.obj->OffsetVertex(ind, _dX, _dY);
    }
}

// Turns the distance to the pivot into a shift. With the pivot at (100, 40) and the bound vertex
// at (97, 42), the vertex moves by (3, -2). Ends with a negative pivot number are bound to no
// particular pivot and stay where they are.
void TDepends::Update()
{
    for (const TDepend &d : Items) {
        const TBindNode &node = d.isFirst ? d.obj->Nusel : d.obj->Kusel;
        if (node.Pivot < 0 || d.obj->VertexCount() == 0)
            continue;
        const TRealPoint p = fParent->GetPivot(node.Pivot);
        int ind = d.isFirst ? 0 : d.obj->VertexCount() - 1;
        const TRealPoint v = d.obj->Points()[size_t(ind)];
        d.obj->OffsetVertex(ind, p.X - v.X, p.Y - v.Y);
    }
}

void TDepends::Save()
{
    for (const TDepend &d : Items)
        d.obj->SaveToBase();
}

void TDepends::Reload()
{
    for (const TDepend &d : Items)
        d.obj->Reload();
    // The lines have just taken their stored vertices back, so their bound ends are put on the
    // parent's present pivots again.
    Update();
}

// --- TGostSchemeObject -------------------------------------------------------------------------

TGostSchemeObject::TGostSchemeObject(TGostSchemeHost *_Parent, TGostObjType _ObjType) : fParent(_Parent), fObjType(_ObjType)
{
    // A new object starts on the current layer; LoadRow replaces it when the row carries an
    // IdLayer field.
    if (fParent && fParent->LayerManager())
        fLayer = fParent->LayerManager()->Current();
}

TGostSchemeObject::~TGostSchemeObject()
{
    // Iterates over a copy so that the loop stays valid if a caption reacts by removing itself
    // through DeleteCaption.
    for (TGostSchemeObject *c : std::vector<TGostSchemeObject *>(fCaptions))
        c->CaptionOwnerGone(this);
}

void TGostSchemeObject::SetIsSelected(bool Value)
{
    if (Value == fIsSelected)
        return;
    // Only selecting is refused on a hidden layer; deselecting still goes through.
    if (Value && !IsVisible())
        return;
    fIsSelected = Value;
}

// The flag is changed inside the repaint bracket so that the areas before and after the switch are
// both redrawn. Intersections are recalculated only on leaving edit mode, and only when the host
// shows them.
void TGostSchemeObject::SetInEdit(bool Value)
{
    if (Value == fInEdit)
        return;
    BeginUpdate();
    fInEdit = Value;
    EndUpdate();
    if (!Value && fParent && fParent->IsShowIntersects())
        fParent->RecalcIntersects();
}

bool TGostSchemeObject::IsInView(const TSchemViewParams &V) const
{
    // Frame sides are converted to screen pixels before comparing: with scale 2 and DeltaX 50, a
    // Left of 100 lands at 150.
    const double s = V.dScale;
    return V.ClipR.Right > fRect.Left * s - V.DeltaX && V.ClipR.Left < fRect.Right * s - V.DeltaX && V.ClipR.Bottom > fRect.Top * s - V.DeltaY &&
           V.ClipR.Top < fRect.Bottom * s - V.DeltaY;
}

TRealRect TGostSchemeObject::GetScaledRect(double _Sc, double _HP, double _VP) const
{
    // TRealRect is filled in the order Left, Right, Top, Bottom, whereas TRect takes Left, Top,
    // Right, Bottom. Mixing the two orders up would compile and give a wrong frame.
    return {fRect.Left * _Sc - _HP, fRect.Right * _Sc - _HP, fRect.Top * _Sc - _VP, fRect.Bottom * _Sc - _VP};
}

void TGostSchemeObject::PaintFrame(const TSchemViewParams &V) const
{
    if (fRect.IsEmpty() || !V.Cnv)
        return;
    const TRect r = Outward(GetScaledRect(V.dScale, V.DeltaX, V.DeltaY), 0);
    QPainter &p = *V.Cnv;
    // The painter is shared with the rest of the drawing, so its mode, pen and brush are saved
    // here and restored after the outline.
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(QPen(QColor(255, 0, 0), 2, Qt::SolidLine));
    p.setBrush(Qt::NoBrush);
    // The first corner is repeated as the fifth point because a polyline does not close itself.
    const QPoint pts[5] = {{r.Left, r.Top}, {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom}, {r.Left, r.Top}};
    p.drawPolyline(pts, 5);
    p.restore();
}

TElemProperties TGostSchemeObject::GetProperties()
{
    TElemProperties r;
    auto id = std::make_unique<TIntegerProperty>(QStringLiteral("Идентификатор"), false);
    // The callbacks capture this and read the value when they are called, so the returned
    // properties must not be used after the object is gone.
    id->UpdateValue = [this] { return fId; };
    r.push_back(std::move(id));
    auto kind = std::make_unique<TStringProperty>(QStringLiteral("Тип элемента"), false);
    kind->UpdateValue = [this] { return TypeParams().Cap; };
    r.push_back(std::move(kind));
    return r;
}

// Writes no row for the object itself; that is the work of SaveRow.
void TGostSchemeObject::SaveToBase()
{
    for (TGostSchemeObject *c : fCaptions)
        c->SaveToBase();
    if (TGostLabelsManadger *l = fParent ? fParent->LabelsManadger() : nullptr)
        l->UpdateElemLabel(fId, TypeInd(), true);
}

void TGostSchemeObject::GetInfo()
{
    const QString card = TypeParams().ElemPassportClassName;
    if (card.isEmpty() || !GostOpenCard)
        return;
    // Only EAbort is turned into a message here; other exceptions pass on to the caller.
    try {
        GostOpenCard(*this, card, fParent && fParent->ViewOnly());
    } catch (const EAbort &e) {
        ShowAbort(e.Text());
    }
}

// Moves only the captions; the object's own geometry is not touched here. When object and caption
// are both selected the caption is skipped, because the group moves it too and a shift of 10 would
// become 20.
void TGostSchemeObject::Offset(double _dX, double _dY, bool _OffsetDepends, bool _NeedUpdate)
{
    if (!_OffsetDepends)
        return;
    for (TGostSchemeObject *c : fCaptions)
        if (!(c->IsSelected() && IsSelected()))
            c->Offset(_dX, _dY, _OffsetDepends, _NeedUpdate);
}

namespace {

QString ReadingMethod(TSchemTypes Kind)
{
    switch (Kind) {
    case stElectric:
        return QStringLiteral("ElectricSchem");
    case stIstok:
        return QStringLiteral("IstokSchem");
    case stKamera:
        return QStringLiteral("KameraSchem");
    // Leaves the switch for the return below, which also serves as the answer for a value not
    // listed.
    case stElectricOneLine:
        break;
    }
    return QStringLiteral("ElectricOneLineSchem");
}

// Positions cdsLoadSchem on the object's row through the reading method of its scheme kind.
void OpenOwnRow(TGostSchemeHost *Host, int &Id, int &LoadMod)
{
    TClientDataSet &ds = DM->cdsLoadSchem;
    // Closed first so that Open below fetches the result of this request and not the rows of an
    // earlier one.
    ds.Close();
    int obj = Host->IdObject(), net = Host->IdNetwork();
    QVector<TServerArg> args{VarRef(Id), VarRef(obj), VarRef(net), Host->IdSchem(), 0, VarRef(LoadMod)};
    // The reading method for one-line schemes is called with one more argument, a string.
    if (Host->SchemKind() == stElectricOneLine)
        args.push_back(QString());
    DM->AppServer(ReadingMethod(Host->SchemKind()), args);
    ds.Open();
}

} // namespace

void TGostSchemeObject::Reload()
{
    if (fId <= 0)
        return;
    // Copies go into the call because it takes references; the object's own id changes only when
    // the row is read.
    int id = fId, mod = fLoadMod;
    OpenOwnRow(fParent, id, mod);
    TClientDataSet &ds = DM->cdsLoadSchem;
    if (!ds.IsEmpty())
        LoadFromBase(ds, nullptr);
    // Must be closed before the lines and captions reload, since their reading can go through this
    // same shared dataset.
    ds.Close();
    if (fDepends)
        fDepends->Reload();
    for (TGostSchemeObject *c : fCaptions)
        if (!(c->IsSelected() && IsSelected()))
            c->Reload();
}

void TGostSchemeObject::ReloadInfo()
{
    if (fId <= 0)
        return;
    BeginUpdate();
    try {
        int id = fId, mod = fLoadMod;
        OpenOwnRow(fParent, id, mod);
        TClientDataSet &ds = DM->cdsLoadSchem;
        if (!ds.IsEmpty())
            LoadPersonalInfo(ds, ds);
        ds.Close();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Deletes on the server first, then drops captions, label and host references, and finally leaves
// the array. A refused confirmation changes nothing and returns false. Without confirmation, an
// object already marked deleted is not sent to the server again and also returns false, so it
// stays in its array.
bool TGostSchemeObject::DeleteObj(bool NeedConfirm)
{
    BeginUpdate();
    bool result = false;
    TRect place;
    // Kept in a local because the object's members can no longer be read once the array has freed
    // it.
    TGostSchemeHost *host = fParent;
    try {
        if (NeedConfirm) {
            if (ShowRequest(QStringLiteral("Удаление \"%1\". Продолжить?").arg(TypeParams().Cap), true, true)) {
                // An id of -1 means the object was never saved, so there is nothing to delete on
                // the server.
                if (fId != -1) {
                    int id = fId, tip = TypeInd();
                    CallElemsSchems(fParent, id, tip, opDelete);
                }
                fIsDeleted = true;
                result = true;
            }
        } else {
            if (!fIsDeleted) {
                if (fId != -1) {
                    int id = fId, tip = TypeInd();
                    CallElemsSchems(fParent, id, tip, opDelete);
                }
                result = true;
            }
            fIsDeleted = true;
        }
        if (fIsDeleted) {
            // Works on a copy because deleting a caption may change fCaptions. The captions go
            // without a question of their own, the user having answered for the owner.
            for (TGostSchemeObject *c : std::vector<TGostSchemeObject *>(fCaptions))
                c->DeleteObj(false);
            fCaptions.clear();
            if (auto *line = dynamic_cast<TGostSchemeLine *>(this))
                line->DeleteChilds();
            if (TGostLabelsManadger *l = host ? host->LabelsManadger() : nullptr)
                l->DeleteElemLabel(fId, TypeInd());
        }
        // The screen area has to be taken now; after arr->Del there is no frame left to compute it
        // from.
        place = WideScreenRect();
        if (result && host) {
            if (host->HitObj() == this)
                host->SetHitObj(nullptr);
            if (host->CurrObj() == this)
                host->SetCurrObj(nullptr); // the deleted object is neither saved nor kept
            if (TGostSelectionGroup *g = host->SelectionGroup())
                g->RemoveRef(this);
            // The element at fArrayId is compared with this so that an outdated index cannot free
            // a different object.
            if (BaseElements::TSchemObjectsArr *arr = host->ElemsArr(fObjType); arr && arr->GetElement(fArrayId) == this)
                arr->Del(fArrayId); // frees this object
        }
    } catch (...) {
        if (host) {
            host->ViewParams().InvRect = Union(host->ViewParams().InvRect, WideScreenRect());
            host->InvalidateRect(host->ViewParams().InvRect);
            host->ViewParams().InvRect = {};
        }
        throw;
    }
    // EndUpdate would touch members of an object that may already be freed, so the repaint is
    // finished from the two locals alone.
    if (host) {
        host->ViewParams().InvRect = Union(host->ViewParams().InvRect, place);
        host->InvalidateRect(host->ViewParams().InvRect);
        host->ViewParams().InvRect = {};
    }
    return result;
}

// After elm_DELETE the object may no longer exist, so the caller must not use it even though true
// is returned; true also comes back when the user declined. Messages without a case, such as
// elm_ROTATE and elm_MIRROR, return false.
bool TGostSchemeObject::MessageHandler(TMessage &Message)
{
    // Escape gives up unsaved changes by reading the stored state again. A release with a nonzero
    // LParam does not match and ends up unhandled.
    if (Message.Msg == WM_KEYUP && Message.WParam == VK_ESCAPE && Message.LParam == 0) {
        Reload();
        return true;
    }
    switch (Message.Msg) {
    case elm_PASSPORT:
        GetInfo();
        return true;
    case elm_RESULT:
        GetHintInfo();
        return true;
    case elm_DELETE:
        DeleteObj(true);
        return true;
    case elm_DISPAREA:
        return true;
    default:
        return false;
    }
}

bool TGostSchemeObject::InSelectionRect(const TRect &R) const
{
    return fRect.Left >= R.Left && fRect.Right <= R.Right && fRect.Top >= R.Top && fRect.Bottom <= R.Bottom && IsVisible();
}

bool TGostSchemeObject::HitTest(double X, double Y, double _Sc) const
{
    // X and Y are in scheme units and are scaled together with the frame. At scale 2 a point at 15
    // becomes 30 and is tested against a frame of 10 to 30 that became 20 to 60.
    const TRealRect r = _Sc == 1 ? fRect : GetScaledRect(_Sc, 0, 0);
    const double x = X * _Sc, y = Y * _Sc;
    return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
}

TRect TGostSchemeObject::WideScreenRect() const
{
    if (!fParent)
        return {};
    const TSchemViewParams &v = fParent->ViewParams();
    // The extra 2 pixels cover the outline of PaintFrame, whose 2-pixel pen reaches past the frame
    // itself.
    return Outward(GetScaledRect(v.dScale, v.DeltaX, v.DeltaY), 2);
}

// Call it before changing anything that affects the frame, since it records the area still on
// screen. It replaces any rectangle pending in the host. At scale 1 without scrolling, a frame
// from 100 to 140 gives 98 to 142, and 78 to 162 with the margin.
void TGostSchemeObject::BeginUpdate()
{
    if (!fParent)
        return;
    TRect r = WideScreenRect();
    for (TGostSchemeObject *c : fCaptions)
        r = Union(r, c->WideScreenRect());
    r = Union(r, ExtraUpdateRect());
    r = {r.Left - 20, r.Top - 20, r.Right + 20, r.Bottom + 20};
    fParent->ViewParams().InvRect = r;
}

void TGostSchemeObject::EndUpdate()
{
    // The frame is recomputed first because the screen rectangles below are derived from it. If
    // the old area was 78 to 162 and the new one is 198 to 242, the span from 78 to 242 is
    // redrawn.
    UpdateRect();
    fCanPaint = true;
    if (!fParent)
        return;
    TSchemViewParams &v = fParent->ViewParams();
    v.InvRect = Union(v.InvRect, WideScreenRect());
    for (TGostSchemeObject *c : fCaptions)
        v.InvRect = Union(v.InvRect, c->WideScreenRect());
    v.InvRect = Union(v.InvRect, ExtraUpdateRect());
    fParent->InvalidateRect(v.InvRect);
    v.InvRect = {};
}

bool TGostSchemeObject::IsVisible() const
{
    return !fLayer || fLayer->Visible();
}

bool TGostSchemeObject::IsLocked() const
{
    return fLayer && fLayer->Lock();
}

void TGostSchemeObject::AddCaption(TGostSchemeObject *_CapObj)
{
    fCaptions.push_back(_CapObj);
}

// Fills the gap with the last caption, so order is not kept: removing A from A, B, C leaves C, B.
// The index stands still after a removal so that the moved caption is checked too, which also
// removes duplicates.
void TGostSchemeObject::DeleteCaption(TGostSchemeObject *_CapObj)
{
    for (size_t i = 0; i < fCaptions.size();) {
        if (fCaptions[i] == _CapObj) {
            fCaptions[i] = fCaptions.back();
            fCaptions.pop_back();
        } else {
            ++i;
        }
    }
}

BaseElements::TSchemObjectsArr *TGostSchemeObject::OwnArray() const
{
    BaseElements::TSchemObjectsArr *a = fParent && fArrayId >= 0 ? fParent->ElemsArr(fObjType) : nullptr;
    // An object not yet placed in its array, or one whose index is outdated, gets no array, so
    // SetId and UpdateRect then notify nobody.
    return a && a->GetElement(fArrayId) == this ? a : nullptr;
}

void TGostSchemeObject::SetId(int Value)
{
    fId = Value;
    if (auto *a = OwnArray())
        a->IdsChanged();
}

void TGostSchemeObject::UpdateRect()
{
    fRect = GetFrameRect();
    if (auto *a = OwnArray())
        a->FramesChanged();
}

QString TGostSchemeObject::CapText(const char *Pattern) const
{
    return QString::fromUtf8(Pattern).arg(TypeParams().Cap);
}

void TGostSchemeObject::LoadRow(TClientDataSet &cdsGraph, TClientDataSet *cdsDop, const std::function<void()> &ReadOwn)
{
    // Decided before SetId below, which would make a first load look like a reload. Only an object
    // loaded earlier has an old place on screen to repaint.
    const bool reload = fId > 0;
    if (reload)
        BeginUpdate();
    fLoadFailed = false;
    try {
        SetId(cdsGraph.FieldByName(u"Id").AsInteger());
        // A row without this field leaves the layer as it is. An id unknown to the manager gives
        // no layer, and the object then counts as visible and unlocked.
        if (TField *f = cdsGraph.FindField(u"IdLayer"))
            fLayer = fParent && fParent->LayerManager() ? fParent->LayerManager()->GetRefById(f->AsInteger()) : nullptr;
        ReadOwn();
        if (!LoadXY(cdsGraph)) {
            fLoadFailed = true;
            // Caught just below, so the caller learns of the failure through LoadFailed and not
            // through an exception. The kind-specific fields are not read in that case.
            throw EAbort(CapText("Ошибка загрузки вершин объекта \"%1\"!"));
        }
        LoadPersonalInfo(cdsGraph, cdsDop ? *cdsDop : cdsGraph);
    } catch (const EAbort &e) {
        ShowAbort(e.Text());
    }
    // Runs after a caught abort too; both branches recompute the frame from whatever was loaded.
    if (reload)
        EndUpdate();
    else
        UpdateRect();
}

void TGostSchemeObject::SaveRow(const std::function<void(TClientDataSet &)> &WriteOwn)
{
    DM->cdsUchastki.Close();
    DM->cdsSchema.Close();
    int id = fId, tip = TypeInd();
    // Stays -1 when the call throws, so a server error and a refusal share the failure branch
    // below.
    int got = -1;
    try {
        got = CallElemsSchems(fParent, id, tip, 101).toInt();
    } catch (const ETextError &e) {
        qCWarning(lcGostSchem) << "save of" << fId << e.Text();
    }
    TClientDataSet &ds = DM->cdsSchema;
    if (got >= 1)
        ds.Open();
    // The dataset is open only when got is at least 1, so the first test has to come before
    // IsEmpty.
    if (got < 1 || ds.IsEmpty()) {
        ds.Close();
        throw EAbort(CapText(fId < 1 ? "Ошибка при записи объекта \"%1\"!" : "Проблемы при сохранении объекта \"%1\""));
    }
    // Gives a new object its server id in place of -1.
    SetId(got);
    if (!fLayer && fParent && fParent->LayerManager())
        fLayer = fParent->LayerManager()->Current();
    ds.Edit();
    // Zero stands for "no layer" in the stored row.
    ds.FieldByName(u"IdLayer").SetAsInteger(fLayer ? fLayer->Id() : 0);
    WriteOwn(ds);
    if (!SaveXY(ds)) {
        // Drops the half-filled row so that an element is not stored without its vertices.
        ds.Cancel();
        ds.Close();
        throw EAbort(CapText("Ошибка при записи вершин объекта \"%1\"!"));
    }
    ds.Post();
    ApplyUpdatesOrShow(ds, CapText("Проблемы при сохранении объекта \"%1\""));
    ds.Close();
}

void TGostSchemeObject::MakeDepends()
{
    // The list is a snapshot holding plain pointers to lines, so it has to be made again after
    // lines are added, rebound or deleted.
    fDepends = std::make_unique<TDepends>(this);
}

// Only marks the object and takes it out of editing: nothing is sent to the server and nothing is
// freed, unlike in DeleteObj.
void TGostSchemeObject::KillMe()
{
    fIsDeleted = true;
    if (fParent && fParent->CurrObj() == this)
        fParent->SetCurrObj(nullptr);
}

void TGostSchemeObject::ClearPlace()
{
    if (fParent)
        fParent->InvalidateRect(WideScreenRect());
}

TRealPoint TGostSchemeObject::MessageToPoint(const TMessage &Message)
{
    return {double(Message.X()), double(Message.Y())};
}

void TGostSchemeObject::ShowAbort(const QString &Text)
{
    // An abort without text is a silent cancel.
    if (!Text.isEmpty())
        ShowMessage(Text);
}

// --- Layers ------------------------------------------------------------------------------------

void TGostLayer::LeaveCurrent()
{
    TGostSchemeHost *h = fOwner->Owner();
    if (h && h->CurrObj() && h->CurrObj()->Layer() == this)
        h->SetCurrObj(nullptr);
}

void TGostLayer::SetVisible(bool Value)
{
    // Runs even when Value equals the present state, so setting the same value again still ends
    // the editing.
    LeaveCurrent();
    fVisible = Value;
}

void TGostLayer::SetLock(bool Value)
{
    LeaveCurrent();
    fLock = Value;
}

void TGostLayerManager::LoadFromBase()
{
    // Destroys the present layers, to which elements hold plain pointers, so layers must be loaded
    // before the elements that refer to them.
    Clear();
    TClientDataSet &ds = DM->cdsDop;
    ds.Close();
    int id = 0, tip = 0;
    int obj = fOwner->IdObject(), net = 0;
    DM->AppServer(QStringLiteral("ElemsSchems"), {VarRef(id), VarRef(obj), VarRef(net), fOwner->IdSchem(), VarRef(tip), int(opLayers)});
    ds.Open();
    TField *fId = &ds.FieldByName(u"Id");
    TField *fCap = &ds.FieldByName(u"Caption");
    for (ds.First(); !ds.Eof(); ds.Next())
        InsertLayer(fId->AsInteger(), fCap->AsString());
    ds.Close();
    fCurrent = fLayers.empty() ? nullptr : fLayers.front().get();
}

// The request does not carry the caption, so it exists only in memory until UpdateLayer stores it.
// The new layer does not become current.
int TGostLayerManager::AddLayer(const QString &_Cap)
{
    fLayers.push_back(std::make_unique<TGostLayer>(this, _Cap));
    TGostLayer *layer = fLayers.back().get();
    try {
        int id = 0, tip = 0;
        int obj = fOwner->IdObject(), net = 0;
        const QVariant r = DM->AppServer(QStringLiteral("ElemsSchems"), {VarRef(id), VarRef(obj), VarRef(net), fOwner->IdSchem(), VarRef(tip), int(opNewLayer)});
        const int newId = r.toInt();
        if (newId <= 0)
            throw ETextError(kLayersFailed);
        layer->SetId(newId);
        return newId;
    } catch (const ETextError &e) {
        qCWarning(lcGostSchem) << "new layer:" << e.Text();
        ShowMessage(kLayersFailed);
        if (layer->Id() > 0) {
            try {
                int id = layer->Id(), tip = 0;
                int obj = fOwner->IdObject(), net = 0;
                DM->AppServer(QStringLiteral("ElemsSchems"), {VarRef(id), VarRef(obj), VarRef(net), fOwner->IdSchem(), VarRef(tip), int(opDeleteLayer)});
            } catch (const ETextError &e2) {
                qCWarning(lcGostSchem) << "new layer rollback:" << e2.Text();
            }
        }
        if (fCurrent == layer)
            fCurrent = nullptr;
        // The layer was appended last, so removing the last entry takes back exactly this one.
        fLayers.pop_back();
        return -1;
    }
}

void TGostLayerManager::InsertLayer(int _Id, const QString &_Cap)
{
    fLayers.push_back(std::make_unique<TGostLayer>(this, _Cap));
    fLayers.back()->SetId(_Id);
}

bool TGostLayerManager::UpdateLayer(int _Id, const QString &_Cap)
{
    TGostLayer *layer = GetRefById(_Id);
    TClientDataSet &ds = DM->cdsDop;
    try {
        ds.Close();
        int id = _Id, tip = 0;
        int obj = fOwner->IdObject(), net = 0;
        DM->AppServer(QStringLiteral("ElemsSchems"), {VarRef(id), VarRef(obj), VarRef(net), fOwner->IdSchem(), VarRef(tip), int(opOpenLayer)});
        ds.Open();
        if (ds.IsEmpty())
            throw ETextError(kLayersFailed);
        ds.Edit();
        ds.FieldByName(u"Caption").SetAsString(_Cap);
        ds.Post();
        // The caption in memory follows only when the server accepted the change, so a failed
        // update leaves the old text showing. An id missing from the list is still updated on the
        // server.
        const bool stored = ApplyUpdatesOrShow(ds, kLayersFailed);
        ds.Close();
        if (stored && layer)
            layer->SetCaption(_Cap);
        return stored;
    } catch (const ETextError &e) {
        qCWarning(lcGostSchem) << "layer" << _Id << e.Text();
        ds.Close();
        ShowMessage(kLayersFailed);
        return false;
    }
}

// A server error is not caught here and reaches the caller, unlike in AddLayer and UpdateLayer;
// the list is then unchanged.
bool TGostLayerManager::DeleteLayer(int _Id)
{
    TGostLayer *layer = GetRefById(_Id);
    if (!layer || _Id <= 0)
        return false;
    int id = _Id, tip = 0;
    int obj = fOwner->IdObject(), net = 0;
    const QVariant r = DM->AppServer(QStringLiteral("ElemsSchems"), {VarRef(id), VarRef(obj), VarRef(net), fOwner->IdSchem(), VarRef(tip), int(opDeleteLayer)});
    // Any nonzero answer means the server refused, and the layer is kept.
    if (r.toInt() != 0) {
        ShowMessage(QStringLiteral("Невозможно удаление слоя, в котором присутствуют элементы!"));
        return false;
    }
    // Cleared before the erase below destroys the layer, otherwise Current would return a dangling
    // pointer.
    if (fCurrent == layer)
        fCurrent = nullptr;
    const int i = GetIndexByRef(layer);
    fLayers.erase(fLayers.begin() + i);
    return true;
}

TGostLayer *TGostLayerManager::GetRefById(int _Id) const
{
    for (const auto &l : fLayers)
        if (l->Id() == _Id)
            return l.get();
    return nullptr;
}

TGostLayer *TGostLayerManager::GetRefByIndex(int _Index) const
{
    return _Index >= 0 && _Index < Length() ? fLayers[size_t(_Index)].get() : nullptr;
}

int TGostLayerManager::GetIndexByRef(const TGostLayer *Value) const
{
    for (int i = 0; i < Length(); ++i)
        if (fLayers[size_t(i)].get() == Value)
            return i;
    return -1;
}

void TGostLayerManager::Clear()
{
    fLayers.clear();
    fCurrent = nullptr;
}

// Declining the question only keeps the elements where they are; the layer still becomes current.
// A null Value clears the current layer without asking.
void TGostLayerManager::SetCurrent(TGostLayer *Value)
{
    TGostSelectionGroup *g = fOwner ? fOwner->SelectionGroup() : nullptr;
    if (Value && g && g->Length() > 0 &&
        ShowRequest(QStringLiteral("Перенести выделенные элементы в слой \"%1\"?").arg(Value->Caption()), true, true)) {
        for (int i = 0; i < g->Length(); ++i) {
            TGostSchemeObject *o = g->GetElement(i);
            o->SetLayer(Value);
            // Each element is saved at once, since SetLayer changes only the pointer in memory.
            o->SaveToBase();
        }
    }
    fCurrent = Value;
}
