/*
 * Keeps a scheme element's position, angle, mirror flags, caption and symbol, and turns them into
 * rectangles, pivot points, painting and database rows. The position, angle and mirror setters
 * bracket the change with BeginUpdate and EndUpdate and then bring along fDepends, which SetInEdit
 * builds on entering edit mode and saves and frees on leaving it. MessageHandler turns mouse and
 * command messages into calls of those setters or of Offset. TGostOnLineElement takes its place
 * from a line instead: an edge index and a fraction along that edge give both position and angle,
 * so it has its own dragging and refuses turning.
 */
#include "internal_schemes/model/GostElement.h"
#include "internal_schemes/model/GostGeometryField.h"
#include "internal_schemes/model/GostObjectsArr.h"
#include "internal_schemes/model/GostSchemeLine.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/core/TextError.h"
#include "shell/server/ClientDataModul.h"
#include "styles/VLSymbols.h"
#include <QPainter>
#include <algorithm>
#include <cmath>


namespace {

enum : int { opOnLine = 110 };

TRealRect Moved(const TRealRect &R, const TRealPoint &P)
{
    // TRealRect is filled in the order Left, Right, Top, Bottom, unlike TRect, which goes Left,
    // Top, Right, Bottom.
    return {R.Left + P.X, R.Right + P.X, R.Top + P.Y, R.Bottom + P.Y};
}

} // namespace

TRealPoint PlacePivot(const TRealPoint &Q0, const TRealPoint &C, double Angle, bool MirrorH, bool MirrorV, const TRealPoint &Position)
{
    TRealPoint q = Q0;
    if (Angle != 0) {
        // For Angle = 90 the offset (dx, dy) becomes (-dy, dx): with C = (5, 5), Q0 = (15, 5)
        // turns to (5, 15). MirrorV then gives (5, -5), and Position (100, 100) places the pivot
        // at (100, 90).
        const double a = -Angle * M_PI / 180, dx = q.X - C.X, dy = q.Y - C.Y;
        q = {C.X + std::cos(a) * dx + std::sin(a) * dy, C.Y - std::sin(a) * dx + std::cos(a) * dy};
    }
    // The mirrors act on the already turned point. With a single mirror, swapping the two steps
    // would give another place for angles that are not multiples of 180.
    if (MirrorH)
        q.X = 2 * C.X - q.X;
    if (MirrorV)
        q.Y = 2 * C.Y - q.Y;
    return {q.X - C.X + Position.X, q.Y - C.Y + Position.Y};
}

TGostElement::TGostElement(TGostSchemeHost *_Parent, TGostObjType _ObjType) : TGostSchemeObject(_Parent, _ObjType) {}

TGostElement::~TGostElement() = default;

void TGostElement::SetPosition(const TRealPoint &Value)
{
    TRealPoint v = Value;
    if (fParent && fParent->UseAlignToGrid())
        v = {Snap(v.X), Snap(v.Y)};
    // The shift is taken after snapping and before fPosition is overwritten, so the dependents
    // move by exactly what the element moved.
    const TRealPoint d{v.X - fPosition.X, v.Y - fPosition.Y};
    BeginUpdate();
    fPosition = v;
    EndUpdate();
    if (fDepends)
        fDepends->Offset(d.X, d.Y, -1, false);
}

void TGostElement::SetAngle(double Value)
{
    // A quarter turn from 270 gives 360 and so 0; one from -270 down gives -360 and also 0.
    if (Value >= 360)
        Value -= 360;
    else if (Value <= -360)
        Value += 360;
    BeginUpdate();
    fAngle = Value;
    EndUpdate();
    if (fDepends)
        fDepends->Update();
}

void TGostElement::SetMirrorH(bool Value)
{
    BeginUpdate();
    fMirrorH = Value;
    EndUpdate();
    if (fDepends)
        fDepends->Update();
}

void TGostElement::SetMirrorV(bool Value)
{
    BeginUpdate();
    fMirrorV = Value;
    EndUpdate();
    if (fDepends)
        fDepends->Update();
}

void TGostElement::SetSymbol(TSymbol *Value)
{
    BeginUpdate();
    // The pointer is only borrowed: neither this setter nor the destructor deletes a symbol.
    fSymbol = Value;
    EndUpdate();
}

int TGostElement::Width() const
{
    return fSymbol ? fSymbol->Width() : fWidth;
}

int TGostElement::Height() const
{
    return fSymbol ? fSymbol->Height() : fHeight;
}

