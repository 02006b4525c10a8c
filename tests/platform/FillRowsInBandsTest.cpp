// Rows filled in parts beside each other: every pixel of the rows takes the value, whatever the
// number of parts (more than the rows too) and rows, and nothing before or after the rows does.
#include "platform/BandPaint.h"
#include <vector>
#include <gtest/gtest.h>

TEST(FillRowsInBands, EveryPixelOfTheRowsAndNoneAround)
{
    struct TFillCase
    {
        int width, rows, parts;
    };
    const TFillCase cases[] = {{7, 1, 1}, {5, 3, 4}, {13, 100, 3}, {800, 797, 4}, {1, 16, 16}, {31, 129, 2}, {9, 10, 0}};
    constexpr quint32 guard = 0x12345678u, value = 0xFFFFFFFFu;
    constexpr int guardPixels = 37;
    for (const TFillCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.rows << " in " << c.parts);
        const size_t n = size_t(c.width) * size_t(c.rows);
        std::vector<quint32> pixels(n + 2 * guardPixels, guard);
        FillRowsInBands(pixels.data() + guardPixels, c.width, c.rows, value, c.parts);
        for (size_t i = 0; i < pixels.size(); ++i) {
            const bool inside = i >= size_t(guardPixels) && i < n + guardPixels;
            ASSERT_EQ(pixels[i], inside ? value : guard) << "pixel " << i;
        }
    }
}
