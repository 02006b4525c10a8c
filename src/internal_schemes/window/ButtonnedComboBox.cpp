/*
 * Shows and toggles small image buttons at the left of each combo box item. The pressed states are
 * a list of booleans kept in the item's data, and both the delegate and the icon of the closed box
 * read them through IsPressed. A press in the open list passes from the event filter to
 * PressInList, which finds the button, flips its state through SetPressed and emits ButtonPressed.
 * Buttons should be filled before items are added, because the state list and the icon are built
 * from it.
 */
#include "internal_schemes/window/ButtonnedComboBox.h"
#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Qt::UserRole itself holds the item's Id, which addItem stores there, so the states need a role
// of their own.
constexpr int kPressedRole = Qt::UserRole + 10;

// Draws an item: its buttons' pictures, then its text.
class TButtonedItemDelegate : public QStyledItemDelegate
{
public:
    explicit TButtonedItemDelegate(TButtonedComboBox *Box) : QStyledItemDelegate(Box), fBox(Box) {}
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, selected ? QColor(0x9F, 0xFF, 0xD7) : QColor(Qt::white));
        int x = option.rect.left();
        for (int b = 0; b < fBox->Buttons.size(); ++b) {
            const bool pressed = fBox->IsPressed(index.row(), b);
            const QIcon &icon = pressed ? fBox->Buttons[b].Pressed : fBox->Buttons[b].Normal;
            icon.paint(p, QRect(x, option.rect.top(), fBox->ButtonSize, std::min(fBox->ButtonSize, option.rect.height())));
            x += fBox->ButtonSize + fBox->ButtonInterval;
        }
        p->setPen(Qt::black);
        // With two buttons of 16 and a gap of 2, x has advanced by 36 and the text starts 40
        // pixels from the left; sizeHint reserves the same 40.
        p->drawText(QRect(x + 2 * fBox->ButtonInterval, option.rect.top(), option.rect.right() - x, option.rect.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
        if (selected) {
            p->setPen(QColor(0x80, 0x80, 0x80));
            p->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        return {s.width() + fBox->ButtonsWidth() + 2 * fBox->ButtonInterval, std::max(s.height(), fBox->ButtonSize + 2)};
    }

private:
    TButtonedComboBox *fBox;
};

} // namespace

TButtonedComboBox::TButtonedComboBox(QWidget *Parent) : QComboBox(Parent)
{
    setItemDelegate(new TButtonedItemDelegate(this));
    view()->viewport()->installEventFilter(this);
}

void TButtonedComboBox::AddItem(const QString &Text, int Id)
{
    addItem(Text, Id);
    setItemData(count() - 1, QVariantList(Buttons.size(), false), kPressedRole);
    UpdateIcon(count() - 1);
}

bool TButtonedComboBox::IsPressed(int Item, int Button) const
{
    const QVariantList l = itemData(Item, kPressedRole).toList();
    return Button >= 0 && Button < l.size() && l[Button].toBool();
}

// Emits no signal, so code can set states from its own data without starting the reaction to a
// user's press.
void TButtonedComboBox::SetPressed(int Item, int Button, bool Pressed)
{
    if (Item < 0 || Item >= count() || Button < 0 || Button >= Buttons.size())
        return;
    QVariantList l = itemData(Item, kPressedRole).toList();
    while (l.size() < Buttons.size())
        l.append(false);
    l[Button] = Pressed;
    setItemData(Item, l, kPressedRole);
    UpdateIcon(Item);
}

int TButtonedComboBox::ButtonAt(int X) const
{
    if (X < 0)
        return -1;
    const int span = ButtonSize + ButtonInterval;
    // With the default sizes the span is 18: X = 17 falls in the gap and gives -1, X = 20 gives
    // button 1.
    const int b = X / span;
    if (b >= Buttons.size() || X - b * span >= ButtonSize)
        return -1;
    return b;
}

bool TButtonedComboBox::PressInList(const QPoint &ViewportPos)
{
    const QModelIndex index = view()->indexAt(ViewportPos);
    if (!index.isValid())
        return false;
    const int x = ViewportPos.x() - view()->visualRect(index).left();
    if (x < 0 || x >= ButtonsWidth())
        return false;
    const int b = ButtonAt(x);
    if (b >= 0) {
        // The state is flipped before the signal, so a slot sees the new state and may correct it
        // with SetPressed.
        SetPressed(index.row(), b, !IsPressed(index.row(), b));
        emit ButtonPressed(index.row(), b);
        view()->viewport()->update();
    }
    return true;
}

bool TButtonedComboBox::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == view()->viewport()) {
        const QEvent::Type t = Event->type();
        // The release is swallowed along with the press, since a combo box chooses the item on
        // release. The second press of a double click comes as its own event type and does not
        // toggle.
        if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease || t == QEvent::MouseButtonDblClick) {
            const QPoint p = static_cast<QMouseEvent *>(Event)->position().toPoint();
            const QModelIndex index = view()->indexAt(p);
            const int x = index.isValid() ? p.x() - view()->visualRect(index).left() : -1;
            if (x >= 0 && x < ButtonsWidth()) {
                if (t == QEvent::MouseButtonPress)
                    PressInList(p);
                return true; // the item is not chosen
            }
        }
    }
    return QComboBox::eventFilter(Watched, Event);
}

void TButtonedComboBox::UpdateIcon(int Item)
{
    if (Buttons.isEmpty())
        return;
    QPixmap pm(ButtonsWidth(), ButtonSize);
    pm.fill(Qt::transparent);
    {
        // The painter must end before the pixmap is made into an icon, hence the inner block.
        QPainter p(&pm);
        for (int b = 0; b < Buttons.size(); ++b)
            (IsPressed(Item, b) ? Buttons[b].Pressed : Buttons[b].Normal)
                .paint(&p, QRect(b * (ButtonSize + ButtonInterval), 0, ButtonSize, ButtonSize));
    }
    setItemIcon(Item, QIcon(pm));
    // Without this the strip would be shrunk to the style's default icon size.
    setIconSize(pm.size());
}
