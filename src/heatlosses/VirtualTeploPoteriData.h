#pragma once
// The virtual networks of the heat losses as the client reaches them: the server call
// VirtualTeploPoteri, the captions of the coded fields and the writing of typed texts into the
// record being edited.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

class TClientDataSet;
class TField;
class TTreeGrid;
struct TGridColumn;

// A grid of the heat losses' books: white cells, the focused row light green, the first click on
// a header sorting descending, no tree lines, each cell's hint its text.
void SetUpHeatLossBookGrid(TTreeGrid *Grid, const QVector<TGridColumn> &Columns);

// VirtualTeploPoteri(Id, IdGroup, IdObject, Mode) with the open object; cdsDop is closed first
// and holds the rows of the reading and editing modes. The result of the delete modes: 0
// deleted, else in use.
QVariant CallVirtualTeploPoteri(int &Id, int &IdGroup, int Mode);

// The kinds of networks of a group ("Магистральные", "Разводящие", "ГВС").
const QStringList &VirtualTipSetiNames();
// The grid's texts of a pipe's laying and operating mode; empty for a code outside the lists.
QString VirtualProkladkaText(int Code);
QString VirtualUchTypeText(int Code);
// A number of the grid: the general text of a stored value, empty for none.
QString VirtualNumberText(const QVariant &Value);

// Writes the text of a numeric edit into a field: an empty text stores no value; a text that is
// no number raises with a Russian message, and the field keeps its value.
void WriteVirtualNumber(TField &Field, const QString &Text);

// Call positions cdsDop on one record; Read gets the open row, nothing when the server gave none.
void ReadDopRecord(const std::function<void()> &Call, const std::function<void(TClientDataSet &)> &Read);
// Call positions cdsDop on a record to edit (none: a new row is appended); Write fills it, then it
// is posted and applied. False when the server refused the row (the change is dropped); a Write
// that raises leaves nothing sent.
bool SaveDopRecord(const std::function<void()> &Call, const std::function<void(TClientDataSet &)> &Write);

// Positions the record of a reading mode (group 2, pipe 12) and hands the open row to Read;
// nothing when the record is gone.
void ReadVirtualRecord(int Id, int IdGroup, int Mode, const std::function<void(TClientDataSet &)> &Read);
// Positions the record of an editing mode (1, 2, 11, 12), puts it into edit (a new row when the
// server gave none), lets Write fill it, posts and applies. False when the server refused the
// row (the change is dropped); a Write that raises leaves nothing sent.
bool SaveVirtualRecord(int Id, int IdGroup, int Mode, const std::function<void(TClientDataSet &)> &Write);
