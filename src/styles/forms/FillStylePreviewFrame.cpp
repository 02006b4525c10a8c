/*
 * Paints a fill style's picture over white, so any transparent parts show white.
 */
#include "styles/forms/FillStylePreviewFrame.h"
#include <QLabel>
#include <QPainter>

TFillStyleFrame::TFillStyleFrame(QWidget *AOwner) : TStyleTileFrame(AOwner, 135, 117, 108, 54) {}

void TFillStyleFrame::PaintBoxPaint(QPainter &p)
{
    const int w = PaintBox->width(), h = PaintBox->height();
    p.fillRect(0, 0, w, h, Qt::white);
    p.setPen(QPen(Qt::black, 1));
    // A null picture gives an empty brush, leaving just the outline on white.
    p.setBrush(FillStyle.Image.isNull() ? QBrush() : QBrush(FillStyle.Image));
    p.drawRect(0, 0, w - 1, h - 1);
    p.setBrush(Qt::NoBrush);
}
