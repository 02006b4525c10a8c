/*
 * Checks a polynomial coordinate transform fitted from control point pairs, and the growable
 * vector, span vector, matrix and Gauss solver. A transform test picks the order first, usually
 * through SetStep, then fills pR and pG, calls calculate_coeff and only then evaluates, because
 * evaluation without a fit returns its input. Helpers supply repeatable points and a smooth map
 * that no polynomial reproduces, so exact hits are expected at the fitted pairs alone. The
 * container tests pin down growth, zero filling, index limits and the error texts.
 */
#include "geo/PolyTransf.h"
#include "geo/lesp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace {

// Raises ELespError with the range text.
void ExpectRangeError(const std::function<void()> &op, const char *what)
{
    // ADD_FAILURE records the failure without throwing, so the remaining checks of the test still
    // run. An exception of another type is not caught here and fails the whole test.
    try {
        op();
        ADD_FAILURE() << what << ": no error";
    } catch (const ELespError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Ошибка диапазона List")) << what;
    }
}

// A smooth, clearly non-polynomial map from image pixels to projected metres.
TRealPoint ImageToWorld(const TRealPoint &p)
{
    // The linear part has determinant 0.48 * -0.52 - 0.07 * 0.05, about -0.25, so image points
    // that are not collinear do not collapse onto a line, which the inverse fit needs. The offsets
    // in the millions put the fit's precision to the test.
    return {5512345.25 + 0.48 * p.X - 0.07 * p.Y + 15 * std::sin(p.X / 700.0),
            6123456.75 - 0.05 * p.X - 0.52 * p.Y + 9 * std::cos(p.Y / 900.0) + 2e-6 * p.X * p.Y};
}

// Control points on a jittered grid over a 4000 x 3000 image.
TRealPointsArr ImagePoints(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    // The smallest side whose square holds n points: n = 5 gives 3, and the points fill the first
    // row and part of the second.
    const int side = int(std::ceil(std::sqrt(double(n))));
    TRealPointsArr pts;
    for (int i = 0; i < n; ++i) {
        const int gx = i % side, gy = i / side;
        // The jitter keeps a point between 0.2 and 0.8 of its cell, so no two points can coincide,
        // while the rows are no longer straight lines that could make a high order system
        // singular.
        pts.push_back({(gx + 0.5 + jitter(rng)) * 4000.0 / side, (gy + 0.5 + jitter(rng)) * 3000.0 / side});
    }
    return pts;
}

} // namespace

TEST(PolyTransf, OrderFromTheNumberOfPoints)
{
    struct Case { int n; int step; };
    // Order s has (s + 1)(s + 2) / 2 terms and needs as many pairs: 3, 6, 10 and so on up to 66
    // for order 10. The cases take both ends of each range. 78 pairs would be enough for order 11,
    // which is not offered, so the order falls back to 0.
    const Case cases[] = {{-1, 0}, {0, 0}, {2, 0}, {3, 1}, {5, 1}, {6, 2}, {9, 2}, {10, 3}, {14, 3},
                          {15, 4}, {20, 4}, {21, 5}, {27, 5}, {28, 6}, {35, 6}, {36, 7}, {44, 7},
                          {45, 8}, {54, 8}, {55, 9}, {65, 9}, {66, 10}, {77, 10}, {78, 0}, {255, 0}};
    for (const Case &c : cases) {
        TPolyTransf t;
        // A value that no case expects shows that SetStep writes 0 for a bad count instead of
        // leaving the old order.
        t.step = 99;
        t.SetStep(c.n);
        EXPECT_EQ(t.step, c.step) << c.n;
    }
}

