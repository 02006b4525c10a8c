/*
 * Routes each mouse or key message by the window's mode and operation to creating, moving, linking
 * or deleting scheme objects, and keeps the element arrays that own those objects. A press sets
 * the hit object, may create an element or make the hit one current, and leaves the screen point
 * from which later moves are measured; the release finishes lines, bus bars, links and group
 * moves. The current object, the hit object and the selection are plain references into the
 * arrays, so they are dropped before the arrays are emptied. Changing the current object is also
 * what saves the previous one. Without a window the code falls back to its own view, to
 * information mode and to no operation.
 */
#include "internal_schemes/model/GostObjectsManadger.h"
#include "internal_schemes/model/GostElement.h"
#include "internal_schemes/model/GostSchemFigure.h"
#include "internal_schemes/model/GostSchemeLine.h"
#include "internal_schemes/elements/ElectroShina.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "geo/RTreeIndex.h"
#include "shell/dialogs/RequestForm.h"
#include "shell/dialogs/WaitForm.h"
#include "styles/VLSymbols.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcGostManadger, "velmor.ischeme")

namespace {

constexpr int kTextType = 1000;
constexpr int kFigureType = 1002;

bool IsFigure(const TGostSchemeObject *o)
{
    // A null pointer gives false here, so callers may test the current object without a separate
    // null check.
    return dynamic_cast<const TGostSchemFigure *>(o) != nullptr;
}

// Rows that get no caption of their own when created.
bool RowWithoutCaption(TGostObjType r)
{
    // The default case means that a row not listed here gets a caption, so a new kind of object
    // that should have none must be added to this list.
    switch (r) {
    case gobNil:
    case gobGeomFig:
    case eobLine:
    case eobShina:
    case eobolLine:
    case eobolShina:
    case kobLine:
    case gobText:
        return true;
    default:
        return false;
    }
}

// Toward zero to a whole multiple of the step.
double CutToStep(double v, double step)
{
    // With step 5, 12 becomes 10 and -12 becomes -10, where rounding down would give -15 and make
    // leftward moves larger than rightward ones. A step of zero or less leaves the value as it is.
    return step > 0 ? std::trunc(v / step) * step : v;
}

} // namespace

double TGostObjectsManadger::GridStepUnits()
{
    // At 96 pixels per inch this is 96 * 5 / 25.4, about 18.9 units.
    return ScreenPixelsPerInch() * 5 / 25.4;
}

TGostObjectsManadger::TGostObjectsManadger(int _Id, int _IdObject, int _IdNetwork, TGostSchemeWindow *_Schem, int _IdParent,
                                           TSchemTypes _Type)
    : fId(_Id), fIdObject(_IdObject), fIdNetwork(_IdNetwork), fIdParent(_IdParent), fSchemForm(_Schem), fGostSchemType(_Type)
{
    // The order of the rows decides the order of the arrays and so the order of painting: objects
    // of later rows are drawn over those of earlier ones.
    for (TGostObjType row : SchemTypeObjs(_Type))
        fElemsArr.push_back(std::make_unique<BaseElements::TSchemObjectsArr>(row, this));
    fSelectionGroup = std::make_unique<TGostSelectionGroup>(this);
    fLayerManager = std::make_unique<TGostLayerManager>(this);
    fGostLabelsManadger = std::make_unique<TGostLabelsManadger>(this);
    fPassportsManager = std::make_unique<TGostPassportsManager>();
    // This clip rectangle belongs to the fallback view, which ViewParams() hands out only when
    // there is no window.
    fOwnView.ClipR = {0, 0, 2000, 2000};
}

TGostObjectsManadger::~TGostObjectsManadger()
{
    // The cards still open go first: they refer to the elements.
    fPassportsManager.reset();
    // The selection and the two pointers do not own their objects, so they are emptied while the
    // elements still exist.
    fSelectionGroup->Erase();
    fCurrObj = nullptr;
    fHitObj = nullptr;
    fGostLabelsManadger.reset();
    // The elements are destroyed inside this body, while the layer manager and the selection group
    // are still alive; as members, those two go only after the body ends.
    ClearAll();
    fElemsArr.clear();
}

// This is separate from the constructor because LoadSchem is pure virtual and can be reached only
// once the derived object is complete.
void TGostObjectsManadger::Open()
{
    fLayerManager->LoadFromBase();
    fGostLabelsManadger->LoadParams();
    LoadSchem();
}

TSchemViewParams &TGostObjectsManadger::ViewParams()
{
    // The caller gets a reference to the window's own view, so a scroll or scale change there is
    // seen here at once.
    return fSchemForm ? fSchemForm->SchemView() : fOwnView;
}

// Gives null when the scheme's kind has no such row, so callers must check the result before using
// it.
BaseElements::TSchemObjectsArr *TGostObjectsManadger::ElemsArr(TGostObjType Row)
{
    for (const auto &a : fElemsArr)
        if (a->ObjType() == Row)
            return a.get();
    return nullptr;
}

