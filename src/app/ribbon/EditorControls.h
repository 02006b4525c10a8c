#pragma once
// Controls of the editor ribbon that are not buttons: the colour swatch (a pen and a brush
// colour; a mouse press reports its button) and the line-type list that draws its items itself.
#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QStyledItemDelegate>
#include <functional>

class TColorShape : public QFrame
{
    Q_OBJECT
    // The editor panels read and write the colours by name.
    Q_PROPERTY(QColor PenColor READ PenColor WRITE SetPenColor)
    Q_PROPERTY(QColor BrushColor READ BrushColor WRITE SetBrushColor)
public:
    explicit TColorShape(const QString &name, QWidget *parent = nullptr);
    QColor PenColor() const { return fPen; }
    QColor BrushColor() const { return fBrush; }
    void SetPenColor(const QColor &c);
    void SetBrushColor(const QColor &c);
    std::function<void(Qt::MouseButton)> OnMouseDown;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QColor fPen = Qt::black;
    QColor fBrush = Qt::white;
};

// Items "0" to "4": a sample line in the item's pattern (solid, dot, dash, dash-dot,
// dash-dot-dot) and the item's number.
class TLineTypeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Draws one item into the rectangle.
    static void PaintItem(QPainter &p, const QRect &r, int item, bool selected);
};

// The line-type list with its five items, drawn by TLineTypeDelegate (the closed list too).
class TLineTypeCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit TLineTypeCombo(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
