/*
 * Draws the program icon in six sizes and builds a QIcon from them. DrawProgramIconAhead can start
 * the drawing on the pool; ProgramIcon then takes that result, or draws the pictures itself if no
 * such start was made. The pool task produces only QImage objects, and the pixmaps are made in the
 * thread that calls ProgramIcon.
 */
#include "app/ProgramIcon.h"
#include "platform/core/PoolTask.h"
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <array>
#include <future>

namespace {

constexpr std::array<int, 6> kSizes = {16, 24, 32, 48, 64, 128};
using TPictures = std::array<QImage, kSizes.size()>;

// Each size on a picture of the format a transparent pixmap takes: it becomes a pixmap unconverted.
TPictures DrawAll()
{
    TPictures all;
    for (size_t i = 0; i < kSizes.size(); ++i) {
        all[i] = QImage(kSizes[i], kSizes[i], QImage::Format_ARGB32_Premultiplied);
        all[i].fill(Qt::transparent);
        PaintProgramIcon(all[i], kSizes[i]);
    }
    return all;
}

std::shared_future<TPictures> &Ahead()
{
    static std::shared_future<TPictures> ahead;
    return ahead;
}

} // namespace

// A heating main with two branches and a chamber on a blue tile.
void PaintProgramIcon(QPaintDevice &Device, int Size)
{
    QPainter p(&Device);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates are for a 32 by 32 tile. Size 16 scales by 0.5, so the 3.2 wide pipe becomes
    // 1.6 pixels.
    p.scale(Size / 32.0, Size / 32.0);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    p.fillPath(tile, QColor(24, 92, 160));
    QPen pipe(QColor(235, 80, 50), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pipe);
    p.drawPolyline(QPolygonF({QPointF(6, 25), QPointF(16, 16), QPointF(26, 8)}));
    p.drawLine(QPointF(16, 16), QPointF(26, 24));
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(24, 92, 160));
    p.drawRect(QRectF(12.5, 12.5, 7, 7));
}

void DrawProgramIconAhead()
{
    // A valid future means the drawing was already started, so repeated calls do nothing.
    if (Ahead().valid())
        return;
    Ahead() = StartOnPool(DrawAll).share();
}

QIcon ProgramIcon()
{
    // Built once, at the first call; get() waits if the pool is still drawing.
    static const QIcon icon = [] {
        const TPictures pictures = Ahead().valid() ? Ahead().get() : DrawAll();
        QIcon i;
        for (const QImage &picture : pictures)
            i.addPixmap(QPixmap::fromImage(picture));
        return i;
    }();
    return icon;
}