TGostFormMode TGostObjectsManadger::FormMode() const
{
    // Without a window the mode is gmdInfo, so mouse messages cannot start an edit, a link or a
    // deletion.
    return fSchemForm ? fSchemForm->Mode() : gmdInfo;
}

TGostOperation TGostObjectsManadger::Operation() const
{
    return fSchemForm ? fSchemForm->Oper() : ooNil;
}

void TGostObjectsManadger::InvalidateRect(const TRect &R)
{
    if (fSchemForm)
        fSchemForm->InvalidateSchemRect(R);
}

void TGostObjectsManadger::Repaint()
{
    if (fSchemForm)
        fSchemForm->RepaintSchem();
}

void TGostObjectsManadger::RecalcIntersects()
{
    // Nothing is computed while crossings are hidden; SetIsShowIntersects calculates them anew
    // when they are switched on.
    if (fIsShowIntersects)
        CalcIntersects();
}

void TGostObjectsManadger::RefillProperties()
{
    if (fSchemForm)
        fSchemForm->FillPropsFrame();
}

// The base class builds and saves the caption, and this override then checks the id it received.
// An id of zero or less means the save failed, so the text is removed from its array and the
// caller gets null.
TGostSchemeObject *TGostObjectsManadger::NewCaption(TGostSchemeObject *_Owner, const TRealPoint &_P)
{
    TGostSchemeObject *t = TGostSchemeHost::NewCaption(_Owner, _P);
    if (!t)
        return nullptr;
    if (t->Id() <= 0) {
        // the server took nothing: no text is left behind
        ElemsArr(gobText)->Del(t->ArrayId());
        return nullptr;
    }
    t->UpdateRect();
    t->ClearPlace();
    return t;
}

TGostLabelElem *TGostObjectsManadger::FindElem(int ObjType, int Id) const
{
    // An unknown type code, a row absent from this scheme and an object that is not a label
    // element all end in null.
    const TGostObjType row = GetGostObjType(ObjType);
    for (const auto &a : fElemsArr)
        if (a->ObjType() == row && row != gobNil)
            return dynamic_cast<TGostLabelElem *>(a->Find(Id));
    return nullptr;
}

void TGostObjectsManadger::ClearAll()
{
    // The references go before the objects they point to; with the reverse order they would dangle
    // while the arrays are being cleared.
    fSelectionGroup->Erase();
    fCurrObj = nullptr;
    fHitObj = nullptr;
    for (const auto &a : fElemsArr)
        a->Clear();
}

TGostSchemeObject *TGostObjectsManadger::GetHitObj(const TRealPoint &_P, std::initializer_list<TGeometryType> _GTypes, bool _CheckCurrent)
{
    return GostHitObj(*this, _P, _GTypes, _CheckCurrent);
}

// Leaving the old object saves it, or drops it if it is a figure with fewer than two vertices.
// Setting the object that is already current does nothing, so it neither saves nor realigns it.
void TGostObjectsManadger::SetCurrObj(TGostSchemeObject *Value)
{
    if (Value == fCurrObj)
        return;
    // The vertex index belongs to the previous figure and would point at an unrelated vertex of
    // the next one.
    fActiveFigureVertex = -1;
    if (TGostSchemeObject *old = fCurrObj) {
        // Cleared before the old object is deleted or saved, so code called from there does not
        // find it as the current object.
        fCurrObj = nullptr;
        if (!old->IsDeleted()) {
            auto *fig = dynamic_cast<TGostSchemFigure *>(old);
            if (fig && fig->VertexCount() < 2) {
                old->DeleteObj(false);
            } else {
                old->SetInEdit(false);
                old->SaveToBase();
            }
        }
    }
    // A hidden or locked object cannot become current. The old one has already been left by now,
    // so the result is no current object at all.
    if (Value && (!Value->IsVisible() || Value->IsLocked()))
        Value = nullptr;
    fCurrObj = Value;
    if (fCurrObj) {
        fCurrObj->SetInEdit(true);
        fCurrObj->AlignToGrid();
    }
    if (fSchemForm)
        fSchemForm->FillPropsFrame();
}

void TGostObjectsManadger::SetHitObj(TGostSchemeObject *Value)
{
    if (Value == fHitObj)
        return;
    TGostSchemeObject *old = fHitObj;
    // The pointer changes before either object is told to update, so both see the new state when
    // they ask which object is hit.
    fHitObj = Value && Value->IsVisible() && !Value->IsLocked() ? Value : nullptr;
    if (old && !old->IsDeleted())
        old->EndUpdate();
    if (fHitObj)
        fHitObj->EndUpdate();
}

void TGostObjectsManadger::SetIsShowIntersects(bool Value)
{
    fIsShowIntersects = Value;
    // Changes made while crossings were hidden were not followed by a recalculation, so the stored
    // ones may be out of date.
    if (Value)
        CalcIntersects();
    Repaint();
}

