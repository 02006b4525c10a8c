/*
 * Draws the selection rectangle over a schematic window without repainting the schematic.
 * BeginSelect copies the picture, Draw shows a fresh banded copy of it on every move, and
 * EndSelect restores it and reports the corners. The hooks all use one SelectionDrawer, so a
 * single band exists at a time.
 */
#include "schematic/VLSelectionDrawer.h"
#include "schematic/Schem.h"
#include "schematic/SchemHooks.h"
#include "schemcore/SchemViewParams.h"
#include <QPainter>

TSelectionDrawer SelectionDrawer;

void TSelectionDrawer::BeginSelect(const QImage &_Source, int _Width, int _Height, int X, int Y)
{
    sX = X;
    sY = Y;
    // Sizes are kept at 1 or more because QImage::copy takes a 0 x 0 rectangle to mean the whole
    // image. A null source gives a null Buffer, which leaves Active false.
    Buffer = _Source.copy(0, 0, qMax(1, _Width), qMax(1, _Height));
}

QImage TSelectionDrawer::Frame(int x2, int y2) const
{
    QImage tmp = Buffer.copy();
    if (tmp.isNull())
        return tmp;
    QPainter p(&tmp);
    // XOR with white inverts the outline; the brush turns a white pixel FFFFFF into A0AFD7 and a
    // black one into 5F5028.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(Qt::white, 1, Qt::SolidLine));
    p.setBrush(QColor(0x5F, 0x50, 0x28));
    const QPoint pts[4] = {{sX, sY}, {x2, sY}, {x2, y2}, {sX, y2}};
    p.drawPolygon(pts, 4);
    return tmp;
}

void TSelectionDrawer::Draw(TSchemFormBase *_Dest, int x2, int y2)
{
    if (!_Dest || Buffer.isNull())
        return;
    const QImage frame = Frame(x2, y2);
    _Dest->DrawOnView(TRect{0, 0, frame.width(), frame.height()}, [&](QPainter &c) {
        c.setCompositionMode(QPainter::CompositionMode_Source);
        c.drawImage(0, 0, frame);
    });
}

void TSelectionDrawer::EndSelect(TSchemFormBase *_Dest, const TSchemViewParams &ViewParams, int X, int Y,
                                 const TEndSelectFunc &_EndFunc)
{
    if (_Dest && !Buffer.isNull()) {
        const QImage saved = Buffer;
        _Dest->DrawOnView(TRect{0, 0, saved.width(), saved.height()}, [&](QPainter &c) {
            c.setCompositionMode(QPainter::CompositionMode_Source);
            c.drawImage(0, 0, saved);
        });
    }
    // Buffer is dropped before _EndFunc runs, so the callback already sees Active as false.
    Buffer = QImage();
    const TRealPoint e = ViewParams.ScreenToLocal(double(X), double(Y));
    const TRealPoint s = ViewParams.ScreenToLocal(double(sX), double(sY));
    if (_EndFunc)
        _EndFunc(TPoint{RoundToInt(s.X), RoundToInt(s.Y)}, TPoint{RoundToInt(e.X), RoundToInt(e.Y)});
}

void InstallSelectionDrawer()
{
    SchemHooks.SelectionBegin = [](TSchemForm *Form, int W, int H, int X, int Y) {
        SelectionDrawer.BeginSelect(Form->bufBMP, W, H, X, Y);
    };
    SchemHooks.SelectionDraw = [](TSchemForm *Form, int X, int Y) { SelectionDrawer.Draw(Form, X, Y); };
    SchemHooks.SelectionEnd = [](TSchemForm *Form, int X, int Y, const std::function<void(TPoint, TPoint)> &EndFunc) {
        SelectionDrawer.EndSelect(Form, *Form->ViewParams(), X, Y, EndFunc);
    };
}
