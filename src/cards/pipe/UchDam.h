#pragma once
// "Аварии на участке": the accidents and repairs of one pipe section, filtered by a period;
// records are deleted here and added or edited through the damage dialogs' seam
// (MainHooks.EditDamage), exported to a workbook.
#include "shell/MainHooks.h"
#include <QDialog>
#include <QVector>

class QCheckBox;
class QDateEdit;
class QPushButton;
class TTreeGrid;
class TTreeNode;

// One record of the list.
struct TItemNode
{
    int Id = 0;
    double DateB = 0, DateE = 0;   // days since 30.12.1899; 0 none
    double RHours = 0, Dlina = 0, Temp = 0;
    int Harakter = -1, Vid = -1, Sposob = -1;
    int Potr1 = 0, Potr2 = 0, Potr3 = 0, People = 0;
    QString Adres, Opisanie, Prichina, Prim;
    bool FromPassport = false;
    bool IsClosed = false;
};

class TUchDamForm : public QDialog
{
public:
    explicit TUchDamForm(QWidget *Owner);

    bool CanEdit = false;
    QString PipeCap;
    int IdPipe = 0;
    int IdObject = 0;
    int Base = 0;   // network base of the list (0, 1 heating; 2 water)

    // Reloads the grid (UchDam mode 2 over the period).
    void LoadRecords();
    void AddBtnClick();
    void EditBtnClick();
    void DelBtnClick();
    void ExcelBtnClick();
    void PrintBtnClick();
    void FirstDateCBClick(int Bound);

    // A code's text of a coded column (5 Sposob, 6 Vid, 7 Harakter); empty beyond its list.
    static QString CodeText(int Column, int Code);
    // A cell's text of a record.
    static QString CellText(const TItemNode &R, int Column);
    // The printout: the title with PipeCap, the printed columns' captions and the rows' texts in
    // the grid's order.
    TMainHooks::TTableReport PrintedTable() const;
    // A row's height: the tallest of its cells' texts wrapped in their columns, plus 10 pixels.
    int RowHeight(TTreeNode *Node) const;

    TTreeGrid *UchDamVST;
    QPushButton *EditBtn, *AddBtn, *DelBtn, *RefreshBtn, *ExcelBtn, *PrintBtn;
    QCheckBox *FirstDateCB, *LastDateCB;
    QDateEdit *FDateTP, *LDateTP;
    double PeriodDate[2] = {0, 0};
    QVector<TItemNode> Items;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    const TItemNode *ItemOf(TTreeNode *Node) const;
};
