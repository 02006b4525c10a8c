/*
 * Holds, draws and stores one text object of a report band. Draw takes its font from DrawFont and
 * its alignment from ReportTextFlags; DrawFont sizes the font either from the stored points and
 * the view scale or, with automatic height, from the rectangle. Edits from the property list and
 * the text editor go through the setters, while Assign, FromJSON and UpdateForPrint write the
 * fields directly. A new field has to be added to Assign, FromJSON and AsJSON alike, or it is lost
 * on copying or saving.
 */
#include "print/report/VLReportTextObject.h"
#include "print/report/VLReportPage.h"
#include "schemcore/SchemViewParams.h"
#include "platform/ColorPick.h"
#include "print/PrintJson.h"
#include "print/report/VLReportShablon.h"
#include "schemcore/ElemProperty.h"
#include <QFontMetrics>
#include <QPainter>

// Empty until assigned; DoDblClick tests it first, since calling an empty std::function throws.
TReportTextEditFunc ReportTextEditor;

int ReportFontPixelSize(double Points, double dScale)
{
    // At 96 pixels per inch, 10 points give 13.3 pixels at scale 1, rounded to 13, and 20 pixels
    // at scale 1.5. The floor of 1 matters at small scales, since QFont does not accept a pixel
    // size of 0.
    return std::max(1, RoundToInt(Points * ScreenPixelsPerInch() / 72.0 * dScale));
}

int ReportTextFlags(int Vertically, int Horizontally, bool IsWordWrap, bool IsAutoHeight)
{
    int flags = 0;
    switch (Vertically) {
    // TextSingleLine makes Qt treat line breaks as spaces. The top alignment goes without it, so
    // only there do line breaks in the text start new lines.
    case 1: flags = int(Qt::AlignVCenter) | int(Qt::TextSingleLine); break;
    case 2: flags = int(Qt::AlignBottom) | int(Qt::TextSingleLine); break;
    default: flags = int(Qt::AlignTop); break;
    }
    switch (Horizontally) {
    case 1: flags |= int(Qt::AlignHCenter); break;
    case 2: flags |= int(Qt::AlignRight); break;
    default: flags |= int(Qt::AlignLeft); break;
    }
    // With automatic height the font is sized so that one line fills the rectangle, which leaves
    // no room for wrapped lines.
    if (IsWordWrap && !IsAutoHeight)
        flags |= int(Qt::TextWordWrap);
    return flags;
}

void FitFontCellHeight(QFont &Font, int Height)
{
    Height = std::max(1, Height);
    // Measuring changes Font itself, so after the search it holds whichever size was measured
    // last, not necessarily the chosen one.
    auto lineHeight = [&Font](int size) {
        Font.setPixelSize(size);
        return QFontMetrics(Font).height();
    };
    // The largest pixel size whose line height does not pass Height (line heights grow with
    // the size), then the next size when it comes nearer.
    int lo = 1, hi = 2 * Height + 2;
    while (lo < hi) {
        // Rounding up keeps the loop finite: with lo 5 and hi 6, mid is 6 and either lo or hi
        // moves. Rounding down would give 5 and could leave both where they are.
        const int mid = (lo + hi + 1) / 2;
        if (lineHeight(mid) <= Height)
            lo = mid;
        else
            hi = mid - 1;
    }
    const int below = std::abs(lineHeight(lo) - Height);
    // The measurement in this condition leaves Font at lo + 1, so a plain return keeps that size.
    // On a tie the smaller size wins: for Height 20 and line heights 19 and 21 both are 1 away,
    // and lo is set back below.
    if (below != 0 && std::abs(lineHeight(lo + 1) - Height) < below)
        return;
    Font.setPixelSize(lo);
}

TReportTextObject::TReportTextObject(TReportShablon *_ReportShablon, TReportBand *_band)
    : TReportBandObject(_ReportShablon, _band, rbotText)
{
}

