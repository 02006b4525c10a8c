/*
 * Lays out one text in the block's rectangle and exposes its font, colours and alignments to the
 * inspector and to JSON. Draw turns the corners into a screen rectangle and passes it to
 * drawTexts, which takes the font from DrawFont and the layout from TextFlags. The font height and
 * the block's height are separate values: SetFontHeight changes both, while the inspector and
 * loading change the font height alone.
 */
#include "print/template/VLPrintTemplateTextBlock.h"
#include "print/template/VLPrintTemplate.h"
#include "platform/ColorPick.h"
#include "print/PrintJson.h"
#include "print/PrintProperties.h"
#include "print/report/VLReportTextObject.h"
#include "schemcore/SchemViewParams.h"
#include <QPainter>

TPrintTextBlock::TPrintTextBlock(TPrintShablon *Owner) : TPrintBlock(Owner)
{
    fIsFill = false;
    typeBlock = tpTextBlock;
}

// Does more than store the value: with the top edge at 100, a new height of 30 puts the bottom
// edge at 130. An equal value returns early, so a block stretched to another size keeps its
// extent.
void TPrintTextBlock::SetFontHeight(int Value)
{
    if (Value == fHeight)
        return;
    fHeight = Value;
    point2.Y = point1.Y + Value;
    Repaint();
}

int TPrintTextBlock::FontHeightMM() const
{
    // Rounded for display, so writing the shown number back through SetFontHeightMM can change
    // fHeight slightly.
    return RoundToInt(PixToMM(fHeight));
}

void TPrintTextBlock::SetFontHeightMM(int Value)
{
    Store(fHeight, RoundToInt(MMToPix(Value)));
}

int TPrintTextBlock::TextFlags() const
{
    const int flags = ReportTextFlags(fVertically, fHorizontally, fWordWrap, fAutoHeight);
    // A single line never wraps.
    return flags & int(Qt::TextSingleLine) ? flags & ~int(Qt::TextWordWrap) : flags;
}

QFont TPrintTextBlock::DrawFont(double dScale, int RectHeight) const
{
    QFont font(fFontName);
    font.setBold(fBold);
    font.setItalic(fItalic);
    font.setUnderline(fUnderline);
    // With automatic height the cell follows the rectangle, which is already in screen pixels, so
    // dScale is not applied and fHeight is ignored. Otherwise the document height is zoomed here:
    // 20 at a dScale of 1.5 asks for a cell of 30 pixels.
    FitFontCellHeight(font, fAutoHeight ? RectHeight : RoundToInt(fHeight * dScale));
    return font;
}

