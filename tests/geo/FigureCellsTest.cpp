// The cells about a set of figures answer a box only where the side test would answer every
// point of it alike: boxes answered inside hold only points the side test holds, boxes answered
// outside none, points taken together alike, over figures with a hole, notches, flat, horizontal
// and repeated sides, a closing vertex, short figures and coordinates far from zero.
#include "geo/BandedFigure.h"
#include "geo/FigureCells.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace {

// Held by an odd number of the figures by the side test.
bool HeldBySides(const std::vector<TBandedFigure> &Figures, const TRealPoint &P)
{
    bool inside = false;
    for (const TBandedFigure &f : Figures)
        if (f.HitPoint(P))
            inside = !inside;
    return inside;
}

TRealPointsArr Moved(TRealPointsArr Points, double Dx, double Dy)
{
    for (TRealPoint &p : Points)
        p = {p.X + Dx, p.Y + Dy};
    return Points;
}

// Figures in 0 to 100 for boxes and points of whole numbers: convex (a star), concave (a comb),
// a square with a hole.
struct TWholeFigures
{
    TRealPointsArr Star, Comb{{0, 0}, {100, 0}, {100, 100}, {80, 100}, {80, 20}, {60, 20}, {60, 100}, {40, 100}, {40, 20}, {20, 20}, {20, 100}, {0, 100}};
    TRealPointsArr Outer{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, Hole{{30, 30}, {70, 30}, {70, 70}, {30, 70}};
    struct TCase
    {
        const char *Name;
        std::vector<const TRealPointsArr *> Figures;
    };
    std::vector<TCase> Cases;
    TWholeFigures()
    {
        for (int v = 0; v < 12; ++v) {
            const double a = 2 * M_PI * v / 12;
            Star.push_back({50 + 50 * std::cos(a) * (v % 2 ? 0.5 : 1), 50 + 50 * std::sin(a) * (v % 2 ? 0.5 : 1)});
        }
        Cases = {{"star", {&Star}}, {"comb", {&Comb}}, {"square with a hole", {&Outer, &Hole}}};
    }
    // Calls Fn(grid, its frame, the origin, its cells) for grids of each case of few to many
    // cells, at origins of whole numbers, halves and far from zero.
    template <class TFn>
    void ForEachGrid(TFn &&Fn) const
    {
        for (const TCase &c : Cases) {
            SCOPED_TRACE(c.Name);
            for (int cells : {16, 50, 128, 250}) {
                const TFigureCells grid(c.Figures, cells);
                for (const TRealPoint origin : {TRealPoint{0, 0}, TRealPoint{-7.5, 3.25}, TRealPoint{412375.5, -6177403.25}, TRealPoint{-6.2e6, 5.1e6}}) {
                    const TFigureCells::TWholeFrame frame = grid.WholeFrame(origin);
                    ASSERT_TRUE(frame.Known);
                    Fn(grid, frame, origin, cells);
                    if (testing::Test::HasFatalFailure())
                        return;
                }
            }
        }
    }
    TWholeFigures(const TWholeFigures &) = delete;
    TWholeFigures &operator=(const TWholeFigures &) = delete;
};

} // namespace