TEST(PolyTransf, FitsExactlyThroughTheFirstPairsAtEveryOrder)
{
    for (int s = 1; s <= 10; ++s) {
        const int n = TPolyTransf::TermCount(s);
        TPolyTransf t;
        t.SetStep(n);
        ASSERT_EQ(t.step, s);
        t.pR = ImagePoints(n + 2, unsigned(s)); // two extra pairs, not used
        for (const TRealPoint &p : t.pR)
            t.pG.push_back(ImageToWorld(p));
        // Moves the first surplus target by about 707 units, so a fit that ignores it must miss it
        // widely, as the check after the loop expects.
        t.pG[size_t(n)].Offset(500, 500);
        ASSERT_TRUE(t.calculate_coeff()) << "order " << s << ": " << t.ErrorText.toStdString();
        EXPECT_TRUE(t.ErrorText.isEmpty());
        for (int i = 0; i < n; ++i) {
            const TRealPoint &r = t.pR[size_t(i)], &g = t.pG[size_t(i)];
            const TRealPoint fwd = t.getxy(r.X, r.Y);
            // With coordinates around 6 million, 1e-5 allows a relative error of only about 2e-12.
            EXPECT_NEAR(fwd.X, g.X, 1e-5) << "order " << s << " pair " << i;
            EXPECT_NEAR(fwd.Y, g.Y, 1e-5) << "order " << s << " pair " << i;
            const TRealPoint inv = t.getxy(g.X, g.Y, true);
            EXPECT_NEAR(inv.X, r.X, 1e-5) << "inverse, order " << s << " pair " << i;
            EXPECT_NEAR(inv.Y, r.Y, 1e-5) << "inverse, order " << s << " pair " << i;
            // The single coordinate getters must agree with getxy in both directions; this
            // comparison allows only a few units in the last place.
            EXPECT_DOUBLE_EQ(t.getx(r.X, r.Y), fwd.X);
            EXPECT_DOUBLE_EQ(t.gety(g.X, g.Y, true), inv.Y);
        }
        const TRealPoint &extra = t.pR[size_t(n)];
        EXPECT_GT(t.getxy(extra.X, extra.Y).Distance(t.pG[size_t(n)]), 100) << "pair N is not used";
    }
}

TEST(PolyTransf, ReproducesAPolynomialOfItsOrderEverywhere)
{
    // x' = poly of total degree s, so the terms and their order must all be right.
    for (int s = 1; s <= 6; ++s) {
        auto f = [s](const TRealPoint &p) {
            // Over the image u runs from -0.75 to 1.25 and v from about -0.67 to 1.33, so the
            // powers stay small beside the linear part.
            const double u = (p.X - 1500) / 2000, v = (p.Y - 1000) / 1500;
            return TRealPoint{300000 + 0.5 * p.X + 40 * std::pow(u, s) + 25 * std::pow(u, s - 1) * v,
                              200000 - 0.5 * p.Y + 30 * std::pow(v, s) - 10 * u * std::pow(v, s - 1)};
        };
        TPolyTransf t;
        t.SetStep(TPolyTransf::TermCount(s));
        t.pR = ImagePoints(TPolyTransf::TermCount(s), 100 + unsigned(s));
        for (const TRealPoint &p : t.pR)
            t.pG.push_back(f(p));
        ASSERT_TRUE(t.calculate_coeff()) << s;
        // These 25 points are not the fitted ones. A wrong term could still pass through every
        // fitted pair, but it would show up here.
        for (const TRealPoint &p : ImagePoints(25, 7)) {
            const TRealPoint got = t.getxy(p.X, p.Y), want = f(p);
            EXPECT_NEAR(got.X, want.X, 1e-4) << "order " << s;
            EXPECT_NEAR(got.Y, want.Y, 1e-4) << "order " << s;
        }
    }
}

TEST(PolyTransf, OrderOneUsesOnlyTheFirstThreePairs)
{
    TPolyTransf t;
    // Four pairs are one more than order 1 needs and two short of order 2, so the order stays 1.
    t.SetStep(4);
    ASSERT_EQ(t.step, 1);
    // The first three pairs describe a plain doubling, so (10, 10) must give (20, 20). The fourth
    // pair contradicts that with 999 and would pull the result away if it were used.
    t.pR = {{0, 0}, {10, 0}, {0, 10}, {10, 10}};
    t.pG = {{0, 0}, {20, 0}, {0, 20}, {999, 999}};
    ASSERT_TRUE(t.calculate_coeff());
    const TRealPoint fourth = t.getxy(10, 10);
    EXPECT_NEAR(fourth.X, 20, 1e-5);
    EXPECT_NEAR(fourth.Y, 20, 1e-5);
}