TGostSchemeObject *TGostObjectsManadger::LinkHitObj(const TRealPoint &_P)
{
    TGostSchemeObject *o = GetHitObj(_P, {gPoint, gOther}, false);
    return o && o->ObjType() != gobText ? o : nullptr;
}

void TGostObjectsManadger::CalcIntersectsAllPairs()
{
    if (BaseElements::TSchemObjectsArr *lines = ElemsArr(kobLine))
        CalcLineIntersects(*lines);
}

// Each line collects its crossings only with lines of a smaller index, so a pair is examined once
// and recorded on the later line. The box index merely narrows the candidates; CheckIntersects
// makes the exact test.
void TGostObjectsManadger::CalcIntersects()
{
    BaseElements::TSchemObjectsArr *lines = ElemsArr(kobLine);
    if (!lines)
        return;
    // The box of each line's vertices, widened by one unit against rounding.
    TRObjectsArr entries;
    entries.reserve(size_t(lines->Length()));
    for (int i = 0; i < lines->Length(); ++i) {
        auto *l = dynamic_cast<TGostSchemeLine *>(lines->GetElement(i));
        if (!l || l->Points().empty())
            continue;
        // The four values are left, right, top, bottom, unlike TRect, which takes left, top,
        // right, bottom. Starting from the first point gives Union a real box to grow.
        TRealRect r{l->Points()[0].X, l->Points()[0].X, l->Points()[0].Y, l->Points()[0].Y};
        for (const TRealPoint &p : l->Points())
            r.Union(TRealRect{p.X, p.X, p.Y, p.Y});
        // The pointer field carries the line's index instead of an address; it is only cast back
        // to a number and never dereferenced. Index 0 therefore travels as a null pointer.
        entries.push_back(MakeRObject(r.Wide(1), reinterpret_cast<void *>(intptr_t(i))));
    }
    TRtree tree;
    tree.Build(entries);
    TElementsArr found;
    std::vector<int> before;
    for (const TRObject &e : entries) {
        const int i = int(reinterpret_cast<intptr_t>(e.obj));
        // The static cast holds because only indices that passed the dynamic cast above were put
        // into the entries; the array must not change between the two loops.
        auto *l = static_cast<TGostSchemeLine *>(lines->GetElement(i));
        // Crossings from the previous run are dropped first, since this line's list is about to be
        // filled again.
        l->ClearIntersects();
        found.clear();
        tree.findObjectsInArea(e.mbr, found);
        before.clear();
        for (void *o : found)
            if (const int k = int(reinterpret_cast<intptr_t>(o)); k < i)
                before.push_back(k);
        // the lines before it from the nearest down, as the pair loop meets them
        std::sort(before.begin(), before.end(), std::greater<int>());
        for (int k : before)
            l->CheckIntersects(*static_cast<TGostSchemeLine *>(lines->GetElement(k)));
        l->SortIntersects();
    }
}

// --- Messages ---------------------------------------------------------------------------------

bool TGostObjectsManadger::MessageHandler(TMessage &Message)
{
    // S stays in screen pixels and P is the same point in scheme units. Hit tests use P, while the
    // remembered old point is kept from S.
    const TRealPoint S = TGostSchemeObject::MessageToPoint(Message);
    const TRealPoint P = ViewParams().ScreenToLocal(S);
    switch (Message.Msg) {
    case WM_KEYUP:
        KeyUp(Message);
        break;
    case WM_MOUSEMOVE:
        MouseMove(Message, S, P);
        break;
    case WM_LBUTTONDOWN:
        LeftDown(Message, S, P);
        break;
    case WM_LBUTTONUP:
        LeftUp(Message, P);
        break;
    case WM_RBUTTONUP: {
        const TGostFormMode mode = FormMode();
        if (mode != gmdInfo && mode != gmdEdit)
            break;
        if (TGostSchemeObject *o = GetHitObj(P, {}, false); o && fSchemForm)
            fSchemForm->PushPopup(o, o->ObjType());
        if (fCurrObj && fSchemForm)
            fSchemForm->UpdatePropsFrame();
        break;
    }
    default:
        break;
    }
    return false;
}

void TGostObjectsManadger::KeyUp(TMessage &Message)
{
    if (Message.WParam == VK_DELETE) {
        if (!fCurrObj)
            return;
        auto *fig = dynamic_cast<TGostSchemFigure *>(fCurrObj);
        // With a vertex active, Delete removes that vertex alone and the figure stays; otherwise
        // the whole current object gets a delete message.
        if (fig && fActiveFigureVertex >= 0) {
            fig->DeleteVertex(fActiveFigureVertex);
            Repaint();
            return;
        }
        TMessage del;
        del.Msg = elm_DELETE;
        fCurrObj->MessageHandler(del);
        return;
    }
    if (fCurrObj)
        fCurrObj->MessageHandler(Message);
}