void TPrintTextBlock::drawTexts(QPainter *Canvas, const TRect &rect, double dScale) const
{
    if (!Canvas)
        return;
    Canvas->save();
    Canvas->setFont(DrawFont(dScale, rect.Bottom - rect.Top));
    Canvas->setPen(ColorToQColor(fTxtColor));
    Canvas->setBackgroundMode(Qt::TransparentMode);
    // Built from width and height because QRect's two-corner constructor counts the last pixel in
    // and would come out one pixel larger each way.
    const QRect r(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
    // Intersecting keeps a clip the caller has already set; replacing it would let the text draw
    // outside that area. The restore below puts the old clip back.
    Canvas->setClipRect(r, Qt::IntersectClip);
    Canvas->drawText(r, TextFlags(), fText);
    Canvas->restore();
}

void TPrintTextBlock::Draw(const TSchemViewParams &_ViewParams)
{
    if (QPainter *cnv = _ViewParams.Cnv) {
        const TPoint p1 = _ViewParams.LocalToScreen(point1).AsPoint();
        const TPoint p2 = _ViewParams.LocalToScreen(point2).AsPoint();
        if (fIsFill)
            DrawFill(_ViewParams, p1, p2);
        // The block's own background is separate from the base's fill and is painted over it, so
        // the fill is hidden when fTransparent is off. The text follows, and the base draws last,
        // on top.
        if (!fTransparent) {
            cnv->save();
            cnv->setPen(Qt::NoPen);
            cnv->setBrush(QBrush(ColorToQColor(fBackgroundClr)));
            cnv->drawRect(ScreenRect(p1, p2));
            cnv->restore();
        }
        drawTexts(cnv, {p1.X, p1.Y, p2.X, p2.Y}, _ViewParams.dScale);
    }
    TPrintBlock::Draw(_ViewParams);
}

TElemProperties TPrintTextBlock::GetProperties()
{
    TElemProperties props = TPrintBlock::GetProperties();
    AddPropertyEntry<TFontProperty>(props, QStringLiteral("Шрифт"), [this] { return fFontName; },
                                    [this](const QString &v) { SetFontName(v); });
    // Edits the font height in millimetres without moving the corners. While automatic height is
    // on, the number is stored but DrawFont does not use it.
    AddPropertyEntry<TIntegerProperty>(props, QStringLiteral("Размер"), [this] { return FontHeightMM(); },
                                       [this](const int &v) { SetFontHeightMM(v); });
    AddPropertyEntry<TBooleanProperty>(props, QStringLiteral("[Автоматически]"), [this] { return fAutoHeight; },
                                       [this](const bool &v) { SetAutoHeight(v); });
    AddPropertyEntry<TBooleanProperty>(props, QStringLiteral("Жирный"), [this] { return fBold; },
                                       [this](const bool &v) { SetBold(v); });
    AddPropertyEntry<TBooleanProperty>(props, QStringLiteral("Курсив"), [this] { return fItalic; },
                                       [this](const bool &v) { SetItalic(v); });
    AddPropertyEntry<TBooleanProperty>(props, QStringLiteral("Подчёркивание"), [this] { return fUnderline; },
                                       [this](const bool &v) { SetUnderline(v); });
    AddPropertyEntry<TStringProperty>(props, QStringLiteral("Текст"), [this] { return fText; },
                                      [this](const QString &v) { SetText(v); });
    // The alignments are added by a shared helper that works on this block, at this place in the
    // list, between the text and its colours.
    AddTextAlignmentEntries(props, this);
    AddPropertyEntry<TColorProperty>(props, QStringLiteral("Цвет текста"), [this] { return fTxtColor; },
                                     [this](const int &v) { SettxtColor(v); });
    AddPropertyEntry<TColorProperty>(props, QStringLiteral("Цвет фона"), [this] { return fBackgroundClr; },
                                     [this](const int &v) { SetBackgroundClr(v); });
    AddPropertyEntry<TBooleanProperty>(props, QStringLiteral("Прозрачный"), [this] { return fTransparent; },
                                       [this](const bool &v) { SetTransparent(v); });
    AddPropertyEntry<TBooleanProperty>(props, QStringLiteral("Перенос"), [this] { return fWordWrap; },
                                       [this](const bool &v) { SetWordWrap(v); });
    return props;
}

QJsonObject TPrintTextBlock::AsJSON() const
{
    QJsonObject o = TPrintBlock::AsJSON();
    o.insert(QLatin1String("FontName"), fFontName);
    // Stored in document units, not in the inspector's rounded millimetres, so saving and loading
    // does not shift the size.
    o.insert(QLatin1String("Height"), fHeight);
    o.insert(QLatin1String("AutoHeight"), fAutoHeight);
    o.insert(QLatin1String("Bold"), fBold);
    o.insert(QLatin1String("Italic"), fItalic);
    o.insert(QLatin1String("Underline"), fUnderline);
    o.insert(QLatin1String("Text"), fText);
    o.insert(QLatin1String("Vertically"), fVertically);
    o.insert(QLatin1String("Horizontally"), fHorizontally);
    o.insert(QLatin1String("TextColor"), fTxtColor);
    o.insert(QLatin1String("BackgroundColor"), fBackgroundClr);
    o.insert(QLatin1String("Transparent"), fTransparent);
    o.insert(QLatin1String("WordWrap"), fWordWrap);
    return o;
}

void TPrintTextBlock::FromJSON(const QJsonObject &JSONObject)
{
    using namespace printjson;
    // The base can go first here because no setter below touches the corners. SetFontHeight would:
    // a stored block 80 high with a font height of 20 would shrink to 20.
    TPrintBlock::FromJSON(JSONObject);
    // Text needs the printjson:: prefix because the member Text() hides the function that the
    // using directive brings in; Int and Bool have no such member.
    SetFontName(printjson::Text(JSONObject, QLatin1String("FontName")));
    // Into the font height alone: the stored corners are the block's extent.
    Store(fHeight, Int(JSONObject, QLatin1String("Height")));
    SetAutoHeight(Bool(JSONObject, QLatin1String("AutoHeight")));
    SetBold(Bool(JSONObject, QLatin1String("Bold")));
    SetItalic(Bool(JSONObject, QLatin1String("Italic")));
    SetUnderline(Bool(JSONObject, QLatin1String("Underline")));
    SetText(printjson::Text(JSONObject, QLatin1String("Text")));
    SetVertically(Int(JSONObject, QLatin1String("Vertically")));
    SetHorizontally(Int(JSONObject, QLatin1String("Horizontally")));
    SettxtColor(Int(JSONObject, QLatin1String("TextColor")));
    SetBackgroundClr(Int(JSONObject, QLatin1String("BackgroundColor")));
    SetTransparent(Bool(JSONObject, QLatin1String("Transparent")));
    SetWordWrap(Bool(JSONObject, QLatin1String("WordWrap")));
}
