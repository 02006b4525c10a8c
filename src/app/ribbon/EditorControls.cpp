/*
 * Draws the swatch and the line-type list by hand instead of leaving them to the widget style. One
 * static routine, PaintItem, serves both the rows of the open list and the closed box, so the two
 * look alike.
 */
#include "app/ribbon/EditorControls.h"
#include <QMouseEvent>
#include <QPainter>

TColorShape::TColorShape(const QString &name, QWidget *parent) : QFrame(parent)
{
    setObjectName(name);
    setFixedSize(24, 18);
    setCursor(Qt::PointingHandCursor);
}

void TColorShape::SetPenColor(const QColor &c)
{
    fPen = c;
    update();
}

void TColorShape::SetBrushColor(const QColor &c)
{
    fBrush = c;
    update();
}

void TColorShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QPen(fPen, 2));
    p.setBrush(fBrush);
    // For the 24 by 18 widget this is a 21 by 15 rectangle at (1, 1); its 2-pixel outline then
    // just fits inside the edges.
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}

void TColorShape::mousePressEvent(QMouseEvent *event)
{
    // Calling an empty std::function would throw, so a swatch without a handler ignores the press.
    if (OnMouseDown)
        OnMouseDown(event->button());
}

void TLineTypeDelegate::PaintItem(QPainter &p, const QRect &r, int item, bool selected)
{
    // The view's painter goes on to other rows, so its state is put back at the end.
    p.save();
    p.fillRect(r, selected ? QColor(159, 255, 215) : QColor(Qt::white));
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DotLine, Qt::DashLine, Qt::DashDotLine, Qt::DashDotDotLine};
    // An item outside 0 to 4 takes the nearest pattern, though its own number is still printed.
    QPen pen(Qt::black, 2, styles[qBound(0, item, 4)], Qt::SquareCap, Qt::MiterJoin);
    p.setPen(pen);
    const int y = r.top() + r.height() / 2;
    p.drawLine(r.left() + 5, y, r.right() - 5, y);
    p.setPen(Qt::black);
    p.setFont(QFont(QStringLiteral("Arial"), 8));
    const QRect text(r.left() + 61, r.top(), 20, r.height());
    // Blanks a gap in the line so that the number stays readable.
    p.fillRect(text, selected ? QColor(159, 255, 215) : QColor(Qt::white));
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, QString::number(item));
    if (selected) {
        p.setPen(QColor(128, 128, 128));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    p.restore();
}

void TLineTypeDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    PaintItem(*p, option.rect, index.row(), option.state & QStyle::State_Selected);
}

QSize TLineTypeDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {100, 16};
}

TLineTypeCombo::TLineTypeCombo(QWidget *parent) : QComboBox(parent)
{
    setObjectName(QStringLiteral("edTypeLineCB"));
    // setItemDelegate does not take ownership; the parent deletes the delegate.
    setItemDelegate(new TLineTypeDelegate(this));
    for (int i = 0; i <= 4; ++i)
        addItem(QString::number(i));
    setMinimumWidth(100);
}

void TLineTypeCombo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // With nothing selected the index is -1 and item 0 is drawn. At the minimum width of 100 the
    // area is 81 wide from x = 1, and the number's box (62 to 82) ends exactly at its right edge.
    TLineTypeDelegate::PaintItem(p, rect().adjusted(1, 1, -18, -1), qMax(0, currentIndex()), false);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
