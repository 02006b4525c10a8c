#pragma once
// Heat-exchange devices ("Теплообменные приборы"): the device grid with its search frame above,
// the value rows of the focused device below ("Список значений"). Editing buttons only at full
// access of "Spravochnik_TeploPribor"; the refresh buttons, search and sorting always.
#include <QDialog>
#include <QVariant>

class QGroupBox;
class QPushButton;
class TSearchVSTFrame;
class TTreeGrid;
class TTreeNode;

class TTeploPribForm : public QDialog
{
    Q_OBJECT
public:
    explicit TTeploPribForm(QWidget *Owner);

    TTreeGrid *PriborVST;
    TSearchVSTFrame *SearchFrame;
    QGroupBox *GroupBox2; // "Список значений"
    TTreeGrid *ValuesVST;
    QPushButton *SpRefreshSB, *SpeedButton1, *SpeedButton2, *SpeedButton3;  // devices: refresh, add, edit, delete
    QPushButton *SpeedButton10, *SpeedButton4, *SpeedButton5, *SpeedButton6; // values: refresh, add, edit, delete
    bool Acc = false;   // full access
    int ValuesTag = 0;  // the device whose values are listed

    void FormShow();
    void FillPriborGrid();
    void FillValuesGrid();
    void ClearValuesGrid();
    void PriborVSTFocusChanged(TTreeNode *Node);
    void AddPribor();
    void EditPribor();
    void DelPribor();
    void AddValue();
    void EditValue();
    void DelValue();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool fShown = false;
};

// TeploPribor(Id, IdPribor, Caption, Tau1, Tau2, Obem, Mode) with cdsSpisok closed first.
QVariant CallTeploPribor(int Id, int IdPribor, const QString &Caption, double Tau1, double Tau2, double Obem, int Mode);
