// The consumers a plot holds on a generated network, through the index and the plot's cells, are
// those the plain vertex test of every consumer of the array finds: for plots of twelve corners,
// concave ones and one with a hole, before and after consumers move, change their id (two to one
// id), go or change their active figure, put a vertex on or beside a plot's side or corner or
// shrink to a point or a segment, get a vertex far out, and after the plots themselves change;
// also for plots over many nodes of the index, one over its edge.
#include "../SchemServerKit.h"
#include "SchemDemoData.h"
#include "model/PreparedOutline.h"
#include "model/elements/GeoKadastr.h"
#include <QRandomGenerator>
#include <cmath>

namespace {

class PlotAssign : public SchemServerFixture
{
protected:
    void SetUp() override
    {
        SchemServerFixture::SetUp();
        ObjTypes()[obKadastr].SetElemClass([](TSchemObjectsArr *Owner) -> TSchemObject * { return new TKadastrObj(Owner); });
    }
    void TearDown() override
    {
        ObjTypes()[obKadastr].SetElemClass(nullptr);
        SchemServerFixture::TearDown();
    }
    // The ids of the consumers with a vertex inside the plot by the test of every consumer.
    static std::vector<int> HeldByWholeArray(const TKadastrObj &Plot, const TSchemObjectsArr &Consumers)
    {
        const TPreparedOutline outline(Plot);
        std::vector<int> ids;
        for (int i = 0; i < Consumers.Count(); ++i)
            if (auto *c = dynamic_cast<const TPolyPixObject *>(Consumers.Elements(i)); c && outline.HoldsVertexOf(*c))
                ids.push_back(c->Id());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    static std::vector<int> Held(const TKadastrObj &Plot, const TSchemObjectsArr &Consumers)
    {
        std::vector<int> ids;
        for (const TPolyPixObject *c : Plot.HeldOutlines(Consumers))
            ids.push_back(c->Id());
        return ids;
    }
};

} // namespace

TEST_F(PlotAssign, EveryPlotHoldsTheConsumersTheTestOfTheWholeArrayFinds)
{
    std::vector<int> plotIds, largeIds;
    srv.Run([&plotIds, &largeIds](ServerEngine &e) {
        SqlDb &db = e.Db();
        GenerateElements(db, 1, 20000);
        const double x0 = db.Scalar(QStringLiteral("SELECT MIN(XMin) FROM Schem WHERE IdObject = 1")).toDouble();
        const double x1 = db.Scalar(QStringLiteral("SELECT MAX(XMax) FROM Schem WHERE IdObject = 1")).toDouble();
        const double y0 = db.Scalar(QStringLiteral("SELECT MIN(YMin) FROM Schem WHERE IdObject = 1")).toDouble();
        const double y1 = db.Scalar(QStringLiteral("SELECT MAX(YMax) FROM Schem WHERE IdObject = 1")).toDouble();
        int id = db.Scalar(QStringLiteral("SELECT MAX(Id) FROM Schem WHERE IdObject = 1")).toInt();
        QRandomGenerator rnd(20261216);
        auto uniform = [&rnd](double a, double b) { return a + (b - a) * rnd.generateDouble(); };
        db.Begin();
        ElementRowWriter w(db, 1);
        // A plot of Corners corners about C, corner v at Radius(v) from it, turned by Turn.
        const auto addPlot = [&w, &id](const TRealPoint &C, int Corners, double Turn, const auto &Radius) {
            ElementRowWriter::Row r;
            r.id = ++id;
            r.tip = 60;
            r.cod = QStringLiteral("69:40:%1").arg(id);
            r.geometry = ElementRowWriter::Polygon;
            for (int v = 0; v < Corners; ++v) {
                const double a = 2 * M_PI * v / Corners + Turn, rr = Radius(v);
                r.points << TRealPoint{C.X + rr * std::cos(a), C.Y + rr * std::sin(a)};
            }
            r.points << r.points.first();
            w.Add(r);
            return id;
        };
        for (int k = 0; k < 60; ++k) {
            const TRealPoint c{uniform(x0 + 200, x1 - 200), uniform(y0 + 200, y1 - 200)};
            // Twelve corners as the benchmark's; stars of deep notches; thin slanted strips.
            const int corners = k % 3 == 0 ? 12 : k % 3 == 1 ? 16 : 4;
            plotIds.push_back(addPlot(c, corners, k % 3 == 2 ? 0.3 : 0, [&](int v) {
                return k % 3 == 0 ? uniform(85, 140) : k % 3 == 1 ? (v % 2 ? 40 : 160) : (v % 2 ? 25 : 180);
            }));
        }
        // Plots of many index nodes: about a corner of the consumers' box (over the index's
        // edge), and about its centre, so that whole nodes lie inside, outside and across the
        // sides, and nodes reach across the plot's box.
        const auto consumers = [&db](const char *Side) {
            return db.Scalar(QStringLiteral("SELECT %1 FROM Schem WHERE IdObject = 1 AND Tip = 1").arg(QLatin1String(Side))).toDouble();
        };
        const double cx0 = consumers("MIN(XMin)"), cx1 = consumers("MAX(XMax)"), cy0 = consumers("MIN(YMin)"), cy1 = consumers("MAX(YMax)");
        const TRealPoint centres[] = {{cx0, cy0}, {(cx0 + cx1) / 2, (cy0 + cy1) / 2}};
        const double radii[] = {0.5 * (cx1 - cx0), 0.45 * (cx1 - cx0)};
        for (int k = 0; k < 2; ++k)
            largeIds.push_back(addPlot(centres[k], 12, 0.1, [&](int) { return radii[k]; }));
        db.Exec(QStringLiteral("INSERT OR REPLACE INTO SchemIdSeq (IdObject, LastId) VALUES (1, ?)"), {id});
        db.Commit();
    });
    Man().LoadSchem(0);
    TSchemObjectsArr *plots = Man().Objects(obKadastr), *consumers = Man().Objects(obPotr);
    ASSERT_TRUE(plots && consumers);
    std::vector<TKadastrObj *> all;
    for (int id : plotIds)
        if (auto *p = dynamic_cast<TKadastrObj *>(plots->Find(id)))
            all.push_back(p);
    ASSERT_EQ(all.size(), plotIds.size());
    std::vector<const TKadastrObj *> large;
    for (int id : largeIds)
        if (auto *p = dynamic_cast<TKadastrObj *>(plots->Find(id)))
            large.push_back(p);
    ASSERT_EQ(large.size(), largeIds.size());
    // A hole in one plot: a second figure, a square about the plot's origin.
    TKadastrObj *holed = all.front();
    {
        std::vector<TRealPointsArr> figures{holed->Figure(0).vertexes};
        const TRealPoint c = holed->CenterMass(0);
        const TRealPoint o = holed->Position();
        figures.push_back({{c.X - o.X - 50, c.Y - o.Y - 50}, {c.X - o.X + 50, c.Y - o.Y - 50}, {c.X - o.X + 50, c.Y - o.Y + 50},
                           {c.X - o.X - 50, c.Y - o.Y + 50}});
        holed->SetVertexArray(figures);
        holed->UpdateRect();
        ASSERT_EQ(holed->FiguresCount(), 2);
    }
    qint64 found = 0;
    const auto expectAsWholeArray = [&](const char *when) {
        SCOPED_TRACE(when);
        for (const std::vector<const TKadastrObj *> &some : {std::vector<const TKadastrObj *>(all.begin(), all.end()), large})
            for (const TKadastrObj *p : some) {
                const std::vector<int> want = HeldByWholeArray(*p, *consumers);
                found += qint64(want.size());
                EXPECT_EQ(Held(*p, *consumers), want) << p->Id();
            }
    };
    expectAsWholeArray("as loaded");
    EXPECT_GT(found, 500);
    // The large plots hold many consumers, and leave many out.
    for (const TKadastrObj *p : large) {
        const std::size_t held = HeldByWholeArray(*p, *consumers).size();
        EXPECT_GT(held, 50u) << p->Id();
        EXPECT_LT(held, std::size_t(consumers->Count()) - 50) << p->Id();
    }
    // Consumers change under the plots: moved into a plot's corner, renumbered, deleted.
    QRandomGenerator rnd(7);
    for (int k = 0; k < 40; ++k) {
        const TKadastrObj *p = all[size_t(k) % all.size()];
        auto *c = dynamic_cast<TPolyPixObject *>(consumers->Elements(int(rnd.bounded(consumers->Count()))));
        ASSERT_TRUE(c);
        const TRealPoint corner = p->Figure(0).vertexes[size_t(k) % 4]._Offset(p->Position().X, p->Position().Y);
        const TRealPoint first = c->Figure().vertexes.front()._Offset(c->Position().X, c->Position().Y);
        c->OffsetObj(corner.X - first.X + (k % 2 ? 0.01 : -0.03), corner.Y - first.Y, true);
    }
    consumers->Elements(0)->SetId(999999);
    consumers->Del(1);
    expectAsWholeArray("after the changes");
    // Two consumers of one id inside the same plot: both, once each.
    {
        const TKadastrObj *p = all[5];
        std::vector<TPolyPixObject *> twins;
        for (int i = 0; twins.size() < 2 && i < consumers->Count(); ++i)
            if (auto *o = dynamic_cast<TPolyPixObject *>(consumers->Elements(i)); o && o->FiguresCount() == 1)
                twins.push_back(o);
        ASSERT_EQ(twins.size(), 2u);
        const TRealPoint inside = p->CenterMass(0);
        for (TPolyPixObject *c : twins) {
            const TRealPoint first = c->Figure().vertexes.front()._Offset(c->Position().X, c->Position().Y);
            c->OffsetObj(inside.X - first.X, inside.Y - first.Y, true);
        }
        twins[1]->SetId(twins[0]->Id());
        expectAsWholeArray("two consumers of one id");
        const std::vector<TPolyPixObject *> held = p->HeldOutlines(*consumers);
        EXPECT_EQ(std::count(held.begin(), held.end(), twins[0]), 1);
        EXPECT_EQ(std::count(held.begin(), held.end(), twins[1]), 1);
        // One after the other, by address.
        const auto a = std::find(held.begin(), held.end(), twins[0]), b = std::find(held.begin(), held.end(), twins[1]);
        EXPECT_EQ(std::abs(a - b), 1);
        EXPECT_EQ(a < b, std::less<const TPolyPixObject *>()(twins[0], twins[1]));
    }
    // Boxes without area: a consumer made a single vertex inside a plot, on a side, just out of
    // it; a level or upright segment across a side.
    {
        const TKadastrObj *p = all[8];
        const TRealPointsArr &v = p->Figure(0).vertexes;
        const TRealPoint o = p->Position(), inside = p->CenterMass(0);
        const TRealPoint side{o.X + (v[1].X + v[2].X) / 2, o.Y + (v[1].Y + v[2].Y) / 2};
        const std::vector<TRealPointsArr> shapes[] = {
            {{inside}},
            {{side}},
            {{{side.X + 0.05, side.Y}}},
            {{{side.X - 2, side.Y}, {side.X + 2, side.Y}}},
            {{{side.X, side.Y - 2}, {side.X, side.Y + 2}}},
            {{{side.X + 1, side.Y - 2}, {side.X + 1, side.Y + 2}}},
            // Inside the plot with a vertex far beyond the range of whole boxes.
            {{inside, {inside.X + 3e9, inside.Y + 3e9}}},
            {{{inside.X - 1e12, inside.Y}, inside}},
        };
        for (const std::vector<TRealPointsArr> &shape : shapes) {
            auto *c = dynamic_cast<TPolyPixObject *>(consumers->Elements(int(rnd.bounded(consumers->Count()))));
            ASSERT_TRUE(c);
            const TRealPoint at = c->Position();
            std::vector<TRealPointsArr> figures = shape;
            for (TRealPointsArr &f : figures)
                for (TRealPoint &q : f)
                    q = {q.X - at.X, q.Y - at.Y};
            c->SetVertexArray(figures);
            c->UpdateRect();
        }
        expectAsWholeArray("boxes without area");
    }
    // A vertex at a plot's corner, on a side, or across it by less than the side test's
    // tolerances and by more: the consumer made a small triangle whose other corners lie three
    // metres out from the side, so that the one vertex decides.
    {
        const double along[] = {0, 0.5, 0.3};
        const double across[] = {0, 1e-6, -1e-6, 0.004, -0.004, 0.05, -0.05, 0.15, -0.15};
        int k = 0;
        for (double t : along)
            for (double d : across) {
                const TKadastrObj *p = all[size_t(k * 7 + 2) % all.size()];
                const TRealPointsArr &v = p->Figure(0).vertexes;
                const size_t s = size_t(k) % (v.size() - 1);
                const TRealPoint a = v[s], b = v[s + 1], o = p->Position();
                const double len = std::hypot(b.X - a.X, b.Y - a.Y), ux = (b.X - a.X) / len, uy = (b.Y - a.Y) / len;
                // The corners run anticlockwise: the inside lies to the left of a side.
                const TRealPoint at{o.X + a.X + t * (b.X - a.X) - d * uy, o.Y + a.Y + t * (b.Y - a.Y) + d * ux};
                auto *c = dynamic_cast<TPolyPixObject *>(consumers->Elements(int(rnd.bounded(consumers->Count()))));
                ASSERT_TRUE(c);
                const TRealPoint q{at.X - c->Position().X, at.Y - c->Position().Y};
                c->SetVertexArray(std::vector<TRealPointsArr>{{q, {q.X + 3 * uy + ux, q.Y - 3 * ux + uy}, {q.X + 3 * uy - ux, q.Y - 3 * ux - uy}}});
                c->UpdateRect();
                ++k;
            }
    }
    expectAsWholeArray("vertices on and about the sides");
    // The vertices tested are the active figure's: a consumer given a second figure inside a plot
    // while its first stays outside, then the first made active again, without a frame change.
    {
        const TKadastrObj *p = all[3];
        const TRealPoint inside = p->CenterMass(0);
        TPolyPixObject *c = nullptr;
        for (int i = 0; !c && i < consumers->Count(); ++i)
            if (auto *o = dynamic_cast<TPolyPixObject *>(consumers->Elements(i)); o && !o->VertexInside(*p) && o->FiguresCount() == 1)
                c = o;
        ASSERT_TRUE(c);
        const TRealPoint o = c->Position();
        const TRealPointsArr outer = c->Figure(0).vertexes;
        c->SetVertexArray(std::vector<TRealPointsArr>{outer, {{inside.X - o.X, inside.Y - o.Y}, {inside.X - o.X + 1, inside.Y - o.Y}, {inside.X - o.X, inside.Y - o.Y + 1}}});
        c->UpdateRect();
        c->SetActiveFigure(0);
        expectAsWholeArray("the second figure inside, the first active");
        c->SetActiveFigure(1);
        expectAsWholeArray("the second figure active");
        const std::vector<int> held = Held(*p, *consumers);
        EXPECT_NE(std::find(held.begin(), held.end(), c->Id()), held.end());
        c->SetActiveFigure(0);
        expectAsWholeArray("the first figure active again");
    }
    // The plots change after their searches: the hole taken out, plots moved, a corner moved.
    {
        std::vector<TRealPointsArr> outer{holed->Figure(0).vertexes};
        holed->SetVertexArray(outer);
        holed->UpdateRect();
    }
    for (size_t k = 1; k < all.size(); k += 2) {
        TKadastrObj *p = all[k];
        if (k % 4 == 1) {
            p->OffsetObj(37.5, -12.25, true);
        } else {
            const TRealPoint v = p->Figure().vertexes[2];
            p->UpdateVertex(2, {v.X + 30, v.Y + 20});
            p->UpdateRect();
        }
    }
    expectAsWholeArray("after the plots changed");
}