void TReportTextObject::SetText(const QString &Value) { Store(fText, Value); }
void TReportTextObject::SetFontName(const QString &Value) { Store(fFontName, Value); }
void TReportTextObject::SetFontColor(int Value) { Store(fFontColor, Value); }
void TReportTextObject::SetFontHeight(int Value) { Store(fFontHeight, Value); }
void TReportTextObject::SetIsAutoHeight(bool Value) { Store(fIsAutoHeight, Value); }
void TReportTextObject::SetIsBold(bool Value) { Store(fIsBold, Value); }
void TReportTextObject::SetIsItalic(bool Value) { Store(fIsItalic, Value); }
void TReportTextObject::SetIsUnderline(bool Value) { Store(fIsUnderline, Value); }
void TReportTextObject::SetVertically(int Value) { Store(fVertically, Value); }
void TReportTextObject::SetHorizontally(int Value) { Store(fHorizontally, Value); }
void TReportTextObject::SetIsWordWrap(bool Value) { Store(fIsWordWrap, Value); }

QFont TReportTextObject::DrawFont(double dScale, int RectHeight) const
{
    QFont font(fFontName);
    font.setBold(fIsBold);
    font.setItalic(fIsItalic);
    font.setUnderline(fIsUnderline);
    // Automatic height ignores both fFontHeight and dScale, as RectHeight is already in screen
    // pixels. Otherwise fFontHeight counts as points, whatever its name suggests.
    if (fIsAutoHeight)
        FitFontCellHeight(font, RectHeight);
    else
        font.setPixelSize(ReportFontPixelSize(fFontHeight, dScale));
    return font;
}

void TReportTextObject::Draw(const TSchemViewParams &_ViewParams, bool _IsPrint)
{
    DrawBoxed(_ViewParams, _IsPrint, true, [&](const TRect &r) {
        if (fText.trimmed().isEmpty())
            return;
        QPainter *cnv = _ViewParams.Cnv;
        // The painter belongs to the view parameters, not to this object; restore brings back its
        // font, pen and background mode for whatever is drawn next.
        cnv->save();
        cnv->setFont(DrawFont(_ViewParams.dScale, r.Bottom - r.Top));
        cnv->setPen(ColorToQColor(fFontColor));
        cnv->setBackgroundMode(Qt::TransparentMode);
        cnv->drawText(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top),
                      ReportTextFlags(fVertically, fHorizontally, fIsWordWrap, fIsAutoHeight), fText);
        cnv->restore();
    });
}

TElemProperties TReportTextObject::GetProperties()
{
    // The entries added below capture this, so the list must not be used after the object is gone.
    TElemProperties props = TReportBandObject::GetProperties();
    AddPropertyEntry<TStringProperty>(props, QStringLiteral("Текст"), [this] { return fText; },
                                      [this](const QString &v) { SetText(v); });
    AddPropertyEntry<TFontProperty>(props, QStringLiteral("Шрифт"), [this] { return fFontName; },
                                    [this](const QString &v) { SetFontName(v); });
    AddPropertyEntry<TIntegerProperty>(props, QStringLiteral("Размер шрифта"), [this] { return fFontHeight; },
                                       [this](const int &v) { SetFontHeight(v); });
    AddPropertyEntry<TBooleanProperty>(props, QStringLiteral("[Автоматически]"), [this] { return fIsAutoHeight; },
                                       [this](const bool &v) { SetIsAutoHeight(v); });
    AddPropertyEntry<TColorProperty>(props, QStringLiteral("Цвет текста"), [this] { return fFontColor; },
                                     [this](const int &v) { SetFontColor(v); });
    AddPropertyEntry<TBooleanProperty>(props, QStringLiteral("Жирный"), [this] { return fIsBold; },
                                       [this](const bool &v) { SetIsBold(v); });
    AddPropertyEntry<TBooleanProperty>(props, QStringLiteral("Курсив"), [this] { return fIsItalic; },
                                       [this](const bool &v) { SetIsItalic(v); });
    AddPropertyEntry<TBooleanProperty>(props, QStringLiteral("Подчёркивание"), [this] { return fIsUnderline; },
                                       [this](const bool &v) { SetIsUnderline(v); });
    AddTextAlignmentEntries(props, this);
    AddPropertyEntry<TBooleanProperty>(props, QStringLiteral("Перенос"), [this] { return fIsWordWrap; },
                                       [this](const bool &v) { SetIsWordWrap(v); });
    return props;
}

