/*
 * Builds the controls with which a designer picks the line type, width, sides and colour of a
 * frame. The two button classes report through an Apply function that their owner assigns; while
 * it is empty, a click applies nothing. On the colour button a left click and a confirmed colour
 * dialog both end in the clicked signal, so a single handler passes the stored colour on. On the
 * frame button the menu items are separate from the six stored actions: an item first makes its
 * action the default one, then triggers it, and that trigger reaches Apply.
 */
#include "print/DesignerControls.h"
#include "platform/ColorPick.h"
#include <QAbstractItemView>
#include <cmath>
#include <QAction>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {

// Each item of the line-type list: a sample of the line, then the item's text.
class TFrameLineTypeDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The row number serves as the line type, so items must be added in type order. The painter is
    // shared with the other items of the list, hence the save and restore around every change of
    // pen, brush and font.
    void paint(QPainter *P, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const bool selected = Option.state & QStyle::State_Selected;
        const QRect r = Option.rect;
        P->save();
        P->fillRect(r, selected ? ColorToQColor(14155679) : QColor(Qt::white));
        // FramePen supplies the dash style alone; colour and width are fixed here.
        QPen pen(Qt::black, 2, FramePen(0, Index.row(), 2).style(), Qt::SquareCap, Qt::MiterJoin);
        P->setPen(pen);
        const int y = r.top() + r.height() / 2;
        P->drawLine(r.left() + 5, y, r.right() - 5, y);
        P->setPen(Qt::black);
        P->setFont(QFont(QStringLiteral("Arial"), P->font().pointSize()));
        P->drawText(r.adjusted(61, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, Index.data().toString());
        if (selected) {
            P->setPen(ColorToQColor(8421504));
            P->setBrush(Qt::NoBrush);
            // A one-pixel outline covers one pixel more than the rectangle's width and height: an
            // item 80 wide is drawn as 79 to stay inside its own area.
            P->drawRect(r.adjusted(0, 0, -1, -1));
        }
        P->restore();
    }
};

} // namespace

TFrameLineTypeCombo::TFrameLineTypeCombo(QWidget *Parent) : QComboBox(Parent)
{
    setObjectName(QStringLiteral("cbLineType"));
    setToolTip(QStringLiteral("Изменить тип линии"));
    for (int i = 0; i < 5; ++i)
        addItem(QString::number(i));
    setItemDelegate(new TFrameLineTypeDelegate(this));
    view()->setItemDelegate(itemDelegate());
    setMinimumWidth(90);
}

QComboBox *MakeFrameWidthCombo(QWidget *Parent)
{
    auto *cb = new QComboBox(Parent);
    cb->setObjectName(QStringLiteral("cbFrameWidth"));
    cb->setToolTip(QStringLiteral("Изменить толщину линии, мм"));
    cb->setEditable(true);
    const QLocale loc;
    // With format 'g' whole widths lose their zeros: 1.0 is listed as "1", while 0.5 becomes "0,5"
    // under a locale with a decimal comma.
    for (double w : {0.1, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 5.0})
        cb->addItem(loc.toString(w, 'g', 3));
    cb->setCurrentIndex(1);
    return cb;
}

// Tries the user's locale first, then the plain format with commas turned into dots. Under a
// Russian locale "0.5" fails the first attempt and is read by the second. Negative, infinite and
// NaN values are refused too, and MM is left untouched on failure.
bool ParseFrameWidthMM(const QString &Text, double &MM)
{
    bool ok = false;
    QString t = Text.trimmed();
    double v = QLocale().toDouble(t, &ok);
    if (!ok)
        v = t.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0)
        return false;
    MM = v;
    return true;
}

TColorButton::TColorButton(const QString &Caption, const QString &Hint, QWidget *Parent) : QToolButton(Parent), fCaption(Caption)
{
    setToolTip(Hint);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    ShowColor(0);
    // The colour is read when the click happens, so a later SetColor needs no new connection.
    connect(this, &QToolButton::clicked, this, [this] {
        if (Apply)
            Apply(fColor);
    });
}

