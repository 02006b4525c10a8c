#pragma once
// "Электролинии": the electric lines of the object, filtered by voltage class and type (taking
// effect on "Обновить"), with the measured length beside the entered one on request, export,
// select and mark of a line's elements on the schematic, and add, edit, delete through the line
// card. An MDI child of the main window, or a modal picker (IsGetMode) whose "Выбрать" hands back
// IdRec and CapRec.
#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QVariantMap>
#include <functional>

class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class TSchemObjectsArr;
class TSearchVSTFrame;
class TTreeGrid;
class TTreeNode;

// One listed line.
struct TRecNode
{
    int Id = 0;
    QString Caption, UClassCap, InvNumber;
    int YearVvod = 0;
    double Dlina = 0, ADlina = 0, KDlina = 0;
    int Tip = 0;
    QString PrinCap;
    QDateTime DateRem;
    QString PodveskaCap, PodveskaNumbers, PodveskaOwner;
};

class TElectricLinesSprForm : public QDialog
{
public:
    explicit TElectricLinesSprForm(QWidget *Owner);

    TTreeGrid *LinesVST;
    TSearchVSTFrame *SearchVSTFrame;
    QPushButton *RefreshBtn, *AddBtn, *EditBtn, *GetBtn, *DelBtn, *ToExcelBtn;
    QCheckBox *FactLengthCB;
    QComboBox *UClassCB, *TypesCB;
    QMenu *LinesMenu;
    QAction *SelectLineItem, *MarkLineItem;

    bool IsGetMode() const { return fGetMode; }
    // Picker mode: "Выбрать" shown, a window of its own, hidden until the caller shows it.
    void SetIsGetMode(bool Value);
    int IdRec() const { return fIdRec; }
    // Focuses the listed line of that id (nothing changes when none has it).
    void SetIdRec(int Value);
    QString CapRec;

    // The filter the list is read with: {"UClass": …, "Tip": …}.
    QString FilterText() const;
    void LoadLines();
    // The row of a node; none for an unknown one.
    const TRecNode *Rec(TTreeNode *Node) const;
    QString CellText(TTreeNode *Node, int Column) const;

    void RefreshBtnClick() { LoadLines(); }
    void AddBtnClick();
    void EditBtnClick();
    void DelBtnClick();
    void GetBtnClick();
    void ToExcelBtnClick();
    void SelectLineItemClick();
    void MarkLineItemClick();

private:
    // The elements of the focused line (id and type code); none without a focused row.
    QVector<std::pair<int, int>> LineElements();
    // Runs Each over the focused line's loaded elements, then repaints the schematic windows.
    void ForLineElements(const std::function<void(TSchemObjectsArr &, int Id)> &Each);
    int Compare(TTreeNode *A, TTreeNode *B, int Column) const;
    bool fGetMode = false;
    int fIdRec = 0;
    QHash<TTreeNode *, TRecNode> fRecs;
};