TEST(FigureCells, BoxesAnsweredInsideOrOutsideAgreeWithTheSideTestAtEveryPoint)
{
    TRealPointsArr star;
    for (int v = 0; v < 12; ++v)
        star.push_back({120 * std::cos(2 * M_PI * v / 12) * (v % 2 ? 0.9 : 1), 120 * std::sin(2 * M_PI * v / 12) * (v % 2 ? 0.9 : 1)});
    TRealPointsArr closedStar = star;
    closedStar.push_back(star.front());
    TRealPointsArr comb{{0, 0}, {100, 0}, {100, 100}, {80, 100}, {80, 20}, {60, 20}, {60, 100}, {40, 100}, {40, 20}, {20, 20}, {20, 100}, {0, 100}};
    // A side rising 0.005 over 100, a horizontal one, a repeated vertex, a side of a millimetre.
    TRealPointsArr flat{{0, 0}, {100, 0.005}, {100, 50}, {100, 50}, {50.001, 50}, {50, 50}, {0, 50}};
    const struct
    {
        const char *name;
        std::vector<TRealPointsArr> figures;
    } cases[] = {
        {"star", {star}},
        {"closed star", {closedStar}},
        {"square with a hole", {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {{30, 30}, {70, 30}, {70, 70}, {30, 70}}}},
        {"overlapping squares", {{{0, 0}, {60, 0}, {60, 60}, {0, 60}}, {{40, 40}, {100, 40}, {100, 100}, {40, 100}}}},
        {"comb", {comb}},
        {"flat, horizontal and repeated sides", {flat}},
        {"a segment and a point beside a triangle", {{{0, 0}, {50, 50}}, {{10, 80}}, {{0, 0}, {100, 0}, {50, 90}}}},
        {"far from zero", {Moved(star, 6178123.25, -412345.5)}},
    };
    QRandomGenerator rnd(20261216);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const TRealPointsArr *> figures;
        std::vector<TBandedFigure> sides;
        double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
        for (const TRealPointsArr &f : c.figures) {
            figures.push_back(&f);
            TVertexArr v;
            v.vertexes = f;
            sides.emplace_back(v);
            for (const TRealPoint &p : f) {
                x0 = std::min(x0, p.X);
                x1 = std::max(x1, p.X);
                y0 = std::min(y0, p.Y);
                y1 = std::max(y1, p.Y);
            }
        }
        for (int cells : {8, 32}) {
            const TFigureCells grid(figures, cells);
            const double w = x1 - x0, h = y1 - y0;
            int decided = 0, boxes = 0, quadded = 0, quadsDiffer = 0;
            // Boxes of up to a fifth of the figures' size, and points, scattered over them and
            // about them; points on and just beside the vertices and the middles of the sides.
            std::vector<TRealRect> tests;
            for (int k = 0; k < 3000; ++k) {
                const double bx = x0 - 0.2 * w + 1.4 * w * rnd.generateDouble(), by = y0 - 0.2 * h + 1.4 * h * rnd.generateDouble();
                const double bw = k % 4 ? 0.2 * w * rnd.generateDouble() : 0, bh = k % 4 ? 0.2 * h * rnd.generateDouble() : 0;
                tests.push_back({bx, bx + bw, by, by + bh});
            }
            for (const TRealPointsArr &f : c.figures)
                for (size_t i = 0; i < f.size(); ++i) {
                    const TRealPoint &a = f[i], &b = f[(i + 1) % f.size()];
                    for (double d : {0.0, 0.01, -0.01, 0.03, -0.03, 0.2, -0.2})
                        for (const TRealPoint &p : {a, TRealPoint{(a.X + b.X) / 2, (a.Y + b.Y) / 2}})
                            tests.push_back({p.X + d, p.X + d, p.Y + d, p.Y - d});
                }
            for (size_t k = 0; k < tests.size(); ++k) {
                const TRealRect &box = tests[k];
                // A point answered is answered as the side test would.
                const TRealPoint corner{box.Left, box.Top};
                if (const TFigureCells::TAnswer at = grid.Classify(corner); at != TFigureCells::TAnswer::Unknown)
                    ASSERT_EQ(HeldBySides(sides, corner), at == TFigureCells::TAnswer::Inside) << corner.X << ' ' << corner.Y;
                // Points taken together, as the sums of a shift and vertices: inside when one is,
                // outside when all are, as the side test holds them; the same as the points one
                // by one where each is a number.
                {
                    const TRealPoint at{0.25, -0.5};
                    const double odd = k % 7 == 0 ? NAN : k % 7 == 1 ? INFINITY : box.Right;
                    const std::vector<TRealPoint> vertices{{box.Left - at.X, box.Top - at.Y}, {box.Right - at.X, box.Bottom - at.Y},
                                                           {box.Left - at.X, box.Bottom - at.Y}, {box.Right - at.X, box.Top - at.Y},
                                                           {(box.Left + box.Right) / 2 - at.X, box.Top - at.Y}, {odd - at.X, box.Top - at.Y}};
                    bool any = false, every = true, held = false;
                    for (const TRealPoint &v : vertices) {
                        const TRealPoint p{v.X + at.X, v.Y + at.Y};
                        const TFigureCells::TAnswer one = grid.Classify(p);
                        any = any || one == TFigureCells::TAnswer::Inside;
                        every = every && (one == TFigureCells::TAnswer::Outside || !std::isfinite(p.X));
                        held = held || HeldBySides(sides, p);
                    }
                    const TFigureCells::TAnswer all = grid.ClassifyAny(at, vertices);
                    if (all != TFigureCells::TAnswer::Unknown)
                        ASSERT_EQ(held, all == TFigureCells::TAnswer::Inside) << "points at " << box.Left << ' ' << box.Top;
                    if (std::isfinite(odd))
                        ASSERT_EQ(all, any ? TFigureCells::TAnswer::Inside : every ? TFigureCells::TAnswer::Outside : TFigureCells::TAnswer::Unknown);
                    else
                        ASSERT_EQ(all == TFigureCells::TAnswer::Inside, any);
                    // The same in floats, where the grid takes them: answered as the side test
                    // holds them, the side test of the points near a side telling the rest; as
                    // ClassifyAny but for a point a hair from a cell's edge. A vertex that is no
                    // number does not pack.
                    std::vector<float> quads;
                    const bool packed = TFigureCells::AppendQuads(vertices, quads);
                    ASSERT_EQ(packed, std::all_of(vertices.begin(), vertices.end(), [](const TRealPoint &v) {
                                  return std::fabs(v.X) <= TFigureCells::kQuadReach && std::fabs(v.Y) <= TFigureCells::kQuadReach;
                              }));
                    if (packed && grid.TakesQuads()) {
                        const TFigureCells::TAnswer floats = grid.ClassifyAnyQuads(at, quads);
                        ++quadded;
                        quadsDiffer += floats != all;
                        if (floats != TFigureCells::TAnswer::Unknown)
                            ASSERT_EQ(held, floats == TFigureCells::TAnswer::Inside) << "points at " << box.Left << ' ' << box.Top;
                        else {
                            bool near = false;
                            grid.ForEachNearInQuads(at, quads, [&](size_t Place) {
                                const TRealPoint &v = vertices[TFigureCells::QuadVertex(Place, vertices.size())];
                                near = near || HeldBySides(sides, {v.X + at.X, v.Y + at.Y});
                            });
                            ASSERT_EQ(near, held) << "points at " << box.Left << ' ' << box.Top;
                        }
                    }
                }
                const TFigureCells::TAnswer answer = grid.Classify(box);
                ++boxes;
                if (answer == TFigureCells::TAnswer::Unknown)
                    continue;
                ++decided;
                const bool want = answer == TFigureCells::TAnswer::Inside;
                const double l = std::min(box.Left, box.Right), r = std::max(box.Left, box.Right);
                const double t = std::min(box.Top, box.Bottom), b = std::max(box.Top, box.Bottom);
                std::vector<TRealPoint> points{{l, t}, {r, t}, {l, b}, {r, b}, {(l + r) / 2, (t + b) / 2}};
                for (int i = 0; i < 24; ++i)
                    points.push_back({l + (r - l) * rnd.generateDouble(), t + (b - t) * rnd.generateDouble()});
                for (const TRealPoint &p : points)
                    ASSERT_EQ(grid.Classify(p), answer) << "a point of a box answered alike";
                for (const TRealPoint &p : points)
                    ASSERT_EQ(HeldBySides(sides, p), want) << cells << " cells, box " << l << ' ' << r << ' ' << t << ' ' << b << " at " << p.X << ' ' << p.Y;
            }
            // The cells decide many boxes, most with the finer grid; the floats rarely answer
            // otherwise than the doubles.
            EXPECT_GT(decided, boxes / (cells == 32 ? 2 : 5)) << cells << " cells";
            EXPECT_TRUE(grid.TakesQuads());
            EXPECT_LE(quadsDiffer, quadded / 100);
            if (std::string_view(c.name) != "far from zero")
                EXPECT_GT(quadded, boxes / 2);
        }
    }
}

