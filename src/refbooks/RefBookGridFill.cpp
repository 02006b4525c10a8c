#include "refbooks/RefBookGridFill.h"
#include "platform/ClientDataSet.h"
#include "platform/TreeGrid.h"
#include "refbooks/RefBookForm.h"
#include "shell/dialogs/WaitForm.h"

int FillRefBookGrid(TTreeGrid *Grid, const QVector<TRefColumn> &Columns, TClientDataSet &Data, const std::function<void()> &Call,
                    bool KeepOpen)
{
    const TTreeNode *was = Grid->FocusedNode();
    const int focused = was ? was->Id : -1;
    int rows = 0;
    {
        ShowWait();
        Grid->BeginUpdate();
        struct TEnd
        {
            TTreeGrid *g;
            TClientDataSet &ds;
            bool keep;
            ~TEnd()
            {
                g->EndUpdate();
                HideWait();
                if (!keep)
                    ds.Close();
            }
        } end{Grid, Data, KeepOpen};
        Grid->Clear();
        Data.Close();
        Call();
        Data.Open();
        for (Data.First(); !Data.Eof(); Data.Next(), ++rows)
            SetRefBookRow(Grid, Grid->AddChild(nullptr, Data.FieldByName(QStringLiteral("Id")).AsInteger()), Columns, Data);
        if (Grid->SortColumn() >= 0)
            Grid->SortTree(Grid->SortColumn(), Grid->SortDirection());
    }
    // Refocused once the grid and the dataset are settled: the focus change may read again.
    if (TTreeNode *n = focused >= 0 ? Grid->FindById(focused) : nullptr)
        Grid->SetFocusedNode(n);
    return rows;
}

void SetRefBookEditableColumns(TTreeGrid *Grid, const QVector<int> &Columns)
{
    QVector<TGridColumn> cols;
    for (int i = 0; i < Grid->ColumnCount(); ++i) {
        TGridColumn c = Grid->Column(i);
        c.Editable = Columns.contains(i);
        cols << c;
    }
    Grid->SetColumns(cols);
    Grid->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
}
