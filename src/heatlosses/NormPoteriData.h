#pragma once
// The normative heat-loss tables as their reference book reaches them: the table record of the
// list, the code names, the row layouts with their columns, and the server's layout argument.
#include <QString>
#include <QStringList>
#include <QVector>

struct TGridColumn;

// One table of the list, as the server lists it.
struct TTablesNode
{
    int Id = 0;
    QString Caption;
    QString Tip; // the laying's name
    int PerB = 0, PerE = 0, ProdB = 0, ProdE = 0;
    double Temp = 0;
    QString Note;
    int TipTemper = 0, TipTable = 0, TipPoteri = 0;
    double Koef = 0;
};

// Names of the codes, by code.
const QStringList &NormProklNames();
const QStringList &NormTipTemperNames();
const QStringList &NormTipTableNames();
const QStringList &NormTipPoteriNames();

// How a table's rows look: summed over both lines, separated one-pipe, separated two-pipe; a
// separated table of another kind has no layout.
enum class TNormRowLayout { Summed, OnePipe, TwoPipe, None };
TNormRowLayout NormRowLayout(int TipPoteri, int TipTable);
// The server's layout argument: 1 for the summed and two-pipe rows, 0 for the one-pipe ones.
int NormServerLayout(TNormRowLayout Layout);
// The grid columns of a layout (none for None), each Width wide, and the fields they show.
QVector<TGridColumn> NormRowColumns(TNormRowLayout Layout, int Width);
QStringList NormRowFields(TNormRowLayout Layout);
// The width of each of Count columns filling a grid of GridWidth with 4 pixels between them.
int NormRowColumnWidth(int GridWidth, int Count);