void TGostObjectsManadger::SetCursorForPivot(const TRealPoint &P)
{
    if (!fSchemForm)
        return;
    const bool onPivot = fHitObj && fHitObj->IsPivotHolder() && fHitObj->HitPivots(P, false) >= 0;
    fSchemForm->UpdateCursor(onPivot ? Qt::CrossCursor : Qt::ArrowCursor);
}

void TGostObjectsManadger::MouseMove(TMessage &Message, const TRealPoint &S, const TRealPoint &P)
{
    bool keepOld = false;
    const TGostFormMode mode = FormMode();
    const TGostOperation oper = Operation();
    if (mode == gmdEdit) {
        // While a line is being drawn, the hit object is followed even though the line itself is
        // current, because LeftUp takes the end element from it. In other operations it is
        // followed only when nothing is current.
        if (oper == ooNewLine)
            SetHitObj(GetHitObj(P, {gPoint, gOther}, false));
        else if (!fCurrObj)
            SetHitObj(GetHitObj(P, {}, oper != ooNewFigure));
        if (oper == ooNewLine)
            SetCursorForPivot(P);
        else if (oper == ooNewFigure && fSchemForm)
            fSchemForm->UpdateCursor(Qt::ArrowCursor);
        if (fCurrObj)
            fCurrObj->MessageHandler(Message);
        // A group move needs both the held button and the gmMove mode that LeftDown sets on a
        // press over a selected object.
        if ((Message.WParam & MK_LBUTTON) && fSelectionGroup->Mode() == gmMove) {
            const TSchemViewParams &v = ViewParams();
            // The old screen point is converted with the present scroll and scale before
            // subtracting. With old X 200, DeltaX 100 and scale 2 it becomes 150, so a P.X of 160
            // gives a shift of 10 units.
            TRealPoint d{P.X - (fOldPoint.X + v.DeltaX) / v.dScale, P.Y - (fOldPoint.Y + v.DeltaY) / v.dScale};
            if (fUseAlignToGrid)
                d = {CutToStep(d.X, GridStep()), CutToStep(d.Y, GridStep())};
            if (d.X != 0 || d.Y != 0)
                OffsetSelected(d.X, d.Y);
            else
                keepOld = true; // small moves add up
        }
    } else if (mode == gmdSetLink) {
        if (fElemsLinker)
            fElemsLinker->UpdatePos(P);
        SetHitObj(LinkHitObj(P));
        SetCursorForPivot(P);
    }
    if (!keepOld)
        fOldPoint = {RoundToInt(S.X), RoundToInt(S.Y)};
}

// P is taken by value because starting a line replaces it with the exact position of the pivot.
// The information, delete and link modes finish within the first switch; only gmdEdit goes on to
// the operation.
void TGostObjectsManadger::LeftDown(TMessage &Message, const TRealPoint &S, TRealPoint P)
{
    const TGostFormMode mode = FormMode();
    const TPoint s{RoundToInt(S.X), RoundToInt(S.Y)};
    switch (mode) {
    case gmdInfo:
        if (TGostSchemeObject *o = GetHitObj(P, {}, false))
            o->GetInfo();
        fOldPoint = s;
        return;
    case gmdDelete:
        if (TGostSchemeObject *o = GetHitObj(P, {}, false))
            o->DeleteObj(true);
        fOldPoint = s;
        return;
    case gmdSetLink:
        // A linker left from an earlier press is discarded, so a press on empty space leaves no
        // band behind.
        fElemsLinker.reset();
        SetHitObj(LinkHitObj(P));
        if (fHitObj) {
            fElemsLinker = std::make_unique<TGostElemsLinker>(this);
            fElemsLinker->SetObject(fHitObj, P);
        }
        fOldPoint = s;
        return;
    case gmdEdit:
        break;
    default:
        return;
    }
    const TGostOperation oper = Operation();
    // A refused or failed creation puts the window back to ooMove, so further clicks do not repeat
    // the attempt.
    auto failed = [this] {
        if (fSchemForm)
            fSchemForm->SetOper(ooMove);
    };
    SetHitObj(GetHitObj(P, {}, oper != ooNewLine && oper != ooNewFigure));
    switch (oper) {
    case ooAddPivot:
        if (auto *fig = dynamic_cast<TGostSchemFigure *>(fCurrObj))
            fig->AddNewVertex(P);
        break;
    case ooNewLine:
        // A line can start only on a pivot of an element; a press elsewhere, or with an object
        // already current, creates nothing.
        if (!fCurrObj && fHitObj) {
            const int pivot = fHitObj->HitPivots(P, false);
            if (pivot >= 0) {
                P = fHitObj->GetPivot(pivot);
                if (!CreateNewElem(P, fSchemForm ? fSchemForm->NewLineType() : 505, fHitObj->Id(), pivot, fHitObj))
                    failed();
            }
        }
        break;
    case ooNewText:
        if (!fCurrObj && !CreateNewElem(P, kTextType, fHitObj ? fHitObj->Id() : 0, 0, fHitObj))
            failed();
        break;
    case ooNewShina:
        if (!fCurrObj && !CreateNewElem(P, fSchemForm ? fSchemForm->NewShinaType() : 750, 0, 0))
            failed();
        break;
    case ooNewFigure:
        if (fCurrObj && fCurrObj->HitTest(P.X, P.Y, 1)) {
            auto *fig = dynamic_cast<TGostSchemFigure *>(fCurrObj);
            if (!fig || fig->VertexCount() >= 2) {
                failed();
                fCurrObj->MessageHandler(Message);
            }
        } else {
            // A new figure snaps to the nearest grid node, while a move is cut toward zero. With
            // step 18.9, an X of 30 goes to 37.8 here.
            if (fUseAlignToGrid) {
                const double g = GridStep();
                P = {std::round(P.X / g) * g, std::round(P.Y / g) * g};
            }
            // CreateNewElem expects a screen point for figures and converts it back with
            // ScreenToLocal, so the snapped scheme point is turned into screen form first.
            const TSchemViewParams &v = ViewParams();
            const TRealPoint screen{P.X * v.dScale - v.DeltaX, P.Y * v.dScale - v.DeltaY};
            if (!CreateNewElem(screen, kFigureType, fHitObj ? fHitObj->Id() : 0, 0, fHitObj))
                failed();
        }
        break;
    case ooNewELTP:
        if (!CreateNewTP(P))
            failed();
        Repaint();
        break;
    default:
        // A press on a pivot of the current figure belongs to that figure, even if another object
        // lies under the mouse; returning here keeps the current object unchanged.
        if (IsFigure(fCurrObj) && fCurrObj->HitPivots(P, true) != -1) {
            fCurrObj->MessageHandler(Message);
            return;
        }
        if (fHitObj != fCurrObj) {
            // Pressing a selected object starts a move of the whole group, with no object current.
            // Pressing any other object makes it current, and pressing empty space leaves and
            // saves the current one.
            if (fHitObj && fHitObj->IsSelected()) {
                SetCurrObj(nullptr);
                fSelectionGroup->SetMode(gmMove);
            } else {
                SetCurrObj(fHitObj);
            }
        }
        break;
    }
    // The current object, which the switch may just have created, receives the press before the
    // hit one does. A true answer means that the shown properties need to be read again.
    if (TGostSchemeObject *target = fCurrObj ? fCurrObj : fHitObj)
        if (target->MessageHandler(Message) && fSchemForm)
            fSchemForm->UpdatePropsFrame();
    fOldPoint = s;
}

