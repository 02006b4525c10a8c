/*
 * Implements a straight bar that the user draws, edits, stores and prints on a scheme. One vertex
 * array, fPix, is the shared state: its front and back are the ends, the vertices between are
 * nodes, and the geometry, hit testing and painting derive from it. Drawing goes StartNew,
 * DragNew, FinishNew; later mouse input reaches MessageHandler, which remembers the pressed vertex
 * in the host and turns each drag step into Offset or MoveVertex. Lines attached to the bar follow
 * through fDepends, which SetInEdit sets up on entering editing and saves and frees on leaving.
 */
#include "internal_schemes/elements/ElectroShina.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/core/TextError.h"
#include "internal_schemes/model/GostGeometryField.h"
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kDefaultWidthMM = 5.0;
constexpr double kNodeGap = 10;
constexpr double kEndHit = 4;

} // namespace

TElectro_Shina::TElectro_Shina(TGostSchemeHost *_Parent, TGostObjType _Row) : TGostSchemeObject(_Parent, _Row)
{
    fPix = {{0, 0}, {0, 0}};
}

void TElectro_Shina::SetColor(int Value)
{
    if (Value == fColor)
        return;
    BeginUpdate();
    fColor = Value;
    EndUpdate();
}

void TElectro_Shina::SetWidth(double Value)
{
    if (Value == fWidth)
        return;
    BeginUpdate();
    fWidth = Value;
    EndUpdate();
}

double TElectro_Shina::WidthPix() const
{
    return fWidth * ScreenPixelsPerInch() / 25.4;
}

void TElectro_Shina::SetWidthPix(double Value)
{
    // Two decimals keep a pixel width from leaving a long fraction: 19 pixels at 96 per inch give
    // 5.027 mm, stored as 5.03.
    const double mm = std::round(Value * 25.4 / ScreenPixelsPerInch() * 100) / 100;
    if (mm != fWidth)
        SetWidth(mm);
}

double TElectro_Shina::UselSize() const
{
    return ScreenPixelsPerInch() * 2 / 25.4;
}

bool TElectro_Shina::IsHorz() const
{
    return fPix.size() >= 2 && std::abs(fPix[0].X - fPix[1].X) > 0.5;
}

void TElectro_Shina::SetPoints(const TRealPointsArr &Value)
{
    BeginUpdate();
    fPix = Value;
    EndUpdate();
}

TRealPoint TElectro_Shina::Snapped(const TRealPoint &P) const
{
    // A step of zero or less returns the point unchanged, which also keeps the division below from
    // dividing by zero. With a step of 5, X 12 becomes 10 and 13 becomes 15.
    const double step = fParent ? fParent->GridStep() : 0;
    if (!fParent || !fParent->UseAlignToGrid() || step <= 0)
        return P;
    return {std::round(P.X / step) * step, std::round(P.Y / step) * step};
}

void TElectro_Shina::StartNew(const TRealPoint &_P)
{
    const TRealPoint p = Snapped(_P);
    fPix = {p, p};
    UpdateRect();
}

void TElectro_Shina::DragNew(const TRealPoint &P)
{
    BeginUpdate();
    const TRealPoint o = fPix[0];
    fPix[1] = std::abs(P.X - o.X) >= std::abs(P.Y - o.Y) ? TRealPoint{P.X, o.Y} : TRealPoint{o.X, P.Y};
    EndUpdate();
}

void TElectro_Shina::FinishNew(const TRealPoint &_P)
{
    const TRealPoint o = fPix[0];
    const TRealPoint p = std::abs(_P.Y - o.Y) > std::abs(_P.X - o.X) ? TRealPoint{o.X, _P.Y} : TRealPoint{_P.X, o.Y};
    fPix.resize(2);
    // Snapping keeps the bar axis-parallel because StartNew already put the shared coordinate on
    // the grid, so only the free coordinate changes.
    fPix[1] = Snapped(p);
    UpdateRect();
    if (fParent && fParent->CreateElemsWithCap())
        fParent->NewCaption(this, {double(MidleX()), CaptionPoint().Y});
}

