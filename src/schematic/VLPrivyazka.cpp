/*
 * Finds the point the cursor should jump to and draws the marker there. ComputePrivyazka turns a
 * window point into a world point, gathers candidates into a TSnapRun and tries one kind of snap
 * after another in a fixed priority; once a point is accepted, the remaining kinds are skipped.
 * The edges in ContSegments outlive a call: the vertex search stores them, and later calls slide
 * the cursor along them. SetByPrivyazka applies this to the editor's shared snap and invalidates
 * the marker's old and new places, and PaintPrivyazka draws from that same snap. InstallPrivyazka
 * connects all this to the hooks.
 */
#include "schematic/VLPrivyazka.h"
#include "model/FixedObject.h"
#include "model/ObjectsManadger.h"
#include "model/PolyPixObject.h"
#include "model/SchemObjectsArr.h"
#include "schematic/Schem.h"
#include "schematic/SchemHooks.h"
#include "schemcore/SchemMessage.h"
#include "schemcore/ObjTypeParams.h"
#include "schemcore/SchemViewParams.h"
#include "schemcore/VLColors.h"
#include "platform/ColorPick.h"
#include "shell/MainHooks.h"
#include "shell/SchemFormBase.h"
#include "shell/settings/VLSettings.h"
#include <QAction>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Ends whose X differ by no more than this make a vertical edge. Foot and WithinSegment must agree
// on it, because Foot divides by dx and WithinSegment must then compare Y instead of X.
constexpr double kSameX = 1e-5;

bool Visible(const TSchemObject *o, const TSchemViewParams &V)
{
    return o->IsVisible(&V);
}

// One computation: the cursor, its capture square and what was found so far.
struct TSnapRun
{
    TSnapRun(TPrivyazka &aS, const TPrivyazkaParams &aP, const TSchemViewParams &aV, TRealPoint aC, bool aShiftOnly)
        : S(aS), P(aP), V(aV), C(aC), Delta(aP.Delta), ShiftOnly(aShiftOnly)
    {
    }
    // The references point at the caller's objects, so a run must not outlive the call that made
    // it.
    TPrivyazka &S;
    const TPrivyazkaParams &P;
    const TSchemViewParams &V;
    TRealPoint C;
    double Delta;
    bool ShiftOnly;
    TSchemObject *Curr = nullptr;
    std::vector<TSchemObject *> Objects;
    // Each candidate's kind and visibility, worked out once, when first asked for.
    struct TKind
    {
        TPolyPixObject *Poly = nullptr;
        bool Fixed = false;
        bool Known = false;
        signed char Shown = -1; // -1: not asked yet
    };
    // Runs parallel to Objects, index for index. Collect sizes it once after the last candidate is
    // added, so references returned by Kind stay valid during the searches.
    std::vector<TKind> Kinds;
    const TKind &Kind(size_t i)
    {
        TKind &k = Kinds[i];
        if (!k.Known) {
            k.Known = true;
            k.Fixed = dynamic_cast<TFixedObject *>(Objects[i]) != nullptr;
            k.Poly = dynamic_cast<TPolyPixObject *>(Objects[i]);
        }
        return k;
    }
    TPolyPixObject *Poly(size_t i) { return Kind(i).Poly; }
    bool Shown(size_t i)
    {
        signed char &s = Kinds[i].Shown;
        if (s < 0)
            s = Visible(Objects[i], V) ? 1 : 0;
        return s == 1;
    }
    std::vector<TRealLine> Segments;
    // A separate flag, because an empty Segments is also a valid finished result and must not be
    // built again.
    bool SegmentsBuilt = false;
    bool Found = false;
    TPrivyazkaType Tip = TPrivyazkaType::ptNil;
    TRealPoint Pos;

