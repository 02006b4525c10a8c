/*
 * Keeps a connecting line as a vertex array in scheme units plus two bind nodes, the first for
 * vertex 0 and the second for the last vertex, and does its geometry, dragging, storage and
 * painting on them. A drag arrives in MessageHandler and passes through OffsetVertex, where
 * one-axis moves alternate with a clean-up that keeps the segments at right angles; releasing an
 * end leads to BindEnd, which snaps it to a pivot. Painting converts the vertices to pixels and
 * may bend them at crossings, which CalcLineIntersects must have collected beforehand. The window
 * state, such as the grabbed vertex, lives in the host and not in the line.
 */
#include "internal_schemes/model/GostSchemeLine.h"
#include "internal_schemes/model/GostObjectsArr.h"
#include "platform/ClientDataSet.h"
#include "platform/ColorPick.h"
#include "platform/MessageBox.h"
#include "platform/RasterLines.h"
#include "platform/core/TextError.h"
#include "shell/server/ClientDataModul.h"
#include "styles/LineStylesClasses.h"
#include <algorithm>
#include <QPainter>
#include <cfloat>
#include <cmath>


namespace {

// Distance from P to the segment A-B, not to the endless line through it. A segment of no length
// is measured as a point, which also keeps the division at the end away from zero.
double SegmentDistance(const TRealPoint &A, const TRealPoint &B, const TRealPoint &P)
{
    if (A.X == B.X && A.Y == B.Y)
        return P.Distance(A);
    const double abx = B.X - A.X, aby = B.Y - A.Y;
    // A negative dot product at either end means that P projects outside the segment, so the
    // nearer end counts. With A (0,0), B (10,0) and P (13,4) the second product is 3 * -10 = -30,
    // and the result is 5, the distance to B.
    if ((P.X - A.X) * abx + (P.Y - A.Y) * aby < 0 || (P.X - B.X) * -abx + (P.Y - B.Y) * -aby < 0)
        return std::min(P.Distance(A), P.Distance(B));
    // The cross product over the length gives the perpendicular: for A (0,0), B (10,0) and P (4,3)
    // it is |4*0 - 3*10| / 10 = 3.
    return std::abs((P.X - A.X) * aby - (P.Y - A.Y) * abx) / std::hypot(abx, aby);
}

// Coordinates closer than one unit are aligned; more than one apart they differ.
bool Aligned(double a, double b)
{
    return std::abs(a - b) < 1;
}

// Not the exact opposite of Aligned: two coordinates exactly one unit apart are neither aligned
// nor different, so NormalizeVertices neither merges nor splits on them.
bool Differ(double a, double b)
{
    return std::abs(a - b) > 1;
}

} // namespace

TGostSchemeLine::TGostSchemeLine(TGostSchemeHost *_Parent, TGostObjType _ObjType) : TGostSchemeObject(_Parent, _ObjType) {}

TGostSchemeLine::~TGostSchemeLine() = default;

void TGostSchemeLine::SetTol(double Value)
{
    // An unchanged value returns before the update bracket, so it causes no repaint.
    if (Value == fTol)
        return;
    BeginUpdate();
    fTol = Value;
    EndUpdate();
}

void TGostSchemeLine::SetPoints(const TRealPointsArr &Value)
{
    BeginUpdate();
    fPix = Value;
    EndUpdate();
}

int TGostSchemeLine::GetLineWidth(double Sc) const
{
    // A style's width is taken as it is, without Sc; only the plain width scales. fTol 1 at scale
    // 0.3 rounds to 0 and is raised to 1, so the line does not vanish when zoomed out.
    const int w = fLineStyle ? RoundToInt(fLineStyle->Width) : RoundToInt(fTol * Sc);
    return w == 0 ? 1 : w;
}

double TGostSchemeLine::Dlina() const
{
    double l = 0;
    for (size_t i = 1; i < fPix.size(); ++i)
        l += fPix[i - 1].Distance(fPix[i]);
    return l;
}