void TGostElement::SetCaption(const QString &Value)
{
    if (Value == fCaption)
        return;
    fCaption = Value;
    // The labels get an empty update cycle because the text they show has changed while their own
    // fields have not.
    for (TGostSchemeObject *c : fCaptions) {
        c->BeginUpdate();
        c->EndUpdate();
    }
}

void TGostElement::SetInEdit(bool Value)
{
    if (Value == fInEdit)
        return;
    TGostSchemeObject::SetInEdit(Value);
    if (Value) {
        MakeDepends();
    } else if (fDepends) {
        // Saving has to come before freeing, as the edited dependents are gone afterwards.
        fDepends->Save();
        FreeDepends();
    }
}

TRealRect TGostElement::GetFrameRect() const
{
    // Without a symbol the frame is fWidth by fHeight centred on the position: 10 by 10 at (50,
    // 50) spans 45 to 55 on both axes.
    if (!fSymbol)
        return {fPosition.X - fWidth / 2.0, fPosition.X + fWidth / 2.0, fPosition.Y - fHeight / 2.0, fPosition.Y + fHeight / 2.0};
    return Moved(fSymbol->GetRect(true, fAngle, fMirrorH, fMirrorV), fPosition);
}

TRealRect TGostElement::GetScaledRect(double _Sc, double _HP, double _VP) const
{
    if (!fSymbol)
        return TGostSchemeObject::GetScaledRect(_Sc, _HP, _VP);
    const TRealRect r = Moved(fSymbol->GetRect(true, fAngle, fMirrorH, fMirrorV), fPosition);
    // One pixel is added on each side after scaling. With _Sc = 2 and _HP = 30, a left edge at 40
    // and a right edge at 60 become 49 and 91.
    return {r.Left * _Sc - _HP - 1, r.Right * _Sc - _HP + 1, r.Top * _Sc - _VP - 1, r.Bottom * _Sc - _VP + 1};
}

bool TGostElement::SaveXY(TClientDataSet &cdsGraph) const
{
    return SavePointField(cdsGraph, fPosition);
}

bool TGostElement::LoadXY(TClientDataSet &cdsGraph)
{
    return LoadPointField(cdsGraph, fPosition);
}

// Extends the base list with caption, position and symbol. Edits go through the setters, so a
// typed position is snapped and moves the dependents too. The lambdas hold this, so they must not
// be called after the element is destroyed.
TElemProperties TGostElement::GetProperties()
{
    TElemProperties r = TGostSchemeObject::GetProperties();
    auto cap = std::make_unique<TStringProperty>(QStringLiteral("Наименование"), true);
    cap->UpdateValue = [this] { return fCaption; };
    cap->SetValue = [this](const QString &v) { SetCaption(v); };
    r.push_back(std::move(cap));
    auto pos = std::make_unique<TVertexProperty>(QStringLiteral("Положение"), true);
    pos->SetCoordType(ctMM);
    pos->UpdateValue = [this] { return fPosition; };
    pos->SetValue = [this](const TRealPoint &v) { SetPosition(v); };
    r.push_back(std::move(pos));
    auto sym = std::make_unique<TSymbolProperty>(QStringLiteral("Символ"), true, TypeInd());
    sym->UpdateValue = [this] { return fSymbol; };
    sym->SetValue = [this](TSymbol *const &v) { SetSymbol(v); };
    r.push_back(std::move(sym));
    return r;
}

void TGostElement::LoadFromBase(TClientDataSet &cdsGraph, TClientDataSet *cdsDop)
{
    // A column absent from the data set leaves its field at the current value, so rows with fewer
    // columns can be loaded too.
    LoadRow(cdsGraph, cdsDop, [&] {
        if (TField *f = cdsGraph.FindField(u"Angle"))
            fAngle = f->AsFloat();
        if (TField *f = cdsGraph.FindField(u"MirrorH"))
            fMirrorH = f->AsBoolean();
        if (TField *f = cdsGraph.FindField(u"MirrorV"))
            fMirrorV = f->AsBoolean();
        if (TField *f = cdsGraph.FindField(u"Caption"))
            fCaption = f->AsString();
        // A symbol id is looked up together with TypeInd(), the element's own kind. SaveCommonRow
        // writes 0 here for an element without a symbol.
        if (TField *f = cdsGraph.FindField(u"Vid"))
            fSymbol = SymbolsManadger.GetByTypeAndId(TypeInd(), f->AsInteger());
    });
}

