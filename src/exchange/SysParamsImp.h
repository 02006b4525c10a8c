#pragma once
// The consumer-system kinds that the system parameters import writes: each kind's table, the
// workbook column of the system's identifier, where the consumer's id starts in the system's Cod,
// and its parameters with their workbook columns; and the statement of one workbook row.
#include <QString>
#include <QStringList>
#include <QVector>

class TWorkbookSheet;

struct TParOpt
{
    bool isCheck = false;
    QString Name;
    QString NameInBase;
    int NumInExcel = 0; // from 1, in the layout with the subscriber-number column
};

class TTeploSystems
{
public:
    QVector<TParOpt> ParsArray;
    bool IsLoad = false;
    int FieldId = 0;
    int CodSize = 0;
    QString NameTable;

    // Builds the parameter list of kind Ind (0..8).
    void FillParams(int Ind);

    // The statement of row NRow; Min is 1 when the workbook lacks the subscriber-number column,
    // IdColumn the column headed "Идентификатор" (0: none). False when a checked cell is no
    // number or, by identifier, the identifier is no whole number.
    bool GenerateSQL(const TWorkbookSheet &Sheet, int NRow, int Min, bool ByAbonNumber, int IdColumn, QString &Sql) const;
};

// The captions of the system list, in order.
QStringList SystemKindCaptions();
