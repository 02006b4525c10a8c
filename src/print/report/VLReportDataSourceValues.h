#pragma once
// The rows fetched for the data sources of a report: a tree of row lists, one list per top-level
// data source, and under every row the lists of its dependent sources' rows.
#include <QStringList>
#include <memory>
#include <vector>

class TReportDataSource;
class TReportDSRows;

struct TReportDSRow
{
    int Id = 0;
    int Index = 0;
    QStringList Values;
    std::vector<std::unique_ptr<TReportDSRows>> Childs;
};
using PReportDSRow = TReportDSRow *;

class TReportDSRows
{
public:
    explicit TReportDSRows(const TReportDataSource *_DS) : DS(_DS) {}
    int RowsCount() const { return int(Rows.size()); }
    // A row with that id and VCount empty values; its index.
    int AddRow(int Id, int VCount);
    void UpdateRowValue(int R, int V, const QString &Value);
    // A new empty list for DS under row R; its index there (-1 for no such row).
    int AddRowChild(int R, const TReportDataSource *_DS);
    // The first list of DS under row Index; none.
    TReportDSRows *GetDSRows(const TReportDataSource *_DS, int Index) const;
    // Row Index; none out of range.
    TReportDSRow *GetRowPoint(int Index);
    const TReportDSRow *GetRowPoint(int Index) const;

    const TReportDataSource *DS;
    std::vector<TReportDSRow> Rows;
};

class TReportDSValues
{
public:
    void Clear() { fDatas.clear(); }
    int Count() const { return int(fDatas.size()); }
    void SetCount(int Count);
    // Ignored out of range; the list is taken over.
    void SetData(int Index, std::unique_ptr<TReportDSRows> Value);
    TReportDSRows *GetData(int Index) const;
    // The top-level list of DS; none.
    TReportDSRows *GetDSRows(const TReportDataSource *DS) const;
    // The rows of DS over the whole tree.
    int DSRowsCount(const TReportDataSource *DS) const;

private:
    std::vector<std::unique_ptr<TReportDSRows>> fDatas;
};