void TGostObjectsManadger::LeftUp(TMessage &Message, TRealPoint P)
{
    const TGostFormMode mode = FormMode();
    if (mode == gmdSetLink && fElemsLinker) {
        // Taking the linker out of the member first means that the repaint below no longer draws
        // its band; the object itself lives until the return.
        const std::unique_ptr<TGostElemsLinker> linker = std::move(fElemsLinker);
        if (TGostSchemeObject *target = LinkHitObj(P)) {
            const int pivot = target->HitPivots(P, false);
            // A target hit away from its pivots is still linked, with an empty pivot code.
            linker->SetLink(target, pivot >= 0 ? target->PivotCod(pivot) : QString());
        }
        Repaint();
        return;
    }
    if (mode != gmdEdit)
        return;
    switch (Operation()) {
    case ooMove:
        if (fCurrObj)
            fCurrObj->MessageHandler(Message);
        fHitPivot = -1;
        break;
    case ooNewLine:
        if (auto *line = dynamic_cast<TGostSchemeLine *>(fCurrObj)) {
            int pivot = -1;
            // The pivot search is skipped for the line itself and for the element it starts from,
            // so pivot stays -1 and the line is dropped below.
            if (fHitObj && fHitObj != line && fHitObj->Id() != line->Nusel.Id)
                pivot = fHitObj->HitPivots(P, false);
            if (pivot < 0) {
                // ended off a pivot or on its own start element: the unsaved line is dropped
                line->DeleteObj(false);
            } else {
                // The end is moved from the mouse position to the exact pivot, as the start was in
                // LeftDown.
                P = fHitObj->GetPivot(pivot);
                line->FinishNew(P, fHitObj->Id(), pivot, fHitObj->PivotCod(pivot));
                // Leaving the line also runs the save in SetCurrObj, so this must follow
                // FinishNew, which gives the line its end.
                SetCurrObj(nullptr);
                RecalcIntersects();
                Repaint();
            }
        }
        break;
    case ooNewShina:
        if (auto *bus = dynamic_cast<TElectro_Shina *>(fCurrObj)) {
            bus->FinishNew(P);
            if (fSchemForm) {
                fSchemForm->SetOper(ooMove);
                fSchemForm->SetOper(ooNewShina);
            }
            SetCurrObj(nullptr);
        }
        break;
    default:
        break;
    }
    if (fCurrObj && fSchemForm)
        fSchemForm->UpdatePropsFrame();
    if (fSelectionGroup->Mode() == gmMove) {
        // Crossings are brought up to date when the group is dropped, after the mode is reset so
        // that later mouse moves no longer shift it.
        fSelectionGroup->SetMode(gmNil);
        RecalcIntersects();
        Repaint();
    }
}

