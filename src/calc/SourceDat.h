#pragma once
// The input-data window of point elements (chambers, nodes, valves, regulators, orifices,
// bridges, meters, hydrants, pumping stations, wells): one group row per contour or source of
// the area with its elements under it and the totals row last; cells edited in place and saved
// at once, one row or every checked row; check marks carried to and from the schematic; print
// and spreadsheet export.
#include "calc/IshVSTEditor.h"
#include "calc/VLTablesGrid.h"
#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QMenu;
class QRadioButton;
class QToolButton;
class TClientDataSet;
class TSearchVSTFrame;

class TSourceDatForm : public QWidget
{
    Q_OBJECT
public:
    explicit TSourceDatForm(QWidget *Owner = nullptr);
    ~TSourceDatForm() override;
    TSourceDatForm(const TSourceDatForm &) = delete;
    TSourceDatForm &operator=(const TSourceDatForm &) = delete;

    // Opens (or brings forward) the window of a table type under "SourceDatForm_<code>"; a new
    // window gets its type and is filled.
    static void Open(int TableType);

    // The table type: the column set, the caption, the header and the search columns.
    void SetTableType(int Value);
    int TableType() const { return fTableType; }
    // Reloads the rows of the area; a message and nothing loaded for "источник" without an active
    // source.
    void FillGrid();
    // The rows of the area list Area gives, each entry's rows opened into ds by Load: group rows,
    // element rows, the totals row with the sums, sorted as the header says.
    void FillRows(const std::function<void(TIstsList &)> &Area, const std::function<void(const TIstokRec &, TClientDataSet &)> &Load,
                  TClientDataSet &ds);
    // The element rows of a dataset from its current record on, under Group (top level: none).
    void AddDataSetRows(TClientDataSet &ds, TTreeNode *Group);
    // Sorts by a column (the totals row stays last).
    void SortGrid(int Column, Qt::SortOrder Order);
    // The one save path after an edit of a cell.
    void IshVSTEdited(TTreeNode *Node, int Column);
    // The table as printed (title, subtitle, the cross table's rows and columns).
    QStringList PrintCaptions() const;
    QList<QStringList> PrintRows() const;
    void PrintBtnClick();
    void ExcelBtnClick();

    TIshTree *IshVST;
    TSearchVSTFrame *SearchVSTFrame;
    QWidget *Panel1;
    QToolButton *RefreshBtn, *ShowSelBtn, *ShowBtn, *GoKonturSB, *InfoBtn, *SetSelectValuesBtn, *AllSelectedBtn,
        *UnSelInTablSB, *SelAllObjects, *UnselSB, *ExcelBtn, *PrintBtn;
    QRadioButton *AreaKontur, *AreaIstok; // AreaRG "Область сбора": "контур" (0), "источник" (1)
    QCheckBox *EmptyKontursCBox, *SubKontursCBox, *SelectIstoksCBox;
    QLabel *SBarPanel0, *SBarPanel1, *SBarPanel2;
    QMenu *CollapseMenu;

    TColsArr ColArray;
    int Sel_Row = 0;
    int AreaIndex() const;

protected:
    bool eventFilter(QObject *Object, QEvent *Event) override;

private:
    void BuildControls();
    void WireGrid();
    // One typed editor per column (TIshVSTEditor through a cell-editor delegate).
    void InstallEditors();
    // The totals row moved back to the end after a sort.
    void KeepTotalLast();
    void UpdateSelCount();
    // Saves NewVal into the row's stored record; false when the server refused the record.
    bool SaveRow(TIshNode &Row, int Column, const TIshValue &NewVal);

    int fTableType = 0;
    std::unique_ptr<TIshValue> Value_Old;
    std::unique_ptr<TIshVSTEditor> fEditor;
    QList<QObject *> fDelegates;
    int fElements = 0;
};
