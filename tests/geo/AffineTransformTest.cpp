/*
 * Pins how TAffine maps and rounds points, keeps its coefficients as floats, refuses bad input,
 * combines, inverts and fits itself to point pairs. From builds a matrix through SetTransform and
 * ExpectForm reads it back through GetTransform, so the tests lean on both. Inversion leaves float
 * rounding behind, so its checks allow a small error.
 */
#include "geo/AffineTransform.h"

#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The default tolerance of 0 demands equal coefficients; computed ones may need a wider one.
void ExpectForm(const TAffine &a, const TXForm &e, float tol = 0)
{
    const TXForm &m = a.GetTransform();
    EXPECT_NEAR(m.eM11, e.eM11, tol);
    EXPECT_NEAR(m.eM12, e.eM12, tol);
    EXPECT_NEAR(m.eM21, e.eM21, tol);
    EXPECT_NEAR(m.eM22, e.eM22, tol);
    EXPECT_NEAR(m.eDx, e.eDx, tol);
    EXPECT_NEAR(m.eDy, e.eDy, tol);
}

TAffine From(const TXForm &m)
{
    TAffine a;
    // EXPECT rather than ASSERT, which cannot be used in a function returning a value; after a
    // refusal the test goes on.
    EXPECT_TRUE(a.SetTransform(m));
    return a;
}

} // namespace

TEST(Affine, IdentityAndMapping)
{
    TAffine a;
    ExpectForm(a, {1, 0, 0, 1, 0, 0});
    EXPECT_EQ(a.ApplyToPoint(3.25, -4.5), (TRealPoint{3.25, -4.5}));

    // Six different primes, so that swapping two coefficients shows: (1, 10) must give (63, 86).
    a = From({2, 3, 5, 7, 11, 13});
    // x' = M11 x + M21 y + Dx, y' = M12 x + M22 y + Dy
    EXPECT_EQ(a.ApplyToPoint(1, 10), (TRealPoint{2 + 50 + 11, 3 + 70 + 13}));
    a.Reset();
    ExpectForm(a, {1, 0, 0, 1, 0, 0});

    const TAffine q = From({0.5f, -1, 2, 0.25f, 3, 4});
    const QPointF viaQt = q.AsQTransform().map(QPointF(7, -3));
    const TRealPoint own = q.ApplyToPoint(7, -3);
    EXPECT_DOUBLE_EQ(viaQt.x(), own.X);
    EXPECT_DOUBLE_EQ(viaQt.y(), own.Y);
}

TEST(Affine, RoundedApplication)
{
    TAffine a;
    a.Translate(0.5, 1.5);
    EXPECT_EQ(a.ApplyToPoint(2, 2, true), (TRealPoint{2, 4})); // 2.5 -> 2, 3.5 -> 4
    EXPECT_EQ(a.ApplyToRoundPoint(2, 2), (TPoint{2, 4}));
    // One coordinate beyond a 32-bit integer zeroes the whole point: y alone would be 1.5 and
    // round to 2, yet 0 is expected. NaN does the same below.
    EXPECT_EQ(a.ApplyToPoint(3e9, 0, true), (TRealPoint{0, 0}));
    EXPECT_EQ(a.ApplyToRoundPoint(0, -3e9), (TPoint{0, 0}));
    EXPECT_EQ(a.ApplyToRoundPoint(std::nan(""), 0), (TPoint{0, 0}));
}

TEST(Affine, CoefficientsAreStoredInSinglePrecision)
{
    TAffine a;
    EXPECT_TRUE(a.Translate(0.1, 1e-9));
    EXPECT_EQ(a.GetTransform().eDx, 0.1f);
    EXPECT_EQ(a.ApplyToPoint(0, 0).X, double(0.1f));
    // Floats near 0.1 lie about 7e-9 apart, so adding 1e-9 rounds back to the same value, and the
    // call still reports success.
    EXPECT_TRUE(a.Translate(1e-9, 0));
    EXPECT_EQ(a.GetTransform().eDx, 0.1f) << "a change below single precision is lost";
}

