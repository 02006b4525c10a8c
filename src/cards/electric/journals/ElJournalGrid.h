#pragma once
// The journal grids of electric element and line cards: one grid per journal with its columns,
// cell texts and comparators, its record dialog and its server calls, from a table per owner
// (substation or line). A header click sorts with one direction for the grid (first click
// descending); an empty date shows an empty cell; "Удалить" asks and removes the row without a
// reload; a stored add or edit reloads the list.
#include "schemcore/ObjTypeParams.h"
#include <QHash>
#include <QVariantMap>
#include <QVector>
#include <QWidget>
#include <functional>

class QPushButton;
class TClientDataSet;
class TElRecordDialog;
class TTreeGrid;
class TTreeNode;

// How a column shows and sorts its value.
enum class TElColKind
{
    Text,     // the text, compared as text
    Number,   // a number's text; numbers compare as numbers, else as text
    Integer,  // an integer
    Date,     // "dd.MM.yyyy", empty for no date; by the date
    DateTime, // "dd.MM.yyyy hh:mm", empty for no date; by the date
    DateYmd,  // "yyyy.MM.dd", empty for no date; by the date
    Mark,     // "+" for true; by the Boolean
    Custom    // Text gives the text; compared by the value as an integer
};

struct TElGridColumn
{
    const char *Caption;
    const char *Field;
    TElColKind Kind = TElColKind::Text;
    int Width = 120;
    std::function<QString(const QVariantMap &Row)> Text = nullptr; // Custom
};

// A grid of rows kept by id with its columns: texts, hints, black text, the cells' fills (white,
// the focused row in Selection), sorting with one direction for the whole header.
class TElRowsGrid
{
public:
    TElRowsGrid(TTreeGrid *Grid, const QVector<TElGridColumn> &Columns, const QColor &Selection);
    // The grid may outlive the rows (its window's base hides it later): it stops asking them.
    ~TElRowsGrid();
    TElRowsGrid(const TElRowsGrid &) = delete;
    TElRowsGrid &operator=(const TElRowsGrid &) = delete;
    // Replaces the rows with those of the open dataset (every field by name); Extra adds values.
    void Fill(TClientDataSet &Set, const std::function<void(QVariantMap &)> &Extra = nullptr);
    // Removes every row.
    void Clear();
    // Removes a node and its row.
    void Remove(TTreeNode *Node);
    // The row of a node; empty for none.
    QVariantMap Row(TTreeNode *Node) const;
    QString Text(TTreeNode *Node, int Column) const;
    int Compare(TTreeNode *A, TTreeNode *B, int Column) const;
    TTreeGrid *Grid() const { return fGrid; }

private:
    TTreeGrid *fGrid;
    QVector<TElGridColumn> fColumns;
    QHash<TTreeNode *, QVariantMap> fRows;
};

// A grid's printed rows: the cell texts of its top-level rows in the order shown, rows without a
// stored id (0 or below) left out.
QList<QStringList> ElPrintRows(const TTreeGrid *Grid);

// Whether a stored date means none (null, invalid or the zero date of 30.12.1899 and before).
bool ElDateIsEmpty(const QVariant &Value);

// The journals a card shows: Relay the relay protection records of a switching device (its
// "Удалить" asks before looking at the focused row and reloads), Service the service records
// (asked the same way). Relay and Service editors report a stored record with 6. A substation
// also keeps its technical conditions (TU), the additional conditions of one of them (DopTU) and
// its connection requests (ZPrisoed).
enum class TElJournal { Remonts, Defects, Switches, Damages, Tests, Relay, Service, TU, DopTU, ZPrisoed };

// The owner of the records: the element or line, where it lives, the object, its type; for the
// additional conditions the technical condition shown (0: none).
struct TElOwner
{
    int IdParent = 0;
    int IdSchem = 0; // 0 schematic element, -1 line, else the internal scheme (its element cards' columns)
    int IdObject = 0; // 0 or below: the current one
    TObjType ObjType = obEL_TP;
    int IdTab = 0;
};

class TElJournalGrid : public QWidget
{
public:
    TElJournalGrid(QWidget *Parent, TElJournal Journal, const TElOwner &Owner);
    ~TElJournalGrid() override;

    TTreeGrid *Grid;
    // After every read of the list (the substation's additional conditions follow it).
    std::function<void()> OnLoaded;
    QPushButton *AddBtn;
    QPushButton *EditBtn;
    QPushButton *DelBtn;

    TElJournal Journal() const { return fJournal; }
    const TElRowsGrid &Rows() const { return *fRows; }
    // Reads the owner's records (nothing for an owner id of 0 or below; the additional
    // conditions are emptied without a call while no technical condition is shown).
    void Load();
    void AddBtnClick();
    void EditBtnClick();
    void DelBtnClick();
    // The owner's id (a new line gets one when it is stored).
    void SetOwner(const TElOwner &Owner) { fOwner = Owner; }
    const TElOwner &Owner() const { return fOwner; }
    // Opens the record dialog; every journal's dialog is made here (tests and cards).
    static TElRecordDialog *MakeDialog(QWidget *Parent, TElJournal Journal, const TElOwner &Owner, int Id);

private:
    void RunDialog(int Id);
    TElJournal fJournal;
    TElOwner fOwner;
    TElRowsGrid *fRows;
};
