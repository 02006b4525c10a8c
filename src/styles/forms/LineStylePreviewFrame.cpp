/*
 * Previews a line style on white; in a box 108 by 54 the line runs from (5, 27) to (103, 27).
 */
#include "styles/forms/LineStylePreviewFrame.h"
#include <QLabel>
#include <QPainter>

TLineStyleFrame::TLineStyleFrame(QWidget *AOwner) : TStyleTileFrame(AOwner, 135, 117, 108, 54) {}

void TLineStyleFrame::PaintBoxPaint(QPainter &p)
{
    const int w = PaintBox->width(), h = PaintBox->height();
    p.fillRect(0, 0, w, h, Qt::white);
    p.setPen(QPen(Qt::black, 1));
    LineStyle.DrawLine(&p, 1, {5, h / 2}, {w - 5, h / 2}, 0, false, -1);
}