    // The square is open: with Delta 5 and the cursor at X = 100, a point at 104.9 is in reach and
    // one at 105 is not.
    bool InReach(const TRealPoint &Q) const { return std::fabs(Q.X - C.X) < Delta && std::fabs(Q.Y - C.Y) < Delta; }
    // The first point in reach wins and later ones never replace it. It also returns true when
    // something was found earlier, so a caller can use the result directly as its signal to stop.
    bool Take(const TRealPoint &Q, TPrivyazkaType Kind)
    {
        if (Found || !InReach(Q))
            return Found;
        Found = true;
        Tip = Kind;
        Pos = Q;
        return true;
    }
    void Collect();
    const std::vector<TRealLine> &SegmentList();
    void Vertexes();
    void Continuation();
    void Middles();
    void Centres();
    void Crossings();
    void Normals();
    void Nearest();
};

void TSnapRun::Collect()
{
    if (!ObjectsManadger)
        return;
    const TRealRect square{C.X - Delta, C.X + Delta, C.Y - Delta, C.Y + Delta};
    // Walks the paint order backwards, so types painted later come first among the candidates. As
    // the first hit wins, this order decides which object gets the snap where several are in
    // reach.
    for (auto it = PaintOrder.rbegin(); it != PaintOrder.rend(); ++it) {
        const TObjType t = *it;
        if (t == obNil || t == obTxt || !ObjTypes()[t].AllowInNet(-1))
            continue;
        if (const TSchemObjectsArr *a = ObjectsManadger->Objects(t))
            a->FindObjectsInArea(square, Objects);
    }
    Kinds.resize(Objects.size());
}

// The foot of the perpendicular from Q onto the line through the edge; false for an edge whose
// ends coincide.
bool Foot(const TRealLine &L, const TRealPoint &Q, TRealPoint &F)
{
    const double dx = L.P2.X - L.P1.X, dy = L.P2.Y - L.P1.Y;
    const double d = dx * dx + dy * dy;
    // Written as a negation so that a NaN length is rejected together with zero.
    if (!(d > 0) || !std::isfinite(d))
        return false;
    // Example: for the edge (0,0)-(10,10) and Q = (4,0), d is 200 and F.X = (0 + 400 + 0) / 200 =
    // 2; the line's equation then gives F.Y = 2. The foot may lie beyond the edge's ends, which
    // the continuation snap relies on.
    F.X = (dy * dy * L.P1.X + dx * dx * Q.X + dx * dy * (Q.Y - L.P1.Y)) / d;
    F.Y = std::fabs(dx) <= kSameX ? Q.Y : L.P1.Y + dy * (F.X - L.P1.X) / dx;
    return std::isfinite(F.X) && std::isfinite(F.Y);
}

// Expects F to lie on the edge's line already, so one coordinate is enough. The ends count as
// inside. A vertical edge is tested by Y, since its X range is almost empty and rounding alone
// could put F outside it.
bool WithinSegment(const TRealLine &L, const TRealPoint &F)
{
    if (std::fabs(L.P1.X - L.P2.X) <= kSameX)
        return F.Y >= std::min(L.P1.Y, L.P2.Y) && F.Y <= std::max(L.P1.Y, L.P2.Y);
    return F.X >= std::min(L.P1.X, L.P2.X) && F.X <= std::max(L.P1.X, L.P2.X);
}

// The edges that meet at vertex i of a figure.
void EdgesAt(const TPolyPixObject *o, const TVertexArr &f, int i, std::vector<TRealLine> &Out)
{
    Out.clear();
    const int n = f.Count();
    if (n < 2)
        return;
    const TRealPoint base = o->Position();
    auto abs = [&](int k) { return f.vertex(k).Add(base); };
    const bool polygon = o->IsPolygon() && n > 2;
    if (i > 0) {
        Out.push_back({abs(i), abs(i - 1)});
    } else if (polygon) {
        int last = n - 1;
        // A figure may repeat its first vertex at the end. The neighbour before vertex 0 is then
        // the one before that repeat: with five stored vertices and 4 equal to 0, it is vertex 3.
        // Taking 4 would give an edge without length.
        if (std::fabs(f.X(last) - f.X(0)) <= 1e-5 && std::fabs(f.Y(last) - f.Y(0)) <= 1e-5)
            last = n - 2;
        Out.push_back({abs(0), abs(last)});
    }
    if (i < n - 1)
        Out.push_back({abs(i), abs(i + 1)});
    else if (polygon)
        Out.push_back({abs(i), abs(0)});
}

