#include "KeptItemText.h"
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextLayout>
#include <QWidget>

namespace {

// Texts kept at most in one place (a column's width and font) and by one painter; past either
// bound that place's texts, or all, are dropped and made again as cells are painted, so a column
// of texts seen once does not push out the texts other columns show again and again.
constexpr int kMostInPlace = 2000, kMostKept = 20000;

// One line of text without characters that break or vary it (line breaks, tabs, the length
// variant mark).
bool OneLine(const QString &Text)
{
    for (const QChar c : Text)
        if (c.unicode() < 0x20 || c.unicode() == 0x9c || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    return true;
}

// Lays Layout out in lines of Width as the style does; the number of lines.
int LayOut(QTextLayout &Layout, int Width)
{
    qreal height = 0;
    int lines = 0;
    Layout.beginLayout();
    for (QTextLine line = Layout.createLine(); line.isValid(); line = Layout.createLine()) {
        line.setLineWidth(Width);
        line.setPosition(QPointF(0, height));
        height += line.height();
        ++lines;
    }
    Layout.endLayout();
    return lines;
}

std::unique_ptr<QTextLayout> LaidOut(const QString &Text, const QFont &Font, const QTextOption &Option, int Width)
{
    auto layout = std::make_unique<QTextLayout>(Text, Font);
    layout->setTextOption(Option);
    if (LayOut(*layout, Width) != 1)
        return nullptr;
    return layout;
}

} // namespace

TKeptItemTexts::TKeptItemTexts() = default;
TKeptItemTexts::~TKeptItemTexts() = default;

void TKeptItemTexts::Clear()
{
    fPlaces.clear();
    fCount = 0;
}

TKeptItemTexts::TPlace &TKeptItemTexts::PlaceOf(const QStyleOptionViewItem &Option, const QSize &Size)
{
    for (const std::unique_ptr<TPlace> &p : fPlaces)
        if (p->Size == Size && p->Alignment == int(Option.displayAlignment) && p->Direction == int(Option.direction)
            && p->Elide == int(Option.textElideMode) && p->Font == Option.font)
            return *p;
    auto place = std::make_unique<TPlace>();
    place->Font = Option.font;
    place->Size = Size;
    place->Alignment = int(Option.displayAlignment);
    place->Direction = int(Option.direction);
    place->Elide = int(Option.textElideMode);
    fPlaces.push_back(std::move(place));
    return *fPlaces.back();
}

TKeptItemTexts::TKept TKeptItemTexts::Make(const QStyleOptionViewItem &Option, const QRect &TextRect) const
{
    TKept k;
    if (TextRect.width() <= 0 || !OneLine(Option.text))
        return k;
    QTextOption to;
    to.setWrapMode(QTextOption::ManualWrap);
    to.setTextDirection(Option.direction);
    to.setAlignment(QStyle::visualAlignment(Option.direction, Option.displayAlignment));
    std::unique_ptr<QTextLayout> layout = LaidOut(Option.text, Option.font, to, TextRect.width());
    if (!layout)
        return k;
    const QTextLine line = layout->lineAt(0);
    // the text's top as the style aligns its lines in the rectangle; a line above the
    // rectangle is left to the style
    const QRect at = QStyle::alignedRect(Qt::LayoutDirectionAuto, Option.displayAlignment, layout->boundingRect().size().toSize(), TextRect);
    if (line.height() + at.top() <= TextRect.top())
        return k;
    if (line.naturalTextWidth() > TextRect.width()) {
        layout = LaidOut(QFontMetrics(Option.font).elidedText(Option.text, Option.textElideMode, TextRect.width()), Option.font, to, TextRect.width());
        if (!layout)
            return k;
    }
    k.Layout = std::shared_ptr<QTextLayout>(std::move(layout));
    k.Offset = QPointF(0, at.top() - TextRect.top());
    return k;
}

void TKeptItemTexts::Paint(QPainter *Painter, QStyleOptionViewItem &Option)
{
    const QWidget *widget = Option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const bool plain = !Option.text.isEmpty() && !(Option.features & QStyleOptionViewItem::WrapText)
                       && !(Option.state & (QStyle::State_Editing | QStyle::State_HasFocus)) && !style->inherits("QStyleSheetStyle");
    if (!plain) {
        style->drawControl(QStyle::CE_ItemViewItem, &Option, Painter, widget);
        return;
    }
    // the cell without its text: its text rectangle does not depend on the text
    QString text;
    text.swap(Option.text);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &Option, widget).adjusted(margin, 0, -margin, 0);
    TPlace *place = &PlaceOf(Option, textRect.size());
    auto it = place->Texts.constFind(text);
    if (it == place->Texts.cend()) {
        if (place->Texts.size() >= kMostInPlace) {
            fCount -= int(place->Texts.size());
            place->Texts.clear();
        }
        if (fCount >= kMostKept) {
            Clear();
            place = &PlaceOf(Option, textRect.size());
        }
        Option.text.swap(text);
        TKept made = Make(Option, textRect);
        Option.text.swap(text);
        it = place->Texts.insert(text, std::move(made));
        ++fCount;
    }
    if (!it->Layout) {
        Option.text.swap(text);
        style->drawControl(QStyle::CE_ItemViewItem, &Option, Painter, widget);
        return;
    }
    style->drawControl(QStyle::CE_ItemViewItem, &Option, Painter, widget);
    Option.text.swap(text);
    QPalette::ColorGroup group = Option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(Option.state & QStyle::State_Active))
        group = QPalette::Inactive;
    Painter->save();
    Painter->setClipRect(Option.rect);
    Painter->setPen(Option.palette.color(group, Option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    it->Layout->draw(Painter, QPointF(textRect.topLeft()) + it->Offset);
    Painter->restore();
}
