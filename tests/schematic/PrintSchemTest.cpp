// The print window's arithmetic: printer pixels per world unit, the page grid over the printed
// area's bounds and the size check of a page picture.
#include "schematic/PrintSchem.h"
#include <gtest/gtest.h>
#include <climits>

TEST(PrintSchem, PrintRatioByResolutionGeoScaleAndPercent)
{
    struct Row
    {
        int dpi, geo, percent;
        double ratio;
    };
    const Row rows[] = {
        {600, 500, 100, 600 / 2.539998628400741 * 100 / 500}, // about 47.24
        {600, 0, 100, 6},
        {600, 0, 50, 3},
        {300, 0, 200, 6},
        {1200, 20000, 100, 1200 / 2.539998628400741 * 100 / 20000},
        {600, 1000, 5, 600 / 2.539998628400741 * 100 / 1000}, // the percentage plays no part
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.dpi << " dpi, 1:" << r.geo << ", " << r.percent << "%");
        EXPECT_NEAR(PrintRatio(r.dpi, r.geo, r.percent, 100), r.ratio, 1e-9);
    }
    EXPECT_NEAR(PrintRatio(600, 500, 100, 100), 47.24, 0.01);
    // before the window shows the reference resolution is 0: no division by it
    EXPECT_DOUBLE_EQ(PrintRatio(600, 0, 100, 0), 6);
}

TEST(PrintSchem, PageGridCountsAndFirstPages)
{
    struct Row
    {
        const char *name;
        int minX, minY, maxX, maxY;
        double ratio;
        int w, h;
        TPageGrid grid;
    };
    const Row rows[] = {
        {"one page", 0, 0, 100, 100, 6, 4760, 6816, {1, 1, 1, 1}},
        {"three by two", 10, 10, 2000, 1500, 6, 4760, 6816, {1, 3, 1, 2}},
        // the origin moved left past a page width: elements start in column 2
        {"origin moved left", 800, 10, 2800, 1500, 6, 4760, 6816, {2, 4, 1, 2}},
        {"origin moved up", 10, 1200, 2000, 1500, 6, 4760, 6816, {1, 3, 2, 2}},
        {"empty bounds", INT_MAX, INT_MAX, INT_MIN, INT_MIN, 6, 4760, 6816, {1, 1, 1, 1}},
        {"zero page", 0, 0, 2000, 1500, 6, 0, 6816, {1, 1, 1, 1}},
        {"negative ratio", 0, 0, 2000, 1500, -1, 4760, 6816, {1, 1, 1, 1}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const TPageGrid g = ComputePageGrid(r.minX, r.minY, r.maxX, r.maxY, r.ratio, r.w, r.h);
        EXPECT_EQ(g.FirstCol, r.grid.FirstCol);
        EXPECT_EQ(g.ColCount, r.grid.ColCount);
        EXPECT_EQ(g.FirstRow, r.grid.FirstRow);
        EXPECT_EQ(g.RowCount, r.grid.RowCount);
    }
}

TEST(PrintSchem, PageImageBytesRefusesWhatCannotBeAllocated)
{
    EXPECT_EQ(PageImageBytes(4760, 6816), qint64(4760) * 6816 * 4);
    EXPECT_EQ(PageImageBytes(0, 100), -1);
    EXPECT_EQ(PageImageBytes(100, -5), -1);
    // a whole-area bitmap of many pages does not overflow the byte count
    EXPECT_EQ(PageImageBytes(qint64(4760) * 40, qint64(6816) * 40), qint64(4760) * 40 * 6816 * 40 * 4);
}
