// The hit test across types through the hit index shared by the types (segments of lines,
// rectangles of the rest) against every object's own hit test, over long random lines,
// cadastral outlines, polygons and point objects, and after the changes that move index
// entries, empty and fill a type, or hide one.
#include "PolyTestKit.h"
#include "geo/BoxCompares.h"
#include "model/blob/GeomSQL.h"
#include "platform/ClientDataSet.h"
#include <cmath>
#include <functional>
#include <random>

namespace {

TRealPointsArr SquareAt(double X, double Y, double Side)
{
    return {{X, Y}, {X + Side, Y}, {X + Side, Y + Side}, {X, Y + Side}};
}

class HitIndexTest : public PolyFixture
{
protected:
    // What the hit test must answer: by type from the last painted, the highest draw order
    // among the objects whose own test takes the point (draw orders here are all different).
    TSchemObject *Expected(int X, int Y) const
    {
        for (auto it = PaintOrder.rbegin(); it != PaintOrder.rend(); ++it) {
            const TObjTypeParams &p = ObjTypes()[*it];
            if (!p.ObjectsArr || !p.AllowInNet(-1))
                continue;
            TSchemObject *best = nullptr;
            for (int i = 0; i < p.ObjectsArr->Count(); ++i) {
                TSchemObject *o = p.ObjectsArr->Elements(i);
                if (o && (!best || o->zBuf() > best->zBuf()) && o->IsVisible(nullptr) && o->InPeriod() && o->HitTest(X, Y, 1))
                    best = o;
            }
            if (best)
                return best;
        }
        return nullptr;
    }

    // A random walk of Count vertices with steps up to MaxStep, relative to its first vertex.
    TRealPointsArr Walk(int Count, double MaxStep)
    {
        std::uniform_real_distribution<double> step(-MaxStep, MaxStep);
        TRealPointsArr v{{0, 0}};
        for (int i = 1; i < Count; ++i)
            v.push_back({v.back().X + step(rng), v.back().Y + step(rng)});
        return v;
    }

    // Probes: random points over the area and points close to the lines' segments (on them,
    // within and beyond their reach), the vertices.
    std::vector<TPoint> Probes(const std::vector<TPlainLine *> &Lines, int Random)
    {
        std::uniform_int_distribution<int> at(0, 1000);
        std::uniform_real_distribution<double> t(0, 1), off(-4, 4);
        std::vector<TPoint> out;
        for (int i = 0; i < Random; ++i)
            out.push_back({at(rng), at(rng)});
        for (const TPlainLine *l : Lines) {
            const TRealPointsArr v = l->GetPoints();
            for (size_t i = 0; i + 1 < v.size(); ++i) {
                const double k = t(rng);
                const TRealPoint p{v[i].X + (v[i + 1].X - v[i].X) * k + off(rng), v[i].Y + (v[i + 1].Y - v[i].Y) * k + off(rng)};
                out.push_back(p.AsPoint());
                out.push_back(v[i].AsPoint());
            }
        }
        return out;
    }

    void ExpectAgreement(const std::vector<TPoint> &Probes, const char *Stage)
    {
        SCOPED_TRACE(Stage);
        int hits = 0, wrong = 0;
        for (const TPoint &p : Probes) {
            TSchemObject *want = Expected(p.X, p.Y);
            TSchemObject *got = Man().GetHitObject(p.X, p.Y);
            hits += want != nullptr;
            if (got != want && ++wrong <= 5)
                ADD_FAILURE() << "at (" << p.X << ", " << p.Y << "): " << (got ? got->Id() : 0) << " instead of " << (want ? want->Id() : 0);
        }
        // The probes reach objects of every kind, not only empty places.
        EXPECT_GT(hits, int(Probes.size()) / 10);
    }

