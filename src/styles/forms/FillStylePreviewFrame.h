#pragma once
// The tile of one fill style in the fill-style list, with its own copy of the style.
#include "styles/FillStylesClasses.h"
#include "styles/forms/StyleTileFrame.h"

class TFillStyleFrame : public TStyleTileFrame
{
    Q_OBJECT
public:
    explicit TFillStyleFrame(QWidget *AOwner);

    TFillStyle FillStyle;

protected:
    int OneMode() const override { return TFillStyle::OneMode; }
    void LoadStyle(TClientDataSet &DS) override { FillStyle.LoadFromBase(DS); }
    // The whole preview filled with the picture as a pattern, outlined in black.
    void PaintBoxPaint(QPainter &p) override;
};
