/*
 * Builds one of several Qt controls for a grid cell from a TCellEditor value and turns the control
 * back into such a value when the edit ends. The kind is stored on the control as a dynamic
 * property, and the other functions go by that property to tell a typed editor from the grid's
 * plain line edit. The delegate asks OnPrepareEditor for the kind and the starting value, and on
 * commit hands the result to OnEditorValue; a typed value is not written to the model here. Plain
 * editors go through QStyledItemDelegate unchanged.
 */
#include "platform/CellEditors.h"
#include "platform/TreeGrid.h"
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

namespace {

// The kind of a typed editor, kept on its control.
const char *const kCellKindProperty = "cellEditorKind";

// Event filter that swallows a printable key the number may not hold. It looks at key presses
// alone, so text that reaches the edit in another way is not checked.
class TCellNumberKeys : public QObject
{
public:
    TCellNumberKeys(QObject *Parent, bool Integer) : QObject(Parent), fInteger(Integer) {}

protected:
    bool eventFilter(QObject *Object, QEvent *Event) override
    {
        if (Event->type() != QEvent::KeyPress)
            return false;
        const QString text = static_cast<QKeyEvent *>(Event)->text();
        // Arrows, Backspace, Enter and shortcuts carry no text or a control character; they must
        // pass, or the edit could not be operated.
        if (text.size() != 1 || !text.at(0).isPrint())
            return false;
        const QChar c = text.at(0);
        const QChar sep = QLocale().decimalPoint().at(0);
        if ((c >= u'0' && c <= u'9') || c == QLatin1Char('-') || (!fInteger && c == sep))
            return false;
        // With a comma locale a typed "." inserts "," here, and the key itself is then swallowed
        // so that the "." does not follow it. For an integer edit both characters are just
        // swallowed.
        if (!fInteger && (c == QLatin1Char('.') || c == QLatin1Char(',')))
            if (auto *e = qobject_cast<QLineEdit *>(Object))
                e->insert(QString(sep));
        return true;
    }

private:
    bool fInteger;
};

} // namespace

void MakeCellNumberEdit(QWidget *Edit, bool Integer)
{
    // The edit is the filter's parent, so the filter lives exactly as long as the edit.
    Edit->installEventFilter(new TCellNumberKeys(Edit, Integer));
}

QWidget *CreateCellEditorControl(QWidget *Parent, const TCellEditor &cell)
{
    QWidget *w = nullptr;
    switch (cell.Kind) {
    case TCellEditorKind::Text:
    case TCellEditorKind::Number:
    case TCellEditorKind::Integer: {
        auto *e = new QLineEdit(Parent);
        e->setText(cell.Text);
        if (cell.Kind != TCellEditorKind::Text)
            MakeCellNumberEdit(e, cell.Kind == TCellEditorKind::Integer);
        w = e;
        break;
    }
    case TCellEditorKind::Date: {
        auto *d = new QDateEdit(Parent);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setCalendarPopup(true);
        // Set before the date: the widget's own default minimum is later, and a date below the
        // minimum would not be kept as given.
        d->setMinimumDate(QDate(100, 1, 1));
        // The control cannot show an empty date, so a cell without a valid one starts at today.
        d->setDate(cell.Date.isValid() ? cell.Date : QDate::currentDate());
        w = d;
        break;
    }
    case TCellEditorKind::Check: {
        auto *c = new QCheckBox(QStringLiteral("Да/Нет"), Parent);
        c->setChecked(cell.Checked);
        // Without a filled background the cell painted beneath would show through around the
        // caption.
        c->setAutoFillBackground(true);
        w = c;
        break;
    }
    case TCellEditorKind::List: {
        auto *c = new QComboBox(Parent);
        c->setEditable(false);
        c->addItems(cell.Items);
        // addItems() on an empty box selects its first item, so "none chosen" has to be set
        // explicitly; an index outside the list also ends as -1.
        c->setCurrentIndex(cell.Index >= 0 && cell.Index < cell.Items.size() ? cell.Index : -1);
        w = c;
        break;
    }
    }
    w->setProperty(kCellKindProperty, int(cell.Kind));
    return w;
}

bool IsCellEditorControl(const QWidget *Editor) { return Editor && Editor->property(kCellKindProperty).isValid(); }