// The snap is the first vertex in reach (a fixed element's position counts as one) in the
// candidates' order; the continuation edges are those of the last polyline vertex in reach. So
// the candidates are walked from the front to the first and from the back to the last: at a
// small zoom, where many vertices are in reach, both walks end after a few candidates.
void TSnapRun::Vertexes()
{
    const size_t n = Objects.size();
    // The current object is left out, so a vertex being moved doesn't snap to its own figure.
    auto usable = [&](size_t k) { return Objects[k] != Curr && Shown(k); };
    size_t first = n; // the candidate holding the snap
    for (size_t k = 0; k < n && first == n; ++k) {
        if (!usable(k))
            continue;
        if (Kind(k).Fixed) {
            if (Take(Objects[k]->Position(), TPrivyazkaType::ptVertex))
                first = k;
            continue;
        }
        TPolyPixObject *pp = Poly(k);
        if (!pp)
            continue;
        const TRealPoint base = pp->Position();
        for (int fi = 0; fi < pp->FiguresCount() && first == n; ++fi)
            for (const TRealPoint &v : pp->Figure(fi).vertexes)
                if (Take(v.Add(base), TPrivyazkaType::ptVertex)) {
                    first = k;
                    break;
                }
    }
    if (first == n || !P.byContinue)
        return;
    std::vector<TRealLine> edges;
    // Going below first is pointless, since no earlier candidate had a vertex in reach. The
    // decrement inside the test lets the unsigned index count down to first without wrapping. If
    // only fixed elements were hit, nothing is stored and the earlier edges stay.
    for (size_t k = n; k-- > first;) {
        TPolyPixObject *pp = usable(k) && !Kind(k).Fixed ? Poly(k) : nullptr;
        if (!pp)
            continue;
        const TRealPoint base = pp->Position();
        for (int fi = pp->FiguresCount(); fi-- > 0;) {
            const TVertexArr &f = pp->Figure(fi);
            for (int i = f.Count(); i-- > 0;)
                if (InReach(f.vertexes[size_t(i)].Add(base))) {
                    EdgesAt(pp, f, i, edges);
                    S.ContSegments = edges;
                    return;
                }
        }
    }
}

// Projects the cursor onto the lines of the remembered edges. Without ShiftOnly it also prunes: an
// edge whose foot has left the capture square is dropped for good, until the vertex search stores
// new ones.
void TSnapRun::Continuation()
{
    auto &list = S.ContSegments;
    for (size_t i = 0; i < list.size();) {
        TRealPoint F;
        if (!Foot(list[i], C, F)) {
            ++i;
            continue;
        }
        // With Shift the distance doesn't matter: the first usable edge holds the cursor on its
        // line however far it moves, and no edge is dropped.
        if (ShiftOnly) {
            Found = true;
            Tip = TPrivyazkaType::ptContinue;
            Pos = F;
            return;
        }
        if (InReach(F)) {
            // The result is ignored on purpose of the pruning: the first foot in reach becomes the
            // snap, but the loop must still check the other edges.
            Take(F, TPrivyazkaType::ptContinue);
            ++i;
        } else {
            list.erase(list.begin() + std::ptrdiff_t(i));
        }
    }
}

// Built at the first request and shared by the middle, crossing, normal and nearest searches, so a
// run that ends at a vertex never pays for it. Segments keep the candidates' order.
const std::vector<TRealLine> &TSnapRun::SegmentList()
{
    if (SegmentsBuilt)
        return Segments;
    SegmentsBuilt = true;
    // A segment whose box misses the capture square has no point in reach.
    auto meets = [this](const TRealPoint &a, const TRealPoint &b) {
        // The comparisons are strict to match InReach: a box that only touches the square's border
        // holds no acceptable point.
        return std::max(a.X, b.X) > C.X - Delta && std::min(a.X, b.X) < C.X + Delta && std::max(a.Y, b.Y) > C.Y - Delta
               && std::min(a.Y, b.Y) < C.Y + Delta;
    };
    for (size_t k = 0; k < Objects.size(); ++k) {
        TPolyPixObject *pp = Poly(k);
        if (!pp || Objects[k] == Curr || !Shown(k))
            continue;
        const TRealPoint base = pp->Position();
        for (int fi = 0; fi < pp->FiguresCount(); ++fi) {
            const TVertexArr &f = pp->Figure(fi);
            for (int i = 0; i + 1 < f.Count(); ++i) {
                const TRealPoint a = f.vertexes[size_t(i)].Add(base), b = f.vertexes[size_t(i) + 1].Add(base);
                if (meets(a, b))
                    Segments.push_back({a, b});
            }
        }
    }
    return Segments;
}