// Walks the segments, taking their lengths off half the total until one is longer than what is
// left; Rest is then the distance from that segment's start. Segments of 4 and 10 give half = 7,
// then 3 left, so the answer is segment 1 with Rest 3. Rest is not written when -1 is returned.
int TGostSchemeLine::MiddleEdge(double &Rest) const
{
    const double len = Dlina();
    if (len <= 0)
        return -1;
    double h = len / 2;
    for (size_t i = 1; i < fPix.size(); ++i) {
        const double c = fPix[i - 1].Distance(fPix[i]);
        // The strict comparison passes over segments of zero length, so the callers can divide by
        // the length of the segment found here.
        if (c > h) {
            Rest = h;
            return int(i - 1);
        }
        h -= c;
    }
    Rest = fPix[fPix.size() - 2].Distance(fPix.back());
    return int(fPix.size()) - 2;
}

TRealPoint TGostSchemeLine::Midle() const
{
    double h = 0;
    const int e = MiddleEdge(h);
    if (e < 0)
        return {-1, -1};
    const TRealPoint a = fPix[size_t(e)], b = fPix[size_t(e + 1)];
    const double c = a.Distance(b);
    return {double(RoundToInt(a.X + (b.X - a.X) * h / c)), double(RoundToInt(a.Y + (b.Y - a.Y) * h / c))};
}

double TGostSchemeLine::CenterAngle() const
{
    double h = 0;
    const int e = MiddleEdge(h);
    if (e < 0)
        return 0;
    const TRealPoint a = fPix[size_t(e)], b = fPix[size_t(e + 1)];
    // Near-vertical segments get one fixed value whichever way they run, so the angle does not
    // flip between plus and minus pi/2.
    if (std::abs(a.X - b.X) <= 1e-5)
        return double(float(M_PI / 2));
    // The sign is the reverse of GetEdgeAngle's, and the flip below makes the angle independent of
    // drawing direction: (0,0) to (10,10) and (10,10) to (0,0) both give about -0.785.
    const double r = -std::asin((b.Y - a.Y) / a.Distance(b));
    return a.X > b.X ? -r : r;
}

double TGostSchemeLine::GetEdgeAngle(int _NEdge) const
{
    if (_NEdge < 0 || _NEdge >= VertexCount() - 1)
        return 0;
    const TRealPoint a = fPix[size_t(_NEdge)], b = fPix[size_t(_NEdge + 1)];
    const double l = a.Distance(b);
    if (l == 0)
        return 0;
    // For a vertical segment the sign still depends on direction: pi/2 when Y grows from start to
    // end, -pi/2 when it falls.
    const double r = std::asin((b.Y - a.Y) / l);
    return a.X > b.X ? -r : r;
}

int TGostSchemeLine::GetEdgeByPoint(const TRealPoint &_XY) const
{
    // With fewer than three vertices there is at most one segment, so 0 comes back even for an
    // empty line. GetPerPosOnEdge and PositionOnEdge check the index themselves and accept that
    // answer.
    if (VertexCount() < 3)
        return 0;
    int best = 0;
    double dist = DBL_MAX;
    for (int i = 0; i + 1 < VertexCount(); ++i) {
        const double d = SegmentDistance(fPix[size_t(i)], fPix[size_t(i + 1)], _XY);
        if (d < dist) {
            dist = d;
            best = i;
        }
    }
    return best;
}

double TGostSchemeLine::GetPerPosOnEdge(const TRealPoint &_XY, int _NEdge) const
{
    if (_NEdge < 0 || _NEdge >= VertexCount() - 1)
        return 0;
    const TRealPoint a = fPix[size_t(_NEdge)], b = fPix[size_t(_NEdge + 1)];
    const double l = a.Distance(b);
    // This is the straight distance to the start, not a projection, so a point off the segment can
    // give more than 1: (8,8) against (0,0)-(10,0) gives about 1.13. PositionOnEdge does not clamp
    // the fraction either and would then land beyond the end.
    return l == 0 ? 0 : _XY.Distance(a) / l;
}

TRealPoint TGostSchemeLine::PositionOnEdge(int _NEdge, double _PerPos) const
{
    if (fPix.empty())
        return {};
    if (_NEdge < 0 || _NEdge >= VertexCount() - 1)
        return fPix.back();
    const TRealPoint a = fPix[size_t(_NEdge)], b = fPix[size_t(_NEdge + 1)];
    return {a.X + (b.X - a.X) * _PerPos, a.Y + (b.Y - a.Y) * _PerPos};
}

