#pragma once
// The read-only load summaries of an area ("Кадастровые участки - сводная", "Нагрузки - сводная"):
// group lines with the heating, hot-water and ventilation loads of their elements in the unit of
// the settings, the totals line last; show on the schematic, data card, print and export.
#include "model/ObjectsManadger.h"
#include "schemcore/ObjTypeParams.h"
#include <QWidget>
#include <memory>
#include <vector>

class QCheckBox;
class QMenu;
class QRadioButton;
class QToolButton;
class TClientDataSet;
class TSearchVSTFrame;
class TTreeGrid;
class TTreeNode;

// The data of a grid line: an element (Id > 0), a group (isParent; Id 0 for a plot, the area
// entry's id otherwise) or the totals (Id -1).
struct TElemNode
{
    int Id = 0;
    int Tip = 0;
    bool isParent = false;
    QString Cap;
    double Otop = 0, GVS = 0, Vent = 0, Summ = 0;
};

class TLoadSummaryForm : public QWidget
{
    Q_OBJECT
public:
    TLoadSummaryForm(QWidget *Owner, const QString &GridName);
    ~TLoadSummaryForm() override;
    TLoadSummaryForm(const TLoadSummaryForm &) = delete;
    TLoadSummaryForm &operator=(const TLoadSummaryForm &) = delete;

    // Reads the area anew ("Обновить", "выделенные" and the first show).
    void FillGrid();
    // The line of a grid node; none for none.
    static TElemNode *Line(const TTreeNode *Node);
    // The text of a cell as shown.
    QString CellText(const TTreeNode *Node, int Column) const;
    int AreaIndex() const;
    void ShowFocused();
    void OpenFocusedPassport();
    void PrintBtnClick();
    void ExcelBtnClick();

    TTreeGrid *Grid;
    TSearchVSTFrame *SearchVSTFrame;
    QToolButton *RefreshBtn, *ToExcelBtn, *ShowBtn, *ShowSelBtn, *PrintBtn, *InfoBtn;
    QRadioButton *AreaKontur, *AreaIstok; // AreaRG "Область сбора": "контур" (0), "источник" (1)
    QCheckBox *SubKontursCBox, *EmptyKontursCBox, *SelectIstoksCBox;
    QMenu *CollapseMenu;
    QWidget *ExtraPanel; // the controls of a summary of its own

protected:
    // Adds the group and element lines of the area entries (ids and captions).
    virtual void FillLines(const TIstsList &Area) = 0;
    // The printout's subtitle.
    virtual QString PrintSubtitle() const = 0;
    // The caption of a group line without one.
    virtual QString EmptyCaption() const { return QString(); }
    // The element type of an element line.
    virtual TObjType LineType(const TElemNode &Line) const = 0;

    // A group line at the top level.
    TTreeNode *AddGroupLine(int Id, int Tip, const QString &Cap);
    // The dataset's rows under Group, from its first record: the element's id, server type code
    // and name fields; Tip of the line is the server code, or the element type when TypeOfTip.
    // Rows of elements not selected on the schematic are skipped while "выделенные" is down.
    void AddDataSetLines(TClientDataSet &ds, TTreeNode *Group, const char *IdField, const char *TipField, const char *CodField, bool TypeOfTip);
    // Keeps the server connection alive in a long fill.
    static void KeepAlive();

private:
    void BuildControls();
    void WireGrid();
    void KeepTotalLast();
    TTreeNode *FocusedElement() const;

    std::vector<std::unique_ptr<TElemNode>> fLines;
    TElemNode fTotal;
    double fKoef = 1;
    int fDigits = 2;
};
