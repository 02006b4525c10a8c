/*
 * Searches a grid panel row by row for the text of the shared search bar. The two search buttons
 * start next to the current row, stop at the first match and hand it to BringIntoView, which
 * scrolls and makes it current. Without a match, or without ParGrid, the grid stays as it is.
 */
#include "schematic/widgets/SearchGrid.h"
#include "schematic/widgets/XSGridPro.h"

#include <QTableView>
#include <cmath>

TSearchGridFrame::TSearchGridFrame(QWidget *parent) : TSearchBarFrame(parent)
{
    setObjectName(QStringLiteral("SearchGridFrame"));
}

int TSearchGridFrame::SearchedColumn() const
{
    return ParGrid->RowSelect() ? 0 : std::max(ParGrid->Col(), 0);
}

// v estimates the rows on a page from the default height. With 101 rows, one of them fixed, and v
// = 10, row 50 becomes the top row; row 95 has too few rows below it, so the top becomes 1 + 91 =
// 92.
void TSearchGridFrame::BringIntoView(int R)
{
    const int fixed = ParGrid->FixedRows();
    const int v = ParGrid->Grid->viewport()->height() / (ParGrid->DefaultRowHeight() + 1);
    if (ParGrid->RowCount() - fixed < v)
        ParGrid->SetTopRow(fixed);
    else if (ParGrid->RowCount() - R - 1 >= v)
        ParGrid->SetTopRow(R);
    else
        ParGrid->SetTopRow(fixed + int(std::lround(double(ParGrid->RowCount() - v))));
    ParGrid->SetRow(R);
}

void TSearchGridFrame::SearchDownBtnClick()
{
    if (!ParGrid || ParGrid->Row() >= ParGrid->RowCount() - 1)
        return;
    const int col = SearchedColumn();
    for (int r = std::max(ParGrid->Row() + 1, 0); r < ParGrid->RowCount(); ++r)
        if (Matches(ParGrid->Cells(col, r))) {
            BringIntoView(r);
            return;
        }
}

void TSearchGridFrame::SearchUpBtnClick()
{
    if (!ParGrid || ParGrid->Row() <= ParGrid->FixedRows())
        return;
    const int col = SearchedColumn();
    for (int r = ParGrid->Row() - 1; r >= ParGrid->FixedRows(); --r)
        if (Matches(ParGrid->Cells(col, r))) {
            BringIntoView(r);
            return;
        }
}

void TSearchGridFrame::HomeBtnClick()
{
    if (!ParGrid)
        return;
    ParGrid->SetTopRow(ParGrid->FixedRows());
    ParGrid->SetRow(ParGrid->FixedRows());
}
