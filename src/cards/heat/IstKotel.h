#pragma once
// The heat source's data card: its own data on the pages "Параметры", "Оборудование" and
// "Доп. информация", the network types it feeds (a check list whose marks make and delete the
// source's network records), the temperature schedule of a fed network and whether its internal
// scheme takes part in the calculation.
#include "cards/common/ElemCardForm.h"
#include <QVector>

class QGroupBox;
class QListWidget;
class QListWidgetItem;
class TSchemInCalcSwitch;
class TTreeGrid;

class TIstKotelDatForm : public TElemCardForm
{
public:
    explicit TIstKotelDatForm(QWidget *Owner);

    // The network list from the server (IstokNetworkParams mode 0): a row per network type,
    // checked when the source feeds it.
    void FillNetworks();
    // The network buttons are enabled only on a selected, checked row.
    void UpdateNetworkButtons();
    // The user toggled the mark of a row: asks, then makes (mode 1) or deletes (mode 3) the
    // source's record of that type; "Нет" puts the mark back and calls nothing.
    void NetworksCheckLBClickCheck(QListWidgetItem *Item);
    // The selected fed network's heads and flows by period.
    void EditNetworkBtnClick();
    // The selected fed network's heat-supply-scheme figures and supply radii.
    void SchemTSParamsBtnClick();
    // The selected fed network's temperatures: the schedule window on base 0, the hot-water
    // dialog on base 1 (each through CalcLinks), nothing otherwise.
    void TempGrafBtnClick();
    // The element's internal scheme (when the element is loaded).
    void ElemSchemBtnClick();
    // The source's own-needs norms (MainHooks.ShowIstokNURs; the button is hidden while empty).
    void NURBtnClick();
    void PrinBtnClick();
    void OtvetBtnClick();
    // The owner and chief lists with "Не указано" first; Wanted not found (0 too): no choice.
    void FillPrinList(int Wanted);
    void FillOtvetList(int Wanted);
    // The equipment of a kind (index into IstOborKinds()): the grid refilled from the server;
    // "Новый" and "Редактировать" (a focused row) open the kind's dialog and refill after OK;
    // "Удалить" (a focused row) asks first. The page "Оборудование" refills all five when shown.
    void FillOborud(int Kind);
    void OborudTSShow();
    void NewOborClick(int Kind);
    void EditOborClick(int Kind);
    void DelOborClick(int Kind);

    QLineEdit *DBEdit1, *DBEdit29, *DBEdit30, *DBEdit2, *DBEdit15, *DBEdit16, *DBEdit17, *DBEdit18, *DBEdit13, *DBEdit11;
    QLineEdit *DBEdit28, *DBEdit19, *DBEdit24, *DBEdit25, *DBEdit26, *DBEdit27;
    QGroupBox *NetworksGB;
    QListWidget *NetworksCheckLB;
    QPushButton *EditNetworkBtn, *NasosGroupBtn, *TempGrafBtn, *SchemTSParamsBtn;
    QVector<int> NetsBases;
    QWidget *OborudTS;
    TSchemInCalcSwitch *SchemInRaschet;
    QCheckBox *SchemInRaschetCB;   // the switch's box
    QTabWidget *OborudPC;
    QVector<TTreeGrid *> OborGrids;      // by kind
    QVector<QWidget *> OborPanels;       // the buttons under each grid
    QToolButton *ElemSchemBtn, *NURBtn;
    QLineEdit *DBEdit39, *DBEdit40, *DBEdit41, *DBEdit42, *DBEdit43, *DBEdit44;
    QWidget *DopInfoTS;
    QLineEdit *DBEdit33, *DBEdit34, *DBEdit31, *DBEdit32, *DBEdit20, *DBEdit21, *DBEdit23, *DBEdit10;
    QComboBox *DeaerCBox, *OtvetCBox, *PrinCBox;
    QToolButton *OtvetBtn, *PrinBtn;
    QPlainTextEdit *DBMemo1, *DBMemo2, *DBMemo3;

protected:
    void LoadOwn() override;
    void OwnWrites(QVector<TCardWrite> &Writes) override;
    void SaveOwn() override;
    bool SaveLinked() override;
    void ApplyAccessOwn() override;
    QString ApplyTextOf(TCardData Data) const override;

private:
    // The network type id and base of a row; -1 when there is none.
    int RowNetwork(const QListWidgetItem *Item) const;
    int RowBase(const QListWidgetItem *Item) const;
    QListWidgetItem *CheckedRow() const;
    // The kind's dialog for the row Id (0: a new one); the grids refilled after its OK.
    void OpenOborDialog(int Kind, int Id);
    bool fFilling = false;
    QVariant LoadedPrin, LoadedOtvet;
};