    std::mt19937 rng{33};
};

TEST_F(HitIndexTest, TheHitObjectIsTheOneEveryObjectsOwnTestGivesAtAnySegment)
{
    std::uniform_real_distribution<double> pos(0, 1000);
    std::uniform_int_distribution<int> vertices(2, 16), tol(1, 8);
    int id = 0, z = 0;
    std::vector<TPlainLine *> lines;
    for (int i = 0; i < 150; ++i) {
        // Long lines: their rectangles cover much of the area, their segments little of it.
        TPlainLine *l = MakePoly<TPlainLine>(obTruba, {pos(rng), pos(rng)}, {Walk(vertices(rng), 80)}, ++id);
        l->SetTol(tol(rng));
        l->SetzBuf(++z);
        lines.push_back(l);
    }
    // Two figures: the hit test measures the active one.
    TPlainLine *twoFigures = MakePoly<TPlainLine>(obTruba, {500, 500}, {Walk(5, 60), Walk(5, 60)}, ++id);
    twoFigures->SetActiveFigure(1);
    twoFigures->SetzBuf(++z);
    lines.push_back(twoFigures);
    for (int i = 0; i < 40; ++i) {
        auto *c = MakePoly<TCadastralOutline>(obKadastr, {pos(rng), pos(rng)}, {SquareAt(0, 0, 60 + 5 * i)}, ++id);
        c->SetTol(tol(rng));
        c->SetzBuf(++z);
        MakePoly<TPlainPolygon>(obBuild, {pos(rng), pos(rng)}, {SquareAt(0, 0, 30)}, ++id)->SetzBuf(++z);
        Make(obTKam, ++id, pos(rng), pos(rng))->SetzBuf(++z);
    }
    const std::vector<TPoint> probes = Probes(lines, 3000);
    ExpectAgreement(probes, "built one by one");

    // Packed anew, as after a load.
    Man().ForEachArray([](TSchemObjectsArr &a) { a.UpdateRTree(); });
    ExpectAgreement(probes, "packed");

    // Vertices moved, the origin moved, a wider line, objects deleted and added.
    for (size_t i = 0; i < lines.size(); i += 3) {
        TPlainLine *l = lines[i];
        l->BeginUpdate(true);
        l->SetVertexArray(TRealPointsArr(Walk(vertices(rng), 80)));
        l->EndUpdate(true);
    }
    for (size_t i = 1; i < lines.size(); i += 7)
        lines[i]->OffsetObj(pos(rng) - 500, pos(rng) - 500, true);
    for (size_t i = 2; i < lines.size(); i += 5)
        lines[i]->SetTol(12);
    TSchemObjectsArr &pipes = *ObjTypes()[obTruba].ObjectsArr;
    for (size_t i = 4; i < lines.size(); i += 11)
        pipes.Del(lines[i]);
    std::vector<TPlainLine *> kept;
    for (int i = 0; i < pipes.Count(); ++i)
        kept.push_back(static_cast<TPlainLine *>(pipes[i]));
    for (int i = 0; i < 20; ++i) {
        TPlainLine *l = MakePoly<TPlainLine>(obTruba, {pos(rng), pos(rng)}, {Walk(vertices(rng), 80)}, ++id);
        l->SetzBuf(++z);
        kept.push_back(l);
    }
    const std::vector<TPoint> changed = Probes(kept, 3000);
    ExpectAgreement(changed, "changed");

    // One type emptied and filled again: the index shared by the types is built anew.
    ObjTypes()[obTKam].ObjectsArr->Clear();
    ExpectAgreement(changed, "a type emptied");
    for (int i = 0; i < 60; ++i)
        Make(obTKam, ++id, pos(rng), pos(rng))->SetzBuf(++z);
    ExpectAgreement(changed, "a type filled again");

    // A type not shown in the active network is never hit; its objects stay indexed.
    TObjTypeParams &pipeType = ObjTypes()[obTruba];
    const bool showInGlobal = pipeType.ShowInGlobal, onlyGlobal = pipeType.IsOnlyGlobal;
    pipeType.ShowInGlobal = false;
    pipeType.IsOnlyGlobal = true;
    int hiddenHits = 0;
    for (const TPoint &p : changed) {
        const TSchemObject *got = Man().GetHitObject(p.X, p.Y);
        ASSERT_EQ(got, Expected(p.X, p.Y)) << "pipes hidden, at (" << p.X << ", " << p.Y << ")";
        ASSERT_TRUE(!got || got->Owner() != &pipes);
        hiddenHits += got != nullptr;
    }
    EXPECT_GT(hiddenHits, 0);
    pipeType.ShowInGlobal = showInGlobal;
    pipeType.IsOnlyGlobal = onlyGlobal;
    ExpectAgreement(changed, "pipes shown again");
}

// Objects hidden one by one and shown again, each way an object leaves the view: the hit test
// learns by type which objects were lately hidden and asks them for visibility first, and its
// answer still follows every object's own tests after each change.
TEST_F(HitIndexTest, ObjectsHiddenAndShownAgainAnswerAsTheirOwnTests)
{
    Man().ActivePeriod.aDate = 45000;
    NetworksManadger.networks.push_back({77, nbWater, QStringLiteral("hidden"), false});
    std::uniform_real_distribution<double> pos(0, 1000);
    std::uniform_int_distribution<int> vertices(2, 12);
    int id = 0, z = 0;
    std::vector<TPlainLine *> lines;
    std::vector<TSchemObject *> all;
    for (int i = 0; i < 120; ++i) {
        TPlainLine *l = MakePoly<TPlainLine>(obTruba, {pos(rng), pos(rng)}, {Walk(vertices(rng), 80)}, ++id);
        l->SetTol(6);
        l->SetzBuf(++z);
        lines.push_back(l);
        all.push_back(l);
    }
    for (int i = 0; i < 60; ++i) {
        auto *b = MakePoly<TPlainPolygon>(obBuild, {pos(rng), pos(rng)}, {SquareAt(0, 0, 60)}, ++id);
        b->SetzBuf(++z);
        all.push_back(b);
        TSchemObject *k = Make(obTKam, ++id, pos(rng), pos(rng));
        k->SetzBuf(++z);
        all.push_back(k);
    }
    const std::vector<TPoint> probes = Probes(lines, 3000);
    const struct
    {
        const char *Way;
        bool AllPeriodsViewed;
        std::function<void(TSchemObject *, bool)> Hide;
    } ways[] = {
        {"network out of the combined view", false, [](TSchemObject *o, bool h) { o->SetIdNetwork(h ? 77 : 0); }},
        {"period begins later", false, [](TSchemObject *o, bool h) { o->SetDateB(h ? 45001 : MinDateTime); }},
        {"period ended", false, [](TSchemObject *o, bool h) { o->SetDateE(h ? 44999 : MaxDateTime); }},
        // Visible then, but out of the active date: not hit all the same.
        {"period ended, every period viewed", true, [](TSchemObject *o, bool h) { o->SetDateE(h ? 44999 : MaxDateTime); }},
    };
    const struct
    {
        const char *Which;
        std::function<bool(const TSchemObject *, size_t)> Hidden;
    } patterns[] = {
        {"every pipe", [](const TSchemObject *o, size_t) { return o->ObjType() == obTruba; }},
        {"none", [](const TSchemObject *, size_t) { return false; }},
        {"every building and point", [](const TSchemObject *o, size_t) { return o->ObjType() != obTruba; }},
        {"every other object", [](const TSchemObject *, size_t i) { return i % 2 == 0; }},
        {"all but every third", [](const TSchemObject *, size_t i) { return i % 3 != 0; }},
        {"none again", [](const TSchemObject *, size_t) { return false; }},
    };
    for (const auto &w : ways)
        for (const auto &p : patterns) {
            ParamSet.ViewAllPeriods = w.AllPeriodsViewed;
            for (size_t i = 0; i < all.size(); ++i)
                w.Hide(all[i], p.Hidden(all[i], i));
            ExpectAgreement(probes, (std::string(w.Way) + ": " + p.Which).c_str());
        }
    // Both ways by turns while every period is viewed: a type learned hidden by its network
    // still refuses the objects that the view shows out of the active date.
    ParamSet.ViewAllPeriods = true;
    for (size_t i = 0; i < all.size(); ++i) {
        all[i]->SetIdNetwork(i % 3 == 0 ? 77 : 0);
        all[i]->SetDateE(i % 3 == 1 ? 44999 : MaxDateTime);
    }
    ExpectAgreement(probes, "out of the combined view and out of the active date by turns");
}

// Long slanted lines of every width the index tells apart (reaches of a fraction of a unit to
// beyond what it bounds), at origins off the whole units, over two-figure polygons and points:
// the points just inside and just outside each segment's reach, the vertices and random points
// get the answer of every object's own test.
TEST_F(HitIndexTest, SlantedLinesOfEveryWidthAnswerAsTheirOwnTestAtTheEdgeOfReach)
{
    const double widths[] = {0.3, 1, 2.6, 3, 5.2, 9, 14.4, 15, 22, 40};
    std::uniform_real_distribution<double> pos(0, 1000), frac(0, 1), t(0, 1), sign(-1, 1);
    int id = 0, z = 0;
    std::vector<TPlainLine *> lines;
    for (const double w : widths)
        for (int i = 0; i < 12; ++i) {
            TPlainLine *l = MakePoly<TPlainLine>(obTruba, {pos(rng) + frac(rng), pos(rng) + frac(rng)}, {Walk(6, 300)}, ++id);
            l->SetTol(w);
            l->SetzBuf(++z);
            lines.push_back(l);
        }
    for (int i = 0; i < 30; ++i) {
        // An outer ring and one inside it: a point between them lies in the first only.
        const double x = pos(rng), y = pos(rng);
        MakePoly<TPlainPolygon>(obBuild, {x, y}, {SquareAt(0, 0, 80), SquareAt(20, 20, 40)}, ++id)->SetzBuf(++z);
        Make(obTKam, ++id, pos(rng), pos(rng))->SetzBuf(++z);
    }
    std::vector<TPoint> probes = Probes(lines, 2000);
    // Across each segment at a random place, a little inside and outside its reach.
    for (const TPlainLine *l : lines) {
        const TRealPointsArr v = l->GetPoints();
        const double reach = l->GetScaleTol(1) / 2;
        for (size_t i = 0; i + 1 < v.size(); ++i) {
            const double dx = v[i + 1].X - v[i].X, dy = v[i + 1].Y - v[i].Y, len = std::hypot(dx, dy);
            if (len == 0)
                continue;
            const double k = t(rng);
            for (const double d : {reach - 0.7, reach - 0.2, reach + 0.2, reach + 0.7, reach + 1.5}) {
                const double side = sign(rng) < 0 ? -d : d;
                probes.push_back(TRealPoint{v[i].X + dx * k - dy / len * side, v[i].Y + dy * k + dx / len * side}.AsPoint());
            }
        }
    }
    ExpectAgreement(probes, "built one by one");
    Man().ForEachArray([](TSchemObjectsArr &a) { a.UpdateRTree(); });
    ExpectAgreement(probes, "packed");
    // Widths changed in place: the entries follow.
    for (size_t i = 0; i < lines.size(); i += 2)
        lines[i]->SetTol(widths[(i / 2) % std::size(widths)]);
    ExpectAgreement(probes, "widths changed");
}

// A polygon hit half a unit beyond its frame too.
class TWideHitPolygon : public TPlainPolygon
{
public:
    using TPlainPolygon::TPlainPolygon;
    bool HitTest(double X, double Y, double _Sc) const override
    {
        const TRealRect &r = FrameRect();
        constexpr double kBeyond = 0.5;
        return _Sc == 1 ? r.Left - kBeyond <= X && X <= r.Right + kBeyond && r.Top - kBeyond <= Y && Y <= r.Bottom + kBeyond
                        : TPlainPolygon::HitTest(X, Y, _Sc);
    }
    bool HitsWithinFrame() const override { return false; }
};

// Objects hit within their frames (polygons at origins off the whole units, point objects) and
// ones hit beyond them: every point of a band around each frame, inside and out, gets the
// answer of every object's own test, before and after packing and after the draw orders change.
TEST_F(HitIndexTest, PointsAroundFramesAnswerAsEveryObjectsOwnTest)
{
    std::uniform_real_distribution<double> pos(0, 1000), frac(0, 1), side(3, 40);
    int id = 0, z = 0;
    std::vector<TSchemObject *> objects;
    for (int i = 0; i < 40; ++i) {
        const double w = side(rng), h = side(rng);
        TSchemObject *p = MakePoly<TPlainPolygon>(obBuild, {pos(rng) + frac(rng), pos(rng) + frac(rng)},
                                                  {{{0, 0}, {w, 0}, {w / 2, h}}}, ++id);
        p->SetzBuf(++z);
        objects.push_back(p);
        TSchemObject *k = Make(obTKam, ++id, pos(rng) + frac(rng), pos(rng) + frac(rng));
        k->SetzBuf(++z);
        objects.push_back(k);
    }
    for (int i = 0; i < 15; ++i) {
        TSchemObject *wide = MakePoly<TWideHitPolygon>(obKotel, {pos(rng), pos(rng)}, {SquareAt(0, 0, std::floor(side(rng)))}, ++id);
        // Edges on halves: the index rounds some of them inwards.
        const TRealRect &r = wide->FrameRect();
        wide->OffsetObj(std::floor(r.Left) + 0.5 - r.Left, std::floor(r.Top) + 0.5 - r.Top, true);
        wide->SetzBuf(++z);
        objects.push_back(wide);
    }
    // Every whole point of a band five units wide across each frame's edges.
    std::vector<TPoint> probes;
    for (const TSchemObject *o : objects) {
        const TRealRect &r = o->FrameRect();
        const int l = int(std::floor(r.Left)), t = int(std::floor(r.Top)), rt = int(std::floor(r.Right)), b = int(std::floor(r.Bottom));
        for (int d = -2; d <= 2; ++d) {
            for (int x = l - 2; x <= rt + 2; ++x) {
                probes.push_back({x, t + d});
                probes.push_back({x, b + d});
            }
            for (int y = t - 2; y <= b + 2; ++y) {
                probes.push_back({l + d, y});
                probes.push_back({rt + d, y});
            }
        }
    }
    // Some probes are hit beyond the rounded box of a wide object: its entry must not drop them.
    int beyondBox = 0;
    for (const TPoint &p : probes)
        if (const auto *w = dynamic_cast<const TWideHitPolygon *>(Expected(p.X, p.Y))) {
            const TMBR box = MakeMBR(w->FrameRect());
            beyondBox += p.X < box.Left.X - 0.5 || p.X > box.Right.X + 0.5 || p.Y < box.Left.Y - 0.5 || p.Y > box.Right.Y + 0.5;
        }
    EXPECT_GT(beyondBox, 0);
    ExpectAgreement(probes, "built one by one");
    Man().ForEachArray([](TSchemObjectsArr &a) { a.UpdateRTree(); });
    ExpectAgreement(probes, "packed");
    // The draw orders turned over: the objects that were below come on top.
    for (TSchemObject *o : objects)
        o->SetzBuf(-o->zBuf());
    ExpectAgreement(probes, "draw orders reversed");
    // Moved: the entries follow under the same tags; deleted: none is left behind.
    for (size_t i = 0; i < objects.size(); i += 5)
        objects[i]->OffsetObj(pos(rng) - 500, pos(rng) - 500, true);
    ExpectAgreement(probes, "moved");
    for (size_t i = 1; i < objects.size(); i += 8) {
        TSchemObjectsArr &a = *objects[i]->Owner();
        a.Del(objects[i]);
    }
    ExpectAgreement(probes, "deleted");
}

// Long lines crossing one another in a small area, so that most points meet several of them:
// after every way the draw order of a line changes (set, moved to the first or the last place
// of its array, read from an element row during a load and outside one) the hit test answers as
// every object's own test, the line drawn on top first.
TEST_F(HitIndexTest, CrossingLinesAnswerByTheirDrawOrderAfterEveryChangeOfIt)
{
    std::uniform_real_distribution<double> pos(0, 300);
    int id = 0, z = 0;
    std::vector<TPlainLine *> lines;
    for (int i = 0; i < 60; ++i) {
        TPlainLine *l = MakePoly<TPlainLine>(obTruba, {pos(rng), pos(rng)}, {Walk(8, 120)}, ++id);
        l->SetTol(1 + i % 6);
        l->SetzBuf(++z);
        lines.push_back(l);
    }
    const std::vector<TPoint> probes = Probes(lines, 1500);
    ExpectAgreement(probes, "built one by one");
    Man().ForEachArray([](TSchemObjectsArr &a) { a.UpdateRTree(); });
    ExpectAgreement(probes, "packed");

    TSchemObjectsArr &pipes = *ObjTypes()[obTruba].ObjectsArr;
    for (size_t i = 0; i < lines.size(); i += 4) {
        pipes.DoFirst(lines[i]);
        pipes.DoLast(lines[i + 2]);
    }
    ExpectAgreement(probes, "moved to the first and last places");

    // A row of the line as it is, with another draw order: read during a load and outside one.
    const auto loadDrawOrder = [](TPlainLine *_Line, int _Z) {
        TClientDataSet ds;
        const TRealRect &r = _Line->FrameRect();
        ds.CreateDataSet({{QStringLiteral("Id"), vlproto::FieldType::Integer},
                          {QStringLiteral("zBuf"), vlproto::FieldType::Integer},
                          {QStringLiteral("Shape"), vlproto::FieldType::Blob},
                          {QStringLiteral("XMin"), vlproto::FieldType::Integer},
                          {QStringLiteral("XMax"), vlproto::FieldType::Integer},
                          {QStringLiteral("YMin"), vlproto::FieldType::Integer},
                          {QStringLiteral("YMax"), vlproto::FieldType::Integer}},
                         {{_Line->Id(), _Z, SavePolylineToBytes(_Line->GetPoints()), int(std::floor(r.Left)), int(std::ceil(r.Right)),
                           int(std::floor(r.Top)), int(std::ceil(r.Bottom))}});
        ds.First();
        _Line->LoadFromBase(ds);
    };
    Man().IsLoadSchem = true;
    for (size_t i = 0; i < lines.size(); i += 3)
        loadDrawOrder(lines[i], 1000 - int(i));
    Man().IsLoadSchem = false;
    ExpectAgreement(Probes(lines, 1500), "read during a load");
    for (size_t i = 1; i < lines.size(); i += 3)
        loadDrawOrder(lines[i], 2000 - int(i));
    ExpectAgreement(Probes(lines, 1500), "read outside a load");

    for (TPlainLine *l : lines)
        l->SetzBuf(-l->zBuf());
    ExpectAgreement(Probes(lines, 1500), "draw orders reversed");
}

// Objects of one type with equal draw orders (as rows read from the database may have them)
// crossing one another: the hit test breaks their ties by the order the shared index gives the
// candidates. Its packed copy gives the same candidates in the same order as the index itself
// (boxes compared eight and four at once), so every point gets the same object either way: as
// built, packed anew, and after changes that move the index's entries between its leaves.
TEST_F(HitIndexTest, ObjectsOfEqualDrawOrderAnswerTheSameFromTheIndexAndItsPackedCopy)
{
    std::uniform_real_distribution<double> pos(0, 200), near(0, 6);
    int id = 0;
    std::vector<TPlainLine *> lines;
    std::vector<TSchemObject *> others;
    for (int i = 0; i < 80; ++i) {
        TPlainLine *l = MakePoly<TPlainLine>(obTruba, {pos(rng), pos(rng)}, {Walk(6, 90)}, ++id);
        l->SetTol(2 + i % 5);
        l->SetzBuf(7 + i % 2);
        lines.push_back(l);
    }
    for (int i = 0; i < 30; ++i) {
        TSchemObject *b = MakePoly<TPlainPolygon>(obBuild, {pos(rng), pos(rng)}, {SquareAt(0, 0, 40)}, ++id);
        b->SetzBuf(3);
        others.push_back(b);
        // Point objects on top of one another.
        const double x = pos(rng), y = pos(rng);
        for (int k = 0; k < 3; ++k) {
            TSchemObject *o = Make(obTKam, ++id, x + near(rng), y + near(rng));
            o->SetzBuf(5);
            others.push_back(o);
        }
    }
    std::vector<TPoint> probes = Probes(lines, 0);
    std::uniform_int_distribution<int> at(-5, 205);
    for (int i = 0; i < 3000; ++i)
        probes.push_back({at(rng), at(rng)});

    // The candidates and the object hit at every probe, each way.
    struct TAnswers
    {
        std::vector<TArrOfTSchemObject> Candidates;
        std::vector<TSchemObject *> Hit;
        bool operator==(const TAnswers &) const = default;
    };
    const auto answers = [&](bool _Packed, bool _Wide) {
        const bool packed = TSchemObjectsArr::SetPackedHitQueries(_Packed), wide = SetWideBoxCompares(_Wide);
        TAnswers a;
        for (const TPoint &p : probes) {
            a.Candidates.emplace_back();
            TSchemObjectsArr::FindHitCandidatesOfAll(p.X, p.Y, a.Candidates.back());
            a.Hit.push_back(Man().GetHitObject(p.X, p.Y));
        }
        TSchemObjectsArr::SetPackedHitQueries(packed);
        SetWideBoxCompares(wide);
        return a;
    };
    const auto expectSameEitherWay = [&](const char *_Stage) {
        SCOPED_TRACE(_Stage);
        // Asked once first: a change leaves the queries to the index until the copy is packed.
        for (const TPoint &p : probes)
            Man().GetHitObject(p.X, p.Y);
        const TAnswers fromIndex = answers(false, true);
        EXPECT_TRUE(answers(true, true) == fromIndex) << "eight at once";
        EXPECT_TRUE(answers(true, false) == fromIndex) << "four at once";
        // The ties are real: points where objects of one type and draw order both take the point,
        // and the one hit is of the type and draw order every object's own test gives.
        int tied = 0;
        for (size_t i = 0; i < probes.size(); ++i) {
            const TPoint &p = probes[i];
            TSchemObject *want = Expected(p.X, p.Y), *got = fromIndex.Hit[i];
            ASSERT_EQ(got != nullptr, want != nullptr) << "at (" << p.X << ", " << p.Y << ")";
            if (!want)
                continue;
            EXPECT_TRUE(got->Owner() == want->Owner() && got->zBuf() == want->zBuf() && got->HitTest(p.X, p.Y, 1))
                << "at (" << p.X << ", " << p.Y << ")";
            int takers = 0;
            for (int k = 0; k < want->Owner()->Count(); ++k) {
                const TSchemObject *o = want->Owner()->Elements(k);
                takers += o && o->zBuf() == want->zBuf() && o->HitTest(p.X, p.Y, 1);
            }
            tied += takers > 1;
        }
        EXPECT_GT(tied, int(probes.size()) / 20);
    };
    expectSameEitherWay("built one by one");
    Man().ForEachArray([](TSchemObjectsArr &a) { a.UpdateRTree(); });
    expectSameEitherWay("packed");
    for (size_t i = 0; i < lines.size(); i += 3)
        lines[i]->OffsetObj(pos(rng) - 100, pos(rng) - 100, true);
    for (size_t i = 1; i < others.size(); i += 4)
        others[i]->OffsetObj(near(rng), near(rng), true);
    TSchemObjectsArr &pipes = *ObjTypes()[obTruba].ObjectsArr;
    for (size_t i = 2; i < lines.size(); i += 9)
        pipes.Del(lines[i]);
    for (int i = 0; i < 20; ++i)
        MakePoly<TPlainLine>(obTruba, {pos(rng), pos(rng)}, {Walk(6, 90)}, ++id)->SetzBuf(8);
    expectSameEitherWay("changed");
}

} // namespace