TEST(PolyTransf, FailuresReportAndLeaveNoTransform)
{
    struct Case { const char *name; int step; TRealPointsArr pR, pG; QString text; };
    const QString singular = QStringLiteral("Вырожденная система уравнений");
    // Singular layouts come in several kinds. The inexact collinear points lie on y = 3x, but
    // their decimals have no exact binary form, so a pivot may come out tiny rather than zero. The
    // six points on a circle are all distinct, yet x² + y² = 1 ties three of the order 2 terms
    // together. Collinear targets fail as well, although the forward system is solvable, because
    // the inverse is needed too.
    const Case cases[] = {
        {"order 0", 0, {{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}},
         QStringLiteral("Порядок полинома не задан: нужно от 3 до 77 контрольных точек")},
        {"too few pairs", 2, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}},
         QStringLiteral("Недостаточно контрольных точек: нужно не менее 6")},
        {"collinear", 1, {{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {1, 0}, {0, 1}}, singular},
        {"collinear, inexact", 1, {{0.1, 0.3}, {0.7, 2.1}, {1.3, 3.9}}, {{0, 0}, {1, 0}, {0, 1}}, singular},
        {"collinear targets", 1, {{0, 0}, {1, 0}, {0, 1}}, {{5, 5}, {6, 6}, {7, 7}}, singular},
        {"coincident", 1, {{3, 3}, {3, 3}, {3, 3}}, {{0, 0}, {1, 0}, {0, 1}}, singular},
        {"six on a circle", 2,
         {{1, 0}, {0.5, 0.8660254037844386}, {-0.5, 0.8660254037844386}, {-1, 0}, {-0.5, -0.8660254037844386},
          {0.5, -0.8660254037844386}},
         {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {0, 2}}, singular},
        {"not finite", 1, {{0, 0}, {NAN, 0}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}},
         QStringLiteral("Недопустимые координаты контрольных точек")},
    };
    for (const Case &c : cases) {
        TPolyTransf t;
        // The order is set directly, since SetStep would choose one that suits the number of pairs
        // and the case with too few could not arise.
        t.step = std::uint8_t(c.step);
        t.pR = c.pR;
        t.pG = c.pG;
        EXPECT_FALSE(t.calculate_coeff()) << c.name;
        EXPECT_EQ(t.ErrorText, c.text) << c.name;
        EXPECT_FALSE(t.IsValid()) << c.name;
        // One forward and one inverse set are sampled: a failed fit must leave neither direction
        // half filled.
        EXPECT_TRUE(t.coeff_x.empty() && t.coeff_inv_y.empty()) << c.name;
        EXPECT_EQ(t.getxy(12.5, -3), (TRealPoint{12.5, -3})) << c.name << ": no transform";
    }
}

TEST(PolyTransf, RoundedEvaluationAndCopy)
{
    TPolyTransf t;
    t.SetStep(3);
    t.pR = {{0, 0}, {3, 0}, {0, 3}};
    t.pG = t.pR; // identity
    ASSERT_TRUE(t.calculate_coeff());
    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    EXPECT_EQ(t.getxyRound(2.5, 3.5), (TPoint{2, 4}));
    EXPECT_EQ(t.getxyRound(2.5, 3.5, true), (TPoint{2, 4}));
    // 5e9 is beyond the 32-bit integer range; the result is 0, not the nearest limit.
    EXPECT_EQ(t.getxyRound(5e9, 0), (TPoint{0, 0}));

    TPolyTransf c;
    // The copy must own its points and coefficients, so the source is changed afterwards and the
    // copy checked again.
    c.copy(t);
    t.pR[0].Offset(1, 1);
    t.coeff_x[0] += 1000;
    EXPECT_EQ(c.pR[0], (TRealPoint{0, 0}));
    EXPECT_EQ(c.getxyRound(2.5, 3.5), (TPoint{2, 4}));
    // Proves that the changed coefficient does affect the source; without this the check on the
    // copy could pass for nothing.
    EXPECT_NE(t.getxyRound(2.5, 3.5), c.getxyRound(2.5, 3.5));

    t.SetStep(6); // a new order without a new fit: no transform
    EXPECT_FALSE(t.IsValid());
    EXPECT_EQ(t.getxy(7, 8), (TRealPoint{7, 8}));
}

