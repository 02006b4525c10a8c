#pragma once
// The text object of a band: a text (tags included) in one font with horizontal and vertical
// alignment, optional word wrap, or a font whose cell height follows the rectangle.
#include "print/report/VLReportBandObject.h"
#include <functional>

class QFont;

// Pixel size of a font of Points points: points to document units at the screen's pixels per
// inch, then scaled by the view (at least 1).
int ReportFontPixelSize(double Points, double dScale);
// The Qt text flags of the alignments: vertical 0 top, 1 centre, 2 bottom (centre and bottom on
// one line); horizontal 0 left, 1 centre, 2 right; other values top and left; word break only
// with wrap on and automatic height off.
int ReportTextFlags(int Vertically, int Horizontally, bool IsWordWrap, bool IsAutoHeight);
// Sets the font's pixel size so that its line height (ascent plus descent) is Height pixels, as
// near as the font allows.
void FitFontCellHeight(QFont &Font, int Height);

class TReportTextObject;
// Opens the text editor on an object; true with the edited text when it closed with OK. Unset:
// a double click does nothing.
using TReportTextEditFunc = std::function<bool(TReportTextObject *Obj, QString &Text)>;
extern TReportTextEditFunc ReportTextEditor;

class TReportTextObject : public TReportBandObject
{
public:
    TReportTextObject(TReportShablon *_ReportShablon, TReportBand *_band);

    QString Text() const { return fText; }
    void SetText(const QString &Value);
    QString FontName() const { return fFontName; }
    void SetFontName(const QString &Value);
    int FontColor() const { return fFontColor; }
    void SetFontColor(int Value);
    int FontHeight() const { return fFontHeight; }
    void SetFontHeight(int Value);
    bool IsAutoHeight() const { return fIsAutoHeight; }
    void SetIsAutoHeight(bool Value);
    bool IsBold() const { return fIsBold; }
    void SetIsBold(bool Value);
    bool IsItalic() const { return fIsItalic; }
    void SetIsItalic(bool Value);
    bool IsUnderline() const { return fIsUnderline; }
    void SetIsUnderline(bool Value);
    int Vertically() const { return fVertically; }
    void SetVertically(int Value);
    int Horizontally() const { return fHorizontally; }
    void SetHorizontally(int Value);
    bool IsWordWrap() const { return fIsWordWrap; }
    void SetIsWordWrap(bool Value);

    // The font of the text at a view's scale for a screen rectangle's height.
    QFont DrawFont(double dScale, int RectHeight) const;

    TElemProperties GetProperties() override;
    void Assign(const TReportObject *_Obj) override;
    void Draw(const TSchemViewParams &_ViewParams, bool _IsPrint) override;
    void FromJSON(const QJsonObject &_JObj) override;
    // On a page copy: the text evaluated for the page and the band's row.
    void UpdateForPrint(TReportPage *_Page) override;
    // The text editor (ReportTextEditor); an OK sets the text.
    void DoDblClick() override;
    QJsonObject AsJSON() const override;

private:
    QString fText = QStringLiteral("текст");
    QString fFontName = QStringLiteral("Arial");
    int fFontColor = 0;
    int fFontHeight = 10;
    bool fIsAutoHeight = false;
    bool fIsBold = false;
    bool fIsItalic = false;
    bool fIsUnderline = false;
    int fVertically = 0;
    int fHorizontally = 0;
    bool fIsWordWrap = false;
};