// --- Creation ---------------------------------------------------------------------------------

bool TGostObjectsManadger::CreateNewElem(const TRealPoint &_P, int _Ind, int _IdSymb, int _Pivot, TGostSchemeObject *_Owner)
{
    // All layer checks come before an array is touched, so a refusal leaves the scheme unchanged.
    // True does not promise a new object: several branches below end without creating one and
    // still return true.
    const TGostLayer *layer = fLayerManager->Current();
    if (!layer) {
        ShowMessage(QStringLiteral("На схеме нет слоя! Создание элемента невозможно."));
        return false;
    }
    if (!layer->Visible()) {
        ShowMessage(QStringLiteral("Слой скрыт! Создание элемента невозможно."));
        return false;
    }
    if (layer->Lock()) {
        ShowMessage(QStringLiteral("Слой заблокирован! Создание элемента невозможно."));
        return false;
    }
    const TGostObjType row = GetGostObjType(_Ind);
    BaseElements::TSchemObjectsArr *arr = ElemsArr(row);
    // A row that this kind of scheme does not have is ignored without a message, and the window
    // keeps its operation.
    if (!arr)
        return true;
    switch (row) {
    case gobNil:
        break;
    case gobGeomFig: {
        // New objects are added with the id -1, which marks them as not yet known to the server.
        auto *fig = dynamic_cast<TGostSchemFigure *>(arr->Add(-1));
        if (!fig)
            break;
        fig->StartNew(ViewParams().ScreenToLocal(_P));
        SetCurrObj(fig);
        break;
    }
    case eobLine:
    case eobolLine:
    case kobLine: {
        auto *line = dynamic_cast<TGostSchemeLine *>(arr->Add(-1));
        if (!line)
            break;
        line->StartNew(_P, _IdSymb, _Pivot, _Owner ? _Owner->PivotCod(_Pivot) : QString());
        SetCurrObj(line);
        break;
    }
    case eobShina:
    case eobolShina: {
        auto *bus = dynamic_cast<TElectro_Shina *>(arr->Add(-1));
        if (!bus)
            break;
        bus->StartNew(_P);
        SetCurrObj(bus);
        break;
    }
    case eobolComutator:
        CreateNewCA(_P);
        break;
    case kobZad:
    case kobShaiba: {
        // These elements exist only on a line, so a click that finds no polyline creates nothing.
        // The search comes before the current object is released, so such a miss does not disturb
        // the edit.
        auto *line = dynamic_cast<TGostSchemeLine *>(GetHitObj(_P, {gPolyline}, true));
        if (!line)
            break;
        SetCurrObj(nullptr);
        auto *e = dynamic_cast<TGostOnLineElement *>(arr->Add(-1));
        if (!e)
            break;
        e->SetSymbol(SymbolsManadger.GetByTypeAndId(_Ind, _IdSymb));
        e->SetPosition(_P);
        e->SetLine(line);
        e->SaveToBase();
        e->SaveOnLine();
        SetCurrObj(e);
        break;
    }
    case gobText:
        if (TGostSchemeObject *t = NewCaption(_Owner, _P))
            SetCurrObj(t);
        break;
    default: {
        // A new element is not placed on top of an existing one; only figures and texts may lie
        // under the point.
        if (TGostSchemeObject *o = GetHitObj(_P, {}, true); o && !IsFigure(o) && o->ObjType() != gobText)
            break;
        SetCurrObj(nullptr);
        TGostSchemeObject *o = arr->Add(-1);
        if (auto *e = dynamic_cast<TGostElement *>(o)) {
            e->SetSymbol(SymbolsManadger.GetByTypeAndId(_Ind, _IdSymb));
            e->SetPosition(_P);
        }
        o->SaveToBase();
        // The object is made current only after the server has given it an id, so removing it here
        // leaves no pointer to it in the manager.
        if (o->Id() <= 0) {
            // the server took nothing: no element is left behind
            arr->Del(o->ArrayId());
            break;
        }
        o->ReloadInfo();
        SetCurrObj(o);
        break;
    }
    }
    if (fCurrObj && !RowWithoutCaption(fCurrObj->ObjType())) {
        fCurrObj->UpdateRect();
        // The check for a text array matters because NewCaption uses that array without testing
        // it. For a frame with Right 120 and Top 40, the caption is placed at 130, 30.
        if (fCreateElemsWithCap && ElemsArr(gobText)) {
            const TRealRect r = fCurrObj->FrameRect();
            NewCaption(fCurrObj, {r.Right + 10, r.Top - 10});
        }
    }
    return true;
}

// --- Selection, deletion, cover ---------------------------------------------------------------

