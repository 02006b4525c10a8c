#pragma once
// The element types that the workbook import updates: for each, the tables it writes, how a row's
// key finds the element and which parameters a workbook column may feed; and the statements that
// one workbook row becomes. Cell texts enter the statements only as SQL literals.
#include <QString>
#include <QStringList>
#include <QVector>

enum class TElemType : unsigned char {
    etPotr, etZSO, etNSO, etGvsPar, etGvsSmesh, etGvsElev, etGvsPosl, etVentNV, etVentVV, etHVS, etDrain,
    etUch, etKot, etCTP, etPNS, etTkUz, etReg, etZad, etPerem, etShaib
};

// How a cell's text becomes an SQL value.
enum class TType : unsigned char { tpNumber, tpBool, tpDate, tpString, tpSubTable };

struct TIspTable
{
    QString Cap;   // the table updated
    QString Where; // the text after " WHERE "
};

struct TCodField
{
    QString Cap;
    QString IdSQL; // replaces "#IdSQL#" in the Where texts
    // The key is an element's identifier: a key that is not a whole number fails its row.
    bool IsIdentifier() const { return IdSQL == QLatin1String("#COD#"); }
};

struct TVLField
{
    QString Cap;
    QString Field;
    int IdTable = 0;
    QString SQLValue; // tpSubTable: the sub-select, "#VALUE#" standing for the quoted cell text
    TType aType = TType::tpNumber;
};

struct TImpElement
{
    TElemType aType = TElemType::etPotr;
    QString Cap;
    QVector<TIspTable> IspTables;
    QVector<TVLField> ImpParams;
    QVector<TCodField> CodField;
};

// The table with the active object's and network's ids written in.
QVector<TImpElement> MakeImpElements(int IdObject, int IdNetwork);

// A non-empty cell text as a number literal (the first comma taken as the point); false when it is
// no finite number.
bool NumberLiteral(const QString &Text, QString &Sql);

// The SQL literal of a cell for a parameter; false when the cell is no value of its kind (a
// number parameter whose cell is not a number). Empty, blank and "0" give 0 for numbers and ''
// for texts; a decimal comma is taken as the point.
bool ImpCellValue(const TVLField &P, const QString &Cell, QString &Sql);

// One mapped cell of a row: the parameter's index in ImpParams and the cell's text.
struct TImpCell
{
    int Param = 0;
    QString Text;
};

// The statements of one row, one per target table in table order that a mapped parameter feeds.
// False (no statement) when a cell is refused or the key does not fit the key field.
bool ImpRowStatements(const TImpElement &E, const TCodField &Key, const QString &KeyText, const QVector<TImpCell> &Cells,
                      QStringList &Statements);
