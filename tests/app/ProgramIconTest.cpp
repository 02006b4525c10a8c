// The program's icon: the pictures drawn ahead on a pool thread are, size by size, those painted
// on a transparent pixmap.
#include "app/ProgramIcon.h"
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

TEST(ProgramIcon, PicturesDrawnAheadAreThoseOfATransparentPixmapOfEachSize)
{
    DrawProgramIconAhead();
    const QIcon icon = ProgramIcon();
    const QList<QSize> sizes = icon.availableSizes();
    ASSERT_EQ(sizes.size(), 6);
    for (const QSize &s : sizes) {
        QPixmap painted(s);
        painted.fill(Qt::transparent);
        PaintProgramIcon(painted, s.width());
        EXPECT_EQ(icon.pixmap(s).toImage(), painted.toImage()) << s.width();
    }
}
