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

class TCellNumberKeys : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *Object, QEvent *Event) override
    {
        if (Event->type() != QEvent::KeyPress)
            return false;
        const QString text = static_cast<QKeyEvent *>(Event)->text();
        if (text.size() != 1 || !text.at(0).isPrint())
            return false;
        const QChar c = text.at(0);
        const QChar sep = QLocale().decimalPoint().at(0);
        if (c.isDigit() || c == QLatin1Char('-') || c == sep)
            return false;
        if (c == QLatin1Char('.') || c == QLatin1Char(','))
            if (auto *e = qobject_cast<QLineEdit *>(Object))
                e->insert(QString(sep));
        return true;
    }
};

} // namespace

void MakeCellNumberEdit(QWidget *Edit)
{
    Edit->installEventFilter(new TCellNumberKeys(Edit));
}

TCellEditorDelegate::TCellEditorDelegate(TTreeGrid *Grid, int Column) : QStyledItemDelegate(Grid), fGrid(Grid)
{
    Grid->setItemDelegateForColumn(Column, this);
}

QWidget *TCellEditorDelegate::createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    TTreeNode *n = fGrid->NodeOf(Index);
    TCellEditor cell;
    if (!n || !OnPrepareEditor || !OnPrepareEditor(n, Index.column(), cell))
        return QStyledItemDelegate::createEditor(Parent, Option, Index);
    QWidget *w = nullptr;
    switch (cell.Kind) {
    case TCellEditorKind::Text:
    case TCellEditorKind::Number: {
        auto *e = new QLineEdit(Parent);
        e->setText(cell.Text);
        if (cell.Kind == TCellEditorKind::Number)
            MakeCellNumberEdit(e);
        w = e;
        break;
    }
    case TCellEditorKind::Date: {
        auto *d = new QDateEdit(Parent);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setCalendarPopup(true);
        d->setMinimumDate(QDate(100, 1, 1));
        d->setDate(cell.Date.isValid() ? cell.Date : QDate::currentDate());
        w = d;
        break;
    }
    case TCellEditorKind::Check: {
        auto *c = new QCheckBox(QStringLiteral("Да/Нет"), Parent);
        c->setChecked(cell.Checked);
        c->setAutoFillBackground(true);
        w = c;
        break;
    }
    case TCellEditorKind::List: {
        auto *c = new QComboBox(Parent);
        c->setEditable(false);
        c->addItems(cell.Items);
        c->setCurrentIndex(cell.Index >= 0 && cell.Index < cell.Items.size() ? cell.Index : -1);
        w = c;
        break;
    }
    }
    w->setProperty(kCellKindProperty, int(cell.Kind));
    return w;
}

void TCellEditorDelegate::setEditorData(QWidget *Editor, const QModelIndex &Index) const
{
    // A typed editor keeps the value it was made with.
    if (!Editor->property(kCellKindProperty).isValid())
        QStyledItemDelegate::setEditorData(Editor, Index);
}

void TCellEditorDelegate::setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const
{
    const QVariant kind = Editor->property(kCellKindProperty);
    if (!kind.isValid()) {
        QStyledItemDelegate::setModelData(Editor, Model, Index);
        return;
    }
    TTreeNode *n = fGrid->NodeOf(Index);
    if (!n || !OnEditorValue)
        return;
    TCellEditor cell;
    cell.Kind = TCellEditorKind(kind.toInt());
    if (auto *e = qobject_cast<QLineEdit *>(Editor))
        cell.Text = e->text();
    else if (auto *d = qobject_cast<QDateEdit *>(Editor))
        cell.Date = d->date();
    else if (auto *c = qobject_cast<QCheckBox *>(Editor))
        cell.Checked = c->isChecked();
    else if (auto *c = qobject_cast<QComboBox *>(Editor))
        cell.Index = c->currentIndex();
    OnEditorValue(n, Index.column(), cell);
    fGrid->InvalidateNode(n);
}

bool TCellEditorDelegate::eventFilter(QObject *Object, QEvent *Event)
{
    auto *editor = qobject_cast<QWidget *>(Object);
    if (editor && Event->type() == QEvent::KeyPress && editor->property(kCellKindProperty).isValid()) {
        auto *key = static_cast<QKeyEvent *>(Event);
        const bool upDown = key->key() == Qt::Key_Up || key->key() == Qt::Key_Down;
        const auto *combo = qobject_cast<QComboBox *>(editor);
        const auto *date = qobject_cast<QDateEdit *>(editor);
        const bool popupOpen = (combo && combo->view() && combo->view()->isVisible())
                               || (date && date->calendarWidget() && date->calendarWidget()->isVisible());
        if (upDown && key->modifiers() == Qt::NoModifier && !popupOpen) {
            const QModelIndex at = fGrid->currentIndex();
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            const QModelIndex next = key->key() == Qt::Key_Up ? fGrid->indexAbove(at) : fGrid->indexBelow(at);
            if (next.isValid())
                fGrid->setCurrentIndex(next.siblingAtColumn(at.column()));
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(Object, Event);
}