double TGostSchemeLine::DistanceToPoint(const TRealPoint &P) const
{
    if (fPix.empty())
        return DBL_MAX;
    if (fPix.size() == 1)
        return P.Distance(fPix[0]);
    double d = DBL_MAX;
    for (size_t i = 1; i < fPix.size(); ++i)
        d = std::min(d, SegmentDistance(fPix[i - 1], fPix[i], P));
    return d;
}

void TGostSchemeLine::Reverse()
{
    std::reverse(fPix.begin(), fPix.end());
    // The nodes must be swapped together with the vertices, since Nusel belongs to vertex 0 and
    // Kusel to the last one.
    std::swap(Nusel, Kusel);
    SaveToBase();
}

// The move is split into an X step and a Y step because MoveVertexOrtho shifts along one axis
// only. The line is normalized after each step, so the second one starts from a right-angled
// shape, and _Ind carries the renumbering from step to step.
void TGostSchemeLine::OffsetVertex(int &_Ind, double _X, double _Y)
{
    if ((_X == 0 && _Y == 0) || _Ind < 0 || _Ind >= VertexCount())
        return;
    BeginUpdate();
    if (_X != 0) {
        MoveVertexOrtho(_Ind, _X, 0);
        NormalizeVertices(_Ind);
    }
    if (_Y != 0) {
        MoveVertexOrtho(_Ind, 0, _Y);
        NormalizeVertices(_Ind);
    }
    EndUpdate();
}

// Sets the vertex freely, without moving neighbours or keeping right angles; MessageHandler uses
// it to let the loose end of a new line follow the mouse.
void TGostSchemeLine::SetVertex(int Ind, const TRealPoint &P)
{
    if (Ind < 0 || Ind >= VertexCount())
        return;
    BeginUpdate();
    fPix[size_t(Ind)] = P;
    EndUpdate();
}

void TGostSchemeLine::StartNew(const TRealPoint &_P, int _Id, int _Pivot, const QString &_Cod)
{
    Nusel.SetBind(_Id, _Pivot, _Cod);
    // The second vertex starts on top of the first so that vertex 1 already exists when the mouse
    // begins to drag it.
    fPix = {_P, _P};
    UpdateRect();
}

void TGostSchemeLine::FinishNew(const TRealPoint &_P, int _Id, int _Pivot, const QString &_Cod)
{
    Kusel.SetBind(_Id, _Pivot, _Cod);
    if (fPix.empty())
        fPix.push_back(_P);
    // Exactly two vertices are left before routing. From (0,0) to (10,6) MakeOrthogonal then gives
    // (0,0), (5,0), (5,6), (10,6).
    fPix.resize(2, _P);
    fPix[1] = _P;
    MakeOrthogonal();
    UpdateRect();
}

void TGostSchemeLine::MakeOrthogonal(const std::vector<int> &Skip)
{
    if (fPix.empty())
        return;
    BeginUpdate();
    TRealPointsArr r{fPix[0]};
    for (int i = 1; i < VertexCount(); ++i) {
        const TRealPoint v = fPix[size_t(i)];
        const TRealPoint l = r.back();
        // Skip holds indices into the old vertices, not into the growing result. Equality is exact
        // here, so even a slight slant gets an elbow, unlike the one-unit tolerance of
        // NormalizeVertices.
        if (std::find(Skip.begin(), Skip.end(), i) == Skip.end() && l.X != v.X && l.Y != v.Y) {
            const double m = (l.X + v.X) / 2;
            r.push_back({m, l.Y});
            r.push_back({m, v.Y});
        }
        r.push_back(v);
    }
    fPix = std::move(r);
    EndUpdate();
}