void TGostElement::LoadPersonalInfo(TClientDataSet &, TClientDataSet &)
{
    // With no codes left the whole symbol is drawn.
    ClearSymbolCods();
}

void TGostElement::SaveCommonRow(bool WithMirror)
{
    SaveRow([&](TClientDataSet &ds) {
        ds.FieldByName(u"Caption").SetAsString(fCaption);
        ds.FieldByName(u"Angle").SetAsFloat(fAngle);
        if (WithMirror) {
            ds.FieldByName(u"MirrorH").SetAsBoolean(fMirrorH);
            ds.FieldByName(u"MirrorV").SetAsBoolean(fMirrorV);
        }
        ds.FieldByName(u"Vid").SetAsInteger(fSymbol ? fSymbol->Id() : 0);
    });
}

void TGostElement::SaveToBase()
{
    // The common row goes first, then the kind row, then the base class's part. An EAbort from one
    // step skips the rest, closes cdsSchema and shows its text, so the caller gets no exception of
    // that type from here.
    try {
        SaveCommonRow(true);
        SavePersonalInfo(DM->cdsUchastki);
        TGostSchemeObject::SaveToBase();
    } catch (const EAbort &e) {
        DM->cdsSchema.Close();
        ShowAbort(e.Text());
    }
}

double TGostElement::Snap(double v) const
{
    const double step = fParent ? fParent->GridStep() : 0;
    // With a step of 5, 12 gives 10 and 12.5 gives 15, since std::round takes halves away from
    // zero. A step of 0 or no parent leaves the value as it is.
    return step > 0 ? std::round(v / step) * step : v;
}

void TGostElement::Offset(double _dX, double _dY, bool _OffsetDepends, bool _NeedUpdate)
{
    if (!IsVisible() || IsLocked())
        return;
    if (_NeedUpdate)
        BeginUpdate();
    fPosition.Offset(_dX, _dY);
    // Without _NeedUpdate there is no update cycle, but the stored rectangle must still follow the
    // new position.
    if (_NeedUpdate)
        EndUpdate();
    else
        UpdateRect();
    if (_OffsetDepends && fDepends)
        fDepends->Offset(_dX, _dY, -1, false);
    TGostSchemeObject::Offset(_dX, _dY, _OffsetDepends, _NeedUpdate);
}

void TGostElement::OffsetInGroup(double _dX, double _dY)
{
    if (!IsVisible() || IsLocked())
        return;
    BeginUpdate();
    fPosition.Offset(_dX, _dY);
    EndUpdate();
    if (fDepends)
        fDepends->Offset(_dX, _dY, -1, true);
    // The qualified call runs the base class's own version. A virtual call would reach
    // TGostElement::Offset and shift fPosition a second time.
    TGostSchemeObject::Offset(_dX, _dY, true, true);
}

void TGostElement::Cancel()
{
    TGostSchemeObject::Cancel();
    if (fId >= 0)
        EndUpdate();
}

void TGostElement::AlignToGrid()
{
    if (!fParent || !fParent->UseAlignToGrid())
        return;
    // Going through the virtual Offset keeps hidden and locked elements in place and lets a
    // derived class refuse the shift.
    Offset(Snap(fPosition.X) - fPosition.X, Snap(fPosition.Y) - fPosition.Y, true, true);
}

