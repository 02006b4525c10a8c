/*
 * Keeps fetched report rows as a tree in which rows own the lists of their dependent sources. A
 * list is matched to its data source by pointer, so the source objects must stay at the same
 * address while the values are in use. Row pointers from GetRowPoint point into a vector and may
 * dangle after the next AddRow on that list.
 */
#include "print/report/VLReportDataSourceValues.h"
#include <algorithm>

int TReportDSRows::AddRow(int Id, int VCount)
{
    TReportDSRow row;
    row.Id = Id;
    // Taken before the row is added, so it equals the position returned below.
    row.Index = RowsCount();
    for (int i = 0; i < VCount; ++i)
        row.Values << QString();
    Rows.push_back(std::move(row));
    return RowsCount() - 1;
}

void TReportDSRows::UpdateRowValue(int R, int V, const QString &Value)
{
    if (TReportDSRow *row = GetRowPoint(R); row && V >= 0 && V < row->Values.size())
        row->Values[V] = Value;
}

int TReportDSRows::AddRowChild(int R, const TReportDataSource *_DS)
{
    TReportDSRow *row = GetRowPoint(R);
    if (!row)
        return -1;
    row->Childs.push_back(std::make_unique<TReportDSRows>(_DS));
    return int(row->Childs.size()) - 1;
}

TReportDSRows *TReportDSRows::GetDSRows(const TReportDataSource *_DS, int Index) const
{
    const TReportDSRow *row = GetRowPoint(Index);
    if (!row)
        return nullptr;
    for (const auto &c : row->Childs)
        if (c->DS == _DS)
            return c.get();
    return nullptr;
}

TReportDSRow *TReportDSRows::GetRowPoint(int Index)
{
    return Index >= 0 && Index < RowsCount() ? &Rows[Index] : nullptr;
}

const TReportDSRow *TReportDSRows::GetRowPoint(int Index) const
{
    return Index >= 0 && Index < RowsCount() ? &Rows[Index] : nullptr;
}

void TReportDSValues::SetCount(int Count)
{
    // Shrinking destroys the lists cut off; growing adds empty slots, which the searches skip.
    fDatas.resize(size_t(std::max(0, Count)));
}

void TReportDSValues::SetData(int Index, std::unique_ptr<TReportDSRows> Value)
{
    if (Index >= 0 && Index < Count())
        fDatas[Index] = std::move(Value);
}

TReportDSRows *TReportDSValues::GetData(int Index) const
{
    return Index >= 0 && Index < Count() ? fDatas[Index].get() : nullptr;
}

TReportDSRows *TReportDSValues::GetDSRows(const TReportDataSource *DS) const
{
    for (const auto &d : fDatas)
        if (d && d->DS == DS)
            return d.get();
    return nullptr;
}

namespace {
// Counts depth-first. For 2 top rows with a child list of 3 rows each, the child source gives 0 +
// 3 + 3 = 6.
int CountIn(const TReportDSRows &List, const TReportDataSource *DS)
{
    int n = List.DS == DS ? List.RowsCount() : 0;
    for (const TReportDSRow &r : List.Rows)
        for (const auto &c : r.Childs)
            n += CountIn(*c, DS);
    return n;
}
} // namespace

int TReportDSValues::DSRowsCount(const TReportDataSource *DS) const
{
    int n = 0;
    for (const auto &d : fDatas)
        if (d)
            n += CountIn(*d, DS);
    return n;
}
