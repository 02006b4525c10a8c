// The whole-number boxes of a polyline's segments: a segment's box widened by one, rounded
// outward, a side that is no number the whole range; and those of a figure's segments made two at
// once as one by one, over ends on whole numbers and halves, below zero, near and beyond 2^51 and
// 4e18, no numbers and infinities.
#include "geo/SegmentBoxes.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

namespace {

bool SameBox(const TWideBox &A, const TWideBox &B)
{
    return A.Left == B.Left && A.Top == B.Top && A.Right == B.Right && A.Bottom == B.Bottom;
}

} // namespace

TEST(SegmentBoxes, ASegmentsBoxWidenedByOneAndRoundedOutward)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const std::int64_t far = 4000000000000000000;
    const struct
    {
        TRealPoint a, b;
        TWideBox box;
    } cases[] = {
        {{0.5, 1}, {2, -3.25}, {0, -4, 3, 2}},
        {{2, -3.25}, {0.5, 1}, {0, -4, 3, 2}},         // the other way
        {{7, 7}, {7, 7}, {6, 6, 8, 8}},                 // no length, on whole numbers
        {{-0.0, 0.0}, {0.0, -0.0}, {-1, -1, 1, 1}},
        {{0x1p51, -0x1p51}, {0x1p51 + 2, 0}, {std::int64_t(0x1p51) - 1, -std::int64_t(0x1p51) - 1, std::int64_t(0x1p51) + 3, 1}},
        {{-5e18, 0}, {5e18, 0}, {-far, -1, far, 1}},    // beyond 4e18: held there
        {{-inf, 0}, {1.5, inf}, {-far, -1, 2, far}},
        {{nan, 0}, {5, 0}, {INT64_MIN, -1, INT64_MAX, 1}}, // no number first: both sides the whole range
        {{5, 0}, {nan, 0}, {4, -1, 6, 1}},              // after: the other end's
    };
    for (const auto &c : cases) {
        const TWideBox box = WideSegmentBox(c.a, c.b);
        EXPECT_TRUE(SameBox(box, c.box)) << c.a.X << " " << c.a.Y << " - " << c.b.X << " " << c.b.Y << ": " << box.Left << " " << box.Top
                                         << " " << box.Right << " " << box.Bottom;
    }
}

TEST(SegmentBoxes, FiguresBoxesTwoAtOnceAsOneByOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const double special[] = {0.0, -0.0, 0.5, -0.5, 1.0, 2.5, -3.75, 1e9 + 0.25, 0x1p51 - 1.5, 0x1p51 - 0.5, 0x1p51, -0x1p51 + 0.5,
                              0x1p51 + 3, 6e18, -5e18, nan, inf, -inf};
    QRandomGenerator rnd(81551);
    const TRealPoint origins[] = {{0, 0}, {0.5, -0.25}, {4.5e5 + 0.125, 6.2e6 - 0.375}};
    int twoAtOnce = 0;
    for (int n = 0; n < 3000; ++n) {
        // Mostly ordinary coordinates, now and then a special one.
        std::vector<TRealPoint> v(std::size_t(1 + rnd.bounded(12)));
        const auto coord = [&] {
            return rnd.bounded(8) == 0 ? special[rnd.bounded(int(std::size(special)))] : rnd.bounded(2000.0) - 1000 + (rnd.bounded(3) == 0 ? 0.5 : 0);
        };
        for (TRealPoint &p : v)
            p = {coord(), coord()};
        const TRealPoint &origin = origins[n % 3];
        std::vector<TWideBox> want(v.size()), got[2];
        for (std::size_t i = 0; i + 1 < v.size(); ++i)
            want[i] = WideSegmentBox(v[i]._Offset(origin.X, origin.Y), v[i + 1]._Offset(origin.X, origin.Y));
        for (bool wide : {true, false}) {
            const bool was = SetWideSegmentBoxes(wide);
            got[wide].assign(v.size(), TWideBox{1, 2, 3, 4});
            WideSegmentBoxes(v.data(), v.size(), origin, got[wide].data());
            SetWideSegmentBoxes(was);
            for (std::size_t i = 0; i + 1 < v.size(); ++i)
                ASSERT_TRUE(SameBox(got[wide][i], want[i])) << n << " segment " << i << (wide ? " two at once" : " one by one");
            // Nothing written beyond the last segment.
            ASSERT_TRUE(SameBox(got[wide].back(), TWideBox{1, 2, 3, 4})) << n;
        }
        twoAtOnce += v.size() >= 3;
    }
    EXPECT_GT(twoAtOnce, 2000);
}
