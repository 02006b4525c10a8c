/*
 * Carries the shared behaviour of schematic objects: repainting, state, geometry, visibility,
 * mouse and key handling, the data card and the colours. A visible change runs between BeginUpdate
 * and EndUpdate, which take the object's screen rectangle in the open windows before and after it.
 * The frame fRect is a cached result that UpdateRect recomputes and reports to the owner's tree.
 * Mouse messages enter through MessageHandler, which decides whether this object takes them and
 * passes them on to the button and move handlers. The current object and its mode live in the
 * objects manager and the editing operation in SchemState, so handlers of different objects share
 * them.
 */
#include "model/SchemObjects.h"
#include "model/EdgeObject.h"
#include "model/ElemPic.h"
#include "model/FrameChanges.h"
#include "model/ObjectsManadger.h"
#include "model/PolyPixObject.h"
#include "model/SchemObjectLinks.h"
#include "model/SchemObjectsArr.h"
#include "model/elements/ElemSupport.h"
#include "geo/SystemCoordinates.h"
#include "layers/VLLayers.h"
#include "platform/MessageBox.h"
#include "platform/RasterLines.h"
#include "platform/core/TextError.h"
#include "schemcore/EditFrame.h"
#include "schemcore/VLSchemState.h"
#include "styles/SchemObjectsStyle.h"
#include "shell/SchemFormBase.h"
#include "shell/access/AccRules.h"
#include "shell/settings/VLSettings.h"
#include <QDate>
#include <QLocale>
#include <QPainter>
#include <QPen>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

TSchemObjectLinks SchemObjectLinks;
QVector<TSchemObject *> PezoRoutePoints;

namespace {

bool Mode(TSchemMode m)
{
    return SchemState.fMode.Contains(m);
}

// Empty means equal to a default-made rectangle, not merely without area. AddToUpdate tells by it
// that a window has gathered nothing yet; a plain union would then draw the default rectangle's
// corners into the result.
bool IsEmpty(const TRect &R)
{
    return R == TRect{};
}

// The smallest rectangle around both: {0, 0, 10, 10} with {5, 5, 20, 8} gives {0, 0, 20, 10}. An
// empty operand is not skipped, so a caller that may have one tests for it first.
TRect Union(const TRect &A, const TRect &B)
{
    return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right), std::max(A.Bottom, B.Bottom)};
}

// The edge types whose release goes on to DoLButtonUp while they are being drawn.
bool IsDrawnEdgeType(TObjType t)
{
    return t == obTruba || t == obHVSTruba || t == obDrTruba || t == obTKORoad || t == obEL_AirLine || t == obEL_KabLine;
}

// True means the action must be dropped, and the user has then already been told why. Outside
// group edit, or with the link unset, nothing counts as pending.
bool GroupEditRefused()
{
    if (!Mode(mdGroupEdit) || !SchemObjectLinks.GroupEditPending || !SchemObjectLinks.GroupEditPending())
        return false;
    ShowMessage(QStringLiteral("Сперва завершите операции группового редактирования!"));
    return true;
}

// The layer manager's answers about an element's layer; without a layer tree every layer is
// shown and open.
bool ElemLayerVisible(int Id, const TSchemViewParams *ViewParams)
{
    return !LayersManadger || LayersManadger->IsElemLayerVisible(Id, ViewParams);
}

bool ElemLayerNotLock(int Id)
{
    return !LayersManadger || LayersManadger->IsElemLayerNotLock(Id);
}