TEST(FigureCells, NothingIsKnownWithoutFiguresOrWithAVertexThatIsNoNumber)
{
    const TRealPointsArr square{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, broken{{0, 0}, {NAN, 0}, {10, 10}};
    EXPECT_EQ(TFigureCells().Classify({1, 2, 1, 2}), TFigureCells::TAnswer::Unknown);
    EXPECT_EQ(TFigureCells({&square, &broken}, 16).Classify({1, 2, 1, 2}), TFigureCells::TAnswer::Unknown);
    const TRealPointsArr line{{0, 0}, {10, 10}};
    EXPECT_EQ(TFigureCells({&line}, 16).Classify({4, 6, 4, 6}), TFigureCells::TAnswer::Outside) << "a figure of two vertices holds nothing";
    EXPECT_EQ(TFigureCells({&square}, 16).Classify({4, 6, 4, 6}), TFigureCells::TAnswer::Inside);
    EXPECT_EQ(TFigureCells({&square}, 16).Classify({4, NAN, 4, 6}), TFigureCells::TAnswer::Unknown);
    EXPECT_EQ(TFigureCells({&square}, 16).Classify(TRealPoint{NAN, 5}), TFigureCells::TAnswer::Unknown);
    EXPECT_EQ(TFigureCells({&square}, 16).Classify(TRealPoint{5, 5}), TFigureCells::TAnswer::Inside);
    const TRealPointsArr odd{{NAN, 5}, {5, INFINITY}, {-INFINITY, NAN}};
    EXPECT_EQ(TFigureCells().ClassifyAny({0, 0}, odd), TFigureCells::TAnswer::Unknown);
    EXPECT_NE(TFigureCells({&square}, 16).ClassifyAny({0, 0}, odd), TFigureCells::TAnswer::Inside);
    EXPECT_EQ(TFigureCells({&square}, 16).ClassifyAny({0, 0}, {}), TFigureCells::TAnswer::Outside) << "no vertex";
    EXPECT_EQ(TFigureCells({&square}, 16).ClassifyAny({100, 0}, odd), TFigureCells::TAnswer::Outside);
    EXPECT_EQ(TFigureCells({&square}, 16).ClassifyAny({-95, 0}, TRealPointsArr{{NAN, 5}, {50, 50}, {100, 5}}), TFigureCells::TAnswer::Inside);
    EXPECT_EQ(TFigureCells({&square}, 16).Classify({-1e9, 1e9, 4, 6}), TFigureCells::TAnswer::Unknown);
    EXPECT_EQ(TFigureCells({&square}, 16).Classify({20, 1e9, -1e9, 1e9}), TFigureCells::TAnswer::Outside) << "beyond the grid";
    EXPECT_EQ(TFigureCells({&square}, 16).Classify({-1e9, -20, -30, -20}), TFigureCells::TAnswer::Outside) << "beyond a corner";
}

// A box is answered as its cells are, read from the rows' bits: Inside when every cell under
// it is inside, Outside when every one is outside, else Unknown; the cells read as the points
// of a lattice finer than a cell, the box's sides included. Over convex and concave figures, a
// hole, a slanted strip whose boxes lie outside to the left on some rows and to the right on
// others, boxes on the sides and one cell wide, grids of one word of cells a row and of more.
TEST(FigureCells, BoxesAnswerAsTheCellsUnderThem)
{
    TRealPointsArr convex, star, comb{{0, 0}, {100, 0}, {100, 100}, {80, 100}, {80, 20}, {60, 20}, {60, 100}, {40, 100}, {40, 20}, {20, 20}, {20, 100}, {0, 100}};
    for (int v = 0; v < 12; ++v) {
        const double a = 2 * M_PI * v / 12;
        convex.push_back({50 + 50 * std::cos(a), 50 + 50 * std::sin(a)});
        star.push_back({50 + 50 * std::cos(a) * (v % 2 ? 0.5 : 1), 50 + 50 * std::sin(a) * (v % 2 ? 0.5 : 1)});
    }
    const struct
    {
        const char *name;
        std::vector<TRealPointsArr> figures;
    } cases[] = {
        {"convex", {convex}},
        {"star", {star}},
        {"comb", {comb}},
        {"square with a hole", {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {{30, 30}, {70, 30}, {70, 70}, {30, 70}}}},
        {"slanted strip", {{{0, 0}, {10, 0}, {100, 90}, {100, 100}, {90, 100}, {0, 10}}}},
        {"far from zero", {Moved(star, 6178123.25, -412345.5)}},
    };
    QRandomGenerator rnd(20261217);
    int answered[3] = {};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const TRealPointsArr *> figures;
        double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
        for (const TRealPointsArr &f : c.figures) {
            figures.push_back(&f);
            for (const TRealPoint &p : f) {
                x0 = std::min(x0, p.X);
                x1 = std::max(x1, p.X);
                y0 = std::min(y0, p.Y);
                y1 = std::max(y1, p.Y);
            }
        }
        // Rows of one word of cells, of three (a box's cells may reach into each) and of four.
        for (int cells : {5, 16, 37, 130, 250}) {
            const TFigureCells grid(figures, cells);
            // Below a cell's width, so that the lattice meets every cell under a box.
            const double w = x1 - x0, h = y1 - y0, step = std::min(w, h) / ((cells > 64 ? 1.25 : 4.0) * cells);
            std::vector<TRealRect> boxes;
            for (int k = 0; k < 400; ++k) {
                const double bx = x0 - 0.2 * w + 1.4 * w * rnd.generateDouble(), by = y0 - 0.2 * h + 1.4 * h * rnd.generateDouble();
                const double bw = (k % 3 ? 0.3 : 0.05) * w * rnd.generateDouble(), bh = (k % 5 ? 0.3 : 1.2) * h * rnd.generateDouble();
                boxes.push_back({bx, bx + bw, by, by + bh});
            }
            // Boxes of fifteen to eighteen cells' width, about as many as one load of a row takes.
            for (int k = 0; k < 100; ++k) {
                const double bx = x0 - 0.1 * w + 1.2 * w * rnd.generateDouble(), by = y0 - 0.1 * h + 1.2 * h * rnd.generateDouble();
                const double bw = (15 + 3 * rnd.generateDouble()) * w / cells, bh = 0.2 * h * rnd.generateDouble();
                boxes.push_back({bx, bx + bw, by, by + bh});
            }
            // Along the sides, boxes astride them.
            for (const TRealPointsArr &f : c.figures)
                for (size_t i = 0; i < f.size(); ++i) {
                    const TRealPoint &a = f[i], &b = f[(i + 1) % f.size()];
                    for (double t : {0.0, 0.25, 0.5})
                        boxes.push_back({a.X + t * (b.X - a.X) - 3, a.X + t * (b.X - a.X) + 3, a.Y + t * (b.Y - a.Y) - 2, a.Y + t * (b.Y - a.Y) + 4});
                }
            for (const TRealRect &box : boxes) {
                bool allIn = true, allOut = true;
                for (double y = box.Top;; y = std::min(y + step, box.Bottom)) {
                    for (double x = box.Left;; x = std::min(x + step, box.Right)) {
                        const TFigureCells::TAnswer at = grid.Classify(TRealPoint{x, y});
                        allIn = allIn && at == TFigureCells::TAnswer::Inside;
                        allOut = allOut && at == TFigureCells::TAnswer::Outside;
                        if (x == box.Right)
                            break;
                    }
                    if (y == box.Bottom)
                        break;
                }
                const TFigureCells::TAnswer want = allIn ? TFigureCells::TAnswer::Inside : allOut ? TFigureCells::TAnswer::Outside : TFigureCells::TAnswer::Unknown;
                const TFigureCells::TAnswer answer = grid.Classify(box);
                ASSERT_EQ(answer, want) << cells << " cells, box " << box.Left << ' ' << box.Right << ' ' << box.Top << ' ' << box.Bottom;
                ++answered[int(answer)];
            }
        }
    }
    // Each answer is met often.
    for (int n : answered)
        EXPECT_GT(n, 200);
}

