#pragma once
// The colour swatch of a book's dialog: a rectangle in the stored colour (white at first); a
// click opens the colour dialog with it, and a confirmed choice becomes its colour.
#include "platform/ColorPick.h"
#include <QFrame>
#include <QPalette>

class TRefColourSwatch : public QFrame
{
public:
    explicit TRefColourSwatch(QWidget *Parent) : QFrame(Parent)
    {
        setFrameShape(QFrame::Box);
        setMinimumSize(60, 22);
        setAutoFillBackground(true);
        SetColour(0xFFFFFF);
    }
    int Colour() const { return fColour; }
    void SetColour(int C)
    {
        fColour = C;
        QPalette p = palette();
        p.setColor(QPalette::Window, ColorToQColor(C));
        setPalette(p);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *) override
    {
        int c = fColour;
        if (PickColorDialog(c, this))
            SetColour(c);
    }

private:
    int fColour = 0xFFFFFF;
};
