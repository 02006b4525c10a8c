#pragma once
// The tile of one line style in the line-style list, with its own copy of the style.
#include "styles/LineStylesClasses.h"
#include "styles/forms/StyleTileFrame.h"

class TLineStyleFrame : public TStyleTileFrame
{
    Q_OBJECT
public:
    explicit TLineStyleFrame(QWidget *AOwner);

    TLineStyle LineStyle;

protected:
    int OneMode() const override { return TLineStyle::OneMode; }
    void LoadStyle(TClientDataSet &DS) override { LineStyle.LoadFromBase(DS); }
    // The style on a horizontal line across the middle, scale 1, black.
    void PaintBoxPaint(QPainter &p) override;
};