// Boxes of whole numbers, sixteen at a time, in coordinates where the cells' plane lies at an
// origin: a box answered inside (outside) is one whose every exact box within one half of it
// Classify answers so, and the boxes no longer than twice their width (and no wider than twice
// their height) are all looked at and answered as Classify answers the box widened by one half,
// but where a side lies within a hair of a cell's edge. Origins of whole numbers, halves and far
// from zero; figures convex and concave, a hole; boxes across the sides, boxes on the grid's
// edges and beyond it, far beyond it, points, long and tall boxes, and boxes too large to be
// looked at; a grid that is empty, and none. Every number of boxes at once answers alike.
TEST(FigureCells, WholeBoxesAnswerAsEveryExactBoxWithinHalfOfThem)
{
    const TWholeFigures whole;
    const TRealPointsArr &outer = whole.Outer;
    QRandomGenerator rnd(20261221);
    int answered[2] = {}, looked = 0, boxes = 0, differ = 0, squarish = 0;
    const int was = TFigureCells::SetGroupLanes(16);
    whole.ForEachGrid([&](const TFigureCells &grid, const TFigureCells::TWholeFrame &frame, const TRealPoint &origin, int cells) {
        for (int k = 0; k < 150; ++k) {
            std::int32_t x0[16], y0[16], x1[16], y1[16];
            for (int j = 0; j < 16; ++j) {
                const int x = int(std::floor(origin.X)) - 30 + int(rnd.bounded(160)), y = int(std::floor(origin.Y)) - 30 + int(rnd.bounded(160));
                const int w = j == 3 && k % 5 == 0 ? 70 + int(rnd.bounded(60)) : int(rnd.bounded(k % 3 ? 12 : 40));
                x0[j] = x;
                y0[j] = y;
                x1[j] = x + (j == 1 ? 0 : w);
                y1[j] = y + (j == 2 && k % 7 == 0 ? 150 : j == 4 ? int(rnd.bounded(40)) : j == 5 ? w : int(rnd.bounded(12)));
                // Far beyond the grid on either side.
                if (j == 6 && k % 4 == 0) {
                    x0[j] = k % 8 ? -900000000 : 900000000;
                    x1[j] = x0[j] + w;
                }
            }
            // Every number of boxes at once (as far as the processor can) answers alike.
            unsigned in = 0, out = 0, judged = 0;
            grid.ClassifyGroup(frame, x0, y0, x1, y1, in, out, judged);
            for (int lanes : {8, 1}) {
                unsigned in2 = 0, out2 = 0, judged2 = 0;
                TFigureCells::SetGroupLanes(lanes);
                grid.ClassifyGroup(frame, x0, y0, x1, y1, in2, out2, judged2);
                TFigureCells::SetGroupLanes(16);
                ASSERT_EQ(in, in2) << lanes << " lanes, " << cells << " cells, boxes at " << x0[0] << ' ' << y0[0];
                ASSERT_EQ(out, out2) << lanes << " lanes, " << cells << " cells, boxes at " << x0[0] << ' ' << y0[0];
                ASSERT_EQ(judged, judged2) << lanes << " lanes, " << cells << " cells, boxes at " << x0[0] << ' ' << y0[0];
            }
            for (int j = 0; j < 16; ++j) {
                ++boxes;
                // The box widened by one half, in the cells' own coordinates.
                const TRealRect wide{x0[j] - 0.5 - origin.X, x1[j] + 0.5 - origin.X, y0[j] - 0.5 - origin.Y, y1[j] + 0.5 - origin.Y};
                const TFigureCells::TAnswer want = grid.Classify(wide);
                if (in >> j & 1) {
                    ++answered[0];
                    ASSERT_EQ(want, TFigureCells::TAnswer::Inside) << cells << " cells, box " << j << " at " << x0[j] << ' ' << y0[j];
                }
                if (out >> j & 1) {
                    ++answered[1];
                    ASSERT_EQ(want, TFigureCells::TAnswer::Outside) << cells << " cells, box " << j << " at " << x0[j] << ' ' << y0[j];
                }
                // Looked at when few enough cells lie under it.
                const std::int64_t w = std::int64_t(x1[j]) - x0[j], h = std::int64_t(y1[j]) - y0[j];
                if (w < 12 && h < 12)
                    EXPECT_TRUE(judged >> j & 1) << "box " << j << " at " << x0[j] << ' ' << y0[j];
                if (judged >> j & 1)
                    ++looked;
                // No longer than twice its width nor wider than twice its height in cells
                // (give or take one in whole numbers), from a cell of the grid on (the
                // figures lie from 0 on): answered as Classify answers.
                if (judged >> j & 1 && (w + 2) <= 2 * h && (h + 2) <= 2 * w && x0[j] - origin.X >= 0 && y0[j] - origin.Y >= 0) {
                    ++squarish;
                    const TFigureCells::TAnswer got = in >> j & 1 ? TFigureCells::TAnswer::Inside : out >> j & 1 ? TFigureCells::TAnswer::Outside : TFigureCells::TAnswer::Unknown;
                    differ += got != want;
                }
            }
        }
    });
    TFigureCells::SetGroupLanes(was);
    // Each answer met often, most boxes looked at, an answer other than Classify's rare.
    EXPECT_GT(answered[0], 1000);
    EXPECT_GT(answered[1], 1000);
    EXPECT_GT(looked, boxes / 2);
    EXPECT_GT(squarish, 1000);
    EXPECT_LT(differ, squarish / 50);
    // An empty grid answers every box outside; without figures nothing is looked at.
    const TRealPointsArr line{{0, 0}, {10, 10}};
    std::int32_t lo[16], hi[16];
    for (int j = 0; j < 16; ++j) {
        lo[j] = j;
        hi[j] = j + 4;
    }
    unsigned in = 1, out = 0, judged = 0;
    const TFigureCells empty({&line}, 16);
    empty.ClassifyGroup(empty.WholeFrame({0, 0}), lo, lo, hi, hi, in, out, judged);
    EXPECT_EQ(in, 0u);
    EXPECT_EQ(out, 0xFFFFu);
    EXPECT_EQ(judged, 0xFFFFu);
    const TFigureCells none;
    none.ClassifyGroup(none.WholeFrame({0, 0}), lo, lo, hi, hi, in, out, judged);
    EXPECT_EQ(in | out | judged, 0u);
    const TFigureCells square({&outer}, 16);
    EXPECT_FALSE(square.WholeFrame({NAN, 0}).Known);
    EXPECT_FALSE(square.WholeFrame({2e9, 0}).Known);
}

