#pragma once
// The registry of the reference books and the entry points through which the main window and
// the data cards open them. A book is known by its list class name ("TPrinForm"); a name that is
// not registered does nothing (false, no rows), so books and cards may land in any order.
#include "refbooks/RefBookDef.h"
#include <QString>
#include <QVariantMap>
#include <QVector>
#include <functional>

class QComboBox;
class QDialog;
class QWidget;

// Registers a list-and-dialog book under Def.Name (a second registration replaces the first).
void RegisterRefBook(const TRefBookDef &Def);
// Registers a window of another kind: Factory makes it over Owner with a variant. With an
// MdiName the window is single-instance, opened through MainServices.OpenMDIForm; without one
// Factory's window is shown modally.
using TRefBookFactory = std::function<QDialog *(QWidget *Owner, int Variant)>;
struct TRefBookRow;
// The rows such a window's book offers to a card's combo box (RefBookRows, EditRefBookList).
using TRefBookRowsFn = std::function<QVector<TRefBookRow>(int Variant)>;
void RegisterRefBookWindow(const QString &Name, TRefBookFactory Factory, const QString &MdiName = QString(),
                           TRefBookRowsFn Rows = nullptr);
// Drops a registration (tests).
void UnregisterRefBook(const QString &Name);
bool RefBookRegistered(const QString &Name);
// The definition of a list-and-dialog book; none for another name.
const TRefBookDef *RefBookDef(const QString &Name);

// Shows the book modally over Owner with a variant (the list's Tag); the window is made for the
// call and released after it, also when an error escapes (shown in the message box). False for
// an unknown name.
bool ShowRefBook(const QString &Name, QWidget *Owner, int Variant = 0);

struct TRefBookRow
{
    int Id = 0;
    QString Caption;
    QVariantMap Fields;
};
// The rows of the book's list mode (id, caption from the caption column's field, every field);
// none for an unknown name. Raises what the server raises.
QVector<TRefBookRow> RefBookRows(const QString &Name, int Variant = 0);

// A card's "Редактирование списка": remembers the combo box's selected id, shows the book, then
// refills the combo box from the list mode (a first item FirstItem of id 0 when given) and
// selects the remembered id again; nothing is selected when it is gone or none was selected.
void EditRefBookList(const QString &Name, QWidget *Owner, QComboBox *Combo, const QString &FirstItem = QString(),
                     int Variant = 0);
// Fills a card's combo box with the book's list (after a first item FirstItem of id 0 when given)
// and selects the item of id Wanted: none when no item has it. Raises what the server raises.
void FillRefBookList(const QString &Name, QComboBox *Combo, const QString &FirstItem, const QVariant &Wanted, int Variant = 0);
// The list with "Выбрать": a double click, Enter on a row or the button picks it. The current id
// is focused on entry. True with the chosen id and caption; false when closed without a pick.
bool PickRefBookRow(const QString &Name, QWidget *Owner, int &Id, QString &Caption, int Variant = 0);
// The non-modal pick mode: the list owned by Owner, each "Выбрать" calls OnPick with the focused
// row; it closes with its owner and never calls back after. None for an unknown name.
using TRefBookPick = std::function<void(int Id, const QString &Caption)>;
QWidget *OpenRefBookPicker(const QString &Name, QWidget *Owner, TRefBookPick OnPick);

// Rights in one place: may the user add, edit and delete in the book (level 2 of its key, or of
// "fn_Edit" for a keyless book).
bool RefBookEditable(const TRefBookDef &Def);