void TGostSchemeLine::MoveVertexOrtho(int &Ind, double dX, double dY)
{
    if (VertexCount() < 2 || Ind < 0 || Ind >= VertexCount() || !std::isfinite(dX) || !std::isfinite(dY))
        return;
    // The larger component picks the axis and the other is dropped; a tie counts as vertical.
    const bool vertical = std::abs(dY) >= std::abs(dX);
    const TRealPoint d = vertical ? TRealPoint{0, dY} : TRealPoint{dX, 0};
    // A neighbour is attached when it shares the coordinate about to change, as across a vertical
    // segment in a horizontal move. It has to shift too, or the segment would slant; a neighbour
    // along the direction of the move stays, and its segment just grows or shrinks.
    auto attached = [&](int a, int b) {
        const TRealPoint &p = fPix[size_t(a)], &q = fPix[size_t(b)];
        return vertical ? Aligned(p.Y, q.Y) : Aligned(p.X, q.X);
    };
    // The start must not leave its pivot, so a copy of it becomes the elbow that moves. Moving
    // vertex 1 of (0,0), (0,10), (20,10) by 5 in X gives (0,0), (5,0), (5,10), (20,10), and the
    // grabbed vertex becomes number 2.
    if (Ind == 1 && attached(0, 1)) {
        fPix.insert(fPix.begin() + 1, fPix[0]);
        fPix[1].Offset(d);
        Ind = 2;
    } else if (Ind >= 2 && attached(Ind - 1, Ind))
        fPix[size_t(Ind - 1)].Offset(d);
    // Counted again because the step above may have inserted a vertex; the same rule then protects
    // the last vertex.
    const int n = VertexCount();
    if (Ind == n - 2 && attached(Ind, Ind + 1)) {
        fPix.insert(fPix.begin() + Ind + 1, fPix.back());
        fPix[size_t(Ind + 1)].Offset(d);
    } else if (Ind < n - 2 && attached(Ind, Ind + 1))
        fPix[size_t(Ind + 1)].Offset(d);
    // The vertex itself moves last, since both neighbours are tested against its position before
    // the step.
    fPix[size_t(Ind)].Offset(d);
}

// The first pass handles inner vertices, dropping those whose neighbours already line up and
// splitting slanted corners in two; the second removes segments shorter than one unit on both
// axes. Ind is adjusted at each insertion or removal before it, so it keeps following the grabbed
// vertex.
void TGostSchemeLine::NormalizeVertices(int &Ind)
{
    auto n = [this] { return VertexCount(); };
    const bool inner = Ind >= 1 && Ind < n() - 1;
    for (int a = 1; a < n() - 1 && n() > 2;) {
        TRealPoint &v = fPix[size_t(a)];
        const TRealPoint prev = fPix[size_t(a - 1)], next = fPix[size_t(a + 1)];
        // The index is not advanced after a removal, because the next vertex has moved into this
        // place and needs the same test.
        if (Aligned(prev.X, next.X) || Aligned(prev.Y, next.Y)) {
            fPix.erase(fPix.begin() + a);
            if (a <= Ind)
                --Ind;
        } else if (Differ(v.X, prev.X) && Differ(v.X, next.X)) {
            // The corner becomes horizontal, vertical, horizontal: (0,0), (5,3), (10,10) turns
            // into (0,0), (5,0), (5,10), (10,10). Stepping by two skips the vertex just inserted.
            v.Y = prev.Y;
            fPix.insert(fPix.begin() + a + 1, TRealPoint{v.X, next.Y});
            if (a < Ind)
                ++Ind;
            a += 2;
        } else if (Differ(v.Y, prev.Y) && Differ(v.Y, next.Y)) {
            // The same split with the axes exchanged, reached when X is within tolerance of a
            // neighbour: (0,0), (0.5,5), (10,10) turns into (0,0), (0,5), (10,5), (10,10).
            v.X = prev.X;
            fPix.insert(fPix.begin() + a + 1, TRealPoint{next.X, v.Y});
            if (a < Ind)
                ++Ind;
            a += 2;
        } else
            ++a;
    }
    for (int i = 0; i < n() - 1 && n() > 2;) {
        // Of a short first segment the start stays: it sits on its pivot.
        if (Aligned(fPix[size_t(i)].X, fPix[size_t(i + 1)].X) && Aligned(fPix[size_t(i)].Y, fPix[size_t(i + 1)].Y)) {
            // Further along, the earlier vertex of the pair goes, which in the same way keeps the
            // last vertex in place.
            const int e = i == 0 ? 1 : i;
            fPix.erase(fPix.begin() + e);
            if (e < Ind)
                --Ind;
        } else
            ++i;
    }
    // A vertex grabbed inside the line must not turn into an end while inner vertices remain;
    // otherwise further mouse moves would drag the end, and releasing the button would rebind it.
    if (inner) {
        if (Ind == 0)
            Ind = 1;
        else if (Ind == n() - 1)
            Ind = n() - 2;
    }
    // The inner max keeps the upper bound from falling below the lower one on an empty line, which
    // std::clamp does not allow.
    Ind = std::clamp(Ind, 0, std::max(0, n() - 1));
}