// Points of whole numbers, sixteen at a time, in coordinates where the cells' plane lies at an
// origin: a point answered inside is one whose every exact position within one half of it
// Classify answers inside, and most points whose half-square Classify answers inside are
// answered so; points not asked for never. Figures convex and concave, a hole; grids of few and
// many cells; origins of whole numbers, halves and far from zero; points across the sides, on
// the grid's edges, beyond it and far beyond it. Every number of points at once answers alike;
// an empty grid and none answer nothing inside.
TEST(FigureCells, WholePointsAnswerInsideAsEveryPointWithinHalfOfThem)
{
    const TWholeFigures whole;
    const TRealPointsArr &outer = whole.Outer;
    QRandomGenerator rnd(20261218);
    int in = 0, wanted = 0, missed = 0;
    const int was = TFigureCells::SetGroupLanes(16);
    whole.ForEachGrid([&](const TFigureCells &grid, const TFigureCells::TWholeFrame &frame, const TRealPoint &origin, int cells) {
        for (int k = 0; k < 150; ++k) {
            std::int32_t x[16], y[16];
            for (int j = 0; j < 16; ++j) {
                x[j] = int(std::floor(origin.X)) - 30 + int(rnd.bounded(160));
                y[j] = int(std::floor(origin.Y)) - 30 + int(rnd.bounded(160));
                // Far beyond the grid on either side.
                if (j == 6 && k % 4 == 0)
                    x[j] = k % 8 ? -900000000 : 900000000;
                if (j == 7 && k % 4 == 1)
                    y[j] = k % 8 == 1 ? -900000000 : 900000000;
            }
            const unsigned which = k % 3 ? 0xFFFFu : rnd.generate() & 0xFFFFu;
            unsigned got = 0;
            grid.ClassifyGroupPoints(frame, x, y, which, got);
            for (int lanes : {8, 1}) {
                unsigned other = 0;
                TFigureCells::SetGroupLanes(lanes);
                grid.ClassifyGroupPoints(frame, x, y, which, other);
                TFigureCells::SetGroupLanes(16);
                ASSERT_EQ(got, other) << lanes << " lanes, " << cells << " cells, points at " << x[0] << ' ' << y[0];
            }
            EXPECT_EQ(got & ~which, 0u);
            for (int j = 0; j < 16; ++j) {
                // The square within one half of the point, in the cells' own coordinates.
                const TRealRect square{x[j] - 0.5 - origin.X, x[j] + 0.5 - origin.X, y[j] - 0.5 - origin.Y, y[j] + 0.5 - origin.Y};
                const bool inside = grid.Classify(square) == TFigureCells::TAnswer::Inside;
                if (got >> j & 1) {
                    ++in;
                    ASSERT_TRUE(inside) << cells << " cells, point " << j << " at " << x[j] << ' ' << y[j];
                }
                if (inside && which >> j & 1) {
                    ++wanted;
                    missed += !(got >> j & 1);
                }
            }
        }
    });
    TFigureCells::SetGroupLanes(was);
    EXPECT_GT(in, 10000);
    EXPECT_LT(missed, wanted / 20);
    std::int32_t x[16], y[16];
    for (int j = 0; j < 16; ++j) {
        x[j] = 5 * j;
        y[j] = 50;
    }
    for (int lanes : {16, 8, 1}) {
        TFigureCells::SetGroupLanes(lanes);
        const TRealPointsArr line{{0, 0}, {10, 10}};
        const TFigureCells empty({&line}, 16), none;
        unsigned got = 1;
        empty.ClassifyGroupPoints(empty.WholeFrame({0, 0}), x, y, 0xFFFF, got);
        EXPECT_EQ(got, 0u) << lanes;
        got = 1;
        none.ClassifyGroupPoints(none.WholeFrame({0, 0}), x, y, 0xFFFF, got);
        EXPECT_EQ(got, 0u) << lanes;
        // The square itself: its middle points inside, those of Which alone.
        const TFigureCells square({&outer}, 16);
        square.ClassifyGroupPoints(square.WholeFrame({0, 0}), x, y, 0x00FF, got);
        EXPECT_EQ(got, 0x00FEu) << lanes;
    }
    TFigureCells::SetGroupLanes(was);
}