void TSnapRun::Middles()
{
    for (const TRealLine &l : SegmentList())
        if (Take({(l.P1.X + l.P2.X) / 2, (l.P1.Y + l.P2.Y) / 2}, TPrivyazkaType::ptMiddle))
            return;
}

void TSnapRun::Centres()
{
    for (size_t k = 0; k < Objects.size(); ++k) {
        TPolyPixObject *pp = Poly(k);
        if (!pp || !pp->IsPolygon() || !Shown(k))
            continue;
        for (int fi = 0; fi < pp->FiguresCount(); ++fi)
            if (Take(pp->CenterMass(fi), TPrivyazkaType::ptCenter))
                return;
    }
}

void TSnapRun::Crossings()
{
    const std::vector<TRealLine> &list = SegmentList();
    for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j) {
            const TRealPoint &p1 = list[i].P1, &p2 = list[i].P2, &p3 = list[j].P1, &p4 = list[j].P2;
            // Segments whose boxes do not meet cannot cross.
            if (std::max(p1.X, p2.X) < std::min(p3.X, p4.X) || std::max(p3.X, p4.X) < std::min(p1.X, p2.X)
                || std::max(p1.Y, p2.Y) < std::min(p3.Y, p4.Y) || std::max(p3.Y, p4.Y) < std::min(p1.Y, p2.Y))
                continue;
            const double s = (p3.X - p4.X) * (p2.Y - p1.Y) - (p3.Y - p4.Y) * (p2.X - p1.X);
            // A determinant near zero means parallel segments or ones too short to divide by
            // reliably, so the pair is skipped.
            if (std::fabs(s) < 1e-6)
                continue;
            // t is the position along the second segment and u along the first. For (0,0)-(10,10)
            // and (0,10)-(10,0), s is -200, t and u are both 0.5, and the crossing is (5,5). The
            // limits 0 and 1 are included, so segments that share an end cross there.
            const double t = ((p3.X - p1.X) * (p2.Y - p1.Y) - (p3.Y - p1.Y) * (p2.X - p1.X)) / s;
            const double u = ((p3.X - p4.X) * (p3.Y - p1.Y) - (p3.Y - p4.Y) * (p3.X - p1.X)) / s;
            if (t < 0 || t > 1 || u < 0 || u > 1)
                continue;
            if (Take({p3.X + t * (p4.X - p3.X), p3.Y + t * (p4.Y - p3.Y)}, TPrivyazkaType::ptCross))
                return;
        }
}

// Works only while a vertex is being added to a polyline. It drops a perpendicular from the
// neighbouring vertex, not from the cursor; the cursor only has to be near the foot.
void TSnapRun::Normals()
{
    auto *pp = dynamic_cast<TPolyPixObject *>(Curr);
    if (!pp || (SchemState.fOper != opAddPointE && SchemState.fOper != opAddPointB))
        return;
    const TVertexArr &f = pp->Figure(-1);
    const int n = f.Count();
    const int cv = ObjectsManadger ? ObjectsManadger->CurrVertex() : -1;
    if (!((n >= 1 && cv == -1) || n >= 2))
        return;
    // Chooses the vertex at the other end of the edge being drawn: the last one when no vertex is
    // current, vertex 1 for vertex 0, otherwise the one before (3 gives 2). A single vertex that
    // is itself current has no neighbour, which the test above excludes.
    const int k = cv == -1 ? n - 1 : cv == 0 ? 1 : cv - 1;
    if (k < 0 || k >= n)
        return;
    const TRealPoint B = f.vertex(k).Add(pp->Position());
    for (const TRealLine &l : SegmentList()) {
        TRealPoint F;
        if (Foot(l, B, F) && WithinSegment(l, F) && Take(F, TPrivyazkaType::ptNormal))
            return;
    }
}