TEST(Affine, RefusalsLeaveTheMatrixUnchanged)
{
    const TXForm start{2, 1, -1, 3, 4, 5};
    struct Case { const char *name; bool (*op)(TAffine &); };
    // Singular matrices (rank 1: 1*4 - 2*2 = 0), values that are not finite or overflow a float,
    // and point lists that are empty, unequal or hold NaN.
    const Case cases[] = {
        {"SetTransform zero", [](TAffine &a) { return a.SetTransform({0, 0, 0, 0, 1, 1}); }},
        {"SetTransform rank 1", [](TAffine &a) { return a.SetTransform({1, 2, 2, 4, 0, 0}); }},
        {"SetTransform inf", [](TAffine &a) { return a.SetTransform({std::numeric_limits<float>::infinity(), 0, 0, 1, 0, 0}); }},
        {"Combine singular", [](TAffine &a) { return a.Combine(TXForm{1, 1, 1, 1, 0, 0}); }},
        {"Scale(0, 2)", [](TAffine &a) { return a.Scale(0, 2); }},
        {"Scale(2, 0)", [](TAffine &a) { return a.Scale(2, 0); }},
        {"Translate NaN", [](TAffine &a) { return a.Translate(std::nan(""), 0); }},
        {"Translate beyond single", [](TAffine &a) { return a.Translate(1e300, 0); }},
        {"MapPoly empty", [](TAffine &a) { return a.MapPoly({}, {}); }},
        {"MapPoly lengths", [](TAffine &a) { return a.MapPoly({{0, 0}, {1, 1}}, {{0, 0}}); }},
        {"MapPoly NaN", [](TAffine &a) { return a.MapPoly({{0, 0}, {std::nan(""), 1}}, {{0, 0}, {1, 1}}); }},
    };
    for (const Case &c : cases) {
        TAffine a = From(start);
        EXPECT_FALSE(c.op(a)) << c.name;
        // Compared without tolerance, so a refusal that had already written some coefficients
        // would fail.
        ExpectForm(a, start);
    }

    // Unlike the operations above, this MapTri returns false and still replaces the identity, here
    // with a matrix of determinant 1*2 - 1*2 = 0.
    TAffine singular; // reachable through MapTri of collinear points
    EXPECT_FALSE(singular.MapTri(0, 0, 1, 1, 2, 2));
    EXPECT_TRUE(singular.IsSingular());
    const TXForm before = singular.GetTransform();
    EXPECT_FALSE(singular.Invert());
    EXPECT_EQ(singular.GetTransform(), before);

    // Small but not singular, so SetTransform takes it; the inverse needs 1e40, above the largest
    // float of about 3.4e38.
    TAffine tiny = From({1e-40f, 0, 0, 1e-40f, 0, 0}); // inverse beyond single precision
    EXPECT_FALSE(tiny.Invert());
    EXPECT_EQ(tiny.GetTransform().eM11, 1e-40f);
}

TEST(Affine, CombineAppliesTheOldMatrixFirst)
{
    const TXForm m{0, 1, -1, 0, 10, 0}; // quarter turn then shift
    const TXForm b{2, 0, 0, 3, 0, -1};  // axis scales then shift
    // The order matters: (1, 2) goes through m to (8, 1) and through b to (16, 2), while b first
    // would end at (5, 2).
    TAffine a = From(m);
    ASSERT_TRUE(a.Combine(b));
    const TAffine first = From(m), second = From(b);
    for (TRealPoint p : {TRealPoint{0, 0}, TRealPoint{1, 2}, TRealPoint{-3, 5}}) {
        const TRealPoint mid = first.ApplyToPoint(p.X, p.Y);
        EXPECT_EQ(a.ApplyToPoint(p.X, p.Y), second.ApplyToPoint(mid.X, mid.Y));
    }
}

TEST(Affine, InvertTwiceGivesTheStartBack)
{
    const TXForm start{1.7f, -0.3f, 0.45f, 2.2f, 1234.5f, -987.25f};
    TAffine a = From(start);
    ASSERT_TRUE(a.Invert());
    const TRealPoint p = From(start).ApplyToPoint(12, -7);
    const TRealPoint back = a.ApplyToPoint(p.X, p.Y);
    // The inverse's rounded coefficients multiply coordinates above a thousand, (1251.75,
    // -1006.25), which magnifies their error.
    EXPECT_NEAR(back.X, 12, 1e-3);
    EXPECT_NEAR(back.Y, -7, 1e-3);
    ASSERT_TRUE(a.Invert());
    ExpectForm(a, start, 1e-3f);
    EXPECT_NEAR(a.GetTransform().eM11, start.eM11, 1e-6);
}

