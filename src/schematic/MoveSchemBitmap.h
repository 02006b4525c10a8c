#pragma once
// The snapshot of a schematic view shown while the picture is dragged: taken once when the drag
// begins, then drawn shifted by the whole mouse travel on every paint, so that nothing is
// rendered until the drag ends.
#include <QImage>

class QPainter;

class TMoveBitmap
{
public:
    TMoveBitmap() = default;
    TMoveBitmap(const TMoveBitmap &) = delete;
    TMoveBitmap &operator=(const TMoveBitmap &) = delete;

    // Xo, Yo := 0; the snapshot takes the size _W x _H (resized only when either differs); with
    // _WithDraw the rectangle (0, 0, _W, _H) of _Src is copied into it (none: nothing copied).
    void Init(const QImage *_Src, int _W, int _H, bool _WithDraw);
    // Adds the mouse travel since the last move (the source offset goes the other way).
    void Move(int _X, int _Y);
    // Copies the snapshot to (0, 0) of _Cnv with its size, read from (Xo, Yo): the picture
    // appears shifted by the whole travel and the uncovered band keeps what _Cnv held.
    void Draw(QPainter &_Cnv) const;

    QImage BMP;
    int Xo = 0;
    int Yo = 0;
};
