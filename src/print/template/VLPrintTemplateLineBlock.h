#pragma once
// The line block: a straight line between its two corners, which are its end points. It has its
// own grips (one per end), hit test, end dragging, length and inspector rows; no frame or fill.
#include "print/template/VLPrintTemplateBlock.h"

class TPrintLineBlock : public TPrintBlock
{
public:
    explicit TPrintLineBlock(TPrintShablon *Owner);

    int Color() const { return fColor; }
    void SetColor(int Value) { Store(fColor, Value); }
    // Thickness in document units; 0 draws one pixel wide.
    double Bold() const { return fBold; }
    void SetBold(double Value) { Store(fBold, Value); }
    // Thickness in millimetres to a hundredth.
    double BoldMM() const;
    void SetBoldMM(double Value) { SetBold(MMToPix(Value)); }

    // The length in document units; in whole millimetres.
    double GetHeight() const override;
    int GetHeightMM() const override;
    // The second end moves along the line to the length.
    void SetHeight(double Value) override;
    // The upper end stays (the second end of a horizontal line); refused when the moved end
    // would leave the printable area.
    void SetHeightMM(int Value) override;

    TElemProperties GetProperties() override;
    void Draw(const TSchemViewParams &_ViewParams) override;
    QJsonObject AsJSON() const override;
    // "Bold" in millimetres; a record without it reads as 0.
    void FromJSON(const QJsonObject &JSONObject) override;
    // Drags the grabbed end; inside the printable area unless blocks may cross its border.
    void Edit(const TPoint &lP) override;
    // The smaller X and Y of the ends to the printable area's top-left corner.
    void Zero() override;
    // Within Bold / 2 + 5 units of the segment.
    bool HitTest(int _X, int _Y) override;
    // The end within 3 screen pixels; the second end wins.
    TVertex GetClickRect(int _X, int _Y) override;
    TPoint TopLeftPoint() const override;

private:
    int fColor = 0;
    double fBold = 0;
};