// Looks up the object under the end, takes its nearest pivot and moves the end exactly onto it. An
// index that is not an end changes nothing, while finding no object, the line itself or no pivot
// clears the node. The result is not saved here.
void TGostSchemeLine::BindEnd(int Ind)
{
    if (fPix.empty() || (Ind != 0 && Ind != VertexCount() - 1) || !fParent)
        return;
    TBindNode &node = Ind == 0 ? Nusel : Kusel;
    TGostSchemeObject *o = GostHitObj(*fParent, fPix[size_t(Ind)], {gPoint, gOther}, false);
    if (!o || o == this || !o->IsPivotHolder()) {
        node.Clear();
        return;
    }
    const int c = o->GetNearPivot(fPix[size_t(Ind)]);
    if (c < 0) {
        node.Clear();
        return;
    }
    BeginUpdate();
    const TRealPoint p = o->GetPivot(c);
    const TRealPoint v = fPix[size_t(Ind)];
    // OffsetVertex may renumber its argument, so it gets a copy; Ind must stay as passed to choose
    // the node below.
    int ind = Ind;
    OffsetVertex(ind, p.X - v.X, p.Y - v.Y);
    UpdateRect();
    EndUpdate();
    // The node of the dropped end (vertices may have been inserted before the last one).
    (Ind == 0 ? Nusel : Kusel).SetBind(o->Id(), c, o->PivotCod(c));
}

void TGostSchemeLine::CorrectByIntersects(TPointsArr &Pix, const TSchemViewParams &V) const
{
    fIntersects.CorrectPix(Pix, V);
}

void TGostSchemeLine::FreeEndsOutsideSelection()
{
    TGostSelectionGroup *sel = fParent ? fParent->SelectionGroup() : nullptr;
    // Without a selection group both bound ends are freed; an Id of 0 or less is already unbound.
    for (TBindNode *node : {&Nusel, &Kusel})
        if (node->Id > 0 && !(sel && sel->HaveId(node->Id)))
            node->Clear();
}

// Handles three mouse messages in edit mode and hands other messages to the base class. While a
// new line is drawn, a move with the left button held drags vertex 1; in a move operation, press
// picks a vertex, move shifts it and release binds it if it is an end. True means that the message
// was used up here.
bool TGostSchemeLine::MessageHandler(TMessage &Message)
{
    if (Message.Msg != WM_MOUSEMOVE && Message.Msg != WM_LBUTTONDOWN && Message.Msg != WM_LBUTTONUP)
        return TGostSchemeObject::MessageHandler(Message);
    if (!fParent || fParent->FormMode() != gmdEdit)
        return false;
    const TSchemViewParams &v = fParent->ViewParams();
    const TRealPoint p = v.ScreenToLocal(MessageToPoint(Message));
    const bool left = (Message.WParam & MK_LBUTTON) != 0;
    if (fParent->Operation() == ooNewLine) {
        if (Message.Msg != WM_MOUSEMOVE)
            return false;
        if (left)
            SetVertex(1, p);
        return true;
    }
    if (fParent->Operation() != ooMove)
        return false;
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
        fParent->SetHitPivot(HitPivots(p, true));
        return false;
    case WM_MOUSEMOVE: {
        if (!left || fParent->HitPivot() < 0)
            return false;
        const TPoint o = fParent->OldPoint();
        int ind = fParent->HitPivot();
        // The mouse step is in pixels and is divided by the scale to give scheme units: 10 pixels
        // at scale 2 move the vertex by 5. OldPoint is only read here, so it has to hold the
        // previous mouse position.
        OffsetVertex(ind, (Message.X() - o.X) / v.dScale, (Message.Y() - o.Y) / v.dScale);
        // The index goes back to the host because the move may have inserted or removed vertices
        // before the grabbed one.
        fParent->SetHitPivot(ind);
        // A dragged end looks for an object of the same kinds as BindEnd does, so the target is
        // marked before release; finding none resets the hit object.
        if (ind == 0 || ind == VertexCount() - 1) {
            TGostSchemeObject *hit = GostHitObj(*fParent, VertexCount() ? fPix[size_t(ind)] : p, {gPoint, gOther}, false);
            fParent->SetHitObj(hit);
            if (hit)
                hit->EndUpdate();
        }
        return true;
    }
    default: {
        const int ind = fParent->HitPivot();
        if (ind < 0 || (ind != 0 && ind != VertexCount() - 1))
            return false;
        BindEnd(ind);
        return true;
    }
    }
}

