#pragma once
// The input-data window of point elements (chambers, nodes, valves, regulators, orifices,
// bridges, meters, hydrants, pumping stations, wells): one group row per contour or source of
// the area with its elements under it and the totals row last; cells edited in place and saved
// at once, one row or every checked row; check marks carried to and from the schematic; print
// and spreadsheet export.
#include "calc/IshVSTEditor.h"
#include "calc/VLTablesGrid.h"
#include <QHash>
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


    // The table type: the column set, the caption, the header and the search columns.
    virtual void SetTableType(int Value);
    int TableType() const { return fTableType; }
    // Reloads the rows of the area; a message and nothing loaded for "источник" without an active
    // source.
    virtual void FillGrid();
    // The rows of the area list Area gives, each entry's rows opened into ds by Load: group rows,
    // element rows, the totals row with the sums, sorted as the header says.
    void FillRows(const std::function<void(TIstsList &)> &Area, const std::function<void(const TIstokRec &, TClientDataSet &)> &Load,
                  TClientDataSet &ds);
    // The element rows of a dataset from its current record on, under Group (top level: none).
    virtual void AddDataSetRows(TClientDataSet &ds, TTreeNode *Group);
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
    // The fields of a dataset row the window reads once per dataset.
    struct TRecordFields
    {
        TField *ParId, *Id, *Kontur, *Tip;
        std::vector<TField *> Values, Caps;
    };
    TRecordFields RecordFields(TClientDataSet &ds) const;
    // The row of the dataset's current record under Group; none when it is skipped (not selected
    // on the schematic while "выделенные" is down).
    TTreeNode *AddRecordRow(TClientDataSet &ds, const TRecordFields &f, TTreeNode *Group);
    // Whether the area can be read: a column set, the objects manager, and for "источник" an
    // active source (else the message "Не выбран активный источник!").
    bool AreaReadable() const;
    // FillRows over the area the controls choose (contours or sources), each entry read by Load
    // into the schematic dataset.
    void FillArea(const std::function<void(const TIstokRec &, TClientDataSet &)> &Load);
    // The text of a column without a field (made by the window) for the current record.
    virtual QString OwnCellText(int Column, TClientDataSet &ds) const;
    // A column with a field whose text the window makes all the same (OwnCellText).
    virtual bool OwnsCell(int) const { return false; }
    // Saves NewVal into the row's stored record; false when the server refused the record.
    virtual bool SaveRow(TIshNode &Row, int Column, const TIshValue &NewVal);
    // Saves NewVal into the cell of every row of Rows in turn, Saved called for each stored row; a
    // row the server refused shows "Проблемы сохранения значения!", a failed save throws (the
    // rows before it stay saved).
    virtual void SaveRows(const QVector<TTreeNode *> &Rows, int Column, const TIshValue &NewVal, const std::function<void(TIshNode &)> &Saved);
    // Opens the stored record of a row's cell into ds (in browse state, one record expected).
    virtual void OpenSaveRecord(TIshNode &Row, int Column, TClientDataSet &ds);
    // The same through SourceDat with the row's group id and the row's element (the tables whose
    // rows are sections or any element).
    void OpenGroupSaveRecord(TIshNode &Row, int Column, TClientDataSet &ds);
    // The printout's title.
    virtual QString PrintTitle() const;

    // The dataset fields of the row's element (ParId), its record (Id) and kind.
    QString fParIdField = QStringLiteral("ParId"), fIdField = QStringLiteral("Id"), fTipField = QStringLiteral("ElTip");
    // The id of the group row above an element row (its contour or source); 0 when none.
    int GroupIdOf(const TIshNode &Row) const;
    // The grid row being saved (found without a walk of the grid).
    TTreeNode *fSaveNode = nullptr;
    // The element kind of the links to the schematic and the card (obNil: by the row's Tip).
    TObjType fElemKind = obNil;
    // Rows stay in the order read until a header is clicked.
    bool fKeepReadOrder = false;
    // Element rows carry a check box (else a checked row shows only by its colour).
    bool fRowCheckBoxes = true;
    // A double click starts editing the cell (else it shows the row's element on the schematic).
    bool fDblClickEdits = false;
    // The rows an area entry's read gave (a group row is made for an entry that has some).
    virtual int LoadedRows(TClientDataSet &ds) const;
    // The export adds the rows' ids ("Идентификатор") when the user's export option asks for it.
    bool fExportWithId = false;
    int fElements = 0;

private:
    // The rows of a read that can keep its records make their cells when first used: Keeping
    // starts before the read's rows are added, Kept takes the records over after (or makes the
    // rows empty when they cannot be taken).
    void StartKeeping(TClientDataSet &ds);
    void EndKeeping(TClientDataSet &ds);
    std::unique_ptr<TIshKeptRows> fKeeping;
    TClientDataSet *fKeepingFrom = nullptr;
    std::vector<TIshNode *> fKeptRows;
    void BuildControls();
    void WireGrid();
    // One typed editor per column (TIshVSTEditor through a cell-editor delegate).
    void InstallEditors();
    // The totals row moved back to the end after a sort.
    void KeepTotalLast();
    void UpdateSelCount();

    int fTableType = 0;
    // The cells' rights of a row by its contour, worked out once per contour and fill.
    QHash<int, std::vector<quint8>> fAccessByKontur;
    std::unique_ptr<TIshValue> Value_Old;
    std::unique_ptr<TIshVSTEditor> fEditor;
    QList<QObject *> fDelegates;
};