bool TGostElement::MessageHandler(TMessage &Message)
{
    switch (Message.Msg) {
    case elm_ROTATE:
        if (Message.WParam == 0)
            SetAngle(fAngle - 90);
        else if (Message.WParam == 1)
            SetAngle(fAngle + 90);
        return true;
    case elm_DISPAREA:
        ShowDispArea();
        return true;
    case elm_MIRROR:
        if (Message.WParam == 0)
            SetMirrorH(!fMirrorH);
        else if (Message.WParam == 1)
            SetMirrorV(!fMirrorV);
        return true;
    case WM_MOUSEMOVE: {
        // Just a drag with the left button alone is handled here, because WParam must equal
        // MK_LBUTTON exactly; a held Ctrl or Shift sends the message to the base class.
        if (!fParent || fParent->FormMode() != gmdEdit || fParent->Operation() != ooMove || Message.WParam != MK_LBUTTON)
            break;
        const TSchemViewParams &v = fParent->ViewParams();
        TRealPoint now = MessageToPoint(Message);
        const TPoint o = fParent->OldPoint();
        TRealPoint old{double(o.X), double(o.Y)};
        // Both ends of the move are snapped, so their difference is a whole number of grid steps.
        // With step 5, scale 2 and no scroll, a pointer going from 21 to 27 is 10.5 to 13.5 in
        // scheme units, snaps to 10 and 15, and shifts the element by 5.
        if (fParent->UseAlignToGrid()) {
            auto snap = [&](TRealPoint p) {
                const TRealPoint u = v.ScreenToLocal(p);
                return v.LocalToScreen(Snap(u.X), Snap(u.Y));
            };
            now = snap(now);
            old = snap(old);
            // Message is a reference, so the caller sees the snapped pointer position after this
            // call.
            Message = TMessage::Make(Message.Msg, Message.WParam, RoundToInt(now.X), RoundToInt(now.Y));
        }
        Offset((now.X - old.X) / v.dScale, (now.Y - old.Y) / v.dScale, true, true);
        return true;
    }
    case WM_LBUTTONDOWN:
        if (fParent && fParent->Operation() == ooMove) {
            // The drag adds whole grid steps, so an element that starts off the grid would stay
            // off it unless it is aligned first.
            AlignToGrid();
            return false;
        }
        if (fParent && fParent->Operation() == ooRotate) {
            SetAngle(fAngle + 90);
            return true;
        }
        return false;
    default:
        break;
    }
    return TGostSchemeObject::MessageHandler(Message);
}

int TGostElement::PivotsCount() const
{
    return fSymbol ? fSymbol->PivotsCount() : 0;
}

TRealPoint TGostElement::GetPivot(int _Ind) const
{
    // An index out of range, or no symbol, gives the element's own position, so callers need no
    // check of their own.
    if (!fSymbol || _Ind < 0 || _Ind >= fSymbol->PivotsCount())
        return fPosition;
    return PlacePivot(fSymbol->GetPivot(_Ind), fSymbol->Center(), fAngle, fMirrorH, fMirrorV, fPosition);
}

int TGostElement::GetNearPivot(const TRealPoint &_P) const
{
    // Stays -1 when there are no pivots. The strict comparison below makes the lower index win at
    // equal distances.
    int best = -1;
    double dist = 10000000;
    for (int i = 0; i < PivotsCount(); ++i) {
        const double d = GetPivot(i).Distance(_P);
        if (d < dist) {
            dist = d;
            best = i;
        }
    }
    return best;
}

int TGostElement::HitPivots(const TRealPoint &_P, bool) const
{
    for (int i = 0; i < PivotsCount(); ++i) {
        const TRealPoint p = GetPivot(i);
        // The hit area is a square, not a circle, and its border is outside: a difference of 3.9
        // on both axes hits, 4 on either misses. The first matching pivot wins.
        if (std::abs(p.X - _P.X) < 4 && std::abs(p.Y - _P.Y) < 4)
            return i;
    }
    return -1;
}

QString TGostElement::PivotCod(int _Ind) const
{
    return fSymbol ? fSymbol->GetPivotCod(_Ind) : QString();
}

bool TGostElement::IntersectRect(const TRect &_Rect) const
{
    // Only the element's position is tested, not its outline, and the right and bottom edges of
    // the rectangle are exclusive.
    const TPoint p = fPosition.AsPoint();
    return p.X >= _Rect.Left && p.X < _Rect.Right && p.Y >= _Rect.Top && p.Y < _Rect.Bottom;
}

void TGostElement::PaintDefFigure(const TSchemViewParams &V) const
{
    const TRealRect r = GetScaledRect(V.dScale, V.DeltaX, V.DeltaY);
    // A QRect built from two points returns the second one unchanged from right() and bottom(), so
    // the differences below are the true extents; width() would be one larger.
    const QRect q(QPoint(int(std::floor(r.Left)), int(std::floor(r.Top))), QPoint(int(std::ceil(r.Right)), int(std::ceil(r.Bottom))));
    QPainter &p = *V.Cnv;
    p.save();
    p.setPen(QPen(ColorToQColor(fColBorder), 1, Qt::SolidLine));
    p.setBrush(ColorToQColor(fColBgnd));
    p.drawEllipse(QRectF(q.left(), q.top(), q.right() - q.left(), q.bottom() - q.top()));
    p.restore();
}

