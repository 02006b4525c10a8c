#pragma once
// Typed in-place editors of a tree grid's cells, made per cell: a text edit, a number edit (only
// digits, "-" and the locale's decimal separator; a typed "." or "," becomes that separator), a
// date picker, a check box captioned "Да/Нет" and a drop-down list without free text. Enter keeps
// the value, Esc drops it, Up and Down (no modifier, no list or calendar open) keep it and move
// the focus to the neighbouring row. Installed on a grid's column(s) by the grid's owner.
#include "platform/KeptItemText.h"
#include <QDate>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

class TTreeGrid;
class TTreeNode;

// Number: digits, "-" and the decimal separator; Integer: digits and "-".
enum class TCellEditorKind { Text, Number, Date, Check, List, Integer };

// An editor's kind and the value it starts with or ends with (List: Index -1 none chosen).
struct TCellEditor
{
    TCellEditorKind Kind = TCellEditorKind::Text;
    QString Text;
    QDate Date;
    bool Checked = false;
    QStringList Items;
    int Index = -1;
};

class TCellEditorDelegate : public QStyledItemDelegate
{
public:
    // Becomes the delegate of the grid's column.
    TCellEditorDelegate(TTreeGrid *Grid, int Column);

    // The editor of a cell: true with the kind and the value filled; false gives the grid's
    // plain line edit.
    std::function<bool(TTreeNode *, int Column, TCellEditor &)> OnPrepareEditor;
    // The value kept by Enter, Up, Down or the focus leaving.
    std::function<void(TTreeNode *, int Column, const TCellEditor &)> OnEditorValue;

    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
    void setEditorData(QWidget *Editor, const QModelIndex &Index) const override;
    void setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const override;
    // Painted as the style paints, each text laid out once.
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;

protected:
    bool eventFilter(QObject *Object, QEvent *Event) override;

private:
    TTreeGrid *fGrid;
    mutable TKeptItemTexts fKept;
};

// The number filter of a line edit (as in the number cells); with Integer no separator.
void MakeCellNumberEdit(QWidget *Edit, bool Integer = false);

// The control of a typed editor over a cell, made hidden-free under Parent with Cell's value.
QWidget *CreateCellEditorControl(QWidget *Parent, const TCellEditor &Cell);
// Whether a widget is such a control.
bool IsCellEditorControl(const QWidget *Editor);
// The value a control holds (its kind as made).
TCellEditor ReadCellEditorControl(const QWidget *Editor);
// Up or Down without modifiers, no list or calendar open: the edit is committed and closed by
// Delegate and the grid's current row moves; true when the key was taken so.
bool CellEditorMoveKey(QAbstractItemDelegate *Delegate, TTreeGrid *Grid, QWidget *Editor, QEvent *Event);