TRealPoint TElectro_Shina::CaptionPoint() const
{
    const TRealPoint m = Midle();
    // Measured from the bar's axis, not its edge: 5 mm at 96 pixels per inch gives 18.9 + 10 =
    // 28.9.
    const double up = WidthPix() + 10;
    if (IsHorz())
        return {m.X, m.Y - up};
    return {m.X, std::min(fPix.front().Y, fPix.back().Y) - up};
}

bool TElectro_Shina::AddNode(const TRealPoint &P)
{
    if (fPix.size() < 2)
        return false;
    const bool h = IsHorz();
    auto axis = [h](const TRealPoint &p) { return h ? p.X : p.Y; };
    const double a = axis(fPix.front()), b = axis(fPix.back()), v = axis(P);
    if (!(v > std::min(a, b) && v < std::max(a, b)))
        return false;
    for (const TRealPoint &q : fPix)
        if (std::abs(axis(q) - v) < kNodeGap)
            return false;
    const TRealPoint s = Snapped(P);
    BeginUpdate();
    // The new node goes right after the first vertex whatever its position, so the inner vertices
    // are not sorted along the bar; code that needs the extent must use front and back. The cross
    // coordinate is copied from fPix[0] to keep the bar straight.
    fPix.insert(fPix.begin() + 1, h ? TRealPoint{s.X, fPix[0].Y} : TRealPoint{fPix[0].X, s.Y});
    EndUpdate();
    return true;
}

bool TElectro_Shina::DeleteNode(const TRealPoint &P)
{
    const int i = HitPivots(P, false);
    if (i <= 0 || i >= int(fPix.size()) - 1)
        return false;
    BeginUpdate();
    fPix.erase(fPix.begin() + i);
    EndUpdate();
    return true;
}

bool TElectro_Shina::MoveVertex(int Ind, double dX, double dY)
{
    if (Ind < 0 || Ind >= int(fPix.size()))
        return false;
    const bool h = IsHorz();
    (h ? dY : dX) = 0;
    auto axis = [h](const TRealPoint &p) { return h ? p.X : p.Y; };
    const TRealPoint old = fPix[size_t(Ind)];
    const double to = axis(old) + (h ? dX : dY);
    for (int i = 0; i < int(fPix.size()); ++i) {
        if (i == Ind)
            continue;
        // Both tests must hold to refuse, so vertices already closer than 10 can still be pulled
        // apart. With another vertex at 60, moving from 50 to 53 is refused (7, was 10), while
        // moving from 55 to 52 passes (8, was 5).
        const double now = std::abs(axis(old) - axis(fPix[size_t(i)])), after = std::abs(to - axis(fPix[size_t(i)]));
        if (after < kNodeGap && after < now) {
            BeginUpdate();
            EndUpdate();
            return false;
        }
    }
    BeginUpdate();
    fPix[size_t(Ind)] = Snapped({old.X + dX, old.Y + dY});
    EndUpdate();
    // The lines get the shift the vertex really made after snapping, not dX and dY, or they would
    // drift off the bar.
    if (fDepends)
        fDepends->Offset(fPix[size_t(Ind)].X - old.X, fPix[size_t(Ind)].Y - old.Y, Ind, false);
    return true;
}

void TElectro_Shina::SetInEdit(bool Value)
{
    // The old state is read before the base call so that only a real change creates or releases
    // the dependents; setting the same value twice must not rebuild them.
    const bool was = fInEdit;
    TGostSchemeObject::SetInEdit(Value);
    if (Value && !was)
        MakeDepends();
    else if (!Value && was && fDepends) {
        fDepends->Save();
        FreeDepends();
    }
}

