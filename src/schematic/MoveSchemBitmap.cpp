#include "schematic/MoveSchemBitmap.h"
#include <QPainter>

void TMoveBitmap::Init(const QImage *_Src, int _W, int _H, bool _WithDraw)
{
    Xo = 0;
    Yo = 0;
    _W = qMax(_W, 0);
    _H = qMax(_H, 0);
    if (BMP.width() != _W || BMP.height() != _H)
        BMP = QImage(_W, _H, QImage::Format_RGB32);
    if (_WithDraw && _Src && !BMP.isNull()) {
        QPainter p(&BMP);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), *_Src, QRect(0, 0, _W, _H));
    }
}

void TMoveBitmap::Move(int _X, int _Y)
{
    // The offsets are bounded by the travel a screen allows; saturate rather than wrap.
    Xo = int(qBound(qint64(INT_MIN), qint64(Xo) - _X, qint64(INT_MAX)));
    Yo = int(qBound(qint64(INT_MIN), qint64(Yo) - _Y, qint64(INT_MAX)));
}

void TMoveBitmap::Draw(QPainter &_Cnv) const
{
    if (BMP.isNull())
        return;
    // Source rectangle (Xo, Yo, W, H) to (0, 0): the part outside the snapshot is left alone.
    const QRect src = QRect(Xo, Yo, BMP.width(), BMP.height()).intersected(BMP.rect());
    if (src.isEmpty())
        return;
    _Cnv.drawImage(QPoint(src.left() - Xo, src.top() - Yo), BMP, src);
}