TRealRect TGostSchemeLine::GetFrameRect() const
{
    if (fPix.empty())
        return {};
    TRealRect r{fPix[0].X, fPix[0].X, fPix[0].Y, fPix[0].Y};
    for (const TRealPoint &p : fPix) {
        r.Left = std::min(r.Left, p.X);
        r.Right = std::max(r.Right, p.X);
        r.Top = std::min(r.Top, p.Y);
        r.Bottom = std::max(r.Bottom, p.Y);
    }
    // The margin is at least 4 units, leaving room for the 3-pixel reach of the vertex handles at
    // scale 1; a width of 10 gives 5 + 1 = 6.
    const double m = std::max(3.0, GetLineWidth(1) / 2.0) + 1;
    return {r.Left - m, r.Right + m, r.Top - m, r.Bottom + m};
}

TRealRect TGostSchemeLine::GetScaledRect(double _Sc, double _HP, double _VP) const
{
    // The margin is added in pixels after scaling, so it stays at least 4 pixels however far the
    // view is zoomed out.
    const double m = std::max(3.0, GetLineWidth(_Sc) / 2.0) + 1;
    return {fRect.Left * _Sc - _HP - m, fRect.Right * _Sc - _HP + m, fRect.Top * _Sc - _VP - m, fRect.Bottom * _Sc - _VP + m};
}

bool TGostSchemeLine::SaveXY(TClientDataSet &cdsGraph) const
{
    TField *f = cdsGraph.FindField(u"XY");
    if (!f)
        return false;
    f->SetAsBytes(WriteLineXY(Nusel, Kusel, fPix));
    return true;
}

bool TGostSchemeLine::LoadXY(TClientDataSet &cdsGraph)
{
    TField *f = cdsGraph.FindField(u"XY");
    return f && ReadLineXY(f->AsBytes(), Nusel, Kusel, fPix);
}

TElemProperties TGostSchemeLine::GetProperties()
{
    TElemProperties r = TGostSchemeObject::GetProperties();
    auto style = std::make_unique<TLineStyleProperty>(QStringLiteral("Стиль линии"), true);
    // Both callbacks hold this line's pointer, so the returned list must not be used after the
    // line is destroyed.
    style->UpdateValue = [this] { return fLineStyle; };
    style->SetValue = [this](TLineStyle *const &v) { fLineStyle = v; };
    r.push_back(std::move(style));
    return r;
}

void TGostSchemeLine::LoadFromBase(TClientDataSet &cdsGraph, TClientDataSet *cdsDop)
{
    LoadRow(cdsGraph, cdsDop, [&] {
        const int vid = cdsGraph.FindField(u"Vid") ? cdsGraph.FieldByName(u"Vid").AsInteger() : 0;
        // A missing field, zero or a negative number means no style, and the line is drawn with
        // the plain pen; SaveToBase writes 0 for that case.
        fLineStyle = vid <= 0 ? nullptr : LineStylesManadger.GetById(vid);
    });
}

