#pragma once
// Item view cells painted as the widget's style paints them, with the cell's text laid out once:
// the style draws the panel, check mark, picture and selection with the text left out, then the
// text is drawn from a layout kept per text, font and text rectangle (elided once where it does
// not fit). Cells the kept layout cannot match exactly (several lines, wrapping, an editing or
// focused cell, a style sheet) are painted by the style alone.
#include <QFont>
#include <QHash>
#include <QPointF>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

class QPainter;
class QStyleOptionViewItem;
class QTextLayout;

class TKeptItemTexts
{
public:
    TKeptItemTexts();
    ~TKeptItemTexts();
    TKeptItemTexts(const TKeptItemTexts &) = delete;
    TKeptItemTexts &operator=(const TKeptItemTexts &) = delete;

    // Paints the cell of Option (its style options filled for the cell) as
    // QStyle::CE_ItemViewItem does.
    void Paint(QPainter *Painter, QStyleOptionViewItem &Option);
    // Forgets every kept layout.
    void Clear();
    // Texts kept, those left to the style among them; for tests.
    int Count() const { return fCount; }

private:
    struct TKept
    {
        std::shared_ptr<QTextLayout> Layout; // none: the style paints this text
        QPointF Offset;                      // from the text rectangle's top left
    };
    // The layouts of one text rectangle size, font and alignment.
    struct TPlace
    {
        QFont Font;
        QSize Size;
        int Alignment = 0;
        int Direction = 0;
        int Elide = 0;
        QHash<QString, TKept> Texts;
    };
    TPlace &PlaceOf(const QStyleOptionViewItem &Option, const QSize &Size);
    TKept Make(const QStyleOptionViewItem &Option, const QRect &TextRect) const;

    std::vector<std::unique_ptr<TPlace>> fPlaces;
    int fCount = 0;
};