void TGostElement::Paint(const TSchemViewParams &_ViewParams)
{
    if (!fCanPaint || !IsVisible() || !IsInView(_ViewParams) || !_ViewParams.Cnv)
        return;
    if (!fSymbol) {
        PaintDefFigure(_ViewParams);
        return;
    }
    TSchemViewParams v = _ViewParams;
    const TPoint s = _ViewParams.LocalToScreen(fPosition).AsPoint();
    // Screen coordinates are local times scale minus delta, so a delta of -s puts the symbol's
    // local origin on the element's screen point.
    v.DeltaX = -s.X;
    v.DeltaY = -s.Y;
    const TGostFormMode mode = fParent ? fParent->FormMode() : gmdView;
    // Pivots are shown in the edit and link modes only, and there for an element being edited or
    // the one under the pointer.
    const bool pivots = (mode == gmdEdit || mode == gmdSetLink) && (fInEdit || (fParent && fParent->HitObj() == this));
    int border = -1, fill = -1;
    // Selection colours are kept out of both print modes; -1 is passed on when there is no colour
    // to override.
    if (fIsSelected && _ViewParams.PaintMode != opmPrint && _ViewParams.PaintMode != opmPrintBW) {
        border = GroupColor(cgEvery, QStringLiteral("EverySelBorder"), 0xFF0000);
        fill = GroupColor(cgEvery, QStringLiteral("EverySelBgnd"), 0xF0CAA6);
    }
    fSymbol->Paint(v, RoundToInt(fAngle), fMirrorH, fMirrorV, pivots, fSymbolCods, border, fill);
}

// --- TGostOnLineElement ------------------------------------------------------------------------

void TGostOnLineElement::SetLine(TGostSchemeLine *Value)
{
    if (Value == fLine)
        return;
    fLine = Value;
    // The nearest edge and the fraction must be found from the old position before UpdatePosition
    // moves the element onto the line. With no line both become 0 and the position stays.
    BindToLine();
    UpdateAngle();
    UpdatePosition();
}

void TGostOnLineElement::BindToLine()
{
    if (!fLine) {
        fNEdge = 0;
        fPerPos = 0;
        return;
    }
    fNEdge = fLine->GetEdgeByPoint(fPosition);
    fPerPos = fLine->GetPerPosOnEdge(fPosition, fNEdge);
}

void TGostOnLineElement::UpdateAngle()
{
    fAngle = fLine ? fLine->GetEdgeAngle(fNEdge) * 180 / M_PI : 0;
}

void TGostOnLineElement::SetNEdge(int Value)
{
    if (Value == fNEdge)
        return;
    fNEdge = Value;
    UpdatePosition();
}

void TGostOnLineElement::UpdatePosition()
{
    if (!fLine)
        return;
    BeginUpdate();
    // A fraction above 1 passes to the next edge once: 1.2 on edge 0 of a three-vertex line
    // becomes 0.2 on edge 1, while on edge 1, the last, it is cut to 1.
    if (fPerPos > 1) {
        if (fNEdge + 1 < fLine->VertexCount() - 1) {
            ++fNEdge;
            fPerPos -= 1;
        } else {
            fPerPos = 1;
        }
    }
    const TRealPoint p = fLine->PositionOnEdge(fNEdge, fPerPos);
    // The labels move before fPosition is replaced, because their shift is measured from the old
    // position.
    for (TGostSchemeObject *c : fCaptions)
        c->Offset(p.X - fPosition.X, p.Y - fPosition.Y, true, true);
    fPosition = p;
    UpdateAngle();
    EndUpdate();
}

void TGostOnLineElement::MoveAlongLine(double Distance)
{
    if (!fLine || fLine->VertexCount() < 2)
        return;
    const auto &pts = fLine->Points();
    const int last = fLine->VertexCount() - 2;
    // A line of n vertices has edges 0 to n - 2, and the stored index may lie outside that, as
    // SetNEdge does not check it.
    fNEdge = std::clamp(fNEdge, 0, last);
    const double len = pts[size_t(fNEdge)].Distance(pts[size_t(fNEdge + 1)]);
    // Distance becomes a fraction of the current edge's length: 30 on an edge of 100 adds 0.3. An
    // edge of zero length adds nothing, which avoids dividing by zero.
    fPerPos += len > 0 ? Distance / len : 0;
    // A long move passes as many segments as it needs and never leaves the line.
    while (fPerPos > 1 && fNEdge < last) {
        ++fNEdge;
        fPerPos -= 1;
    }
    while (fPerPos < 0 && fNEdge > 0) {
        --fNEdge;
        fPerPos += 1;
    }
    // What is still outside 0 to 1 here lies beyond an end of the line, so the element stops at
    // its first or last vertex.
    fPerPos = std::clamp(fPerPos, 0.0, 1.0);
    const TRealPoint p = fLine->PositionOnEdge(fNEdge, fPerPos);
    for (TGostSchemeObject *c : fCaptions)
        c->Offset(p.X - fPosition.X, p.Y - fPosition.Y, true, false);
    fPosition = p;
    UpdateAngle();
    // No update cycle is run here; MessageHandler puts its own BeginUpdate and EndUpdate around
    // the call.
    UpdateRect();
}