// Takes the first segment in the candidates' order whose foot is in reach, without comparing
// distances between segments.
void TSnapRun::Nearest()
{
    for (const TRealLine &l : SegmentList()) {
        TRealPoint F;
        if (Foot(l, C, F) && WithinSegment(l, F) && Take(F, TPrivyazkaType::ptNear))
            return;
    }
}

// An all-zero rectangle means nothing to repaint. Without the two tests, joining it with
// (100,100,114,114) would stretch the area to the window's origin.
TRect Unite(const TRect &a, const TRect &b)
{
    if (a == TRect{})
        return b;
    if (b == TRect{})
        return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

} // namespace

bool ComputePrivyazka(TPrivyazka &Snap, const TPrivyazkaParams &Params, const TSchemViewParams &View, int X, int Y,
                      bool ShiftOnly)
{
    // Only the kind is reset here. Pos keeps its old value after a miss, so readers must check tip
    // first, and ContSegments is kept for the continuation search.
    Snap.tip = TPrivyazkaType::ptNil;
    const double sc = View.dScale;
    // Example: DeltaX 100, X 50 and scale 2 give the world X 75. A zero scale gives an infinity or
    // NaN, which the next test rejects.
    const TRealPoint c{(View.DeltaX + X) / sc, (View.DeltaY + Y) / sc};
    if (!std::isfinite(c.X) || !std::isfinite(c.Y) || !(Params.Delta > 0))
        return false;
    TSnapRun r(Snap, Params, View, c, ShiftOnly);
    r.Curr = ObjectsManadger ? ObjectsManadger->CurrObj() : nullptr;
    r.Collect();
    // Shift skips the vertices, so passing near one neither takes the cursor off the held line nor
    // replaces the remembered edges.
    if (Params.byVertex && !ShiftOnly)
        r.Vertexes();
    if (!r.Found && Params.byContinue)
        r.Continuation();
    if (!r.Found && Params.bySegCenter)
        r.Middles();
    if (!r.Found && Params.byCenter)
        r.Centres();
    if (!r.Found && Params.byCross)
        r.Crossings();
    if (!r.Found && Params.byNormal)
        r.Normals();
    if (!r.Found && Params.byNear)
        r.Nearest();
    if (r.Found) {
        Snap.tip = r.Tip;
        Snap.Pos = r.Pos;
    }
    return r.Found;
}

bool SetByPrivyazka(TSchemFormBase *Schem, int X, int Y, bool ShiftOnly)
{
    const TSchemViewParams *v = Schem ? Schem->ViewParams() : nullptr;
    if (!v)
        return false;
    TPrivyazka &s = SchemState.Privyazka;
    // Must be measured before the computation, which overwrites the snap; otherwise the old marker
    // would stay on the screen.
    const TRect old = PrivyazkaRect(s, *v);
    const bool found = ComputePrivyazka(s, ParamSet.Privyazka, *v, X, Y, ShiftOnly);
    const TRect area = Unite(old, PrivyazkaRect(s, *v));
    if (!(area == TRect{}))
        Schem->InvalidateScreenRect(area);
    return found;
}

TRect PrivyazkaRect(const TPrivyazka &Snap, const TSchemViewParams &View)
{
    if (Snap.tip == TPrivyazkaType::ptNil)
        return {};
    const TRealPoint s = View.LocalToScreen(Snap.Pos);
    // The marker reaches 5 pixels from its centre and is drawn with a pen 2 wide, so 7 leaves room
    // for the stroke. A larger marker needs a larger margin here.
    TRealRect r{s.X - 7, s.X + 7, s.Y - 7, s.Y + 7};
    if (!Snap.ContSegments.empty()) {
        const TRealPoint q = View.LocalToScreen(Snap.ContSegments.back().P1);
        r.Union(TRealRect{std::min(s.X, q.X) - 5, std::max(s.X, q.X) + 5, std::min(s.Y, q.Y) - 5, std::max(s.Y, q.Y) + 5});
    }
    if (!std::isfinite(r.Left) || !std::isfinite(r.Right) || !std::isfinite(r.Top) || !std::isfinite(r.Bottom))
        return {};
    return r.AsRect();
}

