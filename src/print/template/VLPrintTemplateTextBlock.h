#pragma once
// The text block: one literal text in one font with two alignments, a text colour and an optional
// background, laid out into the block's rectangle as the report's text object lays out its text.
// Its own Height is the font height; the block's extent stays the base's.
#include "print/template/VLPrintTemplateBlock.h"

class QFont;
class QPainter;

class TPrintTextBlock : public TPrintBlock
{
public:
    // "текст" in black Arial, cell as tall as the rectangle, no fill, no background.
    explicit TPrintTextBlock(TPrintShablon *Owner);

    QString FontName() const { return fFontName; }
    void SetFontName(const QString &Value) { Store(fFontName, Value); }
    // The font height in document units (the block's extent keeps the base's Height); setting it
    // also makes the block one line of that size high (the bottom edge follows the top edge).
    int FontHeight() const { return fHeight; }
    void SetFontHeight(int Value);
    // The font height in whole millimetres; the block's extent stays.
    int FontHeightMM() const;
    void SetFontHeightMM(int Value);
    bool AutoHeight() const { return fAutoHeight; }
    void SetAutoHeight(bool Value) { Store(fAutoHeight, Value); }
    bool Bold() const { return fBold; }
    void SetBold(bool Value) { Store(fBold, Value); }
    bool Italic() const { return fItalic; }
    void SetItalic(bool Value) { Store(fItalic, Value); }
    bool Underline() const { return fUnderline; }
    void SetUnderline(bool Value) { Store(fUnderline, Value); }
    QString Text() const { return fText; }
    void SetText(const QString &Value) { Store(fText, Value); }
    // 0 top, 1 centre, 2 bottom; a stored value outside them lays out at the top.
    int Vertically() const { return fVertically; }
    void SetVertically(int Value) { Store(fVertically, Value); }
    // 0 left, 1 centre, 2 right.
    int Horizontally() const { return fHorizontally; }
    void SetHorizontally(int Value) { Store(fHorizontally, Value); }
    int txtColor() const { return fTxtColor; }
    void SettxtColor(int Value) { Store(fTxtColor, Value); }
    int BackgroundClr() const { return fBackgroundClr; }
    void SetBackgroundClr(int Value) { Store(fBackgroundClr, Value); }
    bool Transparent() const { return fTransparent; }
    void SetTransparent(bool Value) { Store(fTransparent, Value); }
    bool WordWrap() const { return fWordWrap; }
    void SetWordWrap(bool Value) { Store(fWordWrap, Value); }

    TElemProperties GetProperties() override;
    void Draw(const TSchemViewParams &_ViewParams) override;
    QJsonObject AsJSON() const override;
    // The stored corners stay: "Height" goes to the font height alone.
    void FromJSON(const QJsonObject &JSONObject) override;

    // The font for a screen rectangle of RectHeight pixels at zoom dScale.
    QFont DrawFont(double dScale, int RectHeight) const;
    // The text laid out into the screen rectangle rect, clipped to it; dScale sizes a font height
    // that does not follow the rectangle.
    void drawTexts(QPainter *Canvas, const TRect &rect, double dScale = 1) const;
    // The Qt layout flags of the alignments and the wrap.
    int TextFlags() const;

private:
    QString fFontName = QStringLiteral("Arial");
    int fHeight = 20;
    bool fAutoHeight = true;
    bool fBold = false;
    bool fItalic = false;
    bool fUnderline = false;
    QString fText = QStringLiteral("текст");
    int fVertically = 0;
    int fHorizontally = 0;
    int fTxtColor = 0;
    int fBackgroundClr = 0xFFFFFF;
    bool fTransparent = true;
    bool fWordWrap = false;
};
