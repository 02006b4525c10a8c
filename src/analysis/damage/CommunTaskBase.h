#pragma once
// The frame both cut-off task windows share (heat network: TCommunTaskForm, water supply:
// TCommunTaskHVSForm): the tabs "Сбор информации", "Строения", "Слив" and "Дополнительная
// информация", the valves used and their candidates by chamber, the buildings cut off, the drain,
// the collection again, the damage record's save and the bottom buttons. A stay-on-top window
// that frees itself on close and then takes the marker off the damaged pipe.
#include "analysis/damage/CommunTaskData.h"
#include "analysis/damage/DamagePages.h"
#include "shell/MainHooks.h"
#include <QWidget>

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

class TCommunTaskBase : public QWidget, public TDamageTail
{
public:
    TCommunTaskBase(const TCommunTaskBase &) = delete;
    TCommunTaskBase &operator=(const TCommunTaskBase &) = delete;

    int Id = 0; // the damage record once saved
    double SummR = 0, SummT = 0, WorkTime = 0, MinZ = 0, MinPipeP = 0, MinPipeO = 0;
    int IdPipe = 0, IdIstok = 0, IdNetwork = 0, IdObject = 0;
    QString DatasJSON;

    // Loads everything from DatasJSON (done on the first show).
    void LoadAll();
    // "Сбор данных": the server's cut-off task again for the used valves or automatically.
    void RefreshBtnClick();
    // Moves the focused candidate valve into the used list / the selected used valve back.
    void ToUseZadBtnClick();
    void FromUseZadBtnClick();
    // Writes the record (UchDam 1 once, 30 after it); false when it was not stored, and then a
    // record this call created is deleted again.
    bool SaveRecord();
    void OkBtnClick();
    void CancelBtnClick();
    void DoCallBtnClick();
    void ShowBtnClick(bool Drain);
    void InfoZadBtnClick(bool Drain);
    void ShowPotrClick();
    void SelAllObjectsClick();
    void CheckAll(bool Checked);
    void SelectSlivPipesBtnClick();
    void SlivZadsCopyBtnClick();
    void PrintBtnClick();
    void ToExcelBtnClick();
    // Work time and loss estimates from the two dates.
    void CalcWorkTime();

    // The valves of the used list and of the drain list, in list order.
    QVector<TZadInfo> UsedZads() const { return fUsed; }
    QVector<TZadInfo> SlivZads() const { return fSliv; }
    // The buildings of the grid (the total row left out), in grid order.
    QVector<TPotrRec> GridPotrs() const;
    // The table the printout shows: captions and one row per top-level grid row.
    QStringList PrintCaptions() const;
    QList<QStringList> PrintRows() const;
    TMainHooks::TTableReport PrintTable() const;

    QTabWidget *DamagPageControl;
    QDateTimeEdit *DateBeginPic, *DateEndPic;
    QLineEdit *TimeWorkEdit, *LengthEdit, *TempEdit, *IstokCapEdit;
    QComboBox *HarakterCB, *VidCB, *SposobCB;
    QListWidget *UseZadsLBox;
    TTreeGrid *ZadsVST;
    QPushButton *ShowBtn, *ToUseZadBtn, *FromUseZadBtn, *InfoZadBtn, *RefreshBtn;
    QCheckBox *UseSetsArmCB, *IsClosedCB;
    TTreeGrid *PotrsVST;
    QPushButton *ShowPotr, *SelAllObjects, *CheckAllSB, *UnCheckAllSB, *ToExcelBtn, *PrintBtn;
    QLineEdit *Pot1Edit, *Pot2Edit, *Pot3Edit, *PeopleEdit, *PoteriREdit, *PoteriTEdit, *PotrMinZEdit;
    QLabel *RPoteriLab, *TPoteriLab;
    QWidget *FirstCatPotsPanel, *PotrMinZBox;
    QPushButton *SelectSlivPipesBtn, *ZadInfoSlivBtn, *SlivZadsCopyBtn;
    QLineEdit *RRepairTimePEdit, *RRepairTimeOEdit;
    QLabel *PodZImage, *ObrZImage;
    QWidget *PipeTimeWarningPanel, *RepairBox, *SlivOBox;

protected:
    // Water: the twin of the water supply network.
    TCommunTaskBase(QWidget *Owner, bool Water);
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

private:
    bool fWater;
    bool fLoaded = false;
    QVector<TZadInfo> fUsed, fSliv;
    std::vector<std::unique_ptr<TZadInfo>> fTreeZads; // owned by the window, pointed at by nodes
    QVector<TPotrRec> fPotrs;
    double fFactor = 1;
    QString fUnit;

    void LoadValves(const QJsonObject &D);
    void LoadBuildings(const QJsonObject &D);
    void LoadDrain(const QJsonObject &D);
    void AddTreeZad(const TZadInfo &Z);
    QString UsedText(const TZadInfo &Z, bool Moved) const;
    TZadInfo *TreeZad(TTreeNode *Node) const;
    const TPotrRec *PotrOf(TTreeNode *Node) const;
    void ShowChamber(int IdTK);
    void ShowValveCard(const TZadInfo &Z);
};