void TReportTextObject::Assign(const TReportObject *_Obj)
{
    TReportBandObject::Assign(_Obj);
    // An object of another kind passes on only its base part, and the text fields stay as they
    // were.
    const auto *src = dynamic_cast<const TReportTextObject *>(_Obj);
    if (!src)
        return;
    fText = src->fText;
    fFontName = src->fFontName;
    fFontColor = src->fFontColor;
    fFontHeight = src->fFontHeight;
    fIsAutoHeight = src->fIsAutoHeight;
    fIsBold = src->fIsBold;
    fIsItalic = src->fIsItalic;
    fIsUnderline = src->fIsUnderline;
    fVertically = src->fVertically;
    fHorizontally = src->fHorizontally;
    fIsWordWrap = src->fIsWordWrap;
}

void TReportTextObject::FromJSON(const QJsonObject &_JObj)
{
    using namespace printjson;
    TReportBandObject::FromJSON(_JObj);
    // Text needs the printjson qualifier because the member function Text() hides the free one
    // inside the class; Int and Bool are found through the using directive.
    fText = printjson::Text(_JObj, QLatin1String("Text"));
    fFontName = printjson::Text(_JObj, QLatin1String("FontName"));
    fFontColor = Int(_JObj, QLatin1String("FontColor"));
    fFontHeight = Int(_JObj, QLatin1String("FontHeight"));
    fIsAutoHeight = Bool(_JObj, QLatin1String("IsAutoHeight"));
    fIsBold = Bool(_JObj, QLatin1String("IsBold"));
    fIsItalic = Bool(_JObj, QLatin1String("IsItalic"));
    fIsUnderline = Bool(_JObj, QLatin1String("IsUnderline"));
    fVertically = Int(_JObj, QLatin1String("Vertically"));
    fHorizontally = Int(_JObj, QLatin1String("Horizontally"));
    fIsWordWrap = Bool(_JObj, QLatin1String("IsWordWrap"));
}

QJsonObject TReportTextObject::AsJSON() const
{
    QJsonObject o = TReportBandObject::AsJSON();
    o.insert(QLatin1String("Text"), fText);
    o.insert(QLatin1String("FontName"), fFontName);
    o.insert(QLatin1String("FontColor"), fFontColor);
    o.insert(QLatin1String("FontHeight"), fFontHeight);
    o.insert(QLatin1String("IsAutoHeight"), fIsAutoHeight);
    o.insert(QLatin1String("IsBold"), fIsBold);
    o.insert(QLatin1String("IsItalic"), fIsItalic);
    o.insert(QLatin1String("IsUnderline"), fIsUnderline);
    o.insert(QLatin1String("Vertically"), fVertically);
    o.insert(QLatin1String("Horizontally"), fHorizontally);
    o.insert(QLatin1String("IsWordWrap"), fIsWordWrap);
    return o;
}

void TReportTextObject::UpdateForPrint(TReportPage *_Page)
{
    // The result replaces the source text together with its tags, so this must run on a page copy
    // and not on the template's own object.
    fText = EvaluateReportText(fText, rs, _Page, band);
}

void TReportTextObject::DoDblClick()
{
    if (!ReportTextEditor)
        return;
    // The editor works on a copy, so a cancelled edit leaves fText untouched.
    QString text = fText;
    if (ReportTextEditor(this, text))
        SetText(text);
}