TEST(Affine, ScaleScalesTheResult)
{
    TAffine a = From({0, 1, -1, 0, 3, 4}); // rotated, so the two axes mix
    const TRealPoint before = a.ApplyToPoint(2, 5);
    // The factors act on the output, shift included: M11, M21 and Dx take 2, M12, M22 and Dy take
    // -3. So (2, 5), mapped to (-2, 6) before, now gives (-4, -18).
    ASSERT_TRUE(a.Scale(2, -3));
    const TRealPoint after = a.ApplyToPoint(2, 5);
    EXPECT_DOUBLE_EQ(after.X, before.X * 2);
    EXPECT_DOUBLE_EQ(after.Y, before.Y * -3);
    ExpectForm(a, {0, -3, -2, 0, 6, -12});
}

TEST(Affine, MapTri)
{
    TAffine basis;
    // With three points MapTri maps (0, 0), (1, 0) and (0, 1) onto them, so the columns are
    // differences from the first: 4 - 1 = 3 and 7 - 2 = 5.
    EXPECT_TRUE(basis.MapTri(1, 2, 4, 2, 1, 7));
    ExpectForm(basis, {3, 0, 0, 5, 1, 2});

    TAffine a;
    ASSERT_TRUE(a.MapTri(0, 0, 10, 0, 0, 10, /* onto */ 100, 200, 100, 220, 80, 200));
    struct Pair { TRealPoint from, to; };
    // The last pair is no corner but the middle of a side, which an affine map must send to the
    // middle of the target side.
    for (const Pair &p : {Pair{{0, 0}, {100, 200}}, Pair{{10, 0}, {100, 220}}, Pair{{0, 10}, {80, 200}},
                          Pair{{5, 5}, {90, 210}}}) {
        const TRealPoint got = a.ApplyToPoint(p.from.X, p.from.Y);
        EXPECT_NEAR(got.X, p.to.X, 1e-4);
        EXPECT_NEAR(got.Y, p.to.Y, 1e-4);
    }
    TAffine c;
    EXPECT_FALSE(c.MapTri(0, 0, 1, 1, 3, 3, 0, 0, 1, 0, 0, 1)) << "collinear source";
    EXPECT_FALSE(c.MapTri(0, 0, 1, 0, 0, 1, 5, 5, 5, 5, 6, 6)) << "collinear target";
}

TEST(Affine, MapPolyLeastSquaresSimilarity)
{
    // Unit square onto itself turned a quarter and doubled: x' = -2y, y' = 2x.
    const TRealPointsArr square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    TRealPointsArr turned;
    for (const TRealPoint &p : square)
        turned.push_back({-2 * p.Y, 2 * p.X});
    TAffine a;
    ASSERT_TRUE(a.MapPoly(square, turned));
    ExpectForm(a, {0, 2, -2, 0, 0, 0}, 1e-6f);

    // A shear is not reproduced: the result stays a similarity.
    const TRealPointsArr src{{0, 0}, {1, 0}, {0, 1}};
    const TRealPointsArr sheared{{0, 0}, {1, 0}, {1, 1}};
    ASSERT_TRUE(a.MapPoly(src, sheared));
    const TXForm &m = a.GetTransform();
    EXPECT_FLOAT_EQ(m.eM11, m.eM22);
    EXPECT_FLOAT_EQ(m.eM12, -m.eM21);
    // The best similarity has M11 = 0.75, M21 = 0.5 and Dx = 0.25, so (0, 1) lands at x = 0.75,
    // not at the 1 that the shear asks for.
    EXPECT_GT(std::fabs(a.ApplyToPoint(0, 1).X - 1), 0.1);

    // All sources alike: the shift between the means.
    ASSERT_TRUE(a.MapPoly({{0.1, 0.2}, {0.1, 0.2}, {0.1, 0.2}}, {{5, 5}, {7, 9}, {6, 4}}));
    // The target mean is (6, 6). The linear part is the identity again although a held the
    // previous fit, so MapPoly does not build on the old matrix.
    ExpectForm(a, {1, 0, 0, 1, 6 - 0.1f, 6 - 0.2f}, 1e-6f);

    // Two pairs are fitted exactly.
    ASSERT_TRUE(a.MapPoly({{0, 0}, {10, 0}}, {{100, 100}, {100, 130}}));
    // Two pairs give four equations for a similarity's four unknowns: here a quarter turn, a
    // factor of 3 and a shift of (100, 100).
    const TRealPoint e = a.ApplyToPoint(10, 0);
    EXPECT_NEAR(e.X, 100, 1e-4);
    EXPECT_NEAR(e.Y, 130, 1e-4);
}
