#include "app/ProgramIcon.h"
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// A heating main with two branches and a chamber on a blue tile, drawn for one size.
QPixmap Draw(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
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
    return pm;
}

} // namespace

QIcon ProgramIcon()
{
    static const QIcon icon = [] {
        QIcon i;
        for (const int size : {16, 24, 32, 48, 64, 128})
            i.addPixmap(Draw(size));
        return i;
    }();
    return icon;
}