TRealRect TElectro_Shina::GetFrameRect() const
{
    if (fPix.size() < 2)
        return {};
    TRealRect r{fPix.front().X, fPix.back().X, fPix.front().Y, fPix.back().Y};
    // The ends may be stored right to left or bottom to top, so the rectangle is put in order
    // before it is widened.
    r.MakeValid();
    const double half = WidthPix() / 2;
    if (IsHorz()) {
        r.Top = fPix[0].Y - half;
        r.Bottom = fPix[0].Y + half;
        r.Left -= 3;
        r.Right += 3;
    } else {
        r.Left = fPix[0].X - half;
        r.Right = fPix[0].X + half;
        r.Top -= 3;
        r.Bottom += 3;
    }
    return r;
}

TRealPoint TElectro_Shina::GetPivot(int _Ind) const
{
    return VertexAt(fPix, _Ind);
}

int TElectro_Shina::GetNearPivot(const TRealPoint &_P) const
{
    int best = -1;
    double d = 0;
    for (int i = 1; i + 1 < int(fPix.size()); ++i) {
        const double e = _P.Distance(fPix[size_t(i)]);
        if (best < 0 || e < d) {
            best = i;
            d = e;
        }
    }
    return best;
}

int TElectro_Shina::HitPivots(const TRealPoint &_P, bool _WithEdge) const
{
    const int n = int(fPix.size());
    for (int i = 0; i < n; ++i) {
        const bool end = i == 0 || i == n - 1;
        if (end && !_WithEdge)
            continue;
        // The target is a square around the vertex: under 4 units each way for an end, under half
        // the node size for a node, about 3.8 at 96 pixels per inch. The lowest matching index
        // wins.
        const double tol = end ? kEndHit : UselSize() / 2;
        if (std::abs(fPix[size_t(i)].X - _P.X) < tol && std::abs(fPix[size_t(i)].Y - _P.Y) < tol)
            return i;
    }
    return -1;
}

bool TElectro_Shina::IntersectRect(const TRect &_Rect) const
{
    return AnyVertexIn(fPix, _Rect);
}

TRealPoint TElectro_Shina::Midle() const
{
    TVertexArr v;
    v.CopyFrom(fPix);
    return v.GetCenterLine();
}

void TElectro_Shina::Offset(double _dX, double _dY, bool _OffsetDepends, bool _NeedUpdate)
{
    if (!IsVisible() || IsLocked())
        return;
    if (_NeedUpdate)
        BeginUpdate();
    for (TRealPoint &p : fPix)
        p.Offset(_dX, _dY);
    if (_NeedUpdate)
        EndUpdate();
    else
        UpdateRect();
    if (_OffsetDepends && fDepends)
        fDepends->Offset(_dX, _dY, -1, false);
    TGostSchemeObject::Offset(_dX, _dY, _OffsetDepends, _NeedUpdate);
}

// Shifts the whole bar by what its first vertex needs, so the spacing of the vertices survives:
// with a step of 5, a first vertex at (12, 7) moves everything by (-2, -2). Offset refuses hidden
// or locked bars, so those stay put.
void TElectro_Shina::AlignToGrid()
{
    if (fPix.empty())
        return;
    const TRealPoint s = Snapped(fPix[0]);
    if (s.X != fPix[0].X || s.Y != fPix[0].Y)
        Offset(s.X - fPix[0].X, s.Y - fPix[0].Y, true, true);
}

bool TElectro_Shina::SaveXY(TClientDataSet &cdsGraph) const
{
    TField *f = cdsGraph.FindField(u"XY");
    if (!f)
        return false;
    f->SetAsBytes(WriteBusXY(fPix));
    return true;
}

bool TElectro_Shina::LoadXY(TClientDataSet &cdsGraph)
{
    TField *f = cdsGraph.FindField(u"XY");
    // Parsed into a local array so that unreadable data or fewer than two points leaves the
    // present vertices untouched.
    TRealPointsArr pts;
    if (!f || !ReadBusXY(f->AsBytes(), pts) || pts.size() < 2)
        return false;
    fPix = std::move(pts);
    return true;
}