void TGostObjectsManadger::DeleteSelected()
{
    if (fSelectionGroup->Length() == 0)
        return;
    if (!ShowRequest(QStringLiteral("Удаление выделенных элементов. Продолжить?"), true, true))
        return;
    // A selected current object is released first, so the manager is not left pointing at an
    // object that is about to be deleted.
    if (fCurrObj && fCurrObj->IsSelected())
        SetCurrObj(nullptr);
    // The first element is taken each time because a deletion may shrink the group by itself; an
    // index running forward would skip objects.
    while (TGostSchemeObject *o = fSelectionGroup->GetElement(0)) {
        const int id = o->Id();
        try {
            o->DeleteObj(false);
        } catch (const ETextError &e) {
            ShowMessage(QStringLiteral("Ошибка удаления элемента %1: %2").arg(id).arg(e.Text()));
            // Only ETextError is reported and ends the loop; the failed object and the ones after
            // it stay selected. Crossings are still recalculated for those already deleted.
            break;
        }
        // If the deletion left the object in the group, it is taken out here; otherwise the loop
        // would meet the same object forever.
        if (fSelectionGroup->GetElement(0) == o)
            fSelectionGroup->RemoveRef(o);
    }
    RecalcIntersects();
    Repaint();
}

TRealRect TGostObjectsManadger::GetCoverRect() const
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The reversed infinities make the first frame replace all four sides. Frames spanning 10 to
    // 50 and 30 to 80 give 10 to 80, and with no frames the infinities remain, which callers must
    // test for.
    TRealRect r{inf, -inf, inf, -inf};
    auto add = [&r](const TGostSchemeObject *o) {
        if (!o || o->IsDeleted() || !o->IsVisible())
            return;
        const TRealRect f = o->FrameRect();
        r.Left = std::min(r.Left, f.Left);
        r.Right = std::max(r.Right, f.Right);
        r.Top = std::min(r.Top, f.Top);
        r.Bottom = std::max(r.Bottom, f.Bottom);
    };
    // With a selection only its objects count, even if all of them are hidden; there is no
    // fallback to the whole scheme.
    if (fSelectionGroup->Length() > 0) {
        for (int i = 0; i < fSelectionGroup->Length(); ++i)
            add(fSelectionGroup->GetElement(i));
        return r;
    }
    for (const auto &a : fElemsArr)
        if (a->ObjType() != gobNil)
            for (int i = 0; i < a->Length(); ++i)
                add(a->GetElement(i));
    return r;
}

void TGostObjectsManadger::PaintArrays(const TSchemViewParams &_ViewParams)
{
    for (const auto &a : fElemsArr)
        if (a->ObjType() != gobNil)
            a->PaintAll(_ViewParams);
}

void TGostObjectsManadger::PaintAll(const TSchemViewParams &_ViewParams)
{
    PaintArrays(_ViewParams);
    // The current object is painted after the arrays, so during an edit it lies over everything in
    // them.
    if (FormMode() == gmdEdit && fCurrObj && fCurrObj->IsVisible())
        fCurrObj->Paint(_ViewParams);
    if (auto *fig = dynamic_cast<TGostSchemFigure *>(fCurrObj); fig && fActiveFigureVertex >= 0 && _ViewParams.Cnv) {
        const TRealPoint v = _ViewParams.LocalToScreen(VertexAt(fig->Points(), fActiveFigureVertex));
        const int x = RoundToInt(v.X), y = RoundToInt(v.Y);
        QPainter &c = *_ViewParams.Cnv;
        // The painter is shared with the drawing that follows, so the marker's pen and brush are
        // restored afterwards. The marker is a 6 pixel square that does not change with the scale;
        // for a vertex at x 100 it starts at 97.
        c.save();
        c.setPen(QColor(0, 128, 0));
        c.setBrush(QColor(255, 255, 0));
        c.drawRect(x - 3, y - 3, 6, 6);
        c.restore();
    }
    fGostLabelsManadger->PaintAll(_ViewParams);
    if (fElemsLinker)
        fElemsLinker->Draw(_ViewParams);
}

void TGostObjectsManadger::PrintAll(const TSchemViewParams &_ViewParams)
{
    // A selection limits the printed elements to its own, but the labels are printed in either
    // case.
    if (fSelectionGroup->Length() > 0)
        fSelectionGroup->PaintAll(_ViewParams);
    else
        PaintArrays(_ViewParams);
    fGostLabelsManadger->PrintAll(_ViewParams);
}