void PaintPrivyazka(const TPrivyazka &Snap, const TSchemViewParams &View)
{
    if (Snap.tip == TPrivyazkaType::ptNil || !View.Cnv)
        return;
    const TRealPoint s = View.LocalToScreen(Snap.Pos);
    int x = 0, y = 0;
    if (!TryRoundToInt(s.X, x) || !TryRoundToInt(s.Y, y))
        return;
    QPainter &c = *View.Cnv;
    // The canvas belongs to the view, so its pen, brush and modes are put back at the end. The
    // early exits come before this line, which keeps save and restore paired.
    c.save();
    c.setCompositionMode(QPainter::CompositionMode_SourceOver);
    c.setRenderHint(QPainter::Antialiasing, false);
    c.setBrush(Qt::NoBrush);
    if (!Snap.ContSegments.empty()) {
        const TRealPoint q = View.LocalToScreen(Snap.ContSegments.back().P1);
        int qx = 0, qy = 0;
        if (TryRoundToInt(q.X, qx) && TryRoundToInt(q.Y, qy)) {
            c.setPen(QPen(Qt::black, 1, Qt::DotLine));
            c.drawLine(x, y, qx, qy);
        }
    }
    c.setPen(QPen(ColorToQColor(GroupColor(cgEvery, QStringLiteral("Privyazka"), 0x00FF00)), 2, Qt::SolidLine));
    auto path = [&](std::initializer_list<QPoint> pts) {
        QPolygon p;
        for (const QPoint &q : pts)
            p << QPoint(x + q.x(), y + q.y());
        c.drawPolyline(p);
    };
    switch (Snap.tip) {
    case TPrivyazkaType::ptVertex: path({{-5, -5}, {5, -5}, {5, 5}, {-5, 5}, {-5, -5}}); break;
    case TPrivyazkaType::ptMiddle: path({{0, -5}, {-5, 5}, {5, 5}, {0, -5}}); break;
    case TPrivyazkaType::ptCenter: c.drawEllipse(QRect(x - 5, y - 5, 10, 10)); break;
    case TPrivyazkaType::ptCross:
        path({{-5, -5}, {5, 5}});
        path({{5, -5}, {-5, 5}});
        break;
    case TPrivyazkaType::ptNormal:
        path({{-5, -5}, {-5, 5}, {5, 5}});
        path({{-5, 0}, {0, 0}, {0, 5}});
        break;
    case TPrivyazkaType::ptNear: path({{-5, -5}, {5, -5}, {-5, 5}, {5, 5}, {-5, -5}}); break;
    case TPrivyazkaType::ptContinue:
        path({{-2, -2}, {3, 3}});
        path({{3, -2}, {-2, 3}});
        break;
    case TPrivyazkaType::ptNil: break;
    }
    c.restore();
}

void InstallPrivyazka()
{
    SchemHooks.SetByPrivyazka = [](TSchemForm *Form, int X, int Y, unsigned Keys) {
        // The equality, unlike a bit test, fails as soon as a mouse button or Ctrl is also down.
        // Alt has no bit in these flags and is asked from Qt.
        SetByPrivyazka(Form, X, Y, Keys == MK_SHIFT && !(QGuiApplication::keyboardModifiers() & Qt::AltModifier));
    };
    SchemHooks.PaintPrivyazka = [](const TSchemViewParams &View) { PaintPrivyazka(SchemState.Privyazka, View); };
    SettingsLinks.ClearSnap = [] { SchemState.Privyazka.tip = TPrivyazkaType::ptNil; };
    // The main window's switch: its check is the setting.
    MainHooks.Actions.insert(QStringLiteral("acPrivyazka"), [] {
        QAction *a = MainServices.Action ? MainServices.Action(QStringLiteral("acPrivyazka")) : nullptr;
        if (a)
            ParamSet.Privyazka.SetActive(a->isChecked());
        // Repaints every open window even when the action is missing, so markers reflect the
        // current state.
        for (TSchemFormBase *w : OpenSchemForms())
            w->Repaint();
    });
}