TElemProperties TElectro_Shina::GetProperties()
{
    // The callbacks capture this, so the returned properties must not outlive the bar.
    TElemProperties r = TGostSchemeObject::GetProperties();
    auto cap = std::make_unique<TStringProperty>(QStringLiteral("Наименование"), true);
    cap->UpdateValue = [this] { return fCaption; };
    cap->SetValue = [this](const QString &v) { SetCaption(v); };
    r.push_back(std::move(cap));
    auto width = std::make_unique<TFloatProperty>(QStringLiteral("Толщина"), true);
    width->UpdateValue = [this] { return fWidth; };
    width->SetValue = [this](const double &v) { SetWidth(v); };
    r.push_back(std::move(width));
    auto color = std::make_unique<TColorProperty>(QStringLiteral("Цвет"), true);
    color->UpdateValue = [this] { return fColor; };
    color->SetValue = [this](const int &v) { SetColor(v); };
    r.push_back(std::move(color));
    return r;
}

void TElectro_Shina::LoadFromBase(TClientDataSet &cdsGraph, TClientDataSet *cdsDop)
{
    // Fields are assigned directly, without the setters, and a missing field keeps the present
    // value. "Angle" carries the width in millimetres; 0 or less becomes 5.
    LoadRow(cdsGraph, cdsDop, [&] {
        if (TField *f = cdsGraph.FindField(u"Caption"))
            fCaption = f->AsString();
        if (TField *f = cdsGraph.FindField(u"Angle"))
            fWidth = f->AsFloat() > 0 ? f->AsFloat() : kDefaultWidthMM;
        if (TField *f = cdsGraph.FindField(u"Vid"))
            fColor = f->AsInteger();
    });
}

void TElectro_Shina::SaveToBase()
{
    try {
        SaveRow([&](TClientDataSet &ds) {
            ds.FieldByName(u"Caption").SetAsString(fCaption);
            ds.FieldByName(u"Angle").SetAsFloat(fWidth > 0 ? fWidth : kDefaultWidthMM);
            ds.FieldByName(u"Vid").SetAsInteger(fColor);
        });
        TGostSchemeObject::SaveToBase();
    } catch (const EAbort &e) {
        ShowAbort(e.Text());
    }
}

bool TElectro_Shina::MessageHandler(TMessage &Message)
{
    if (Message.Msg != WM_MOUSEMOVE && Message.Msg != WM_LBUTTONDOWN)
        return TGostSchemeObject::MessageHandler(Message);
    if (!fParent || fParent->FormMode() != gmdEdit)
        return TGostSchemeObject::MessageHandler(Message);
    const TSchemViewParams &v = fParent->ViewParams();
    const TRealPoint p = v.ScreenToLocal(MessageToPoint(Message));
    const TGostOperation op = fParent->Operation();
    if (Message.Msg == WM_LBUTTONDOWN) {
        // The pressed vertex is kept in the host for the moves that follow; -1 means that no
        // vertex was hit and the whole bar will move.
        if (op == ooMove)
            fParent->SetHitPivot(HitPivots(p, true));
        else if (op == ooAddPivot)
            AddNode(p);
        else if (op == ooDelPivot)
            DeleteNode(p);
        return true;
    }
    if (!(Message.WParam & MK_LBUTTON))
        return false;
    if (op == ooNewShina) {
        DragNew(p);
        return true;
    }
    if (op != ooMove)
        return false;
    const TPoint o = fParent->OldPoint();
    // Both positions are snapped before subtracting, so with alignment on the shift is a whole
    // number of steps: with a step of 10, a drag from 12 to 17 counts as 10 to 20.
    const TRealPoint now = Snapped(p), old = Snapped(v.ScreenToLocal(TRealPoint{double(o.X), double(o.Y)}));
    if (fParent->UseAlignToGrid()) {
        const TRealPoint s = v.LocalToScreen(now.X, now.Y);
        // Message is a reference, so the caller goes on with the snapped screen position instead
        // of the raw one.
        Message = TMessage::Make(Message.Msg, Message.WParam, RoundToInt(s.X), RoundToInt(s.Y));
    }
    const int hit = fParent->HitPivot();
    if (hit < 0)
        Offset(now.X - old.X, now.Y - old.Y, true, true);
    else
        MoveVertex(hit, now.X - old.X, now.Y - old.Y);
    return true;
}