void TGostObjectsManadger::MakeObjSelection(const TPoint &_P1, const TPoint &_P2, Qt::KeyboardModifiers Mods)
{
    // A click without Ctrl or Alt changes nothing in the selection, and Ctrl wins when both are
    // held.
    if (_P1 == _P2) {
        TGostSchemeObject *o = GetHitObj({double(_P1.X), double(_P1.Y)}, {}, false);
        if (!o)
            return;
        if (Mods & Qt::ControlModifier) {
            if (o->IsSelected())
                fSelectionGroup->RemoveRef(o);
            else
                fSelectionGroup->AddRef(o);
        } else if (Mods & Qt::AltModifier) {
            fSelectionGroup->RemoveRef(o);
        }
    } else {
        // The corners may come in any order: a drag from 50, 80 to 10, 20 gives 10, 20, 50, 80.
        // Objects inside are added to what is already selected, or removed with Alt.
        const TRect r{std::min(_P1.X, _P2.X), std::min(_P1.Y, _P2.Y), std::max(_P1.X, _P2.X), std::max(_P1.Y, _P2.Y)};
        for (const auto &a : fElemsArr)
            for (int i = 0; i < a->Length(); ++i)
                if (TGostSchemeObject *o = a->GetElement(i); o && o->InSelectionRect(r)) {
                    if (Mods & Qt::AltModifier)
                        fSelectionGroup->RemoveRef(o);
                    else
                        fSelectionGroup->AddRef(o);
                }
    }
    Repaint();
}

void TGostObjectsManadger::ClearSelection()
{
    fSelectionGroup->Clear();
}

void TGostObjectsManadger::OffsetSelected(double dX, double dY)
{
    fSelectionGroup->OffsetSelected(float(dX), float(dY));
    Repaint();
}

void TGostObjectsManadger::SortAllIdsArr()
{
    for (const auto &a : fElemsArr)
        a->SortIdsArr();
}

void TGostObjectsManadger::EndEdit()
{
    // Clearing the current object comes first because it does the saving; a group move still in
    // progress is ended as well.
    SetCurrObj(nullptr);
    SetHitObj(nullptr);
    fHitPivot = -1;
    if (fSelectionGroup->Mode() == gmMove)
        fSelectionGroup->SetMode(gmNil);
}

namespace {

bool GenerateOneLine(TGostObjectsManadger &M, bool Device, const TRealPoint &P)
{
    // Generate is empty until another part of the program fills it, and calling an empty
    // std::function would throw.
    if (!GostOneLineLinks.Generate)
        return false;
    // The point is converted from scheme units to millimetres and rounded to the nearest whole
    // one, so 12.6 mm is passed as 13.
    const QString changes = GostOneLineLinks.Generate(M, Device, {int(std::lround(PixToMM(P.X))), int(std::lround(PixToMM(P.Y)))});
    return !changes.isEmpty() && M.ApplyElemsChanges(changes);
}

} // namespace

TGostOneLineLinks GostOneLineLinks;

bool TGostObjectsManadger::CreateNewTP(const TRealPoint &_P)
{
    return GenerateOneLine(*this, false, _P);
}

bool TGostObjectsManadger::CreateNewCA(const TRealPoint &_P)
{
    return GenerateOneLine(*this, true, _P);
}

bool TGostObjectsManadger::ApplyElemsChanges(const QString &Text)
{
    struct TChange
    {
        BaseElements::TSchemObjectsArr *arr;
        int id;
        bool del;
    };
    // The whole list is read before any object is touched, so one malformed entry rejects the text
    // with the scheme unchanged. Well-formed entries whose type has no array here are skipped and
    // do not count as an error.
    std::vector<TChange> changes;
    {
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(Text.toUtf8(), &err);
        const QJsonValue elems = doc.isObject() ? doc.object().value(QStringLiteral("Elems")) : QJsonValue();
        bool ok = err.error == QJsonParseError::NoError && elems.isArray();
        if (ok)
            for (const QJsonValue &v : elems.toArray()) {
                const QJsonObject o = v.toObject();
                if (!v.isObject() || !o.value(QStringLiteral("Tip")).isDouble() || !o.value(QStringLiteral("Id")).isDouble()) {
                    ok = false;
                    break;
                }
                BaseElements::TSchemObjectsArr *arr = ElemsArr(GetGostObjType(o.value(QStringLiteral("Tip")).toInt()));
                if (arr && arr->ObjType() != gobNil)
                    changes.push_back({arr, o.value(QStringLiteral("Id")).toInt(), o.value(QStringLiteral("Del")).toBool()});
            }
        if (!ok) {
            qCWarning(lcGostManadger) << "change list not read:" << err.errorString();
            ShowMessage(QStringLiteral("Изменения схемы не применены: список изменений поврежден."));
            return false;
        }
    }
    ShowWait();
    try {
        for (const TChange &c : changes) {
            TGostSchemeObject *o = c.arr->Find(c.id, false);
            // An object to be deleted that is not on the scheme needs no work.
            if (!o && c.del)
                continue;
            if (o && c.del) {
                o->DeleteObj(false);
                continue;
            }
            if (!o) {
                o = c.arr->Add(-1);
                // The object is added with -1 and then given its server id, which Reload needs in
                // order to read the right record.
                o->SetId(c.id);
            }
            o->Reload();
        }
    } catch (...) {
        // The ids are sorted and the wait window closed on failure too. Changes applied before the
        // exception stay in place, and the caller receives the exception itself.
        SortAllIdsArr();
        HideWait();
        throw;
    }
    SortAllIdsArr();
    HideWait();
    RecalcIntersects();
    Repaint();
    return true;
}
