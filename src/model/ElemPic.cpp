/*
 * Reads a small picture once, on first use, and paints it as one icon of a centred row.
 */
#include "model/ElemPic.h"
#include "shell/SchemFormBase.h"
#include "platform/core/ImageFormats.h"
#include <QPainter>

const QImage &TElem_Pic::Picture() const
{
    std::call_once(fRead, [this] {
        if (!fName.isEmpty())
            fPicture = ReadImageAs(QStringLiteral(":/") + fName, "png");
    });
    return fPicture;
}

void TElem_Pic::Paint(QPainter &Cnv, int _Ind, int _Count, int _X, int _Y) const
{
    const QImage &pic = Picture();
    if (pic.isNull())
        return;
    const int w = pic.width() + 1;
    // For a 26-pixel picture w is 27; a row of two starts at _X - 26 and _X + 1. GetRect's fixed
    // 27 matches this step.
    Cnv.drawImage(_X + _Ind * w - (w * _Count - 1) / 2, _Y, pic);
}

TRect TElem_Pic::GetRect(int _Count, int _X, int _Y)
{
    const int w = _Count * 27 - 1;
    return {_X - w / 2 - 1, _Y, _X - w / 2 + _Count * 27, _Y + 27};
}

void TElem_Pic::ClearPlace(TSchemFormBase *Sender, int _Count, int _X, int _Y)
{
    if (Sender)
        Sender->InvalidateScreenRect(GetRect(_Count, _X, _Y));
}