void TElectro_Shina::Paint(const TSchemViewParams &V)
{
    if (!fCanPaint || !IsVisible() || !V.Cnv || !IsInView(V) || fPix.size() < 2)
        return;
    QPainter &p = *V.Cnv;
    p.save();
    auto sx = [&V](double x) { return x * V.dScale - V.DeltaX; };
    auto sy = [&V](double y) { return y * V.dScale - V.DeltaY; };
    // A bar still being drawn shows only a dotted line; this early exit needs its own restore to
    // match the save above.
    if (fParent && fParent->Operation() == ooNewShina && fParent->CurrObj() == this) {
        p.setPen(QPen(ColorToQColor(0x008000), 1, Qt::DotLine));
        p.drawLine(QPointF(sx(fPix[0].X), sy(fPix[0].Y)), QPointF(sx(fPix[1].X), sy(fPix[1].Y)));
        p.restore();
        return;
    }
    const double half = WidthPix() / 2;
    TRealRect r{fPix.front().X, fPix.back().X, fPix.front().Y, fPix.back().Y};
    r.MakeValid();
    if (IsHorz())
        r.Top = fPix[0].Y - half, r.Bottom = fPix[0].Y + half;
    else
        r.Left = fPix[0].X - half, r.Right = fPix[0].X + half;
    // Rounding outwards covers partly touched pixels. QRect counts both corners as inside, hence
    // the -1: 10.2 to 50.6 becomes 10 to 50.
    const QRect box(QPoint(int(std::floor(sx(r.Left))), int(std::floor(sy(r.Top)))), QPoint(int(std::ceil(sx(r.Right))) - 1, int(std::ceil(sy(r.Bottom))) - 1));
    const bool printing = V.PaintMode == opmPrint || V.PaintMode == opmPrintBW;
    const int sel = GroupColor(cgEvery, QStringLiteral("EverySelBgnd"), 0xFF0000);
    // Colours hold red in the low byte, so 0x0000FF is red. Editing outranks selection, and
    // selection is not shown in print.
    const int pen = fInEdit ? 0x0000FF : (fIsSelected && !printing ? sel : 0);
    const int brush = fInEdit ? 0x0000FF : (fIsSelected && !printing ? sel : fColor);
    p.setPen(QPen(ColorToQColor(pen), 1));
    p.setBrush(ColorToQColor(brush));
    p.drawRect(box);
    if (fPix.size() > 2 && (ShowNodes() || fInEdit)) {
        const double d = UselSize() * V.dScale;
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        for (size_t i = 1; i + 1 < fPix.size(); ++i)
            p.drawEllipse(QPointF(sx(fPix[i].X), sy(fPix[i].Y)), d / 2, d / 2);
    }
    if (fParent && fParent->FormMode() == gmdEdit && (fInEdit || (fParent->HitObj() == this && fParent->Operation() == ooMove))) {
        for (int i : {0, int(fPix.size()) - 1}) {
            const bool grabbed = fParent->HitPivot() == i;
            p.setPen(QPen(ColorToQColor(grabbed ? 0x008000 : 0x800000), 1));
            p.setBrush(ColorToQColor(grabbed ? 0x00FFFF : 0xFF0000));
            const QPoint c(RoundToInt(sx(fPix[size_t(i)].X)), RoundToInt(sy(fPix[size_t(i)].Y)));
            p.drawRect(QRect(c - QPoint(3, 3), QSize(7, 7)));
        }
    }
    p.restore();
}