// Editor must be a control for which IsCellEditorControl() holds: it is dereferenced at once and
// its kind is read from the property. Only the members that belong to the kind are filled; the
// others keep their defaults.
TCellEditor ReadCellEditorControl(const QWidget *Editor)
{
    TCellEditor cell;
    cell.Kind = TCellEditorKind(Editor->property(kCellKindProperty).toInt());
    if (auto *e = qobject_cast<const QLineEdit *>(Editor))
        cell.Text = e->text();
    else if (auto *d = qobject_cast<const QDateEdit *>(Editor))
        cell.Date = d->date();
    else if (auto *c = qobject_cast<const QCheckBox *>(Editor))
        cell.Checked = c->isChecked();
    else if (auto *c = qobject_cast<const QComboBox *>(Editor)) {
        cell.Index = c->currentIndex();
        cell.Text = c->currentText();
    }
    return cell;
}

bool CellEditorMoveKey(QAbstractItemDelegate *Delegate, TTreeGrid *Grid, QWidget *editor, QEvent *Event)
{
    if (!IsCellEditorControl(editor) || Event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(Event);
    const bool upDown = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down;
    const auto *combo = qobject_cast<QComboBox *>(editor);
    const auto *date = qobject_cast<QDateEdit *>(editor);
    // With a list or calendar open, Up and Down must go on moving inside it.
    const bool popupOpen = (combo && combo->view() && combo->view()->isVisible())
                           || (date && date->calendarWidget() && date->calendarWidget()->isVisible());
    if (!upDown || key->modifiers() != Qt::NoModifier || popupOpen)
        return false;
    // Taken before the commit, so that the neighbour is counted from the edited cell.
    const QModelIndex at = Grid->currentIndex();
    // Commit comes before close: it leads to setModelData(), which still has to read the control.
    emit Delegate->commitData(editor);
    emit Delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    const QModelIndex next = key->key() == Qt::Key_Up ? Grid->indexAbove(at) : Grid->indexBelow(at);
    if (next.isValid())
        Grid->setCurrentIndex(next.siblingAtColumn(at.column()));
    // The key counts as taken even at the first or last row, where the edit just closes and the
    // current cell stays.
    return true;
}

TCellEditorDelegate::TCellEditorDelegate(TTreeGrid *Grid, int Column) : QStyledItemDelegate(Grid), fGrid(Grid)
{
    // The view does not take ownership of a column delegate; the grid owns this one as its QObject
    // parent.
    Grid->setItemDelegateForColumn(Column, this);
}

QWidget *TCellEditorDelegate::createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    TTreeNode *n = fGrid->NodeOf(Index);
    TCellEditor cell;
    if (!n || !OnPrepareEditor || !OnPrepareEditor(n, Index.column(), cell))
        return QStyledItemDelegate::createEditor(Parent, Option, Index);
    return CreateCellEditorControl(Parent, cell);
}

void TCellEditorDelegate::setEditorData(QWidget *Editor, const QModelIndex &Index) const
{
    // A typed editor keeps the value it was made with.
    if (!IsCellEditorControl(Editor))
        QStyledItemDelegate::setEditorData(Editor, Index);
}

void TCellEditorDelegate::paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    QStyleOptionViewItem opt = Option;
    initStyleOption(&opt, Index);
    fKept.Paint(Painter, opt);
}

void TCellEditorDelegate::setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const
{
    if (!IsCellEditorControl(Editor)) {
        QStyledItemDelegate::setModelData(Editor, Model, Index);
        return;
    }
    TTreeNode *n = fGrid->NodeOf(Index);
    if (!n || !OnEditorValue)
        return;
    // The handler stores the value wherever the node's data lives; the node is invalidated after
    // it, so that the repaint shows the new value.
    OnEditorValue(n, Index.column(), ReadCellEditorControl(Editor));
    fGrid->InvalidateNode(n);
}

bool TCellEditorDelegate::eventFilter(QObject *Object, QEvent *Event)
{
    if (CellEditorMoveKey(this, fGrid, qobject_cast<QWidget *>(Object), Event))
        return true;
    return QStyledItemDelegate::eventFilter(Object, Event);
}