// Writes the common row first, then the end bindings into the kind's row, then runs the base
// class's saving. An EAbort on the way is shown to the user and goes no further, so callers such
// as Reverse get no sign of it.
void TGostSchemeLine::SaveToBase()
{
    try {
        SaveRow([&](TClientDataSet &ds) { ds.FieldByName(u"Vid").SetAsInteger(fLineStyle ? fLineStyle->Id : 0); });
        TClientDataSet &kind = DM->cdsUchastki;
        kind.Open();
        // The bindings are skipped when there is no row or the row has no such columns.
        if (!kind.IsEmpty() && kind.FindField(u"Nusel")) {
            kind.Edit();
            kind.FieldByName(u"Nusel").SetAsInteger(Nusel.Id);
            kind.FieldByName(u"Kusel").SetAsInteger(Kusel.Id);
            kind.FieldByName(u"NuselCod").SetAsString(StoredEndCod(Nusel));
            kind.FieldByName(u"KuselCod").SetAsString(StoredEndCod(Kusel));
            kind.Post();
            ApplyUpdatesOrShow(kind, CapText("Проблемы при сохранении объекта \"%1\""));
        }
        kind.Close();
        TGostSchemeObject::SaveToBase();
    } catch (const EAbort &e) {
        // The data set is shared through DM, so it is closed here too and not left open after a
        // failed save.
        DM->cdsUchastki.Close();
        ShowAbort(e.Text());
    }
}

void TGostSchemeLine::Offset(double _dX, double _dY, bool _OffsetDepends, bool _NeedUpdate)
{
    if (!IsVisible() || IsLocked())
        return;
    // The whole line is about to move, so an end bound to an element that is not moving with it
    // has to let go first.
    FreeEndsOutsideSelection();
    if (_NeedUpdate)
        BeginUpdate();
    for (TRealPoint &p : fPix)
        p.Offset(_dX, _dY);
    // Without the update bracket only the frame is refreshed here, and repainting is left to the
    // caller.
    if (_NeedUpdate)
        EndUpdate();
    else
        UpdateRect();
    TGostSchemeObject::Offset(_dX, _dY, _OffsetDepends, _NeedUpdate);
}

// The edge flag is ignored: only vertices are tested.
int TGostSchemeLine::HitPivots(const TRealPoint &_P, bool) const
{
    return HitVertex(fPix, _P, 3);
}

TRealPoint TGostSchemeLine::GetPivot(int _Ind) const
{
    return VertexAt(fPix, _Ind);
}

bool TGostSchemeLine::IntersectRect(const TRect &_Rect) const
{
    return AnyVertexIn(fPix, _Rect);
}

bool TGostSchemeLine::HitTest(double _X, double _Y, double _Sc) const
{
    if (!TGostSchemeObject::HitTest(_X, _Y, _Sc))
        return false;
    double d = DistanceToPoint({_X, _Y});
    // A styled line is tested in pixels, a plain one in scheme units. At scale 0.5 a point 5 units
    // away is 2.5 from a thin styled line and hits, while a plain line with fTol 1 is missed, as 5
    // is not below 3.
    if (fLineStyle)
        d *= _Sc;
    return d < std::max(3.0, GetLineWidth(1) / 2.0);
}

bool TGostSchemeLine::IsVertexEditMode() const
{
    if (!fParent || fParent->FormMode() != gmdEdit)
        return false;
    return fInEdit || (fParent->HitObj() == this && fParent->Operation() == ooMove);
}

// The order of the tests matters: the grabbed colour wins over the end colours, and an end shows
// by its brush whether it is bound (Id of 1 or more).
std::pair<int, int> TGostSchemeLine::VertexColors(int i, int Grabbed) const
{
    if (i == Grabbed)
        return {0x008000, 0x00FFFF};
    if (i == 0)
        return {0x800000, Nusel.Id < 1 ? 0x0000FF : 0x00FF00};
    if (i == VertexCount() - 1)
        return {0x800000, Kusel.Id < 1 ? 0x0000FF : 0x00FF00};
    return {0x800000, 0xFF0000};
}

void TGostSchemeLine::DrawVertices(const TSchemViewParams &V, const TPointsArr &Pts) const
{
    QPainter &p = *V.Cnv;
    const int grabbed = fParent ? fParent->HitPivot() : -1;
    for (int i = 0; i < int(Pts.size()); ++i) {
        const auto [pen, brush] = VertexColors(i, grabbed);
        p.setPen(QPen(ColorToQColor(pen), 1));
        p.setBrush(ColorToQColor(brush));
        // QRect built from two corners includes both, and the one-pixel outline adds a pixel to
        // the right and bottom, so the handle reaches 3 pixels to each side of the vertex.
        p.drawRect(QRect(QPoint(Pts[size_t(i)].X - 3, Pts[size_t(i)].Y - 3), QPoint(Pts[size_t(i)].X + 2, Pts[size_t(i)].Y + 2)));
    }
}

