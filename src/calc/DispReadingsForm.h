#pragma once
// The device-reading windows of substations and consumers: the metered values of one hour, day,
// month or year (the aggregation of the settings) per contour, read only, in a flat grid of 13
// visible columns and 4 hidden ones (element id, contour id, row mark, spare); marks, selection on
// the schematic, export to a workbook.
#include "schemcore/ObjTypeParams.h"
#include <QString>
#include <QVector>
#include <QWidget>

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QToolButton;
class TClientDataSet;
class TSearchGridFrame;
class TWorkbook;
class TXSGridPro;

// The hidden columns.
enum : int { kDispVisibleCols = 13, kDispIdCol = 13, kDispKonturCol = 14, kDispMarkCol = 15, kDispColCount = 17 };

// One aggregation setting: the code sent, its name, the picker's format and hint.
struct TDispAggregation
{
    int Agregat = 0;
    QString sAgregat;
    QString Format;
    QString Hint;
    bool Hourly = false;
    bool Known = false;
};
TDispAggregation DispAggregation(int DispAgr);

// Sorts rows FirstRow..LastRow of the grid in place, ascending by column Col, moving whole rows:
// kind "s" by the upper-cased texts, "n" by the numbers (comma or point alike, no number 0), any
// other kind leaves them. A grid of more than 3 rows by quick sort, else by bubble passes. Flag
// is not used.
void SortGridRows(TXSGridPro &Grid, int Col, int FirstRow, int Flag, const QString &Kind, int LastRow);

// The contour rows' fill (RGB 221, 226, 211).
constexpr unsigned kDispKonturShade = 0xDDE2D3;

class TDispReadingsForm : public QWidget
{
    Q_OBJECT
public:
    // One visible column (the input tables' column definition is another record): the workbook
    // caption, the dataset field (empty: the aggregation), whether it is filled (for the name
    // column the user's access level), never a global replace.
    struct TColCapField
    {
        QString ColCap;
        QString FieldCap;
        quint8 Tip = 1;
        bool GlobalReplace = false;
    };

    // Consumers: the consumer window (contour column, address captions, sort panel, nested
    // contours, search); else the substation window.
    TDispReadingsForm(QWidget *Owner, bool Consumers);

    // Reads the rows of the active contour (and its nested ones) for the picked date.
    void FillGrid();
    void ShowBtnClick();
    void AllSelectedBtnClick();
    void UnSelInTablClick();
    void SelAllObjectsClick();
    void ExcelBtnClick();
    // The consumer window's sort buttons (Tag: the column, Hint: the kind).
    void SortBtnClick(int Col, const QString &Kind);
    // Applies the aggregation of the settings (done when the window is first shown).
    void ApplyAggregation();

    TXSGridPro *Grid;
    QDateTimeEdit *CTPDatePic;
    QToolButton *RefreshBtn, *ShowSelBtn, *ShowBtn, *AllSelectedBtn, *UnSelInTablSB, *SelAllObjects, *UnselSB, *ExcelBtn, *PrintBtn;
    QCheckBox *SubKontursCBox, *EmptyKontursCBox, *NullsCBox;
    QWidget *SortPanel = nullptr;
    QVector<QToolButton *> SortBtns;
    TSearchGridFrame *SearchGridFrame = nullptr;
    QLabel *StatusPanels[3];

    QVector<TColCapField> ColArray;
    int Agregat = 0;
    QString sAgregat;
    QString sDate;
    int SortCol = -1;
    QString SortTip;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void BuildControls(const QVector<int> &Widths);
    // One contour's rows; false when its read failed (told to the user).
    void FillKontur(int IdKontur, const QString &Caption, bool WithHeader);
    void AddDataSetRow(TClientDataSet &ds);
    int NewRow();
    void SetMarkCount(int Count);
    void RowChanged(int Row);

    const bool fConsumers;
    const TObjType fObjType;
    bool fShown = false;
    bool fEmpty = true; // the grid's one row is the empty placeholder
    int fMarked = 0;
};

// The workbook of a reading grid: the captions bold and wrapped, one sheet row per grid row
// (hidden columns left out), a row without an element id bold 14-point on the contour shade,
// the first LeftCols columns left-aligned and fitted.
void FillDispWorkbook(TWorkbook &Book, const TXSGridPro &Grid, const QVector<TDispReadingsForm::TColCapField> &Cols, int LeftCols);