QString ElemLayerCaption(int Id)
{
    // An id of 0 or less is not looked up; an unknown layer, like a missing layer tree, gives an
    // empty caption.
    const TVLLayer *l = LayersManadger && Id > 0 ? LayersManadger->GetLayerById(Id) : nullptr;
    return l ? l->Caption() : QString();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Life
// ---------------------------------------------------------------------------------------------

TSchemObject::TSchemObject(TSchemObjectsArr *Owner) : fOwner(Owner)
{
    // A new object joins the layer, network and kontur active at its creation. Without the
    // managers the members keep their initial values.
    if (LayersManadger)
        fIdLayer = LayersManadger->ActiveElemsLayerId();
    if (ObjectsManadger) {
        fIdNetwork = ObjectsManadger->ActiveNetwork.Id;
        fIdKontur = ObjectsManadger->ActiveKontur.Id;
    }
}

namespace {
// The element in edit whose last left press hit neither it nor one of its vertices: the drag
// that follows leaves it where it is.
const TSchemObject *PressMissed = nullptr;
} // namespace

TSchemObject::~TSchemObject()
{
    // The pointer is compared by address, so a leftover one could match a later object created in
    // the same place and swallow its first drag.
    if (PressMissed == this)
        PressMissed = nullptr;
    // the inspector's entries hold the object and its caption
    if (SchemObjectLinks.ForgetProperties)
        SchemObjectLinks.ForgetProperties(this);
    if (SchemObjectLinks.DeletePezoMarker)
        SchemObjectLinks.DeletePezoMarker(fId);
    // A freed object must not stay among the route points.
    PezoRoutePoints.removeAll(this);
    // The caption is released through the captions manager's link, not deleted here.
    if (CapObj && SchemObjectLinks.DeleteCaption)
        SchemObjectLinks.DeleteCaption(this);
    if (ObjectsManadger)
        ObjectsManadger->ForgetObject(this);
}

const TObjTypeParams &TSchemObject::TypeParams() const
{
    return ObjTypes().GetObjsArray(fObjType);
}

// The owner is told after the change and is handed the old id, which the object itself no longer
// holds. Setting the same id again reports nothing.
void TSchemObject::SetId(int Value)
{
    if (Value == fId)
        return;
    const int old = fId;
    fId = Value;
    if (fOwner)
        fOwner->IdChanged(this, old);
}

int TSchemObject::GetTypeInd() const
{
    return TypeParams().TypeInd;
}

TObjMode TSchemObject::ObjMode() const
{
    return Man().CurrObjMode();
}

// Deletes nothing: it only makes the manager let go of this object when it is the current one.
void TSchemObject::KillMe()
{
    if (ObjectsManadger && ObjectsManadger->CurrObj() == this)
        ObjectsManadger->SetCurrObj(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Repaint bracket
// ---------------------------------------------------------------------------------------------

TRect TSchemObject::FullScreenRect(const TSchemViewParams &vp) const
{
    // Starts from the frame and widens it by the markers, the icons and the caption, which may
    // reach beyond it. A part left out here would not be covered by the repaint bracket and could
    // leave traces on the screen after a move.
    TRect r = GetScreenRect(vp.DeltaX, vp.DeltaY, vp.dScale).AsRect();
    for (const auto &m : Man().MarkersManadger.markers)
        if (m->Elem && m->Elem->Id() == fId)
            r = Union(r, m->GetRect(vp.dScale, vp.DeltaX, vp.DeltaY).AsRect());
    if (!fPics.empty() && IconsShown()) {
        const TPoint p = GetPicsPoint(vp.DeltaX, vp.DeltaY, vp.dScale);
        r = Union(r, TElem_Pic::GetRect(int(fPics.size()), p.X, p.Y));
    }
    if (CapObj)
        r = Union(r, CapObj->GetRect(vp).AsRect());
    return r;
}

// Must run before the state changes, while the object still measures as it is drawn now. It
// overwrites the window's UpdateRect instead of joining it; AddToUpdate is the one that gathers.
// The parameter is not used.
void TSchemObject::BeginUpdate(bool)
{
    for (TSchemFormBase *w : OpenSchemForms())
        if (const TSchemViewParams *vp = w->ViewParams())
            w->UpdateRect = FullScreenRect(*vp);
}

void TSchemObject::EndUpdate(bool _CalcRect)
{
    // The frame is recomputed before the windows are visited, so that the rectangle they flush is
    // the one after the change. Pass true when the change moved or resized the object.
    if (_CalcRect)
        UpdateRect();
    fCanPaint = true;
    for (TSchemFormBase *w : OpenSchemForms()) {
        const TSchemViewParams *vp = w->ViewParams();
        if (!vp)
            continue;
        w->FlushUpdateRect(FullScreenRect(*vp));
    }
}

// Unlike BeginUpdate it joins the rectangle to what the window already holds, so several objects
// can be gathered one after another before one repaint.
void TSchemObject::AddToUpdate()
{
    for (TSchemFormBase *w : OpenSchemForms())
        if (const TSchemViewParams *vp = w->ViewParams()) {
            const TRect r = FullScreenRect(*vp);
            w->UpdateRect = IsEmpty(w->UpdateRect) ? r : Union(w->UpdateRect, r);
        }
}

namespace {
// Relaxed order is enough for a bare count: no increment is lost between threads, but reading a
// new value promises nothing about the visibility of other data written before it.
std::atomic<std::uint64_t> FrameChangeCount{0};
} // namespace

std::uint64_t SchemFrameChanges()
{
    return FrameChangeCount.load(std::memory_order_relaxed);
}

void NoteSchemFrameChange()
{
    FrameChangeCount.fetch_add(1, std::memory_order_relaxed);
}

void TSchemObject::UpdateRect()
{
    NoteSchemFrameChange();
    // Kept because fRect is overwritten on the next line, while the owner's tree is given both the
    // former frame and the object.
    const TRealRect old = fRect;
    fRect = CalcFrameRect();
    // While a schematic is loading the tree is not updated object by object; the frame itself is
    // still recomputed.
    if (fOwner && !(ObjectsManadger && ObjectsManadger->IsLoadSchem))
        fOwner->UpdateInTree(old, this);
}

void TSchemObject::PaintAllWindows(TSchemFormBase *Sender)
{
    // Skips the window that sent the change; with a null Sender every open window that has a view
    // is invalidated.
    for (TSchemFormBase *w : OpenSchemForms())
        if (w != Sender)
            if (const TSchemViewParams *vp = w->ViewParams())
                w->InvalidateScreenRect(FullScreenRect(*vp));
}

void TSchemObject::ShowMe(TSchemFormBase *Sender)
{
    if (Sender && Sender->ViewParams() && SchemObjectLinks.BlinkRect)
        SchemObjectLinks.BlinkRect(Sender, fRect);
}

// ---------------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------------

void TSchemObject::SetIsSelected(bool Value)
{
    // Selecting needs a visible object, checked here without a particular view; unselecting works
    // on a hidden one too. Select and Unselect go straight to StoreSelected and make no such
    // check.
    if (!Value || IsVisible(nullptr))
        StoreSelected(Value, true);
}

void TSchemObject::StoreSelected(bool Value, bool _NeedUpdate)
{
    // Ends before the bracket when nothing changes, which spares a repaint when many objects are
    // set to the state they already have.
    if (fIsSelected == Value)
        return;
    if (_NeedUpdate)
        BeginUpdate(false);
    fIsSelected = Value;
    if (_NeedUpdate)
        EndUpdate(false);
}

void TSchemObject::Select(bool _NeedUpdate)
{
    StoreSelected(true, _NeedUpdate);
}

void TSchemObject::Unselect(bool _NeedUpdate)
{
    StoreSelected(false, _NeedUpdate);
}

void TSchemObject::SetAngle(double Value)
{
    BeginUpdate(true);
    // One turn is taken off past either limit: 370 becomes 10 and -370 becomes -10, while exactly
    // 360 stays 360.
    if (Value > 360)
        Value -= 360;
    else if (Value < -360)
        Value += 360;
    fAngle = Value;
    EndUpdate(true);
}

void TSchemObject::SetInEdit(bool Value)
{
    if (Value == fInEdit)
        return;
    BeginUpdate(false);
    fInEdit = Value;
    EndUpdate(false);
    // The panel follows the flag, shown on entering edit and collapsed on leaving. The early
    // return above keeps it untouched when the flag does not change.
    if (SchemObjectLinks.ShowPropertiesPanel)
        SchemObjectLinks.ShowPropertiesPanel(Value);
}

// Changes the flag and the marker only. The list PezoRoutePoints is kept in step by ToggleOnWay,
// so a caller that uses this method alone has to see to the list itself.
void TSchemObject::SetOnWay(bool Value)
{
    if (Value == fOnWay)
        return;
    fOnWay = Value;
    if (Value) {
        if (SchemObjectLinks.AddPezoMarker)
            SchemObjectLinks.AddPezoMarker(this);
    } else if (SchemObjectLinks.DeletePezoMarker) {
        SchemObjectLinks.DeletePezoMarker(fId);
    }
}

// The mode belongs to the manager and not to the object, so setting it here changes it for
// whichever object is current; the bracket repaints this one under the new mode.
void TSchemObject::SetObjMode(TObjMode Value)
{
    if (Value == Man().CurrObjMode())
        return;
    BeginUpdate(false);
    Man().SetCurrObjMode(Value);
    EndUpdate(false);
}

void TSchemObject::SetPosition(const TRealPoint &Value)
{
    // Turned into a shift, so that frame and tree are updated in one place: from (10, 5) to (13,
    // 4) the object moves by (3, -1). An object that is not ready yet moves without a repaint.
    OffsetObj(Value.X - fXYPoint.X, Value.Y - fXYPoint.Y, fIsReady);
}

void TSchemObject::ToggleOnWay()
{
    BeginUpdate(false);
    if (fOnWay) {
        // Looked up by id, and the loop ends at the first match, so the index is not used again on
        // the shortened list.
        for (int i = 0; i < PezoRoutePoints.size(); ++i)
            if (PezoRoutePoints[i]->Id() == fId) {
                PezoRoutePoints.remove(i);
                break;
            }
    } else {
        PezoRoutePoints.append(this);
    }
    SetOnWay(!fOnWay);
    EndUpdate(false);
}

void TSchemObject::Marker(TSymbol *_Symbol, bool _OnlyAdd, bool _NeedUpdate)
{
    if (_NeedUpdate)
        BeginUpdate(false);
    if (_OnlyAdd)
        Man().MarkersManadger.Add(this, _Symbol, 1);
    else
        Man().MarkersManadger.AddOrDel(this, _Symbol, 1);
    if (_NeedUpdate)
        EndUpdate(false);
}

void TSchemObject::Unmarker(bool _NeedUpdate)
{
    if (_NeedUpdate)
        BeginUpdate(false);
    Man().MarkersManadger.DelByElem(fId);
    if (_NeedUpdate)
        EndUpdate(false);
}

// Neither repaints nor frees the icon; the list holds bare pointers. Adding an icon already there
// changes nothing, as does removing one that is absent.
void TSchemObject::UpdatePic(TElem_Pic *_Pic, bool _Value)
{
    const auto it = std::find(fPics.begin(), fPics.end(), _Pic);
    if (_Value) {
        if (it == fPics.end())
            fPics.push_back(_Pic);
    } else if (it != fPics.end()) {
        *it = fPics.back();
        // The last icon has taken the removed one's place, which avoids shifting the rest but
        // changes the order: a, b, c without a becomes c, b. Paint places icons by index, so c is
        // then drawn first.
        fPics.pop_back();
    }
}

bool TSchemObject::IconsShown() const
{
    return fObjType == obTKam ? ParamSet.ViewObj.VisTK_Icons : ParamSet.ViewObj.VisElem_Icons;
}

void TSchemObject::ClearPicsPlace(TSchemFormBase *Sender)
{
    const TSchemViewParams *vp = Sender ? Sender->ViewParams() : nullptr;
    if (!vp || fPics.empty() || !IconsShown())
        return;
    const TPoint p = GetPicsPoint(vp->DeltaX, vp->DeltaY, vp->dScale);
    TElem_Pic::ClearPlace(Sender, int(fPics.size()), p.X, p.Y);
}

bool TSchemObject::IsShowSelection(TObjPaintMode _PaintMode) const
{
    if (!ParamSet.ShowSelection)
        return false;
    // In opmPrint a selected object shows no selection while PrintOpt.PrintSel is set; in other
    // modes that option has no effect.
    return fIsSelected && !(_PaintMode == opmPrint && ParamSet.PrintOpt.PrintSel);
}

bool TSchemObject::InPeriod() const
{
    const TDate d = Man().ActivePeriod.aDate;
    // Both ends belong to the period, and an end of 0 leaves it open. With fDateB 100, the date
    // 150 is in the period when fDateE is 0 and outside it when fDateE is 120.
    return d >= fDateB && (fDateE == 0 || d <= fDateE);
}

TRealPoint TSchemObject::GetIshProjPoint() const
{
    // Works on a copy, so the stored anchor stays in its own coordinates. With either coordinate
    // system missing the anchor is returned unconverted.
    TRealPoint p = fXYPoint;
    if (ViewSystemCoord && SystemCoord)
        ViewSystemCoord->ReprojectPoint(*SystemCoord, p);
    return p;
}

// ---------------------------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------------------------

TPoint TSchemObject::GetPicsPoint(int DeltaX, int DeltaY, double Scale) const
{
    const TRealRect r = GetScreenRect(DeltaX, DeltaY, Scale);
    const TRect ir = r.AsRect();
    // One pixel below the middle of the frame's lower side: Left 10, Right 21 and Bottom 40 give
    // (15, 41), the halving done in integers.
    return {(ir.Left + ir.Right) / 2, ir.Bottom + 1};
}

// The shift is in world units. The frame is recomputed on both paths: by EndUpdate(true) with a
// repaint, or by UpdateRect alone without one.
void TSchemObject::OffsetObj(double X, double Y, bool _NeedUpdate)
{
    if (_NeedUpdate)
        BeginUpdate(true);
    fXYPoint.Offset(X, Y);
    if (_NeedUpdate)
        EndUpdate(true);
    else
        UpdateRect();
}

void TSchemObject::ScaleObjLeftPoint(double sX, double sY, const TRealPoint &LeftPoint, bool _NeedUpdate)
{
    if (_NeedUpdate)
        BeginUpdate(true);
    // LeftPoint stays fixed and distances from it are multiplied: X 30 with LeftPoint.X 10 and sX
    // 2 becomes 50. Only the anchor moves here, not any size of the object.
    fXYPoint.X = LeftPoint.X + (fXYPoint.X - LeftPoint.X) * sX;
    fXYPoint.Y = LeftPoint.Y + (fXYPoint.Y - LeftPoint.Y) * sY;
    if (_NeedUpdate)
        EndUpdate(true);
    else
        UpdateRect();
}

bool TSchemObject::NeedRepaint(const TSchemViewParams &vp) const
{
    // An object still being placed is reported as in need of painting without a look at its frame.
    if (!fIsReady)
        return true;
    double left = fRect.Left * vp.dScale - vp.DeltaX;
    double right = fRect.Right * vp.dScale - vp.DeltaX;
    double top = fRect.Top * vp.dScale - vp.DeltaY;
    double bottom = fRect.Bottom * vp.dScale - vp.DeltaY;
    if (const auto *pp = dynamic_cast<const TPolyPixObject *>(this)) {
        // The frame is widened for a thick outline, which reaches past it by about half its width:
        // a scaled width of 6 gives l = 3 and widens each side by 2 pixels. Below l = 2 nothing is
        // added.
        const int l = RoundToInt(pp->GetScaleTol(vp.dScale) / 2);
        if (l >= 2) {
            left -= l - 1;
            top -= l - 1;
            right += l - 1;
            bottom += l - 1;
        }
    }
    const TRect &c = vp.ClipR;
    // The comparisons are strict, so a frame that merely touches the clip's edge is not repainted.
    return c.Right > left && c.Left < right && c.Bottom > top && c.Top < bottom;
}

// The whole frame must lie within R, sides included, whereas IntersectRect below asks only for the
// anchor point.
bool TSchemObject::InSelectionRect(const TRealRect &R) const
{
    return fRect.Left >= R.Left && fRect.Right <= R.Right && fRect.Top >= R.Top && fRect.Bottom <= R.Bottom;
}

bool TSchemObject::IntersectRect(const TRealRect &_Rect) const
{
    return _Rect.HitPoint(fXYPoint);
}

bool TSchemObject::HitTest(double X, double Y, double _Sc) const
{
    // At a scale other than 1 the frame is taken with zero offset, so X and Y must be scaled
    // coordinates with the view's DeltaX and DeltaY already added, as MessageHandler does. At
    // scale 1 the world frame serves directly.
    const TRealRect r = _Sc != 1 ? GetScreenRect(0, 0, _Sc) : fRect;
    return r.Left <= X && X <= r.Right && r.Top <= Y && Y <= r.Bottom;
}

bool TSchemObject::Intersect(const TSchemObject *aObj) const
{
    if (!aObj)
        return false;
    try {
        // A TPolyPixObject is asked with this object's frame and can apply its own test; for
        // others the two frames are compared. An exception on the way counts as no intersection.
        if (dynamic_cast<const TPolyPixObject *>(aObj))
            return aObj->IntersectRect(fRect);
        return fRect.InRect(aObj->fRect);
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Visibility
// ---------------------------------------------------------------------------------------------

bool TSchemObject::IsVisible(const TSchemViewParams *_ViewParams) const
{
    // Three conditions in turn: the layer, then the network, then the period unless all periods
    // are shown. A hidden layer ends the test before the other two.
    if (!ElemLayerVisible(fIdLayer, _ViewParams))
        return false;
    const TObjTypeParams &t = TypeParams();
    const TNetworkRec &active = Man().ActiveNetwork;
    bool r;
    if (active.Id <= 0) {
        // With no active network the type decides first. An object that has a network must then
        // also find it in the list with InGlobal set; a network id not in the list hides the
        // object.
        r = t.ShowInGlobal;
        if (r && fIdNetwork > 0) {
            // read without a detach of the list: objects are painted on several threads at once
            const QVector<TNetworkRec> &nets = std::as_const(NetworksManadger.networks);
            const auto n = std::find_if(nets.begin(), nets.end(), [this](const TNetworkRec &N) { return N.Id == fIdNetwork; });
            r = n != nets.end() && n->InGlobal;
        }
    } else if (t.IsOnlyGlobal) {
        // This test comes before the comparison of networks, so a type shown only in the global
        // view stays hidden even when the object belongs to the active network.
        r = false;
    } else if (fIdNetwork == active.Id) {
        r = true;
    } else if (t.IsThrough) {
        // A type that runs through networks is judged by the active network's base and not by the
        // object's own. With network 3 active, an object of network 5 shows if AllowNets contains
        // the base of network 3.
        r = t.AllowNets.Contains(active.Base);
    } else if (t.AllowNets.IsEmpty()) {
        // A type bound to no networks shows here only when the object has no network of its own.
        r = fIdNetwork == 0;
    } else {
        r = false;
    }
    if (r && !ParamSet.ViewAllPeriods)
        r = InPeriod();
    return r;
}

bool TSchemObject::IsLocked() const
{
    return ElemLayerNotLock(fIdLayer) && !VeiwKonturs.Has(fIdKontur);
}

// ---------------------------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------------------------

namespace {
// An operation whose presses land off the element (new vertices, a split, a new element's outline).
bool PressMayMiss(TEditOper Op)
{
    return Op == opNew || Op == opGeomRect || Op == opAddPointE || Op == opAddPointB || Op == opAddPointEdge
           || Op == opDevideUch;
}
} // namespace

bool TSchemObject::MessageHandler(TSchemFormBase *Sender, TMessage &Message)
{
    // A message already answered, or one for a deleted object, is declined. A return of true means
    // that this object took the message, which is separate from consuming it: some branches below
    // return true without Consume.
    if (Message.Result > 0 || fIsDeleted)
        return false;
    const TSchemViewParams *vp = Sender->ViewParams();
    if (!vp || !IsVisible(vp) || Mode(mdMoveScreen))
        return false;
    TSchemObject *cur = Man().CurrObj();
    // While some object is current the others decline, except those of type obNil.
    if (cur && cur != this && fObjType != obNil)
        return false;
    const int X = Message.X();
    const int Y = Message.Y();
    // Without a current object the pointer must be within the frame. The current object is not
    // held to that, so a drag goes on when the pointer runs ahead of it.
    if (!cur && !HitTest(vp->DeltaX + X, vp->DeltaY + Y, vp->dScale))
        return false;
    auto *poly = dynamic_cast<TPolyPixObject *>(this);
    if (PressMissed == this) {
        // Nothing follows a press that missed until the button is up.
        if (Message.Msg == WM_LBUTTONUP || !(Message.WParam & MK_LBUTTON))
            PressMissed = nullptr;
        // A move without the left button has also cleared the pointer above, which covers a
        // release that never arrived here. The clearing message itself is still swallowed, and the
        // next one is handled normally.
        if (Message.Msg == WM_MOUSEMOVE || Message.Msg == WM_LBUTTONUP) {
            Message.Consume();
            return true;
        }
    }
    // A cut line begins anywhere, mostly beside the element.
    if (Message.Msg == WM_LBUTTONDOWN && cur == this && Mode(mdEdit) && !PressMayMiss(SchemState.fOper)
        && Man().CurrObjMode() != omDevide
        && !HitTest(vp->DeltaX + X, vp->DeltaY + Y, vp->dScale)
        && !(poly && poly->IsVisibleVertex() && poly->InVertex(Sender, X, Y) >= 0)
        && !(EditFrame && EditFrame->Callbacks().Element == this && EditFrame->TakesPress(X, Y))) {
        // Reached when the press is outside the frame, on no shown vertex and not claimed by the
        // edit frame. The normal press handling is skipped, so neither the move point nor the
        // current vertex changes.
        PressMissed = this;
        Message.Consume();
        return true;
    }
    switch (Message.Msg) {
    case WM_MOUSEMOVE:
        if (fIsReady && !Mode(mdSelect) && !Mode(mdGroupEdit)) {
            DoMouseMove(Sender, Message);
            Message.Consume();
        }
        return true;
    case WM_LBUTTONDOWN: {
        const unsigned keys = Message.WParam;
        Message.Consume();
        if (Mode(mdEdit)) {
            const TEditOper op = SchemState.fOper;
            // The first press on a new element chooses its mode. For a poly object the operation
            // also moves on to opAddPointE, so that this same press goes on to add a vertex below.
            if (op == opNew || op == opGeomRect) {
                if (op == opGeomRect) {
                    SetObjMode(omGeomRect);
                } else if (poly) {
                    SetObjMode(omVertex);
                    SchemState.SetOper(opAddPointE);
                } else {
                    SetObjMode(omMove);
                }
                if (SchemObjectLinks.UpdateEditorStatus)
                    SchemObjectLinks.UpdateEditorStatus(false);
            }
            // Read again because the block above may have changed the operation; with the earlier
            // value op, the press that starts a new poly object would add no vertex.
            const TEditOper now = SchemState.fOper;
            if (poly && (now == opAddPointE || now == opAddPointB || now == opAddPointEdge || now == opGeomRect))
                poly->AddVertex(Sender, keys & 0xFF, X, Y);
            if (now == opDevideUch) {
                if (auto *edge = dynamic_cast<TEdgeObject *>(this)) {
                    edge->Devide(Sender, TPoint{X, Y}, Man().CurrObjType(), -1);
                    if (SchemObjectLinks.UpdateEditorStatus)
                        SchemObjectLinks.UpdateEditorStatus(false);
                    // Leaves before the move point is set and DoLButtonDown is called, so the
                    // press that divides does not also start a drag.
                    return true;
                }
            }
        }
        // The keys must equal the left button alone, so a press with Shift or Ctrl held passes on
        // to the normal handling.
        if (SchemObjectLinks.PezoWayPicking && SchemObjectLinks.PezoWayPicking() && keys == MK_LBUTTON
            && TypeParams().GraphType == grVertex) {
            ToggleOnWay();
            return true;
        }
        // Set before DoLButtonDown and the moves that follow, since DoMouseMove measures its
        // travel from this point.
        Sender->CurrMovePoint = {X, Y};
        // InVertex answers below zero when no vertex is hit, and storing that value keeps the
        // release from updating a vertex of an earlier press.
        if (poly && poly->IsVisibleVertex())
            Man().SetCurrVertex(poly->InVertex(Sender, X, Y));
        DoLButtonDown(Sender, Message);
        return true;
    }
    case WM_LBUTTONUP:
        Message.Consume();
        if (poly && poly->IsVisibleVertex() && Man().CurrVertex() >= 0)
            poly->UpdateVertexPos(Man().CurrVertex());
        // The release ends the placing of a new object, which becomes ready without further steps.
        // The drawn edge types go on to DoLButtonUp first and become ready after it.
        if (!fIsReady && !IsDrawnEdgeType(fObjType)) {
            fIsReady = true;
            return true;
        }
        if (!Mode(mdSelect) && !Mode(mdGroupEdit))
            DoLButtonUp(Sender, Message);
        fIsReady = true;
        return true;
    case WM_RBUTTONDOWN:
        DoRButtonDown(Sender, Message);
        return true;
    case WM_RBUTTONUP:
        DoRButtonUp(Sender, Message);
        return true;
    default:
        return true;
    }
}

void TSchemObject::DoLButtonDown(TSchemFormBase *Sender, TMessage &Message)
{
    const int X = Message.X();
    const int Y = Message.Y();
    if (Mode(mdInfo)) {
        if (IsVisible(Sender->ViewParams())) {
            // The object is current only while its card is being opened; left so, it would make
            // the other objects decline their messages.
            Man().SetCurrObj(this);
            GetInfo();
            Man().SetCurrObj(nullptr);
        }
        return;
    }
    if (Mode(mdDelete)) {
        DeleteObj(true);
        return;
    }
    if (!Mode(mdEdit))
        return;
    if (!Man().CurrObj()) {
        // An element of another network is not taken into edit.
        if (fIdNetwork > 0 && fIdNetwork != Man().ActiveNetwork.Id)
            return;
        // Not ready during the switch, so NeedRepaint answers true for the repaint inside
        // SetInEdit. The empty bracket at the end paints the object once more, now ready and
        // current.
        fIsReady = false;
        SetInEdit(true);
        Man().SetCurrObjType(fObjType);
        Man().SetCurrObj(this);
        fIsReady = true;
        BeginUpdate(false);
        EndUpdate(false);
    }
    const TObjMode mode = Man().CurrObjMode();
    // Relies on the order of TObjMode: the modes before omDevide are the ones that use XOR
    // painting during a drag. DoLButtonUp makes the same comparison to switch it off, so both must
    // change together.
    if (mode < omDevide) {
        if (fIsReady) {
            BeginUpdate(false);
            fXorPaint = true;
            EndUpdate(false);
        } else {
            BeginUpdate(true);
            EndUpdate(true);
        }
    } else if (mode == omDevide && Man().CurrObjType() == obPotr) {
        // A cut starts with both ends at the press, so its line has no length until the pointer
        // moves.
        Sender->StartMovePoint = {X, Y};
        Sender->CurrMovePoint = {X, Y};
    }
}

void TSchemObject::DoLButtonUp(TSchemFormBase *, TMessage &)
{
    if (Mode(mdEdit) && Man().CurrObj() && Man().CurrObjMode() < omDevide) {
        BeginUpdate(false);
        fXorPaint = false;
        EndUpdate(false);
    }
}

void TSchemObject::DoMouseMove(TSchemFormBase *Sender, TMessage &Message)
{
    if (!Mode(mdEdit))
        return;
    const int X = Message.X();
    const int Y = Message.Y();
    if (Sender->CurrMovePoint == TPoint{X, Y})
        return;
    const TSchemViewParams *vp = Sender->ViewParams();
    // Without a view a scale of 1 keeps the divisions below defined.
    const double sc = vp ? vp->dScale : 1;
    const double dX = X - Sender->CurrMovePoint.X;
    const double dY = Y - Sender->CurrMovePoint.Y;
    const TObjMode mode = Man().CurrObjMode();
    double angleStep = 0;
    double moveX = 0;
    double moveY = 0;
    // The whole key mask is compared, so any other combination leaves the object in place. Plain
    // left drags along both axes, Shift along the horizontal, Ctrl along the vertical. For
    // rotation the vertical travel counts: 20 pixels turn by 20, by 2 with Shift and by 10 with
    // Ctrl.
    switch (Message.WParam) {
    case MK_LBUTTON:
        angleStep = dY;
        moveX = dX;
        moveY = dY;
        break;
    case MK_LBUTTON | MK_SHIFT:
        angleStep = dY / 10;
        moveX = dX;
        // Along a continuation snap the move is not held to the horizontal.
        moveY = SchemState.Privyazka.tip == TPrivyazkaType::ptContinue ? dY : 0;
        break;
    case MK_LBUTTON | MK_CONTROL:
        angleStep = dY / 2;
        moveY = dY;
        break;
    case MK_RBUTTON:
        if (mode == omMove && CapObj)
            CapObj->DoMouseMove(X, Y, Sender->CurrMovePoint, sc);
        // CurrMovePoint is not set here, because the caption received it by reference and advances
        // it itself.
        return;
    default:
        return;
    }
    if (mode == omRotate) {
        SetAngle(GetAngle() + angleStep);
        if (SchemObjectLinks.UpdateRotatePanel)
            SchemObjectLinks.UpdateRotatePanel();
    } else if (mode == omMove || mode == omVertex) {
        fXorPaint = true;
        // Pixels become world units through the scale: 30 pixels at scale 2 move the object by 15.
        OffsetObj(moveX / sc, moveY / sc, true);
    }
    // Moved on even in modes that shift nothing, so the travel is counted from the last position
    // and not summed up for a later step.
    Sender->CurrMovePoint = {X, Y};
}

void TSchemObject::ToggleSelection(TMessage &Message)
{
    const bool was = fIsSelected;
    // Unselecting is free; selecting is limited to the active kontur while ParamSet.SelCurrKont is
    // set.
    if (was)
        SetIsSelected(false);
    else if (!ParamSet.SelCurrKont || fIdKontur == Man().ActiveKontur.Id)
        SetIsSelected(true);
    // SetIsSelected may refuse a hidden object, so the flag is compared with its former value. A
    // click that changed nothing is left unconsumed.
    if (fIsSelected != was)
        Message.Consume();
    Man().FillOperObj();
}

void TSchemObject::DoRButtonDown(TSchemFormBase *Sender, TMessage &Message)
{
    const unsigned ctrlRight = MK_RBUTTON | MK_CONTROL;
    if (Mode(mdSelect) && Message.WParam == ctrlRight) {
        // When group edit refuses the click, the message is left unconsumed and the selection
        // stays as it was.
        if (!GroupEditRefused())
            ToggleSelection(Message);
        return;
    }
    if (Mode(mdMarker) && Message.WParam == ctrlRight) {
        if (!GroupEditRefused()) {
            Marker(nullptr, false, true);
            Message.Consume();
        }
        return;
    }
    const TPoint at{Message.X(), Message.Y()};
    Message.Consume();
    if (Mode(mdInfo)) {
        if (TypeParams().has_Hint)
            GetResult();
    } else {
        // The start of a possible caption drag: the right-button branch of DoMouseMove measures
        // from this point.
        Sender->CurrMovePoint = at;
    }
}

void TSchemObject::DoRButtonUp(TSchemFormBase *Sender, TMessage &Message)
{
    const TPoint at{Message.X(), Message.Y()};
    const unsigned keys = Message.WParam;
    Message.Consume();
    // The menu opens only in edit mode while no object is current, and only with no button or key
    // left in the mask.
    if (Mode(mdEdit) && !Man().CurrObj() && keys == 0 && SchemObjectLinks.PopupZBufMenu)
        SchemObjectLinks.PopupZBufMenu(Sender, this, GetTypeInd(), at);
}

void TSchemObject::KeyPress(TSchemFormBase *, unsigned Key, double Param)
{
    // Param is the step in world units, with Y growing downwards, so Down and S add to it. The
    // letters repeat the arrows.
    switch (Key) {
    case Qt::Key_Right:
    case Qt::Key_D:
        OffsetObj(Param, 0, true);
        break;
    case Qt::Key_Left:
    case Qt::Key_A:
        OffsetObj(-Param, 0, true);
        break;
    case Qt::Key_Down:
    case Qt::Key_S:
        OffsetObj(0, Param, true);
        break;
    case Qt::Key_Up:
    case Qt::Key_W:
        OffsetObj(0, -Param, true);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Cards, captions, properties
// ---------------------------------------------------------------------------------------------

void TSchemObject::GetInfo()
{
    // Stops for a type without a card class, and when FocusPassport answers true for this id, so
    // that no second card is created.
    const TElemPassportClass cardClass = TypeParams().PassportClass;
    if (!cardClass || Man().FocusPassport(fId))
        return;
    // Declared outside the try block so that the handlers can tell whether a window already exists
    // and delete it when Init or show fails.
    TVLPassport *card = nullptr;
    try {
        if (ElemWindowLinks.CardReadsAhead)
            ElemWindowLinks.CardReadsAhead(QString(), *this);
        card = cardClass(SchemObjectLinks.MainWindow ? SchemObjectLinks.MainWindow() : nullptr);
        if (!card)
            return;
        card->Init(this);
        card->Form()->show();
    } catch (const EAbort &e) {
        if (card)
            delete card->Form();
        if (!e.Text().isEmpty())
            ShowMessage(e.Text());
    } catch (...) {
        // Any other exception is swallowed without a message, once the half-built card is gone.
        if (card)
            delete card->Form();
    }
}

QString TSchemObject::GetCaption() const
{
    return CapObj ? CapObj->GetCaption().trimmed() : QString();
}

void TSchemObject::SetCaption(const QString &Value)
{
    if (CapObj)
        CapObj->SetCaption(Value);
}

TElemProperties TSchemObject::GetProperties()
{
    TElemProperties props;
    auto id = std::make_unique<TIntegerProperty>(QStringLiteral("Идентификатор"), false);
    // The value is read when the entry asks for it, so it follows later changes. The lambda holds
    // a bare this, so the entries must not outlive the object.
    id->UpdateValue = [this] { return fId; };
    props.push_back(std::move(id));
    auto type = std::make_unique<TStringProperty>(QStringLiteral("Тип элемента"), false);
    type->UpdateValue = [this] { return TypeParams().Cap; };
    props.push_back(std::move(type));
    auto layer = std::make_unique<TStringProperty>(QStringLiteral("Слой"), false);
    layer->UpdateValue = [this] { return ElemLayerCaption(fIdLayer); };
    props.push_back(std::move(layer));
    if (CapObj)
        CapObj->AddProperties(props);
    return props;
}

// ---------------------------------------------------------------------------------------------
// Persistence steps of the base
// ---------------------------------------------------------------------------------------------

void TSchemObject::LoadParamsFromBase(TClientDataSet &) {}

// ---------------------------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------------------------

void TSchemObject::Paint(const TSchemViewParams &vp)
{
    // Draws the icons alone. They are left out while the object is in edit and for opmPrint and
    // the paint modes ordered after it.
    if (!vp.Cnv || fPics.empty() || !IconsShown() || vp.PaintMode >= opmPrint || fInEdit)
        return;
    const TPoint p = GetPicsPoint(vp.DeltaX, vp.DeltaY, vp.dScale);
    const int n = int(fPics.size());
    for (int i = 0; i < n; ++i)
        fPics[size_t(i)]->Paint(*vp.Cnv, i, n, p.X, p.Y);
}

void TSchemObject::PaintFrameRect(const TSchemViewParams &vp)
{
    if (!vp.Cnv || fRect.IsEmpty())
        return;
    const TRect r = vp.LocalToScreen(fRect).AsRect();
    QPainter &p = *vp.Cnv;
    p.save();
    QPen pen(Qt::black, 2, Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom)));
    p.restore();
}

void TSchemObject::ResetView()
{
    // Drops the temporary style, after which ViewStyle falls back to the object's own.
    fDrawingStyle = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Helpers of the unit
// ---------------------------------------------------------------------------------------------

TDate MaskDateToDate(const QString &Text)
{
    const QString trimmed = Text.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String(".  ."))
        return 0;
    // The first ten characters are parsed by the default locale's short format, which leaves out a
    // time after the date.
    const QDate d = QLocale().toDate(Text.left(10), QLocale::ShortFormat);
    if (!d.isValid())
        return 0;
    // Counted in days from 30 December 1899, so 1 January 1900 gives 2. Empty or unreadable text
    // gives 0, which InPeriod takes as an open end.
    return double(QDate(1899, 12, 30).daysTo(d));
}

void MaskDateToVar(const QString &Text, TDate &D)
{
    D = MaskDateToDate(Text);
}

void TextOutRotated(QPainter &Cnv, int X, int Y, const QString &Text, double Angle)
{
    Cnv.save();
    Cnv.setBackgroundMode(Qt::TransparentMode);
    const QFontMetrics fm(Cnv.font());
    if (Angle == 0) {
        // drawText places the baseline, so the ascent is added to make Y the top of the text.
        Cnv.drawText(X, Y + fm.ascent(), Text);
    } else {
        const double r = Angle * M_PI / 180;
        const int width = fm.horizontalAdvance(Text);
        const int height = fm.height();
        // For turns up to 90 degrees, X and Y stay the top left corner of the turned text's
        // bounds. At 30 degrees a text 100 wide rises by 50, so its start is lowered by 50; at -30
        // degrees a height of 20 shifts the start right by 10.
        const int px = Angle > 0 ? X : X + RoundToInt(std::sin(r) * -height);
        const int py = Angle > 0 ? Y + RoundToInt(std::sin(r) * width) : Y;
        Cnv.translate(px, py);
        // The sign is reversed because QPainter turns clockwise for positive angles, while here a
        // positive Angle makes the text rise.
        Cnv.rotate(-Angle);
        Cnv.drawText(0, fm.ascent(), Text);
    }
    Cnv.restore();
}

void PaintAsPoint(const TSchemViewParams &ViewParams, const TPoint &P, int Colour)
{
    if (!ViewParams.Cnv)
        return;
    QPainter &p = *ViewParams.Cnv;
    const QColor c = ColorToQColor(Colour);
    // Tried first; the painter with its saved state and cosmetic settings is used only when
    // PaintPixel answers false.
    if (PaintPixel(p, P.X, P.Y, c.rgba()))
        return;
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(QPen(c, 1, Qt::SolidLine));
    p.drawPoint(P.X, P.Y);
    p.restore();
}

void TSchemObject::UpdateColors(int Border, int Bgnd)
{
    // A negative colour means leave as it is, so one of the two can be changed alone.
    if (Border >= 0)
        SetColBorder(Border);
    if (Bgnd >= 0)
        SetColBgnd(Bgnd);
}

int TSchemObject::ColBorder() const
{
    return fStyle ? fStyle->GetColBorder() : 0;
}

void TSchemObject::SetColBorder(int Value)
{
    if (fStyle)
        fStyle->SetColBorder(Value);
}

int TSchemObject::ColBgnd() const
{
    return fStyle ? fStyle->GetColFill() : 0;
}

void TSchemObject::SetColBgnd(int Value)
{
    if (fStyle)
        fStyle->SetColFill(Value);
}

const TSOBaseStyle *TSchemObject::ViewStyle() const
{
    // The temporary drawing style goes before the object's own. The View colours read this choice,
    // whereas ColBorder, ColBgnd and their setters work on the object's own style.
    return fDrawingStyle ? fDrawingStyle : fStyle.get();
}

int TSchemObject::ViewColBorder() const
{
    const TSOBaseStyle *s = ViewStyle();
    return s ? s->GetColBorder() : 0;
}

int TSchemObject::ViewColBgnd() const
{
    const TSOBaseStyle *s = ViewStyle();
    return s ? s->GetColFill() : 0;
}
