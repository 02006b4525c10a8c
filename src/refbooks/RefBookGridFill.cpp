/*
 * Refills a book grid from a dataset and marks which of its columns open for editing. The fill
 * taking Columns wraps the general one: it supplies the row painter and carries the focus across
 * the rebuild. Grid and dataset are shared with the caller, and Call has to leave Data ready to
 * open.
 */
#include "refbooks/RefBookGridFill.h"
#include "platform/ClientDataSet.h"
#include "platform/TreeGrid.h"
#include "refbooks/RefBookForm.h"
#include "shell/dialogs/WaitForm.h"

int FillRefBookGrid(TTreeGrid *Grid, TClientDataSet &Data, const std::function<void()> &Call, const std::function<void(TTreeNode *)> &Row,
                    bool KeepOpen)
{
    ShowWait();
    Grid->BeginUpdate();
    // A destructor does the closing steps, so an exception from Call, Open or Row still ends the
    // grid update and hides the wait window before it reaches the caller.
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
    int rows = 0;
    for (Data.First(); !Data.Eof(); Data.Next(), ++rows) {
        TTreeNode *n = Grid->AddChild(nullptr, Data.FieldByName(QStringLiteral("Id")).AsInteger());
        if (Row)
            Row(n);
    }
    if (Grid->SortColumn() >= 0)
        Grid->SortTree(Grid->SortColumn(), Grid->SortDirection());
    return rows;
}

int FillRefBookGrid(TTreeGrid *Grid, const QVector<TRefColumn> &Columns, TClientDataSet &Data, const std::function<void()> &Call,
                    bool KeepOpen)
{
    // Only the id outlives the fill, since Clear drops the nodes; -1 stands for no focus.
    const TTreeNode *was = Grid->FocusedNode();
    const int focused = was ? was->Id : -1;
    const int rows = FillRefBookGrid(Grid, Data, Call, [&](TTreeNode *n) { SetRefBookRow(Grid, n, Columns, Data); }, KeepOpen);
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
        // Columns not listed are switched off, so each call replaces the previous editable set.
        c.Editable = Columns.contains(i);
        cols << c;
    }
    Grid->SetColumns(cols);
    Grid->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
}