void TGostSchemeLine::DrawLine(const TSchemViewParams &V)
{
    QPainter &p = *V.Cnv;
    p.save();
    TPointsArr pts;
    pts.reserve(fPix.size());
    for (const TRealPoint &v : fPix)
        pts.push_back({RoundToInt(v.X * V.dScale - V.DeltaX), RoundToInt(v.Y * V.dScale - V.DeltaY)});
    if (pts.size() >= 2) {
        // The stored crossings belong to the shape at the last CalcLineIntersects, so a line being
        // edited is drawn without bridges.
        if (!fInEdit && fParent && fParent->IsShowIntersects())
            CorrectByIntersects(pts, V);
        const bool printing = V.PaintMode == opmPrint || V.PaintMode == opmPrintBW;
        const int selColor = GroupColor(cgEvery, QStringLiteral("EverySelBorder"), 0xFF0000);
        if (!fInEdit && fLineStyle) {
            const bool fixed = fIsSelected && !printing;
            fLineStyle->DrawPolyLine(&p, V.dScale, pts, fixed ? selColor : fColor, fixed, -1);
        } else {
            // The plain pen thins below scale 1 but does not grow above it: fTol 3 gives 2 pixels
            // at scale 0.5 and 3 at scale 4.
            const int width = V.dScale < 1 ? std::max(1, RoundToInt(V.dScale * fTol)) : int(std::ceil(fTol));
            const int color = fInEdit ? 0x0000FF : (fIsSelected && !printing ? selColor : GetColor());
            p.setPen(QPen(ColorToQColor(color), width, Qt::SolidLine));
            p.setBrush(Qt::NoBrush);
            std::vector<QPoint> q;
            q.reserve(pts.size());
            for (const TPoint &t : pts)
                q.emplace_back(t.X, t.Y);
            PaintPolyline(p, q.data(), int(q.size()));
        }
    }
    if (IsVertexEditMode())
        DrawVertices(V, pts);
    p.restore();
}

void TGostSchemeLine::Paint(const TSchemViewParams &_ViewParams)
{
    if (!fCanPaint || !IsVisible() || !IsInView(_ViewParams) || !_ViewParams.Cnv)
        return;
    // A line still being drawn appears as a dotted straight stroke, since the right-angled route
    // is made only in FinishNew.
    if (fParent && fParent->Operation() == ooNewLine && fParent->CurrObj() == this) {
        QPainter &p = *_ViewParams.Cnv;
        p.save();
        p.setPen(QPen(ColorToQColor(0x008000), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        std::vector<QPoint> q;
        for (const TRealPoint &v : fPix)
            q.emplace_back(RoundToInt(v.X * _ViewParams.dScale - _ViewParams.DeltaX), RoundToInt(v.Y * _ViewParams.dScale - _ViewParams.DeltaY));
        if (q.size() >= 2)
            p.drawPolyline(q.data(), int(q.size()));
        p.restore();
        return;
    }
    DrawLine(_ViewParams);
}

void TGostSchemeLine::OffsetInGroup(double _dX, double _dY)
{
    Offset(_dX, _dY, true, true);
}

// Each pair is checked once and the crossing is stored in the later line only, so just one of two
// crossing lines gets the bridge. Old crossings are cleared first and sorting waits until the
// earlier lines have been checked; array members that are not lines are passed over.
void CalcLineIntersects(BaseElements::TSchemObjectsArr &Lines)
{
    for (int i = Lines.Length() - 1; i >= 0; --i) {
        auto *l = dynamic_cast<TGostSchemeLine *>(Lines.GetElement(i));
        if (!l)
            continue;
        l->ClearIntersects();
        for (int k = i - 1; k >= 0; --k)
            if (const auto *o = dynamic_cast<const TGostSchemeLine *>(Lines.GetElement(k)))
                l->CheckIntersects(*o);
        l->SortIntersects();
    }
}