TEST(Lesp, VectorGrowthAndOperations)
{
    TVector v;
    std::vector<int> capacities;
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(v.Add(i), i);
        // Notes a capacity only when it changes: 4 at the first element, then doubled at the
        // fifth, ninth and seventeenth.
        if (capacities.empty() || capacities.back() != v.Capacity())
            capacities.push_back(v.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 16, 32}));

    v.Exchange(0, 19);
    EXPECT_EQ(v.First(), 19);
    EXPECT_EQ(v.Last(), 0);
    v.Delete(0);
    EXPECT_EQ(v.Count(), 19);
    EXPECT_EQ(v.First(), 1);
    v.Move(0, 2); // 1 2 3 -> 2 3 1
    EXPECT_EQ(v.Get(0), 2);
    EXPECT_EQ(v.Get(2), 1);
    // The three new elements are zeros placed before index 1, so 2 3 1 becomes 2 0 0 0 3 1.
    v.InsertItems(1, 3);
    EXPECT_EQ(v.Count(), 22);
    EXPECT_EQ(v.Get(1), 0);
    EXPECT_EQ(v.Get(3), 0);
    EXPECT_EQ(v.Get(4), 3);
    // An index equal to the count appends; one beyond it is a range error.
    v.Insert(22, 7); // at the end
    EXPECT_EQ(v.Last(), 7);

    TVector a, b;
    for (long double x : {1.0L, 2.0L, 3.0L})
        a.Add(x);
    for (long double x : {4.0L, -5.0L, 6.0L})
        b.Add(x);
    // Norm is the sum of squares, 1 + 4 + 9, with no square root taken.
    EXPECT_EQ(a.Norm(), 14);
    EXPECT_EQ(a.Production(b), 4 - 10 + 18);
    a.SetCount(5);
    EXPECT_EQ(a.Get(4), 0);
    a.Clear();
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), 0);
}

TEST(Lesp, RangeErrors)
{
    // Two elements make 0 and 1 the valid indexes. The count checked after the failing calls shows
    // that none of them added or removed anything.
    TVector v;
    v.Add(1);
    v.Add(2);
    ExpectRangeError([&] { v.Get(2); }, "Get past the end");
    ExpectRangeError([&] { v.Get(-1); }, "Get negative");
    ExpectRangeError([&] { v.Put(2, 0); }, "Put past the end");
    ExpectRangeError([&] { v.Exchange(0, 5); }, "Exchange");
    ExpectRangeError([&] { v.Delete(2); }, "Delete");
    ExpectRangeError([&] { v.Insert(3, 0); }, "Insert");
    ExpectRangeError([&] { v.Move(0, 2); }, "Move");
    ExpectRangeError([&] { v.SetCount(-1); }, "SetCount negative");
    ExpectRangeError([&] { v.SetCount(TVector::MaxListSize + 1); }, "SetCount too large");
    ExpectRangeError([&] { v.SetCapacity(1); }, "Capacity below the count");
    ExpectRangeError([&] { TVector().First(); }, "First of empty");
    ExpectRangeError([&] { TVector().Last(); }, "Last of empty");
    TVector shorter;
    shorter.Add(1);
    ExpectRangeError([&] { v.Production(shorter); }, "Production with a shorter vector");
    EXPECT_EQ(v.Count(), 2);

    // Unlike TVector, this type has no upper limit to reading: an index past the span gives 0, and
    // only a negative one is an error.
    TBoundVector row;
    ExpectRangeError([&] { row.Get(-1); }, "bound Get negative");
    ExpectRangeError([&] { row.Put(-1, 1); }, "bound Put negative");
    TMatrix m(3);
    ExpectRangeError([&] { m.Get(3, 0); }, "matrix row");
    ExpectRangeError([&] { m.Put(0, -1, 1); }, "matrix column");
    ExpectRangeError([&] { m.ExchangeRows(0, 3); }, "exchange rows");
    ExpectRangeError([&] { TMatrix bad(-1); }, "negative dimension");
}