// Vertices taken together find the one vertex inside wherever it stands among none to forty
// others outside (beyond the grid); one near a side among them leaves the answer unknown, until
// one more is inside.
TEST(FigureCells, VerticesTakenTogetherFindTheOneInsideAtEveryPlace)
{
    const TRealPointsArr square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const TFigureCells grid({&square}, 32);
    const TRealPoint at{-50, 10}, in{100, 40}, side{50, -10}, out{-20, 0};
    // Both ways: the vertices as given, and packed in floats, where the places near a side are
    // those of the odd vertex alone.
    const auto answers = [&grid, &at](const std::vector<TRealPoint> &V, TFigureCells::TAnswer Want) {
        EXPECT_EQ(grid.ClassifyAny(at, V), Want);
        std::vector<float> quads;
        ASSERT_TRUE(TFigureCells::AppendQuads(V, quads));
        ASSERT_EQ(quads.size(), (V.size() + 3) / 4 * 8);
        EXPECT_EQ(grid.ClassifyAnyQuads(at, quads), Want);
    };
    ASSERT_TRUE(grid.TakesQuads());
    for (size_t n = 1; n <= 41; ++n)
        for (size_t k = 0; k < n; ++k) {
            SCOPED_TRACE(testing::Message() << n << " vertices, the odd one at " << k);
            std::vector<TRealPoint> v(n, out);
            answers(v, TFigureCells::TAnswer::Outside);
            v[k] = in;
            answers(v, TFigureCells::TAnswer::Inside);
            v[k] = side;
            answers(v, TFigureCells::TAnswer::Unknown);
            std::vector<float> quads;
            TFigureCells::AppendQuads(v, quads);
            std::vector<size_t> near;
            grid.ForEachNearInQuads(at, quads, [&](size_t Place) { near.push_back(TFigureCells::QuadVertex(Place, n)); });
            ASSERT_FALSE(near.empty());
            for (size_t i : near)
                EXPECT_EQ(i, k);
            v[(k + 1) % n] = in;
            answers(v, TFigureCells::TAnswer::Inside);
            // A shift that is no number lands in an outer cell, never inside.
            quads.clear();
            TFigureCells::AppendQuads(v, quads);
            EXPECT_NE(grid.ClassifyAnyQuads({NAN, at.Y}, quads), TFigureCells::TAnswer::Inside);
        }
    // Every vertex in a place, each four a quarter of them apart.
    for (size_t n = 1; n <= 21; ++n) {
        std::vector<int> placed(n);
        for (size_t place = 0; place < (n + 3) / 4 * 4; ++place)
            ++placed[TFigureCells::QuadVertex(place, n)];
        EXPECT_EQ(std::count(placed.begin(), placed.end(), 0), 0) << n;
        EXPECT_EQ(TFigureCells::QuadVertex(1, n), n > 1 ? (n + 3) / 4 : 0) << n;
    }
    // A vertex beyond the floats' reach, and a grid too large for them.
    std::vector<float> quads;
    EXPECT_FALSE(TFigureCells::AppendQuads(std::vector<TRealPoint>{in, {2e4, 0}}, quads));
    EXPECT_TRUE(quads.empty());
    const TRealPointsArr wide{{0, 0}, {2e4, 0}, {2e4, 10}};
    EXPECT_FALSE(TFigureCells({&wide}, 32).TakesQuads());
}