// Stores and shows the colour without calling Apply.
void TColorButton::SetColor(int Value)
{
    fColor = Value;
    ShowColor(Value);
}

void TColorButton::ShowColor(int Value)
{
    fShown = Value;
    QPixmap pm(21, 21);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, 21, 15), Qt::AlignCenter, fCaption);
    p.fillRect(QRect(QPoint(2, 15), QPoint(19, 18)), ColorToQColor(Value));
    p.setPen(ColorToQColor(Value));
    p.drawRect(QRect(QPoint(2, 15), QPoint(18, 17)));
    // Painting has to end before the pixmap is handed to the icon.
    p.end();
    setIcon(QIcon(pm));
}

// The right press is not passed to the base class, so the button never goes down for it and gives
// no click of its own; PickColor makes the click instead.
void TColorButton::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::RightButton) {
        Event->accept();
        PickColor();
        return;
    }
    QToolButton::mousePressEvent(Event);
}

void TColorButton::PickColor()
{
    int c = fColor;
    if (!PickColorDialog(c, this))
        return;
    // Must precede click(), whose handler sends the stored colour to Apply.
    SetColor(c);
    click();
}

TFrameButton::TFrameButton(QWidget *Parent) : QToolButton(Parent)
{
    setObjectName(QStringLiteral("tbFrame"));
    struct TItem
    {
        TVLFrameType type;
        const char *name, *caption, *hint;
    };
    static const TItem items[] = {
        {vlftLeft, "acLeftFrame", "Левая граница", "Установить левую границу рамки для объектов"},
        {vlftRight, "acRightFrame", "Правая граница", "Установить правую границу рамки для объектов"},
        {vlftTop, "acTopFrame", "Верхняя граница", "Установить верхнюю границу рамки для объектов"},
        {vlftBottom, "acBottomFrame", "Нижняя граница", "Установить нижнюю границу рамки для объектов"},
        {vlftAll, "acAllFrame", "Все границы", "Установить все границы рамки для объектов"},
        {vlftNo, "acNoFrame", "Без рамки", "Убрать границы рамки объектов"},
    };
    for (const TItem &i : items) {
        auto *a = new QAction(QString::fromUtf8(i.caption), this);
        a->setObjectName(QString::fromLatin1(i.name));
        a->setToolTip(QString::fromUtf8(i.hint));
        connect(a, &QAction::triggered, this, [this, type = i.type] {
            if (Apply)
                Apply(type);
        });
        // The side kind is the array index, so its values must stay within the six slots.
        fActions[i.type] = a;
    }
    // The menu's order and captions.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("FramesPopUp"));
    const std::pair<TVLFrameType, const char *> order[] = {{vlftTop, "Верхняя граница"}, {vlftBottom, "Нижняя граница"},
                                                           {vlftLeft, "Левая граница"}, {vlftRight, "Правая граница"},
                                                           {vlftAll, "Все границы"},    {vlftNo, "Без границ"}};
    for (const auto &[type, caption] : order) {
        QAction *item = menu->addAction(QString::fromUtf8(caption));
        // The init-capture copies the kind into the handler; before C++20 a structured binding
        // cannot be captured by its plain name.
        connect(item, &QAction::triggered, this, [this, type = type] {
            setDefaultAction(fActions[type]);
            fActions[type]->trigger();
        });
    }
    setMenu(menu);
    setPopupMode(QToolButton::MenuButtonPopup);
    setDefaultAction(fActions[vlftAll]);
    setToolTip(fActions[vlftAll]->toolTip());
}

// Kinds above vlftNo give null instead of reading past the array.
QAction *TFrameButton::FrameAction(TVLFrameType Type) const
{
    return Type <= vlftNo ? fActions[Type] : nullptr;
}