void TGostOnLineElement::SaveOnLine()
{
    int id = fId, tip = TypeInd();
    CallElemsSchems(fParent, id, tip, opOnLine);
}

void TGostOnLineElement::LoadPersonalInfo(TClientDataSet &cdsGraph, TClientDataSet &cdsDop)
{
    TGostElement::LoadPersonalInfo(cdsGraph, cdsDop);
    TField *f = cdsDop.FindField(u"IdPipe");
    if (!f || !fParent)
        return;
    BaseElements::TSchemObjectsArr *lines = fParent->ElemsArr(kobLine);
    // Only the line's id is stored, so SetLine works out edge and fraction from fPosition, which
    // has to be loaded by then. An id that finds no line leaves the binding as it was.
    if (auto *line = lines ? dynamic_cast<TGostSchemeLine *>(lines->Find(f->AsInteger(), true)) : nullptr)
        SetLine(line);
}

void TGostOnLineElement::SavePersonalInfo(TClientDataSet &cdsGraph)
{
    cdsGraph.Open();
    if (cdsGraph.IsEmpty() || !cdsGraph.FindField(u"IdPipe")) {
        cdsGraph.Close();
        return;
    }
    cdsGraph.Edit();
    cdsGraph.FieldByName(u"IdPipe").SetAsInteger(fLine ? fLine->Id() : 0);
    cdsGraph.Post();
    ApplyUpdatesOrShow(cdsGraph, CapText("Проблемы при сохранении объекта \"%1\""));
    cdsGraph.Close();
}

void TGostOnLineElement::SaveToBase()
{
    try {
        SaveCommonRow(false);
    } catch (const EAbort &e) {
        DM->cdsSchema.Close();
        ShowAbort(e.Text());
        // After a failed common row the base save must not run.
        return;
    }
    TGostElement::SaveToBase();
}

void TGostOnLineElement::Offset(double _dX, double _dY, bool _OffsetDepends, bool _NeedUpdate)
{
    // The base class's drag and AlignToGrid both pass true, so neither can pull the element off
    // its line.
    if (!_OffsetDepends)
        TGostElement::Offset(_dX, _dY, false, _NeedUpdate);
}

bool TGostOnLineElement::MessageHandler(TMessage &Message)
{
    if (Message.Msg == WM_MOUSEMOVE && Message.WParam == MK_LBUTTON && IsVisible() && !IsLocked() && fParent) {
        if (fLine && fLine->VertexCount() >= 2) {
            BeginUpdate();
            const TPoint o = fParent->OldPoint();
            // Pointer movement counts along one axis only: Y when the angle is 45 degrees or more
            // either way, otherwise X.
            const bool alongY = std::abs(fAngle) >= 45;
            double d = (alongY ? Message.Y() - o.Y : Message.X() - o.X) / fParent->ViewParams().dScale;
            const auto &pts = fLine->Points();
            const int e = std::clamp(fNEdge, 0, fLine->VertexCount() - 2);
            const TRealPoint a = pts[size_t(e)], b = pts[size_t(e + 1)];
            // MoveAlongLine counts from a to b, so the sign flips when the edge runs against the
            // axis. On an edge from (0, 100) to (0, 0), dragging down by 10 gives -10, which moves
            // the element back towards a, and so down.
            if (alongY ? b.Y < a.Y : b.X < a.X)
                d = -d;
            MoveAlongLine(d);
            // The next move is measured from here; otherwise the distance already covered would be
            // added again.
            fParent->SetOldPoint({Message.X(), Message.Y()});
            EndUpdate();
        }
        return false;
    }
    // The angle follows the edge, so turning is refused here and for the click below.
    if (Message.Msg == elm_ROTATE)
        return false;
    if (Message.Msg == WM_LBUTTONDOWN && fParent && fParent->Operation() == ooRotate)
        return false;
    return TGostElement::MessageHandler(Message);
}
