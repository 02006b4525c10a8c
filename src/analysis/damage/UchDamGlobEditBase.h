#pragma once
// The damage card of a record the cut-off task wrote (heating: TUchDamGlobEditForm, cold water:
// TUchDamGlobHVSEditForm): pages "Информация", "Строения", "Слив" and "Дополнительная
// информация". It reads the record the caller positioned in TDM.cdsPotrSystem (UchDam mode 3) at
// show; "Готово" reads it again (mode 30) and writes only the fields the card edits, and of them
// only those that changed.
#include "analysis/damage/CommunTaskData.h"
#include "analysis/damage/DamagePages.h"
#include <QDateTime>
#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TTreeGrid;
class TTreeNode;

class TUchDamGlobEditBase : public QDialog, public TDamageTail
{
public:
    TUchDamGlobEditBase(const TUchDamGlobEditBase &) = delete;
    TUchDamGlobEditBase &operator=(const TUchDamGlobEditBase &) = delete;

    int Id = 0, IdPipe = 0, IdObject = 0;
    double SummR = 0, SummT = 0, WorkTime = 0;

    // Shows the record of the open dataset (done on the first show; the dataset is closed after).
    void LoadRecord();
    // Duration from the pickers and the loss estimates.
    void CalcWorkTime();
    // "Готово": writes the record; closes with accept, else says why and stays open.
    void OkBtnClick();
    bool SaveRecord();
    void DoCallBtnClick();
    void ShowBtnClick(bool Drain);
    void ShowPotrClick();
    void SelAllObjectsClick();
    void CheckAll(bool Checked);
    void ToExcelBtnClick();
    void PrintBtnClick();

    // The valves of the used and the drain list, in list order.
    QVector<TZadInfo> UsedZads() const { return fUsed; }
    QVector<TZadInfo> SlivZads() const { return fSliv; }
    // The buildings as loaded, the total row last.
    QVector<TPotrRec> Potrs() const { return fPotrs; }

    QTabWidget *DamagPageControl;
    QDateTimeEdit *DateBeginPic, *DateEndPic;
    QLineEdit *TimeWorkEdit, *LengthEdit, *TempEdit, *IstokCapEdit;
    QComboBox *SposobCB, *HarakterCB, *VidCB;
    QListWidget *UseZadsLBox;
    QPushButton *ShowBtn;
    QCheckBox *IsClosedCB;
    TTreeGrid *PotrsVST;
    QLabel *RPoteriLab, *TPoteriLab;
    QLineEdit *PoteriREdit, *PoteriTEdit, *Pot1Edit, *Pot2Edit, *Pot3Edit, *PeopleEdit;
    QPushButton *ShowPotr, *CheckAllSB, *UnCheckAllSB, *SelAllObjects, *ToExcelBtn, *PrintBtn;

protected:
    TUchDamGlobEditBase(QWidget *Owner, bool Water);
    void showEvent(QShowEvent *Event) override;

private:
    bool fWater;
    bool fLoaded = false;
    double fFactor = 1;
    QString fUnit;
    QVector<TZadInfo> fUsed, fSliv;
    QVector<TPotrRec> fPotrs;
    // What the card showed at load: a field is written only when its control changed.
    struct TShown
    {
        QDateTime Begin, End;
        QString Length, Hours, PoteriR, PoteriT;
        bool IsClosed = false;
        int Harakter = -1, Vid = -1, Sposob = -1, PipeType = -1;
        QString Adres, Opisanie, Prichina, Prim;
    } fShown;

    void LoadPotrs(const QString &Text);
    void LoadZads(const QString &Text, bool Drain);
    const TPotrRec *PotrOf(TTreeNode *Node) const;
    void ShowChamber(int IdTK, bool Hydrant);
};
