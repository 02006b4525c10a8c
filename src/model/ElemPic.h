#pragma once
// A small picture that an element shows beside itself (a row of them centred under a point of
// the element), loaded once from the program's resources.
#include "geo/VLGeometry.h"
#include <QImage>
#include <QString>
#include <mutex>

class QPainter;
class TSchemFormBase;

class TElem_Pic
{
public:
    // The PNG resource of that name, read when the picture is first asked for; a missing one
    // leaves the picture empty.
    explicit TElem_Pic(const QString &_Pic_Name) : fName(_Pic_Name) {}
    explicit TElem_Pic(const QImage &_Picture) : fPicture(_Picture) {}

    // Draws icon _Ind of a row of _Count centred at _X with its top at _Y; nothing without a
    // picture.
    void Paint(QPainter &Cnv, int _Ind, int _Count, int _X, int _Y) const;
    // The screen rectangle of a row of _Count icons (one pixel of margin on the left).
    static TRect GetRect(int _Count, int _X, int _Y);
    // Schedules the repaint of that rectangle in the window.
    static void ClearPlace(TSchemFormBase *Sender, int _Count, int _X, int _Y);

    // The picture, read on the first call (from any thread).
    const QImage &Picture() const;

private:
    QString fName;
    mutable std::once_flag fRead;
    mutable QImage fPicture;
};
