/*
 * Shows a colour as the palette background of a fixed 24 x 18 box and turns a press of any mouse
 * button into MouseDown.
 */
#include "styles/forms/ColorSwatch.h"
#include "schemcore/VLColors.h"

TColorSwatch::TColorSwatch(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    setFixedSize(24, 18);
    setAutoFillBackground(true);
    SetColor(0);
}

void TColorSwatch::SetColor(int Value)
{
    fColor = Value;
    QPalette p = palette();
    p.setColor(QPalette::Window, ColorToQColor(Value));
    setPalette(p);
}

void TColorSwatch::mousePressEvent(QMouseEvent *)
{
    emit MouseDown();
}