TEST(Lesp, BoundVectorStoresOnlyItsSpan)
{
    TBoundVector row;
    EXPECT_EQ(row.Get(5), 0);
    EXPECT_LT(row.Right(), row.Left()) << "nothing written";
    row.Put(5, 1.5);
    EXPECT_EQ(row.Left(), 5);
    EXPECT_EQ(row.Right(), 5);
    EXPECT_EQ(row.Get(100), 0);
    EXPECT_EQ(row.Get(0), 0);
    EXPECT_EQ(row.Left(), 5) << "reading outside does not widen";
    EXPECT_EQ(row.Right(), 5);
    // Writing at 2 and 8 stretches the span from one element to seven, and the positions skipped
    // between them must read as zero.
    row.Put(2, 2.5);
    row.Put(8, 3.5);
    EXPECT_EQ(row.Left(), 2);
    EXPECT_EQ(row.Right(), 8);
    EXPECT_EQ(row.Count(), 7);
    const long double expected[] = {0, 0, 2.5, 0, 0, 1.5, 0, 0, 3.5, 0};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(row.Get(i), expected[i]) << i;
    EXPECT_EQ(row.Norm(), 1.5L * 1.5L + 2.5L * 2.5L + 3.5L * 3.5L);

    TVector dense;
    dense.SetCount(10);
    dense.Put(5, 2);
    dense.Put(8, 1);
    // Index 2 holds 2.5 in the row but 0 in the dense vector, so only 5 and 8 contribute: 3 + 3.5
    // = 6.5.
    EXPECT_EQ(row.Production(dense), 1.5L * 2 + 3.5L);
}

TEST(Lesp, GaussSolvesWithPivoting)
{
    // 0 x + 2 y + z = 7, x + y + z = 6, 2x + y + 3z = 13 -> (1, 2, 3); needs a row exchange.
    TMatrix A(3);
    const long double a[3][3] = {{0, 2, 1}, {1, 1, 1}, {2, 1, 3}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (a[r][c] != 0)
                A.Put(r, c, a[r][c]);
    TVector B;
    for (long double v : {7.0L, 6.0L, 13.0L})
        B.Add(v);
    // The solution replaces the right-hand side in B.
    Gauss(A, B);
    EXPECT_NEAR(double(B.Get(0)), 1, 1e-15);
    EXPECT_NEAR(double(B.Get(1)), 2, 1e-15);
    EXPECT_NEAR(double(B.Get(2)), 3, 1e-15);

    // The second equation is twice the first, right-hand side included, so there are endless
    // solutions; that must be reported as singular too.
    TMatrix S(2);
    S.Put(0, 0, 1);
    S.Put(0, 1, 2);
    S.Put(1, 0, 2);
    S.Put(1, 1, 4);
    TVector R;
    R.Add(1);
    R.Add(2);
    try {
        Gauss(S, R);
        ADD_FAILURE() << "singular system solved";
    } catch (const ELespError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Вырожденная система уравнений"));
    }

    // This matrix has no entries and would be singular as well, so the test also fixes that the
    // range error comes first.
    TMatrix small(2);
    TVector shortB;
    shortB.Add(1);
    ExpectRangeError([&] { Gauss(small, shortB); }, "right-hand side too short");
}
